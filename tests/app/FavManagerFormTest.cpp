// SPDX-License-Identifier: GPL-3.0-or-later
// The favourites manager: choosing a database, moving, deleting, applying
// (the stored list replaced as a whole), damaged files, and the main
// window's menu after it.
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>

#include "MainFormFixture.h"
#include "core/Exceptions.h"
#include "core/db/store/Favorites.h"
#include "dialogs/FavManagerForm.h"
#include "support/DialogTestSupport.h"

using namespace mainformtest;
using qdtest::int32;

namespace {

template <class T>
T* control(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

QListWidget* list(QWidget* d) { return control<QListWidget>(d, "lbFavorites"); }

// "title|id" of each row.
QStringList rows(QWidget* d)
{
    QStringList out;
    for (int i = 0; i < list(d)->count(); ++i)
        out << list(d)->item(i)->text() + QLatin1Char('|') + list(d)->item(i)->data(Qt::UserRole).toString();
    return out;
}

void choose(QWidget* d, const QString& database)
{
    QComboBox* databases = control<QComboBox>(d, "cbDBs");
    databases->setCurrentIndex(databases->findText(database));
}

void focusRow(QWidget* d, int row) { list(d)->setCurrentRow(row, QItemSelectionModel::ClearAndSelect); }

void click(QWidget* d, const char* name) { control<QAbstractButton>(d, name)->click(); }

std::vector<int32_t> storedFavorites(const std::string& dbName)
{
    const qd::TQDFavorites favorites(dbName);
    std::vector<int32_t> ids;
    for (const std::string& item : favorites.Items()) ids.push_back(std::stoi(item));
    return ids;
}

// Alpha with Router, TCP, Bits and Bytes; Beta with UDP.
void installTwo(Fixture& f)
{
    f.install("Alpha", manifest("Alpha"));
    f.install("Beta", manifest("Beta"));
    qd::TQDFavorites alpha("Alpha");
    for (int32_t id : {7, 9, 12, 15}) alpha.Add(id);
    qd::TQDFavorites("Beta").Add(3);
}

const QStringList kAlphaRows = {"Router|7", "TCP|9", "Bits|12", "Bytes|15"};

} // namespace

class FavManagerFormTest : public QObject {
    Q_OBJECT

private slots:
    void choosingADatabase()
    {
        Fixture f;
        installTwo(f);
        {
            // The open database, matched without regard to case.
            TFavManagerForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                QCOMPARE(control<QComboBox>(d, "cbDBs")->currentText(), QStringLiteral("Alpha"));
                QCOMPARE(rows(d), kAlphaRows);
                QCOMPARE(list(d)->selectionMode(), QAbstractItemView::ExtendedSelection);
                QVERIFY(!control<QPushButton>(d, "btnDelete")->isEnabled());
                choose(d, QStringLiteral("Beta"));
                QCOMPARE(rows(d), QStringList{"UDP|3"});
                click(d, "btnClose");
            });
            QCOMPARE(dialog.Execute("alpha"), int(QDialog::Rejected));
        }
        // No database open: nothing chosen and nothing listed until the user picks one.
        TFavManagerForm dialog(nullptr);
        apptest::whenModal([&](QDialog* d) {
            QCOMPARE(control<QComboBox>(d, "cbDBs")->currentIndex(), -1);
            QCOMPARE(control<QComboBox>(d, "cbDBs")->count(), 2);
            QVERIFY(rows(d).isEmpty());
            click(d, "btnOK"); // nothing to apply to
            choose(d, QStringLiteral("Alpha"));
            QCOMPARE(rows(d), kAlphaRows);
        });
        dialog.Execute("");
        QCOMPARE(storedFavorites("Alpha"), std::vector<int32_t>({7, 9, 12, 15}));
        QVERIFY(f.prompt->calls.empty());
    }

    void editsAreDroppedUnlessApplied()
    {
        Fixture f;
        installTwo(f);
        const std::string file = qdtest::readFile(qd::FavoritesFile("Alpha"));
        TFavManagerForm dialog(nullptr);
        apptest::whenModal([&](QDialog* d) {
            focusRow(d, 2);
            click(d, "SpeedButton1");
            QCOMPARE(rows(d), QStringList({"Router|7", "Bits|12", "TCP|9", "Bytes|15"}));
            choose(d, QStringLiteral("Beta"));
            choose(d, QStringLiteral("Alpha"));
            QCOMPARE(rows(d), kAlphaRows); // the stored order, not the edited one
            focusRow(d, 0);
            click(d, "btnDelete");
            QCOMPARE(rows(d).size(), 3);
            click(d, "btnClose");
        });
        dialog.Execute("Alpha");
        QCOMPARE(qdtest::readFile(qd::FavoritesFile("Alpha")), file);
    }

    void moveDeleteAndApply()
    {
        Fixture f;
        installTwo(f);
        TFavManagerForm dialog(nullptr);
        apptest::whenModal([&](QDialog* d) {
            // The ends do not move; the selection follows a moved entry.
            focusRow(d, 0);
            click(d, "SpeedButton1");
            focusRow(d, 3);
            click(d, "SpeedButton2");
            QCOMPARE(rows(d), kAlphaRows);
            click(d, "SpeedButton1");
            click(d, "SpeedButton1");
            QCOMPARE(rows(d), QStringList({"Router|7", "Bytes|15", "TCP|9", "Bits|12"}));
            QCOMPARE(list(d)->currentRow(), 1);
            click(d, "SpeedButton2");
            QCOMPARE(rows(d), QStringList({"Router|7", "TCP|9", "Bytes|15", "Bits|12"}));
            list(d)->clearSelection();
            QVERIFY(!control<QPushButton>(d, "btnDelete")->isEnabled());
            // Two entries apart from each other go in one step.
            list(d)->item(0)->setSelected(true);
            list(d)->item(2)->setSelected(true);
            QVERIFY(control<QPushButton>(d, "btnDelete")->isEnabled());
            click(d, "btnDelete");
            QCOMPARE(rows(d), QStringList({"TCP|9", "Bits|12"}));
            QVERIFY(!control<QPushButton>(d, "btnDelete")->isEnabled());
            QCOMPARE(storedFavorites("Alpha"), std::vector<int32_t>({7, 9, 12, 15})); // nothing written yet
            click(d, "btnOK");
            QVERIFY(d->isVisible()); // applying keeps the dialog open
            const std::string once = qdtest::readFile(qd::FavoritesFile("Alpha"));
            click(d, "btnOK");
            QCOMPARE(qdtest::readFile(qd::FavoritesFile("Alpha")), once);
            QCOMPARE(once, int32(5) + "Alpha" + int32(2) + int32(9) + int32(12));
            // Everything deleted: no favourites left.
            list(d)->selectAll();
            click(d, "btnDelete");
            click(d, "btnOK");
            click(d, "btnClose");
        });
        dialog.Execute("Alpha");
        QVERIFY(storedFavorites("Alpha").empty());
        QCOMPARE(storedFavorites("Beta"), std::vector<int32_t>({3}));
    }

    void damagedFiles()
    {
        Fixture f;
        installTwo(f);
        // A count beyond the stored ids: the ids that are there survive.
        qdtest::writeFile(qd::FavoritesFile("Beta"), int32(4) + "Beta" + int32(9) + int32(3));
        {
            TFavManagerForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                QCOMPARE(rows(d), QStringList{"UDP|3"});
                click(d, "btnClose");
            });
            QCOMPARE(dialog.Execute("Beta"), int(QDialog::Rejected));
        }
        // A database cut short behind its header: still listed as installed,
        // but its favourites cannot be shown. Its error, and nothing written.
        std::string database = qdtest::readFile(qd::ArticlesFile("Beta"));
        database.resize(database.size() / 2);
        qdtest::writeFile(qd::ArticlesFile("Beta"), database);
        const std::string favourites = qdtest::readFile(qd::FavoritesFile("Beta"));
        {
            // Preselected: the error leaves Execute before the dialog shows.
            TFavManagerForm dialog(nullptr);
            QVERIFY_THROWS_EXCEPTION(qd::Exception, dialog.Execute("Beta"));
            QVERIFY(!dialog.isVisible());
        }
        {
            // Chosen in the open dialog: the error box, and the dialog ends.
            TFavManagerForm dialog(nullptr);
            apptest::whenModal([&](QDialog* d) {
                choose(d, QStringLiteral("Beta"));
                QVERIFY(!d->isVisible());
            });
            QCOMPARE(dialog.Execute(""), int(QDialog::Rejected));
            QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error).size(), 1);
        }
        QCOMPARE(qdtest::readFile(qd::FavoritesFile("Beta")), favourites);
    }

    // The main window's command rebuilds the favourites menu in the new order.
    void managerCommandRebuildsTheMenu()
    {
        Fixture f;
        installTwo(f);
        f.writeSettings("[Allgemein]\r\nSortFavs=0\r\n[Datenbanken]\r\nStartDB=Beta\r\n");
        TMainForm& form = f.start(false);
        auto* acFavoritesManager = child<QAction>(&form, "acFavoritesManager");
        auto* miFavorites = child<QMenu>(&form, "miFavorites");
        QVERIFY(acFavoritesManager->isEnabled());
        apptest::whenModal([&](QDialog* d) {
            QCOMPARE(control<QComboBox>(d, "cbDBs")->currentText(), QStringLiteral("Beta"));
            choose(d, QStringLiteral("Alpha"));
            focusRow(d, 3);
            for (int i = 0; i < 3; ++i) click(d, "SpeedButton1");
            click(d, "btnOK");
            click(d, "btnClose");
        });
        f.trigger(acFavoritesManager);
        QStringList titles;
        for (QAction* entry : miFavorites->actions().mid(4)) titles << entry->text();
        // The menu lists the databases in directory order; Alpha's part is reordered.
        QVERIFY(titles.contains(QStringLiteral("UDP")));
        titles.removeAll(QStringLiteral("UDP"));
        QCOMPARE(titles, QStringList({"Bytes", "Router", "TCP", "Bits"}));
        QVERIFY(f.prompt->calls.empty());
    }
};

QUILLDEX_TEST_MAIN(FavManagerFormTest)
#include "FavManagerFormTest.moc"
