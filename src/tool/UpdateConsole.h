// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The non-interactive runs of "update" and "install": drive the update client
// through its sequences and print every notice as the rows of the update log.
#include <iosfwd>
#include <string>

#include "core/text/DateTime.h"
#include "core/update/QDUpdate.h"

namespace qdtool {

class UpdateConsole {
public:
    UpdateConsole(std::ostream& out, qd::HttpSettings settings);

    // The proxy rows that open every run.
    void PrintProxyInfo();
    // Sequence 1 for an installed database; true when it is up to date afterwards.
    bool UpdateDatabase(const std::string& name, const std::string& updateURL, bool fetchArticles);
    // Sequence 2 for the address of a publisher's update script; true when
    // the database was put in place. installedName receives the server's name.
    bool InstallDatabase(const std::string& updateURL, bool fetchArticles, std::string& installedName);
    // Rows for a failure outside the client (a notice 5 or 13 of our own).
    void PrintNotice(qd::TUpdateMessage notice, const qd::UpdateArgs& args, const std::string& dbName);

private:
    struct RunState;
    bool runUpdate(const std::string& name, const std::string& updateURL, bool fetchArticles);
    void attach(qd::TQDUpdate& update, RunState& state, const std::string& fallbackName);
    bool applyHeader(qd::TQDUpdate& update, RunState& state, const std::string& digest, bool fetchArticles);

    std::ostream& out_;
    qd::HttpSettings settings_;
    qd::LocaleFormats formats_;
};

} // namespace qdtool
