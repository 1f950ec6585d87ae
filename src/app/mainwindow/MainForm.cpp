// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's construction, its lifecycle (creation, placement,
// resizing, closing) and the changes of its state: opening a database, the
// current database and the current article.
#include "mainwindow/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <initializer_list>

#include "common/Application.h"
#include "common/ColorScheme.h"
#include "common/ImageList.h"
#include "common/Named.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/settings/Options.h"
#include "core/update/QDUpdate.h"
#include "dialogs/FindDialog.h"
#include "favorites/FavoritesMenu.h"
#include "history/NavigationHistory.h"
#include "mainwindow/MenuLayout.h"
#include "panes/ArticleTab.h"
#include "panes/ArticleTreeTab.h"
#include "panes/InfoTab.h"
#include "panes/KeyWordTab.h"
#include "panes/NodeTreeView.h"
#include "panes/NoticeTab.h"
#include "panes/SearchTab.h"
#include "widgets/StatusPanels.h"
#include "work/Job.h"

namespace {

// The left pane's share of the designed width; the right pane gets the rest, 845 - 321 = 524.
constexpr int kDesignedLeftWidth = 321;
constexpr int kDesignedWidth = 845;
constexpr int kDesignedHeight = 572;
// Minimum width of both panes, and the least the right one is given when a stored ratio is
// restored.
constexpr int kMinPaneSize = 80;
// How long a window manager gets to maximise the window before it does so itself.
constexpr int kMaximizeGraceMs = 400;

QString noDatabaseCaption()
{
    return QuilldexApplication::defaultTitle() + QStringLiteral(" - (keine Datenbank geladen)");
}

struct TabPage {
    QWidget* page;
    const char* caption;
    int image;
};

// Adds the pages in this order and shows the first.
void addTabs(QTabWidget* pages, std::initializer_list<TabPage> tabs)
{
    for (const TabPage& tab : tabs) {
        pages->addTab(tab.page, QString::fromUtf8(tab.caption));
        SetTabImage(tab.page, tab.image);
    }
    pages->setCurrentWidget(tabs.begin()->page);
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), articleTree_(std::make_unique<qd::TVirtualTree>()),
      keyWordTree_(std::make_unique<qd::TVirtualTree>()), searchResultTree_(std::make_unique<qd::TVirtualTree>())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(noDatabaseCaption());
    createActions();
    createMenus();
    createToolBar();
    createPanes();
    createStatusBar();
    fetchJob_ = new TJob(this);
    connect(fetchJob_, &TJob::finished, this, guarded(this, &TMainForm::FetchFinished));
    connect(fetchJob_, &TJob::progressed, sbarMain->Progress(), &QProgressBar::setValue);
    connect(btnCancelFetch, &QPushButton::clicked, fetchJob_, &TJob::Cancel);
    connectPanes();
    connectDialogs();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // A fetch or search under way ends before the trees it uses go.
    fetchJob_->CancelAndWait();
    tsSearch->CancelAndWait();
    // The views outlive this destructor (Qt deletes children later): detach
    // them first, then drop the borrowing trees before the owning one.
    for (NodeTreeView* view : {tsSearch->Results(), tsKeyWords->Tree(), tsTree->Tree()}) view->DetachTree();
    searchResultTree_.reset();
    keyWordTree_.reset();
    articleTree_.reset();
}

const qd::TQDArticleHistoryList& TMainForm::History() const { return history_->Entries(); }

// ---------------------------------------------------------------------------
// Layout

void TMainForm::createPanes()
{
    Splitter3 = named(new QSplitter(Qt::Horizontal, this), "Splitter3");
    Splitter3->setChildrenCollapsible(false);

    pcLeft = named(new QTabWidget(Splitter3), "pcLeft");
    pcLeft->setMinimumWidth(kMinPaneSize);
    // The three tabs share the designed width: long captions are shortened
    // rather than scrolled.
    pcLeft->setElideMode(Qt::ElideRight);
    pcLeft->setUsesScrollButtons(false);
    pcLeft->setIconSize(QSize(14, 14));
    pcLeft->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 3px 4px 3px; }"));
    Splitter3->addWidget(pcLeft);
    tsTree = new ArticleTreeTab(*articleTree_, pcLeft);
    tsSearch = new SearchTab(*this, *articleTree_, *searchResultTree_, pcLeft);
    tsKeyWords = new KeyWordTab(*keyWordTree_, pcLeft);
    addTabs(pcLeft, {
                        {tsTree, "Artikelübersicht", ImageIndex::Tree},
                        {tsSearch, "Suchen", ImageIndex::Search},
                        {tsKeyWords, "Schlüsselwörter", ImageIndex::KeyWords},
                    });

    pcRight = named(new QTabWidget(Splitter3), "pcRight");
    pcRight->setMinimumWidth(kMinPaneSize);
    Splitter3->addWidget(pcRight);
    tsArticle = new ArticleTab(pcRight);
    tsInfos = new InfoTab(pcRight);
    tsArticleNotice = new NoticeTab(*this, pcRight);
    addTabs(pcRight, {
                         {tsArticle, "Artikel", ImageIndex::Article},
                         {tsInfos, "Informationen", ImageIndex::InfosEmpty},
                         {tsArticleNotice, "Anmerkungen", ImageIndex::NoteEmpty},
                     });

    Splitter3->setStretchFactor(0, 0);
    Splitter3->setStretchFactor(1, 1);
    Splitter3->setSizes({kDesignedLeftWidth, kDesignedWidth - kDesignedLeftWidth});
    connect(Splitter3, &QSplitter::splitterMoved, this, guarded([this] { FormResize(); }));
    setCentralWidget(Splitter3);
}

void TMainForm::createStatusBar()
{
    // The progress bar of the article fetch sits in the second panel.
    sbarMain = new StatusPanels("sbarMain", {70, 100, 300}, 1, this);
    sbarMain->setSizeGripEnabled(true);
    setStatusBar(sbarMain);
    sbarMain->SetText(0, QStringLiteral("ID: 0"));
    sbarMain->SetText(2, QStringLiteral("Beschreibung:"));
    // Stops "Alle Ja" and the update from a file; shown only while they run.
    btnCancelFetch = named(new QPushButton(QStringLiteral("Abbrechen"), sbarMain), "btnCancelFetch");
    btnCancelFetch->setVisible(false);
    sbarMain->addPermanentWidget(btnCancelFetch);
}

// What the panes ask for, and who answers.
void TMainForm::connectPanes()
{
    for (NodeTreeView* view : {tsTree->Tree(), tsSearch->Results(), tsKeyWords->Tree()})
        connect(view, &NodeTreeView::nodeClicked, this, guarded([this, view] { TreeClick(view); }));
    // The article and result trees offer the favourites popup and follow
    // their focused node with the favourites and feedback commands.
    for (NodeTreeView* view : {tsTree->Tree(), tsSearch->Results()}) {
        connect(view, &QWidget::customContextMenuRequested, this,
                guarded([this, view](const QPoint& pos) { pmmFav->popup(view->viewport()->mapToGlobal(pos)); }));
        connect(view, &NodeTreeView::focusChanging, this,
                guarded([this, view](qd::TVirtualNode* node) { TreeFocusChanging(view, node); }));
    }
    connect(pcLeft, &QTabWidget::currentChanged, this, guarded([this] { pcLeftChange(); }));
    connect(tsSearch, &SearchTab::searchStarting, this, guarded([this] { SetCurrentArticle(0); }));
    connect(tsSearch, &SearchTab::searchOptionsChosen, this,
            guarded([this](const qd::TSearchOptions& options) { lastSearchOptions_ = options; }));
    connect(tsSearch, &SearchTab::showInArticleTree, this, guarded(this, &TMainForm::ShowInArticleTree));
    connect(tsSearch, &SearchTab::showResultOfDatabase, this, guarded(this, &TMainForm::ShowResultOfDatabase));
    connect(tsArticle, &ArticleTab::linkFollowed, this, guarded([this] { SetCurrentArticle(0); }));
    connect(tsArticle, &ArticleTab::articleLinkClicked, this, guarded(this, &TMainForm::ShowLinkedArticle));
    connect(tsInfos, &InfoTab::referenceChosen, this, guarded(this, &TMainForm::ShowReference));

    history_ =
        new NavigationHistory(*this, acArticleDec, acArticleInc, pmmArticleHistoryDec, pmmArticleHistoryInc, this);
    connect(history_, &NavigationHistory::entryWanted, this, guarded(this, &TMainForm::ShowHistoryEntry));
    // The favourites menu keeps its manager and add entries, the separator
    // and the placeholder.
    favorites_ = new FavoritesMenu(miFavorites, menus::kFirstFavoriteEntry, miFavDummy, this);
    connect(favorites_, &FavoritesMenu::favoriteChosen, this, guarded(this, &TMainForm::ShowFavorite));

    FindDialog1 = new TFindDialog(this);
    connect(FindDialog1, &TFindDialog::Find, this, guarded(this, &TMainForm::FindDialog1Find));
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------------------
// Creation

void TMainForm::FormCreate()
{
    try {
        qd::Optionen().Load();
        tsSearch->SettingsLoaded();
        SetDarkMode(qd::Optionen().DunkleDarstellung().value_or(desktopPrefersDark()), false);
        history_->Clear();
        AgOpenDialog1.PrepareForDatabaseFiles();
        PlaceWindow();
        ToolBar1->setVisible(qd::Optionen().Symbolleiste());
        acSymbolleiste->setChecked(qd::Optionen().Symbolleiste());
        if (qd::Optionen().RatioLeftRight() && qd::Optionen().LeftRatio() > 0 && qd::Optionen().LeftRatio() < 100) {
            const int outer = frameGeometry().width();
            const int left = outer * qd::Optionen().LeftRatio() / 100;
            Splitter3->setSizes({left, std::max(kMinPaneSize, width() - left)});
        }
        RunAutomaticUpdateCheck();
        if (qd::Optionen().ShowSchnelleinstieg()) ShowQuickStart();
        else SetCurrentArticle(-1);
        FillDatabaseMenu();
        FillFavoritesMenu();
        // Only a database the menu lists: one the scan could not read has
        // been named already and is not opened again.
        const std::string startDB = qd::Optionen().StartDB();
        QAction* const startEntry = startDB.empty() ? nullptr : DatabaseMenuEntry(startDB);
        if (startEntry && startEntry->data().toByteArray().toStdString() == startDB) {
            startEntry->setChecked(true);
            OpenDatabase(startDB);
        }
    } catch (...) {
        showCurrentException();
    }
}

void TMainForm::PlaceWindow()
{
    const qd::TQDOptionen& options = qd::Optionen();
    // The designed size is set in every case, so a maximised window has a normal size to return
    // to.
    resize(kDesignedWidth, kDesignedHeight);
    // The stored position and size count only if the window was not maximised and the stored
    // height is not negative; otherwise the window is centred at its designed size.
    if (!options.Maximized() && options.Height() >= 0) {
        move(options.Left(), options.Top());
        resize(options.Width(), options.Height());
        return;
    }
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // On a free area of 1920 x 1080 at the origin, center() is (959, 539); less (422, 286),
        // the window's corner is at (537, 253).
        move(available.center() - QPoint(kDesignedWidth / 2, kDesignedHeight / 2));
    }
    // The native window ignores a maximised state it was given before it was
    // first mapped, so the state is set once the window is on the screen.
    maximizeWhenShown_ = options.Maximized();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!maximizeWhenShown_) return;
    // Cleared at once, so that showing the window again later does not maximise it a second time.
    maximizeWhenShown_ = false;
    // Queued, so the state is set from the event loop after the current show event has been
    // handled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is added to the present state, so other state flags are kept.
            setWindowState(windowState() | Qt::WindowMaximized);
            // Without a window manager nobody acts on the state: the window
            // then takes the screen's free area itself.
            QTimer::singleShot(kMaximizeGraceMs, this, [this] {
                const QScreen* screen = this->screen();
                // The window may have been restored during the wait; it then keeps the size it
                // has.
                if (!isMaximized() || !screen) return;
                const QRect available = screen->availableGeometry();
                // A window still narrower than nine tenths of the free width was evidently not
                // enlarged: on 1920 pixels the limit is 1728, and the designed 845 falls below it.
                // The tenth of slack tolerates a slightly smaller maximised window.
                if (frameGeometry().width() < available.width() * 9 / 10) setGeometry(available);
            });
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// The window's state

void TMainForm::OpenDatabase(const std::string& name)
{
    if (busy_ || name.empty()) return;
    qd::TQDHeaderPart header(qd::ArticlesFile(name), true);
    if (!header.CheckDatabase(name)) throw qd::EQDDatabaseException(qd::databaseMissingMessage(name));
    SetCurrentDB(name);
    SetCurrentArticle(0);
    const QString title =
        QuilldexApplication::defaultTitle() + QStringLiteral(" - [") + toQt(name) + QStringLiteral("]");
    QuilldexApplication::setTitle(title);
    setWindowTitle(title + QStringLiteral(" - Stand: ") +
                   toQt(qd::Optionen().Formats().formatDate(header.Statistik.Stand)));
    ClearTrees();
    // The search tab follows the emptied result list.
    tsSearch->DatabaseOpened();
    header.SetArticleTree(articleTree_.get());
    header.SetKeyWordTree(keyWordTree_.get());
    header.FillTrees();
    acAddToFavorites->setEnabled(false);
    acAddToFavorites->setToolTip(QString());
    acAddToFavorites->setStatusTip(QString());
    acSendFeedback->setEnabled(false);
}

void TMainForm::SetCurrentDB(const std::string& name)
{
    currentDB_ = name;
    const bool open = !currentDB_.empty();
    acDBInfos->setEnabled(open);
    miDBUpdate->setEnabled(open);
    acEditorial->setEnabled(open);
    tsArticle->SetZoom(open ? qd::Optionen().Zoom(currentDB_) : 100);
    if (qd::Optionen().UseCSSInDBDir() && qd::Optionen().UseCSS())
        qd::Optionen().SetCSSFilename(qd::StyleFile(currentDB_));
}

void TMainForm::SetCurrentArticle(int32_t id)
{
    currentArticleID_ = id;
    // The id has three cases: above 0 an article is current; 0 means none is, though printing
    // stays possible; -1 also turns printing off. Feedback needs a real article.
    acPrint->setEnabled(id != -1);
    acSendFeedback->setEnabled(id > 0);
    // Called after the id is stored, so the notice tab can read the new one.
    tsArticleNotice->CurrentArticleChanged();
}

// ---------------------------------------------------------------------------
// Resizing and closing

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// Column widths follow the client width of every tree and list (each pane
// also refits its own when only it changes size).
void TMainForm::FormResize()
{
    // tsInfos is created after the three tabs with trees, so once it is set their pointers are
    // valid as well. Resize events can arrive earlier, while the window is being built.
    if (!tsInfos) return; // still being built
    tsInfos->FitColumns();
    for (NodeTreeView* tree : {tsTree->Tree(), tsKeyWords->Tree(), tsSearch->Results()}) tree->FitColumns();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    qd::TQDOptionen& options = qd::Optionen();
    if (options.RatioLeftRight() && width() > 0) options.SetLeftRatio(pcLeft->width() * 100 / width());
    if (options.LoadLastDB()) options.SetStartDB(currentDB_);
    options.Save(); // closing goes on whether or not the settings could be written
    // A fetch under way stops; its batch puts the copy in place or leaves the old file.
    fetchJob_->CancelAndWait();
    tsSearch->CancelAndWait();
    event->accept();
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_MainForm.cpp"
