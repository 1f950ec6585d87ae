// How far a header's own structure reaches, followed while it is inflated.
#include <gtest/gtest.h>

#include <cstring>

#include "core/update/HeaderShape.h"
#include "support/TestSupport.h"

using qd::THeaderShape;

namespace {

// The limit handed to each THeaderShape built here; 1 << 20 is 1048576.
constexpr int64_t kMaxEditorial = 1 << 20;

// A header with nested, empty and keyworded categories, as a server sends it.
std::string header()
{
    std::string empties;
    // Each entry brings its own leading comma and follows Alles, so the header ends up with 5001
    // top-level categories.
    for (int i = 0; i < 5000; ++i) empties += R"(,{"category": {"name": "Leer", "items": []}})";
    return qdtest::buildFromJson(
        R"({"format_version": 101, "info": {"DBName": "Demo"}, "stand": "2004-03-01T00:00:00",
            "editorial": "<p>Hallo</p>", "categories": [{"category": {"name": "Alles", "description": "alles",
            "items": [{"category": {"name": "Unter", "items": [{"article": {"id": 3, "title": "A",
            "keywords": ["x", "y"], "body": "a"}}]}}, {"article": {"id": 9, "title": "B", "body": "b"}}]}})" +
            empties + "]}",
        true);
}

bool takesWhole(const std::string& bytes, size_t piece)
{
    // Gives up at the first refused piece. Complete is asked as well, because a header that merely
    // stops early may have had no piece refused. The piece size must not be 0, or the loop would
    // never advance.
    THeaderShape shape(kMaxEditorial);
    for (size_t at = 0; at < bytes.size(); at += piece)
        if (!shape.Take(std::string_view(bytes).substr(at, piece))) return false;
    return shape.Complete();
}

int32_t int32At(const std::string& bytes, size_t offset)
{
    // memcpy is used because an offset such as 41 need not be aligned for an int32_t. The caller
    // must leave 4 bytes from the offset on.
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The string is taken by value, so a patched copy comes back and the sound header stays as it was
// for the next case.
std::string withInt(std::string bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}

} // namespace

TEST(HeaderShape, ASoundHeaderPassesInPiecesOfAnySize)
{
    const std::string h = header();
    // Pieces of 1 byte split multi-byte numbers over several Take calls, so the shape has to carry
    // its state from one call to the next.
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}, h.size()})
        EXPECT_TRUE(takesWhole(h, piece)) << piece;
}

TEST(HeaderShape, WhatTheStructureDoesNotHoldIsRefused)
{
    const std::string h = header();
    // The count 5002 is one above the 1 + 5000 top-level categories that header builds.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut short", h.substr(0, h.size() - 1)},
        {"a byte behind it", h + "x"},
        {"data start behind the tree", withInt(h, 45, static_cast<int32_t>(h.size()) + 1)},
        {"data start near 2^31", withInt(h, 45, INT32_MAX)},
        {"tree start behind the editorial", withInt(h, 41, int32At(h, 41) + 4)},
        {"one top-level category more", withInt(h, 536, 5002)},
        {"a head of zeros", std::string(h.size(), '\0')},
    };
    for (const auto& c : cases) EXPECT_FALSE(takesWhole(c.bytes, 4096)) << c.name;
}
