// The window commands: closing, printing, the built-in pages, toolbar and
// tree pane, and the saved window position.
#include <QAction>
#include <QTabWidget>
#include <QToolBar>

#include "browser/ChatBrowser.h"
#include "mainwindow/MainForm.h"
#include "common/QuickStart.h"
#include "core/Exceptions.h"
#include "core/db/ArticlePart.h"
#include "core/db/HeaderPart.h"
#include "core/db/Paths.h"
#include "core/settings/Options.h"

void TMainForm::acCloseExecute()
{
    close();
}

void TMainForm::acPrintExecute()
{
    PrintBrowser(wbArticle);
}

void TMainForm::acSchnellEinstiegExecute()
{
    ShowQuickStart();
    SetCurrentArticle(0);
    pcRight->setCurrentIndex(0);
}

void TMainForm::acEditorialExecute()
{
    SetCurrentArticle(0);
    ShowEditorial();
}

void TMainForm::ShowQuickStart()
{
    ShowComposedPage(QuickStartPage());
}

void TMainForm::ShowEditorial()
{
    qd::TQDHeaderPart header(qd::ArticlesFile(CurrentDB), true);
    if (!header.CheckDatabase(CurrentDB)) throw qd::EQDDatabaseException(qd::databaseMissingMessage(CurrentDB));
    ShowComposedPage(header.Editorial);
}

void TMainForm::acSymbolleisteExecute()
{
    // The action toggled its check mark itself before this runs.
    qd::Optionen().SetSymbolleiste(acSymbolleiste->isChecked());
    ToolBar1->setVisible(qd::Optionen().Symbolleiste());
    qd::Optionen().Save(); // a failure to save is not reported here
}

void TMainForm::acShowTreeExecute()
{
    pcLeft->setHidden(!pcLeft->isHidden());
    acShowTree->setChecked(!pcLeft->isHidden());
}

void TMainForm::acSavePositionExecute()
{
    qd::TQDOptionen& options = qd::Optionen();
    options.SetMaximized(isMaximized());
    if (!isMaximized()) {
        options.SetLeft(x());
        options.SetTop(y());
        options.SetHeight(height());
        options.SetWidth(width());
    }
    if (!options.SavePosition()) throw qd::QDOptionsException(qd::optionsNotSavedMessage());
}

void TMainForm::acResetPositionExecute()
{
    qd::TQDOptionen& options = qd::Optionen();
    options.SetLeft(-1);
    options.SetTop(-1);
    options.SetHeight(-1);
    options.SetWidth(-1);
    options.SetMaximized(false);
    if (!options.SavePosition()) throw qd::QDOptionsException(qd::optionsNotSavedMessage());
}
