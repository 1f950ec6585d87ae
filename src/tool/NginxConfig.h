// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The nginx server block that answers the update protocol from an export:
// a map on the query string picks the answer file, everything else is 404,
// and the feedback post goes to a collector (quilldex-tool serve --feedback-only).
#include <string>

namespace qdtool {

struct NginxSite {
    std::string Listen = "127.0.0.1:8080"; // ADDR:PORT
    std::string Location = "/update.php";  // the path of the update address
    std::string FeedbackBackend;           // ADDR:PORT of the collector; empty: feedback posts get 404
};

// Throws UsageError naming the option when a value is not of its form.
void checkNginxSite(const NginxSite& site);

// Whether nginx can be given this absolute directory as it is.
bool isServableRoot(const std::string& path);

// The configuration for the http context: the map and the server block,
// serving the files below `root` (an absolute path).
std::string nginxServerBlock(const NginxSite& site, const std::string& root, const std::string& databaseName);

} // namespace qdtool
