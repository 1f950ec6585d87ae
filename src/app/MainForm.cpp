// The main window's layout, menus, actions and lifecycle: creation, opening a
// database, the database menu, the resize rule and closing.
#include "MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "Application.h"
#include "ChatBrowser.h"
#include "ImageList.h"
#include "Prompt.h"
#include "QtText.h"
#include "VirtualTreeModel.h"
#include "core/Exceptions.h"
#include "core/db/ArticlePart.h"
#include "core/db/HeaderPart.h"
#include "core/db/Paths.h"
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"

namespace {

// At the designed width of 845 the left pane takes 321 pixels, which leaves 845 - 321 = 524 for
// the right one.
constexpr int kDesignedLeftWidth = 321;
constexpr int kDesignedWidth = 845;
constexpr int kDesignedHeight = 572;
// Lower limit in pixels for both tab widgets, and the floor for the right pane when a saved ratio
// is applied in FormCreate.
constexpr int kMinPaneSize = 80;

// Hands back the pointer it was given, with its own type, so that creating, naming and storing an
// object fit in one expression. The names must be plain ASCII or Latin-1.
template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// Menu texts from data: a '&' is shown as itself, not as an accelerator.
QString menuText(const QString& text)
{
    // The copy is needed because replace works in place. "A&B" becomes "A&&B", which a menu draws
    // as "A&B". Just the caption is doubled: database entries carry the raw name in their data,
    // and lookups compare that.
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString noDatabaseCaption()
{
    return QuilldexApplication::defaultTitle() + QStringLiteral(" - (keine Datenbank geladen)");
}

// A menu entry that stands for an action under a name of its own: it shows
// the action's caption and image, follows its enabled state and runs it, but
// can be enabled or captioned on its own as well.
QAction* menuEntryFor(QAction* action, const char* name, QObject* parent)
{
    // The initial state is copied once here; later changes arrive through the changed signal
    // below. A shortcut is not copied, so it stays with the action and does not become ambiguous.
    auto* entry = named(new QAction(action->icon(), action->text(), parent), name);
    entry->setEnabled(action->isEnabled());
    entry->setToolTip(action->toolTip());
    QObject::connect(entry, &QAction::triggered, action, &QAction::trigger);
    // The changed signal does not say which property changed. Comparing with the last caption seen
    // keeps a caption set on the entry alone from being overwritten when, say, the action is
    // merely disabled. The enabled state has no such memory: one set on the entry alone holds
    // until the action next changes.
    auto lastText = std::make_shared<QString>(action->text());
    QObject::connect(action, &QAction::changed, entry, [entry, action, lastText] {
        entry->setEnabled(action->isEnabled());
        if (action->text() != *lastText) {
            *lastText = action->text();
            entry->setText(action->text());
        }
    });
    return entry;
}

} // namespace

// Builds the window bottom-up, and the order matters: menus take the actions, the toolbar takes
// actions and the two history menus, the panes need the splitter, and the later set-up steps need
// the finished widgets. The three trees exist before the body runs, so they are there for
// setUpTrees and for a database opened by FormCreate.
TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent),
      articleTree_(std::make_unique<qd::TVirtualTree>()),
      keyWordTree_(std::make_unique<qd::TVirtualTree>()),
      searchResultTree_(std::make_unique<qd::TVirtualTree>())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(noDatabaseCaption());
    setWindowIcon(ImageList1(ImageIndex::Article));
    createActions();
    createMenus();
    createToolBar();
    Splitter3 = named(new QSplitter(Qt::Horizontal, this), "Splitter3");
    // Dragging the handle stops at a pane's minimum width instead of folding the pane away.
    Splitter3->setChildrenCollapsible(false);
    createLeftPane();
    createRightPane();
    // When the window grows or shrinks, the right pane takes the difference and the left one keeps
    // its width. The indexes follow the order in which the panes were added.
    Splitter3->setStretchFactor(0, 0);
    Splitter3->setStretchFactor(1, 1);
    Splitter3->setSizes({kDesignedLeftWidth, kDesignedWidth - kDesignedLeftWidth});
    // Dragging the splitter changes the pane widths without resizing the window, so no resizeEvent
    // comes; the column widths have to be refitted from here.
    connect(Splitter3, &QSplitter::splitterMoved, this, [this] { FormResize(); });
    setCentralWidget(Splitter3);
    createStatusBar();
    setUpTrees();
    connectSearchTab();
    connectFavorites();
    connectExtras();
    connectDialogs();
    // Comes last because it can already open the start database, which touches the trees, the
    // menus, the search tab and the title.
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The views outlive this destructor (Qt deletes children later): detach
    // the models first, then drop the borrowing trees before the owning one.
    for (VirtualTreeModel* model : {searchResultModel_, keyWordModel_, articleModel_})
        if (model) model->setTree(nullptr);
    // The explicit resets fix this order whatever the order in which the members are declared;
    // their own destruction afterwards finds empty pointers.
    searchResultTree_.reset();
    keyWordTree_.reset();
    articleTree_.reset();
}

// ---------------------------------------------------------------------------
// Layout

void TMainForm::createActions()
{
    // A plain QObject serves as parent of the actions, so they are freed with the window, while
    // the addAction call in the loop below is what ties their shortcuts to it.
    ActionList1 = named(new QObject(this), "ActionList1");
    // One row of the table below. The member field holds the address of the form's action pointer,
    // through which the loop stores the new action; the texts are UTF-8 because of the umlauts.
    struct ActionDefinition {
        QAction** member;
        const char* name;
        const char* category;
        const char* caption;
        const char* hint;
        int image;
        QKeySequence shortcut;
        bool enabled;
    };
    const ActionDefinition definitions[] = {
        {&acClose, "acClose", "Datei", "Beenden", "Beenden", ImageIndex::Close, {}, true},
        {&acPrint, "acPrint", "Datei", "Drucken...", "Artikel drucken...", ImageIndex::Print,
         QKeySequence(Qt::CTRL | Qt::Key_P), true},
        {&acOptions, "acOptions", "Extras", "Optionen...", "Optionen...", ImageIndex::Options, {}, true},
        {&acExpand, "acExpand", "Anzeige", "Vollständig expandieren", "Baum vollständig expandieren",
         ImageIndex::Expand, {}, true},
        {&acCollapse, "acCollapse", "Anzeige", "Vollständig zusammenziehen", "Baum vollständig zusammenziehen",
         ImageIndex::Collapse, {}, true},
        {&acDBInfos, "acDBInfos", "Hilfe", "Datenbank-Informationen...", "Informationen über die Datenbank anzeigen",
         ImageIndex::DatabaseInfo, {}, true},
        {&acAddToFavorites, "acAddToFavorites", "Favoriten", "Zu Favoriten hinzufügen", "", ImageIndex::AddFavorite,
         {}, false},
        {&acArticleDec, "acArticleDec", "", "", "", ImageIndex::Back, QKeySequence(Qt::ALT | Qt::Key_Left), false},
        {&acArticleInc, "acArticleInc", "", "", "", ImageIndex::Forward, QKeySequence(Qt::ALT | Qt::Key_Right),
         false},
        {&acSchnellEinstieg, "acSchnellEinstieg", "Hilfe", "Schnelleinstieg", "Schnelleinstieg zeigen",
         ImageIndex::QuickStart, QKeySequence(Qt::Key_F1), true},
        {&acSavePosition, "acSavePosition", "Extras", "Fensterposition speichern", "", -1, {}, true},
        {&acResetPosition, "acResetPosition", "Extras", "Fensterposition zurücksetzen", "", -1, {}, true},
        {&acSymbolleiste, "acSymbolleiste", "Anzeige", "Symbolleiste anzeigen", "", -1,
         QKeySequence(Qt::CTRL | Qt::Key_S), true},
        {&acSendFeedback, "acSendFeedback", "Extras", "Feedback zu diesem Artikel senden", "", ImageIndex::Feedback,
         {}, false},
        {&acShowTree, "acShowTree", "Anzeige", "Artikelübersicht anzeigen", "", -1, QKeySequence(Qt::CTRL | Qt::Key_T),
         true},
        {&acWebUpdate, "acWebUpdate", "Update", "Internet-Update...",
         "Aktualisieren Sie die Datenbanken über das Internet", -1, {}, true},
        {&acDBUpdate, "acDBUpdate", "Update", "Datenbankdatei aktualisieren...", "", -1, {}, true},
        {&acFavoritesManager, "acFavoritesManager", "Favoriten", "Favoriten verwalten...", "", -1, {}, true},
        {&acEditorial, "acEditorial", "Hilfe", "Editorial", "", ImageIndex::Editorial, {}, false},
    };
    for (const ActionDefinition& s : definitions) {
        auto* action = named(new QAction(QString::fromUtf8(s.caption), ActionList1), s.name);
        action->setProperty("category", QString::fromUtf8(s.category));
        action->setToolTip(QString::fromUtf8(s.hint));
        action->setStatusTip(QString::fromUtf8(s.hint));
        // An image index of -1 stands for an action without an icon. Index 0 is accepted as an
        // image, so the test is for negative values.
        if (s.image >= 0) action->setIcon(ImageList1(s.image));
        action->setShortcut(s.shortcut);
        action->setEnabled(s.enabled);
        // Shortcuts work whether or not the toolbar or a menu shows the action.
        addAction(action);
        *s.member = action;
    }
    // These two carry a tick. setChecked emits toggled but not triggered, so setting the tick from
    // code does not run the Execute slots connected below; code that sets it must also bring the
    // toolbar or tree into line.
    acSymbolleiste->setCheckable(true);
    acShowTree->setCheckable(true);
    acShowTree->setChecked(true);

    connect(acClose, &QAction::triggered, this, &TMainForm::acCloseExecute);
    connect(acPrint, &QAction::triggered, this, &TMainForm::acPrintExecute);
    connect(acSchnellEinstieg, &QAction::triggered, this, &TMainForm::acSchnellEinstiegExecute);
    connect(acEditorial, &QAction::triggered, this, &TMainForm::acEditorialExecute);
    connect(acSymbolleiste, &QAction::triggered, this, &TMainForm::acSymbolleisteExecute);
    connect(acShowTree, &QAction::triggered, this, &TMainForm::acShowTreeExecute);
    connect(acSavePosition, &QAction::triggered, this, &TMainForm::acSavePositionExecute);
    connect(acResetPosition, &QAction::triggered, this, &TMainForm::acResetPositionExecute);
    connect(acExpand, &QAction::triggered, this, &TMainForm::acExpandExecute);
    connect(acCollapse, &QAction::triggered, this, &TMainForm::acCollapseExecute);
    connect(acArticleDec, &QAction::triggered, this, &TMainForm::acArticleDecExecute);
    connect(acArticleInc, &QAction::triggered, this, &TMainForm::acArticleIncExecute);
    // acOptions, acDBInfos, acAddToFavorites, acSendFeedback, acWebUpdate,
    // acDBUpdate, acFavoritesManager and miInfo open the dialogs and the
    // favourites store of their own commands; they are connected where
    // those live.
}

void TMainForm::createMenus()
{
    // QMainWindow creates its menu bar on the first call of menuBar, so this line both makes and
    // names it.
    QMenuBar* MainMenu1 = named(menuBar(), "MainMenu1");

    miDatei = named(MainMenu1->addMenu(QStringLiteral("&Datei")), "miDatei");
    miDatei->addAction(acPrint);
    miDatei->addSeparator();
    miDatei->addAction(acClose);

    miDatenbanken = named(MainMenu1->addMenu(QStringLiteral("Daten&banken")), "miDatenbanken");
    // This menu starts with three fixed entries: install at index 0, a separator at 1 and the
    // placeholder at 2. FillDatabaseMenu and DatabaseMenuEntry take whatever stands from index 3
    // on as databases, so another fixed entry here means changing that number in both.
    NeueDatenbankinstallieren1 = named(
        new QAction(ImageList1(ImageIndex::InstallDatabase), QStringLiteral("Neue Datenbank installieren..."), this),
        "NeueDatenbankinstallieren1");
    miDatenbanken->addAction(NeueDatenbankinstallieren1);
    miDatenbanken->addSeparator();
    miDBDummy = named(new QAction(QStringLiteral("(keine Datenbanken verfügbar)"), this), "miDBDummy");
    miDBDummy->setEnabled(false);
    miDatenbanken->addAction(miDBDummy);

    miFavorites = named(MainMenu1->addMenu(QStringLiteral("&Favoriten")), "miFavorites");
    miFavorites->addAction(acFavoritesManager);
    miFavorites->addAction(acAddToFavorites);
    miFavorites->addSeparator();
    miFavDummy = named(new QAction(QStringLiteral("(keine Datenbanken verfügbar)"), this), "miFavDummy");
    miFavDummy->setEnabled(false);
    miFavorites->addAction(miFavDummy);

    Update1 = named(MainMenu1->addMenu(QStringLiteral("&Update")), "Update1");
    Update1->addAction(acWebUpdate);
    // The entry is separate from acDBUpdate so that it can be greyed out while no database is
    // open, without disabling the action itself.
    miDBUpdate = menuEntryFor(acDBUpdate, "miDBUpdate", this);
    Update1->addAction(miDBUpdate);
    // aboutToShow fires just before the menu appears, so the entry's state is settled again at the
    // moment the user sees it.
    connect(Update1, &QMenu::aboutToShow, this, &TMainForm::Update1Click);

    miAnzeige = named(MainMenu1->addMenu(QStringLiteral("&Anzeige")), "miAnzeige");
    miAnzeige->addAction(acSymbolleiste);
    miAnzeige->addAction(acShowTree);
    miAnzeige->addSeparator();
    miAnzeige->addAction(acExpand);
    miAnzeige->addAction(acCollapse);

    miExtras = named(MainMenu1->addMenu(QStringLiteral("E&xtras")), "miExtras");
    miExtras->addAction(acOptions);
    miExtras->addAction(acSendFeedback);
    miExtras->addSeparator();
    miExtras->addAction(acSavePosition);
    miExtras->addAction(acResetPosition);

    Hilfe = named(MainMenu1->addMenu(QStringLiteral("&Hilfe")), "Hilfe");
    Hilfe->addAction(acSchnellEinstieg);
    Hilfe->addSeparator();
    Hilfe->addAction(acEditorial);
    // Stands for acDBInfos, which the toolbar shows directly. A change of the action reaches this
    // entry through menuEntryFor.
    miDBInfo = menuEntryFor(acDBInfos, "miDBInfo", this);
    Hilfe->addAction(miDBInfo);
    Hilfe->addSeparator();
    miInfo = named(new QAction(QStringLiteral("Info..."), this), "miInfo");
    Hilfe->addAction(miInfo);
    connect(Hilfe, &QMenu::aboutToShow, this, &TMainForm::HilfeClick);

    pmmFav = named(new QMenu(this), "pmmFav");
    miAddtoFavorites = menuEntryFor(acAddToFavorites, "miAddtoFavorites", this);
    pmmFav->addAction(miAddtoFavorites);
    pmmFav->addSeparator();
    pmmFav->addAction(acSendFeedback);

    // Both menus are made here, still empty, because createToolBar hangs them on the back and
    // forward buttons right afterwards.
    pmmArticleHistoryDec = named(new QMenu(this), "pmmArticleHistoryDec");
    pmmArticleHistoryInc = named(new QMenu(this), "pmmArticleHistoryInc");
}

void TMainForm::createToolBar()
{
    ToolBar1 = named(new QToolBar(QStringLiteral("Symbolleiste"), this), "ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    // Disabling the built-in toggle and blocking the context menu leaves acSymbolleiste in charge
    // of showing the toolbar. Hiding it by the built-in way would leave the tick of acSymbolleiste
    // wrong.
    ToolBar1->toggleViewAction()->setEnabled(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    ToolBar1->addAction(acClose);
    ToolBar1->addAction(acPrint);
    ToolBar1->addAction(acAddToFavorites);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acArticleDec);
    ToolBar1->addAction(acArticleInc);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acExpand);
    ToolBar1->addAction(acCollapse);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acOptions);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acSchnellEinstieg);
    ToolBar1->addAction(acDBInfos);
    const std::pair<QAction*, QMenu*> dropDowns[] = {{acArticleDec, pmmArticleHistoryDec},
                                                      {acArticleInc, pmmArticleHistoryInc}};
    // This has to follow the addAction calls, because the toolbar creates a button when its action
    // is added and widgetForAction finds none before that. With MenuButtonPopup the arrow opens
    // the history menu while a click on the button itself still triggers the action.
    for (const auto& [action, menu] : dropDowns) {
        if (auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action))) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

void TMainForm::createLeftPane()
{
    pcLeft = named(new QTabWidget(Splitter3), "pcLeft");
    pcLeft->setMinimumWidth(kMinPaneSize);
    // The three tabs share the designed width: long captions are shortened
    // rather than scrolled.
    pcLeft->setElideMode(Qt::ElideRight);
    pcLeft->setUsesScrollButtons(false);
    pcLeft->setIconSize(QSize(14, 14));
    pcLeft->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 3px 4px 3px; }"));
    // The left pane has to enter the splitter before the right one: the constructor sets stretch
    // factors and sizes by position, 0 for left and 1 for right.
    Splitter3->addWidget(pcLeft);

    tsTree = named(new QWidget(pcLeft), "tsTree");
    auto* treeLayout = new QVBoxLayout(tsTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    vstArticles = named(new QTreeView(tsTree), "vstArticles");
    treeLayout->addWidget(vstArticles);
    pcLeft->addTab(tsTree, QStringLiteral("Artikelübersicht"));
    // Called after addTab, since the icon is set by the page's index in the tab widget, and a page
    // not yet added has none.
    SetTabImage(pcLeft, tsTree, ImageIndex::Tree);

    tsSearch = createSearchTab();
    pcLeft->addTab(tsSearch, QStringLiteral("Suchen"));
    SetTabImage(pcLeft, tsSearch, ImageIndex::Search);

    tsKeyWords = createKeyWordTab();
    pcLeft->addTab(tsKeyWords, QStringLiteral("Schlüsselwörter"));
    SetTabImage(pcLeft, tsKeyWords, ImageIndex::KeyWords);

    pcLeft->setCurrentWidget(tsTree);
}

QWidget* TMainForm::createSearchTab()
{
    // The page is built and returned without being added; createLeftPane adds it, so the order of
    // the tabs is decided in one place. The key word page works the same way.
    auto* tab = named(new QWidget(pcLeft), "tsSearch");
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnSearch = named(new QWidget(tab), "pnSearch");
    auto* panelLayout = new QVBoxLayout(pnSearch);
    panelLayout->setContentsMargins(8, 4, 8, 4);
    panelLayout->setSpacing(4);

    gbSearchQuery = named(new QGroupBox(QStringLiteral("Suchbegriff"), pnSearch), "gbSearchQuery");
    auto* queryLayout = new QHBoxLayout(gbSearchQuery);
    edSearch = named(new QLineEdit(gbSearchQuery), "edSearch");
    btnSearch = named(new QPushButton(QStringLiteral("Suchen"), gbSearchQuery), "btnSearch");
    // With no database loaded there is nothing to search. OpenDatabase sets the state anew from
    // CanSearch.
    btnSearch->setEnabled(false);
    btnSearch->setDefault(true);
    queryLayout->addWidget(edSearch, 1);
    queryLayout->addWidget(btnSearch);
    panelLayout->addWidget(gbSearchQuery);

    gbSearchRange = named(new QGroupBox(QStringLiteral("Suchbereich"), pnSearch), "gbSearchRange");
    auto* rangeLayout = new QHBoxLayout(gbSearchRange);
    cbSearchCaption = named(new QCheckBox(QStringLiteral("Titel"), gbSearchRange), "cbSearchCaption");
    cbSearchBeschreibung = named(new QCheckBox(QStringLiteral("Beschreibung"), gbSearchRange), "cbSearchBeschreibung");
    cbSearchArtikel = named(new QCheckBox(QStringLiteral("Artikel"), gbSearchRange), "cbSearchArtikel");
    for (QCheckBox* box : {cbSearchCaption, cbSearchBeschreibung, cbSearchArtikel}) {
        box->setChecked(true);
        rangeLayout->addWidget(box);
    }
    panelLayout->addWidget(gbSearchRange);

    gbLogik = named(new QGroupBox(QStringLiteral("Suchlogik"), pnSearch), "gbLogik");
    auto* logicLayout = new QVBoxLayout(gbLogik);
    logicLayout->setSpacing(0);
    // The radio buttons exclude one another because they share gbLogik as parent; moving one into
    // another container would take it out of the choice.
    rbtnSearchNone = named(new QRadioButton(QStringLiteral("Keine"), gbLogik), "rbtnSearchNone");
    rbtnSearchOr = named(new QRadioButton(QStringLiteral("Oder-Verknüpfung"), gbLogik), "rbtnSearchOr");
    rbtnSearchAnd = named(new QRadioButton(QStringLiteral("Und-Verknüpfung"), gbLogik), "rbtnSearchAnd");
    rbtnSearchNone->setChecked(true);
    for (QRadioButton* button : {rbtnSearchNone, rbtnSearchOr, rbtnSearchAnd}) logicLayout->addWidget(button);
    panelLayout->addWidget(gbLogik);

    gbSearchOptions = named(new QGroupBox(QStringLiteral("Suchoptionen"), pnSearch), "gbSearchOptions");
    auto* optionsLayout = new QVBoxLayout(gbSearchOptions);
    optionsLayout->setSpacing(0);
    cbSearchIgnoreCase = named(new QCheckBox(QStringLiteral("Groß/Kleinschreibung ignorieren"), gbSearchOptions),
                               "cbSearchIgnoreCase");
    cbSearchWholeWord = named(new QCheckBox(QStringLiteral("Ganze Wörter"), gbSearchOptions), "cbSearchWholeWord");
    cbSearchOrderByHits = named(
        new QCheckBox(QStringLiteral("Nach Anzahl der Treffer sortieren (erst ab neuer Suche)"), gbSearchOptions),
        "cbSearchOrderByHits");
    cbSearchResults = named(new QCheckBox(QStringLiteral("Nur in Ergebnissen suchen"), gbSearchOptions),
                            "cbSearchResults");
    cbSearchDeleteResults = named(new QCheckBox(QStringLiteral("Lösche Ergebnisse"), gbSearchOptions),
                                  "cbSearchDeleteResults");
    cbSearchIgnoreCase->setChecked(true);
    // Narrowing a search needs earlier results, and a new window has none.
    cbSearchResults->setEnabled(false);
    cbSearchDeleteResults->setChecked(true);
    for (QCheckBox* box :
         {cbSearchIgnoreCase, cbSearchWholeWord, cbSearchOrderByHits, cbSearchResults, cbSearchDeleteResults})
        optionsLayout->addWidget(box);
    panelLayout->addWidget(gbSearchOptions);
    layout->addWidget(pnSearch);

    vstSearchResults = named(new QTreeView(tab), "vstSearchResults");
    // The stretch of 1 gives spare height to the result list, while the search panel above and the
    // status line below keep their preferred heights.
    layout->addWidget(vstSearchResults, 1);
    sbarSearch = named(new QLabel(tab), "sbarSearch");
    sbarSearch->setFrameShape(QFrame::StyledPanel);
    sbarSearch->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(sbarSearch);
    return tab;
}

QWidget* TMainForm::createKeyWordTab()
{
    auto* tab = named(new QWidget(pcLeft), "tsKeyWords");
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel2 = named(new QWidget(tab), "Panel2");
    Panel2->setFixedHeight(33);
    auto* panelLayout = new QHBoxLayout(Panel2);
    panelLayout->setContentsMargins(6, 4, 6, 4);
    auto* label = named(new QLabel(QStringLiteral("Suchbegriff:"), Panel2), "Label2");
    // font returns the label's font by constant reference, so a copy is changed and set again;
    // family and size stay as they were.
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    edSearchKeyWord = named(new QLineEdit(Panel2), "edSearchKeyWord");
    panelLayout->addWidget(label);
    panelLayout->addWidget(edSearchKeyWord, 1);
    layout->addWidget(Panel2);
    vstKeyWords = named(new QTreeView(tab), "vstKeyWords");
    layout->addWidget(vstKeyWords, 1);
    return tab;
}

void TMainForm::createRightPane()
{
    pcRight = named(new QTabWidget(Splitter3), "pcRight");
    pcRight->setMinimumWidth(kMinPaneSize);
    Splitter3->addWidget(pcRight);

    tsArticle = named(new QWidget(pcRight), "tsArticle");
    auto* articleLayout = new QVBoxLayout(tsArticle);
    articleLayout->setContentsMargins(0, 0, 0, 0);
    wbArticle = named(new TBrowserView(tsArticle), "wbArticle");
    // The cancel flag is passed by reference through the lambda, so that the handler's decision
    // gets back to the view that asks. Capturing this is sound because the view is a descendant of
    // the form.
    wbArticle->beforeNavigate = [this](const QString& url, bool& cancel) { wbArticleBeforeNavigate2(url, cancel); };
    articleLayout->addWidget(wbArticle);
    pcRight->addTab(tsArticle, QStringLiteral("Artikel"));
    SetTabImage(pcRight, tsArticle, ImageIndex::Article);

    tsInfos = createInfoTab();
    pcRight->addTab(tsInfos, QStringLiteral("Informationen"));
    SetTabImage(pcRight, tsInfos, ImageIndex::InfosEmpty);

    tsArticleNotice = createNoticeTab();
    pcRight->addTab(tsArticleNotice, QStringLiteral("Anmerkungen"));
    SetTabImage(pcRight, tsArticleNotice, ImageIndex::NoteEmpty);

    pcRight->setCurrentWidget(tsArticle);
}

QWidget* TMainForm::createInfoTab()
{
    auto* tab = named(new QWidget(pcRight), "tsInfos");
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Builds a caption and a list below it, and stores both in the form's members through the
    // pointer references. The lambda captures tab and layout by reference, which holds because it
    // is called just within this function. The order of the calls is the order from top to bottom.
    auto addList = [&](QLabel*& panel, const char* panelName, const char* caption, QTreeWidget*& list,
                       const char* listName, const QStringList& columns) {
        panel = named(new QLabel(QString::fromUtf8(caption), tab), panelName);
        QFont bold = panel->font();
        bold.setBold(true);
        panel->setFont(bold);
        panel->setFixedHeight(25);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list = named(new QTreeWidget(tab), listName);
        list->setColumnCount(static_cast<int>(columns.size()));
        list->setHeaderLabels(columns);
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        list->setUniformRowHeights(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setSortingEnabled(false);
        list->header()->setSectionsClickable(false);
        // The last column must not stretch by itself: FormResize gives the columns fixed shares of
        // the width.
        list->header()->setStretchLastSection(false);
        // Every second row grey ($E0E0E0), the others in the window colour.
        list->setAlternatingRowColors(true);
        QPalette shading = list->palette();
        shading.setColor(QPalette::AlternateBase, QColor(224, 224, 224));
        list->setPalette(shading);
        // An item view receives its mouse events on the viewport, so a filter installed on the
        // list itself would miss them.
        list->viewport()->installEventFilter(this);
        layout->addWidget(panel);
        layout->addWidget(list, 1);
    };
    addList(pnVerweise, "pnVerweise", " Verweise auf andere Artikel:", lvVerweise, "lvVerweise",
            {QStringLiteral("ID"), QStringLiteral("Titel"), QStringLiteral("Beschreibung")});
    addList(pnAutoren, "pnAutoren", " Folgende Autoren haben an diesem Artikel mitgewirkt:", lvAutoren, "lvAutoren",
            {QStringLiteral("Name"), QStringLiteral("E-Mail"), QStringLiteral("Homepage")});
    addList(pnVerlauf, "pnVerlauf", " Folgende Aktualisierungen haben stattgefunden:", lvVerlauf, "lvVerlauf",
            {QStringLiteral("Datum"), QStringLiteral("Kommentar")});
    // The signal brings the item and column clicked; the lambda drops both because the handler
    // takes no arguments.
    connect(lvVerweise, &QTreeWidget::itemDoubleClicked, this, [this] { lvVerweiseDblClick(); });
    return tab;
}

QWidget* TMainForm::createNoticeTab()
{
    auto* tab = named(new QWidget(pcRight), "tsArticleNotice");
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = named(new QWidget(tab), "Panel1");
    Panel1->setFixedHeight(41);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(8, 4, 8, 4);
    auto* label = named(new QLabel(QStringLiteral("Eigene Anmerkungen zu diesem Artikel"), Panel1), "Label1");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    btnNoticeEdit = named(new QPushButton(QStringLiteral("Editieren"), Panel1), "btnNoticeEdit");
    btnNoticeSave = named(new QPushButton(QStringLiteral("Speichern"), Panel1), "btnNoticeSave");
    btnNoticeSave->setEnabled(false);
    panelLayout->addWidget(label, 1);
    panelLayout->addWidget(btnNoticeEdit);
    panelLayout->addWidget(btnNoticeSave);
    layout->addWidget(Panel1);
    memNotice = named(new QPlainTextEdit(tab), "memNotice");
    layout->addWidget(memNotice, 1);
    // Placed after the buttons and the memo exist, and before the connections below, so that
    // nothing done to the memo during set-up is taken for typing by memNoticeChange.
    SetNoticeEditing(false);
    connect(btnNoticeEdit, &QPushButton::clicked, this, &TMainForm::btnNoticeEditClick);
    connect(btnNoticeSave, &QPushButton::clicked, this, &TMainForm::btnNoticeSaveClick);
    connect(memNotice, &QPlainTextEdit::textChanged, this, &TMainForm::memNoticeChange);
    return tab;
}

void TMainForm::createStatusBar()
{
    sbarMain = named(new QStatusBar(this), "sbarMain");
    sbarMain->setSizeGripEnabled(true);
    setStatusBar(sbarMain);
    const int widths[3] = {70, 100, 300};
    const char* texts[3] = {"ID: 0", "", "Beschreibung:"};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(QString::fromLatin1(texts[i]), sbarMain);
        panel->setObjectName(QStringLiteral("sbarMainPanel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        // The first two panels are pinned to 70 and 100 pixels, so changing texts do not shift the
        // others. The third has 300 as a minimum and takes the remaining width through its stretch
        // of 1.
        if (i < 2) panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        statusPanels_[i] = panel;
        sbarMain->addWidget(panel, i == 2 ? 1 : 0);
    }
    // The progress bar of the article fetch sits in the second panel.
    auto* holder = new QHBoxLayout(statusPanels_[1]);
    holder->setContentsMargins(1, 1, 1, 1);
    pbarUpdateStatus = named(new QProgressBar(statusPanels_[1]), "pbarUpdateStatus");
    // The value is a percentage. The bar's own text is switched off below because the panel is
    // just 100 pixels wide.
    pbarUpdateStatus->setRange(0, 100);
    pbarUpdateStatus->setValue(0);
    pbarUpdateStatus->setTextVisible(false);
    holder->addWidget(pbarUpdateStatus);
}

QString TMainForm::StatusPanelText(int panel) const
{
    // The panel number must be 0, 1 or 2; it indexes the array directly.
    return statusPanels_[panel]->text();
}

int TMainForm::TabImageIndex(const QWidget* tab)
{
    // A page that never went through SetTabImage has no such property, and toInt then gives 0, the
    // same answer as for image 0.
    return tab->property("ImageIndex").toInt();
}

void TMainForm::SetTabImage(QTabWidget* pages, QWidget* tab, int imageIndex)
{
    // A QIcon cannot be turned back into its number in the image list, so the number is kept on
    // the page, where TabImageIndex reads it.
    tab->setProperty("ImageIndex", imageIndex);
    pages->setTabIcon(pages->indexOf(tab), ImageList1(imageIndex));
}

// ---------------------------------------------------------------------------
// Creation

void TMainForm::FormCreate()
{
    // This runs inside the constructor, so an exception that got out would undo the whole window.
    // Caught here, it is shown, the steps after the failing one are skipped, and the window stays
    // usable with what was set up so far.
    try {
        // The settings are loaded first because the placement, the toolbar, the splitter and the
        // start database below depend on them.
        qd::Optionen().Load();
        History.Clear();
        AgOpenDialog1.PrepareForDatabaseFiles();
        PlaceWindow();
        // Toolbar and tick are set separately, as setChecked does not run the action's slot.
        ToolBar1->setVisible(qd::Optionen().Symbolleiste());
        acSymbolleiste->setChecked(qd::Optionen().Symbolleiste());
        // The ratio is the left pane's share in percent, and values outside 1 to 99 leave the
        // designed split. For a frame 845 wide and a ratio of 37, left is 845 * 37 / 100 = 312;
        // with a client width of 845 the right pane gets 533. The floor of 80 matters for ratios
        // near 99.
        if (qd::Optionen().RatioLeftRight() && qd::Optionen().LeftRatio() > 0 && qd::Optionen().LeftRatio() < 100) {
            const int outer = frameGeometry().width();
            const int left = outer * qd::Optionen().LeftRatio() / 100;
            Splitter3->setSizes({left, std::max(kMinPaneSize, width() - left)});
        }
        RunAutomaticUpdateCheck();
        if (qd::Optionen().ShowSchnelleinstieg())
            ShowQuickStart();
        else
            SetCurrentArticle(-1);
        // The menu must be filled before the start database is looked up in it, otherwise there
        // would be no entry to tick.
        FillDatabaseMenu();
        FillFavoritesMenu();
        const std::string startDB = qd::Optionen().StartDB();
        if (!startDB.empty()) {
            bool present = false;
            {
                // The inner block ends this header object's life before OpenDatabase creates its
                // own for the same file. The check comes first because OpenDatabase throws for a
                // missing database, while a start database that has gone since the last run is
                // passed over silently.
                qd::TQDHeaderPart header(qd::ArticlesFile(startDB), false);
                present = header.CheckDatabase(startDB);
            }
            if (present) {
                // Sets the tick without triggering the entry, so DatabaseMenuItemClick does not
                // run and the editorial is not shown at start. The entry may be null when the menu
                // has none under that name.
                if (QAction* entry = DatabaseMenuEntry(startDB)) entry->setChecked(true);
                OpenDatabase(startDB);
            }
        }
    } catch (...) {
        showCurrentException();
    }
}

void TMainForm::PlaceWindow()
{
    const qd::TQDOptionen& options = qd::Optionen();
    // The designed size is set up front, so the paths that use no saved geometry, the maximised
    // one included, begin with a sensible window.
    resize(kDesignedWidth, kDesignedHeight);
    // A negative height means there is no saved position to use. The saved one is also left aside
    // when the window is to start maximised.
    if (!options.Maximized() && options.Height() >= 0) {
        move(options.Left(), options.Top());
        resize(options.Width(), options.Height());
        return;
    }
    if (const QScreen* screen = this->screen()) {
        // Half the designed size is taken off the centre. With a free area of 1920 by 1040 at the
        // origin, the centre is (959, 519), and the window goes to (959 - 422, 519 - 286) = (537,
        // 233).
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(kDesignedWidth / 2, kDesignedHeight / 2));
    }
    // The native window ignores a maximised state it was given before it was
    // first mapped, so the state is set once the window is on the screen.
    maximizeWhenShown_ = options.Maximized();
}

namespace {
// How long a window manager gets to maximise the window before it does so itself.
constexpr int kMaximizeGraceMs = 400;
} // namespace

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!maximizeWhenShown_) return;
    // Cleared before the work is queued, so just the first showing maximises; a window hidden and
    // shown again keeps the state the user gave it.
    maximizeWhenShown_ = false;
    // The queued call runs from the event loop after this show event has been dealt with. With
    // this as context, it is dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            setWindowState(windowState() | Qt::WindowMaximized);
            // Without a window manager nobody acts on the state: the window
            // then takes the screen's free area itself.
            QTimer::singleShot(kMaximizeGraceMs, this, [this] {
                const QScreen* screen = this->screen();
                // The state may have been taken back within the 400 ms, for instance by the user
                // restoring the window; its size is then left alone.
                if (!isMaximized() || !screen) return;
                const QRect available = screen->availableGeometry();
                // On a free area 1920 wide the limit is 1728. A frame still at about 845 shows
                // that nobody enlarged it, while one a little short of the full width counts as
                // maximised.
                if (frameGeometry().width() < available.width() * 9 / 10) setGeometry(available);
            });
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Databases

void TMainForm::FillDatabaseMenu()
{
    std::vector<std::string> names;
    // The names are collected before the menu is touched: if the scan throws, the old entries are
    // still in place.
    qd::GetInstalledDatabases(names, [](const std::string& message) {
        prompt().error(QuilldexApplication::title(), toQt(message));
    });
    // actions returns a copy of the list, so removing entries does not shift the indexes of the
    // loop. deleteLater keeps an entry alive while its own triggered signal may still be in
    // progress.
    const QList<QAction*> entries = miDatenbanken->actions();
    for (int i = 3; i < entries.size(); ++i) {
        miDatenbanken->removeAction(entries[i]);
        entries[i]->deleteLater();
    }
    // The placeholder and the two actions follow the same question, whether there is a database at
    // all: the first shows when there is none, the others need at least one.
    miDBDummy->setVisible(names.empty());
    acWebUpdate->setEnabled(!names.empty());
    acFavoritesManager->setEnabled(!names.empty());
    // The group is a child of the menu and is found again by name, so a refill uses the same one
    // instead of adding a second. Being exclusive, it moves the tick from one database to the
    // next.
    auto* group = miDatenbanken->findChild<QActionGroup*>(QStringLiteral("DatabaseGroup"), Qt::FindDirectChildrenOnly);
    if (!group) {
        group = named(new QActionGroup(miDatenbanken), "DatabaseGroup");
        group->setExclusive(true);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // New entries start without a tick, so after a refill no database is marked until a caller
        // or a click does it.
        auto* entry = new QAction(menuText(toQt(names[i])), miDatenbanken);
        entry->setObjectName(QStringLiteral("miDatabase%1").arg(i));
        // The name's own bytes are kept as data, because the caption has been converted for
        // display and its ampersands doubled; opening and looking up use these bytes.
        entry->setData(QByteArray::fromStdString(names[i]));
        entry->setCheckable(true);
        entry->setActionGroup(group);
        // The first nine databases get Ctrl+1 to Ctrl+9: i = 0 gives Key_1 and i = 8 gives Key_9.
        // From the tenth on there is no shortcut.
        if (i < 9) entry->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))));
        connect(entry, &QAction::triggered, this, [this, entry] { DatabaseMenuItemClick(entry); });
        miDatenbanken->addAction(entry);
    }
}

// Finds a database's entry by the name in its data, ignoring case, so a start database saved in
// other capitals is still found. The result is null when there is none, and the pointer is good
// until the next FillDatabaseMenu.
QAction* TMainForm::DatabaseMenuEntry(const std::string& name) const
{
    const QList<QAction*> entries = miDatenbanken->actions();
    for (int i = 3; i < entries.size(); ++i)
        if (qd::ansiSameText(entries[i]->data().toByteArray().toStdString(), name)) return entries[i];
    return nullptr;
}

void TMainForm::DatabaseMenuItemClick(QAction* item)
{
    // Set explicitly so that the mark is right when the handler is called from code rather than by
    // a click. An exception from OpenDatabase passes through, and ShowEditorial is then not
    // reached.
    item->setChecked(true);
    OpenDatabase(item->data().toByteArray().toStdString());
    ShowEditorial();
}

void TMainForm::OpenDatabase(const std::string& name)
{
    // While the form is busy the request is dropped without a message, and the database that is
    // open stays open. An empty name is ignored in the same way.
    if (Busy || name.empty()) return;
    qd::TQDHeaderPart header(qd::ArticlesFile(name), true);
    // Throws before any state of the form has changed, so a failed check leaves the open database,
    // its trees and the title as they were.
    if (!header.CheckDatabase(name)) throw qd::EQDDatabaseException(qd::databaseMissingMessage(name));
    SetCurrentDB(name);
    // Id 0 leaves printing enabled and feedback disabled, whereas -1 disables both.
    SetCurrentArticle(0);
    const QString title = QuilldexApplication::defaultTitle() + QStringLiteral(" - [") + toQt(name) + QStringLiteral("]");
    // The stored title goes into message boxes, so it has just the database name, as in "Quilldex
    // Network - [Demo]". The window caption below adds the date of the data to it.
    QuilldexApplication::setTitle(title);
    setWindowTitle(title + QStringLiteral(" - Stand: ") +
                   toQt(qd::Optionen().Formats().formatDate(header.Statistik.Stand)));
    // The old nodes must go before FillTrees runs, or the new database would be added to the
    // previous one's articles.
    ClearTrees();
    // The search tab follows the emptied result list: narrowing must not be
    // offered over results of the database closed just now.
    cbSearchDeleteResultsClick();
    sbarSearch->clear();
    btnSearch->setEnabled(CanSearch());
    // Both trees are handed over before FillTrees, which has no other way to learn its targets.
    // The header object lives until the end of this method, while the trees stay owned by the
    // form.
    header.SetArticleTree(articleTree_.get());
    header.SetKeyWordTree(keyWordTree_.get());
    header.FillTrees();
    acAddToFavorites->setEnabled(false);
    // The hints may still speak of an article of the previous database, so they are emptied along
    // with the disabling.
    acAddToFavorites->setToolTip(QString());
    acAddToFavorites->setStatusTip(QString());
    acSendFeedback->setEnabled(false);
}

void TMainForm::SetCurrentDB(const std::string& name)
{
    CurrentDB = name;
    const bool open = !CurrentDB.empty();
    // An empty name means that no database is open. acDBInfos passes its state on to miDBInfo,
    // while the update entry is set directly because acDBUpdate itself stays enabled.
    acDBInfos->setEnabled(open);
    miDBUpdate->setEnabled(open);
    acEditorial->setEnabled(open);
    // When both options are on, the style sheet belongs to the database and its path has to change
    // with it. Otherwise the file name in the settings is left alone.
    if (qd::Optionen().UseCSSInDBDir() && qd::Optionen().UseCSS())
        qd::Optionen().SetCSSFilename(qd::StyleFile(CurrentDB));
}

void TMainForm::SetCurrentArticle(int32_t id)
{
    // Stored first, so that the questions asked below, such as whether the note belongs to the
    // current article, are about the new id.
    CurrentArticleID = id;
    // With -1 both printing and feedback are off, with 0 printing is on, and with 7 both are on.
    acPrint->setEnabled(id != -1);
    acSendFeedback->setEnabled(id > 0);
    btnNoticeEdit->setEnabled(NoticeBelongsToCurrentArticle());
    // Changing the article switches saving off even if editing goes on.
    btnNoticeSave->setEnabled(false);
    // Leaving the article whose note is being edited ends the editing: the
    // memo keeps showing that note, but it can no longer go anywhere.
    if (noticeEditing_ && !NoticeBelongsToCurrentArticle()) SetNoticeEditing(false);
}

void TMainForm::HilfeClick()
{
    // Settled again on opening the menu, because a change of acDBInfos copies the action's state
    // over the entry's own.
    miDBInfo->setEnabled(!CurrentDB.empty());
}

void TMainForm::Update1Click()
{
    // Needed for the same reason: acDBUpdate can be enabled with no database open, and the entry
    // would have taken that over.
    miDBUpdate->setEnabled(!CurrentDB.empty());
}

// ---------------------------------------------------------------------------
// Resizing and closing

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// Refits the columns after a change of window size or a move of the splitter. The widths come from
// the viewports, so they fit the area left beside a vertical scroll bar.
void TMainForm::FormResize()
{
    // Resize events can arrive while the constructor is at work. lvVerlauf is the last of the
    // three lists to be made and vstArticles is made before vstKeyWords, so these three tests
    // cover the other views used below.
    if (!lvVerlauf || !vstKeyWords || !vstSearchResults) return; // still being built
    auto setColumns = [](QTreeWidget* list, std::initializer_list<int> percents) {
        const int width = list->viewport()->width();
        int column = 0;
        // The shares add up to 99, which leaves a little room and avoids a horizontal scroll bar.
        // For 10, 40 and 49 percent of 500 pixels the columns get 50, 200 and 245, together 495;
        // the division rounds down, so the sum cannot exceed the viewport.
        for (int percent : percents) list->setColumnWidth(column++, width * percent / 100);
    };
    setColumns(lvVerweise, {10, 40, 49});
    setColumns(lvAutoren, {30, 30, 39});
    setColumns(lvVerlauf, {20, 79});
    for (QTreeView* tree : {vstArticles, vstKeyWords})
        tree->setColumnWidth(0, std::max(0, tree->viewport()->width() - 20));
    SetSearchResultColumns();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    qd::TQDOptionen& options = qd::Optionen();
    // The counterpart of the ratio read in FormCreate. A left pane of 321 in a window of 845 gives
    // 32100 / 845 = 37, rounded down. The test for a positive width keeps the division from
    // failing.
    if (options.RatioLeftRight() && width() > 0) options.SetLeftRatio(pcLeft->width() * 100 / width());
    // With no database open this stores an empty name, and the next start then opens none.
    if (options.LoadLastDB()) options.SetStartDB(CurrentDB);
    options.Save(); // closing goes on whether or not the settings could be written
    event->accept();
}
