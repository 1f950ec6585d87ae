#pragma once
// One edition of a database as the update protocol hands it out: the answer
// to the edition check, the database name, the zlib-compressed header and
// one answer per article that carries data. The update service serves it
// from memory; export writes it to files for an ordinary web server.
#include <cstdint>
#include <unordered_map>
#include <memory>
#include <string>

#include "core/db/write/DatabaseSource.h"
#include "core/db/format/Records.h"

namespace qdtool {

struct Edition {
    std::string Name;
    qd::TDateTime Stand = 0;
    std::string Header;     // the inflated header: the file up to its data region
    std::string Compressed; // what the header request answers
    std::string Digest;     // MD5 of Header, lowercase hex
    std::unordered_map<int32_t, std::string> Articles; // id -> the article-data answer

    // The two lines of the edition check: the edition date in Unix seconds and the digest.
    std::string CheckAnswer() const;

    // What to do with an article whose data block cannot be read.
    enum class Damage {
        Skip, // serve the rest (a test server keeps going)
        Stop, // throw the reader's message (a publication must be whole)
    };
    // Damage::Stop also refuses another format version and a database name
    // that cannot be a directory name.
    static std::shared_ptr<const Edition> FromSource(const qd::DatabaseSource& source, Damage damage);
    static std::shared_ptr<const Edition> FromDatabaseFile(const std::string& fileName, Damage damage);
    // SOURCE of the command line: a ".json" manifest or a database file.
    static std::shared_ptr<const Edition> FromPath(const std::string& source, Damage damage);
};

} // namespace qdtool
