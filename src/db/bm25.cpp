/*
 * Gathers the figures behind FTS5's bm25() scores, counting each phrase's rows through a callback,
 * and fetches the interface that rank functions are registered with.
 */
#include "db/bm25.hpp"

#include <cmath>
#include <cstddef>

namespace orlenta::bm25 {
namespace {

int count_hit(const Fts5ExtensionApi*, Fts5Context*, void* user) {
    ++*static_cast<sqlite3_int64*>(user);
    return SQLITE_OK;
}

}  // namespace

int query_stats(const Fts5ExtensionApi* api, Fts5Context* fts, std::vector<double>& idf, double& avgdl) {
    int phrases = api->xPhraseCount(fts);
    idf.assign(static_cast<std::size_t>(phrases), 0.0);
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc == SQLITE_OK) avgdl = (double)tokens / (double)rows;
    for (int i = 0; rc == SQLITE_OK && i < phrases; ++i) {
        sqlite3_int64 hits = 0;
        rc = api->xQueryPhrase(fts, i, &hits, count_hit);
        if (rc == SQLITE_OK) {
            // A phrase found in 60 of 100 rows gives ln(40.5 / 60.5), which is negative; the floor
            // keeps such a common phrase from counting against a row.
            double value = std::log((rows - hits + 0.5) / (hits + 0.5));
            if (value <= 0.0) value = 1e-6;
            idf[static_cast<std::size_t>(i)] = value;
        }
    }
    return rc;
}

fts5_api* fts5_api_of(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) != SQLITE_OK) return nullptr;
    // fts5() writes its interface through this pointer, and only when the type string matches
    // exactly; otherwise api stays null.
    sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return api && api->iVersion >= 2 ? api : nullptr;
}

}  // namespace orlenta::bm25
