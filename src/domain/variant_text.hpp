#pragma once
// The reader's words for an enumerated value outside its set: "unknown variant `x`, expected `a`
// or `b`" for two texts, "… expected one of `a`, `b`, `c`" for more.
#include <span>
#include <string>
#include <string_view>

namespace orlenta {

inline std::string unknown_variant_text(std::string_view given, std::span<const std::string_view> names) {
    std::string text = "unknown variant `" + std::string(given) + "`, expected ";
    if (names.size() == 2) return text + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    text += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", `" : "`") + std::string(names[i]) + "`";
    return text;
}

}  // namespace orlenta
