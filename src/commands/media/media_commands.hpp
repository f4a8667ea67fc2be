#pragma once
// The media library commands: listing, import, editing, usage, deletion and folders. Queries take
// the read-only connection first; writers the main one, only for their database work.
#include "core/dispatcher.hpp"
#include "domain/media.hpp"

namespace orlenta::commands::media {

void register_commands(CommandTable& table);

CallResult list_media(Call& call);
CallResult list_media_tags(Call& call);
CallResult list_media_folders(Call& call);
CallResult import_media(Call& call);
CallResult update_media(Call& call);
CallResult media_usage(Call& call);
CallResult delete_media(Call& call);
CallResult create_media_folder(Call& call);
CallResult rename_media_folder(Call& call);
CallResult delete_media_folder(Call& call);

}  // namespace orlenta::commands::media

namespace orlenta {

// The `query` of list_media: unknown members ignored, `unfiled` null refused.
template <>
struct RecordReader<media::MediaQuery> {
    static media::MediaQuery read(const Json& json);
};

// The `change` of update_media: `name` and `tags` required, `folderId` absent means null.
template <>
struct RecordReader<media::MediaUpdate> {
    static media::MediaUpdate read(const Json& json);
};

}  // namespace orlenta
