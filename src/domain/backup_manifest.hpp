#pragma once
// The manifest at the head of a backup archive, and its two JSON forms.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orlenta::backup {

inline constexpr const char* kBackupFormat = "orlenta-backup";
// The manifest is a few hundred bytes; anything past this is not ours.
inline constexpr std::size_t kManifestMaxBytes = 64 * 1024;

struct BackupManifest {
    std::string format;
    std::string app_version;
    std::uint64_t schema_version = 0;
    std::uint64_t created_at = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    bool operator==(const BackupManifest&) const = default;
};

// Compact JSON: the command results.
std::string manifest_to_json(const BackupManifest& manifest);
// Two-space indented JSON: the "manifest.json" entry.
std::string manifest_to_pretty_json(const BackupManifest& manifest);

// All six members required, none twice, numbers non-negative integers, other members skipped,
// only white space after the object. The error is the reader's description.
std::expected<BackupManifest, std::string> parse_manifest(std::string_view text);

}  // namespace orlenta::backup
