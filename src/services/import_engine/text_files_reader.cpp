/*
 * Turns song files into import items, one per path: each file is loaded, brought to UTF-8,
 * stripped of RTF markup and cut into sections. A file that cannot be read becomes a failure item,
 * so the rest of the batch goes on.
 */
#include "services/import_engine/text_files_reader.hpp"

#include "domain/lyrics.hpp"
#include "services/import_engine/rtf_text.hpp"
#include "services/import_engine/source_files.hpp"

namespace orlenta::import_engine {

ImportItem read_text_file(const std::filesystem::path& path) {
    auto stem = file_stem_text(path);
    auto bytes = read_song_file(path);
    if (!bytes) return ImportFailure{stem, bytes.error()};
    // Decoding comes first, so rtf_to_text is given valid UTF-8 whichever encoding the file used.
    auto text = foreign_text(std::move(*bytes));
    NewSong song;
    song.title = stem;
    for (auto& section : lyrics::split_paragraph_sections(rtf_to_text(text)))
        song.blocks.push_back({section.kind, section.number, std::move(section.lines)});
    song.source = SongSource::EasyWorship;
    song.source_id = "file:" + stem;
    return finish_read_song(std::move(song));
}

ImportResult<std::vector<ImportItem>> TextFilesReader::read() {
    return read_files_in_parallel<ImportItem>(paths_, read_text_file);
}

}  // namespace orlenta::import_engine
