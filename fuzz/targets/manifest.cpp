// SPDX-License-Identifier: GPL-3.0-or-later
// The manifest "quilldex-tool build" reads: JSON from the publisher's
// files, turned into a database source and written as a database file.
#include "FuzzSupport.h"
#include "core/db/write/DatabaseSource.h"
#include "core/db/write/DatabaseWriter.h"

QD_FUZZ_TARGET("manifest")
{
    using namespace qdfuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);
    guarded([&] {
        const qd::DatabaseSource source = qd::parseManifest(text);
        // What the writer makes of it is bounded by the manifest: every
        // article, category and keyword came from a few bytes of it. A
        // block placed with "data_offset" may lie anywhere the publisher
        // wants: such a manifest is written without its data.
        qd::WriteOptions options;
        options.HeaderOnly = text.find("data_offset") != std::string::npos;
        const std::string file = qd::buildDatabase(source, options);
        check(file.size() <= 1024 + 512 * size, "the database grew far beyond its manifest");
    });
}
