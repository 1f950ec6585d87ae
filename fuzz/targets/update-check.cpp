// SPDX-License-Identifier: GPL-3.0-or-later
// The answer to the update check: whether a newer edition exists, its date
// and its header's digest, for an installed database or one not installed
// yet. Input: a mode byte (bit 0: no database installed), then the answer.
#include "FuzzSupport.h"
#include "core/update/QDUpdate.h"
#include "core/update/Routines.h"

QD_FUZZ_TARGET("update-check")
{
    using namespace qdfuzz;
    Workspace& ws = Workspace::get();
    ws.reset();
    InputReader input(data, size);
    const bool installed = !(input.byte() & 1);
    if (installed) writeFile(ws.databaseFile("Demo", "Articles.db"), demoDatabase());
    const std::string answer(input.rest());
    auto http = std::make_unique<ScriptedHttpClient>([&](const std::string&) { return answer; });
    guarded([&] {
        qd::TQDUpdate update(installed ? "Demo" : "", std::move(http));
        update.UpdateURL = "http://127.0.0.1:1/update.php";
        qd::TDateTime newDate = 0;
        std::string digest;
        if (update.CheckForUpdates(newDate, digest)) {
            // Only a later edition is an update, and its digest is the answer's second line.
            check(qd::DateToUnixSeconds(newDate) > qd::DateToUnixSeconds(update.DatabaseDate()),
                  "an edition no later than the installed one counts as an update");
            check(answer.find(digest) != std::string::npos, "the digest is not the answer's");
        }
    });
}
