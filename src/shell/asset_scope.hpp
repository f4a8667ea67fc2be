#pragma once
// Which local files the asset scheme may serve, and the byte range it answers.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlenta::shell {

// Decodes %XX escapes; nullopt for a broken escape or a decoded NUL byte.
std::optional<std::string> percent_decode(std::string_view text);

enum class AssetRefusal { BadPath, OutsideScope, NotFound };

// Turns the path part of "asset://localhost/<percent-encoded absolute path>" into the real file
// it names, or refuses it. Links and ".." are resolved before the scope test, and the test
// compares whole path components.
std::expected<std::filesystem::path, AssetRefusal> resolve_asset_path(
    std::string_view encoded_path, const std::vector<std::filesystem::path>& allowed_roots);

// The same for the path part of a request address, with or without its leading slash.
std::expected<std::filesystem::path, AssetRefusal> resolve_asset_request(
    std::string_view request_path, const std::vector<std::filesystem::path>& allowed_roots);

// True when `path` is `root` or lies below it, by whole components.
bool within_root(const std::filesystem::path& path, const std::filesystem::path& root);

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive
};

enum class RangeResult { Whole, Partial, Unsatisfiable };

// Reads a "Range" header for a file of `size` bytes. Only a single "bytes=" range is honoured;
// anything else is answered with the whole file.
RangeResult parse_range(std::string_view header, std::uint64_t size, ByteRange& out);

}  // namespace orlenta::shell
