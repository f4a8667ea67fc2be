#pragma once
// The service archive's records: the manifest "service.json" with its writer and strict reader,
// the error of the archive code, and the pure checks that accept one carried medium.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/service_items.hpp"
#include "domain/service_items_validation.hpp"
#include "domain/song_records.hpp"

namespace orlenta::service_archive {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::size_t kMaxManifestBytes = 33554432;          // 32 MiB
inline constexpr std::uint64_t kMaxMediumBytes = 1073741824;        // 1 GiB
inline constexpr const char* kManifestEntry = "service.json";

inline constexpr const char* kNotAServiceText = "El archivo no es un servicio de Orlenta (falta service.json)";
inline constexpr const char* kManifestTooLargeText = "El contenido del servicio es demasiado grande";

struct ArchiveSong {
    std::int64_t key = 0;
    NewSong song;
};

struct ArchiveMedia {
    std::int64_t key = 0;
    std::string kind;
    std::string name;
    std::string file;
    bool operator==(const ArchiveMedia&) const = default;
};

struct Manifest {
    std::uint32_t format_version = kFormatVersion;
    service_items::ServiceInput service;
    std::vector<service_items::ItemRecord> items;
    std::vector<ArchiveSong> songs;
    std::vector<ArchiveMedia> media;
};

struct ArchiveError {
    enum class Kind { Io, Zip, Json, Store, Sqlite, Message };
    Kind kind = Kind::Message;
    std::string detail;

    static ArchiveError io(std::string t) { return {Kind::Io, std::move(t)}; }
    static ArchiveError zip(std::string t) { return {Kind::Zip, std::move(t)}; }
    static ArchiveError json(std::string t) { return {Kind::Json, std::move(t)}; }
    static ArchiveError store(std::string text) { return {Kind::Store, std::move(text)}; }  // already the DbError text
    static ArchiveError sqlite(std::string t) { return {Kind::Sqlite, std::move(t)}; }
    static ArchiveError message(std::string t) { return {Kind::Message, std::move(t)}; }

    std::string text() const;
};

template <class T>
using ArchiveResult = std::expected<T, ArchiveError>;

// The indented document, in member order; items through the service item writer.
ArchiveResult<std::string> write_manifest(const Manifest& manifest);
// The `media` member (name and array) at the given nesting level, appended to out.
void write_media_list(const std::vector<ArchiveMedia>& media, std::string& out, int level);

// Parses, checks every member, then refuses a newer format. The text is the whole entry.
ArchiveResult<Manifest> read_manifest(std::string_view text);

// The extension of a library copy's file name as an entry carries it: lower-cased, or empty.
std::string entry_extension(const std::filesystem::path& library_copy);
// "media/" + key + "." + ext.
std::string media_entry_name(std::int64_t key, const std::filesystem::path& library_copy);

// The first failing check of a carried medium's kind and file name, or none. The third check
// (the entry exists) needs the archive.
std::optional<std::string> check_medium_record(const ArchiveMedia& media);
// The lower-cased extension of `file`'s last component, or empty.
std::string record_extension(std::string_view file);

inline constexpr const char* kBadTypeReason = "tipo de archivo no permitido";
inline constexpr const char* kBadPathReason = "ruta no válida dentro del archivo";
inline constexpr const char* kNoEntryReason = "no está dentro del archivo";

// An export target: ".ols" appended when the file name has no extension.
std::filesystem::path settle_export_path(const std::filesystem::path& chosen);

}  // namespace orlenta::service_archive
