#pragma once

#include <sqlite3.h>

#include <vector>

// What SQLite's bm25() reads once per query, for FTS5 rank functions that reproduce its scores.
namespace orlenta::bm25 {

// bm25()'s constants, so that the scores are the same doubles.
inline constexpr double k1 = 1.2;
inline constexpr double b = 0.75;

// One idf per query phrase (floored at 1e-6 as bm25() does) and the average row length in tokens.
// Returns an SQLite result code.
int query_stats(const Fts5ExtensionApi* api, Fts5Context* fts, std::vector<double>& idf, double& avgdl);

// The connection's FTS5 interface for adding functions, or null when it has none (before version 2).
fts5_api* fts5_api_of(sqlite3* db);

}  // namespace orlenta::bm25
