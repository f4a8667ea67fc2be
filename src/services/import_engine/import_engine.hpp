#pragma once
// The song library import: the reader interface every format implements, what a reader hands
// back, the finishing step shared by all readers, and the import report.
#include <expected>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/app_error.hpp"
#include "base/json.hpp"
#include "domain/song_records.hpp"

namespace orlenta::import_engine {

// A song that could not be imported, with the reason shown to the user.
struct ImportFailure {
    std::string title;
    std::string reason;
    bool operator==(const ImportFailure&) const = default;
};

// One song of a library, or the reason it could not be read.
using ImportItem = std::variant<NewSong, ImportFailure>;

template <class T>
using ImportResult = std::expected<T, ImportError>;

// A reader lives for one command call. read() loads the whole library into memory before
// anything is written; it opens its own files, databases read-only, and never the library.
class SongLibraryReader {
public:
    virtual ~SongLibraryReader() = default;
    virtual SongSource source() const = 0;
    // One item per song, in the library's own order; an error only for a problem that cannot be
    // pinned on one song (and then nothing is imported).
    virtual ImportResult<std::vector<ImportItem>> read() = 0;
};
using ReaderPtr = std::unique_ptr<SongLibraryReader>;

inline constexpr const char* kNoLyricsText = "la canción no contiene letra";
inline constexpr const char* kUntitledText = "(sin título)";

// Every reader passes each song it could read through here: drops empty blocks, merges blocks
// of the same kind and number, settles the title, filters the verse order, blanks to none.
ImportItem finish_read_song(NewSong song);

struct SongImportReport {
    SongSource source = SongSource::Native;
    std::uint64_t total = 0;
    std::uint64_t imported = 0;
    std::uint64_t duplicates = 0;
    std::vector<ImportFailure> failures;
};

void to_json(Json& json, const ImportFailure& failure);
void to_json(Json& json, const SongImportReport& report);

}  // namespace orlenta::import_engine
