// The real boxes behind the prompt interface, answered by a timer.
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "common/Prompt.h"
#include "support/AppTestSupport.h"

namespace {

// Waits for the next modal dialog of type T and hands it to act.
template <class T>
class DialogAnswerer {
public:
    // The timer starts in the constructor, so the object must exist before the prompt call that it
    // answers. That call blocks in the dialog's own event loop, and the ticks run inside that
    // loop. One object answers one dialog.
    explicit DialogAnswerer(std::function<void(T*)> act) : act_(std::move(act))
    {
        timer_.setInterval(5);
        // The slot captures this and has no context object. The connection ends with timer_, which
        // is declared after act_ and therefore destroyed before it.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            // No modal widget, one of another type, or one not yet visible: leave the timer
            // running and look again at the next tick.
            if (!dialog || !dialog->isVisible()) return;
            // Stopped before act_ runs, because act_ may process events and a further tick would
            // answer the same dialog twice.
            timer_.stop();
            seen = true;
            act_(dialog);
        });
        timer_.start();
    }
    // Tells a test that a dialog really came up, since a prompt that returned without one would
    // leave the captured values at their defaults.
    bool seen = false;

private:
    std::function<void(T*)> act_;
    QTimer timer_;
};

// Sorted, because the order of a message box's buttons depends on the platform's style. "Nein",
// "Ja", "Alle Ja" comes back as "Alle Ja", "Ja", "Nein".
QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* button : box->buttons()) texts << button->text();
    texts.sort();
    return texts;
}

// Compares the whole text exactly, so "Ja" does not find "Alle Ja". Without a match the result is
// nullptr.
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) return button;
    return nullptr;
}

} // namespace

// The tests that open a box all go the same way: create the answerer, make the blocking prompt
// call, then check the result and what the answerer copied out of the dialog. The dialog is
// touched only inside the answerer, while it is still open.
class PromptTest : public QObject {
    Q_OBJECT

private slots:
    void textsFromOutsideShowAsWritten()
    {
        // "<b>" from a database or a server is text, not markup, in every box.
        QtPrompt prompt;
        const QString text = QStringLiteral("Der Verweis '<b>fett</b>' fehlt.");
        // As std::function<void()> the four calls fit one array although yesNo and yesNoAll return
        // something. Their answers don't matter here.
        const std::function<void()> boxes[] = {
            [&] { prompt.error(QStringLiteral("Q"), text); },
            [&] { prompt.information(QStringLiteral("Q"), text); },
            [&] { prompt.yesNo(QStringLiteral("Q"), text); },
            [&] { prompt.yesNoAll(QStringLiteral("Q"), text); },
        };
        for (const auto& show : boxes) {
            // Starts with the format that the check below refuses, so only a value read from the
            // box can pass.
            Qt::TextFormat format = Qt::RichText;
            QString shown;
            DialogAnswerer<QMessageBox> answerer([&](QMessageBox* box) {
                // Qt gives the text label of its message box this object name. Reading the label
                // checks what is displayed, not just what was passed to the box.
                const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                format = label->textFormat();
                shown = label->text();
                QTest::keyClick(box, Qt::Key_Escape);
            });
            // Returns only after the answerer has pressed Escape, so format and shown are filled
            // from here on.
            show();
            QVERIFY(answerer.seen);
            QCOMPARE(format, Qt::PlainText);
            QCOMPARE(shown, text);
        }
    }

    void yesNoHasGermanButtonsAndEscapeMeansNo()
    {
        QtPrompt prompt;
        QStringList buttons;
        QString caption, text;
        DialogAnswerer<QMessageBox> yes([&](QMessageBox* box) {
            // Everything is copied before the click, which closes the box.
            buttons = buttonTexts(box);
            caption = box->windowTitle();
            text = box->text();
            buttonWithText(box, QStringLiteral("Ja"))->click();
        });
        QVERIFY(prompt.yesNo(QStringLiteral("Quilldex Network"), QStringLiteral("Wirklich?")));
        QVERIFY(yes.seen);
        QCOMPARE(buttons, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
        QCOMPARE(caption, QStringLiteral("Quilldex Network"));
        QCOMPARE(text, QStringLiteral("Wirklich?"));

        // The first answerer is still in scope, but its timer stopped after one dialog, so only
        // this one reacts to the second box.
        DialogAnswerer<QMessageBox> escape([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QVERIFY(!prompt.yesNo(QStringLiteral("Quilldex Network"), QStringLiteral("Wirklich?")));
        QVERIFY(escape.seen);
    }

    // Each row names the button to click and the expected answer. The answer travels as int, which
    // a test column takes without further registration.
    void yesNoAllOffersAlleJa_data()
    {
        QTest::addColumn<QString>("click"); // empty: Escape
        QTest::addColumn<int>("answer");
        QTest::newRow("Ja") << QStringLiteral("Ja") << int(IPrompt::Answer::Yes);
        QTest::newRow("Nein") << QStringLiteral("Nein") << int(IPrompt::Answer::No);
        QTest::newRow("Alle Ja") << QStringLiteral("Alle Ja") << int(IPrompt::Answer::YesToAll);
        // Escape must count as a plain No, the same answer as the "Nein" row.
        QTest::newRow("Escape") << QString() << int(IPrompt::Answer::No);
    }

    void yesNoAllOffersAlleJa()
    {
        QFETCH(QString, click);
        QFETCH(int, answer);
        QtPrompt prompt;
        QStringList buttons;
        DialogAnswerer<QMessageBox> answerer([&](QMessageBox* box) {
            buttons = buttonTexts(box);
            if (click.isEmpty()) QTest::keyClick(box, Qt::Key_Escape);
            else buttonWithText(box, click)->click();
        });
        QCOMPARE(int(prompt.yesNoAll(QStringLiteral("Quilldex Network"), QStringLiteral("Laden?"))), answer);
        QCOMPARE(buttons, (QStringList{QStringLiteral("Alle Ja"), QStringLiteral("Ja"), QStringLiteral("Nein")}));
    }

    void informationHasOneOkButton()
    {
        QtPrompt prompt;
        QStringList buttons;
        DialogAnswerer<QMessageBox> answerer([&](QMessageBox* box) {
            buttons = buttonTexts(box);
            // Taking the first button is enough, as the comparison below demands that "OK" is the
            // only one.
            box->buttons().first()->click();
        });
        prompt.information(QStringLiteral("Quilldex Network"), QStringLiteral("Abbruch durch User"));
        QVERIFY(answerer.seen);
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
    }

    // The optional keeps a cancelled box (nullopt) apart from an accepted empty text.
    void inputBoxGivesTheTextOrNothing()
    {
        QtPrompt prompt;
        DialogAnswerer<QInputDialog> accept([](QInputDialog* dialog) {
            // The third argument of inputBox must already stand in the field when the dialog
            // opens.
            QCOMPARE(dialog->textValue(), QStringLiteral("vorgegeben"));
            dialog->setTextValue(QStringLiteral("Grüße"));
            dialog->accept();
        });
        QCOMPARE(prompt.inputBox(QStringLiteral("Titel"), QStringLiteral("Name:"), QStringLiteral("vorgegeben")),
                 std::optional<QString>(QStringLiteral("Grüße")));

        DialogAnswerer<QInputDialog> cancel([](QInputDialog* dialog) { dialog->reject(); });
        QCOMPARE(prompt.inputBox(QStringLiteral("Titel"), QStringLiteral("Name:"), QString()), std::nullopt);
    }

    void openFileGivesThePathOrEmpty()
    {
        qdtest::TempDir dir;
        qdtest::writeFile(dir.file("Articles.db"), "x");
        const QString file = QString::fromStdString(dir.file("Articles.db"));
        QtPrompt prompt;
        DialogAnswerer<QFileDialog> choose([&](QFileDialog* dialog) {
            dialog->selectFile(file);
            // The call is virtual, so QFileDialog's own accept still runs through the base class
            // pointer.
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept is protected
        });
        QCOMPARE(prompt.openFile(QStringLiteral("Quilldex Datenbankdatei auswählen"),
                                 QString::fromStdString(dir.path()),
                                 QStringLiteral("Quilldex Datenbankdatei (*.db)|*.db|Alle Dateien (*.*)|*.*")),
                 file);

        // Cancelling gives an empty string as the path; an empty filter is passed along the way.
        DialogAnswerer<QFileDialog> cancel([](QFileDialog* dialog) { dialog->reject(); });
        QCOMPARE(prompt.openFile(QStringLiteral("Datei"), QString::fromStdString(dir.path()), QString()), QString());
    }

    void fileFiltersInThePipeFormBecomeQtFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        // The descriptions already name their patterns in brackets, so the pattern parts are
        // dropped and the pairs joined with ";;".
        QTest::newRow("descriptions with patterns")
            << QStringLiteral("Quilldex Datenbankdatei (*.db)|*.db|Alle Dateien (*.*)|*.*")
            << QStringLiteral("Quilldex Datenbankdatei (*.db);;Alle Dateien (*.*)");
        // Here the patterns are added in brackets, with the semicolon between them turned into a
        // space.
        QTest::newRow("description without patterns") << QStringLiteral("Stildateien|*.css;*.txt")
                                                      << QStringLiteral("Stildateien (*.css *.txt)");
        // Without a pipe the filter passes through unchanged.
        QTest::newRow("already Qt form") << QStringLiteral("Bilder (*.png);;Alle (*)")
                                         << QStringLiteral("Bilder (*.png);;Alle (*)");
        QTest::newRow("empty") << QString() << QString();
    }

    void fileFiltersInThePipeFormBecomeQtFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(qtFileFilter(filter), expected);
    }
};

QUILLDEX_TEST_MAIN(PromptTest)
#include "PromptTest.moc"
