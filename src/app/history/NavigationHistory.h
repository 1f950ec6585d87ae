#pragma once
// The navigation history: every article shown, the back and forward
// commands (acArticleDec, acArticleInc) with their hints, and their
// drop-down menus listing the nearest entries. Going back and then showing
// a new article drops the entries ahead, as a web browser does.
#include <QObject>
#include <string>

#include "core/db/store/ArticleHistoryList.h"

class QAction;
class QMenu;
class ViewerState;

class NavigationHistory : public QObject {
    Q_OBJECT
public:
    // Drives the two actions and fills the two menus; owns none of them.
    NavigationHistory(const ViewerState& state, QAction* back, QAction* forward, QMenu* backMenu,
                      QMenu* forwardMenu, QObject* parent);

    const qd::TQDArticleHistoryList& Entries() const { return History; }
    void Clear();
    // The article title of the database dbName was shown.
    void AddToHistory(const std::string& title, const std::string& dbName, int32_t id);

signals:
    // Back or forward reached the entry: it is to be shown. The actions and
    // menus follow the step also when showing fails.
    void entryWanted(const qd::TArticleHistoryEntry& entry);

private slots:
    void acArticleDecExecute();
    void acArticleIncExecute();

private:
    void StepHistory(int delta);
    void UpdateHistoryActions(int index);
    void FillHistoryMenus(int index);
    void HistoryBackItemClick(int tag);
    void HistoryForwardItemClick(int tag);

    const ViewerState& state_;
    qd::TQDArticleHistoryList History;
    QAction* acArticleDec;
    QAction* acArticleInc;
    QMenu* pmmArticleHistoryDec;
    QMenu* pmmArticleHistoryInc;
};
