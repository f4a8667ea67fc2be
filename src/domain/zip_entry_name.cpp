/*
 * Refuses unacceptable names first, then splits the rest at either slash, keeps the surviving
 * pieces on a stack and joins them with "/".
 */
#include "domain/zip_entry_name.hpp"

#include <vector>

namespace orlenta::zip_names {

std::optional<std::string> safe_relative_path(std::string_view raw) {
    if (raw.empty()) return std::nullopt;
    for (unsigned char c : raw)
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    if (raw.front() == '/' || raw.front() == '\\') return std::nullopt;
    if (raw.size() >= 2 && raw[1] == ':') return std::nullopt;  // "C:" with or without a separator
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The bound includes size(), so the piece after the last separator is handled too; then start
    // becomes size() + 1 and the loop ends.
    while (start <= raw.size()) {
        auto end = raw.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = raw.size();
        auto piece = raw.substr(start, end - start);
        // "a/../b" gives "b"; "a/../../b" finds the stack empty and is refused.
        if (piece == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    // Reached by names such as "./" or "a/..", which leave no piece.
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (auto piece : parts) {
        if (!out.empty()) out += '/';
        out += piece;
    }
    return out;
}

}  // namespace orlenta::zip_names
