// SPDX-License-Identifier: GPL-3.0-or-later
// Text conversion at the Qt boundary and the icon table.
#include <QImage>
#include <QtTest>

#include "common/ImageList.h"
#include "common/QtText.h"
#include "core/text/Cp1252.h"
#include "support/AppTestSupport.h"

class QtTextTest : public QObject {
    Q_OBJECT

private slots:
    void windows1252RoundTrip()
    {
        // Every byte but the five that Windows-1252 leaves unassigned.
        std::string all;
        // Starts at 1, as the null byte has its own check below. That leaves 255 - 5 = 250 bytes
        // in the string.
        for (int b = 1; b < 256; ++b)
            if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += static_cast<char>(b);
        QCOMPARE(fromQt(toQt(all)), all);
        QCOMPARE(toQt(qd::ansi("Grüße €")), QStringLiteral("Grüße €"));
        // Fixed bytes pin the mapping itself: 0x80 is the euro sign and 0xE4 is "ä". The round
        // trip alone would also pass if both directions were wrong in the same way.
        QCOMPARE(toQt(std::string("\x80\xE4", 2)), QStringLiteral("€ä"));
        // The explicit length of 3 keeps the null byte inside the string, and the conversion must
        // not end there.
        QCOMPARE(cp1252Bytes(std::string("a\0\xFC", 3)), QByteArray("a\0\xFC", 3));
    }

    void charactersOutsideWindows1252BecomeQuestionMarks()
    {
        QCOMPARE(fromQt(QStringLiteral("Ω")), std::string("?"));
        // A character beyond the BMP is one character, so one '?'.
        QCOMPARE(fromQt(QStringLiteral("a😀b")), std::string("a?b"));
        // The dash is part of Windows-1252 and survives; only the Omega is replaced.
        QCOMPARE(fromQt(QStringLiteral("Köln – Ωmega")), qd::ansi("Köln – ?mega"));
        QCOMPARE(fromQt(QString()), std::string());
    }

    void everyIndexInUseHasAPicture()
    {
        // The indexes have gaps: 5 and 8 to 10 are not checked here.
        const int used[] = {0,  1,  2,  3,  4,  6,  7,  11, 12, 13, 14, 15, 16,
                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
        for (int index : used) {
            const QIcon icon = ImageList1(index);
            QVERIFY2(!icon.isNull(), qPrintable(QString::number(index)));
            // An icon can be non-null and still yield no pixmap, so it is also rendered at 16 by
            // 16.
            QVERIFY(!icon.pixmap(16, 16).isNull());
        }
        // One index below the range and Count, taken as the first one past it, must both give a
        // null icon.
        QVERIFY(ImageList1(-1).isNull());
        QVERIFY(ImageList1(ImageIndex::Count).isNull());
    }

    void statesThatTheUserMustTellApartLookDifferent_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::newRow("sub-category open/closed") << 1 << 2;
        QTest::newRow("article loaded/not loaded") << 3 << 15;
        QTest::newRow("informations filled/empty") << 14 << 17;
        QTest::newRow("note filled/empty") << 25 << 26;
        QTest::newRow("back/forward") << 21 << 22;
    }

    // QIcon has no comparison, so both icons are rendered at the same size and their images
    // compared. Two indexes that share one picture fail here.
    void statesThatTheUserMustTellApartLookDifferent()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        const QImage first = ImageList1(a).pixmap(16, 16).toImage();
        const QImage second = ImageList1(b).pixmap(16, 16).toImage();
        QVERIFY(first != second);
    }
};

QUILLDEX_TEST_MAIN(QtTextTest)
#include "QtTextTest.moc"
