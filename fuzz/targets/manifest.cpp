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
        // article, category and keyword came from a few bytes of it.
        const std::string file = qd::buildDatabase(source);
        check(file.size() <= 1024 + 512 * size, "the database grew far beyond its manifest");
    });
}
