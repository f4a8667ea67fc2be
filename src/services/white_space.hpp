#pragma once
// Unicode White_Space trimming and code point counting over UTF-8 text.
#include <cstddef>
#include <string_view>

namespace orlenta::services {

// The text without leading and trailing White_Space characters (space, tab, line breaks,
// no-break space, the Unicode spaces …). Invalid UTF-8 is kept as it is.
std::string_view trim_white_space(std::string_view text);

// Unicode code points of a UTF-8 text.
std::size_t count_code_points(std::string_view text);

}  // namespace orlenta::services
