#pragma once
// The JSON forms of service items. Members are written in a fixed order whatever order they were
// read in; an absent optional is written as null, except in the overrides, where it is left out.
// Readers follow the strict rules of service_items_strict_json.hpp and name the first fault.
#include <expected>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "domain/service_items.hpp"

namespace orlenta::service_items {

Json item_payload_to_json(const ItemPayload& payload);
Json item_overrides_to_json(const ItemOverrides& overrides);
Json item_record_to_json(const ItemRecord& record);

// Compact forms: the payload and overrides columns, and command replies.
std::string write_item_payload_json(const ItemPayload& payload);
std::string write_item_overrides_json(const ItemOverrides& overrides);  // "{}" when empty

// Appends the indented form of one item, its opening brace where `out` ends, its inner lines
// indented one unit deeper than `level`.
void write_item_record_pretty(const ItemRecord& record, std::string& out, int level, std::string_view indent_unit = "  ");

// The passage parts shared with the Bible commands. The readers throw the reader's fault.
Json segment_to_json(const Segment& segment);
Json slice_mode_to_json(const SliceMode& mode);
Segment read_segment(const Json& value);
SliceMode read_slice_mode(const Json& value);

template <class T>
using ReadResult = std::expected<T, std::string>;

ReadResult<ItemPayload> item_payload_from_value(const Json& value);
ReadResult<ItemOverrides> item_overrides_from_value(const Json& value);
ReadResult<ItemRecord> item_record_from_value(const Json& value);

// From JSON text (stored columns, outside documents): size and depth bounded, a member given
// twice refused, nothing but white space after the value.
ReadResult<ItemPayload> item_payload_from_text(std::string_view text);
ReadResult<ItemOverrides> item_overrides_from_text(std::string_view text);
ReadResult<ItemRecord> item_record_from_text(std::string_view text);

}  // namespace orlenta::service_items
