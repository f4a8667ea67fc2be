#pragma once
// Turning the entry names of a backup archive into safe relative paths for the staged restore.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orlenta::backup {

// The name as text: UTF-8 when it is valid UTF-8, else decoded from code page 437.
std::string decode_entry_name(std::string_view raw);

// A relative path that stays inside the staging folder, or none when the entry must be skipped:
// a NUL anywhere; a root or drive that is not at the start; ".." with nothing before it; a
// component longer than 255 characters (or bytes) or holding a double quote, a control character
// or one of < > : | ? *. Both "/" and "\" separate components; ".", empty components and a
// leading root or drive are dropped.
std::optional<std::filesystem::path> restore_entry_path(std::string_view name);

// Whether a sanitised path is one the restore takes: exactly "orlenta.db", or a file at least one
// level inside "media" or "church".
bool is_restored_entry(const std::filesystem::path& relative);

}  // namespace orlenta::backup
