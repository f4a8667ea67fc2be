/*
 * Reads and writes media, tag and folder rows on the caller's connection, handing back database
 * faults as RepoError results. Fixed statements come from the connection's cache, while the
 * filtered listing is assembled and prepared for each query. Whole media rows go through
 * read_media_row, which depends on the column order of the select lists. Inserting looks for equal
 * content first, then either discards the prepared files or stores a row that refers to them.
 * Inserts and edits finish by reading the row back, so callers get what the database holds.
 */
#include "db/media_repo.hpp"

#include <filesystem>
#include <limits>

#include "base/unicode_text.hpp"

namespace orlenta::media_repo {
namespace {

using db::RepoError;
using media::MediaFolder;
using media::MediaTagCount;

// The inner select sorts the tags before they are joined with character 31, the separator
// split_tags looks for. A medium without tags gives NULL here. The text ends at FROM so that
// build_media_query can append WHERE and ORDER BY.
constexpr const char* kMediaRow =
    "SELECT m.id, m.kind, m.name, m.path, m.thumb_path, m.width, m.height, m.size_bytes, m.folder_id, m.created_at,"
    " (SELECT group_concat(tag, char(31)) FROM (SELECT tag FROM media_tags WHERE media_id = m.id ORDER BY tag))"
    " FROM media m";
// Must keep the same columns in the same order as kMediaRow, because read_media_row reads both by
// position.
constexpr const char* kMediaById =
    "SELECT m.id, m.kind, m.name, m.path, m.thumb_path, m.width, m.height, m.size_bytes, m.folder_id, m.created_at,"
    " (SELECT group_concat(tag, char(31)) FROM (SELECT tag FROM media_tags WHERE media_id = m.id ORDER BY tag))"
    " FROM media m WHERE m.id = ?1";
// Spellings that differ only in ASCII case are counted together: one row tagged "Coro" and another
// tagged "coro" give a single entry with count 2.
constexpr const char* kTagCounts =
    "SELECT tag, count(*) FROM media_tags GROUP BY tag COLLATE NOCASE ORDER BY tag COLLATE NOCASE";
// Counting in a subquery keeps folders without media in the list, with a count of 0.
constexpr const char* kFolders =
    "SELECT f.id, f.name, (SELECT count(*) FROM media m WHERE m.folder_id = f.id) FROM media_folders f"
    " ORDER BY f.name COLLATE NOCASE";
constexpr const char* kFindByContent = "SELECT id FROM media WHERE content_hash = ?1 AND size_bytes = ?2";
constexpr const char* kInsert =
    "INSERT INTO media (kind, name, path, thumb_path, width, height, size_bytes, content_hash, folder_id)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
constexpr const char* kUpdate = "UPDATE media SET name = ?2, folder_id = ?3 WHERE id = ?1";
constexpr const char* kDeleteTags = "DELETE FROM media_tags WHERE media_id = ?1";
constexpr const char* kInsertTag = "INSERT INTO media_tags (media_id, tag) VALUES (?1, ?2)";
constexpr const char* kDelete = "DELETE FROM media WHERE id = ?1";
// The kind filter is needed because only these item kinds count as a use of the medium. DISTINCT
// names a service once even when several of its items show the same medium.
constexpr const char* kUsageServices =
    "SELECT DISTINCT s.name FROM service_items i JOIN services s ON s.id = i.service_id"
    " WHERE i.kind IN ('image','video','announcement') AND i.ref_id = ?1 ORDER BY s.name";
// Matches only when mediaId is stored as a JSON number equal to the id. A theme without that path
// yields NULL and is left out.
constexpr const char* kUsageThemes =
    "SELECT name FROM themes WHERE json_extract(data, '$.background.mediaId') = ?1 ORDER BY name";
constexpr const char* kCreateFolder = "INSERT INTO media_folders (name) VALUES (?1)";
constexpr const char* kRenameFolder = "UPDATE media_folders SET name = ?2 WHERE id = ?1";
constexpr const char* kDeleteFolder = "DELETE FROM media_folders WHERE id = ?1";

// NULL means the dimension is unknown and is not an error. Values outside 0 to 4294967295 are
// refused instead of being cut to 32 bits: -1 in column 5 fails with SQLITE_MISMATCH and a text
// naming both numbers.
RepoResult<std::optional<std::uint32_t>> read_dimension(const db::Statement& row, int column) {
    if (row.is_null(column)) return std::nullopt;
    auto value = row.int64(column);
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(RepoError(db::SqliteError{
            SQLITE_MISMATCH, "valor entero " + std::to_string(value) + " fuera de rango en la columna " + std::to_string(column)}));
    return static_cast<std::uint32_t>(value);
}

// Undoes the join made in kMediaRow. For "a", character 31, "b", the first pass takes "a" and
// moves start to 2, and the second finds no separator, takes the rest, "b", and stops. NULL gives
// an empty list.
std::vector<std::string> split_tags(const std::optional<std::string>& joined) {
    std::vector<std::string> tags;
    if (!joined) return tags;
    std::size_t start = 0;
    while (true) {
        auto end = joined->find('\x1f', start);
        tags.push_back(joined->substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return tags;
}

// Steps the statement to its end and collects what read makes of each row. The first fault, from
// the database or from read, drops the rows gathered so far, so callers get the full list or an
// error.
template <class Read>
auto read_all(db::Statement& stmt, Read&& read) -> RepoResult<std::vector<typename decltype(read(stmt))::value_type>> {
    std::vector<typename decltype(read(stmt))::value_type> out;
    while (true) {
        auto row = stmt.step();
        if (!row) return std::unexpected(RepoError(row.error()));
        if (!*row) return out;
        auto value = read(stmt);
        if (!value) return std::unexpected(value.error());
        out.push_back(std::move(*value));
    }
}

// Reports a fault through failed and returns the names read up to then, so the caller must check
// failed before using the list. On success failed is left untouched and has to start out without
// an error.
std::vector<std::string> read_names(db::Statement& stmt, RepoResult<void>& failed) {
    std::vector<std::string> names;
    while (true) {
        auto row = stmt.step();
        if (!row) {
            failed = std::unexpected(RepoError(row.error()));
            return names;
        }
        if (!*row) return names;
        names.push_back(stmt.text(0));
    }
}

// SQLite may report an extended code whose low byte is the primary one. A unique violation is
// 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
bool is_constraint(const RepoError& e) { return e.kind == RepoError::Kind::Sqlite && (e.sqlite_code & 0xff) == SQLITE_CONSTRAINT; }

RepoResult<std::string> folder_name(const std::string& name) {
    auto trimmed = text::trim(name);
    if (trimmed.empty()) return std::unexpected(RepoError::message("La carpeta necesita un nombre"));
    return std::string(trimmed);
}

RepoError folder_taken(const std::string& name) { return RepoError::message("Ya existe una carpeta llamada «" + name + "»"); }

// Replaces the whole tag set: the old rows go first, then the normalized tags are inserted, so an
// empty list just clears them. It opens no transaction itself. The caller must hold one, or a
// failed insert would leave the medium with its old tags gone and only some of the new ones.
RepoResult<void> write_tags(Connection& conn, std::int64_t id, const std::vector<std::string>& tags) {
    auto clear = conn.cached(kDeleteTags);
    if (!clear) return std::unexpected(RepoError(clear.error()));
    if (auto done = (*clear)->bind(1, id).run(); !done) return std::unexpected(RepoError(done.error()));
    auto insert = conn.cached(kInsertTag);
    if (!insert) return std::unexpected(RepoError(insert.error()));
    // The one cached insert serves every tag, so it is reset before new values are bound; SQLite
    // refuses to bind to a statement that has run and not been reset.
    for (const auto& tag : media::normalize_tags(tags)) {
        (*insert)->reset();
        if (auto done = (*insert)->bind(1, id).bind(2, tag).run(); !done) return std::unexpected(RepoError(done.error()));
    }
    return {};
}

}  // namespace

// Lets other code build its own media select whose rows read_media_row can still read.
const char* const kMediaRowStatement = kMediaRow;

// Expects a statement standing on a row with the columns of kMediaRow. Adding or moving a column
// means changing both select constants and these numbers together. Fails only when a stored width
// or height is out of range.
RepoResult<MediaRecord> read_media_row(const db::Statement& row) {
    MediaRecord r;
    r.id = row.int64(0);
    r.kind = row.text(1);
    r.name = row.text(2);
    r.path = row.text(3);
    r.thumb_path = row.opt_text(4);
    auto width = read_dimension(row, 5);
    if (!width) return std::unexpected(width.error());
    auto height = read_dimension(row, 6);
    if (!height) return std::unexpected(height.error());
    r.width = *width;
    r.height = *height;
    r.size_bytes = row.int64(7);
    r.folder_id = row.opt_int64(8);
    r.created_at = row.int64(9);
    r.tags = split_tags(row.opt_text(10));
    return r;
}

// An unknown id is an error carrying kMissingMediaText, not an empty result.
RepoResult<MediaRecord> get_media(Connection& conn, std::int64_t id) {
    auto stmt = conn.cached(kMediaById);
    if (!stmt) return std::unexpected(RepoError(stmt.error()));
    (*stmt)->bind(1, id);
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(RepoError(row.error()));
    if (!*row) return std::unexpected(RepoError::message(media::kMissingMediaText));
    return read_media_row(**stmt);
}

// Collects one condition per active filter and joins them with AND. Text "sol" with folder 4 gives
// the parameters "%sol%" and 4, a text condition on ?1 and m.folder_id = ?2. Blank text, a blank
// tag and an unknown kind add no condition, so they do not narrow the list.
BuiltQuery build_media_query(const media::MediaQuery& query) {
    BuiltQuery built;
    std::vector<std::string> conditions;
    // Stores the value and returns its placeholder. The number is the list's size after the push,
    // so the first value is ?1 and the numbering always agrees with the order in params.
    auto param = [&](std::variant<std::string, std::int64_t> value) {
        built.params.push_back(std::move(value));
        return "?" + std::to_string(built.params.size());
    };
    if (query.text) {
        auto trimmed = text::trim(*query.text);
        if (!trimmed.empty()) {
            // The same numbered placeholder appears three times below, so one bound value serves
            // the name, tag and folder searches.
            auto n = param("%" + media::escape_like(trimmed) + "%");
            conditions.push_back("(m.name LIKE " + n + " ESCAPE '\\'" +
                                 " OR EXISTS (SELECT 1 FROM media_tags t WHERE t.media_id = m.id AND t.tag LIKE " + n +
                                 " ESCAPE '\\')" +
                                 " OR EXISTS (SELECT 1 FROM media_folders f WHERE f.id = m.folder_id AND f.name LIKE " +
                                 n + " ESCAPE '\\'))");
        }
    }
    // Unfiled wins over a folder id when both are set, since the two conditions together could
    // match nothing.
    if (query.unfiled) conditions.push_back("m.folder_id IS NULL");
    else if (query.folder_id) conditions.push_back("m.folder_id = " + param(*query.folder_id));
    if (query.tag) {
        auto tag = text::trim(*query.tag);
        if (!tag.empty())
            conditions.push_back("EXISTS (SELECT 1 FROM media_tags t WHERE t.media_id = m.id AND t.tag = " +
                                 param(std::string(tag)) + ")");
    }
    if (query.kind && (*query.kind == "image" || *query.kind == "video")) conditions.push_back("m.kind = " + param(*query.kind));
    built.sql = kMediaRow;
    for (std::size_t i = 0; i < conditions.size(); ++i) built.sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    // The id settles ties between media with the same creation time, which keeps the order stable
    // from one listing to the next.
    built.sql += " ORDER BY m.created_at DESC, m.id DESC";
    return built;
}

RepoResult<std::vector<MediaRecord>> query_media(Connection& conn, const media::MediaQuery& query) {
    auto built = build_media_query(query);
    // Prepared directly instead of through the cache, because the SQL text varies with the filters
    // in use.
    auto stmt = conn.prepare(built.sql);
    if (!stmt) return std::unexpected(RepoError(stmt.error()));
    for (std::size_t i = 0; i < built.params.size(); ++i) {
        // SQLite numbers parameters from 1, so params[0] belongs to ?1.
        int index = static_cast<int>(i + 1);
        std::visit([&](const auto& value) { stmt->bind(index, value); }, built.params[i]);
    }
    return read_all(*stmt, [](const db::Statement& row) { return read_media_row(row); });
}

RepoResult<std::vector<MediaTagCount>> list_media_tags(Connection& conn) {
    auto stmt = conn.cached(kTagCounts);
    if (!stmt) return std::unexpected(RepoError(stmt.error()));
    return read_all(**stmt, [](const db::Statement& row) -> RepoResult<MediaTagCount> {
        return MediaTagCount{row.text(0), row.int64(1)};
    });
}

RepoResult<std::vector<MediaFolder>> list_media_folders(Connection& conn) {
    auto stmt = conn.cached(kFolders);
    if (!stmt) return std::unexpected(RepoError(stmt.error()));
    return read_all(**stmt, [](const db::Statement& row) -> RepoResult<MediaFolder> {
        return MediaFolder{row.int64(0), row.text(1), row.int64(2)};
    });
}

// Content counts as equal when both hash and size match. No match is a normal empty result; errors
// are kept for database faults.
RepoResult<std::optional<MediaRecord>> find_duplicate_media(Connection& conn, const std::string& content_hash,
                                                            std::uint64_t size_bytes) {
    // The id is carried out of the block so that the lookup's statement handle is gone before
    // get_media runs its own statement.
    std::optional<std::int64_t> id;
    {
        auto stmt = conn.cached(kFindByContent);
        if (!stmt) return std::unexpected(RepoError(stmt.error()));
        (*stmt)->bind(1, content_hash).bind(2, static_cast<std::int64_t>(size_bytes));
        auto row = (*stmt)->step();
        if (!row) return std::unexpected(RepoError(row.error()));
        if (*row) id = (*stmt)->int64(0);
    }
    if (!id) return std::nullopt;
    auto record = get_media(conn, *id);
    if (!record) return std::unexpected(record.error());
    return std::optional<MediaRecord>(std::move(*record));
}

// Takes over the prepared files. Until the row is stored, every way out of this function discards
// them; afterwards the row refers to them and they must stay.
RepoResult<InsertOutcome> insert_media(Connection& conn, media::PreparedMedia prepared,
                                       std::optional<std::int64_t> folder_id) {
    auto existing = find_duplicate_media(conn, prepared.content_hash, prepared.size_bytes);
    // True both for a failed lookup and for a match found. Either way the new files are not
    // needed, so they are discarded before the two cases are told apart.
    if (!existing || *existing) {
        media_files::discard_prepared_media(std::move(prepared));
        if (!existing) return std::unexpected(existing.error());
        return InsertOutcome{InsertOutcome::Kind::Duplicate, std::move(**existing)};
    }
    {
        auto stmt = conn.cached(kInsert);
        if (!stmt) {
            media_files::discard_prepared_media(std::move(prepared));
            return std::unexpected(RepoError(stmt.error()));
        }
        std::optional<std::string> thumb;
        if (prepared.thumb_path) thumb = media::path_text(*prepared.thumb_path);
        // Widens the dimension to the 64-bit integer that is bound, keeping an unknown one empty
        // so that read_dimension later finds NULL.
        auto dimension = [](std::optional<std::uint32_t> v) {
            return v ? std::optional<std::int64_t>(*v) : std::nullopt;
        };
        (*stmt)->bind(1, media::kind_text(prepared.kind))
            .bind(2, prepared.name)
            .bind(3, media::path_text(prepared.stored_path))
            .bind(4, thumb)
            .bind(5, dimension(prepared.width))
            .bind(6, dimension(prepared.height))
            .bind(7, static_cast<std::int64_t>(prepared.size_bytes))
            .bind(8, prepared.content_hash)
            .bind(9, folder_id);
        if (auto done = (*stmt)->run(); !done) {
            media_files::discard_prepared_media(std::move(prepared));
            return std::unexpected(RepoError(done.error()));
        }
    }
    // The rowid is that of the connection's latest insert, so no other insert may run on it in
    // between. If this read fails the files are kept, because the stored row already points to
    // them.
    auto record = get_media(conn, conn.last_insert_rowid());
    if (!record) return std::unexpected(record.error());
    return InsertOutcome{InsertOutcome::Kind::Inserted, std::move(*record)};
}

// Name, folder and tags are all overwritten, so a caller changing one of them must pass the
// current values of the others. A blank name is refused before the transaction begins.
RepoResult<MediaRecord> update_media(Connection& conn, std::int64_t id, const media::MediaUpdate& change) {
    auto name = text::trim(change.name);
    if (name.empty()) return std::unexpected(RepoError::message("El nombre no puede estar vacío"));
    {
        auto tx = db::Transaction::begin(conn);
        if (!tx) return std::unexpected(RepoError(tx.error()));
        {
            auto stmt = conn.cached(kUpdate);
            if (!stmt) return std::unexpected(RepoError(stmt.error()));
            if (auto done = (*stmt)->bind(1, id).bind(2, name).bind(3, change.folder_id).run(); !done)
                return std::unexpected(RepoError(done.error()));
            // SQLite counts a matched row even when its values stay the same, so 0 means the id
            // does not exist. The check has to come before write_tags, whose statements change the
            // count.
            if (conn.changes() == 0) return std::unexpected(RepoError::message(media::kMissingMediaText));
        }
        if (auto tags = write_tags(conn, id, change.tags); !tags) return std::unexpected(tags.error());
        // Reached only when the row and all its tags were written; the earlier returns leave
        // without committing.
        if (auto done = tx->commit(); !done) return std::unexpected(RepoError(done.error()));
    }
    return get_media(conn, id);
}

// The record is read first because its file paths are lost once the row is gone. An unknown id
// therefore fails in get_media and nothing is deleted. No file is touched here.
RepoResult<MediaRecord> delete_media_row(Connection& conn, std::int64_t id) {
    auto record = get_media(conn, id);
    if (!record) return std::unexpected(record.error());
    auto stmt = conn.cached(kDelete);
    if (!stmt) return std::unexpected(RepoError(stmt.error()));
    if (auto done = (*stmt)->bind(1, id).run(); !done) return std::unexpected(RepoError(done.error()));
    return record;
}

RepoResult<media::MediaUsage> find_media_usage(Connection& conn, std::int64_t id) {
    media::MediaUsage usage;
    RepoResult<void> failed;
    // Runs both usage queries through the same steps, each filling its own list in usage. An error
    // in either gives up the whole result.
    for (auto [sql, names] : {std::pair{kUsageServices, &usage.services}, std::pair{kUsageThemes, &usage.themes}}) {
        auto stmt = conn.cached(sql);
        if (!stmt) return std::unexpected(RepoError(stmt.error()));
        (*stmt)->bind(1, id);
        *names = read_names(**stmt, failed);
        if (!failed) return std::unexpected(failed.error());
    }
    return usage;
}

RepoResult<MediaFolder> create_media_folder(Connection& conn, const std::string& name) {
    auto trimmed = folder_name(name);
    if (!trimmed) return std::unexpected(trimmed.error());
    auto stmt = conn.cached(kCreateFolder);
    if (!stmt) return std::unexpected(RepoError(stmt.error()));
    if (auto done = (*stmt)->bind(1, *trimmed).run(); !done) {
        // A constraint failure becomes the message that the folder name is taken, quoting the
        // trimmed name; other faults pass through unchanged.
        RepoError error(done.error());
        return std::unexpected(is_constraint(error) ? folder_taken(*trimmed) : error);
    }
    // A folder just created holds no media, so its count is 0 without a query.
    return MediaFolder{conn.last_insert_rowid(), *trimmed, 0};
}

// Trims and checks the name as creation does. An id that matches no folder changes nothing and
// still succeeds.
RepoResult<void> rename_media_folder(Connection& conn, std::int64_t id, const std::string& name) {
    auto trimmed = folder_name(name);
    if (!trimmed) return std::unexpected(trimmed.error());
    auto stmt = conn.cached(kRenameFolder);
    if (!stmt) return std::unexpected(RepoError(stmt.error()));
    if (auto done = (*stmt)->bind(1, id).bind(2, *trimmed).run(); !done) {
        RepoError error(done.error());
        return std::unexpected(is_constraint(error) ? folder_taken(*trimmed) : error);
    }
    return {};
}

// Succeeds as well when no folder has this id.
RepoResult<void> delete_media_folder(Connection& conn, std::int64_t id) {
    auto stmt = conn.cached(kDeleteFolder);
    if (!stmt) return std::unexpected(RepoError(stmt.error()));
    if (auto done = (*stmt)->bind(1, id).run(); !done) return std::unexpected(RepoError(done.error()));
    return {};
}

}  // namespace orlenta::media_repo

namespace orlenta::media_files {

// The stored file is removed only when owns_file is set, so a file that merely was referenced
// stays in place; the thumbnail is removed whenever there is one. Passing an error code keeps
// remove from throwing on a file system error.
void discard_prepared_media(media::PreparedMedia prepared) {
    std::error_code ec;
    if (prepared.owns_file) std::filesystem::remove(prepared.stored_path, ec);
    if (prepared.thumb_path) std::filesystem::remove(*prepared.thumb_path, ec);
}

}  // namespace orlenta::media_files
