// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fetches the data of many articles over several connections at once: one
// thread per connection, each with its own HTTP client, takes the next
// article in list order. The caller takes the results in list order on its
// own thread and is told of every other result the moment it arrives (so a
// data block can go to its place at once); no result runs more than a few
// articles ahead of the one the caller waits for, so memory stays small.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/update/HttpClient.h"
#include "core/update/QDUpdate.h"

namespace qd {

// What fetching one article gave, decided on a fetching thread; the notices
// are sent by the caller, in article order.
struct TFetchedArticle {
    bool Ok = false;
    int64_t Position = 0; // where Block goes in the target file
    std::string Block;
    bool Written = false; // Block is in place already
    std::vector<std::pair<TUpdateMessage, UpdateArgs>> Notices;
    std::exception_ptr Error; // a failure that is no notice: raised again by the caller
};

class TArticleFetcher {
public:
    // Fetches item i (0..count-1) with a client; runs on a fetching thread.
    using Fetch = std::function<TFetchedArticle(THttpClient& client, size_t item)>;

    // connections threads; the first uses first (a client whose connection
    // is open already), the others clients of their own made by first.
    TArticleFetcher(size_t count, int connections, THttpClient& first, Fetch fetch);
    // Cancels the requests under way and waits for the threads.
    ~TArticleFetcher();
    TArticleFetcher(const TArticleFetcher&) = delete;
    TArticleFetcher& operator=(const TArticleFetcher&) = delete;

    // The result of item, which must be the next one not taken yet. While it
    // waits, arrived sees each other result once, as it arrives (it may
    // write its block and mark it Written).
    TFetchedArticle Take(size_t item, const std::function<void(TFetchedArticle&)>& arrived);

private:
    void work(THttpClient& client);

    Fetch fetch_;
    THttpClient& first_;
    size_t count_;
    size_t ahead_; // items fetched beyond the one waited for
    std::vector<std::optional<TFetchedArticle>> results_;
    std::vector<size_t> arrivals_; // finished items not yet shown to the caller
    size_t nextItem_ = 0;          // the next item a thread takes
    size_t taken_ = 0;             // items the caller has taken
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<THttpClient>> clients_;
    std::vector<std::thread> threads_;
};

} // namespace qd
