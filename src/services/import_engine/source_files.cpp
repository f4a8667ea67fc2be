/*
 * Reads song files under a size limit, brings bytes to UTF-8 and works out file names and folder
 * listings for the import. One strict sequence check decides what counts as UTF-8 for validation,
 * for the fallback to Windows-1252 and for repair with replacement characters. Reading a file
 * reports failure as message text in the unexpected value, while the text conversions have no
 * failure result. No state is kept between calls.
 */
#include "services/import_engine/source_files.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/unicode_text.hpp"

namespace orlenta::import_engine {
namespace {

// 0x80 to 0x9F in Windows-1252; 0 marks the unassigned bytes.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Length of the valid UTF-8 sequence at `pos`, 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view s, std::size_t pos) {
    // Plain char may be signed, so bytes are compared as unsigned. `pos` must lie inside the text.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) return 1;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms and those from 0xF5 would pass
    // U+10FFFF, so they get 0, as do stray continuation bytes.
    std::size_t len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    // A sequence cut off by the end of the text is invalid; this test also keeps the reads below
    // in range.
    if (len == 0 || pos + len > s.size()) return 0;
    for (std::size_t i = 1; i < len; ++i)
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    // After four of the lead bytes the second byte has a narrower range than 0x80 to 0xBF; the
    // tests below cut off the rest.
    unsigned char b1 = byte(pos + 1);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
    if (b0 == 0xED && b1 > 0x9F) return 0;  // surrogates
    if (b0 == 0xF0 && b1 < 0x90) return 0;  // overlong
    if (b0 == 0xF4 && b1 > 0x8F) return 0;  // above U+10FFFF
    return len;
}

}  // namespace

std::expected<std::string, std::string> read_song_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::unexpected(ec.message());
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly max_bytes is accepted.
    if (size > max_bytes) {
        constexpr std::uintmax_t kMiB = 1024 * 1024;
        auto limit = max_bytes >= kMiB ? std::to_string(max_bytes / kMiB) + " MB" : std::to_string(max_bytes) + " bytes";
        return std::unexpected("el archivo es demasiado grande (más de " + limit + ")");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(std::error_code(errno, std::generic_category()).message());
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (in.bad()) return std::unexpected(std::error_code(errno, std::generic_category()).message());
    // A file that shrank after its size was taken gives a short read, which does not set bad();
    // the buffer is cut to the bytes that arrived.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::string file_stem_text(const std::filesystem::path& path) {
    auto name = path.filename().string();
    auto dot = name.rfind('.');
    // Only the last extension goes: "a.b.xml" gives "a.b". A name whose only dot comes first, such
    // as ".xml", stays whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return lossy_utf8(name);
}

std::string lower_extension(const std::filesystem::path& path) {
    auto name = path.filename().string();
    auto dot = name.rfind('.');
    // Returns the extension without its dot, and nothing for a name like ".xml", in step with
    // file_stem_text.
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        auto len = utf8_sequence_length(bytes, pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

// Outside 0x80 to 0x9F a byte equals its code point. Inside, the table decides: 0x80 reads entry 0
// and becomes U+20AC, while an unassigned byte such as 0x81 keeps its own value, U+0081.
void append_windows_1252(std::string& out, unsigned char byte) {
    char32_t c = byte;
    if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0) c = kHighControls[byte - 0x80];
    text::append_utf8(out, c);
}

std::string decode_windows_1252(std::string_view bytes) {
    std::string out;
    // Bytes from 0x80 up take two or three bytes in UTF-8; the extra eighth is an estimate, and
    // the string grows if it is too small.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char b : bytes) append_windows_1252(out, b);
    return out;
}

// UTF-8 is tried first because accented Windows-1252 text rarely forms valid sequences by chance,
// while every byte string can be read as Windows-1252. Plain ASCII comes out the same either way.
std::string foreign_text(std::string bytes) {
    return is_valid_utf8(bytes) ? std::move(bytes) : decode_windows_1252(bytes);
}

std::string lossy_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    for (std::size_t pos = 0; pos < bytes.size();) {
        auto len = utf8_sequence_length(bytes, pos);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // Moves one byte, not a whole presumed sequence, so a valid character right after the
            // bad byte is kept. A cut-off "\xE2\x82" therefore gives two replacement characters.
            ++pos;
        } else {
            out.append(bytes.substr(pos, len));
            pos += len;
        }
    }
    return out;
}

// Looks at the folder itself, not its subfolders. Extensions must be given in lower case without
// the dot, because they are compared with what lower_extension returns. The result is sorted, as
// directory iteration has no set order.
std::expected<std::vector<std::filesystem::path>, std::string> list_files_with_extensions(
    const std::filesystem::path& folder, const std::vector<std::string_view>& extensions) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(ec.message());
    std::vector<std::filesystem::path> out;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(ec.message());
        std::error_code type_ec;
        auto status = it->status(type_ec);
        // An entry whose type cannot be read is passed over without failing the listing. status()
        // follows links, so a link to a folder is left out too.
        if (type_ec || std::filesystem::is_directory(status)) continue;
        auto ext = lower_extension(it->path());
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) out.push_back(it->path());
    }
    // std::filesystem::path compares component by component, each by its bytes.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace orlenta::import_engine
