// The database information and About dialogs: what the labels show, the
// links handed to the desktop (and those refused), the version line and
// the change log.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QRegularExpression>
#include <filesystem>

#include "MainFormFixture.h"
#include "common/OpenLink.h"
#include "core/Exceptions.h"
#include "dialogs/AboutForm.h"
#include "dialogs/InfoForm.h"
#include "dialogs/LinkLabel.h"
#include "support/DialogTestSupport.h"

using namespace mainformtest;

namespace {

// A missing label yields a text such as "<kein lblMail>" instead of a null access. Comparisons
// then fail with the name in the message, and checks for empty text fail as well.
QString labelText(QWidget* d, const char* name)
{
    auto* label = d->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<kein %1>").arg(QString::fromLatin1(name));
}

// isVisibleTo asks whether the widget would show if the dialog did, so the answer does not depend
// on the dialog being on screen. A widget that does not exist counts as not shown.
bool shown(QWidget* d, const char* name)
{
    auto* w = d->findChild<QWidget*>(QString::fromLatin1(name));
    return w && w->isVisibleTo(d);
}

// A missing label marks the test as failed but leaves only this helper; the calling test goes on
// with its next line.
void clickLabel(QWidget* d, const char* name)
{
    auto* label = d->findChild<QLabel*>(QString::fromLatin1(name));
    QVERIFY2(label, name);
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
}

// Works on its own copy, so calls can be nested and the source stays as it was. Only the first
// match is replaced, and the text must occur: otherwise find gives npos and replace throws
// std::out_of_range. Callers include the JSON quotes so that a whole value is matched.
std::string replaced(std::string json, const std::string& from, const std::string& to)
{
    json.replace(json.find(from), from.size(), to);
    return json;
}

// The order matters: databaseInformation compares the texts read in this order with the labels of
// each case, position by position.
const char* const kInfoLabels[] = {"lblDBName",   "lblDBBeschreibung", "lblHerausgeber", "lblMail",
                                   "lblHomepage", "lblOnlineVersion",  "lblDate",        "lblCountArticles"};

} // namespace

class InfoAboutFormTest : public QObject {
    Q_OBJECT

private slots:
    // Runs the dialog on a complete manifest and on one with gaps. An empty description is
    // replaced by a note, while an empty online version hides its whole line.
    void databaseInformation()
    {
        struct Case {
            const char* what;
            std::string json;
            QStringList labels; // in the order of kInfoLabels
            bool onlineLine;
        };
        const std::string demo = qdtest::demoManifest("Demo");
        const Case cases[] = {
            {"complete", demo,
             {"Demo", "Testdatenbank", "Verlag", "verlag@example.org", "http://example.org/",
              "http://example.org/artikel/", "01.03.2004", "5"},
             true},
            {"ampersands, no description, no online version",
             replaced(replaced(replaced(demo, "\"Verlag\"", "\"Hinz & Kunz <b>GmbH</b>\""), "\"Testdatenbank\"",
                               "\"\""),
                      "\"http://example.org/artikel/\"", "\"\""),
             {"Demo", "(keine Beschreibung verfügbar)", "Hinz & Kunz <b>GmbH</b>", "verlag@example.org",
              "http://example.org/", "", "01.03.2004", "5"},
             false},
        };
        for (const Case& c : cases) {
            Fixture f;
            f.install("Demo", c.json);
            TInfoForm dialog(nullptr);
            // Set up before Execute, which blocks until the dialog is closed; the callback runs
            // while the dialog is open and ends it through Button1.
            apptest::whenModal([&](QDialog* d) {
                QStringList texts;
                for (const char* name : kInfoLabels) texts << labelText(d, name);
                QCOMPARE(texts, c.labels);
                QCOMPARE(labelText(d, "lblTitle"), QStringLiteral("Quilldex Network"));
                // The caption and the address of the online version must appear or disappear
                // together, so that no caption is left without a value.
                QCOMPARE(shown(d, "lblOnline"), c.onlineLine);
                QCOMPARE(shown(d, "lblOnlineVersion"), c.onlineLine);
                // Shown as written: no shortcut marker, no markup.
                auto* publisher = d->findChild<QLabel*>(QStringLiteral("lblHerausgeber"));
                // Plain text keeps "<b>" as visible characters. A QLabel treats "&" as a shortcut
                // marker only if it has a buddy, so without one "Hinz & Kunz" appears in full.
                QCOMPARE(publisher->textFormat(), Qt::PlainText);
                QVERIFY(!publisher->buddy());
                QVERIFY(!d->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());
                d->findChild<QAbstractButton*>(QStringLiteral("Button1"))->click();
            });
            // Closing with the button counts as Rejected; the dialog only shows data and has
            // nothing to accept.
            QVERIFY2(dialog.Execute("Demo") == QDialog::Rejected, c.what);
        }
    }

    void emptyFieldsWithoutAUsableDatabase()
    {
        Fixture f;
        f.install("Anders", qdtest::demoManifest("Demo")); // the stored name differs from the directory
        // An empty name and a directory whose manifest names another database are handled alike:
        // the dialog opens, with every label in kInfoLabels empty and the online line hidden.
        for (const std::string name : {"", "Anders"}) {
            TInfoForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                for (const char* label : kInfoLabels) QVERIFY2(labelText(d, label).isEmpty(), label);
                QVERIFY(!shown(d, "lblOnline"));
            });
            dialog.Execute(name);
        }
        // Another format version: its error before the dialog shows.
        f.install("Alt", replaced(qdtest::demoManifest("Alt"), "{\n", "{\"format_version\": 100,\n"));
        TInfoForm dialog(nullptr);
        // No modal callback is set up here, because the exception has to leave Execute before the
        // dialog opens.
        QVERIFY_THROWS_EXCEPTION(qd::EQDDatabaseException, dialog.Execute("Alt"));
        QVERIFY(!dialog.isVisible());
    }

    void informationLinks()
    {
        Fixture f;
        f.install("Demo", qdtest::demoManifest("Demo"));
        // Two values are changed: the homepage becomes a local file and the mail address gets a
        // header field naming an attachment. The online version keeps its web address and must
        // still open.
        f.install("Fremd", replaced(replaced(qdtest::demoManifest("Fremd"), "\"http://example.org/\"",
                                             "\"file:///etc/passwd\""),
                                    "\"verlag@example.org\"", "\"verlag@example.org?attach=/etc/passwd\""));
        // Records the addresses handed to the desktop. It lives outside the loop, so its list
        // covers both databases in click order.
        apptest::UrlRecorder desktop;
        for (const std::string name : {"Demo", "Fremd"}) {
            TInfoForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                auto* mail = d->findChild<TLinkLabel*>(QStringLiteral("lblMail"));
                QCOMPARE(mail->palette().color(QPalette::WindowText), QColor(Qt::blue));
                QVERIFY(mail->font().underline());
                QCOMPARE(mail->cursor().shape(), Qt::PointingHandCursor);
                for (const char* link : {"lblMail", "lblHomepage", "lblOnlineVersion"}) clickLabel(d, link);
            });
            dialog.Execute(name);
        }
        // Three clicks on Demo give three addresses, three on Fremd only two, as its homepage is
        // refused. The list therefore has five entries, and the refusal shows up as the single
        // information box below.
        QCOMPARE(desktop.opened,
                 QList<QUrl>({QUrl(QStringLiteral("mailto:verlag@example.org")),
                              QUrl(QStringLiteral("http://example.org/")),
                              QUrl(QStringLiteral("http://example.org/artikel/")),
                              // The other database: the mail without its header field, no file.
                              QUrl(QStringLiteral("mailto:verlag@example.org")),
                              QUrl(QStringLiteral("http://example.org/artikel/"))}));
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Information),
                 QStringList{QStringLiteral("Der Verweis 'file:///etc/passwd' wird nicht geöffnet: Nur Web- und "
                                            "E-Mail-Adressen werden weitergegeben.")});
    }

    void onlyWebAndMailAddressesAreOpened()
    {
        const std::pair<const char*, const char*> cases[] = {
            {"http://example.org/a?b=1", "http://example.org/a?b=1"},
            {"HTTPS://example.org/", "https://example.org/"},
            {"www.example.org", "http://www.example.org"},
            {"mailto:a@example.org?subject=x&attach=/etc/passwd", "mailto:a@example.org"},
            {"file:///etc/passwd", nullptr},
            {"/etc/passwd", nullptr},
            {"javascript:alert(1)", nullptr},
            {"ftp://example.org/", nullptr},
            {"", nullptr},
        };
        apptest::UrlRecorder desktop;
        ScopedScriptedPrompt prompt;
        for (const auto& [address, opened] : cases) {
            // The recorder and the prompt serve all cases, so both are emptied first; otherwise
            // one case would see the results of the one before.
            desktop.opened.clear();
            prompt->calls.clear();
            const QString text = QString::fromLatin1(address);
            QCOMPARE(OpenAddress(text), opened != nullptr);
            QCOMPARE(desktop.opened, opened ? QList<QUrl>{QUrl(QString::fromLatin1(opened))} : QList<QUrl>{});
            // A refusal says so; empty text is no address at all.
            const QStringList said = prompt->texts(ScriptedPrompt::Kind::Information);
            // The condition reads as (opened or empty) ? 0 : 1. Empty text thus returns false like
            // a refusal but shows no box.
            QCOMPARE(said.size(), opened || text.isEmpty() ? 0 : 1);
            if (!said.isEmpty()) QVERIFY2(said[0].startsWith(QStringLiteral("Der Verweis '")), qPrintable(said[0]));
        }
        desktop.opened.clear();
        QVERIFY(OpenMailTo(QStringLiteral("a@example.org")));
        // Blanks alone are no mail address. The single entry expected below shows that this call
        // handed nothing to the desktop.
        QVERIFY(!OpenMailTo(QStringLiteral("  ")));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:a@example.org"))});
    }

    // The description goes in parentheses only if there is one. Without a version it is dropped
    // too, and a version of blanks counts as missing.
    void versionLine()
    {
        const std::tuple<QString, QString, QString> cases[] = {
            {"0.1.0", "6e6a173", "0.1.0 (6e6a173)"},
            {"2.0.1", "", "2.0.1"},
            {"", "6e6a173", utf8("(nicht verfügbar)")},
            {" ", "", utf8("(nicht verfügbar)")},
        };
        for (const auto& [version, description, text] : cases)
            QCOMPARE(TAboutForm::VersionText(version, description), text);
        // The build hands the project's version to the dialog.
        Fixture f;
        TAboutForm dialog(nullptr);
        // The parentheses are optional in the pattern, so the test passes whether or not the build
        // supplies a description. The dialog is never shown: the label is filled on construction.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+( \\(.+\\))?$"))
                    .match(labelText(&dialog, "lblVersion"))
                    .hasMatch());
    }

    void changeLog()
    {
        struct Case {
            const char* what;
            // An absent file is kept apart from an empty one, because only the absent file is
            // expected to hide the tab.
            std::optional<std::string> bytes; // nullopt: no file
            bool tab;
            QString text;
        };
        // In Windows-1252 "ö" and "ß" are the bytes F6 and DF, which are not valid UTF-8 here, so
        // the log has to be read in the other encoding. The literal is split after \xDF because
        // the following "e" is a hex digit and would otherwise become part of the escape. CR LF
        // arrives in the memo as a plain line break.
        const Case cases[] = {
            {"none", std::nullopt, false, QString()},
            {"UTF-8", std::string("0.2.0\r\n- Größere Schrift\r\n"), true, utf8("0.2.0\n- Größere Schrift\n")},
            {"Windows-1252", std::string("- Gr\xF6\xDF" "ere Schrift\n"), true, utf8("- Größere Schrift\n")},
        };
        for (const Case& c : cases) {
            Fixture f;
            // The file has to be there before the dialog is constructed, since the log is already
            // expected in the memo without the dialog being shown.
            if (c.bytes) qdtest::writeFile(qd::ChangelogFile(), *c.bytes);
            TAboutForm dialog(nullptr);
            auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("pcAbout"));
            // There are three pages with or without a log. The page is hidden, not removed, so
            // visible tabs are collected with isTabVisible instead of relying on the count.
            QCOMPARE(pages->count(), 3);
            QCOMPARE(pages->currentIndex(), 0);
            QStringList visible;
            for (int i = 0; i < pages->count(); ++i)
                if (pages->isTabVisible(i)) visible << pages->tabText(i);
            QStringList wanted{"Info", "Danksagungen"};
            if (c.tab) wanted << QStringLiteral("Versionsgeschichte");
            QVERIFY2(visible == wanted, c.what);
            auto* log = dialog.findChild<QPlainTextEdit*>(QStringLiteral("memChangeLog"));
            QVERIFY2(log->toPlainText() == c.text, c.what);
            QVERIFY(log->isReadOnly());
            QVERIFY(f.prompt->calls.empty());
        }
        // There but unreadable: the error box, the dialog opens all the same.
        Fixture f;
        // A link whose target is not created: the entry exists under the log's name, but opening
        // it fails. This must be reported, unlike a log that is simply absent.
        std::filesystem::create_symlink(f.dir->file("nirgends.txt"), qd::ChangelogFile());
        TAboutForm dialog(nullptr);
        const QStringList errors = f.prompt->texts(ScriptedPrompt::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QStringLiteral("Changelog.txt")));
        QVERIFY(dialog.findChild<QPlainTextEdit*>(QStringLiteral("memChangeLog"))->toPlainText().isEmpty());
    }

    void aboutLinks()
    {
        Fixture f;
        apptest::UrlRecorder desktop;
        TAboutForm dialog(nullptr);
        dialog.show();
        // The clicks below go to labels in a real window, so the test waits until it is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* homepage = dialog.findChild<TLinkLabel*>(QStringLiteral("lblHomepage"));
        QVERIFY(!homepage->text().isEmpty());
        QCOMPARE(homepage->toolTip(), homepage->text());
        // Had this click opened something, the total below would be one too high and the first
        // recorded address would not be the homepage.
        clickLabel(&dialog, "lblMail"); // shown as a link, but without an action
        clickLabel(&dialog, "lblHomepage");
        dialog.findChild<QTabWidget*>(QStringLiteral("pcAbout"))->setCurrentIndex(1);
        QList<QToolButton*> mailButtons;
        // Found by the start of their names, so further mail buttons are covered without a change
        // here. The check for an empty list keeps the loops below from passing without testing
        // anything.
        for (QToolButton* button : dialog.findChildren<QToolButton*>())
            if (button->objectName().startsWith(QLatin1String("sbtnMail"))) mailButtons << button;
        QVERIFY(!mailButtons.isEmpty());
        for (QToolButton* button : mailButtons) button->click();
        QCOMPARE(desktop.opened.size(), 1 + mailButtons.size());
        // fromUserInput completes an address written without a scheme, so the tooltip may be in
        // either form.
        QCOMPARE(desktop.opened[0], QUrl::fromUserInput(homepage->toolTip()));
        // Entry 0 is the homepage, so the buttons start at 1, in the order they were clicked. Each
        // tooltip must hold the bare address its button opens.
        for (int i = 0; i < mailButtons.size(); ++i)
            QCOMPARE(desktop.opened[1 + i], QUrl(QStringLiteral("mailto:") + mailButtons[i]->toolTip()));
        // Every credit names someone; no box is left empty.
        for (QLabel* credit : dialog.findChildren<QLabel*>())
            if (credit->objectName().startsWith(QLatin1String("lblCredit"))) QVERIFY(!credit->text().isEmpty());
    }
};

QUILLDEX_TEST_MAIN(InfoAboutFormTest)
#include "InfoAboutFormTest.moc"
