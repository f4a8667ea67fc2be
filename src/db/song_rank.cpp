/*
 * Computes bm25 scores inside the FTS5 scan and skips the row length for rows that cannot reach
 * the requested page. The first call of a query builds a RankState and attaches it to the query;
 * later calls reuse it, and its heap of best scores sets the bar for the rows that follow. A
 * connection has the SQL function only if register_for_new_connections ran before it was opened.
 */
#include "db/song_rank.hpp"

#include "db/bm25.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <vector>

namespace orlenta::song_rank {
namespace {

// The formula of SQLite's bm25(), operation for operation, so that the scores are the same doubles.
using bm25::b;
using bm25::k1;

struct RankState {
    std::vector<double> idf;
    std::vector<double> freq;
    // Unweighted hits per phrase, kept beside the weighted freq because the length bound needs
    // real token counts.
    std::vector<int> hits;
    double avgdl = 0;
    std::int64_t page = 0;
    // The best `page` scores so far as magnitudes (scores are negated sums), smallest on top.
    std::priority_queue<double, std::vector<double>, std::greater<double>> best;
    sqlite3_int64 last_rowid = 0;
    bool any_row = false;
};

int load_state(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_value* page, RankState** out) {
    auto* state = static_cast<RankState*>(api->xGetAuxdata(fts, 0));
    if (state) {
        *out = state;
        return SQLITE_OK;
    }
    auto owned = std::make_unique<RankState>();
    owned->page = std::max<sqlite3_int64>(0, sqlite3_value_int64(page));
    int rc = bm25::query_stats(api, fts, owned->idf, owned->avgdl);
    if (rc != SQLITE_OK) return rc;
    owned->freq.resize(owned->idf.size());
    owned->hits.resize(owned->idf.size());
    // xSetAuxdata runs the deleter itself when it fails, so ownership is given up before the call
    // and the error path frees nothing.
    state = owned.release();
    rc = api->xSetAuxdata(fts, state, [](void* p) { delete static_cast<RankState*>(p); });
    if (rc != SQLITE_OK) return rc;
    *out = state;
    return SQLITE_OK;
}

double score_for_length(const RankState& state, double D) {
    double score = 0.0;
    for (std::size_t i = 0; i < state.freq.size(); ++i) {
        // With D equal to avgdl the length factor is 1, so a phrase with freq 2 adds idf * 2 * (k1
        // + 1) / (2 + k1).
        score += state.idf[i] * ((state.freq[i] * (k1 + 1.0)) / (state.freq[i] + k1 * (1 - b + b * D / state.avgdl)));
    }
    return score;
}

void song_rank_function(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1) {
        sqlite3_result_error(ctx, "song_rank: the page size is missing", -1);
        return;
    }
    RankState* state = nullptr;
    int rc = load_state(api, fts, argv[0], &state);
    int instances = 0;
    if (rc == SQLITE_OK) {
        std::fill(state->freq.begin(), state->freq.end(), 0.0);
        std::fill(state->hits.begin(), state->hits.end(), 0);
        rc = api->xInstCount(fts, &instances);
    }
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK) {
            // argv[0] is the page size, so column c has its weight in argv[c + 1]; a column
            // without one counts 1.0.
            double w = (argc - 1 > column) ? sqlite3_value_double(argv[column + 1]) : 1.0;
            state->freq[static_cast<std::size_t>(phrase)] += w;
            ++state->hits[static_cast<std::size_t>(phrase)];
        }
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    auto rowid = api->xRowid(fts);
    // A row ranked twice in succession must enter the heap once: with page 2, pushing 9 twice
    // would fill it and shut out a row scoring 5.
    bool counted = state->any_row && rowid == state->last_rowid;
    bool full = state->page > 0 && static_cast<std::int64_t>(state->best.size()) >= state->page;
    if (full && !counted) {
        // Every hit is a token of the row, so the row is at least that long; a shorter row
        // scores higher. When even that bound cannot beat the page, the exact length is not needed.
        int shortest = *std::max_element(state->hits.begin(), state->hits.end());
        double bound = score_for_length(*state, (double)shortest);
        // Say page is 2 and the heap holds 5 and 3: a bound of 2.5 returns -2.5, which sorts after
        // -3. A bound of exactly 3 goes on to the exact score, since a later sort key may decide
        // the tie.
        if (bound < state->best.top()) {
            sqlite3_result_double(ctx, -1.0 * bound);
            return;
        }
    }
    int length = 0;
    rc = api->xColumnSize(fts, -1, &length);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    double score = score_for_length(*state, (double)length);
    if (state->page > 0 && !counted) {
        state->best.push(score);
        if (static_cast<std::int64_t>(state->best.size()) > state->page) state->best.pop();
    }
    state->last_rowid = rowid;
    state->any_row = true;
    sqlite3_result_double(ctx, -1.0 * score);
}

int install(sqlite3* db, char**, const sqlite3_api_routines*) {
    fts5_api* api = bm25::fts5_api_of(db);
    // Without FTS5 there is nothing to register, and opening the connection still succeeds.
    if (!api) return SQLITE_OK;
    api->xCreateFunction(api, "song_rank", nullptr, song_rank_function, nullptr);
    return SQLITE_OK;
}

}  // namespace

void register_for_new_connections() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install));
    });
}

}  // namespace orlenta::song_rank
