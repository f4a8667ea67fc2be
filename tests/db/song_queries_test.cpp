/*
 * Compares the repository's song list and search with plain SQL statements built here, over a
 * generated library of 450 songs, and then checks edge cases on small libraries with known
 * contents. Both sides are turned into JSON text, so a difference in row order, snippet or rank
 * fails as well as a missing row. The reference functions repeat the repository's defaults, caps
 * and sort orders, so a change to one of those has to be made on both sides. The song_rank SQL
 * function is checked against SQLite's bm25 directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "db/song_queries.hpp"
#include "db/song_repo.hpp"
#include "domain/fts_match.hpp"
#include "song_fixture.hpp"

namespace orlenta {
namespace {

using testing::simple_song;
using Lines = std::vector<std::string>;

// The list statement in its plainest form, one statement per request: the reference that the
// two-step list must agree with row for row.
std::vector<SongListRow> reference_list(db::Connection& conn, const SongQuery& q) {
    // No match expression comes back for a text without letters or digits, such as "¿?". The
    // statement then reads songs alone, and the snippet is NULL.
    auto match = q.text ? fts::build_match_expression(*q.text) : std::nullopt;
    // The tag is trimmed, so "  navidad " filters by "navidad", while a tag of blanks only stays
    // unset and filters nothing.
    std::optional<std::string> tag;
    if (q.tag && q.tag->find_first_not_of(" \t\n") != std::string::npos)
        tag = q.tag->substr(q.tag->find_first_not_of(" \t\n"), q.tag->find_last_not_of(" \t\n") - q.tag->find_first_not_of(" \t\n") + 1);
    // Counts the placeholders written so far, so that optional conditions keep the numbering
    // dense. With a text and a tag, ?1 is the match, ?2 the tag, ?3 the limit and ?4 the offset;
    // with neither, the limit is ?1 and the offset ?2.
    int p = 0;
    std::string where;
    if (match) where = "WHERE songs_fts MATCH ?" + std::to_string(++p);
    if (tag)
        where += (where.empty() ? "WHERE " : " AND ") +
                 std::string("EXISTS (SELECT 1 FROM song_tags t WHERE t.song_id = s.id AND t.tag = ?") + std::to_string(++p) + ")";
    std::string order;
    // bm25 gives better matches smaller values, so ascending order puts them first, with the title
    // deciding ties. Relevance without a match has nothing to rank and falls back to the title.
    // "author IS NULL" is 0 or 1, which puts songs without an author last.
    switch (q.sort) {
    case SongSort::Relevance: order = match ? "bm25(songs_fts, 10.0, 5.0, 2.0, 1.0, 3.0, 2.0), s.title COLLATE NOCASE" : "s.title COLLATE NOCASE"; break;
    case SongSort::Title: order = "s.title COLLATE NOCASE"; break;
    case SongSort::Recent: order = "s.updated_at DESC, s.id DESC"; break;
    case SongSort::Author: order = "s.author IS NULL, s.author COLLATE NOCASE, s.title COLLATE NOCASE"; break;
    }
    // The inner ORDER BY feeds the tags to group_concat in sorted order. They are joined by
    // character 31, the unit separator that split_unit_separated cuts at, so a tag may contain
    // commas or spaces. A song without tags gives NULL.
    std::string sql = "SELECT s.id, s.title, s.author, s.ccli, s.musical_key, s.bpm, s.updated_at,\n"
                      "(SELECT group_concat(tag, char(31)) FROM (SELECT tag FROM song_tags WHERE song_id = s.id ORDER BY tag)),\n";
    // Columns count from 0, so 3 is the fourth, which holds the lyrics. The excerpt is at most 10
    // tokens long, with matched words in brackets.
    sql += match ? "snippet(songs_fts, 3, '[', ']', '…', 10)\n" : "NULL\n";
    sql += "FROM " + std::string(match ? "songs_fts JOIN songs s ON s.id = songs_fts.rowid" : "songs s") + " " + where;
    sql += " ORDER BY " + order + " LIMIT ?" + std::to_string(p + 1) + " OFFSET ?" + std::to_string(p + 2);
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt.has_value()) << sql;
    // Values are bound in the order in which p numbered the placeholders: match, tag, limit,
    // offset. Changing one order without the other would bind values to the wrong conditions.
    int n = 0;
    if (match) stmt->bind(++n, *match);
    if (tag) stmt->bind(++n, *tag);
    // No limit means 200 and anything above 500 is cut to 500, while an explicit 0 stays 0 and
    // gives no rows.
    stmt->bind(++n, static_cast<std::int64_t>(std::min<std::uint32_t>(q.limit.value_or(200), 500)));
    stmt->bind(++n, static_cast<std::int64_t>(q.offset.value_or(0)));
    std::vector<SongListRow> rows;
    while (*stmt->step()) {
        SongListRow r;
        r.id = stmt->int64(0);
        r.title = stmt->text(1);
        r.author = stmt->opt_text(2);
        r.ccli = stmt->opt_text(3);
        r.key = stmt->opt_text(4);
        if (auto bpm = stmt->opt_int64(5)) r.bpm = static_cast<std::uint16_t>(*bpm);
        r.updated_at = stmt->int64(6);
        r.tags = split_unit_separated(stmt->opt_text(7));
        r.snippet = stmt->opt_text(8);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<SongSearchHit> reference_search(db::Connection& conn, std::string_view text, std::uint32_t limit) {
    auto match = fts::build_match_expression(text);
    // Unlike the list, which shows every song when there is nothing to match, a search without
    // words finds nothing.
    if (!match) return {};
    auto stmt = conn.prepare(
        "SELECT s.id, s.title, s.author,\nsnippet(songs_fts, 3, '[', ']', '…', 10) AS snip,\n"
        "bm25(songs_fts, 10.0, 5.0, 2.0, 1.0, 3.0, 2.0) AS rank\nFROM songs_fts JOIN songs s ON s.id = songs_fts.rowid\n"
        "WHERE songs_fts MATCH ?1\nORDER BY rank LIMIT ?2");
    // The cap here is 200, lower than the 500 of the list. "rank" in the ORDER BY is the bm25
    // column of this SELECT, so the best hits come first.
    stmt->bind(1, *match).bind(2, static_cast<std::int64_t>(std::min<std::uint32_t>(limit, 200)));
    std::vector<SongSearchHit> hits;
    while (*stmt->step()) hits.push_back({stmt->int64(0), stmt->text(1), stmt->opt_text(2), stmt->text(3), stmt->real(4)});
    return hits;
}

// Turns rows into indented JSON, which compares all serialised fields at once and lets a failed
// assertion show readable rows. T needs a conversion to Json.
template <class T>
std::string dump(const std::vector<T>& rows) {
    Json json = Json::array();
    for (const auto& row : rows) json.push_back(row);
    return json.dump(1);
}

// GoogleTest builds a new fixture object for each test, so every TEST_F starts with its own
// freshly filled library.
class SongQueries : public ::testing::Test {
protected:
    void SetUp() override {
        // 450 songs with distinct titles, shared words, ties in updated_at, some without author.
        const Lines words = {"cristo", "rey", "canción", "gracia", "santo", "digno", "amor", "luz", "vida", "gloria",
                             "aleluya", "cordero", "reina", "cristal", "alma", "paz"};
        // Spellings that differ only in ASCII case, such as "Adoración" and "adoración", count as
        // the same tag; "ADORACIÓN" is another one, because Ó and ó are not folded.
        const Lines tags = {"Navidad", "NAVIDAD", "Adoración", "adoración", "ADORACIÓN", "Himnos", "b", "A"};
        // The fixed seed repeats the same choices on every run, so a failure can be reproduced.
        std::mt19937 rng(11);
        for (int i = 0; i < 450; ++i) {
            NewSong song;
            song.title = words[rng() % words.size()] + " " + words[rng() % words.size()] + " " + std::to_string(i);
            // Every third song, starting with 0, has no author: 150 of the 450. ListPagesAndOrders
            // relies on the 300 that remain.
            if (i % 3) song.authors = {"Autor " + std::to_string(rng() % 7)};
            if (i % 5 == 0) song.ccli = std::to_string(1000 + i);
            if (i % 4 == 0) song.bpm = static_cast<std::uint16_t>(60 + i % 100);
            for (int b = 0; b < 3; ++b) {
                Lines lines;
                for (int l = 0; l < 3; ++l) lines.push_back(words[rng() % words.size()] + " " + words[rng() % words.size()]);
                // The blocks become verse 1, chorus 2 and verse 3, so no two share a kind and
                // number and none has to be renumbered.
                song.blocks.push_back({b == 1 ? BlockKind::Chorus : BlockKind::Verse, static_cast<std::uint16_t>(b + 1), lines});
            }
            for (std::size_t t = 0; t < tags.size(); ++t)
                if (rng() % 4 == 0) song.tags.push_back(tags[t]);
            ASSERT_TRUE(song_repo::upsert_song(lib.conn, std::nullopt, song).has_value());
        }
        // Replaces the times set while storing by 40 distinct values. With 450 songs many must
        // share one, which puts the id tie-break of the Recent order to work.
        ASSERT_TRUE(lib.conn.exec("UPDATE songs SET updated_at = 1700000000 + id % 40").has_value());
    }
    testing::SongLibrary lib;
};

TEST_F(SongQueries, ListAgreesWithThePlainStatement) {
    std::vector<std::optional<std::string>> texts = {std::nullopt, "", "¿?", "cri", "c", "cristo rey", "cancion", "zzz"};
    std::vector<std::optional<std::string>> tags = {std::nullopt, "  navidad ", " ", "Adoración", "ADORACIÓN", "nada"};
    // Each pair is a limit and an offset: the defaults, a limit of zero, one above the cap, an
    // offset near the end, and a small page from the middle of the list.
    std::vector<std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>> pages = {
        {std::nullopt, std::nullopt}, {0, std::nullopt}, {1000, std::nullopt}, {std::nullopt, 400}, {7, 3}};
    for (const auto& text : texts)
        for (const auto& tag : tags)
            for (auto sort : {SongSort::Relevance, SongSort::Title, SongSort::Recent, SongSort::Author})
                for (const auto& [limit, offset] : pages) {
                    SongQuery q{text, tag, sort, limit, offset};
                    auto rows = song_repo::list_songs(lib.conn, q);
                    ASSERT_TRUE(rows.has_value()) << rows.error().message;
                    // The texts are compared in order, so both statements must break ties the same
                    // way and cut the page at the same row.
                    ASSERT_EQ(dump(*rows), dump(reference_list(lib.conn, q)))
                        << text.value_or("-") << " / " << tag.value_or("-") << " / " << Json(sort).dump();
                }
}

TEST_F(SongQueries, ListPagesAndOrders) {
    auto list = [&](SongQuery q) { return *song_repo::list_songs(lib.conn, q); };
    // 200 is the default page. A limit of 1000 is cut to 500, which still covers all 450 songs,
    // and offset 400 leaves the last 50. An offset past the end is an empty list, not an error.
    EXPECT_EQ(list({}).size(), 200u);
    EXPECT_EQ(list({.limit = 1000}).size(), 450u);
    EXPECT_TRUE(list({.limit = 0}).empty());
    EXPECT_EQ(list({.offset = 400}).size(), 50u);
    EXPECT_TRUE(list({.offset = 4000}).empty());

    auto recent = list({.sort = SongSort::Recent, .limit = 500});
    for (std::size_t i = 1; i < recent.size(); ++i) {
        ASSERT_GE(recent[i - 1].updated_at, recent[i].updated_at);
        // Songs with equal times must come with the higher id first, otherwise their order could
        // change between pages.
        if (recent[i - 1].updated_at == recent[i].updated_at) {
            ASSERT_GT(recent[i - 1].id, recent[i].id);
        }
    }
    auto by_author = list({.sort = SongSort::Author, .limit = 500});
    // Finds the first song without an author and then requires that all songs after it lack one
    // too, so the two groups cannot mix. The boundary lies at 300, the number of songs given an
    // author in SetUp.
    auto first_null = std::find_if(by_author.begin(), by_author.end(), [](auto& r) { return !r.author; });
    EXPECT_TRUE(std::all_of(first_null, by_author.end(), [](auto& r) { return !r.author; }));
    EXPECT_EQ(first_null - by_author.begin(), 300);

    for (const auto& row : list({.text = "cristo rey", .limit = 500})) {
        ASSERT_TRUE(row.snippet.has_value());
        EXPECT_NE(row.snippet->find('['), std::string::npos);
    }
    // The text has no searchable word, so songs are listed without a match and have no snippet to
    // show.
    for (const auto& row : list({.text = "¿?"})) EXPECT_FALSE(row.snippet.has_value());
}

TEST_F(SongQueries, SearchAgreesWithThePlainStatement) {
    for (std::string text : {"c", "cr", "cri", "cristo", "cristo rey", "cancion", "ALMA paz luz", "zzz"}) {
        // 1000 is above the search cap, so even a short prefix such as "c" may return no more than
        // 200 hits.
        for (std::uint32_t limit : {1u, 50u, 1000u}) {
            auto hits = song_repo::search_songs(lib.conn, text, limit);
            ASSERT_TRUE(hits.has_value());
            EXPECT_EQ(dump(*hits), dump(reference_search(lib.conn, text, limit))) << text;
            EXPECT_LE(hits->size(), 200u);
        }
    }
    EXPECT_TRUE(song_repo::search_songs(lib.conn, "  ", 10)->empty());
}

// song_rank takes the page size as its second argument and may give a row a substitute value
// instead of its bm25. That is allowed only if the substitute is worse than every rank on the
// page, so that sorting by it still yields the right page.
TEST_F(SongQueries, PageRankIsBm25ForThePageAndWorseElsewhere) {
    for (const char* match : {R"("c"*)", R"("cri"*)", R"("a"* AND "l"*)"}) {
        for (int page : {1, 5, 40}) {
            auto stmt = lib.conn.prepare(
                "SELECT song_rank(songs_fts, ?2, 10.0, 5.0, 2.0, 1.0, 3.0, 2.0), bm25(songs_fts, 10.0, 5.0, 2.0, 1.0, 3.0, 2.0)"
                " FROM songs_fts WHERE songs_fts MATCH ?1");
            ASSERT_TRUE(stmt.has_value()) << stmt.error().message;
            stmt->bind(1, match).bind(2, page);
            std::vector<double> exact;
            std::vector<std::pair<double, double>> ranked;
            while (*stmt->step()) {
                ranked.emplace_back(stmt->real(0), stmt->real(1));
                exact.push_back(stmt->real(1));
            }
            // Ascending order puts the best rank first, so for a page of 5 the worst rank still on
            // it is exact[4].
            std::sort(exact.begin(), exact.end());
            // More matches than the page holds are needed, or no row would lie outside it to be
            // tested.
            ASSERT_GT(exact.size(), static_cast<std::size_t>(page));
            double worst_in_page = exact[static_cast<std::size_t>(page) - 1];
            int skipped = 0;
            for (auto [rank, bm25] : ranked) {
                // Exact comparison of doubles is meant here: a row that was fully ranked must
                // carry the very value bm25 returns.
                if (rank == bm25) continue;
                ++skipped;
                EXPECT_GT(rank, worst_in_page) << match;
            }
            // On pages of 1 and 5 at least one row must have received a substitute, which proves
            // that the shortcut is taken. For 40 this is not required.
            if (page < 40) {
                EXPECT_GT(skipped, 0) << match << " " << page;
            }
        }
    }
}

TEST(SongQueryEdges, TagsWordsAndCounts) {
    testing::SongLibrary lib;
    // Stores a song with one verse and returns its id; dereferencing the result assumes that the
    // write succeeds.
    auto tagged = [&](std::string title, Lines tags, Lines lines) {
        auto song = simple_song(std::move(title), {{BlockKind::Verse, 1, std::move(lines)}});
        song.tags = std::move(tags);
        return *song_repo::upsert_song(lib.conn, std::nullopt, song);
    };
    auto ab = tagged("Uno", {"b", "A"}, {"Canción de cristo"});
    tagged("Dos", {"Adoración"}, {"uno dos tres cuatro cinco seis siete ocho nueve diez once doce"});
    tagged("Tres", {"Adoración", "NAVIDAD"}, {"x"});
    tagged("Cuatro", {"Adoración"}, {"y"});
    tagged("Cinco", {"adoración"}, {"z"});
    tagged("Seis", {"ADORACIÓN"}, {"w"});

    // The search word has no accent, yet it finds "Canción" and the snippet keeps the original
    // spelling.
    auto rows = *song_repo::list_songs(lib.conn, {.text = "cancion"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, ab);
    EXPECT_EQ(rows[0].tags, (Lines{"A", "b"}));
    EXPECT_EQ(rows[0].snippet, "[Canción] de cristo");
    EXPECT_EQ(song_repo::list_songs(lib.conn, {.tag = " Navidad "})->size(), 1u);
    // Thirteen words: the thirteenth is not part of the match.
    EXPECT_EQ(song_repo::search_songs(lib.conn, "uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece", 50)->size(), 1u);

    // Full-text syntax in the text is only ever part of quoted words.
    for (const char* text : {"\"Canción", "NEAR(canción de", "lyrics:canción", "canción OR x AND", "-canción", "^canción*", "'", "(("}) {
        auto listed = song_repo::list_songs(lib.conn, {.text = text, .sort = SongSort::Relevance});
        ASSERT_TRUE(listed.has_value()) << text << ": " << listed.error().message;
        ASSERT_TRUE(song_repo::search_songs(lib.conn, text, 10).has_value()) << text;
    }
    // Taken as a column filter this would find "Uno". As plain words it also asks for "lyrics",
    // which no song contains. NEAR in the next line is a word in the same way.
    EXPECT_EQ(song_repo::list_songs(lib.conn, {.text = "lyrics:canción"})->size(), 0u);
    EXPECT_EQ(song_repo::list_songs(lib.conn, {.text = "NEAR(canción de"})->size(), 0u);
    // The minus excludes nothing: both "canción" and "de" are required, and "Uno" has both.
    EXPECT_EQ(song_repo::search_songs(lib.conn, "\"canción\" -de", 10)->size(), 1u);

    // A text without letters or digits lists every song and finds none, apostrophes included.
    for (const char* text : {"", "!!", "'", "''''", "' '"}) {
        EXPECT_EQ(song_repo::list_songs(lib.conn, {.text = text})->size(), 6u) << text;
        EXPECT_EQ(song_repo::search_songs(lib.conn, text, 10)->size(), 0u) << text;
    }

    auto counts = *song_repo::list_tag_counts(lib.conn);
    std::vector<std::pair<std::string, std::int64_t>> seen;
    for (auto& c : counts) seen.emplace_back(c.tag, c.songs);
    // Six songs carry eight tags, which fold into five rows: A, b, NAVIDAD and the two forms of
    // Adoración that differ in Ó and ó.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], (std::pair<std::string, std::int64_t>{"A", 1}));
    // Ó sorts before ó byte-wise; Adoración three times and adoración once make one row.
    EXPECT_EQ(seen[1], (std::pair<std::string, std::int64_t>{"ADORACIÓN", 1}));
    // Only the count is checked, three songs plus one, not which of the two spellings stands for
    // the group.
    EXPECT_EQ(seen[2].second, 4);
    EXPECT_EQ(seen[3].first, "b");
    EXPECT_EQ(*song_repo::count_songs(lib.conn), 6);
}

TEST(SongTags, UnitSeparatedTextSplitsBackIntoTheList) {
    // No text means no tags, which is what group_concat yields for a song without any.
    EXPECT_EQ(split_unit_separated(std::nullopt), Lines{});
    EXPECT_EQ(split_unit_separated("a"), Lines{"a"});
    // An empty piece between two separators is kept. The literal is split before "b" because b is
    // a hex digit and would otherwise become part of the \x1f escape.
    EXPECT_EQ(split_unit_separated(std::string("a\x1f\x1f" "b")), (Lines{"a", "", "b"}));
}

// A library may still hold a song stored before songs had a size limit; its snippet is taken
// from the start of its lyrics. Songs with few matches keep SQLite's own snippet.
TEST(SongQueryEdges, ASongWithThousandsOfMatchesGetsASnippetFromItsStart) {
    testing::SongLibrary lib;
    Lines lines;
    for (int i = 0; i < 20000; ++i) lines.push_back("linea " + std::to_string(i) + " de la canción.");
    auto huge = *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Enorme", {{BlockKind::Verse, 1, lines}}));
    auto small = *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Breve", {{BlockKind::Verse, 1, {"Otra linea"}}}));
    // The expected start is ten words long: "linea 0 de la canción" and "linea 1 de la canción"
    // have five each. Keying by id leaves the order of the two hits open.
    const std::map<std::int64_t, std::string> snippets = {{huge, "[linea] 0 de la canción.\n[linea] 1 de la canción…"},
                                                          {small, "Otra [linea]"}};
    auto hits = *song_repo::search_songs(lib.conn, "linea", 50);
    ASSERT_EQ(hits.size(), 2u);
    for (const auto& hit : hits) EXPECT_EQ(hit.snippet, snippets.at(hit.id));
    // "Breve" has "linea" but neither "de" nor "la", so only the huge song remains, with each of
    // the three words marked.
    auto rows = *song_repo::list_songs(lib.conn, {.text = "de la linea"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].snippet, "[linea] 0 [de] [la] canción.\n[linea] 1 [de] [la] canción…");
    // Matches only further on than the start: the start, unmarked.
    rows = *song_repo::list_songs(lib.conn, {.text = "19999"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].snippet, "linea 0 de la canción.\nlinea 1 de la canción…");
}

}  // namespace
}  // namespace orlenta
