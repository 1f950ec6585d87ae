// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: one database at a time. It holds the window's state
// (the open database, the current article, the last search's options, the
// trees, the navigation history), lays out the panes, owns the menus, the
// toolbar, the actions and the status bar, and wires the panes together:
// a pane asks for what it wants through its signals, and the window decides.
//
// The panes: left the article tree (tsTree), the search tab (tsSearch) and
// the keyword tab (tsKeyWords); right the article page (tsArticle), the
// information tab (tsInfos) and the notes tab (tsArticleNotice). Every
// control and action is named as the window's design names it, in code and
// as objectName; tests find them by that name.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/OpenDialogSettings.h"
#include "common/ViewerState.h"
#include "core/db/store/ArticleHistoryList.h"
#include "core/db/tree/VirtualTree.h"
#include "core/search/Search.h"

class ArticleTab;
class ArticleTreeTab;
class FavoritesMenu;
class InfoTab;
class KeyWordTab;
class NavigationHistory;
class NodeTreeView;
class NoticeTab;
class QAction;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class SearchTab;
class StatusPanels;
class TAutomaticUpdateCheck;
class TDatabaseFileUpdate;
class TJob;
namespace qd {
class TQDArticlePart;
class TQDUpdate;
} // namespace qd
class TFindDialog;

class TMainForm : public QMainWindow, private ViewerState {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: settings, history, placement,
    // quick start, database and favourites menus, start database.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The window's state, read only.
    const std::string& CurrentDB() const override { return currentDB_; }
    int32_t CurrentArticleID() const override { return currentArticleID_; }
    // Busy while articles are fetched or a database file is copied in place.
    bool Busy() const override;
    const qd::TSearchOptions& LastSearchOptions() const { return lastSearchOptions_; }
    const qd::TQDArticleHistoryList& History() const;
    // The trees of the open database (the article tree owns the payloads
    // the keyword and result trees borrow).
    const qd::TVirtualTree& ArticleTree() const { return *articleTree_; }
    const qd::TVirtualTree& KeyWordTree() const { return *keyWordTree_; }
    const qd::TVirtualTree& SearchResultTree() const { return *searchResultTree_; }

    // What the commands of the dialogs call.
    void OpenDatabase(const std::string& name);
    void ShowArticle(const std::string& dbName, int32_t id, const qd::TSearchOptions& searchOptions, bool highlight,
                     bool addToHistory);
    void SetCurrentArticle(int32_t id);
    void FillDatabaseMenu();
    void FillFavoritesMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window's look at every key before the focused control.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Window commands (MainFormCommands.cpp).
    void acCloseExecute();
    void acPrintExecute();
    void acSchnellEinstiegExecute();
    void acEditorialExecute();
    void acSymbolleisteExecute();
    void acShowTreeExecute();
    void acSavePositionExecute();
    void acResetPositionExecute();
    void acExpandExecute();
    void acCollapseExecute();
    void acAddToFavoritesExecute();
    // The commands that open dialogs (MainFormDialogs.cpp).
    void acOptionsExecute();
    void acFavoritesManagerExecute();
    void acDBInfosExecute();
    void miInfoClick();
    void acWebUpdateExecute();
    void acDBUpdateExecute();
    void acSendFeedbackExecute();
    void NeueDatenbankinstallieren1Click();
    // The reader's library (MainFormLibrary.cpp).
    void acNoticesOverviewExecute();
    void acRemoveDatabaseExecute();

private:
    // Building the window (MainForm.cpp, MainFormMenus.cpp).
    void createActions();
    void createMenus();
    void createToolBar();
    void createPanes();
    void createStatusBar();
    void connectPanes();
    void connectDialogs();
    void FormCreate();
    void PlaceWindow();
    void RunAutomaticUpdateCheck();
    void AutomaticUpdateCheckFinished(const std::set<std::string>& withUpdates);
    // The commands that open, replace or update a database refuse while
    // something runs, and say so in the status bar.
    bool RefusedWhileBusy();
    // After a dialog changed the open database's file: the trees, the
    // caption and the article shown come from the new file.
    void ReopenCurrentDatabase();
    void FormResize();
    // The reader's library (MainFormLibrary.cpp): its actions and entries,
    // showing the article of a listed note with its note tab, closing the
    // open database and opening the start or first one left.
    void createLibraryActions();
    void ShowNoticeOf(const std::string& dbName, int32_t id);
    void CloseDatabase();
    void OpenRemainingDatabase();
    // The window and pages dark or light; remember stores the choice.
    void SetDarkMode(bool dark, bool remember);
    // The page zoom in percent, kept for the open database.
    void SetZoom(int percent);

    // Databases (MainForm.cpp, MainFormMenus.cpp).
    void SetCurrentDB(const std::string& name);
    void DatabaseMenuItemClick(QAction* item);
    QAction* DatabaseMenuEntry(const std::string& name) const;
    void HilfeClick();
    void Update1Click();
    void ShowQuickStart();
    void ShowEditorial();

    // The road of one click (MainFormArticle.cpp).
    void TreeClick(NodeTreeView* sender);
    // Fetches the clicked article and, for "Alle Ja", every other missing
    // one, beside the window; the article is shown once that has ended.
    // False when no fetch could start (the caller shows the article itself).
    bool FetchMissingArticles(qd::TNodeObj& obj, bool all, bool highlight);
    // Fetches the articles of dbName as a job (nodes: the payloads to mark
    // loaded, or null); then runs once the fetch ended without failure.
    // False when no fetch could start.
    void ShowLoadedArticle(qd::TQDArticlePart& reader, const std::string& dbName, int32_t id,
                           const qd::TSearchOptions& searchOptions, bool highlight, bool addToHistory);
    bool FetchArticles(const std::string& dbName, std::vector<std::pair<int32_t, qd::TNodeObj*>> nodes,
                       bool showProgress, std::function<void()> then);
    void FetchFinished();
    void TreeFocusChanging(NodeTreeView* view, qd::TVirtualNode* node);
    std::string NodeDatabase(NodeTreeView* view, const qd::TVirtualNode* node) const;
    void RepaintTrees();
    void ClearTrees();
    NodeTreeView* ActiveLeftTree() const;
    void pcLeftChange();
    void ShowInArticleTree(int32_t id);
    void ShowReference(const std::string& dbName, int32_t id);
    void ShowHistoryEntry(const qd::TArticleHistoryEntry& entry);
    void ShowFavorite(const std::string& dbName, int32_t id);
    void ShowResultOfDatabase(const std::string& dbName, int32_t id);
    void ShowLinkedArticle(int32_t id);
    bool FormKeyDown(QKeyEvent* event);
    void FindDialog1Find();

    // State.
    std::string currentDB_;
    int32_t currentArticleID_ = 0;
    bool busy_ = false;
    qd::TSearchOptions lastSearchOptions_;
    bool maximizeWhenShown_ = false;
    std::unique_ptr<qd::TVirtualTree> articleTree_;
    std::unique_ptr<qd::TVirtualTree> keyWordTree_;
    std::unique_ptr<qd::TVirtualTree> searchResultTree_;
    NavigationHistory* history_ = nullptr;
    FavoritesMenu* favorites_ = nullptr;
    TOpenDialogSettings AgOpenDialog1;
    TFindDialog* FindDialog1 = nullptr;
    // The start-up check for updates while it runs (a child of the window).
    TAutomaticUpdateCheck* automaticUpdateCheck_ = nullptr;
    // "Datenbankdatei aktualisieren..." once used (a child of the window).
    TDatabaseFileUpdate* fileUpdate_ = nullptr;
    // The fetch of missing articles: the job (a child of the window, waited
    // for in the destructor), its client, and the tree payloads it fills.
    TJob* fetchJob_ = nullptr;
    std::unique_ptr<qd::TQDUpdate> fetchUpdate_;
    std::vector<std::pair<int32_t, qd::TNodeObj*>> fetchNodes_;
    std::function<void()> fetchThen_; // what the fetch was for: showing the article
    QPushButton* btnCancelFetch = nullptr;

    // Actions.
    QObject* ActionList1 = nullptr;
    QAction* acClose = nullptr;
    QAction* acPrint = nullptr;
    QAction* acOptions = nullptr;
    QAction* acExpand = nullptr;
    QAction* acCollapse = nullptr;
    QAction* acDBInfos = nullptr;
    QAction* acAddToFavorites = nullptr;
    QAction* acArticleDec = nullptr;
    QAction* acArticleInc = nullptr;
    QAction* acSchnellEinstieg = nullptr;
    QAction* acSavePosition = nullptr;
    QAction* acResetPosition = nullptr;
    QAction* acSymbolleiste = nullptr;
    QAction* acSendFeedback = nullptr;
    QAction* acShowTree = nullptr;
    QAction* acFindInPage = nullptr;
    QAction* acFindNext = nullptr;
    QAction* acFindPrevious = nullptr;
    QAction* acWebUpdate = nullptr;
    QAction* acDBUpdate = nullptr;
    QAction* acFavoritesManager = nullptr;
    QAction* acEditorial = nullptr;
    QAction* acNoticesOverview = nullptr;
    QAction* acRemoveDatabase = nullptr;
    QAction* acDarkMode = nullptr;
    QAction* acZoomIn = nullptr;
    QAction* acZoomOut = nullptr;
    QAction* acZoomReset = nullptr;

    // Menus.
    QMenu* miDatei = nullptr;
    QMenu* miDatenbanken = nullptr;
    QAction* NeueDatenbankinstallieren1 = nullptr;
    QAction* miDBDummy = nullptr;
    QMenu* miFavorites = nullptr;
    QAction* miFavDummy = nullptr;
    QMenu* Update1 = nullptr;
    QAction* miDBUpdate = nullptr;
    QMenu* miAnzeige = nullptr;
    QMenu* miExtras = nullptr;
    QMenu* Hilfe = nullptr;
    QAction* miDBInfo = nullptr;
    QAction* miInfo = nullptr;
    QMenu* pmmFav = nullptr;
    QAction* miAddtoFavorites = nullptr;
    QMenu* pmmArticleHistoryDec = nullptr;
    QMenu* pmmArticleHistoryInc = nullptr;

    // Panes and bars.
    QToolBar* ToolBar1 = nullptr;
    QSplitter* Splitter3 = nullptr;
    QTabWidget* pcLeft = nullptr;
    ArticleTreeTab* tsTree = nullptr;
    SearchTab* tsSearch = nullptr;
    KeyWordTab* tsKeyWords = nullptr;
    QTabWidget* pcRight = nullptr;
    ArticleTab* tsArticle = nullptr;
    InfoTab* tsInfos = nullptr;
    NoticeTab* tsArticleNotice = nullptr;
    StatusPanels* sbarMain = nullptr;
};
