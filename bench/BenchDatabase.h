#pragma once
// Large synthetic databases for the benchmarks, built with the core's writer.
#include <string>

#include "core/db/write/DatabaseSource.h"

namespace qdbench {

struct BenchDatabaseShape {
    int articles = 100000;
    int distinctKeyWords = 20000;
    int keyWordsPerArticle = 3;
    int articlesPerCategory = 1000; // stays below the 2000 limit
    size_t bodyBytes = 0;           // average HTML body size; 0: no bodies
    unsigned seed = 42;
};

// German-looking article texts; bodies are HTML with tags, entities and words.
qd::DatabaseSource makeBenchSource(const BenchDatabaseShape& shape);

// Writes the database once into the system's temp directory and returns its
// path; later calls with the same shape reuse the file.
std::string benchDatabaseFile(const BenchDatabaseShape& shape);

} // namespace qdbench
