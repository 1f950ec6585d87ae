// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateConsole.h"

#include <iostream>

#include "ToolCommand.h"
#include "core/text/DateTime.h"
#include "core/update/DatabaseFile.h"
#include "core/update/UpdateLog.h"

namespace qdtool {

// What the notices of one database's run said.
struct UpdateConsole::RunState {
    // Lets runUpdate tell "nothing newer" from a failed check, since CheckForUpdates returns false
    // for both.
    bool noUpdates = false;
    // Set by the finished notice; applyHeader takes its result from it.
    bool finished = false;
};

UpdateConsole::UpdateConsole(std::ostream& out, qd::HttpSettings settings)
    : out_(out), settings_(std::move(settings)), formats_(qd::LocaleFormats::fromSystem())
{
}

void UpdateConsole::PrintNotice(qd::TUpdateMessage notice, const qd::UpdateArgs& args, const std::string& dbName)
{
    for (const qd::TUpdateLogRow& row :
         qd::UpdateMessageRows(notice, args, dbName, qd::nowDateTime(), formats_, settings_))
        out_ << terminalText(row.Text) << "\n";
    // Shows each notice at once, even when the output goes to a buffered file or pipe.
    out_.flush();
}

void UpdateConsole::PrintProxyInfo() { PrintNotice(qd::umProxyInfo, {}, ""); }

void UpdateConsole::attach(qd::TQDUpdate& update, RunState& state, const std::string& fallbackName)
{
    // The handler holds state by reference and this as a pointer, so both must outlive the
    // client's last notice; fallbackName is copied.
    update.OnMessage = [this, &state, fallbackName](qd::TQDUpdate& sender, qd::TUpdateMessage notice,
                                                    const qd::UpdateArgs& args) {
        if (notice == qd::umNoUpdates) state.noUpdates = true;
        if (notice == qd::umUpdateFinished) state.finished = true;
        if (notice == qd::umAlreadyInstalled) // the log has no row for it; a run from cron needs one
            out_ << terminalText("[" + sender.DatabaseName() + "] " + qd::UpdateNoticeLine(notice, args)) << "\n";
        // As long as the client knows no name, the rows carry the fallback: the database name for
        // an update, the address for an install.
        PrintNotice(notice, args, sender.DatabaseName().empty() ? fallbackName : sender.DatabaseName());
    };
}

bool UpdateConsole::applyHeader(qd::TQDUpdate& update, RunState& state, const std::string& digest, bool fetchArticles)
{
    if (!update.DownloadHeader(digest)) return false;
    update.ApplyUpdate(fetchArticles);
    // The finished notice arrives through the handler while ApplyUpdate runs, so attach must have
    // been called before.
    return state.finished;
}

bool UpdateConsole::UpdateDatabase(const std::string& name, const std::string& updateURL, bool fetchArticles)
{
    const bool done = runUpdate(name, updateURL, fetchArticles);
    // Whatever failed, the new file never took the installed one's place.
    if (!done) out_ << terminalText(qd::UpdateUnchangedRow(name, false).Text) << std::endl;
    return done;
}

bool UpdateConsole::runUpdate(const std::string& name, const std::string& updateURL, bool fetchArticles)
{
    // Declared ahead of the client, so it is destroyed after it and the handler's reference stays
    // valid.
    RunState state;
    try {
        qd::TQDUpdate update(name, settings_);
        update.UpdateURL = updateURL;
        // Declared after update and so destroyed before it, on an early return or an exception
        // too, while the client it was given still exists.
        const qd::TUpdateLeftovers tidy(update);
        attach(update, state, name);
        qd::TDateTime newDate = 0;
        std::string digest;
        // Having no newer edition counts as success here; a check that failed for another reason
        // leaves noUpdates false.
        if (!update.CheckForUpdates(newDate, digest)) return state.noUpdates;
        return applyHeader(update, state, digest, fetchArticles);
    } catch (const qd::Exception& e) {
        // An exception ends as an error row and a false result, after which UpdateDatabase adds
        // its row about the unchanged database.
        PrintNotice(qd::umError, {std::string(e.what())}, name);
        return false;
    }
}

bool UpdateConsole::InstallDatabase(const std::string& updateURL, bool fetchArticles, std::string& installedName)
{
    RunState state;
    try {
        qd::TQDUpdate update("", settings_);
        update.UpdateURL = updateURL;
        const qd::TUpdateLeftovers tidy(update);
        attach(update, state, updateURL);
        qd::TDateTime newDate = 0;
        std::string digest;
        // Unlike in runUpdate, "no updates" is no success here, since nothing was put in place.
        if (!update.CheckForUpdates(newDate, digest)) return false;
        const bool done = applyHeader(update, state, digest, fetchArticles);
        // Filled even when the installation did not finish, so the caller can name the database.
        // An exception skips this line and leaves installedName as the caller passed it.
        installedName = update.DatabaseName();
        return done;
    } catch (const qd::Exception& e) {
        PrintNotice(qd::umError, {std::string(e.what())}, installedName.empty() ? updateURL : installedName);
        return false;
    }
}

} // namespace qdtool
