#pragma once
// The text checks of an SVG logo: no scripts, no document type or entity declarations, nothing
// fetched from outside the file, an <svg> root, and a known size. When the root does not state
// both width and height, its start tag is rebuilt with them so every renderer agrees.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orlenta::church_logo {

struct SvgLogo {
    std::string content;  // what to store: the text as read, or with the root's start tag rebuilt
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The content to store and the whole size, or the Spanish message of the first check that fails.
std::expected<SvgLogo, std::string> check_svg(std::string_view text);

}  // namespace orlenta::church_logo
