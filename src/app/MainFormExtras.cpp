// The commands that open the options, the favourites manager, the database
// information and the About dialog, and what the window refreshes after them.
#include <QAction>
#include <QTreeView>

#include "CursorGuard.h"
#include "MainForm.h"
#include "dialogs/AboutForm.h"
#include "dialogs/FavManagerForm.h"
#include "dialogs/InfoForm.h"
#include "dialogs/OptionsForm.h"

void TMainForm::connectExtras()
{
    connect(acOptions, &QAction::triggered, this, &TMainForm::acOptionsExecute);
    connect(acFavoritesManager, &QAction::triggered, this, &TMainForm::acFavoritesManagerExecute);
    connect(acDBInfos, &QAction::triggered, this, &TMainForm::acDBInfosExecute);
    connect(miInfo, &QAction::triggered, this, &TMainForm::miInfoClick);
}

void TMainForm::acOptionsExecute()
{
    {
        TOptionsForm dialog(this);
        dialog.Execute(); // a failure to save ends the command here
    }
    // The changed settings take effect at once: new-article marking, the
    // favourites' grouping, the style of the shown article.
    HourglassGuard hourglass;
    RepaintTrees();
    FillFavoritesMenu();
    if (CurrentArticleID > 0) ShowArticle(CurrentDB, CurrentArticleID, LastSearchOptions, false, true);
    OpenDatabase(CurrentDB);
}

void TMainForm::acFavoritesManagerExecute()
{
    {
        TFavManagerForm dialog(this);
        dialog.Execute(CurrentDB);
    }
    FillFavoritesMenu();
}

void TMainForm::acDBInfosExecute()
{
    TInfoForm dialog(this);
    dialog.Execute(CurrentDB);
}

void TMainForm::miInfoClick()
{
    TAboutForm dialog(this);
    dialog.exec();
}
