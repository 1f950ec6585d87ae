// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tab "Suchen" (tsSearch): the query with its areas, logic and options,
// the result list vstSearchResults and the hit count. The matching and the
// filling of the list are the core's search driver, run by DatabaseSearch
// for the open database and by AllDatabasesSearch over every database; this
// tab maps the controls onto their options, starts and stops them, shows
// their lists and keeps the controls' states.
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "core/db/tree/VirtualTree.h"
#include "core/search/Search.h"
#include "core/search/SearchDriver.h"
#include "models/GroupedResultTree.h"

class AllDatabasesSearch;
class DatabaseSearch;
class NodeTreeView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class ViewerState;

class SearchTab : public QWidget {
    Q_OBJECT
public:
    // Searches articleTree into resultTree, in the database the state names.
    SearchTab(const ViewerState& state, qd::TVirtualTree& articleTree, qd::TVirtualTree& resultTree, QWidget* parent);
    ~SearchTab() override;

    // The result list's view, for the main window's wiring of clicks and popups.
    NodeTreeView* Results() const { return vstSearchResults; }
    // The query as typed.
    QString SearchText() const;
    // The database a node of the result list belongs to: the open one, or
    // with "In allen Datenbanken suchen" the one of the node's group.
    std::string ResultDatabase(const qd::TVirtualNode* node) const;
    // True while a search runs (of the open database or over every one).
    bool Searching() const;
    // Stops the search soon; what it found so far is listed.
    void StopSearch();
    // Stops the search and waits for it: the trees it reads are about to go.
    void CancelAndWait();
    // "Suchen" is enabled exactly when a search can run.
    void UpdateSearchButton();
    // The tab came to the front: the query gets the focus.
    void Activated();
    // Another database was opened and the result list emptied.
    void DatabaseOpened();
    // The settings were read: the tab takes over what it keeps there.
    void SettingsLoaded();
    // Runs the search of the find dialog: its text and options, whatever the
    // state of the button; an empty text only fills in the query.
    void SearchFor(const QString& text, bool matchCase, bool wholeWord);

signals:
    // A search is about to run; the page shown is no longer the current article.
    void searchStarting();
    // The options of the search that runs, for marking its terms in pages.
    void searchOptionsChosen(const qd::TSearchOptions& options);
    // The result's article is wanted in the article tree.
    void showInArticleTree(int32_t id);
    // A result of another database than the open one is to be shown, with
    // the search's hits marked.
    void showResultOfDatabase(const std::string& dbName, int32_t id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void edSearchChange();
    void SuchbereichClick();
    void cbSearchDeleteResultsClick();
    void btnSearchClick();
    void vstSearchResultsDblClick();
    void cbSearchAllDatabasesClick();
    void cbSucheWaehrendEingabeClick();

private:
    void createQueryPanel();
    bool CanSearch() const;
    bool SearchAllDatabases() const;
    void SetSearchResultColumns();
    qd::TSearchOptions ChosenOptions() const;
    qd::TResultMode ChosenMode() const;
    int ShownResultCount() const;
    void ShowResultList();
    const std::string* SnippetOf(const qd::TVirtualNode* node) const;
    void StartAllDatabasesSearch();
    void AllDatabasesSearchProgress(int percent);
    void AllDatabasesSearchFinished(bool stopped);
    void SetSearching(bool searching);
    void DatabaseSearchFinished(bool stopped);
    void StartSearch(bool typed);
    void TypingPaused();
    bool StartPendingTyped();
    void ShowSuchverlauf();
    void SuchverlaufChosen(const QString& query);
    void SuchverlaufLoeschen();
    void RememberQuery(bool typed);

    const ViewerState& state_;
    qd::TVirtualTree& articleTree_;
    qd::TVirtualTree& resultTree_;
    qd::TSnippetTable resultSnippets_; // of resultTree_
    // With "In allen Datenbanken suchen": the results grouped by database,
    // and the search that fills them.
    GroupedResultTree groupedResults_;
    std::unique_ptr<AllDatabasesSearch> allSearch_;
    bool lastOrderByHits_ = false;    // the last search of the open database ordered by hits
    bool groupedOrderByHits_ = false; // the last search over every database ordered by hits
    QString singleStatus_;            // the status line of each list while the other is shown
    QString groupedStatus_;
    // The search of the open database.
    std::unique_ptr<DatabaseSearch> databaseSearch_;
    // Search as one types: the pause after the last keystroke, and a
    // search waiting for the older one to stop.
    QTimer typingTimer_;
    bool pendingTyped_ = false;
    QTimer historySave_; // a typed query's history not yet written
    qd::TResultMode allMode_ = qd::TResultMode::Replace;

    QWidget* pnSearch;
    QGroupBox* gbSearchQuery;
    QLineEdit* edSearch;
    QPushButton* btnSearch;
    QPushButton* btnSearchStop;
    QCheckBox* cbSearchAllDatabases;
    QCheckBox* cbSucheWaehrendEingabe;
    QToolButton* sbtnSuchverlauf;
    QMenu* pmmSuchverlauf;
    QGroupBox* gbSearchRange;
    QCheckBox* cbSearchCaption;
    QCheckBox* cbSearchBeschreibung;
    QCheckBox* cbSearchArtikel;
    QGroupBox* gbLogik;
    QRadioButton* rbtnSearchNone;
    QRadioButton* rbtnSearchOr;
    QRadioButton* rbtnSearchAnd;
    QGroupBox* gbSearchOptions;
    QCheckBox* cbSearchIgnoreCase;
    QCheckBox* cbSearchWholeWord;
    QCheckBox* cbSearchOrderByHits;
    QCheckBox* cbSearchResults;
    QCheckBox* cbSearchDeleteResults;
    NodeTreeView* vstSearchResults;
    QLabel* sbarSearch;
};
