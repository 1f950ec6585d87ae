#pragma once
// The main window: one database at a time in the article, search and keyword
// trees, the article page in the embedded browser, its information and note,
// the navigation history, and the window's commands.
//
// Every control and action is a member named as the window's design names it,
// with the same objectName, so that code, tests and tools find it.
#include <QMainWindow>
#include <QString>
#include <memory>
#include <set>
#include <string>

#include "OpenDialogSettings.h"
#include "core/db/ArticleHistoryList.h"
#include "core/db/VirtualTree.h"
#include "core/search/Search.h"
#include "core/search/SearchDriver.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TAutomaticUpdateCheck;
class TBrowserView;
class TFindDialog;
class VirtualTreeModel;

namespace qd {
class TQDArticlePart;
}

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: settings, history, placement,
    // quick start, database menu and start database.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The window's state.
    std::string CurrentDB;
    int32_t CurrentArticleID = 0;
    bool Busy = false;
    qd::TSearchOptions LastSearchOptions;
    qd::TQDArticleHistoryList History;

    // Operations other parts of the viewer call.
    void OpenDatabase(const std::string& name);
    void SetCurrentDB(const std::string& name);
    void SetCurrentArticle(int32_t id);
    void FillDatabaseMenu();
    void FillFavoritesMenu();
    void ShowArticle(const std::string& dbName, int32_t id, const qd::TSearchOptions& searchOptions, bool highlight,
                     bool addToHistory);
    void ShowQuickStart();
    void ShowEditorial();
    void TreeClick(QTreeView* sender);
    void FillHistoryMenus(int index);
    // The before-navigate event of wbArticle (and of windows it opened).
    void wbArticleBeforeNavigate2(const QString& url, bool& cancel);

    // Search and keyword tabs, Ctrl+F and the find dialog (MainFormSearch.cpp).
    bool CanSearch() const;
    void edSearchChange();
    void SuchbereichClick();
    void pcLeftChange();
    void cbSearchDeleteResultsClick();
    void btnSearchClick();
    // The search's progress handler: processes pending events (input
    // excluded) every kRepaintIntervalMs, checked every few articles.
    static qd::TSearchProgress RepaintWhileSearching();
    static constexpr size_t kSearchProgressInterval = 64;
    static constexpr int kRepaintIntervalMs = 50;
    void vstSearchResultsDblClick();
    void edSearchKeyWordChange();
    // The window's look at every key before the focused control; true when
    // the key was taken.
    bool FormKeyDown(QKeyEvent* event);
    void FindDialog1Find();
    TFindDialog* FindDialog1 = nullptr;

    // The commands that run the update, install and feedback dialogs
    // (MainFormDialogs.cpp).
    void acWebUpdateExecute();
    void acDBUpdateExecute();
    void acSendFeedbackExecute();
    void NeueDatenbankinstallieren1Click();

    // Favourites menu (MainFormFavorites.cpp).
    void FavoriteMenuItemClick(QAction* item);
    void acAddToFavoritesExecute();

    // The trees behind the views (the article tree owns the payloads the
    // keyword and result trees borrow).
    qd::TVirtualTree& ArticleTree() { return *articleTree_; }
    qd::TVirtualTree& KeyWordTree() { return *keyWordTree_; }
    qd::TVirtualTree& SearchResultTree() { return *searchResultTree_; }
    VirtualTreeModel* ModelOf(QTreeView* view) const;

    // The image index of a tab of pcLeft or pcRight, and of a tree node.
    static int TabImageIndex(const QWidget* tab);
    static constexpr int ImageIndexRole = 0x0100 + 1; // Qt::UserRole + 1

    TOpenDialogSettings AgOpenDialog1;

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
    QAction* acWebUpdate = nullptr;
    QAction* acDBUpdate = nullptr;
    QAction* acFavoritesManager = nullptr;
    QAction* acEditorial = nullptr;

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

    // Controls.
    QToolBar* ToolBar1 = nullptr;
    QSplitter* Splitter3 = nullptr;
    QTabWidget* pcLeft = nullptr;
    QWidget* tsTree = nullptr;
    QTreeView* vstArticles = nullptr;
    QWidget* tsSearch = nullptr;
    QWidget* pnSearch = nullptr;
    QGroupBox* gbSearchQuery = nullptr;
    QLineEdit* edSearch = nullptr;
    QPushButton* btnSearch = nullptr;
    QGroupBox* gbSearchRange = nullptr;
    QCheckBox* cbSearchCaption = nullptr;
    QCheckBox* cbSearchBeschreibung = nullptr;
    QCheckBox* cbSearchArtikel = nullptr;
    QGroupBox* gbLogik = nullptr;
    QRadioButton* rbtnSearchNone = nullptr;
    QRadioButton* rbtnSearchOr = nullptr;
    QRadioButton* rbtnSearchAnd = nullptr;
    QGroupBox* gbSearchOptions = nullptr;
    QCheckBox* cbSearchIgnoreCase = nullptr;
    QCheckBox* cbSearchWholeWord = nullptr;
    QCheckBox* cbSearchOrderByHits = nullptr;
    QCheckBox* cbSearchResults = nullptr;
    QCheckBox* cbSearchDeleteResults = nullptr;
    QTreeView* vstSearchResults = nullptr;
    QLabel* sbarSearch = nullptr;
    QWidget* tsKeyWords = nullptr;
    QWidget* Panel2 = nullptr;
    QLineEdit* edSearchKeyWord = nullptr;
    QTreeView* vstKeyWords = nullptr;
    QTabWidget* pcRight = nullptr;
    QWidget* tsArticle = nullptr;
    TBrowserView* wbArticle = nullptr;
    QWidget* tsInfos = nullptr;
    QLabel* pnVerweise = nullptr;
    QTreeWidget* lvVerweise = nullptr;
    QLabel* pnAutoren = nullptr;
    QTreeWidget* lvAutoren = nullptr;
    QLabel* pnVerlauf = nullptr;
    QTreeWidget* lvVerlauf = nullptr;
    QWidget* tsArticleNotice = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* btnNoticeEdit = nullptr;
    QPushButton* btnNoticeSave = nullptr;
    QPlainTextEdit* memNotice = nullptr;
    QStatusBar* sbarMain = nullptr;
    QProgressBar* pbarUpdateStatus = nullptr;

    // The texts of the status bar's three panels.
    QString StatusPanelText(int panel) const;

public slots:
    // Window commands.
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
    void acArticleDecExecute();
    void acArticleIncExecute();
    void lvVerweiseDblClick();
    void btnNoticeEditClick();
    void btnNoticeSaveClick();
    // The dialogs of the Extras, Favoriten and Hilfe menus (MainFormExtras.cpp).
    void acOptionsExecute();
    void acFavoritesManagerExecute();
    void acDBInfosExecute();
    void miInfoClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout (MainForm.cpp).
    void createActions();
    void createMenus();
    void createToolBar();
    void createLeftPane();
    QWidget* createSearchTab();
    QWidget* createKeyWordTab();
    void createRightPane();
    QWidget* createInfoTab();
    QWidget* createNoticeTab();
    void createStatusBar();
    void FormCreate();
    void PlaceWindow();
    void RunAutomaticUpdateCheck();
    void AutomaticUpdateCheckFinished(const std::set<std::string>& withUpdates);
    void connectDialogs();
    void FormResize();
    void DatabaseMenuItemClick(QAction* item);
    void HilfeClick();
    void Update1Click();
    QAction* DatabaseMenuEntry(const std::string& name) const;

    // Search tab and favourites (MainFormSearch.cpp, MainFormFavorites.cpp).
    void connectSearchTab();
    void connectFavorites();
    void connectExtras();
    void SetSearchResultColumns();
    QTreeView* ActiveLeftTree() const;

    // Trees (MainFormTrees.cpp).
    void setUpTrees();
    void setUpTreeView(QTreeView* view, VirtualTreeModel* model, qd::TVirtualTree* tree);
    QVariant TreeData(QTreeView* view, qd::TVirtualNode* node, int column, int role) const;
    int TreeImageIndex(QTreeView* view, qd::TVirtualNode* node) const;
    bool IsNewArticle(const qd::TNodeObj& obj) const;
    void TreeFocusChanging(QTreeView* view, const QModelIndex& newIndex);
    bool TreeKeyUp(QTreeView* view, QKeyEvent* event);
    void TreeMouseDown(QTreeView* view, QMouseEvent* event);
    void TreeExpansionChanged(QTreeView* view, const QModelIndex& index);
    qd::TVirtualNode* FocusedNode(QTreeView* view) const;
    void RepaintTrees();
    void ClearTrees();

    // Article display and history (MainFormArticle.cpp).
    bool FetchMissingArticles(qd::TNodeObj& obj, bool all);
    void ShowPage(qd::TQDArticlePart& reader, const qd::TSearchOptions& options, bool highlight);
    void AddToHistory(const qd::TQDArticlePart& reader, const std::string& dbName, int32_t id);
    void StepHistory(int delta);
    void UpdateHistoryActions(int index);
    void HistoryBackItemClick(int tag);
    void HistoryForwardItemClick(int tag);
    void ShowComposedPage(const std::string& content);

    // Information and notes (MainFormInfo.cpp).
    void FillInfoLists(const qd::TQDArticlePart& reader, const std::string& dbName);
    void ShowNotice(const std::string& dbName, int32_t id);
    void SetNoticeEditing(bool editing);
    void memNoticeChange();
    bool NoticeBelongsToCurrentArticle() const;
    void SetTabImage(QTabWidget* pages, QWidget* tab, int imageIndex);

    // The start-up check for updates while it runs (a child of the window).
    TAutomaticUpdateCheck* automaticUpdateCheck_ = nullptr;

    std::unique_ptr<qd::TVirtualTree> articleTree_;
    std::unique_ptr<qd::TVirtualTree> keyWordTree_;
    std::unique_ptr<qd::TVirtualTree> searchResultTree_;
    VirtualTreeModel* articleModel_ = nullptr;
    VirtualTreeModel* keyWordModel_ = nullptr;
    VirtualTreeModel* searchResultModel_ = nullptr;
    QLabel* statusPanels_[3] = {nullptr, nullptr, nullptr};

    // The article whose note memNotice shows: a note is only ever saved
    // under the article it was shown for.
    std::string noticeDB_;
    int32_t noticeArticleID_ = 0;
    bool noticeEditing_ = false;
    bool maximizeWhenShown_ = false;
};
