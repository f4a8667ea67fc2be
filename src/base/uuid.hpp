#pragma once

#include <string>
#include <string_view>

namespace orlenta {

// A random UUID version 4 in its 36-character lower-case form.
std::string new_uuid_v4();

// Whether the text is one that new_uuid_v4 could have given.
bool is_uuid_v4_text(std::string_view text);

}  // namespace orlenta
