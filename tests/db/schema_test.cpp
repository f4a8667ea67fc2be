/*
 * Pins down what the schema steps build: which rows the constraints refuse, which defaults fill
 * in, what a delete takes with it, and how the full-text index follows the verses. Each test
 * builds its own in-memory database by applying the steps up to a chosen version, then works on it
 * with plain SQL. The last test reduces the whole schema of each version to a digest and compares
 * it with a recorded one, so a changed step shows up even when no behaviour test notices it.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include "db/schema.hpp"
#include "schema_fixture.hpp"

namespace orlenta::db {
namespace {

using testing::exec_ok;
using testing::memory_at;
using testing::rows;
using testing::scalar;

// Parent rows that the cases below refer to by value. The uuid 'u1', the path '/m/1.png' and the
// item 'a' at position 0 are there to be collided with, so changing them changes which cases are
// refused.
constexpr const char* kBaseRows = R"sql(
INSERT INTO songs (id, uuid, title) VALUES (1, 'u1', 'Santo');
INSERT INTO services (id, name, data) VALUES (1, 'Domingo', '[]');
INSERT INTO service_items (service_id, uid, position, kind, payload) VALUES (1, 'a', 0, 'blank', '{}');
INSERT INTO media (id, kind, name, path) VALUES (1, 'image', 'foto', '/m/1.png');
)sql";

TEST(Schema, ConstraintsAcceptAndRefuse) {
    // All cases share this connection and accepted rows stay in it, so their order matters. For
    // example 'd2' is refused only because 'd1' already took the pair openlp and 7, and 'navidad'
    // only because 'Navidad' came first.
    auto conn = memory_at(kSchemaVersion);
    exec_ok(conn, kBaseRows);
    // Some rules behind the table: NULL passes a range check and never equals another NULL in a
    // unique index, so 'n1' and 'n2' can both lack a source_id. Case is folded for ASCII letters
    // only, so 'Navidad' and 'navidad' collide while 'Ñandú' and 'ñandú' are two tags.
    struct Case {
        const char* sql;
        // Only success or failure is compared, not the reason. A refused statement should
        // therefore break a single rule, or it would keep passing after the rule it was meant for
        // is gone.
        bool accepted;
    } cases[] = {
        {"INSERT INTO songs (uuid, title) VALUES ('t1', '')", false},
        {"INSERT INTO songs (uuid, title) VALUES ('t2', '   ')", false},
        {"INSERT INTO songs (uuid, title) VALUES ('t3', char(9))", true},  // trim() removes spaces only
        {"INSERT INTO songs (uuid, title, bpm) VALUES ('b1', 'x', 19)", false},
        {"INSERT INTO songs (uuid, title, bpm) VALUES ('b2', 'x', 401)", false},
        {"INSERT INTO songs (uuid, title, bpm) VALUES ('b3', 'x', NULL)", true},
        {"INSERT INTO songs (uuid, title, bpm) VALUES ('b4', 'x', 20)", true},
        {"INSERT INTO songs (uuid, title, bpm) VALUES ('b5', 'x', 400)", true},
        {"INSERT INTO songs (uuid, title, bpm) VALUES ('b6', 'x', '120')", true},  // STRICT converts lossless text
        {"INSERT INTO songs (uuid, title, bpm) VALUES ('b7', 'x', 'rápido')", false},
        {"INSERT INTO songs (uuid, title, source) VALUES ('s1', 'x', 'easy_worship')", false},
        {"INSERT INTO songs (uuid, title) VALUES ('u1', 'x')", false},
        {"INSERT INTO songs (uuid, title, source, source_id) VALUES ('d1', 'x', 'openlp', '7')", true},
        {"INSERT INTO songs (uuid, title, source, source_id) VALUES ('d2', 'x', 'openlp', '7')", false},
        {"INSERT INTO songs (uuid, title, source, source_id) VALUES ('d3', 'x', 'openlyrics', '7')", true},
        {"INSERT INTO songs (uuid, title, source) VALUES ('n1', 'x', 'openlp')", true},
        {"INSERT INTO songs (uuid, title, source) VALUES ('n2', 'x', 'openlp')", true},
        {"INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (1, 'verse', 0, 0, 'a')", false},
        {"INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (1, 'verse', 1, 0, 'a')", true},
        {"INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (1, 'verse', 1, 1, 'b')", false},
        {"INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (1, 'coro', 1, 2, 'b')", false},
        {"INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (99, 'verse', 1, 0, 'a')", false},
        {"INSERT INTO song_tags (song_id, tag) VALUES (1, 'Navidad')", true},
        {"INSERT INTO song_tags (song_id, tag) VALUES (1, 'navidad')", false},
        {"INSERT INTO song_tags (song_id, tag) VALUES (1, 'Ñandú')", true},
        {"INSERT INTO song_tags (song_id, tag) VALUES (1, 'ñandú')", true},
        {"INSERT INTO song_tags (song_id, tag) VALUES (1, ' ')", false},
        {"INSERT INTO media_folders (name) VALUES ('Fondos')", true},
        {"INSERT INTO media_folders (name) VALUES ('FONDOS')", false},
        {"INSERT INTO media_tags (media_id, tag) VALUES (1, 'Cielo')", true},
        {"INSERT INTO media_tags (media_id, tag) VALUES (1, 'cielo')", false},
        {"INSERT INTO media (kind, name, path) VALUES ('audio', 'x', '/m/2.mp3')", false},
        {"INSERT INTO media (kind, name, path) VALUES ('video', 'x', '/m/1.png')", false},
        {"INSERT INTO themes (uuid, name, builtin, data) VALUES ('t-2', 'x', 2, '{}')", false},
        {"INSERT INTO themes (uuid, name, data) VALUES ('t-0', 'x', '{}')", true},
        {"INSERT INTO themes (uuid, name, data) VALUES ('t-e', ' ', '{}')", false},
        {"INSERT INTO service_items (service_id, uid, position, kind, payload) VALUES (1, 'b', 0, 'blank', '{}')", false},
        {"INSERT INTO service_items (service_id, uid, position, kind, payload) VALUES (1, 'a', 1, 'blank', '{}')", false},
        {"INSERT INTO service_items (service_id, uid, position, kind, payload) VALUES (1, 'c', 2, 'audio', '{}')", false},
        {"INSERT INTO service_items (service_id, uid, position, kind, payload) VALUES (1, 'd', 3, 'announcement', '{}')", true},
        {"INSERT INTO service_items (service_id, uid, position, kind, payload) VALUES (9, 'e', 0, 'blank', '{}')", false},
        {"INSERT INTO services (name, data) VALUES ('  ', '[]')", false},
        {"INSERT INTO services (name, data, uuid) VALUES ('x', '[]', NULL)", true},
        {"INSERT INTO services (name, data, uuid) VALUES ('y', '[]', NULL)", true},
        {"INSERT INTO services (name, data, uuid) VALUES ('z', '[]', 'same')", true},
        {"INSERT INTO services (name, data, uuid) VALUES ('w', '[]', 'same')", false},
        {"INSERT INTO alert_history (message, position, mode) VALUES ('x', 'middle', 'banner')", false},
        {"INSERT INTO alert_history (message, position, mode) VALUES ('x', 'top', 'ticker')", true},
        {"INSERT INTO lower_third_presets (label, name) VALUES ('', 'Ana')", false},
        {"INSERT INTO alert_templates (text) VALUES (' ')", false},
        {"INSERT INTO bible_books (translation_id, book, name, abbrev, testament) VALUES (1, 1, 'Gn', 'Gn', 'OT')", false},
    };
    // The last case is refused because the base rows hold no translation 1; the same kind of book
    // row is accepted further down, once its translation exists. The SQL is printed on a mismatch,
    // as the loop's own position says nothing.
    for (const auto& c : cases) EXPECT_EQ(conn.exec(c.sql).has_value(), c.accepted) << c.sql;
}

TEST(Schema, DefaultsOfNewRows) {
    auto conn = memory_at(kSchemaVersion);
    exec_ok(conn, kBaseRows);
    // The base item names neither column, so this reads what the schema fills in: an empty JSON
    // object and no reference.
    EXPECT_EQ(rows(conn, "SELECT overrides, ref_id FROM service_items"), std::vector<std::string>{"{}|NULL"});
    exec_ok(conn, "INSERT INTO themes (uuid, name, data) VALUES ('t', 'x', '{}')");
    EXPECT_EQ(scalar(conn, "SELECT builtin FROM themes WHERE uuid = 't'"), 0);
    // The join has no condition, but with one song and one media row it yields a single line. That
    // line starts with the separator because verse_order defaults to an empty string, not NULL.
    EXPECT_EQ(rows(conn, "SELECT verse_order, source, size_bytes FROM songs, media"),
              std::vector<std::string>{"|native|0"});
    // The insert and this query read the clock at different moments, so a difference of up to two
    // seconds is allowed.
    EXPECT_LE(std::abs(scalar(conn, "SELECT created_at - unixepoch() FROM songs")), 2);
}

TEST(Schema, AnnouncementItemsOnlyFromVersion7) {
    // A new database for each version, since steps only go forward. The service row goes in first
    // so that a refused item can't be blamed on a missing parent.
    for (int version : {5, 6, 7}) {
        auto conn = memory_at(version);
        exec_ok(conn, "INSERT INTO services (id, name, data) VALUES (1, 'x', '[]')");
        bool ok = conn.exec("INSERT INTO service_items (service_id, uid, position, kind, payload) "
                            "VALUES (1, 'a', 0, 'announcement', '{}')")
                      .has_value();
        EXPECT_EQ(ok, version == 7) << version;
    }
}

TEST(Schema, DeletesCascadeAndClearFullText) {
    // The cascades need foreign keys switched on for the connection, which memory_at does before
    // the first step.
    auto conn = memory_at(kSchemaVersion);
    exec_ok(conn, R"sql(
INSERT INTO songs (id, uuid, title) VALUES (1, 'u1', 'Santo'), (2, 'u2', 'Gloria');
INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (1, 'verse', 1, 0, 'a'), (2, 'verse', 1, 0, 'b');
INSERT INTO song_tags (song_id, tag) VALUES (1, 'Adoración'), (2, 'Adoración');
INSERT INTO songs_fts (rowid, title) VALUES (1, 'Santo'), (2, 'Gloria');
INSERT INTO services (id, name, data) VALUES (1, 'Domingo', '[]');
INSERT INTO service_items (service_id, uid, position, kind, payload) VALUES (1, 'a', 0, 'blank', '{}');
INSERT INTO media_folders (id, name) VALUES (1, 'Fondos');
INSERT INTO media (id, kind, name, path, folder_id) VALUES (1, 'image', 'a', '/a', 1), (2, 'image', 'b', '/b', 1);
INSERT INTO media_tags (media_id, tag) VALUES (2, 'cielo');
DELETE FROM songs WHERE id = 1;
DELETE FROM services WHERE id = 1;
DELETE FROM media WHERE id = 2;
DELETE FROM media_folders WHERE id = 1;
)sql");
    EXPECT_EQ(rows(conn, "SELECT song_id FROM song_blocks"), std::vector<std::string>{"2"});
    EXPECT_EQ(rows(conn, "SELECT song_id FROM song_tags"), std::vector<std::string>{"2"});
    // The index rows were inserted by hand with the song's id as rowid; deleting song 1 must
    // remove the row with that rowid and leave song 2 searchable.
    EXPECT_EQ(rows(conn, "SELECT rowid FROM songs_fts"), std::vector<std::string>{"2"});
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM service_items"), 0);
    // Deleting a folder keeps its media and only clears the link, so media 1 survives with NULL.
    // Media 2 is gone because it was deleted itself, and its tag went with it.
    EXPECT_EQ(rows(conn, "SELECT id, folder_id FROM media"), std::vector<std::string>{"1|NULL"});
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM media_tags"), 0);
}

TEST(Schema, BibleFullTextFollowsVerses) {
    auto conn = memory_at(kSchemaVersion);
    // Nothing is written to bible_fts here, so the matches below prove that inserting a verse also
    // indexes it. The verse ids are fixed because the index reports them as rowids.
    exec_ok(conn, R"sql(
INSERT INTO bible_translations (id, code, name, language) VALUES (1, 'RVR', 'Reina-Valera', 'es'), (2, 'KJV', 'King James', 'en');
INSERT INTO bible_books (translation_id, book, name, abbrev, testament) VALUES (1, 1, 'Génesis', 'Gn', 'OT'), (2, 1, 'Genesis', 'Gen', 'OT');
INSERT INTO bible_verses (id, translation_id, book, chapter, verse, text) VALUES
    (1, 1, 1, 1, 1, 'En el principio creó Dios'), (2, 2, 1, 1, 1, 'In the beginning God created');
)sql");
    // The word is pasted into the SQL unescaped, so it must not contain a quote. A trailing star
    // asks for a prefix, and the ordering keeps results comparable when several verses match.
    auto matches = [&](const char* word) {
        return rows(conn, std::string("SELECT rowid FROM bible_fts WHERE bible_fts MATCH '") + word + "' ORDER BY rowid");
    };
    EXPECT_EQ(matches("creo"), std::vector<std::string>{"1"});  // diacritics removed
    EXPECT_EQ(matches("princ*"), std::vector<std::string>{"1"});

    // A changed text must leave the index under its old words as well as enter it under the new
    // ones; checking only "luz" would miss stale entries.
    exec_ok(conn, "UPDATE bible_verses SET text = 'Y dijo Dios: Sea la luz' WHERE id = 1");
    EXPECT_TRUE(matches("principio").empty());
    EXPECT_EQ(matches("luz"), std::vector<std::string>{"1"});

    // Only a change of the text touches the index.
    auto before = sqlite3_total_changes(conn.handle());
    exec_ok(conn, "UPDATE bible_verses SET chapter = 2 WHERE id = 1");
    // This counter also includes rows changed by triggers. A difference of exactly 1 is the verse
    // row itself, so nothing was written to the index on the side.
    EXPECT_EQ(sqlite3_total_changes(conn.handle()) - before, 1);

    // The delete has to travel from the translation to its books and verses and from there to the
    // index. One row of each kind belongs to translation 1 and must remain.
    exec_ok(conn, "DELETE FROM bible_translations WHERE id = 2");
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM bible_books"), 1);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM bible_verses"), 1);
    EXPECT_TRUE(matches("beginning").empty());
    // This special insert stores nothing; it makes FTS5 check its own structures and fails if they
    // disagree.
    exec_ok(conn, "INSERT INTO bible_fts(bible_fts) VALUES ('integrity-check')");
}

TEST(Schema, StepsFailOnTablesThatExist) {
    // The database already holds step 3, so applying it again must fail on the column it added
    // rather than pass unnoticed.
    auto conn = memory_at(3);
    auto again = apply_schema_step(conn, 3);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message, "duplicate column name: musical_key");
    // A step number past the end must be an error too, not a silent success.
    EXPECT_FALSE(apply_schema_step(conn, 8).has_value());
}

// Every schema object of the database, one per line, in a fixed order: what a staged restore
// compares with what the steps create for the backup's version.
std::string schema_text(Connection& conn) {
    // Indexes that SQLite creates by itself have NULL as their sql, and joining NULL would blank
    // the whole line, hence the coalesce. The statistics tables are left out because ANALYZE
    // creates them, not a schema step. Sorting by type and name makes the text independent of the
    // order of creation.
    auto stmt = conn.prepare(
        "SELECT type || ' ' || name || ' ' || tbl_name || char(10) || coalesce(sql, '') FROM sqlite_master "
        "WHERE name NOT IN ('sqlite_stat1', 'sqlite_stat4') ORDER BY type, name");
    EXPECT_TRUE(stmt.has_value());
    std::string out;
    while (stmt && *stmt->step()) out += stmt->text(0) + "\n";
    return out;
}

std::string sha256(const std::string& text) {
    // GLib allocates the hex string, so it is copied into a std::string before being freed with
    // g_free.
    gchar* hex = g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.data(), static_cast<gssize>(text.size()));
    std::string out = hex;
    g_free(hex);
    return out;
}

// Backups of every version are restored by comparing their schema with what these steps build.
// Editing a step that shipped would make every backup of that version unrestorable: add a new
// step instead. The digests change only with a new version.
TEST(Schema, EachVersionKeepsTheSchemaItShippedWith) {
    // Version 1 sits at index 0, and the array is sized by kSchemaVersion, so a new version needs
    // its digest added at the end.
    const char* const shipped[kSchemaVersion] = {
        "87498fc7a047d76378dfd86c0f7e603d6b1ad46eb1b8402e7e800ef90c9ee2ed",
        "77ff6d45054a6c673fcd09b7426120382628d3da1fa08c63d16e3f01a32a72ff",
        "24347501070700587443f4a18340440ee2cd29768cf1c4a8d136ac37a3b0aee1",
        "ac5093e1c4b468dede3b71e0a8634dfd6b3a29ca38e1490fc4974c7d6e9dcf2a",
        "bea7785ef43acd11e6818742977beaa415fcd0f2462cf146c4772eed1b3e3df2",
        "1478197fbb431f4a24330400e9b339f175cfdfe2fe67469093931e093d83383f",
        "ce856eebe48feb953825a3fc1f43c4860cf76a3a120e610a678be806fd3a30b3",
    };
    for (int version = 1; version <= kSchemaVersion; ++version) {
        // Each version is built from step 1 upwards, so editing an early step can change the
        // digests of all later versions as well as its own.
        auto conn = memory_at(version);
        auto text = schema_text(conn);
        // SQLite keeps the text of CREATE statements, so even a change of spacing or of a comment
        // inside one alters the digest. The full schema is printed because a digest alone doesn't
        // show what moved.
        EXPECT_EQ(sha256(text), shipped[version - 1]) << "schema of version " << version << ":\n" << text;
    }
}

}  // namespace
}  // namespace orlenta::db
