// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/update/ArticleFetcher.h"

#include <algorithm>

namespace qd {

TArticleFetcher::TArticleFetcher(size_t count, int connections, THttpClient& first, Fetch fetch)
    : fetch_(std::move(fetch)), first_(first), count_(count), results_(count)
{
    const auto threads = static_cast<size_t>(std::clamp<int64_t>(connections, 1, static_cast<int64_t>(count)));
    // Each thread a few results ahead: enough to keep every connection busy
    // while one answer is slow, little enough to hold in memory.
    ahead_ = 4 * threads;
    std::vector<THttpClient*> clients{&first};
    for (size_t i = 1; i < threads; ++i) {
        clients_.push_back(first.Another());
        clients_.back()->SetCancel(first.CancelFlag()); // the caller's cancel reaches every connection
        clients.push_back(clients_.back().get());
    }
    for (THttpClient* client : clients) client->SetStop(&stop_);
    try {
        for (THttpClient* client : clients) threads_.emplace_back([this, client] { work(*client); });
    } catch (...) {
        stop_ = true;
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
        first.SetStop(nullptr);
        throw;
    }
}

TArticleFetcher::~TArticleFetcher()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    first_.SetStop(nullptr); // the flag goes with this object
}

void TArticleFetcher::work(THttpClient& client)
{
    for (;;) {
        size_t item = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || nextItem_ >= count_ || nextItem_ < taken_ + ahead_; });
            if (stop_ || nextItem_ >= count_) return;
            item = nextItem_++;
        }
        TFetchedArticle result;
        try {
            result = fetch_(client, item);
        } catch (...) {
            result = TFetchedArticle();
            result.Error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            results_[item] = std::move(result);
            arrivals_.push_back(item);
        }
        changed_.notify_all();
    }
}

TFetchedArticle TArticleFetcher::Take(size_t item, const std::function<void(TFetchedArticle&)>& arrived)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Results that arrived are shown to the caller outside the lock;
        // their slots stay where they are (only the caller moves them out).
        std::vector<size_t> shown;
        shown.swap(arrivals_);
        if (!shown.empty()) {
            lock.unlock();
            for (size_t done : shown) arrived(*results_[done]);
            lock.lock();
            continue;
        }
        if (results_[item]) break;
        changed_.wait(lock, [&] { return !arrivals_.empty(); });
    }
    TFetchedArticle result = std::move(*results_[item]);
    results_[item].reset();
    taken_ = item + 1;
    lock.unlock();
    changed_.notify_all();
    return result;
}

} // namespace qd
