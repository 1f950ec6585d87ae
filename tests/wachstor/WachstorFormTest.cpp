// SPDX-License-Identifier: GPL-3.0-or-later
// The population growth window, driven through its buttons under an explicit
// notation so that the results do not depend on the machine's locale.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "NumberNotation.h"
#include "WachstorForm.h"

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Gives null for an unknown object name, and the helpers below use the result directly, so the
// three edit names are a contract with the form.
QLineEdit* edit(QWidget& form, const char* name) { return form.findChild<QLineEdit*>(QString::fromLatin1(name)); }

// Year, population, growth: this order also holds for the lists that fields() returns and for the
// rows of the test data.
void setFields(QWidget& form, const QString& year, const QString& population, const QString& growth)
{
    edit(form, "EJahr")->setText(year);
    edit(form, "EPopulation")->setText(population);
    edit(form, "EWFaktor")->setText(growth);
}

QStringList fields(QWidget& form)
{
    return {edit(form, "EJahr")->text(), edit(form, "EPopulation")->text(), edit(form, "EWFaktor")->text()};
}

// Clicks "<" or ">" once per character of `clicks`.
void click(QWidget& form, const QString& clicks)
{
    for (const QChar c : clicks) {
        // Anything but ">" counts as a step back, so "><" goes one year forwards and then returns.
        auto* button =
            form.findChild<QPushButton*>(c == QLatin1Char('>') ? QStringLiteral("BWeiter") : QStringLiteral("BZureck"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// Closes the first modal message box that appears and keeps what it said.
class ErrorBoxWatcher : public QObject {
public:
    // A modal box runs its own event loop inside the click, so the test cannot go on to close it.
    // The timer fires in that inner loop and releases the click; the watcher must therefore exist
    // before the button is pressed.
    ErrorBoxWatcher()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Covers both no modal window at all and one that is not a message box; the next tick
            // looks again.
            if (!box) return;
            // Polling continues after a box is closed, so a second one would raise the count, and
            // the saved texts are those of the latest. They are read before accept(), after which
            // the box may be gone.
            ++boxes;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        });
        m_poll.start(10);
    }

    int boxes = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

private:
    QTimer m_poll;
};

// The margins allow for slight deviations but leave out the pale edge pixels of smoothed text: (0,
// 0, 255) counts, (128, 128, 255) does not.
bool isPureBlue(QColor c) { return c.blue() >= 200 && c.red() <= 40 && c.green() <= 40; }

} // namespace

class WachstorFormTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithItsDesign()
    {
        TForm1 form{NumberNotation(kGerman)};
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(form.size(), QSize(498, 283));
        QVERIFY(!form.windowIcon().isNull());
        // Different limits mean that the window can be resized.
        QVERIFY(form.minimumSize() != form.maximumSize());
        QCOMPARE(fields(form), (QStringList{"2006", "6,6", "1,2"}));

        const struct {
            const char* name;
            QString caption;
            int pixels;
        } labels[] = {
            {"LUeberschrift", QStringLiteral("Entwicklung der Weltbevölkerung"), 29},
            {"LJahr", QStringLiteral("Jahr"), 19},
            {"LAnzahl", QStringLiteral("Population"), 19},
            {"LWFaktor", QStringLiteral("Wachstum pro Jahr in %"), 19},
        };
        // QFontInfo names the font really used, not the one requested. Where Arial is not
        // installed, Liberation Sans and Arimo take its place with the same letter widths, so both
        // are accepted.
        const QStringList arialFaces{"Arial", "Liberation Sans", "Arimo"};
        for (const auto& expected : labels) {
            auto* label = form.findChild<QLabel*>(QString::fromLatin1(expected.name));
            QVERIFY2(label, expected.name);
            QCOMPARE(label->text(), expected.caption);
            const QFontInfo font(label->font());
            QCOMPARE(font.pixelSize(), expected.pixels);
            QVERIFY2(arialFaces.contains(font.family()), qPrintable(font.family()));
            // The size the text needs, laid at the label's top left corner, must lie inside the
            // label; otherwise the caption would be cut off.
            QVERIFY(label->rect().contains(QRect(QPoint(), label->sizeHint())));
        }
        for (const char* name : {"EJahr", "EPopulation", "EWFaktor"}) {
            QLineEdit* field = edit(form, name);
            const QFontInfo font(field->font());
            QCOMPARE(font.pixelSize(), 16);
            QVERIFY(font.bold());
            QVERIFY2(arialFaces.contains(font.family()), qPrintable(font.family()));
            // The colour is checked on the painted result, which holds no matter whether it is set
            // by palette or style sheet. More than 10 blue pixels prove that the text itself is
            // blue.
            const QImage image = field->grab().toImage();
            int blue = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) blue += isPureBlue(image.pixelColor(x, y));
            QVERIFY2(blue > 10, name);
        }
        QCOMPARE(form.findChild<QPushButton*>("BZureck")->text(), QStringLiteral("<"));
        QCOMPARE(form.findChild<QPushButton*>("BWeiter")->text(), QStringLiteral(">"));
        QVERIFY(form.findChild<QPushButton*>("BZureck")->x() < form.findChild<QPushButton*>("BWeiter")->x());
    }

    void stepsTheYearAndThePopulation_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QStringList>("after");

        const QStringList startValues{"2006", "6,6", "1,2"};
        // Forwards multiplies by 1 + growth / 100: 6.6 * 1.012 = 6.6792, shown as 6,679. Backwards
        // divides by the same factor: 6.6 / 1.012 = 6.5217, shown as 6,522.
        QTest::newRow("worked example forwards")
            << kGerman << startValues << ">" << QStringList{"2007", "6,679", "1,2"};
        QTest::newRow("worked example backwards")
            << kGerman << startValues << "<" << QStringList{"2005", "6,522", "1,2"};
        // The population is rewritten with three decimals even when its value stays the same,
        // while the growth field keeps the text as entered.
        QTest::newRow("growth 0") << kGerman << QStringList{"2006", "6,6", "0"} << ">"
                                  << QStringList{"2007", "6,600", "0"};
        QTest::newRow("negative growth forwards shrinks")
            << kGerman << QStringList{"2006", "6,6", "-10"} << ">" << QStringList{"2007", "5,940", "-10"};
        // Dividing by 0.9 makes the number larger: 6.6 / 0.9 = 7.333.
        QTest::newRow("negative growth backwards grows")
            << kGerman << QStringList{"2006", "6,6", "-10"} << "<" << QStringList{"2005", "7,333", "-10"};
        QTest::newRow("-100 % forwards") << kGerman << QStringList{"2006", "6,6", "-100"} << ">"
                                         << QStringList{"2007", "0,000", "-100"};
        // After the first click the field holds 1.009,495, so the second click must be able to
        // read the group separator that the form wrote itself.
        QTest::newRow("across 1.000 and back")
            << kGerman << QStringList{"1999", "999,5", "1"} << "><" << QStringList{"1999", "999,500", "1"};
        // 999.5 * 1.01 = 1009.495 and again * 1.01 = 1019.58995, which rounds to 1.019,590.
        QTest::newRow("across 1.000 forwards")
            << kGerman << QStringList{"1999", "999,5", "1"} << ">>" << QStringList{"2001", "1.019,590", "1"};
        // The value is first cut to 8 significant digits, 123456.79, and then filled up to three
        // decimals, so the last 9 becomes a 0.
        QTest::newRow("8 significant digits")
            << kGerman << QStringList{"0", "123.456,789", "0"} << ">" << QStringList{"1", "123.456,790", "0"};
        // 99999999.5 has nine digits; rounding to eight carries through to 100000000 and adds a
        // digit in front, which the grouping has to follow.
        QTest::newRow("rounding carries into a new group")
            << kGerman << QStringList{"0", "99.999.999,5", "0"} << ">" << QStringList{"1", "100.000.000,000", "0"};
        // 0.0625 is exact in binary and thus a true half. Rounding to the even digit would give
        // 0,062.
        QTest::newRow("half rounds away from zero")
            << kGerman << QStringList{"0", "0,0625", "0"} << ">" << QStringList{"1", "0,063", "0"};
        // Input without group separators is accepted although the output has them, and the year
        // may pass below 0.
        QTest::newRow("negative population")
            << kGerman << QStringList{"0", "-1234,5", "0"} << "<" << QStringList{"-1", "-1.234,500", "0"};
        // -0.0001 rounds to zero at three decimals, and the sign must go with it.
        QTest::newRow("no minus on a shown zero")
            << kGerman << QStringList{"0", "-0,0001", "0"} << ">" << QStringList{"1", "0,000", "0"};
        // Blanks around a number are ignored when reading and do not come back in the fields that
        // are rewritten.
        QTest::newRow("exponent and blanks")
            << kGerman << QStringList{" 7 ", " 1,5E3 ", "0"} << ">" << QStringList{"8", "1.500,000", "0"};
        QTest::newRow("English notation")
            << kEnglish << QStringList{"2006", "6.6", "1.2"} << ">" << QStringList{"2007", "6.679", "1.2"};
        QTest::newRow("English across 1,000 and back")
            << kEnglish << QStringList{"1999", "999.5", "1"} << "><" << QStringList{"1999", "999.500", "1"};
        QTest::newRow("C locale writes German")
            << QLocale::c() << startValues << "<" << QStringList{"2005", "6,522", "1,2"};
    }

    void stepsTheYearAndThePopulation()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, start);
        QFETCH(QString, clicks);
        QFETCH(QStringList, after);

        TForm1 form{NumberNotation(locale)};
        form.show();
        setFields(form, start[0], start[1], start[2]);
        ErrorBoxWatcher errors;
        click(form, clicks);
        // Compared before the fields, so that an unexpected error box shows up in the test output
        // with its own message.
        QCOMPARE(errors.text, QString());
        QCOMPARE(fields(form), after);
    }

    void startValuesFollowTheNotation()
    {
        TForm1 form{NumberNotation(kEnglish)};
        // Nothing has been entered yet: the decimal point comes from the notation passed to the
        // form, and the click below proves that the form can read its own start values.
        QCOMPARE(fields(form), (QStringList{"2006", "6.6", "1.2"}));
        click(form, QStringLiteral(">"));
        QCOMPARE(fields(form), (QStringList{"2007", "6.679", "1.2"}));
    }

    void failedStepsShowAnErrorAndChangeNoField_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("message");

        const QString noInteger = QStringLiteral("'%1' ist kein gültiger Integerwert");
        const QString noFloat = QStringLiteral("'%1' ist kein gültiger Gleitkommawert");
        QTest::newRow("year with a letter") << QStringList{"20x6", "6,6", "1,2"} << ">" << noInteger.arg("20x6");
        QTest::newRow("empty year") << QStringList{"", "6,6", "1,2"} << "<" << noInteger.arg("");
        QTest::newRow("year with a decimal") << QStringList{"2006,5", "6,6", "1,2"} << ">" << noInteger.arg("2006,5");
        // 2147483648 is 2^31, one more than a signed 32 bit integer holds, so reading it fails
        // already. The last and first valid years further down are read and fail only when
        // stepped.
        QTest::newRow("year beyond 32 bits")
            << QStringList{"2147483648", "6,6", "1,2"} << ">" << noInteger.arg("2147483648");
        QTest::newRow("population not a number") << QStringList{"2006", "viele", "1,2"} << ">" << noFloat.arg("viele");
        // In German notation the dot separates groups of three digits. "6.6" is refused and not
        // read as 66.
        QTest::newRow("English decimal point") << QStringList{"2006", "6.6", "1,2"} << ">" << noFloat.arg("6.6");
        QTest::newRow("misplaced separator") << QStringList{"2006", "1.00,5", "1,2"} << "<" << noFloat.arg("1.00,5");
        QTest::newRow("two decimal commas") << QStringList{"2006", "6,6,6", "1,2"} << ">" << noFloat.arg("6,6,6");
        QTest::newRow("empty growth") << QStringList{"2006", "6,6", ""} << ">" << noFloat.arg("");
        QTest::newRow("growth with percent sign") << QStringList{"2006", "6,6", "1,2%"} << "<" << noFloat.arg("1,2%");
        // 1E999 exceeds the largest double, about 1.8E308, and is reported as an invalid number,
        // unlike the overflows below, which arise in the calculation from valid input.
        QTest::newRow("growth beyond a double") << QStringList{"2006", "6,6", "1E999"} << ">" << noFloat.arg("1E999");
        // The factor is 1 - 1 = 0. Forwards it merely gives population 0, but a step back would
        // divide by it.
        QTest::newRow("-100 % backwards")
            << QStringList{"2006", "6,6", "-100"} << "<" << QStringLiteral("Gleitkommadivision durch Null");
        // The factor is about 1E298, so the product would be near 1E598, beyond the range of a
        // double.
        QTest::newRow("overflow forwards")
            << QStringList{"2006", "1E300", "1E300"} << ">" << QStringLiteral("Gleitkommaüberlauf");
        // The factor is only about 1E-15, so the quotient would be near 1E315, again too large.
        QTest::newRow("overflow backwards")
            << QStringList{"2006", "1E300", "-99,9999999999999"} << "<" << QStringLiteral("Gleitkommaüberlauf");
        QTest::newRow("last year of 32 bits")
            << QStringList{"2147483647", "6,6", "1,2"} << ">" << QStringLiteral("Integerüberlauf");
        QTest::newRow("first year of 32 bits")
            << QStringList{"-2147483648", "6,6", "1,2"} << "<" << QStringLiteral("Integerüberlauf");
    }

    void failedStepsShowAnErrorAndChangeNoField()
    {
        QFETCH(QStringList, start);
        QFETCH(QString, clicks);
        QFETCH(QString, message);

        TForm1 form{NumberNotation(kGerman)};
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        setFields(form, start[0], start[1], start[2]);
        ErrorBoxWatcher errors;
        click(form, clicks);
        // Exactly one box: a step stops at its first error and does not report the other fields as
        // well.
        QCOMPARE(errors.boxes, 1);
        QCOMPARE(errors.text, message);
        QCOMPARE(errors.title, QStringLiteral("Wachstor"));
        QCOMPARE(errors.icon, QMessageBox::Critical);
        // The fields must be written only after year and population have both been worked out.
        // With the year 2147483647, for example, the population could be calculated, yet it must
        // stay 6,6.
        QCOMPARE(fields(form), start);
    }
};

QTEST_MAIN(WachstorFormTest)
#include "WachstorFormTest.moc"
