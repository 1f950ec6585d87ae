// SPDX-License-Identifier: GPL-3.0-or-later
// Fetching over several connections: the fetcher's threads take the
// articles in list order while the caller takes the results in that order.
// The input decides the number of articles and connections and, per
// article, what its fetch gives (a block, a notice, a failure) and how long
// it takes, so the threads finish in every order. Checked: each result
// reaches the caller as its own, in order, shown at most once before it is
// taken, and no thread runs further ahead than the fetcher allows.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "FuzzSupport.h"
#include "core/update/ArticleFetcher.h"

namespace {

struct Plan {
    uint8_t kind = 0;  // 0: a block, 1: a notice only, 2: raises, 3: a block already in place
    uint8_t delay = 0; // in microseconds
};

qd::TFetchedArticle fetched(size_t item, const Plan& plan)
{
    std::this_thread::sleep_for(std::chrono::microseconds(plan.delay));
    qd::TFetchedArticle result;
    switch (plan.kind % 4) {
    case 2: throw qd::ESocketError("Verbindung abgebrochen");
    case 1: result.Notices.emplace_back(qd::TUpdateMessage{}, qd::UpdateArgs{}); break;
    default:
        result.Ok = true;
        result.Position = static_cast<int64_t>(item);
        result.Block = std::to_string(item);
        result.Written = plan.kind % 4 == 3;
    }
    return result;
}

} // namespace

QD_FUZZ_TARGET("multi-fetch")
{
    using namespace qdfuzz;
    InputReader input(data, size);
    const size_t count = input.byte() % 48;
    const int connections = 1 + input.byte() % 6;
    const size_t stopAt = input.byte(); // the caller gives up after this many (when fewer than count)
    std::vector<Plan> plans(count);
    for (Plan& plan : plans) plan = {input.byte(), static_cast<uint8_t>(input.byte() % 64)};
    if (count == 0) return;

    // The fetcher's own limit: never more than four results per connection
    // beyond the one the caller waits for.
    const size_t threads = std::min<size_t>(static_cast<size_t>(connections), count);
    const size_t ahead = 4 * threads;
    std::atomic<size_t> taken{0};
    std::mutex seenLock;
    std::vector<int> fetchedTimes(count, 0);

    qd::HttpSettings settings;
    ScriptedHttpClient first([](const std::string&) -> std::string { return {}; }, settings);
    std::vector<int> shown(count, 0);
    {
        qd::TArticleFetcher fetcher(count, connections, first,
                                    [&](qd::THttpClient&, size_t item) -> qd::TFetchedArticle {
                                        check(item < count, "a thread took an item beyond the list");
                                        check(item <= taken.load() + ahead, "a thread ran too far ahead");
                                        {
                                            const std::lock_guard lock(seenLock);
                                            check(++fetchedTimes[item] == 1, "an item was fetched twice");
                                        }
                                        return fetched(item, plans[item]);
                                    });
        const size_t last = stopAt < count ? stopAt : count;
        for (size_t item = 0; item < last; ++item) {
            qd::TFetchedArticle result = fetcher.Take(item, [&](qd::TFetchedArticle& other) {
                if (!other.Ok) return;
                const auto index = static_cast<size_t>(other.Position);
                check(index >= item && index < count, "a result was shown that was taken before");
                check(++shown[index] == 1, "a result was shown twice");
            });
            const Plan& plan = plans[item];
            if (plan.kind % 4 == 2) {
                check(result.Error != nullptr && !result.Ok, "a failed fetch came back without its error");
            } else if (plan.kind % 4 == 1) {
                check(!result.Ok && result.Notices.size() == 1 && !result.Error, "a notice came back altered");
            } else {
                check(result.Ok && result.Block == std::to_string(item), "a result reached another item");
                check(result.Written == (plan.kind % 4 == 3), "a result's state changed on the way");
            }
            taken = item + 1;
        }
        // Leaving early ends the fetcher with threads still at work: its
        // destructor stops and joins them.
    }
}
