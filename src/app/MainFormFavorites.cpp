// The favourites menu: the favourites of every installed database, grouped
// per database or in one list, opened from the menu and added from the
// tree on the active tab.
#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <string>

#include "MainForm.h"
#include "QtText.h"
#include "core/db/Favorites.h"
#include "core/db/HeaderPart.h"
#include "core/db/Paths.h"
#include "core/db/Records.h"
#include "core/settings/Options.h"

namespace {

// The raw name of the database a favourite entry belongs to.
const char* const kDatabaseProperty = "DBName";

// Menu texts from data: a '&' is shown as itself, not as an accelerator.
QString menuText(const std::string& cp1252)
{
    return toQt(cp1252).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void TMainForm::connectFavorites()
{
    connect(acAddToFavorites, &QAction::triggered, this, [this] { acAddToFavoritesExecute(); });
}

void TMainForm::FillFavoritesMenu()
{
    const QList<QAction*> entries = miFavorites->actions();
    for (int i = 4; i < entries.size(); ++i) {
        miFavorites->removeAction(entries[i]);
        // A submenu owns its entry in this menu.
        if (QMenu* submenu = entries[i]->menu())
            submenu->deleteLater();
        else
            entries[i]->deleteLater();
    }
    // The database menu: install entry, separator, placeholder, then the databases.
    const QList<QAction*> databases = miDatenbanken->actions().mid(3);
    miFavDummy->setVisible(databases.isEmpty());
    const bool grouped = qd::Optionen().SortFavs();
    for (const QAction* database : databases) {
        const std::string name = database->data().toByteArray().toStdString();
        qd::TQDHeaderPart header(qd::ArticlesFile(name), true);
        qd::TQDFavorites favorites(name);
        QMenu* parent = miFavorites;
        if (grouped) {
            parent = new QMenu(menuText(name), miFavorites);
            miFavorites->addMenu(parent);
        }
        for (const std::string& item : favorites.Items()) {
            const qd::TArticleHeader record =
                header.GetArticleHeader(static_cast<int32_t>(std::stol(item))).value_or(qd::TArticleHeader{});
            QAction* entry = parent->addAction(menuText(record.Title));
            entry->setData(record.ID);
            entry->setStatusTip(toQt(name));
            entry->setToolTip(toQt(name));
            entry->setProperty(kDatabaseProperty, QByteArray::fromStdString(name));
            connect(entry, &QAction::triggered, this, [this, entry] { FavoriteMenuItemClick(entry); });
        }
        // A database without favourites shows a disabled submenu.
        if (grouped) parent->menuAction()->setEnabled(!parent->isEmpty());
    }
}

void TMainForm::FavoriteMenuItemClick(QAction* item)
{
    const std::string dbName = item->property(kDatabaseProperty).toByteArray().toStdString();
    ShowArticle(dbName, item->data().toInt(), qd::TSearchOptions(), false, true);
    SetCurrentArticle(0);
}

void TMainForm::acAddToFavoritesExecute()
{
    const qd::TVirtualNode* node = FocusedNode(ActiveLeftTree());
    if (!node || !node->Data() || node->Data()->Kind != qd::nkArticle) return;
    {
        qd::TQDFavorites favorites(CurrentDB);
        favorites.Add(node->Data()->ID);
    }
    FillFavoritesMenu();
}
