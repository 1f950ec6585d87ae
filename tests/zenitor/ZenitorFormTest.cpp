// SPDX-License-Identifier: GPL-3.0-or-later
// Both windows of the day/night demonstration, driven through their buttons
// and checked on what they paint.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "ZenitorForm.h"
#include "ZenitorProgram.h"

namespace {

struct Picture {
    const char* name;
    // In window coordinates, so it can be applied directly to the grabbed image.
    QRect place;
};

// The star covers x 33 to 64 and y 48 to 79, the sun x 49 to 80 and y 24 to 55. They share 16 * 8
// = 128 pixels, which is why ownArea() is needed.
const Picture kPictures[] = {
    {"ImErde", {129, 140, 32, 32}}, {"ImSonne", {49, 24, 32, 32}},   {"ImMond", {209, 24, 32, 32}},
    {"ImWolke1", {72, 96, 32, 32}}, {"ImWolke2", {144, 52, 32, 32}}, {"ImWolke3", {208, 96, 32, 32}},
    {"ImStern", {33, 48, 32, 32}},
};

const QColor kAqua(0, 255, 255);
const QColor kBlack(0, 0, 0);

// What one window should show: the background, and which pictures.
struct Look {
    QColor background;
    // Object names of the labels; a picture not listed here is expected to be hidden.
    QStringList shown;
};

Look dayLook() { return {kAqua, {"ImErde", "ImSonne", "ImWolke1", "ImWolke2", "ImWolke3"}}; }

// At night the moon replaces the sun. The star belongs to window 2 only, so the caller says which
// window is meant.
Look nightLook(bool withStar)
{
    Look look{kBlack, {"ImErde", "ImMond", "ImWolke1", "ImWolke2", "ImWolke3"}};
    if (withStar) look.shown << QStringLiteral("ImStern");
    return look;
}

// The part of a picture's square that no other picture covers (star and sun
// overlap a little).
QRegion ownArea(const Picture& picture)
{
    // Starts with the full square of 1024 pixels and takes away the others; for the sun, 1024 -
    // 128 = 896 remain. Without this a visible sun would count as paint in the square of the
    // hidden star.
    QRegion area(picture.place);
    for (const Picture& other : kPictures)
        if (other.name != picture.name) area -= other.place;
    return area;
}

// A region is made of rectangles that do not overlap, so no pixel is counted twice. The bottom and
// right of a QRect are still inside it, hence the <= in the loops.
int pixelsOtherThan(const QImage& image, const QRegion& area, const QColor& background)
{
    int count = 0;
    for (const QRect& rect : area)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y) != background) ++count;
    return count;
}

// Renders the window and compares what is painted with the expected look:
// the background colour around the pictures, and in each picture's square
// either a drawing or nothing but background.
void checkLook(TForm1& window, const Look& expected, const char* which)
{
    // RGB32 has no transparency, so pixels can be compared exactly with the opaque colours above.
    // The size check assumes a display scale of 1, as a grab grows with the scale.
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(293, 235));
    // The points lie clear of the pictures, and the lower two stay at y 180 because the buttons
    // begin at y 192.
    for (const QPoint corner : {QPoint(2, 2), QPoint(290, 2), QPoint(2, 180), QPoint(290, 180)})
        QVERIFY2(image.pixelColor(corner) == expected.background, which);

    for (const Picture& picture : kPictures) {
        const auto* label = window.findChild<QLabel*>(QString::fromLatin1(picture.name));
        QVERIFY2(label, picture.name);
        const bool shouldShow = expected.shown.contains(QString::fromLatin1(picture.name));
        const QByteArray context = QByteArray(which) + ' ' + picture.name;
        // isVisibleTo tells whether the label would show if the window were open, so the look of a
        // closed window 2 can be checked too.
        QVERIFY2(label->isVisibleTo(&window) == shouldShow, context.constData());
        // A drawing need not fill its square, so more than 60 differing pixels are enough for a
        // shown picture. A hidden one must not leave a single pixel.
        const int painted = pixelsOtherThan(image, ownArea(picture), expected.background);
        if (shouldShow) QVERIFY2(painted > 60, context.constData());
        else QVERIFY2(painted == 0, context.constData());
    }
}

void press(TForm1& window, const QString& button)
{
    auto* control = window.findChild<QPushButton*>(button);
    QVERIFY2(control, qPrintable(button));
    // Catches a faulty list of steps, such as a press in window 2 before anything has opened it.
    QVERIFY(window.isVisible());
    QTest::mouseClick(control, Qt::LeftButton);
}

} // namespace

class ZenitorFormTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ZenitorProgram> m_program;

    TForm1& window(const QString& number) const
    {
        // Anything but "1" means window 2.
        return number == QLatin1String("1") ? m_program->window1() : m_program->window2();
    }

private slots:
    // Runs before each test and each data row, so every row starts with a new program in which
    // only window 1 is open, and no day or night state is carried over.
    void init()
    {
        m_program = std::make_unique<ZenitorProgram>();
        m_program->window1().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_program->window1()));
    }
    void cleanup() { m_program.reset(); }

    void startsWithWindow1AloneInTheDayLook()
    {
        TForm1& first = m_program->window1();
        // The global pointers must refer to the windows the program owns.
        QCOMPARE(Form1, &first);
        QCOMPARE(Form2, &m_program->window2());
        QVERIFY(!m_program->window2().isVisible());
        QCOMPARE(first.windowTitle(), QStringLiteral("Zenitor - Fenster 1"));
        QVERIFY(!first.windowIcon().isNull());
        // Equal minimum and maximum sizes make the window's size fixed.
        QCOMPARE(first.minimumSize(), QSize(293, 235));
        QCOMPARE(first.maximumSize(), QSize(293, 235));
        QVERIFY(!(first.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(first.windowFlags() & Qt::WindowCloseButtonHint);
        // Minimised by other means all the same, the window comes back.
        first.setWindowState(first.windowState() | Qt::WindowMinimized);
        // Window states change through events, so the restored state is awaited and not expected
        // at once.
        QTRY_VERIFY(!(first.windowState() & Qt::WindowMinimized));
        checkLook(first, dayLook(), "window 1");
        QCOMPARE(first.findChild<QPushButton*>("BTag")->geometry(), QRect(24, 192, 97, 25));
        QCOMPARE(first.findChild<QPushButton*>("BNacht")->geometry(), QRect(168, 192, 97, 25));
    }

    // Each step is "window:button" or "window:close".
    void buttonsOfEitherWindowActOnBoth_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("night");
        QTest::addColumn<bool>("window2Shown");

        QTest::newRow("Tag at start") << QStringList{"1:BTag"} << false << true;
        QTest::newRow("Nacht in window 1") << QStringList{"1:BNacht"} << true << true;
        QTest::newRow("Nacht in window 2") << QStringList{"1:BTag", "2:BNacht"} << true << true;
        QTest::newRow("Nacht then Tag in window 2") << QStringList{"1:BTag", "2:BNacht", "2:BTag"} << false << true;
        QTest::newRow("Tag in window 2 after Nacht in 1") << QStringList{"1:BNacht", "2:BTag"} << false << true;
        QTest::newRow("Nacht in window 2, Tag in 1") << QStringList{"1:BNacht", "2:BNacht", "1:BTag"} << false << true;
        // The night look of window 2 is checked even though it is closed; closing hides it but
        // must not reset it.
        QTest::newRow("window 2 closed") << QStringList{"1:BNacht", "2:close"} << true << false;
        // A press in window 1 opens window 2 again after it was closed, in the look just chosen.
        QTest::newRow("closed window 2 comes back") << QStringList{"1:BNacht", "2:close", "1:BTag"} << false << true;
    }

    void buttonsOfEitherWindowActOnBoth()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, night);
        QFETCH(bool, window2Shown);

        for (const QString& step : steps) {
            const QStringList parts = step.split(':');
            if (parts[1] == QLatin1String("close")) {
                // close() returns false if the window refuses, which would make the rest of the
                // steps meaningless.
                QVERIFY(window(parts[0]).close());
            } else {
                press(window(parts[0]), parts[1]);
            }
        }

        TForm1& first = m_program->window1();
        TForm1& second = m_program->window2();
        QVERIFY(first.isVisible());
        QCOMPARE(second.isVisible(), window2Shown);
        QCOMPARE(first.windowTitle(), QStringLiteral("Zenitor - Fenster 1"));
        QCOMPARE(second.windowTitle(), QStringLiteral("Zenitor - Fenster 2"));
        checkLook(first, night ? nightLook(false) : dayLook(), "window 1");
        // After any of these sequences both windows show the same time of day, whichever one was
        // pressed last; they differ only in the star.
        checkLook(second, night ? nightLook(true) : dayLook(), "window 2");
    }

    void window2AppearsCentredOverWindow1()
    {
        press(m_program->window1(), QStringLiteral("BNacht"));
        TForm1& first = m_program->window1();
        TForm1& second = m_program->window2();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QCOMPARE(second.geometry(), first.geometry());
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Placed before the window manager adds its frame, so off by the frame.
        QVERIFY2((first.geometry().center() - centre).manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                .arg(first.geometry().center().x())
                                .arg(first.geometry().center().y())
                                .arg(centre.x())
                                .arg(centre.y())));
    }

    // Runs the real event loop: closing window 2 leaves it running, closing
    // window 1 ends it.
    void closingWindow1EndsTheProgram()
    {
        // Window 2 has to be open first, or closing it would prove nothing.
        press(m_program->window1(), QStringLiteral("BTag"));
        QVERIFY(m_program->window2().isVisible());
        bool window1Closed = false;
        // A delay of 0 runs as soon as the event loop has started, not before.
        QTimer::singleShot(0, &m_program->window2(), [this] { m_program->window2().close(); });
        // The 100 ms give the loop time to end wrongly after window 2 has closed. In that case
        // exec() would also return 0, but window1Closed would still be false, and the check after
        // it would fail.
        QTimer::singleShot(100, &m_program->window1(), [this, &window1Closed] {
            window1Closed = true;
            m_program->window1().close();
        });
        // If closing window 1 does not end the loop, this does so after 10 s with code 1, so the
        // test fails and does not hang.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(window1Closed);
        QVERIFY(!m_program->window1().isVisible());
        QVERIFY(!m_program->window2().isVisible());
    }
};

QTEST_MAIN(ZenitorFormTest)
#include "ZenitorFormTest.moc"
