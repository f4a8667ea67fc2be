/*
 * Decodes the entry names of a backup archive and settles which of them a restore takes, and under
 * which relative path. decode_entry_name turns raw bytes into UTF-8, restore_entry_path splits a
 * name and resolves it component by component, and is_restored_entry judges a path by its first
 * component and its depth. That last check cleans nothing itself, so it needs a path that has
 * already been resolved.
 */
#include "domain/restore_path.hpp"

#include <array>
#include <vector>

namespace orlenta::backup {
namespace {

// Code points of bytes 0x80 to 0xFF in code page 437.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes at most, enough up to 0xFFFF; the code page table feeding it holds only 16-bit
// values. 0xE9 becomes C3 A9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // A multi-byte sequence must end inside the text, so a name cut off in mid-character is
        // refused before s[i + k] is read. The added 1 exempts single bytes from that test.
        if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // The minimum for each length catches overlong forms: C0 AF decodes to 0x2F, below the
        // 0x80 a two-byte sequence must reach.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

bool valid_component(std::string_view part) {
    // Past 255 characters the name is refused anyway; the file system also counts bytes.
    if (part.size() > 255) return false;
    for (char c : part) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        if (std::string_view("\"<>:|?*").find(c) != std::string_view::npos) return false;
    }
    return true;
}

bool is_drive(std::string_view part) {
    return part.size() == 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

std::vector<std::string_view> split(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last byte so that the final component is pushed too. "a//b" gives
    // "a", "" and "b", and an empty name gives one empty part. The parts are views into name and
    // must not outlive it.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

std::string decode_entry_name(std::string_view raw) {
    // The choice is made for the whole name: one malformed byte sends every byte through the code
    // page, including sequences that were valid UTF-8.
    if (valid_utf8(raw)) return std::string(raw);
    std::string out;
    for (char c : raw) {
        auto u = static_cast<unsigned char>(c);
        append_utf8(out, u < 0x80 ? char32_t(u) : char32_t(kCp437High[u - 0x80]));
    }
    return out;
}

std::optional<std::filesystem::path> restore_entry_path(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    auto parts = split(name);
    std::size_t first = 0;
    if (!parts.empty() && is_drive(parts[0])) first = 1;  // "C:" or "C:\…"
    std::vector<std::string_view> kept;
    for (std::size_t i = first; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        if (part.empty() || part == ".") continue;  // the root, doubled separators, "."
        if (is_drive(part)) return std::nullopt;
        // Undoes the last kept component: "media/../church/a.png" ends as church/a.png, while
        // "media/../../a" finds nothing left to undo and is refused.
        if (part == "..") {
            if (kept.empty()) return std::nullopt;
            kept.pop_back();
            continue;
        }
        if (!valid_component(part)) return std::nullopt;
        kept.push_back(part);
    }
    if (kept.empty()) return std::nullopt;
    std::filesystem::path out;
    // An absolute right-hand side would make /= discard what was built so far. The kept parts hold
    // no separator and no colon, so each one is appended.
    for (auto part : kept) out /= std::string(part);
    return out;
}

bool is_restored_entry(const std::filesystem::path& relative) {
    auto it = relative.begin();
    if (it == relative.end()) return false;
    std::string head = it->string();
    std::size_t count = std::distance(relative.begin(), relative.end());
    // The depth matters as much as the name: "orlenta.db/x" and a bare "media" are both refused.
    // Names are compared with their case.
    if (head == "orlenta.db") return count == 1;
    return (head == "media" || head == "church") && count >= 2;
}

}  // namespace orlenta::backup
