// SPDX-License-Identifier: GPL-3.0-or-later
// The window commands: closing, printing, the built-in pages, toolbar and
// tree pane, the saved window position, expanding the tree, adding a
// favourite, and Ctrl+F with the find dialog. The commands that open dialogs
// are in MainFormDialogs.cpp.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QToolBar>

#include "common/QuickStart.h"
#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/settings/Options.h"
#include "dialogs/FindDialog.h"
#include "favorites/FavoritesMenu.h"
#include "mainwindow/MainForm.h"
#include "panes/ArticleTab.h"
#include "panes/ArticleTreeTab.h"
#include "panes/NodeTreeView.h"
#include "panes/SearchTab.h"

void TMainForm::acCloseExecute() { close(); }

void TMainForm::acPrintExecute() { tsArticle->Print(); }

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

void TMainForm::ShowQuickStart() { tsArticle->ShowComposedPage(QuickStartPage()); }

void TMainForm::ShowEditorial()
{
    qd::TQDHeaderPart header(qd::ArticlesFile(currentDB_), true);
    if (!header.CheckDatabase(currentDB_)) throw qd::EQDDatabaseException(qd::databaseMissingMessage(currentDB_));
    tsArticle->ShowComposedPage(header.Editorial);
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

void TMainForm::acExpandExecute() { tsTree->Tree()->expandAll(); }

void TMainForm::acCollapseExecute() { tsTree->Tree()->collapseAll(); }

// The focused article of the tree on the active tab becomes a favourite of
// the open database.
void TMainForm::acAddToFavoritesExecute()
{
    NodeTreeView* tree = ActiveLeftTree();
    const qd::TVirtualNode* node = tree->FocusedNode();
    if (!node || !node->Data() || node->Data()->Kind != qd::nkArticle) return;
    // A result of another database becomes a favourite of that database.
    FavoritesMenu::AddFavorite(NodeDatabase(tree, node), node->Data()->ID);
    FillFavoritesMenu();
}

// ---------------------------------------------------------------------------
// Ctrl+F and the find dialog

// Key presses for any widget of the window reach FormKeyDown first.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::FormKeyDown(QKeyEvent* event)
{
    // Esc stops a search over every database, wherever the focus is.
    if (event->key() == Qt::Key_Escape && tsSearch->Searching()) {
        tsSearch->StopSearch();
        return true;
    }
    if (event->key() != Qt::Key_F || !(event->modifiers() & Qt::ControlModifier) || currentDB_.empty()) return false;
    FindDialog1->SetFindText(tsSearch->SearchText());
    FindDialog1->Execute();
    return true;
}

void TMainForm::FindDialog1Find()
{
    pcLeft->setCurrentWidget(tsSearch);
    tsSearch->SearchFor(FindDialog1->FindText(), FindDialog1->MatchCase(), FindDialog1->WholeWord());
    FindDialog1->close();
}
