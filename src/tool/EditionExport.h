// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Publishes an edition as static files for an ordinary web server. Each
// export goes into a directory of its own below OUTDIR; the symbolic link
// OUTDIR/current is switched to it with one rename, so every request sees one
// whole edition. The edition before it stays for requests under way; older
// ones are removed.
#include <string>

#include "Edition.h"
#include "NginxConfig.h"

namespace qdtool {

// The files of one edition, below its directory.
inline constexpr const char* kCheckFile = "check";      // the two lines of the edition check
inline constexpr const char* kNameFile = "name";        // the database name
inline constexpr const char* kHeaderFile = "header.z";  // the zlib-compressed header
inline constexpr const char* kArticlesDir = "articles"; // one answer per article id
// Beside the editions.
inline constexpr const char* kCurrentLink = "current";
inline constexpr const char* kNginxFile = "nginx.conf";

struct ExportResult {
    std::string Edition;  // the directory name of the new edition
    std::string Previous; // the one it replaced; empty for the first export
};

// Throws qd::Exception with the system's reason; the edition served until
// then stays current when anything fails.
ExportResult exportEdition(const Edition& edition, const std::string& outDir, const NginxSite& site);

} // namespace qdtool
