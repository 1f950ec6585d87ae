// SPDX-License-Identifier: GPL-3.0-or-later
#include "panes/SearchTab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "common/Named.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "common/ViewerState.h"
#include "core/search/SearchDriver.h"
#include "core/settings/Options.h"
#include "panes/AllDatabasesSearch.h"
#include "panes/DatabaseSearch.h"
#include "panes/NodeTreeView.h"
#include "widgets/WrappingCheckBox.h"

using qd::TVirtualNode;

namespace {

// A group box's controls close to its frame and to each other.
void compactGroupLayout(QBoxLayout* layout)
{
    layout->setContentsMargins(6, 1, 6, 3);
    layout->setSpacing(0);
}

// Groups with more results than this are listed closed.
constexpr int kOpenGroupLimit = 5000;

// Search as one types: the pause after the last keystroke.
constexpr int kTypingPauseMs = 200;
// A typed query is written to the settings this long after the last one,
// not with every search the typing starts.
constexpr int kHistorySaveDelayMs = 3000;

} // namespace

SearchTab::~SearchTab()
{
    if (historySave_.isActive()) qd::Optionen().SaveSuchverlauf();
    databaseSearch_->CancelAndWait();
    // The view may outlive the grouped list it shows.
    vstSearchResults->DetachTree();
}

SearchTab::SearchTab(const ViewerState& state, qd::TVirtualTree& articleTree, qd::TVirtualTree& resultTree,
                     QWidget* parent)
    : QWidget(parent), state_(state), articleTree_(articleTree), resultTree_(resultTree),
      allSearch_(std::make_unique<AllDatabasesSearch>()), databaseSearch_(std::make_unique<DatabaseSearch>())
{
    setObjectName(QStringLiteral("tsSearch"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    createQueryPanel();
    layout->addWidget(pnSearch);

    NodeTreeView::Behaviour behaviour;
    behaviour.selectOnPress = true;
    behaviour.clickOnRelease = true;
    behaviour.hitColumn = true;
    behaviour.popupMenu = true;
    vstSearchResults = new NodeTreeView(resultTree_, "vstSearchResults", behaviour, this);
    vstSearchResults->SetSnippetSource([this](const TVirtualNode* node) { return SnippetOf(node); });
    layout->addWidget(vstSearchResults, 1);
    sbarSearch = named(new QLabel(this), "sbarSearch");
    sbarSearch->setFrameShape(QFrame::StyledPanel);
    sbarSearch->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(sbarSearch);

    connect(edSearch, &QLineEdit::textChanged, this, guarded(this, &SearchTab::edSearchChange));
    for (QCheckBox* area : {cbSearchCaption, cbSearchBeschreibung, cbSearchArtikel})
        connect(area, &QCheckBox::toggled, this, guarded(this, &SearchTab::SuchbereichClick));
    connect(cbSearchDeleteResults, &QCheckBox::toggled, this, guarded(this, &SearchTab::cbSearchDeleteResultsClick));
    connect(btnSearch, &QPushButton::clicked, this, guarded(this, &SearchTab::btnSearchClick));
    connect(vstSearchResults, &QTreeView::doubleClicked, this, guarded(this, &SearchTab::vstSearchResultsDblClick));
    connect(cbSearchAllDatabases, &QCheckBox::toggled, this, guarded(this, &SearchTab::cbSearchAllDatabasesClick));
    connect(btnSearchStop, &QPushButton::clicked, this, guarded(this, &SearchTab::StopSearch));
    connect(cbSucheWaehrendEingabe, &QCheckBox::toggled, this, guarded(this, &SearchTab::cbSucheWaehrendEingabeClick));
    typingTimer_.setSingleShot(true);
    typingTimer_.setInterval(kTypingPauseMs);
    connect(&typingTimer_, &QTimer::timeout, this, guarded(this, &SearchTab::TypingPaused));
    historySave_.setSingleShot(true);
    historySave_.setInterval(kHistorySaveDelayMs);
    connect(&historySave_, &QTimer::timeout, this, [] { qd::Optionen().SaveSuchverlauf(); });
    connect(sbtnSuchverlauf, &QToolButton::clicked, this, guarded(this, &SearchTab::ShowSuchverlauf));
    connect(allSearch_.get(), &AllDatabasesSearch::progress, this,
            guarded(this, &SearchTab::AllDatabasesSearchProgress));
    connect(allSearch_.get(), &AllDatabasesSearch::finished, this,
            guarded(this, &SearchTab::AllDatabasesSearchFinished));
    connect(databaseSearch_.get(), &DatabaseSearch::finished, this, guarded(this, &SearchTab::DatabaseSearchFinished));
    // Enter anywhere on the query panel presses "Suchen", as a dialog's
    // default button would be pressed.
    for (QWidget* control : pnSearch->findChildren<QWidget*>()) control->installEventFilter(this);
}

void SearchTab::createQueryPanel()
{
    // Compact: the areas and the logic side by side, tight margins, the long
    // option caption wrapped; the result list below gets the rest of the tab.
    pnSearch = named(new QWidget(this), "pnSearch");
    auto* panelLayout = new QVBoxLayout(pnSearch);
    panelLayout->setContentsMargins(4, 2, 4, 0);
    panelLayout->setSpacing(2);

    gbSearchQuery = named(new QGroupBox(QStringLiteral("Suchbegriff"), pnSearch), "gbSearchQuery");
    auto* queryBoxLayout = new QVBoxLayout(gbSearchQuery);
    compactGroupLayout(queryBoxLayout);
    queryBoxLayout->setSpacing(2);
    auto* queryLayout = new QHBoxLayout;
    edSearch = named(new QLineEdit(gbSearchQuery), "edSearch");
    btnSearch = named(new QPushButton(QStringLiteral("Suchen"), gbSearchQuery), "btnSearch");
    btnSearch->setEnabled(false);
    btnSearch->setDefault(true);
    // Shown only while a search runs.
    btnSearchStop = named(new QPushButton(QStringLiteral("Abbrechen"), gbSearchQuery), "btnSearchStop");
    btnSearchStop->setToolTip(QStringLiteral("Suche abbrechen (Esc)"));
    btnSearchStop->setVisible(false);
    // The last queries drop down from beside the field (or Alt+Down in it).
    sbtnSuchverlauf = named(new QToolButton(gbSearchQuery), "sbtnSuchverlauf");
    sbtnSuchverlauf->setArrowType(Qt::DownArrow);
    sbtnSuchverlauf->setToolTip(QStringLiteral("Suchverlauf (Alt+Pfeil nach unten)"));
    queryLayout->setSpacing(2);
    queryLayout->addWidget(edSearch, 1);
    queryLayout->addWidget(sbtnSuchverlauf);
    queryLayout->addWidget(btnSearch);
    queryLayout->addWidget(btnSearchStop);
    queryBoxLayout->addLayout(queryLayout);
    pmmSuchverlauf = named(new QMenu(edSearch), "pmmSuchverlauf");
    cbSearchAllDatabases =
        named(new QCheckBox(QStringLiteral("In allen Datenbanken suchen"), gbSearchQuery), "cbSearchAllDatabases");
    cbSucheWaehrendEingabe =
        named(new QCheckBox(QStringLiteral("Suche während der Eingabe"), gbSearchQuery), "cbSucheWaehrendEingabe");
    queryBoxLayout->addWidget(cbSearchAllDatabases);
    queryBoxLayout->addWidget(cbSucheWaehrendEingabe);
    panelLayout->addWidget(gbSearchQuery);

    auto* rangeAndLogic = new QHBoxLayout;
    rangeAndLogic->setSpacing(4);
    panelLayout->addLayout(rangeAndLogic);

    gbSearchRange = named(new QGroupBox(QStringLiteral("Suchbereich"), pnSearch), "gbSearchRange");
    auto* rangeLayout = new QVBoxLayout(gbSearchRange);
    compactGroupLayout(rangeLayout);
    cbSearchCaption = named(new QCheckBox(QStringLiteral("Titel"), gbSearchRange), "cbSearchCaption");
    cbSearchBeschreibung = named(new QCheckBox(QStringLiteral("Beschreibung"), gbSearchRange), "cbSearchBeschreibung");
    cbSearchArtikel = named(new QCheckBox(QStringLiteral("Artikel"), gbSearchRange), "cbSearchArtikel");
    for (QCheckBox* box : {cbSearchCaption, cbSearchBeschreibung, cbSearchArtikel}) {
        box->setChecked(true);
        rangeLayout->addWidget(box);
    }
    rangeAndLogic->addWidget(gbSearchRange);

    gbLogik = named(new QGroupBox(QStringLiteral("Suchlogik"), pnSearch), "gbLogik");
    auto* logicLayout = new QVBoxLayout(gbLogik);
    compactGroupLayout(logicLayout);
    rbtnSearchNone = named(new QRadioButton(QStringLiteral("Keine"), gbLogik), "rbtnSearchNone");
    rbtnSearchOr = named(new QRadioButton(QStringLiteral("Oder-Verknüpfung"), gbLogik), "rbtnSearchOr");
    rbtnSearchAnd = named(new QRadioButton(QStringLiteral("Und-Verknüpfung"), gbLogik), "rbtnSearchAnd");
    rbtnSearchNone->setChecked(true);
    for (QRadioButton* button : {rbtnSearchNone, rbtnSearchOr, rbtnSearchAnd}) logicLayout->addWidget(button);
    rangeAndLogic->addWidget(gbLogik, 1);

    gbSearchOptions = named(new QGroupBox(QStringLiteral("Suchoptionen"), pnSearch), "gbSearchOptions");
    auto* optionsLayout = new QVBoxLayout(gbSearchOptions);
    compactGroupLayout(optionsLayout);
    cbSearchIgnoreCase =
        named(new QCheckBox(QStringLiteral("Groß/Kleinschreibung ignorieren"), gbSearchOptions), "cbSearchIgnoreCase");
    cbSearchWholeWord = named(new QCheckBox(QStringLiteral("Ganze Wörter"), gbSearchOptions), "cbSearchWholeWord");
    cbSearchOrderByHits =
        named(new WrappingCheckBox(QStringLiteral("Nach Anzahl der Treffer sortieren (erst ab neuer Suche)"),
                                   gbSearchOptions),
              "cbSearchOrderByHits");
    cbSearchResults =
        named(new QCheckBox(QStringLiteral("Nur in Ergebnissen suchen"), gbSearchOptions), "cbSearchResults");
    cbSearchDeleteResults =
        named(new QCheckBox(QStringLiteral("Lösche Ergebnisse"), gbSearchOptions), "cbSearchDeleteResults");
    cbSearchIgnoreCase->setChecked(true);
    cbSearchResults->setEnabled(false);
    cbSearchDeleteResults->setChecked(true);
    // The two short captions share a row; the long one wraps.
    auto* shortOptions = new QHBoxLayout;
    shortOptions->addWidget(cbSearchWholeWord);
    shortOptions->addWidget(cbSearchDeleteResults, 1);
    optionsLayout->addWidget(cbSearchIgnoreCase);
    optionsLayout->addLayout(shortOptions);
    optionsLayout->addWidget(cbSearchOrderByHits);
    optionsLayout->addWidget(cbSearchResults);
    setTabOrder(cbSearchWholeWord, cbSearchDeleteResults);
    setTabOrder(cbSearchDeleteResults, cbSearchOrderByHits);
    panelLayout->addWidget(gbSearchOptions);
}

bool SearchTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && btnSearch->isEnabled()) {
            btnSearch->click();
            return true;
        }
        if (watched == edSearch && key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
            ShowSuchverlauf();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Control states

QString SearchTab::SearchText() const { return edSearch->text(); }

bool SearchTab::CanSearch() const
{
    // A search over every database needs no open one.
    return (!state_.CurrentDB().empty() || SearchAllDatabases()) && !edSearch->text().isEmpty() &&
           (cbSearchCaption->isChecked() || cbSearchArtikel->isChecked() || cbSearchBeschreibung->isChecked());
}

bool SearchTab::SearchAllDatabases() const { return cbSearchAllDatabases->isChecked(); }

bool SearchTab::Searching() const { return allSearch_->Running() || databaseSearch_->Running(); }

void SearchTab::UpdateSearchButton() { btnSearch->setEnabled(CanSearch() && !Searching()); }

void SearchTab::edSearchChange()
{
    UpdateSearchButton();
    if (cbSucheWaehrendEingabe->isChecked() && CanSearch()) typingTimer_.start();
    else typingTimer_.stop();
}

void SearchTab::SuchbereichClick() { UpdateSearchButton(); }

void SearchTab::Activated() { edSearch->setFocus(); }

void SearchTab::cbSearchDeleteResultsClick()
{
    cbSearchResults->setEnabled(!cbSearchDeleteResults->isChecked() && ShownResultCount() > 0);
}

int SearchTab::ShownResultCount() const
{
    return SearchAllDatabases() ? groupedResults_.Count() : resultTree_.RootCount();
}

void SearchTab::DatabaseOpened()
{
    // Narrowing must not be offered over results of the database closed
    // just now. Results grouped by database stay: they name their database.
    cbSearchDeleteResultsClick();
    resultSnippets_.clear(); // they belonged to the list emptied
    singleStatus_.clear();
    if (!SearchAllDatabases()) sbarSearch->clear();
    UpdateSearchButton();
}

void SearchTab::SettingsLoaded()
{
    cbSearchAllDatabases->setChecked(qd::Optionen().InAllenDatenbankenSuchen());
    cbSucheWaehrendEingabe->setChecked(qd::Optionen().SucheWaehrendEingabe());
}

void SearchTab::cbSucheWaehrendEingabeClick()
{
    qd::Optionen().SetSucheWaehrendEingabe(cbSucheWaehrendEingabe->isChecked());
    if (!cbSucheWaehrendEingabe->isChecked()) typingTimer_.stop();
}

// ---------------------------------------------------------------------------
// The search history

void SearchTab::ShowSuchverlauf()
{
    pmmSuchverlauf->clear();
    const std::vector<std::string>& entries = qd::Optionen().Suchverlauf().Entries();
    for (const std::string& entry : entries) {
        const QString query = toQt(entry);
        // A query's "&" is no accelerator.
        QAction* action = pmmSuchverlauf->addAction(QString(query).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(action, &QAction::triggered, this, [this, query] { SuchverlaufChosen(query); });
    }
    if (entries.empty()) pmmSuchverlauf->addAction(QStringLiteral("(leer)"))->setEnabled(false);
    pmmSuchverlauf->addSeparator();
    QAction* clear = named(pmmSuchverlauf->addAction(QStringLiteral("Verlauf löschen")), "miVerlaufLoeschen");
    clear->setEnabled(!entries.empty());
    connect(clear, &QAction::triggered, this, guarded(this, &SearchTab::SuchverlaufLoeschen));
    pmmSuchverlauf->popup(edSearch->mapToGlobal(QPoint(0, edSearch->height())));
}

void SearchTab::SuchverlaufChosen(const QString& query)
{
    edSearch->setText(query);
    edSearch->setFocus();
}

void SearchTab::SuchverlaufLoeschen()
{
    qd::Optionen().Suchverlauf().Clear();
    historySave_.stop();
    qd::Optionen().SaveSuchverlauf();
}

void SearchTab::RememberQuery(bool typed)
{
    const std::string query = fromQt(edSearch->text());
    qd::TSearchHistory& history = qd::Optionen().Suchverlauf();
    if (typed) history.AddTyped(query);
    else history.Add(query);
    // A history is for the next start too: a query searched for with the
    // button is kept at once; typing, which searches at every pause, is
    // kept once it rests (and when the tab goes), so the window's thread
    // does not wait for the disk at every pause. A settings file that
    // cannot be written keeps the history in memory.
    if (typed) {
        historySave_.start();
        return;
    }
    historySave_.stop();
    qd::Optionen().SaveSuchverlauf();
}

std::string SearchTab::ResultDatabase(const TVirtualNode* node) const
{
    return SearchAllDatabases() ? groupedResults_.DatabaseOf(node) : state_.CurrentDB();
}

void SearchTab::cbSearchAllDatabasesClick()
{
    qd::Optionen().SetInAllenDatenbankenSuchen(SearchAllDatabases());
    ShowResultList();
    UpdateSearchButton();
}

// The list of the search the check box chooses, with its status line and
// its offer to narrow; each list keeps its results while the other is shown.
void SearchTab::ShowResultList()
{
    if (SearchAllDatabases()) {
        vstSearchResults->ShowTree(groupedResults_.Tree(), true);
        vstSearchResults->SetHitsShown(groupedOrderByHits_);
        // Groups open unless they would make the list too long to lay out
        // at once; the caption gives each group's count.
        QAbstractItemModel* model = vstSearchResults->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex group = model->index(row, 0);
            if (model->rowCount(group) <= kOpenGroupLimit) vstSearchResults->expand(group);
        }
        vstSearchResults->SetSnippetsShown(groupedResults_.HasSnippets());
        sbarSearch->setText(groupedStatus_);
    } else {
        vstSearchResults->ShowTree(resultTree_, false);
        vstSearchResults->SetHitsShown(lastOrderByHits_);
        vstSearchResults->SetSnippetsShown(!resultSnippets_.empty());
        sbarSearch->setText(singleStatus_);
    }
    SetSearchResultColumns();
    cbSearchDeleteResultsClick();
}

void SearchTab::SetSearchResultColumns() { vstSearchResults->FitColumns(); }

const std::string* SearchTab::SnippetOf(const TVirtualNode* node) const
{
    if (SearchAllDatabases()) return groupedResults_.SnippetOf(node);
    if (!node) return nullptr;
    const auto found = resultSnippets_.find(node->Data());
    return found == resultSnippets_.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------
// The search

qd::TSearchOptions SearchTab::ChosenOptions() const
{
    qd::TSearchOptions options;
    if (cbSearchCaption->isChecked()) options.Range.Include(qd::srCaption);
    if (cbSearchBeschreibung->isChecked()) options.Range.Include(qd::srDescription);
    if (cbSearchArtikel->isChecked()) options.Range.Include(qd::srArticle);
    options.Logic = rbtnSearchNone->isChecked() ? qd::slNone : rbtnSearchOr->isChecked() ? qd::slOr : qd::slAnd;
    options.IgnoreCase = cbSearchIgnoreCase->isChecked();
    options.WholeWord = cbSearchWholeWord->isChecked();
    options.OrderByHits = cbSearchOrderByHits->isChecked();
    options.SearchText = fromQt(edSearch->text());
    return options;
}

qd::TResultMode SearchTab::ChosenMode() const
{
    if (cbSearchResults->isChecked() && cbSearchResults->isEnabled()) return qd::TResultMode::Narrow;
    if (cbSearchDeleteResults->isChecked()) return qd::TResultMode::Replace;
    return qd::TResultMode::Append;
}

void SearchTab::btnSearchClick() { StartSearch(false); }

void SearchTab::StartSearch(bool typed)
{
    typingTimer_.stop();
    if (Searching()) return;
    RememberQuery(typed);
    if (SearchAllDatabases()) {
        StartAllDatabasesSearch();
        return;
    }
    emit searchStarting();
    const qd::TSearchOptions options = ChosenOptions();
    emit searchOptionsChosen(options);
    // The hit column is there only while the last search was ordered by
    // hits; during the run it stays empty, as the run writes the hits.
    lastOrderByHits_ = options.OrderByHits;
    vstSearchResults->SetHitsShown(false);
    // The view keeps painting the list shown until the new one takes its
    // place in one reset at the end.
    databaseSearch_->Start(state_.CurrentDB(), options, ChosenMode(), articleTree_, resultTree_, resultSnippets_);
    SetSearching(true);
}

// The pause after the last keystroke: the query searched for. A search
// still under way for an older query is stopped at once; the newer one
// starts when it has, and the list shown stays until the newer one ends.
void SearchTab::TypingPaused()
{
    if (!CanSearch()) return;
    if (!Searching()) {
        StartSearch(true);
        return;
    }
    pendingTyped_ = true;
    StopSearch();
}

// After a search stopped for a newer query: the newer one starts.
bool SearchTab::StartPendingTyped()
{
    if (!pendingTyped_) return false;
    pendingTyped_ = false;
    SetSearching(false);
    if (CanSearch()) StartSearch(true);
    return true;
}

void SearchTab::DatabaseSearchFinished(bool stopped)
{
    // The list of a search stopped for a newer one is dropped; hits in
    // context belong to the list they were taken for.
    if (stopped && StartPendingTyped()) return;
    pendingTyped_ = false;
    databaseSearch_->TakeResults(resultTree_, resultSnippets_);
    vstSearchResults->SetHitsShown(lastOrderByHits_);
    vstSearchResults->SetSnippetsShown(!resultSnippets_.empty());
    SetSearching(false);
    const int count = resultTree_.RootCount();
    cbSearchResults->setEnabled(count > 0 && !cbSearchDeleteResults->isChecked());
    singleStatus_ = QStringLiteral("Treffer: %1").arg(count);
    if (stopped) singleStatus_ += QStringLiteral(" (Suche abgebrochen)");
    sbarSearch->setText(singleStatus_);
    if (count == 0) edSearch->setFocus();
    SetSearchResultColumns();
    databaseSearch_->RethrowError();
}

void SearchTab::vstSearchResultsDblClick()
{
    const TVirtualNode* result = vstSearchResults->FocusedNode();
    if (!result || !result->Data()) return;
    if (!SearchAllDatabases()) {
        emit showInArticleTree(result->Data()->ID);
        return;
    }
    // A database's node only opens and closes its group.
    if (result->Data()->Kind != qd::nkArticle) return;
    const std::string dbName = groupedResults_.DatabaseOf(result);
    if (dbName == state_.CurrentDB()) emit showInArticleTree(result->Data()->ID);
    else emit showResultOfDatabase(dbName, result->Data()->ID);
}

// ---------------------------------------------------------------------------
// The search over every database

void SearchTab::StartAllDatabasesSearch()
{
    emit searchStarting();
    qd::TSearchOptions options = ChosenOptions();
    emit searchOptionsChosen(options);
    options.Snippets = true;
    groupedOrderByHits_ = options.OrderByHits;
    // A new search builds new groups, and the list shown stays until they
    // take its place; appending and narrowing work on the groups shown,
    // which leave the list meanwhile.
    const qd::TResultMode mode = ChosenMode();
    allMode_ = mode;
    allSearch_->Start(options, mode,
                      mode == qd::TResultMode::Replace ? qd::DiscoverDatabases() : groupedResults_.Take());
    SetSearching(true);
    AllDatabasesSearchProgress(0);
}

void SearchTab::AllDatabasesSearchProgress(int percent)
{
    if (Searching()) sbarSearch->setText(QStringLiteral("Suche in allen Datenbanken: %1 %").arg(percent));
}

void SearchTab::AllDatabasesSearchFinished(bool stopped)
{
    // A new search stopped for a newer query leaves the list shown; an
    // appending or narrowing one took the groups shown, which come back.
    qd::TDatabaseResultsList groups = allSearch_->TakeGroups();
    const bool superseded = stopped && pendingTyped_;
    if (superseded && allMode_ == qd::TResultMode::Replace) {
        StartPendingTyped();
        return;
    }
    groupedResults_.Show(std::move(groups));
    const int count = groupedResults_.Count();
    groupedStatus_ = QStringLiteral("Treffer: %1").arg(count);
    if (stopped) groupedStatus_ += QStringLiteral(" (Suche abgebrochen)");
    SetSearching(false);
    if (SearchAllDatabases()) ShowResultList();
    if (StartPendingTyped()) return;
    if (count == 0) edSearch->setFocus();
}

void SearchTab::StopSearch()
{
    allSearch_->Stop();
    databaseSearch_->Stop();
}

void SearchTab::CancelAndWait()
{
    allSearch_->Stop();
    databaseSearch_->CancelAndWait();
}

void SearchTab::SetSearching(bool searching)
{
    btnSearchStop->setVisible(searching);
    cbSearchAllDatabases->setEnabled(!searching);
    UpdateSearchButton();
}

void SearchTab::SearchFor(const QString& text, bool matchCase, bool wholeWord)
{
    if (Searching()) return;
    edSearch->setText(text);
    cbSearchIgnoreCase->setChecked(!matchCase);
    cbSearchWholeWord->setChecked(wholeWord);
    // Runs whatever the button's state: the find dialog also searches with
    // every area unchecked (and then finds nothing).
    if (!text.isEmpty()) StartSearch(false);
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_SearchTab.cpp"
