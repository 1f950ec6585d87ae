// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Editions of one database for the publishing tests, and running export.
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "UpdateTestSupport.h"

namespace qdtest {

inline const std::string kPublishedURL = "http://example.org/update.php";

// Three editions; each change of an article changes its date.
inline std::string edition(int number)
{
    std::vector<TestArticle> articles = {{7, "2004-02-01T12:00:00", "<p>Ein Router verbindet Netze.</p>", true},
                                         {9, "2004-02-03T08:00:00", "<b>TCP</b> ist zuverl\\u00e4ssig."},
                                         {12, "", ""},
                                         {15, "2004-02-10T00:00:00", "<p>Ein Byte hat acht Bits.</p>"}};
    std::string stand = "2004-03-01T00:00:00";
    if (number >= 2) {
        articles[0] = {7, "2004-03-15T09:00:00", "<p>Ein Router verbindet Netze, jetzt schneller.</p>", true};
        articles.insert(articles.begin(), {20, "2004-03-20T00:00:00", "<p>Neu hier.</p>", true});
        stand = "2004-04-01T00:00:00";
    }
    if (number >= 3) {
        articles[1] = {7, "2004-04-20T10:00:00", "<p>Router: der dritte Stand.</p>", true};
        articles.push_back({21, "2004-04-21T00:00:00", "<p>Noch einer.</p>"});
        stand = "2004-05-01T00:00:00";
    }
    return updateManifest("Demo", kPublishedURL, stand, articles);
}

// Builds the edition as a database file and exports it; returns the tool's result.
inline ToolResult exportEdition(const TempDir& dir, int number, const std::string& outDir,
                                const std::vector<std::string>& options = {})
{
    const std::string db = dir.file("edition" + std::to_string(number) + ".db");
    writeFile(db, buildFromJson(edition(number)));
    std::vector<std::string> args = {"export", db, outDir};
    args.insert(args.end(), options.begin(), options.end());
    return runTool(args);
}

} // namespace qdtest
