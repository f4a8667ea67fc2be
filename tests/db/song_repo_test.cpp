/*
 * Writes songs through the repository, then inspects the result both by loading it back and by
 * reading the tables with raw SQL. Every test that touches the database opens its own library, so
 * ids and row counts depend on that test alone. The checks cover how values are cleaned on the way
 * in, how the blocks, tags, lyrics hash and full-text row follow each write, and what remains
 * after a failed one. Later tests cover reindexing and the search for duplicates, which compares
 * the stored hash before the title.
 */
#include <gtest/gtest.h>

#include "db/song_queries.hpp"
#include "db/song_repo.hpp"
#include "domain/lyrics.hpp"
#include "song_fixture.hpp"

namespace orlenta {
namespace {

using testing::simple_song;
using Lines = std::vector<std::string>;
constexpr auto V = BlockKind::Verse;
constexpr auto C = BlockKind::Chorus;

TEST(SongRepo, StoresTrimmedValuesAndLoadsThemBack) {
    testing::SongLibrary lib;
    NewSong song;
    song.title = "  Cuán grande es Él \t";
    // An optional text that is blank after trimming is stored as no value, as the notes below are
    // too.
    song.alt_title = "   ";
    song.authors = {" Ana ", "", "Luis Pérez"};
    song.copyright = " © 2020 ";
    song.key = "G";
    song.bpm = 72;
    song.notes = "\n";
    // Entries must name a block exactly: "v9" has no block and "C1" has the wrong case, so both
    // are dropped. The repeated "c1" stays, since a chorus may be sung more than once.
    song.verse_order = {"c1", "v9", "C1", "c1", "v0"};
    song.blocks = {{V, 0, {"a", ""}}, {C, 1, {}}, {BlockKind::Bridge, 2, {""}}};
    // Tags are trimmed and empty ones dropped. "himnos" repeats "Himnos" apart from ASCII case, so
    // the first spelling is kept; Ñ and ñ do not fold, so both of those tags stay.
    song.tags = {" Himnos ", "himnos", "", "Ñandú", "ñandú"};

    auto id = song_repo::upsert_song(lib.conn, std::nullopt, song);
    ASSERT_TRUE(id.has_value()) << id.error().message;
    auto loaded = song_repo::get_song(lib.conn, *id);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->title, "Cuán grande es Él");
    EXPECT_EQ(loaded->alt_title, std::nullopt);
    EXPECT_EQ(loaded->author, "Ana, Luis Pérez");
    EXPECT_EQ(loaded->copyright, "© 2020");
    EXPECT_EQ(loaded->key, "G");
    EXPECT_EQ(loaded->bpm, 72);
    EXPECT_EQ(loaded->notes, std::nullopt);
    // v0 names the record's block before its number 0 is written as 1.
    EXPECT_EQ(loaded->verse_order, (Lines{"c1", "c1", "v0"}));
    EXPECT_EQ(loaded->blocks, (std::vector<LyricBlock>{{V, 1, {"a"}}, {C, 1, {}}, {BlockKind::Bridge, 2, {}}}));
    EXPECT_EQ(loaded->tags, (Lines{"Himnos", "Ñandú", "ñandú"}));
    // The stored text keeps the trailing empty line as a final newline; it is loading that leaves
    // it out.
    EXPECT_EQ(lib.scalar("SELECT text FROM song_blocks WHERE kind = 'verse'"), "a\n");
    // The song named neither a source nor a uuid, so it counts as native and receives a generated
    // uuid of 36 characters.
    EXPECT_EQ(lib.scalar("SELECT source || '|' || length(uuid) FROM songs"), "native|36");
}

TEST(SongRepo, BlocksOfTheSameKindAndNumberAreRenumberedNotLost) {
    testing::SongLibrary lib;
    // The choruses come in as 1, 1, 2 and 0 and end as 1, 2, 3 and 4 in the same order. Verse 1
    // keeps its number, because each kind is numbered separately.
    auto song = simple_song("Dos coros", {{C, 1, {"A"}}, {V, 1, {"B"}}, {C, 1, {"C"}}, {C, 2, {"D"}}, {C, 0, {"E"}}});
    auto id = song_repo::upsert_song(lib.conn, std::nullopt, song);
    ASSERT_TRUE(id.has_value()) << id.error().message;
    auto blocks = song_repo::load_blocks(lib.conn, *id);
    ASSERT_TRUE(blocks.has_value());
    EXPECT_EQ(*blocks, (std::vector<LyricBlock>{{C, 1, {"A"}}, {V, 1, {"B"}}, {C, 2, {"C"}}, {C, 3, {"D"}}, {C, 4, {"E"}}}));
}

TEST(SongRepo, UpdateRewritesEverythingAndRefreshesTheIndex) {
    testing::SongLibrary lib;
    auto song = simple_song("Primero", {{V, 1, {"Sublime gracia"}}});
    song.tags = {"Himnos"};
    auto id = *song_repo::upsert_song(lib.conn, std::nullopt, song);
    auto old_hash = lib.scalar("SELECT content_hash FROM songs");
    EXPECT_EQ(old_hash, lyrics::content_hash(song.blocks));

    song.title = "Segundo";
    // The "---" line is an ordinary line to the store: it is kept in the blocks and also reaches
    // the indexed lyrics below.
    song.blocks = {{C, 1, {"Cristo vive", "---", "hoy"}}, {V, 1, {"Rey"}}};
    song.tags = {"Pascua", "Adoración"};
    auto updated = song_repo::upsert_song(lib.conn, id, song);
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(*updated, id);
    // The single old block is replaced; if it were left behind there would be three.
    EXPECT_EQ(lib.scalar("SELECT count(*) FROM song_blocks"), "2");
    EXPECT_EQ(lib.scalar("SELECT content_hash FROM songs"), lyrics::content_hash(song.blocks));
    // The indexed lyrics join the blocks by newlines in block order, and the tags are sorted and
    // joined by a space, whatever order they were given in.
    EXPECT_EQ(lib.scalar("SELECT title || '|' || lyrics || '|' || tags FROM songs_fts WHERE rowid = " + std::to_string(id)),
              "Segundo|Cristo vive\n---\nhoy\nRey|Adoración Pascua");
    EXPECT_EQ(lib.scalar("SELECT count(*) FROM songs_fts"), "1");
}

TEST(SongRepo, FailedWritesLeaveNothingBehind) {
    testing::SongLibrary lib;
    auto id = *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Guardada"));

    // An id that does not exist is an error. The song is not inserted as a new one instead.
    auto missing = song_repo::upsert_song(lib.conn, id + 100, simple_song("Nueva"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, "Query returned no rows");

    auto bad_bpm = simple_song("Rápida");
    // 500 fits the field's type but is refused on writing, for an update as well as for an insert.
    bad_bpm.bpm = 500;
    EXPECT_FALSE(song_repo::upsert_song(lib.conn, id, bad_bpm).has_value());
    EXPECT_FALSE(song_repo::upsert_song(lib.conn, std::nullopt, bad_bpm).has_value());

    auto same_uuid = simple_song("Copia");
    // Reusing the uuid of a stored song makes the insert fail.
    same_uuid.uuid = lib.scalar("SELECT uuid FROM songs");
    EXPECT_FALSE(song_repo::upsert_song(lib.conn, std::nullopt, same_uuid).has_value());

    // After four failed writes the first song still has its title, its one block and its one index
    // row, so the refused update has not deleted or changed any of them.
    EXPECT_EQ(lib.scalar("SELECT count(*) || '|' || group_concat(title) FROM songs"), "1|Guardada");
    EXPECT_EQ(lib.scalar("SELECT count(*) FROM song_blocks"), "1");
    EXPECT_EQ(lib.scalar("SELECT count(*) FROM songs_fts"), "1");
    // Nonzero means that no transaction is open. One left behind by a failure would take in all
    // later writes on this connection.
    EXPECT_NE(sqlite3_get_autocommit(lib.conn.handle()), 0);
}

TEST(SongRepo, ImportedSongIsFoundBySourceAndLeftAlone) {
    testing::SongLibrary lib;
    auto song = simple_song("Importada");
    song.source = SongSource::OpenLp;
    // The source id is stored with its blanks, unlike the title and the other trimmed texts,
    // because it must match the foreign key exactly.
    song.source_id = " 42 ";
    auto first = song_repo::insert_song(lib.conn, song);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->existed);
    EXPECT_EQ(lib.scalar("SELECT source || '|' || source_id FROM songs"), "openlp| 42 ");

    song.title = "Cambiada";
    song.blocks = {{C, 1, {"Otra"}}};
    // Source and source id together identify an imported song. The stored one is reported as
    // existing, and the new title and lyrics are ignored; upsert without an id behaves the same
    // way.
    auto again = song_repo::insert_song(lib.conn, song);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->existed);
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(*song_repo::upsert_song(lib.conn, std::nullopt, song), first->id);
    EXPECT_EQ(lib.scalar("SELECT count(*) || '|' || title FROM songs"), "1|Importada");

    // The same source id under another source is a different song. Without a source id nothing can
    // be recognised, so the two identical writes add two songs, which makes four in all.
    song.source = SongSource::OpenLyrics;
    EXPECT_NE(*song_repo::upsert_song(lib.conn, std::nullopt, song), first->id);
    song.source_id.reset();
    song_repo::upsert_song(lib.conn, std::nullopt, song);
    song_repo::upsert_song(lib.conn, std::nullopt, song);
    EXPECT_EQ(lib.scalar("SELECT count(*) FROM songs"), "4");
}

TEST(SongRepo, HashIsNullWithoutLettersAndVerseOrderSplitsAtWhiteSpace) {
    testing::SongLibrary lib;
    // Lyrics made only of punctuation have no hash. Two such songs would otherwise count as having
    // the same lyrics.
    auto id = *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Silencio", {{V, 1, {"...", "¡!"}}}));
    EXPECT_EQ(lib.scalar("SELECT content_hash FROM songs"), "NULL");
    // Written with SQL to get past the cleaning done on storing. Loading splits at any run of
    // blanks or tabs and gives no empty entries.
    ASSERT_TRUE(lib.conn.exec("UPDATE songs SET verse_order = '  c1 \t v1  '").has_value());
    EXPECT_EQ(song_repo::get_song(lib.conn, id)->verse_order, (Lines{"c1", "v1"}));
    ASSERT_TRUE(lib.conn.exec("UPDATE songs SET verse_order = ''").has_value());
    EXPECT_TRUE(song_repo::get_song(lib.conn, id)->verse_order.empty());
    auto missing = song_repo::get_song(lib.conn, id + 1);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, "Query returned no rows");
}

TEST(SongRepo, ReindexAllRebuildsHashesAndFullTextRows) {
    testing::SongLibrary lib;
    auto a = *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Uno", {{V, 1, {"Santo"}}}));
    auto b = *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Dos", {{V, 1, {"Digno"}}}));
    // Removes what reindexing has to restore: the full-text rows and the hashes. Both can be
    // derived from the songs and their blocks.
    ASSERT_TRUE(lib.conn.exec("DELETE FROM songs_fts; UPDATE songs SET content_hash = NULL").has_value());
    ASSERT_TRUE(song_repo::reindex_all(lib.conn).has_value());
    EXPECT_EQ(lib.scalar("SELECT count(*) FROM songs WHERE content_hash IS NOT NULL"), "2");
    EXPECT_EQ(lib.scalar("SELECT group_concat(rowid || ':' || lyrics) FROM (SELECT rowid, lyrics FROM songs_fts ORDER BY rowid)"),
              std::to_string(a) + ":Santo," + std::to_string(b) + ":Digno");
    // Reindexing an id without a song succeeds and is not treated as an error.
    EXPECT_TRUE(song_repo::reindex_song(lib.conn, b + 10).has_value());
}

// Grouped texts take their order from ordered subqueries: block position and tag name, not row order.
TEST(SongRepo, GroupedTextsFollowPositionAndTagOrder) {
    testing::SongLibrary lib;
    auto song = simple_song("Orden", {{V, 1, {"uno"}}, {V, 2, {"dos"}}, {V, 3, {"tres"}}});
    song.tags = {"zeta", "alfa", "media"};
    auto id = *song_repo::upsert_song(lib.conn, std::nullopt, song);
    // Negating the positions reverses the block order while the rows stay where they are, so
    // reading in row order would still give "uno" first and fail.
    ASSERT_TRUE(lib.conn.exec("UPDATE song_blocks SET position = -position").has_value());
    ASSERT_TRUE(song_repo::reindex_song(lib.conn, id).has_value());
    EXPECT_EQ(lib.scalar("SELECT lyrics FROM songs_fts WHERE rowid = " + std::to_string(id)), "tres\ndos\nuno");
    auto rows = song_repo::list_songs(lib.conn, SongQuery{});
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().tags, (Lines{"alfa", "media", "zeta"}));
}

TEST(SongRecords, AuthorsJoinAndSplit) {
    EXPECT_EQ(join_authors({" Ana ", "", "Luis Pérez"}), "Ana, Luis Pérez");
    EXPECT_EQ(join_authors({}), std::nullopt);
    EXPECT_EQ(join_authors({" ", "\t"}), std::nullopt);
    Song song;
    song.title = "T";
    // Splitting at commas trims each name and skips empty ones, so the doubled and the trailing
    // comma add no author.
    song.author = "Ana,, Luis ,";
    song.blocks = {{V, 1, {"x"}}};
    auto copy = song_to_new_song(song);
    EXPECT_EQ(copy.authors, (Lines{"Ana", "Luis"}));
    // The copy carries no uuid or source id, so storing it creates a new song and does not clash
    // with the one it came from.
    EXPECT_EQ(copy.source, SongSource::Native);
    EXPECT_FALSE(copy.uuid || copy.source_id);
    EXPECT_EQ(copy.blocks, song.blocks);
}

TEST(SongDuplicates, MatchesByLyricsHashThenTitle) {
    testing::SongLibrary lib;
    std::vector<LyricBlock> lyrics = {{V, 1, {"Sublime gracia del Señor"}}};
    auto same_both = *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Sublime gracia", lyrics));
    // The hash ignores case, punctuation, the "---" line and the kind and number of the block, so
    // these lyrics equal the ones above.
    auto same_lyrics = *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Amazing grace", {{C, 3, {"SUBLIME, gracia", "---", "del señor!"}}}));
    auto same_title = *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("SUBLIME GRACIA", {{V, 1, {"Otra letra"}}}));
    *song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Canción", {{V, 1, {"..."}}}));

    // The title is trimmed and compared without ASCII case. The first song matches by both lyrics
    // and title but is listed once, with the lyrics as its reason.
    auto found = song_repo::find_duplicates(lib.conn, "  Sublime Gracia ", lyrics, std::nullopt);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 3u);
    EXPECT_EQ((*found)[0].id, same_lyrics);  // same lyrics first, then by title
    EXPECT_EQ((*found)[1].id, same_both);
    EXPECT_EQ((*found)[1].reason, DuplicateReason::SameLyrics);
    EXPECT_EQ((*found)[2].id, same_title);
    EXPECT_EQ((*found)[2].reason, DuplicateReason::SameTitle);

    // The last argument leaves one song out, so two of the three remain.
    auto excluded = song_repo::find_duplicates(lib.conn, "Sublime gracia", lyrics, same_both);
    EXPECT_EQ(excluded->size(), 2u);
    // Only ASCII letters fold; empty title and letterless lyrics find nothing.
    EXPECT_TRUE(song_repo::find_duplicates(lib.conn, "CANCIÓN", {}, std::nullopt)->empty());
    EXPECT_EQ(song_repo::find_duplicates(lib.conn, "canciÓn", {}, std::nullopt)->size(), 0u);
    // The stored title is "Canción": the ASCII letters may differ in case, but the accented ó has
    // to be the same character.
    EXPECT_EQ(song_repo::find_duplicates(lib.conn, "CANCIóN", {}, std::nullopt)->size(), 1u);
    EXPECT_TRUE(song_repo::find_duplicates(lib.conn, "", {{V, 1, {"..."}}}, std::nullopt)->empty());

    // Six more songs bring those with these lyrics to eight, and the result stops at five.
    for (int i = 0; i < 6; ++i) song_repo::upsert_song(lib.conn, std::nullopt, simple_song("Eco " + std::to_string(i), lyrics));
    EXPECT_EQ(song_repo::find_duplicates(lib.conn, "x", lyrics, std::nullopt)->size(), 5u);
}

}  // namespace
}  // namespace orlenta
