#pragma once
// The Bible commands: installed translations and their books, verse ranges, the verse search and
// the passage builder, and the import of a translation from a file. All read except
// delete_bible_translation and import_bible.
#include "core/dispatcher.hpp"
#include "domain/bible_import.hpp"
#include "domain/bible_records.hpp"

namespace orlenta::commands::bibles {

CallResult list_bible_translations(Call& call);
CallResult delete_bible_translation(Call& call);
CallResult list_bible_books(Call& call);
CallResult get_bible_verses(Call& call);
CallResult bible_search(Call& call);
CallResult build_scripture(Call& call);
CallResult detect_bible_import(Call& call);
CallResult import_bible(Call& call);

void register_commands(CommandTable& table);

}  // namespace orlenta::commands::bibles

// The argument readers of the Bible commands.
namespace orlenta {
template <>
struct RecordReader<bible::Segment> {
    static bible::Segment read(const Json& json);
};
template <>
struct RecordReader<bible::ScriptureRequest> {
    static bible::ScriptureRequest read(const Json& json);
};
template <>
struct RecordReader<bible::BibleMeta> {
    static bible::BibleMeta read(const Json& json);
};
}  // namespace orlenta
