#pragma once
// Writes database files: frame, index, editorial, category tree and, unless
// only the header is wanted, the article data blocks.
#include <string>

#include "core/db/write/DatabaseSource.h"

namespace qd {

struct WriteOptions {
    bool HeaderOnly = false; // no data blocks: what a publisher's server sends
};

// The complete file as bytes.
std::string buildDatabase(const DatabaseSource& source, const WriteOptions& options = {});
// Writes the file through a temporary and a rename, so a reader never sees half a file.
void writeDatabaseFile(const DatabaseSource& source, const std::string& fileName, const WriteOptions& options = {});

// One data block (references, authors, history, body) as stored.
std::string encodeDataBlock(const std::vector<int32_t>& refs, const std::vector<TAutorInfo>& authors,
                            const std::vector<TVerlaufInfo>& history, const std::string& body);

} // namespace qd
