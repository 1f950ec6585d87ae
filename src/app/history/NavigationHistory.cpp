// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/NavigationHistory.h"

#include <QAction>
#include <QMenu>

#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "common/ViewerState.h"
#include "core/settings/Options.h"

NavigationHistory::NavigationHistory(const ViewerState& state, QAction* back, QAction* forward, QMenu* backMenu,
                                     QMenu* forwardMenu, QObject* parent)
    : QObject(parent), state_(state), acArticleDec(back), acArticleInc(forward), pmmArticleHistoryDec(backMenu),
      pmmArticleHistoryInc(forwardMenu)
{
    connect(acArticleDec, &QAction::triggered, this, guarded(this, &NavigationHistory::acArticleDecExecute));
    connect(acArticleInc, &QAction::triggered, this, guarded(this, &NavigationHistory::acArticleIncExecute));
}

void NavigationHistory::Clear() { History.Clear(); }

void NavigationHistory::AddToHistory(const std::string& title, const std::string& dbName, int32_t id)
{
    History.Visit({title, dbName, id});
    // Read after Visit, because the hint and the menus are built around the position of the entry
    // just recorded.
    const int index = History.ItemIndex;
    // A single entry has nothing behind it; from two on, index - 1 names the entry for the back
    // hint.
    acArticleDec->setEnabled(History.Count() > 1);
    acArticleInc->setEnabled(false);
    acArticleInc->setToolTip(QString());
    if (acArticleDec->isEnabled()) acArticleDec->setToolTip(toQt(History.Items(index - 1).Text()));
    FillHistoryMenus(index);
}

void NavigationHistory::acArticleDecExecute() { StepHistory(-1); }

void NavigationHistory::acArticleIncExecute() { StepHistory(+1); }

void NavigationHistory::StepHistory(int delta)
{
    // While articles are being fetched nothing can be shown, so the history
    // does not move either (the page and the current article stay together).
    if (state_.Busy()) return;
    const int index = History.ItemIndex + delta;
    // A step past either end does nothing: with 3 entries and ItemIndex 2, a delta of +1 gives 3
    // and returns here.
    if (index < 0 || index >= History.Count()) return;
    History.ItemIndex = index;
    // The buttons and menus follow the index even when showing fails.
    struct Follow {
        NavigationHistory* history;
        int index;
        // Runs on normal return and during unwinding, so after the receivers of entryWanted, and
        // uses the index of this step rather than whatever ItemIndex holds by then.
        ~Follow() { history->UpdateHistoryActions(index); }
    } follow{this, index};
    // A copy, so the entry stays intact if a receiver changes the history while the signal is
    // delivered.
    const qd::TArticleHistoryEntry entry = History.Items(index);
    emit entryWanted(entry);
}

// Enabling comes first because the hints look up a neighbour only for an enabled action. With 3
// entries, index 0 disables back, index 2 disables forward and index 1 leaves both enabled.
void NavigationHistory::UpdateHistoryActions(int index)
{
    acArticleDec->setEnabled(index > 0);
    acArticleInc->setEnabled(index < History.Count() - 1);
    acArticleDec->setToolTip(acArticleDec->isEnabled() ? toQt(History.Items(index - 1).Text()) : QString());
    acArticleInc->setToolTip(acArticleInc->isEnabled() ? toQt(History.Items(index + 1).Text()) : QString());
    FillHistoryMenus(index);
}

void NavigationHistory::FillHistoryMenus(int index)
{
    const int max = qd::Optionen().MaxHistoryCount();
    auto fill = [this](QMenu* menu, const std::vector<int>& indexes, void (NavigationHistory::*click)(int)) {
        // The entry that was clicked may be the one emitting right now.
        for (QAction* item : menu->actions()) {
            menu->removeAction(item);
            item->deleteLater();
        }
        for (int k : indexes) {
            QAction* item = menu->addAction(menuText(toQt(History.Items(k).Text())));
            item->setData(k);
            // The position k is fixed when the menu is filled, so a change of the list or of the
            // index calls for a refill.
            connect(item, &QAction::triggered, this, guarded([this, click, k] { (this->*click)(k); }));
        }
    };
    fill(pmmArticleHistoryDec, History.BackMenuIndexes(index, max), &NavigationHistory::HistoryBackItemClick);
    fill(pmmArticleHistoryInc, History.ForwardMenuIndexes(index, max), &NavigationHistory::HistoryForwardItemClick);
}

void NavigationHistory::HistoryBackItemClick(int tag)
{
    // Placed one past the wanted entry so that the ordinary back step lands on it: choosing 2
    // while at 5 sets 3, and the step of -1 gives 2.
    History.ItemIndex = tag + 1;
    acArticleDecExecute();
}

void NavigationHistory::HistoryForwardItemClick(int tag)
{
    // The mirror case: choosing 4 while at 1 sets 3, and the step of +1 gives 4.
    History.ItemIndex = tag - 1;
    acArticleIncExecute();
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_NavigationHistory.cpp"
