// read_bible_file: the reader by extension (an OpenLP database, a zip holding the XML) or by the
// format mark near the start of the text.
#include <fstream>
#include <system_error>

#include <zip.h>

#include "base/file_paths.hpp"
#include "base/unicode_text.hpp"
#include "services/bible_readers.hpp"
#include "services/import_engine/source_files.hpp"

namespace orlenta::bible_readers {
namespace fs = std::filesystem;

// read_xml_text tries these in order and takes the first mark found anywhere in its window. The
// marks must be lower case, because the window is, and each is only the start of a tag: "<osis"
// also matches "<osisText".
const XmlFormat XML_FORMATS[4] = {
    {bible::BibleFormat::osis, "<osis", read_osis},
    {bible::BibleFormat::usfx, "<usfx", read_usfx},
    {bible::BibleFormat::zefania, "<xmlbible", read_zefania},
    {bible::BibleFormat::open_song, "<bible", read_open_song},
};

namespace {

constexpr const char* kTooLarge = "El archivo es demasiado grande para ser una Biblia (más de 256 MB)";
constexpr const char* kUnknownFormat = "Formato no reconocido (se admiten OSIS, Zefania, USFX, OpenSong y OpenLP .sqlite)";

std::string extension_of(const fs::path& path) {
    auto name = path.filename().string();
    auto dot = name.rfind('.');
    // A dot in first place does not start an extension: ".zip" gives an empty one, while
    // "Biblia.XML" gives "xml". Only ASCII letters are lowered, whatever the locale.
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

ReadResult<std::string> read_whole_file(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return std::unexpected("No se pudo leer el archivo: " + ec.message());
    // Tested before the buffer is made, so an oversized file costs no memory. A file of exactly
    // kMaxFileBytes is still read.
    if (size > kMaxFileBytes) return std::unexpected(std::string(kTooLarge));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("No se pudo leer el archivo: " + std::error_code(errno, std::generic_category()).message());
    std::string data(size, '\0');
    in.read(data.data(), static_cast<std::streamsize>(size));
    // Also catches a file that became shorter after it was measured. No system error need be set
    // then, so EIO stands in for a zero errno.
    if (static_cast<std::uint64_t>(in.gcount()) != size)
        return std::unexpected("No se pudo leer el archivo: " + std::error_code(errno ? errno : EIO, std::generic_category()).message());
    return data;
}

// Compares the end of the name without regard to ASCII case, so "RV.XML" and "textos/rv.osis" both
// match. A name shorter than the extension is passed over before substr, where the subtraction
// would wrap around.
bool bible_entry_name(std::string_view name) {
    for (std::string_view ext : {".xml", ".osis", ".usfx", ".zefania"}) {
        if (name.size() < ext.size()) continue;
        auto tail = name.substr(name.size() - ext.size());
        bool same = true;
        for (std::size_t i = 0; i < ext.size(); ++i) {
            char c = tail[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != ext[i]) same = false;
        }
        if (same) return true;
    }
    return false;
}

// The zip's Bible: its first entry named as an XML Bible, else its only file.
ReadResult<std::string> read_zip_entry(const fs::path& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = "No se pudo abrir el archivo zip: " + std::string(zip_error_strerror(&error));
        zip_error_fini(&error);
        return std::unexpected(text);
    }
    // Discards the archive on every return below. It was opened only for reading, so there is
    // nothing to save.
    struct Closer {
        zip_t* archive;
        ~Closer() { zip_discard(archive); }
    } closer{archive};
    // `chosen` is the first entry with a Bible extension, and `only` the last file seen, which
    // counts just when `files` is 1. "leeme.txt" with "rv.xml" gives chosen = 1; "biblia.txt"
    // alone gives files = 1 and only = 0, so entry 0 is taken; "a.txt" with "b.txt" leaves chosen
    // at -1 and ends in the error.
    zip_int64_t chosen = -1, files = 0, only = -1;
    auto entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (!name || std::string_view(name).ends_with('/')) continue;
        ++files;
        only = i;
        if (chosen < 0 && bible_entry_name(name)) chosen = i;
    }
    if (chosen < 0 && files == 1) chosen = only;
    if (chosen < 0) return std::unexpected(std::string("El archivo zip no contiene ninguna Biblia en XML"));
    zip_stat_t stat;
    // The size must be known, because the buffer below is made from it.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(chosen), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return std::unexpected("No se pudo leer el archivo: " + std::string(zip_strerror(archive)));
    // Looks at the unpacked size, since a small zip can hold a very large entry.
    if (stat.size > kMaxFileBytes) return std::unexpected(std::string(kTooLarge));
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(chosen), 0);
    if (!file) return std::unexpected("No se pudo leer el archivo: " + std::string(zip_strerror(archive)));
    std::string data(stat.size, '\0');
    auto read = zip_fread(file, data.data(), stat.size);
    // Taken before zip_fclose, because the text belongs to the open entry.
    std::string error = read < 0 ? zip_file_strerror(file) : "";
    zip_fclose(file);
    // An entry that ends before its declared size is refused too. libzip has no error text in that
    // case, so a fixed one is used.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        return std::unexpected("No se pudo leer el archivo: " + (error.empty() ? std::string("entrada incompleta") : error));
    return data;
}

// Works on text already held in memory. The UTF-8 check has to come first, because the loop below
// trusts each lead byte to be followed by its full character. Byte order marks at the front are
// removed, even repeated ones, so the reader starts at the text proper.
ReadResult<ParsedBible> read_xml_text(std::string_view text) {
    if (!import_engine::is_valid_utf8(text)) return std::unexpected(std::string("El archivo debe estar codificado en UTF-8"));
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // The first 8192 characters, lower-cased.
    std::string window;
    std::size_t pos = 0;
    for (std::size_t chars = 0; pos < text.size() && chars < kSniffChars; ++chars) {
        auto c = static_cast<unsigned char>(text[pos]);
        // The lead byte gives the length of the character: "a" (0x61) is 1 byte, "ñ" (0xC3 0xB1)
        // is 2, and a lead of 0xE2 means 3. The limit counts characters, so the window can be
        // longer than 8192 bytes.
        std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        for (std::size_t i = 0; i < len; ++i) {
            char b = text[pos + i];
            window += (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
        }
        pos += len;
    }
    // The lower-cased window serves only to pick the format; the reader gets the whole text in its
    // own case.
    for (const auto& format : XML_FORMATS)
        if (window.find(format.mark) != std::string::npos) return format.read(text);
    return std::unexpected(std::string(kUnknownFormat));
}

}  // namespace

ReadResult<ParsedBible> read_bible_file(const fs::path& path) {
    // Comes before anything opens the path, since opening a pipe, for example, could wait without
    // end.
    if (files::is_special_file(path)) return std::unexpected("No se pudo leer el archivo: " + std::string(files::kNotRegularText));
    auto ext = extension_of(path);
    ReadResult<ParsedBible> bible;
    // Only the extension picks the database and zip readers. A zip under another name is read as
    // plain text and fails there.
    if (ext == "db" || ext == "sqlite" || ext == "sqlite3") {
        bible = read_openlp_bible(path);
    } else {
        auto data = ext == "zip" ? read_zip_entry(path) : read_whole_file(path);
        if (!data) return std::unexpected(std::move(data).error());
        bible = read_xml_text(*data);
    }
    // Done once for all formats, and only after a successful read, because there is no meta to
    // complete otherwise.
    if (bible) bible::complete_meta(bible->meta, path);
    return bible;
}

}  // namespace orlenta::bible_readers
