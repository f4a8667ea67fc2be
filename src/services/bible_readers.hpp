#pragma once
// The Bible file readers, one per format, and read_bible_file, which picks one by the file's
// extension or by the mark near the start of its text.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "db/sqlite.hpp"
#include "domain/bible_import.hpp"

namespace orlenta::bible_readers {

using bible::ParsedBible;
using bible::ReadResult;

// Each XML reader takes the whole text after its byte-order marks; errors carry the format's prefix.
ReadResult<ParsedBible> read_osis(std::string_view xml);
ReadResult<ParsedBible> read_zefania(std::string_view xml);
ReadResult<ParsedBible> read_usfx(std::string_view xml);
ReadResult<ParsedBible> read_open_song(std::string_view xml);

// An OpenLP Bible database. The file is opened read-only and hardened, and every statement is
// stopped once `limit` has passed.
inline constexpr std::chrono::milliseconds kForeignDbTimeLimit{20000};
ReadResult<ParsedBible> read_openlp_bible(const std::filesystem::path& path,
                                          std::chrono::milliseconds limit = kForeignDbTimeLimit);
// Read-only, defensive, no trusted schema, no extensions.
db::DbResult<db::Connection> open_foreign_database(const std::filesystem::path& path);

// The XML formats by their stable id: the mark that selects each, its error prefix and its reader.
struct XmlFormat {
    bible::BibleFormat format;
    std::string_view mark;
    ReadResult<ParsedBible> (*read)(std::string_view xml);
};
extern const XmlFormat XML_FORMATS[4];

// Larger files, or zip entries, are refused before they are read.
inline constexpr std::uint64_t kMaxFileBytes = 256ull * 1024 * 1024;
inline constexpr std::size_t kSniffChars = 8192;

ReadResult<ParsedBible> read_bible_file(const std::filesystem::path& path);

}  // namespace orlenta::bible_readers
