// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared test fixtures: temporary directories and databases built from small
// manifests through the core's writer.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "core/db/format/FileOps.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/text/Cp1252.h"

namespace qdtest {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
public:
    TempDir()
    {
        // Two random numbers in the name keep test processes running at the same time out of each
        // other's directories.
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("quilldex-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        // With an error code remove_all reports a failure without throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends in a slash so that a name can be appended directly, as installDatabase does.
    std::string path() const { return path_.string() + "/"; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object; the variable
// is back as it was (or unset) afterwards.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const char* value) : name_(name)
    {
        // The old value is copied before setenv, because the pointer from getenv may not survive
        // the change.
        if (const char* old = std::getenv(name)) saved_ = old;
        ::setenv(name, value, 1);
    }
    // Overrides of the same variable have to end in reverse order, as nested scopes do, or an
    // outer value would be put back too early.
    ~EnvironmentOverride()
    {
        if (saved_) ::setenv(name_.c_str(), saved_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    std::string name_;
    // Empty optional means the variable was not set, which is different from set to an empty
    // string.
    std::optional<std::string> saved_;
};

// The four bytes of v as the stores and records write an integer (least
// significant first), for building files by hand.
inline std::string int32(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

inline void writeFile(const std::string& fileName, const std::string& bytes)
{
    // Creates missing parent directories, so callers can name a file in a database folder that
    // does not exist yet.
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path());
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& fileName)
{
    // A file that cannot be read gives an empty string, the same as an empty file; a test that
    // expects empty content does not prove that the file exists.
    auto content = qd::readWholeFile(fileName);
    return content ? *content : std::string();
}

// Builds the database bytes of a manifest given as JSON text.
inline std::string buildFromJson(const std::string& json, bool headerOnly = false)
{
    qd::WriteOptions options;
    options.HeaderOnly = headerOnly;
    return qd::buildDatabase(qd::parseManifest(json), options);
}

// Installs the manifest as programDir/<name>/Articles.db.
inline void installDatabase(const std::string& programDir, const std::string& name, const std::string& json)
{
    // programDir must end in a slash, since the name is appended as it is.
    writeFile(programDir + name + "/Articles.db", buildFromJson(json));
}

// A small database "Demo": two top-level categories, a sub-category, five
// articles (one not loaded), keywords, references, authors and history.
inline std::string demoManifest(const std::string& name = "Demo")
{
    return R"({
  "digest": "0123456789abcdefFEDCBA9876543210",
  "info": {"DBName": ")" +
           name + R"(", "Beschreibung": "Testdatenbank", "Herausgeber": "Verlag",
           "Mail": "verlag@example.org", "Homepage": "http://example.org/",
           "UpdateURL": "http://127.0.0.1:1/update.php", "OnlineURL": "http://example.org/artikel/"},
  "stand": "2004-03-01T00:00:00",
  "editorial": "<p>Willkommen</p>",
  "categories": [
    {"category": {"number": 1, "name": "Netzwerk", "description": "Alles über Netze", "items": [
      {"article": {"id": 7, "title": "Router", "description": "Wege finden", "date": "2004-02-01T12:00:00",
                   "loaded": true, "keywords": ["Netz", "Hardware"], "refs": [9, 7, 42],
                   "authors": [{"name": "Anna Muster", "mail": "anna@example.org", "homepage": "http://anna.example.org/"}],
                   "history": [{"date": "2004-01-15T00:00:00", "comment": "Erstfassung"}],
                   "body": "<p>Ein Router verbindet Netze.</p>"}},
      {"category": {"number": 2, "name": "Protokolle", "description": "", "items": [
        {"article": {"id": 9, "title": "TCP", "description": "Verbindungen", "date": 38000.5,
                     "loaded": true, "keywords": ["Netz"], "body": "<b>TCP</b> ist zuverlässig."}},
        {"article": {"id": 3, "title": "UDP", "description": "Datagramme", "loaded": false, "body_length": 120,
                     "keywords": ["netz"]}}
      ]}}
    ]}},
    {"category": {"number": 3, "name": "Grundlagen", "items": [
      {"article": {"id": 12, "title": "Bits", "description": "Nullen und Einsen", "loaded": true, "body": ""}},
      {"article": {"id": 15, "title": "Bytes", "description": "Acht Bits", "loaded": true,
                   "keywords": ["Hardware"], "body": "<p>Ein Byte hat acht Bits.</p>"}}
    ]}}
  ]
})";
}

} // namespace qdtest
