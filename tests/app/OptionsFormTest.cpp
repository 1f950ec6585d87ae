// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog: filling, limits, enabling rules, the start database,
// reset, OK and a settings file that cannot be written; and the main
// window's command around it.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>
#include <optional>

#include "MainFormFixture.h"
#include "core/Exceptions.h"
#include "core/db/store/Favorites.h"
#include "dialogs/OptionsForm.h"
#include "support/DialogTestSupport.h"

using namespace mainformtest;

namespace {

// Looks a control up by object name at any depth below the dialog. The result is null when no
// child has both the name and the type T, and a base class such as QAbstractButton matches push
// buttons and tool buttons alike.
template <class T>
T* control(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

// The helpers here return the pointer unchecked and the tests dereference it at once, so renaming
// a control in the dialog crashes a test instead of failing it with a message.
QCheckBox* box(QWidget* dialog, const char* name) { return control<QCheckBox>(dialog, name); }

QSpinBox* spin(QWidget* dialog, const char* name) { return control<QSpinBox>(dialog, name); }

// QAbstractButton::click does nothing on a disabled button. A missing button is recorded as a
// failure under its name, but QVERIFY2 returns only from this helper, so the calling callback
// carries on.
void click(QWidget* dialog, const char* name)
{
    auto* button = control<QAbstractButton>(dialog, name);
    QVERIFY2(button, name);
    button->click();
}

// The settings as the file holds them now, read by a store of their own.
qd::TQDOptionen stored()
{
    // A separate object, so a test can tell a value that reached the file from one held only in
    // qd::Optionen().
    qd::TQDOptionen options(qd::LocaleFormats("dd.MM.yyyy", ','));
    options.Load();
    return options;
}

// The names the drop-down offers, in its order.
QStringList entries(QComboBox* list)
{
    // The empty entry is included as an empty string, so the size of the result equals the number
    // of rows in the drop-down.
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// Replaces the whole mode, which takes the write permission from owner, group and others. A
// process running as root is not held back by these bits, so the tests that use this need an
// ordinary user. On POSIX the right to delete a file comes from its directory, so the reset test
// expects the file's own read-only mode to stop the deletion.
void setReadOnly(const std::string& fileName)
{
    std::filesystem::permissions(fileName, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
}

} // namespace

// Qt Test runs each private slot as a test of its own. The dialog tests share one order: build a
// Fixture, write the settings file, load it into qd::Optionen(), create the dialog, register the
// callback, then call Execute. The callback works on the open dialog, and what was stored is
// checked after Execute returns. The last two tests go through the main window's action instead of
// creating the dialog themselves.
class OptionsFormTest : public QObject {
    Q_OBJECT

private slots:
    // Numbers outside a field's range may stand in the file. The dialog shows the nearest limit,
    // and OK writes that limit back even though nobody touched the field.
    void spinFieldsKeepTheirLimits()
    {
        // One number in the file under key, and what the spin box named by field must show for it.
        struct Case {
            const char* key;
            const char* field;
            int stored;
            int shown;
        };
        // Each field gets a value above its range, one below it or both: a history of 50 shows 30
        // and -4 shows 0, port 0 shows 1 and 70000 shows 65535. The values 12 and 8080 lie inside
        // and must pass unchanged.
        const Case cases[] = {
            {"MaxHistoryCount", "sedMaxHistory", 50, 30}, {"MaxHistoryCount", "sedMaxHistory", -4, 0},
            {"MaxHistoryCount", "sedMaxHistory", 12, 12}, {"ProxyPort", "sedPort", 0, 1},
            {"ProxyPort", "sedPort", 70000, 65535},       {"ProxyPort", "sedPort", 8080, 8080},
            {"UpdateFrequenz", "sedFrequenz", 365, 100},  {"UpdateFrequenz", "sedFrequenz", -1, 0},
        };
        for (const Case& c : cases) {
            Fixture f;
            // MaxHistoryCount belongs to the section Allgemein, the other two keys to Update.
            // Under the wrong section the number would not be found and the case would test a
            // default.
            const char* section = std::string(c.key) == "MaxHistoryCount" ? "Allgemein" : "Update";
            f.writeSettings(std::string("[") + section + "]\r\n" + c.key + "=" + std::to_string(c.stored) + "\r\n");
            qd::Optionen().Load();
            TOptionsForm dialog(nullptr);
            // Registered before Execute, because a modal Execute does not return until the dialog
            // is closed. Capturing by reference is fine here, since the case and the dialog
            // outlive that call.
            apptest::whenModal([&](QDialog* d) {
                QCOMPARE(spin(d, c.field)->value(), c.shown);
                click(d, "btnOK");
            });
            QCOMPARE(dialog.Execute(), int(QDialog::Accepted));
            const qd::TQDOptionen saved = stored();
            // The getter is chosen by the field name, with the update frequency as the fallback. A
            // new field in the table needs its own branch here.
            const int value = std::string(c.field) == "sedMaxHistory" ? saved.MaxHistoryCount()
                              : std::string(c.field) == "sedPort"     ? saved.ProxyPort()
                                                                      : saved.UpdateFrequenz();
            QVERIFY2(value == c.shown, c.key);
        }
        // An emptied field counts as its minimum once it loses the focus.
        Fixture f;
        // The proxy must be on, as the port field is disabled without it and could not take the
        // focus.
        f.writeSettings("[Update]\r\nUseProxy=1\r\nProxyPort=8080\r\n");
        qd::Optionen().Load();
        TOptionsForm dialog(nullptr);
        apptest::whenModal([&](QDialog* d) {
            // A widget on a hidden page cannot hold the focus, so the page with the proxy fields
            // is brought to the front first.
            control<QTabWidget>(d, "pcOptions")->setCurrentIndex(3);
            d->activateWindow();
            // Focus changes reach the widgets only while their window is active, and activation is
            // asynchronous.
            QVERIFY(QTest::qWaitForWindowActive(d));
            QSpinBox* port = spin(d, "sedPort");
            port->setFocus();
            // Clears the line edit inside the spin box, which leaves it without a number until the
            // edit is finished. Since 8080 was loaded, the 1 expected below shows that the minimum
            // is taken and not the previous value.
            port->findChild<QLineEdit*>()->clear();
            // Moving the focus to another field is what ends the edit and makes the spin box
            // settle on a value.
            control<QLineEdit>(d, "edProxyServer")->setFocus();
            QCOMPARE(port->value(), 1);
            click(d, "btnOK");
        });
        dialog.Execute();
        QCOMPARE(qd::Optionen().ProxyPort(), 1);
    }

    void typedNumbersBeyondALimitAreClampedOnLeaving()
    {
        struct Case {
            const char* field;
            const char* typed;
            int expected;
        };
        // The typed number may pass the limit and is cut back only afterwards: 365 in the history
        // field becomes 30, while 7 stays 7.
        const Case cases[] = {
            {"sedMaxHistory", "365", 30}, {"sedMaxHistory", "50", 30}, {"sedMaxHistory", "7", 7},
            {"sedFrequenz", "365", 100},  {"sedPort", "99999", 65535},
        };
        for (const Case& c : cases) {
            Fixture f;
            f.writeSettings("[Update]\r\nUseProxy=1\r\n");
            qd::Optionen().Load();
            TOptionsForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                QSpinBox* field = spin(d, c.field);
                auto* pages = control<QTabWidget>(d, "pcOptions");
                // Finds the page by asking which one contains the field, so the test does not
                // depend on the order of the tabs.
                for (int i = 0; i < pages->count(); ++i)
                    if (pages->widget(i)->isAncestorOf(field)) pages->setCurrentIndex(i);
                d->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(d));
                field->setFocus();
                // With the old text selected, the first digit replaces it. Otherwise the digits
                // would be added to the number already there.
                field->findChild<QLineEdit*>()->selectAll();
                QTest::keyClicks(field, QString::fromLatin1(c.typed));
                // A plain QSpinBox with a maximum of 30 would refuse the 6 of 365, because 36 is
                // already too large. This checks that the text stands in full before the focus
                // leaves.
                QCOMPARE(field->text(), QString::fromLatin1(c.typed)); // no keystroke refused
                field->clearFocus();
                QCOMPARE(field->value(), c.expected);
                click(d, "btnClose");
            });
            dialog.Execute();
        }
    }

    void enablingRules()
    {
        // The first three members are what the file holds, the rest is what the dialog must show.
        // sheetEnabled covers both the file name field and its chooser button, editEnabled the
        // button that opens the sheet.
        struct Case {
            bool useCSS, inDBDir;
            const char* css;
            bool inDBDirTicked, inDBDirEnabled, sheetEnabled, editEnabled;
        };
        const Case cases[] = {
            // UseCSS off: the second box shows unticked and disabled.
            {false, true, "/x/a.css", false, false, false, false},
            {true, true, "/x/a.css", true, true, false, false},
            {true, false, "/x/a.css", false, true, true, true},
        };
        for (const Case& c : cases) {
            Fixture f;
            f.writeSettings(std::string("[Artikel]\r\nUseCSS=") + (c.useCSS ? "1" : "0") +
                            "\r\nUseCSSInDBDir=" + (c.inDBDir ? "1" : "0") + "\r\nCSSFilename=" + c.css + "\r\n");
            qd::Optionen().Load();
            TOptionsForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                QCOMPARE(box(d, "cbUseCSS")->isChecked(), c.useCSS);
                QCOMPARE(box(d, "cbUseCSSinDBDir")->isChecked(), c.inDBDirTicked);
                QCOMPARE(box(d, "cbUseCSSinDBDir")->isEnabled(), c.inDBDirEnabled);
                QCOMPARE(control<QLineEdit>(d, "edCSS")->isEnabled(), c.sheetEnabled);
                QCOMPARE(control<QToolButton>(d, "sbtnCSS")->isEnabled(), c.sheetEnabled);
                QCOMPARE(control<QToolButton>(d, "sbtnCSSEdit")->isEnabled(), c.editEnabled);
                // Proxy fields follow their box; the list follows "last database".
                QVERIFY(!control<QLineEdit>(d, "edProxyServer")->isEnabled());
                QVERIFY(!spin(d, "sedPort")->isEnabled());
                // The file has no UseProxy key, so the box starts at its default, off, and this
                // click turns it on. In the same way cbLastDB starts ticked below, and its click
                // releases the list.
                box(d, "cbUseProxy")->click();
                QVERIFY(control<QLineEdit>(d, "edProxyServer")->isEnabled());
                QVERIFY(spin(d, "sedPort")->isEnabled());
                QVERIFY(box(d, "cbLastDB")->isChecked());
                QVERIFY(!control<QComboBox>(d, "cbDBs")->isEnabled());
                box(d, "cbLastDB")->click();
                QVERIFY(control<QComboBox>(d, "cbDBs")->isEnabled());
                click(d, "btnOK");
            });
            dialog.Execute();
            // OK stores the second box as shown, not as loaded: in the first case the file had 1
            // and the setting ends up false. The file name survives even where its field was
            // disabled.
            QCOMPARE(qd::Optionen().UseCSSInDBDir(), c.inDBDirTicked);
            QCOMPARE(qd::Optionen().CSSFilename(), std::string(c.css));
        }
        // Clicking the boxes moves the rules along.
        Fixture f;
        f.writeSettings("[Artikel]\r\nUseCSS=1\r\nCSSFilename=/x/a.css\r\nUseCSSInDBDir=0\r\n");
        qd::Optionen().Load();
        TOptionsForm dialog(nullptr);
        apptest::whenModal([&](QDialog* d) {
            // The file left this box unticked, so the click ticks it and the sheet in the database
            // folder takes the place of the named file.
            box(d, "cbUseCSSinDBDir")->click();
            QVERIFY(!control<QLineEdit>(d, "edCSS")->isEnabled());
            QVERIFY(!control<QToolButton>(d, "sbtnCSSEdit")->isEnabled());
            box(d, "cbUseCSS")->click();
            QVERIFY(!box(d, "cbUseCSSinDBDir")->isEnabled());
            // The edit button is expected to be enabled after the next click, which must therefore
            // untick the second box. So that box has to be ticked again once cbUseCSS has gone off
            // and on.
            box(d, "cbUseCSS")->click();
            box(d, "cbUseCSSinDBDir")->click();
            QVERIFY(control<QToolButton>(d, "sbtnCSSEdit")->isEnabled());
            // An empty file name leaves nothing to edit.
            control<QLineEdit>(d, "edCSS")->clear();
            // Two clicks run the rules again with the empty text and bring the box back to
            // unticked. The field is then open for a new name while the edit button stays
            // disabled.
            box(d, "cbUseCSSinDBDir")->click();
            box(d, "cbUseCSSinDBDir")->click();
            QVERIFY(control<QLineEdit>(d, "edCSS")->isEnabled());
            QVERIFY(!control<QToolButton>(d, "sbtnCSSEdit")->isEnabled());
        });
        dialog.Execute();
    }

    void startDatabaseChoice()
    {
        // selected tells two outcomes apart: a null string means that no row is chosen, an empty
        // one that the empty row is.
        struct Case {
            const char* startDB;
            bool lastDB;
            QString selected; // null: no entry selected
            std::string storedStartDB;
        };
        const Case cases[] = {
            {"beta", false, QStringLiteral("Beta"), "Beta"},   // matched without regard to case
            {"Gone", false, QString(), ""},                    // no longer installed
            {"", false, QStringLiteral(""), ""},               // the empty entry
            {"Alpha", true, QStringLiteral("Alpha"), "Alpha"}, // disabled, but stored all the same
        };
        for (const Case& c : cases) {
            Fixture f;
            f.install("Alpha", manifest("Alpha"));
            f.install("Beta", manifest("Beta"));
            f.writeSettings(std::string("[Datenbanken]\r\nStartDB=") + c.startDB +
                            "\r\nLoadLastDB=" + (c.lastDB ? "1" : "0") + "\r\n");
            qd::Optionen().Load();
            TOptionsForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                QComboBox* list = control<QComboBox>(d, "cbDBs");
                QStringList names = entries(list);
                // Two installed databases and the empty entry, which must come last.
                QCOMPARE(names.size(), 3);
                QCOMPARE(names.last(), QString());
                names.removeLast();
                // The order of the installed names is left open, so they are sorted before the
                // comparison.
                names.sort();
                QCOMPARE(names, QStringList({"Alpha", "Beta"}));
                QCOMPARE(list->isEnabled(), !c.lastDB);
                // The index is checked here because currentText is also empty when nothing is
                // selected. Comparing text alone could not tell the missing database from the
                // empty entry.
                if (c.selected.isNull()) QCOMPARE(list->currentIndex(), -1);
                else QCOMPARE(list->currentText(), c.selected);
                click(d, "btnOK");
            });
            dialog.Execute();
            // The name of the chosen entry is stored, not the text that was loaded: "beta" comes
            // back as "Beta", and "Gone" is replaced by an empty name.
            QCOMPARE(qd::Optionen().StartDB(), c.storedStartDB);
            QCOMPARE(stored().StartDB(), c.storedStartDB);
            QCOMPARE(stored().LoadLastDB(), c.lastDB);
        }
    }

    void okStoresEveryControlAndCloseNothing()
    {
        Fixture f;
        f.install("Alpha", manifest("Alpha"));
        // The position keys have no control in the dialog. They are here to show at the end that
        // OK leaves them in the file.
        const std::string ini = "[Artikel]\r\nUseCSS=1\r\nCSSFilename=/a.css\r\nUseCSSInDBDir=0\r\n"
                                "[Position]\r\nLeft=5\r\nTop=6\r\nHeight=300\r\nWidth=400\r\n";
        f.writeSettings(ini);
        qd::Optionen().Load();
        // Closing, also after changes, stores nothing.
        {
            TOptionsForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                box(d, "cbFavs")->click();
                spin(d, "sedMaxHistory")->setValue(3);
                click(d, "btnClose");
            });
            QCOMPARE(dialog.Execute(), int(QDialog::Rejected));
            // The file names neither SortFavs nor MaxHistoryCount, so true and 10 are the
            // defaults, unmoved by the click and by the 3 entered above.
            QVERIFY(qd::Optionen().SortFavs());
            QCOMPARE(qd::Optionen().MaxHistoryCount(), 10);
            QCOMPARE(qdtest::readFile(qd::OptionsFile()), ini);
        }
        TOptionsForm dialog(nullptr);
        apptest::whenModal([&](QDialog* d) {
            QCOMPARE(control<QTabWidget>(d, "pcOptions")->currentIndex(), 0);
            // Each box is clicked once, so the values expected below are the opposite of the
            // starting ones: SortFavs goes from on to off, UseProxy from off to on.
            // cbUseCSSinDBDir is left out because turning cbUseCSS off already decides its state.
            for (const char* name :
                 {"cbFavs", "cbHighlightNewArticles", "cbSchnelleinstieg", "cbRatioLeftRight", "cbJumpToArticle",
                  "cbNewWindow", "cbUseProxy", "cbLoadArticlesDirectly", "cbLastDB", "cbUseCSS", "cbExterneInhalte"})
                box(d, name)->click();
            spin(d, "sedMaxHistory")->setValue(7);
            control<QLineEdit>(d, "edCSS")->setText(QStringLiteral("/tmp/eigen.css"));
            control<QLineEdit>(d, "edProxyServer")->setText(QStringLiteral("proxy.example.org"));
            spin(d, "sedPort")->setValue(3128);
            spin(d, "sedFrequenz")->setValue(14);
            // Row 0 is Alpha, as it is the one installed database and the empty entry comes last.
            control<QComboBox>(d, "cbDBs")->setCurrentIndex(0);
            click(d, "btnOK");
        });
        QCOMPARE(dialog.Execute(), int(QDialog::Accepted));
        // The same checks run on a copy of the settings in memory and on those read back from the
        // file, so OK has to update both.
        for (const qd::TQDOptionen& o : {qd::Optionen(), stored()}) {
            QVERIFY(!o.SortFavs());
            QVERIFY(!o.HighlightNewArticles());
            QVERIFY(!o.ShowSchnelleinstieg());
            QVERIFY(o.RatioLeftRight());
            QVERIFY(!o.JumpToArticle());
            QVERIFY(o.OpenNewWindow());
            QVERIFY(o.ExterneInhalteLaden());
            QVERIFY(o.UseProxy());
            QVERIFY(!o.LoadArticlesDirectly());
            QVERIFY(!o.LoadLastDB());
            QVERIFY(!o.UseCSS());
            QVERIFY(!o.UseCSSInDBDir());
            QCOMPARE(o.CSSFilename(), std::string("/tmp/eigen.css")); // stored although disabled
            QCOMPARE(o.MaxHistoryCount(), 7);
            QCOMPARE(o.ProxyServer(), std::string("proxy.example.org"));
            QCOMPARE(o.ProxyPort(), 3128);
            QCOMPARE(o.UpdateFrequenz(), 14);
            QCOMPARE(o.StartDB(), std::string("Alpha"));
        }
        // The window position is not the dialog's business.
        QVERIFY(qdtest::readFile(qd::OptionsFile()).find("[Position]\r\nLeft=5\r\nTop=6\r\nHeight=300\r\nWidth=400") !=
                std::string::npos);
    }

    void resetToDefaults()
    {
        // what names the case in failure messages. fileRemains and defaultsShown are kept apart
        // from answer because a confirmed reset can still fail.
        struct Case {
            const char* what;
            bool answer;
            bool readOnly;
            bool fileRemains;
            bool defaultsShown;
        };
        const Case cases[] = {
            {"declined", false, false, true, false},
            {"confirmed", true, false, false, true},
            {"confirmed, file cannot be deleted", true, true, true, false},
        };
        for (const Case& c : cases) {
            Fixture f;
            // These values differ from the defaults 10, on and -1, so each check below can tell
            // the old settings from the reset ones.
            f.writeSettings("[Allgemein]\r\nMaxHistoryCount=4\r\nSortFavs=0\r\n[Position]\r\nLeft=5\r\nHeight=9\r\n");
            if (c.readOnly) setReadOnly(qd::OptionsFile());
            qd::Optionen().Load();
            // The reply must be queued before the callback clicks the button, since the question
            // is asked during that click.
            f.prompt->yesNoAnswers = {c.answer};
            TOptionsForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                spin(d, "sedMaxHistory")->setValue(20); // edits before the reset are dropped when it runs
                click(d, "btnReset");
                // Three outcomes: 10 after a reset that worked, 4 when it was confirmed but the
                // file stayed, as the saved value returns, and 20 when it was declined and the
                // edit is kept.
                QCOMPARE(spin(d, "sedMaxHistory")->value(), c.defaultsShown ? 10 : (c.answer ? 4 : 20));
                QCOMPARE(box(d, "cbFavs")->isChecked(), c.defaultsShown);
                // The shipped settings' style sheets stay on.
                if (c.defaultsShown) QVERIFY(box(d, "cbUseCSS")->isChecked() && box(d, "cbUseCSSinDBDir")->isChecked());
                click(d, "btnClose");
            });
            dialog.Execute();
            QVERIFY2(f.prompt->texts(ScriptedPrompt::Kind::YesNo) ==
                         QStringList{utf8("Möchten Sie wirklich die Einstellungen verwerfen und die "
                                          "Standardeinstellungen laden?")},
                     c.what);
            // A successful reset removes the file, and closing the dialog must not write a new
            // one.
            QVERIFY2(std::filesystem::exists(qd::OptionsFile()) == c.fileRemains, c.what);
            // "Schließen" does not bring the old settings back.
            QVERIFY2(qd::Optionen().MaxHistoryCount() == (c.defaultsShown ? 10 : 4), c.what);
            // Unlike OK, the reset also covers the window position: the height goes from 9 to the
            // default -1.
            QVERIFY2(qd::Optionen().Height() == (c.defaultsShown ? -1 : 9), c.what);
        }
    }

    // Saving fails after the new values have been taken over, so Execute throws while the settings
    // in memory have already changed.
    void settingsFileThatCannotBeWritten()
    {
        const auto readOnly = [](Fixture&) { setReadOnly(qd::OptionsFile()); };
        // A directory in place of the file cannot be opened for writing, whatever the permissions
        // say. The file has to go first, as create_directory does not replace it.
        const auto directory = [](Fixture&) {
            std::filesystem::remove(qd::OptionsFile());
            std::filesystem::create_directory(qd::OptionsFile());
        };
        // The two lambdas have different types, so both are wrapped in std::function to fit into
        // one list.
        for (const auto& spoil : {std::function<void(Fixture&)>(readOnly), std::function<void(Fixture&)>(directory)}) {
            Fixture f;
            f.writeSettings("[Allgemein]\r\nMaxHistoryCount=4\r\n");
            qd::Optionen().Load();
            // Done after Load, so the dialog starts from the readable file and only the saving
            // meets the obstacle.
            spoil(f);
            const std::string before = qdtest::readFile(qd::OptionsFile());
            TOptionsForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                spin(d, "sedMaxHistory")->setValue(25);
                click(d, "btnOK");
            });
            // Stays empty if nothing is thrown, so the comparison below also fails when the
            // exception is missing.
            QString message;
            try {
                dialog.Execute();
            } catch (const qd::QDOptionsException& e) {
                message = toQt(e.what());
            }
            QCOMPARE(message, utf8("Die Einstellungen konnten nicht gespeichert werden. Möglicherweise ist die "
                                   "Optionen.ini schreibgeschützt."));
            QCOMPARE(qd::Optionen().MaxHistoryCount(), 25); // in effect all the same
            QCOMPARE(qdtest::readFile(qd::OptionsFile()), before);
        }
    }

    void styleSheetChooserAndEditor()
    {
        Fixture f;
        f.writeSettings("[Artikel]\r\nUseCSS=1\r\nCSSFilename=/srv/alt.css\r\nUseCSSInDBDir=0\r\n");
        qd::Optionen().Load();
        // Collects the addresses handed to the desktop, and so has to exist before the edit button
        // is clicked.
        apptest::UrlRecorder desktop;
        // Used up in order, one for each click on the chooser: the null string stands for a
        // cancelled dialog, the second answer for a chosen file.
        f.prompt->openFileAnswers = {QString(), QStringLiteral("/home/u/neu.css")};
        TOptionsForm dialog(nullptr);
        apptest::whenModal([&](QDialog* d) {
            auto* sheet = control<QLineEdit>(d, "edCSS");
            click(d, "sbtnCSS"); // cancelled: the field keeps its text
            QCOMPARE(sheet->text(), QStringLiteral("/srv/alt.css"));
            click(d, "sbtnCSS");
            QCOMPARE(sheet->text(), QStringLiteral("/home/u/neu.css"));
            click(d, "sbtnCSSEdit");
        });
        dialog.Execute();
        QStringList asked;
        for (const auto& call : f.prompt->calls)
            if (call.kind == ScriptedPrompt::Kind::OpenFile) asked << call.caption + QLatin1Char('|') + call.text;
        // The chooser starts at the file the field names.
        QCOMPARE(asked, QStringList({utf8("Öffne CSS-Datei|/srv/alt.css"), utf8("Öffne CSS-Datei|/srv/alt.css")}));
        QCOMPARE(f.prompt->openFileFilters,
                 QStringList(2, QStringLiteral("Cascading Style Sheet (*.css)|*.css|Alle Dateien (*.*)|*.*")));
        // The edit button opens the file named in the field at that moment, although OK was never
        // clicked.
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/neu.css"))});
    }

    // The main window's command: the article is shown again and added to
    // the history once more, the database reopened, the favourites menu
    // rebuilt with the new grouping.
    void optionsCommandRefreshesTheWindow()
    {
        Fixture f;
        f.install("Demo", manifest("Demo"));
        // Added before the window starts, so the favourites menu already has an entry when it is
        // first checked.
        qd::TQDFavorites("Demo").Add(7);
        f.writeSettings("[Datenbanken]\r\nStartDB=Demo\r\n");
        TMainForm& form = f.start();
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* btnNoticeEdit = child<QPushButton>(&form, "btnNoticeEdit");
        auto* miFavorites = child<QMenu>(&form, "miFavorites");
        auto* acOptions = child<QAction>(&form, "acOptions");
        f.showByClick(vstArticles, 9);
        QCOMPARE(form.CurrentArticleID(), 9);
        QVERIFY(btnNoticeEdit->isEnabled());
        const int historyCount = form.History().Count();
        // The favourites begin at index 4 of the menu. With grouping on, that action carries a
        // submenu.
        QVERIFY(miFavorites->actions().value(4)->menu()); // grouped per database
        apptest::whenModal([&](QDialog* d) {
            box(d, "cbFavs")->click();
            click(d, "btnOK");
        });
        f.trigger(acOptions);
        // The page loads asynchronously, so its text can be checked only after this wait.
        QVERIFY(f.waitForPage());
        QVERIFY(f.pageText().contains(QStringLiteral("TCP ist zuverlässig.")));
        QCOMPARE(form.History().Count(), historyCount + 1);
        QCOMPARE(form.History().Items(form.History().ItemIndex).ArticleID, 9);
        // Reopening the database clears the current article although its text is on display again,
        // which is why the notice button is disabled too.
        QCOMPARE(form.CurrentArticleID(), 0);
        QVERIFY(!btnNoticeEdit->isEnabled());
        QCOMPARE(form.CurrentDB(), std::string("Demo"));
        // Fetched again because the menu was rebuilt. Without grouping, the article itself now
        // stands where the submenu was.
        QAction* favourite = miFavorites->actions().value(4);
        QVERIFY(favourite && !favourite->menu());
        QCOMPARE(favourite->text(), QStringLiteral("Router"));
        QVERIFY(!qd::Optionen().SortFavs());
        QVERIFY(f.prompt->calls.empty());
    }

    void optionsCommandWithAReadOnlySettingsFile()
    {
        Fixture f;
        TMainForm& form = f.startOn("Demo", manifest("Demo"));
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* acOptions = child<QAction>(&form, "acOptions");
        f.showByClick(vstArticles, 9);
        // The file is locked only once the window is running, so that the start is not affected
        // and just the saving in the dialog fails.
        setReadOnly(qd::OptionsFile());
        const std::string before = qdtest::readFile(qd::OptionsFile());
        const int historyCount = form.History().Count();
        apptest::whenModal([&](QDialog* d) {
            box(d, "cbHighlightNewArticles")->click();
            click(d, "btnOK");
        });
        f.trigger(acOptions);
        // The exception that the dialog throws must end in the main window as one error message.
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList{utf8("Die Einstellungen konnten nicht gespeichert werden. Möglicherweise ist die "
                                  "Optionen.ini schreibgeschützt.")});
        // The changed setting is in effect in memory, while the file keeps its old content.
        QVERIFY(!qd::Optionen().HighlightNewArticles());
        QCOMPARE(qdtest::readFile(qd::OptionsFile()), before);
        // The refresh after the dialog did not run.
        QCOMPARE(form.CurrentArticleID(), 9);
        // A refresh would have set the current article to 0 and made the history one entry longer,
        // as in the test before.
        QCOMPARE(form.History().Count(), historyCount);
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QUILLDEX_TEST_MAIN(OptionsFormTest)
#include "OptionsFormTest.moc"
