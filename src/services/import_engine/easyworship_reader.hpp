#pragma once
// EasyWorship 6 and later keep their songs in two SQLite files:
// - "songs.db", table `song`: one row per song, keyed by `rowid`, with `title` and, in most
//   versions, `author` (names joined by ";", "/" or "&"), `copyright` and `reference_number`
//   (the CCLI number);
// - "songwords.db", table `word`: the lyrics of song `song_id` as RTF in `words`.
// The lyrics are cut into sections at blank lines, as with RTF files.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "services/import_engine/import_engine.hpp"

namespace orlenta::import_engine {

inline constexpr const char* kNoWordsText = "sin letra en SongWords.db";

// Names cut at ";", "/" and "&", trimmed, empty ones dropped; a comma does not separate names.
std::vector<std::string> split_author_names(std::string_view text);

class EasyWorshipReader : public SongLibraryReader {
public:
    EasyWorshipReader(std::filesystem::path songs_db, std::filesystem::path words_db)
        : songs_db_(std::move(songs_db)), words_db_(std::move(words_db)) {}
    SongSource source() const override { return SongSource::EasyWorship; }
    ImportResult<std::vector<ImportItem>> read() override;

private:
    std::filesystem::path songs_db_;
    std::filesystem::path words_db_;
};

}  // namespace orlenta::import_engine
