/*
 * Turns a percent-encoded request path into a real file under one of the allowed roots, or a
 * refusal reason, and parses a byte-range header against a file size. Path requests are decoded
 * once, resolved through the file system and only then compared with the roots, so "..", and
 * symbolic links are judged by where they lead. The range parser is independent of the path code,
 * and nothing here keeps state between calls.
 */
#include "shell/asset_scope.hpp"

#include <charconv>
#include <climits>
#include <cstdlib>

namespace orlenta::shell {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Resolves links and dot segments through the file system, so it yields nothing for a path that
// does not exist.
std::optional<std::filesystem::path> real_path(const std::filesystem::path& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::filesystem::path(buffer);
}

// Accepts decimal digits only: a sign, trailing text such as "12x", or a value over 64 bits yields
// nothing.
std::optional<std::uint64_t> read_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must be present: "%2" has size 2, so 0 + 2 >= 2 rejects it, while "%2F"
            // passes.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Checked after decoding, so "%00" is caught as well as a raw zero byte; either would end
        // the path early at c_str().
        if (c == '\0') return std::nullopt;
        out.push_back(c);
    }
    return out;
}

// Compares whole components, not characters, so "/data/ab" is not within "/data/a". A root counts
// as within itself.
bool within_root(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

std::expected<std::filesystem::path, AssetRefusal> resolve_asset_path(
    std::string_view encoded_path, const std::vector<std::filesystem::path>& allowed_roots) {
    auto decoded = percent_decode(encoded_path);
    if (!decoded || decoded->empty() || decoded->front() != '/') return std::unexpected(AssetRefusal::BadPath);
    std::filesystem::path requested(*decoded);

    std::vector<std::filesystem::path> roots;
    // Roots are resolved like the request, so both sides compare in real form; a root that does
    // not resolve is dropped and allows nothing.
    for (const auto& root : allowed_roots)
        if (auto real = real_path(root)) roots.push_back(*real);
    auto inside = [&](const std::filesystem::path& p) {
        for (const auto& root : roots)
            if (within_root(p, root)) return true;
        return false;
    };

    auto real = real_path(requested);
    if (!real) {
        // A missing file inside the scope is "not found"; anywhere else the scope refuses it.
        return std::unexpected(inside(requested.lexically_normal()) ? AssetRefusal::NotFound
                                                                    : AssetRefusal::OutsideScope);
    }
    if (!inside(*real)) return std::unexpected(AssetRefusal::OutsideScope);
    std::error_code ec;
    // A directory inside the scope is reported as not found. The error code overload keeps a
    // failed check from throwing.
    if (!std::filesystem::is_regular_file(*real, ec)) return std::unexpected(AssetRefusal::NotFound);
    return *real;
}

std::expected<std::filesystem::path, AssetRefusal> resolve_asset_request(
    std::string_view request_path, const std::vector<std::filesystem::path>& allowed_roots) {
    // One leading slash is the separator: "/%2Fhome%2Fa.png" becomes "%2Fhome%2Fa.png", and
    // "/home/a.png" loses its slash here and regains it below.
    if (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
    std::string encoded(request_path);
    if (!encoded.starts_with("%2F") && !encoded.starts_with("%2f") && !encoded.starts_with("/")) encoded = "/" + encoded;
    return resolve_asset_path(encoded, allowed_roots);
}

// Writes an inclusive range to out, meaningful only with Partial. Malformed, multi-part or
// other-unit headers give Whole.
RangeResult parse_range(std::string_view header, std::uint64_t size, ByteRange& out) {
    header = trim(header);
    constexpr std::string_view prefix = "bytes=";
    if (header.substr(0, prefix.size()) != prefix) return RangeResult::Whole;
    auto spec = trim(header.substr(prefix.size()));
    if (spec.find(',') != std::string_view::npos) return RangeResult::Whole;
    auto dash = spec.find('-');
    if (dash == std::string_view::npos) return RangeResult::Whole;
    auto first_text = trim(spec.substr(0, dash));
    auto last_text = trim(spec.substr(dash + 1));
    if (first_text.empty()) {
        // The final n bytes.
        auto count = read_number(last_text);
        if (!count) return RangeResult::Whole;
        if (*count == 0 || size == 0) return RangeResult::Unsatisfiable;
        // With size 1000, "-200" gives 800 to 999; "-5000" is capped to the whole file instead of
        // wrapping below zero.
        out.first = *count >= size ? 0 : size - *count;
        out.last = size - 1;
        return RangeResult::Partial;
    }
    auto first = read_number(first_text);
    if (!first) return RangeResult::Whole;
    // Also catches size 0, so size - 1 below cannot wrap.
    if (*first >= size) return RangeResult::Unsatisfiable;
    out.first = *first;
    out.last = size - 1;
    if (!last_text.empty()) {
        auto last = read_number(last_text);
        if (!last || *last < *first) return RangeResult::Whole;
        // An end past the file is clamped: "0-4999" of 1000 bytes stays 0 to 999.
        if (*last < size - 1) out.last = *last;
    }
    return RangeResult::Partial;
}

}  // namespace orlenta::shell
