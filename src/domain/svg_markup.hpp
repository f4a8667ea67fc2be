#pragma once
// A small pull scanner for SVG text: it reports start tags with their attributes and byte places,
// processing instructions and markup declarations, and steps over comments, CDATA sections, end
// tags and text. It never resolves an entity or loads anything.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlenta::svg_markup {

struct Attribute {
    std::string_view name;
    std::string_view value;  // raw: references are not decoded
};

struct StartTag {
    std::size_t begin = 0;  // the "<"
    std::size_t end = 0;    // one past the ">"
    std::string_view name;
    std::vector<Attribute> attributes;  // malformed ones are skipped
    bool self_closing = false;
};

struct Visitor {
    std::function<bool(const StartTag&)> tag;              // false stops the scan
    std::function<void(std::string_view)> instruction;     // a processing instruction's target
    std::function<void(std::string_view)> declaration;     // "<!DOCTYPE …>" and the like, whole
};

// Walks the text in order. The error names, in Spanish, what is malformed and at which byte;
// markup that cannot stand before the first element (an end tag, a CDATA section) counts as
// malformed there.
std::optional<std::string> scan(std::string_view text, const Visitor& visitor);

// XML white space: blank, tab, line feed, carriage return.
inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The part of a name after its first ":", the whole name when there is none.
inline std::string_view local_name(std::string_view name) {
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace orlenta::svg_markup
