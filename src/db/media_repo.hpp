#pragma once
// The media tables: the listing, single media, the intake's lookup and insert, editing, folders,
// tags and usage. Every statement binds its values.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/repo_error.hpp"
#include "db/sqlite.hpp"
#include "domain/media.hpp"

namespace orlenta::media_repo {

using db::Connection;
using db::RepoResult;
using media::MediaRecord;

// The eleven columns every read of media rows selects, without WHERE or ORDER BY.
extern const char* const kMediaRowStatement;

RepoResult<MediaRecord> read_media_row(const db::Statement& row);
RepoResult<MediaRecord> get_media(Connection& conn, std::int64_t id);

struct BuiltQuery {
    std::string sql;
    std::vector<std::variant<std::string, std::int64_t>> params;  // ?1, ?2 … in order
};
BuiltQuery build_media_query(const media::MediaQuery& query);
RepoResult<std::vector<MediaRecord>> query_media(Connection& conn, const media::MediaQuery& query);

RepoResult<std::vector<media::MediaTagCount>> list_media_tags(Connection& conn);
RepoResult<std::vector<media::MediaFolder>> list_media_folders(Connection& conn);

RepoResult<std::optional<MediaRecord>> find_duplicate_media(Connection& conn, const std::string& content_hash,
                                                            std::uint64_t size_bytes);

struct InsertOutcome {
    enum class Kind { Inserted, Duplicate };
    Kind kind;
    MediaRecord record;
};
// The caller holds the main connection's lock for the whole call. A duplicate or a failed
// insert discards the prepared medium.
RepoResult<InsertOutcome> insert_media(Connection& conn, media::PreparedMedia prepared,
                                       std::optional<std::int64_t> folder_id);

// Name, folder and tags in one transaction; the record read back.
RepoResult<MediaRecord> update_media(Connection& conn, std::int64_t id, const media::MediaUpdate& change);
// Deletes the row (tags go with it) and gives the record whose files the caller removes.
RepoResult<MediaRecord> delete_media_row(Connection& conn, std::int64_t id);

RepoResult<media::MediaUsage> find_media_usage(Connection& conn, std::int64_t id);

RepoResult<media::MediaFolder> create_media_folder(Connection& conn, const std::string& name);
RepoResult<void> rename_media_folder(Connection& conn, std::int64_t id, const std::string& name);
RepoResult<void> delete_media_folder(Connection& conn, std::int64_t id);

}  // namespace orlenta::media_repo

namespace orlenta::media_files {

// Deletes the owned file and the thumbnail, ignoring errors. Declared here because the insert
// discards what it cannot store.
void discard_prepared_media(media::PreparedMedia prepared);

}  // namespace orlenta::media_files
