#pragma once
// Songs kept one per file as RTF or plain text (what EasyWorship and many word processors
// export). The file name is the title; the text is cut into sections at blank lines, and a line
// such as "Coro" or "Verse 2:" labels the section it opens.
#include <filesystem>
#include <vector>

#include "services/import_engine/import_engine.hpp"

namespace orlenta::import_engine {

class TextFilesReader : public SongLibraryReader {
public:
    explicit TextFilesReader(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {}
    SongSource source() const override { return SongSource::EasyWorship; }
    ImportResult<std::vector<ImportItem>> read() override;

private:
    std::vector<std::filesystem::path> paths_;
};

// The item for one file: UTF-8 when valid, else Windows-1252.
ImportItem read_text_file(const std::filesystem::path& path);

}  // namespace orlenta::import_engine
