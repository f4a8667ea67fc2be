#pragma once
// The service archive jobs: gathering and writing an export, and the all-or-nothing import.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "core/app_state.hpp"
#include "core/dispatcher.hpp"
#include "domain/media.hpp"
#include "domain/service_archive_manifest.hpp"
#include "services/service_archive_zip.hpp"

namespace orlenta::service_archive {

struct ExportContents {
    service_items::ServiceInput service;
    std::vector<service_items::ItemRecord> items;
    std::vector<ArchiveSong> songs;
    std::vector<ArchiveMedia> media;
    std::vector<ZipFile> files;  // one per element of media, same order
    std::vector<std::string> missing;
    std::uint64_t item_count = 0;
    std::uint64_t progress_total = 1;
};

struct ServiceExportReport {
    std::uint64_t items = 0;
    std::uint64_t songs = 0;
    std::uint64_t media = 0;
    std::vector<std::string> missing;
};
Json export_report_json(const ServiceExportReport& report);

// Reads only. Files are carried only when they are regular files inside `media_dir`.
ArchiveResult<ExportContents> collect_export(db::Connection& conn, std::int64_t service_id,
                                             const std::filesystem::path& media_dir);
// Never into a folder of `keep_out` (see write_zip).
ArchiveResult<ServiceExportReport> write_archive(const std::filesystem::path& target, const files::ProtectedFolders& keep_out,
                                                 const ExportContents& contents, Channel* progress);
// The command's blocking job: the read-first connection for the collection only, then the file.
ArchiveResult<ServiceExportReport> export_service_archive(AppState& state, std::int64_t service_id,
                                                          const std::filesystem::path& target,
                                                          const std::filesystem::path& media_dir,
                                                          const files::ProtectedFolders& keep_out, Channel* progress);

struct ServiceImportReport {
    std::int64_t service_id = 0;
    std::string name;
    std::uint64_t songs_created = 0;
    std::uint64_t songs_reused = 0;
    std::uint64_t media_imported = 0;
    std::vector<std::string> skipped;
};
Json import_report_json(const ServiceImportReport& report);

// A reason when the medium cannot be taken; the prepared medium owns its extracted file.
using ExtractOutcome = std::variant<media::PreparedMedia, std::string>;
ExtractOutcome extract_archive_medium(const ZipReader& archive, const std::filesystem::path& media_dir,
                                      const ArchiveMedia& record);

struct SongOutcome {
    enum class Kind { Reused, Created, Skipped };
    Kind kind = Kind::Skipped;
    std::int64_t id = 0;
    std::string reason;  // why a song was skipped, when it has a title and lyrics
};
ArchiveResult<SongOutcome> import_archive_song(db::Connection& conn, const ArchiveSong& song);

// How long the job held the main connection's lock, for measurement.
struct ImportTimings {
    std::chrono::nanoseconds lock_held{0};
};

// Either the whole service comes in, or nothing it created stays: songs, media rows and files,
// and the service row are removed again when a later step fails.
ArchiveResult<ServiceImportReport> import_service_archive(AppState& state, const std::filesystem::path& archive,
                                                          const std::filesystem::path& media_dir, Channel* progress,
                                                          ImportTimings* timings = nullptr);

}  // namespace orlenta::service_archive
