/*
 * Holds the table layout of the library database as seven SQL batches and runs one of them by
 * number. The batches build on each other: later ones alter, refill or rebuild tables that earlier
 * ones created, so they work only in order and from the right starting version. A database moves
 * forward from its stored version, so an edit to an old batch never reaches a library that has
 * already passed it; a layout change needs a new batch at the end. Some batches leave tables empty
 * for the data migrations, which run after the last step.
 */
#include "db/schema.hpp"

#include <string>

namespace orlenta::db {
namespace {

// Songs and Bibles.
constexpr std::string_view kStep1 = R"sql(
CREATE TABLE songs (
    id INTEGER PRIMARY KEY,
    uuid TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL CHECK (length(trim(title)) > 0),
    alt_title TEXT,
    author TEXT,
    copyright TEXT,
    ccli TEXT,
    verse_order TEXT NOT NULL DEFAULT '',
    source TEXT NOT NULL DEFAULT 'native' CHECK (source IN ('native','openlp','openlyrics','easyworship')),
    source_id TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    updated_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
CREATE UNIQUE INDEX ux_songs_source ON songs (source, source_id) WHERE source_id IS NOT NULL;
CREATE INDEX ix_songs_title ON songs (title COLLATE NOCASE);
CREATE TABLE song_blocks (
    id INTEGER PRIMARY KEY,
    song_id INTEGER NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('verse','pre_chorus','chorus','bridge','tag','intro','ending','other')),
    number INTEGER NOT NULL CHECK (number >= 1),
    position INTEGER NOT NULL,
    text TEXT NOT NULL,
    UNIQUE (song_id, kind, number)
) STRICT;
CREATE INDEX ix_song_blocks_song ON song_blocks (song_id, position);
CREATE VIRTUAL TABLE songs_fts USING fts5(
    title, alt_title, author, lyrics,
    tokenize = 'unicode61 remove_diacritics 2',
    prefix = '2 3 4'
);
CREATE TRIGGER trg_songs_ad AFTER DELETE ON songs BEGIN
    DELETE FROM songs_fts WHERE rowid = old.id;
END;
CREATE TABLE bible_translations (
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    language TEXT NOT NULL,
    copyright TEXT
) STRICT;
CREATE TABLE bible_books (
    translation_id INTEGER NOT NULL REFERENCES bible_translations(id) ON DELETE CASCADE,
    book INTEGER NOT NULL CHECK (book BETWEEN 1 AND 66),
    name TEXT NOT NULL,
    abbrev TEXT NOT NULL,
    testament TEXT NOT NULL CHECK (testament IN ('OT','NT')),
    PRIMARY KEY (translation_id, book)
) STRICT, WITHOUT ROWID;
CREATE TABLE bible_verses (
    id INTEGER PRIMARY KEY,
    translation_id INTEGER NOT NULL REFERENCES bible_translations(id) ON DELETE CASCADE,
    book INTEGER NOT NULL CHECK (book BETWEEN 1 AND 66),
    chapter INTEGER NOT NULL CHECK (chapter >= 1),
    verse INTEGER NOT NULL CHECK (verse >= 1),
    text TEXT NOT NULL,
    UNIQUE (translation_id, book, chapter, verse)
) STRICT;
CREATE VIRTUAL TABLE bible_fts USING fts5(
    text,
    content = 'bible_verses',
    content_rowid = 'id',
    tokenize = 'unicode61 remove_diacritics 2',
    prefix = '2 3 4'
);
CREATE TRIGGER trg_bible_ai AFTER INSERT ON bible_verses BEGIN
    INSERT INTO bible_fts(rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER trg_bible_ad AFTER DELETE ON bible_verses BEGIN
    INSERT INTO bible_fts(bible_fts, rowid, text) VALUES ('delete', old.id, old.text);
END;
CREATE TRIGGER trg_bible_au AFTER UPDATE OF text ON bible_verses BEGIN
    INSERT INTO bible_fts(bible_fts, rowid, text) VALUES ('delete', old.id, old.text);
    INSERT INTO bible_fts(rowid, text) VALUES (new.id, new.text);
END;
CREATE TABLE import_log (
    id INTEGER PRIMARY KEY,
    source TEXT NOT NULL,
    path TEXT NOT NULL,
    imported INTEGER NOT NULL,
    skipped INTEGER NOT NULL,
    failed INTEGER NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
)sql";

// Services (items as a JSON array in `data`) and media.
constexpr std::string_view kStep2 = R"sql(
CREATE TABLE services (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    data TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    updated_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
CREATE TABLE media (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL CHECK (kind IN ('image','video')),
    name TEXT NOT NULL,
    path TEXT NOT NULL UNIQUE,
    created_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
)sql";

// Song details and tags; the song full-text table gains ccli and tags (refilled by the re-index).
constexpr std::string_view kStep3 = R"sql(
ALTER TABLE songs ADD COLUMN musical_key TEXT;
ALTER TABLE songs ADD COLUMN bpm INTEGER CHECK (bpm IS NULL OR bpm BETWEEN 20 AND 400);
ALTER TABLE songs ADD COLUMN notes TEXT;
ALTER TABLE songs ADD COLUMN content_hash TEXT;
CREATE INDEX ix_songs_content_hash ON songs (content_hash);
CREATE TABLE song_tags (
    song_id INTEGER NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
    tag TEXT NOT NULL COLLATE NOCASE CHECK (length(trim(tag)) > 0),
    PRIMARY KEY (song_id, tag)
) STRICT, WITHOUT ROWID;
CREATE INDEX ix_song_tags_tag ON song_tags (tag);
DROP TABLE songs_fts;
CREATE VIRTUAL TABLE songs_fts USING fts5(
    title, alt_title, author, lyrics, ccli, tags,
    tokenize = 'unicode61 remove_diacritics 2',
    prefix = '2 3 4'
);
)sql";

// Bible translation details; translations without verses are dropped.
constexpr std::string_view kStep4 = R"sql(
ALTER TABLE bible_translations ADD COLUMN source_format TEXT;
ALTER TABLE bible_translations ADD COLUMN installed_at INTEGER;
DELETE FROM bible_translations WHERE id NOT IN (SELECT DISTINCT translation_id FROM bible_verses);
UPDATE bible_translations SET installed_at = unixepoch() WHERE installed_at IS NULL;
)sql";

// Structured services: item rows instead of the JSON array.
constexpr std::string_view kStep5 = R"sql(
ALTER TABLE services ADD COLUMN uuid TEXT;
ALTER TABLE services ADD COLUMN service_date TEXT;
ALTER TABLE services ADD COLUMN default_theme TEXT;
ALTER TABLE services ADD COLUMN notes TEXT;
CREATE UNIQUE INDEX ux_services_uuid ON services (uuid) WHERE uuid IS NOT NULL;
CREATE INDEX ix_services_updated ON services (updated_at DESC);
CREATE TABLE service_items (
    id INTEGER PRIMARY KEY,
    service_id INTEGER NOT NULL REFERENCES services(id) ON DELETE CASCADE,
    uid TEXT NOT NULL,
    position INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('song','scripture','image','video','text','countdown','logo','blank','header')),
    ref_id INTEGER,
    payload TEXT NOT NULL,
    overrides TEXT NOT NULL DEFAULT '{}',
    UNIQUE (service_id, position),
    UNIQUE (service_id, uid)
) STRICT;
CREATE INDEX ix_service_items_ref ON service_items (kind, ref_id);
)sql";

// Media library details, settings and themes.
constexpr std::string_view kStep6 = R"sql(
CREATE TABLE media_folders (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (length(trim(name)) > 0),
    created_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
ALTER TABLE media ADD COLUMN thumb_path TEXT;
ALTER TABLE media ADD COLUMN width INTEGER;
ALTER TABLE media ADD COLUMN height INTEGER;
ALTER TABLE media ADD COLUMN size_bytes INTEGER NOT NULL DEFAULT 0;
ALTER TABLE media ADD COLUMN content_hash TEXT;
ALTER TABLE media ADD COLUMN folder_id INTEGER REFERENCES media_folders(id) ON DELETE SET NULL;
CREATE INDEX ix_media_hash ON media (content_hash, size_bytes);
CREATE INDEX ix_media_folder ON media (folder_id);
CREATE TABLE media_tags (
    media_id INTEGER NOT NULL REFERENCES media(id) ON DELETE CASCADE,
    tag TEXT NOT NULL COLLATE NOCASE CHECK (length(trim(tag)) > 0),
    PRIMARY KEY (media_id, tag)
) STRICT, WITHOUT ROWID;
CREATE INDEX ix_media_tags_tag ON media_tags (tag);
CREATE TABLE app_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
) STRICT, WITHOUT ROWID;
CREATE TABLE themes (
    id INTEGER PRIMARY KEY,
    uuid TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    builtin INTEGER NOT NULL DEFAULT 0 CHECK (builtin IN (0, 1)),
    data TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    updated_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
)sql";

// Announcement items (a CHECK cannot be altered, so service_items is rebuilt) and overlays.
constexpr std::string_view kStep7 = R"sql(
CREATE TABLE service_items_v7 (
    id INTEGER PRIMARY KEY,
    service_id INTEGER NOT NULL REFERENCES services(id) ON DELETE CASCADE,
    uid TEXT NOT NULL,
    position INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('song','scripture','image','video','text','countdown','logo','blank','header','announcement')),
    ref_id INTEGER,
    payload TEXT NOT NULL,
    overrides TEXT NOT NULL DEFAULT '{}',
    UNIQUE (service_id, position),
    UNIQUE (service_id, uid)
) STRICT;
INSERT INTO service_items_v7 (id, service_id, uid, position, kind, ref_id, payload, overrides)
    SELECT id, service_id, uid, position, kind, ref_id, payload, overrides FROM service_items;
DROP TABLE service_items;
ALTER TABLE service_items_v7 RENAME TO service_items;
CREATE INDEX ix_service_items_ref ON service_items (kind, ref_id);
CREATE TABLE alert_templates (
    id INTEGER PRIMARY KEY,
    text TEXT NOT NULL CHECK (length(trim(text)) > 0),
    created_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
INSERT INTO alert_templates (text) VALUES ('Padres del niño #__ favor de pasar a Cuna');
INSERT INTO alert_templates (text) VALUES ('Favor de mover el vehículo con placas __');
INSERT INTO alert_templates (text) VALUES ('Faltan __ minutos para comenzar');
CREATE TABLE alert_history (
    id INTEGER PRIMARY KEY,
    message TEXT NOT NULL,
    position TEXT NOT NULL CHECK (position IN ('top','bottom')),
    mode TEXT NOT NULL CHECK (mode IN ('banner','ticker')),
    duration_sec INTEGER,
    sent_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
CREATE INDEX ix_alert_history_sent ON alert_history (sent_at DESC, id DESC);
CREATE TABLE lower_third_presets (
    id INTEGER PRIMARY KEY,
    label TEXT NOT NULL CHECK (length(trim(label)) > 0),
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    role TEXT,
    message_title TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
)sql";

}  // namespace

// The position in this list is the step number less one, so entries must not be reordered or
// removed. A new step needs its batch appended here and kSchemaVersion raised with it. Raising the
// constant alone still compiles, because the missing last element becomes an empty text, and the
// database would then be stamped with a version whose tables were never made. If the new step
// leaves rows to fill or convert, run_data_migrations needs a matching threshold: step 6 creates
// the themes table, so themes are seeded for old versions up to 5.
const std::array<std::string_view, kSchemaVersion> MIGRATIONS = {kStep1, kStep2, kStep3, kStep4,
                                                                  kStep5, kStep6, kStep7};

// Called by migrate_from once for each missing step, in rising order. A step cannot be repeated:
// the batches use plain CREATE TABLE and ADD COLUMN, so a second run stops at a table or column
// that already exists. A batch can also fail midway with its earlier statements already applied,
// so the caller must hold a transaction that undoes them. With the transaction in migrate, a
// library at version 4 whose step 6 fails goes back to version 4, losing step 5 as well.
DbResult<void> apply_schema_step(Connection& conn, int step) {
    // Guards the array index below: step 0 would wrap to a huge unsigned index, and step 8 would
    // read one past the end. Either returns SQLITE_MISUSE before the database is touched. The loop
    // in migrate_from stays within 1 to 7, because migrate has already returned for versions of 7
    // and above.
    if (step < 1 || step > kSchemaVersion)
        return std::unexpected(SqliteError{SQLITE_MISUSE, "no such schema step: " + std::to_string(step)});
    // Some batches need care when changed. Step 3 drops songs_fts with its rows, and the new table
    // stays empty until the re-index. The Bible index follows its verses through triggers, but
    // songs have only a delete trigger, so code that adds or edits songs must write their index
    // rows itself. Step 7 copies service_items with the same ids before dropping the old table;
    // that drop also removes its index, which is why the batch creates ix_service_items_ref again.
    // No other table refers to service_items, so the drop takes no other rows along.
    if (auto r = conn.exec(MIGRATIONS[static_cast<std::size_t>(step - 1)]); !r) return r;
    return conn.exec("PRAGMA user_version=" + std::to_string(step));
}

}  // namespace orlenta::db
