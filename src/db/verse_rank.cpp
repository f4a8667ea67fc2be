/*
 * Computes BM25 scores for full-text matches with row lengths taken from memory. install gives
 * each new connection with FTS5 its own LengthCache and registers the SQL function on it. On a
 * query's first scored row, load_state gathers the phrase statistics, refreshes the cache and
 * attaches a RankState to the query; later rows reuse it. A row whose length is not cached gets it
 * from FTS5 instead, so the cache affects speed and not which rows can be scored.
 */
#include "db/verse_rank.hpp"

#include "db/bm25.hpp"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orlenta::verse_rank {
namespace {

// The formula of SQLite's bm25(), operation for operation, so that the scores are the same doubles.
using bm25::b;
using bm25::k1;

// Row lengths by rowid, for one connection. Valid while neither this connection nor another
// one has changed the database since it was read.
struct LengthCache {
    // -1 means nothing usable is loaded; refresh never accepts a negative version as a match.
    std::int64_t data_version = -1;
    std::int64_t total_changes = -1;
    std::vector<std::uint32_t> lengths;  // by rowid; rows past the end have no entry
};

// Lives for one full-text query. idf and freq have one entry per phrase, and freq is scratch space
// refilled for each row. `lengths` is borrowed from the connection's cache; null sends the lookup
// to FTS5.
struct RankState {
    std::vector<double> idf;
    std::vector<double> freq;
    double avgdl = 0;
    const std::vector<std::uint32_t>* lengths = nullptr;
};

// Reads SQLite's big-endian varint: seven bits per byte, high bit set while more follow, and a
// full eight bits in the ninth byte. The bytes 0x81 0x00 give 1, then (1 << 7) | 0 = 128. `size`
// stops a short blob from being read past its end.
std::uint64_t read_varint(const unsigned char* p, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size && i < 9; ++i) {
        if (i == 8) return (value << 8) | p[i];
        value = (value << 7) | (p[i] & 0x7F);
        if (!(p[i] & 0x80)) break;
    }
    return value;
}

std::int64_t single_integer(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// Brings the cache up to date; false when the lengths could not be read (bm25's own lookup is
// used then).
bool refresh(sqlite3* db, LengthCache& cache) {
    // Both numbers are needed: data_version moves when another connection commits, total_changes
    // when this one changes rows.
    auto version = single_integer(db, "PRAGMA data_version");
    auto changes = sqlite3_total_changes64(db);
    if (version == cache.data_version && changes == cache.total_changes && version >= 0) return true;
    cache.lengths.clear();
    // Marks the cache as unloaded first, so a failure below makes the next call read again.
    cache.data_version = -1;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, sz FROM bible_fts_docsize", -1, &stmt, nullptr) != SQLITE_OK) return false;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto id = sqlite3_column_int64(stmt, 0);
        if (id < 0 || id > 100'000'000) continue;  // such rows take bm25's own lookup
        auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 1));
        int size = sqlite3_column_bytes(stmt, 1);
        // Gaps are filled with UINT32_MAX, the mark for no entry. If the first id is 5, the vector
        // grows to 6 and slots 0 to 4 carry the mark.
        if (static_cast<std::size_t>(id) >= cache.lengths.size()) cache.lengths.resize(static_cast<std::size_t>(id) + 1, UINT32_MAX);
        // The blob holds one varint per column; with a single column the first one is the whole
        // row length.
        cache.lengths[static_cast<std::size_t>(id)] = blob ? static_cast<std::uint32_t>(read_varint(blob, size)) : 0;
    }
    sqlite3_finalize(stmt);
    // An ending other than SQLITE_DONE means a partial read, which is thrown away.
    if (rc != SQLITE_DONE) {
        cache.lengths.clear();
        return false;
    }
    cache.data_version = version;
    cache.total_changes = changes;
    return true;
}

int load_state(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, RankState** out) {
    if (auto* state = static_cast<RankState*>(api->xGetAuxdata(fts, 0))) {
        *out = state;
        return SQLITE_OK;
    }
    auto owned = std::make_unique<RankState>();
    int rc = bm25::query_stats(api, fts, owned->idf, owned->avgdl);
    if (rc != SQLITE_OK) return rc;
    owned->freq.resize(owned->idf.size());
    auto* cache = static_cast<LengthCache*>(api->xUserData(fts));
    if (cache && refresh(sqlite3_context_db_handle(ctx), *cache)) owned->lengths = &cache->lengths;
    auto* state = owned.release();
    // FTS5 owns the state from here and runs the deleter even when this call fails, so the error
    // path must not free it.
    rc = api->xSetAuxdata(fts, state, [](void* p) { delete static_cast<RankState*>(p); });
    if (rc != SQLITE_OK) return rc;
    *out = state;
    return SQLITE_OK;
}

void verse_rank_function(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int, sqlite3_value**) {
    RankState* state = nullptr;
    int rc = load_state(api, fts, ctx, &state);
    int instances = 0;
    if (rc == SQLITE_OK) {
        // The counts of the previous row are still in the buffer and would add to this one.
        std::fill(state->freq.begin(), state->freq.end(), 0.0);
        rc = api->xInstCount(fts, &instances);
    }
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK) state->freq[static_cast<std::size_t>(phrase)] += 1.0;
    }
    int length = 0;
    if (rc == SQLITE_OK) {
        auto rowid = api->xRowid(fts);
        const auto* lengths = state->lengths;
        if (lengths && rowid >= 0 && static_cast<std::size_t>(rowid) < lengths->size() &&
            (*lengths)[static_cast<std::size_t>(rowid)] != UINT32_MAX)
            length = static_cast<int>((*lengths)[static_cast<std::size_t>(rowid)]);
        else
            rc = api->xColumnSize(fts, -1, &length);
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    double D = (double)length;
    double score = 0.0;
    // For a phrase with idf 2.0 found once in a row of average length, D / avgdl is 1, so both the
    // numerator and the denominator are k1 + 1 and the phrase adds 2.0.
    for (std::size_t i = 0; i < state->freq.size(); ++i)
        score += state->idf[i] * ((state->freq[i] * (k1 + 1.0)) / (state->freq[i] + k1 * (1 - b + b * D / state->avgdl)));
    // Negated as in bm25(), so that ascending order puts the best match first.
    sqlite3_result_double(ctx, -1.0 * score);
}

int install(sqlite3* db, char**, const sqlite3_api_routines*) {
    fts5_api* api = bm25::fts5_api_of(db);
    // Without FTS5 the connection still opens, just without this function.
    if (!api) return SQLITE_OK;
    // One cache per connection, freed when the connection closes.
    api->xCreateFunction(api, "verse_rank", new LengthCache, verse_rank_function,
                         [](void* p) { delete static_cast<LengthCache*>(p); });
    return SQLITE_OK;
}

}  // namespace

void register_for_new_connections() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install)); });
}

}  // namespace orlenta::verse_rank
