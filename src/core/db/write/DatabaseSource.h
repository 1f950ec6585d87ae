// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a database file is made of, before it is written: the publisher's
// source, read from a manifest or assembled by tests and benchmarks.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/db/format/Records.h"

namespace qd {

struct SourceArticle {
    int32_t ID = 0;
    std::string Title;
    std::string Description;
    TDateTime Date = 0;
    bool Loaded = false;
    std::optional<int32_t> BodyLength; // only for articles without data; wins over Body's length
    std::vector<std::string> KeyWords;
    std::vector<int32_t> Refs;
    std::vector<TAutorInfo> Authors;
    std::vector<TVerlaufInfo> History;
    std::string Body;
    int32_t DataOffset = -1; // places the block (fixtures of unusual layouts); -1: behind the others
};

struct SourceCategory;
struct SourceRawTag {
    int32_t Tag = 0;
};
using SourceItem = std::variant<SourceArticle, std::unique_ptr<SourceCategory>, SourceRawTag>;

struct SourceCategory {
    int32_t Number = 0;
    std::string Name;
    std::string Description;
    std::vector<SourceItem> Items;
    std::optional<int32_t> ArticlesCount;      // overrides the stored count
    std::optional<int32_t> SubCategoriesCount; // overrides the stored count

    SourceCategory() = default;
    SourceCategory(const SourceCategory&) = delete;
    SourceCategory& operator=(const SourceCategory&) = delete;
    // Takes the sub-categories apart one by one: a chain of any depth needs
    // no deeper call stack.
    ~SourceCategory();
};

struct DatabaseSource {
    int32_t FormatVersion = DatabaseFormatVersion;
    int32_t Reserved = 0;
    std::string Digest; // proper order
    TDatenbankInfo Info;
    TDateTime Stand = 0;
    std::string Editorial;
    std::vector<SourceItem> Categories; // top level: categories and raw tags
    std::optional<int32_t> KategorieCount;
};

// Categories nest in a manifest no deeper than this.
constexpr int kMaxManifestDepth = 256;

// Reads a manifest (UTF-8 JSON). Throws qd::Exception with a message naming
// the field on malformed input, text that Windows-1252 cannot hold or
// categories nested deeper than kMaxManifestDepth.
DatabaseSource parseManifest(const std::string& json);
DatabaseSource loadManifestFile(const std::string& fileName);

} // namespace qd
