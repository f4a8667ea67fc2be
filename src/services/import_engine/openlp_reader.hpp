#pragma once
// OpenLP's song database (one SQLite file, usually "songs.sqlite"):
// - `songs`: `id`, `title`, `lyrics` (OpenLP's verse XML or an OpenLyrics document) and, by
//   schema version, `alternate_title`, `verse_order` (upper-case codes such as "V1 C1"),
//   `copyright` and `ccli_number`;
// - `authors` (`id`, `display_name`) linked to songs through `authors_songs`.
#include <filesystem>

#include "services/import_engine/import_engine.hpp"

namespace orlenta::import_engine {

class OpenLpReader : public SongLibraryReader {
public:
    explicit OpenLpReader(std::filesystem::path file) : file_(std::move(file)) {}
    SongSource source() const override { return SongSource::OpenLp; }
    ImportResult<std::vector<ImportItem>> read() override;

private:
    std::filesystem::path file_;
};

}  // namespace orlenta::import_engine
