/*
 * Derives a payload's kind name and library reference from the variant it holds. The name is
 * looked up by variant index, so kPayloadKinds must keep the variant's order.
 */
#include "domain/service_items.hpp"

namespace orlenta::service_items {

std::string_view ItemPayload::kind_name() const { return kPayloadKinds[value.index()]; }

std::optional<std::int64_t> ItemPayload::ref_id() const {
    if (auto* song = std::get_if<SongItem>(&value)) return song->song_id;
    if (auto* image = std::get_if<ImageItem>(&value)) return image->media_id;
    if (auto* video = std::get_if<VideoItem>(&value)) return video->media_id;
    if (auto* announcement = std::get_if<AnnouncementItem>(&value)) return announcement->media_id;
    return std::nullopt;
}

}  // namespace orlenta::service_items
