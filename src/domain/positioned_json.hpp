#pragma once
// A JSON tree that remembers where each value ends in its text, so that a reader of stored
// documents can say at which line and column a fault stands. Values parsed elsewhere convert
// into the same tree without places, so one reader serves both.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace orlenta::positioned_json {

// One byte of the text, by its offset; line and column are worked out only when a fault is told.
struct Place {
    std::size_t offset = std::string_view::npos;  // npos: no place is known
};

struct Node {
    enum class Kind { Scalar, Array, Object };
    Kind kind = Kind::Scalar;
    Json scalar;  // Scalar only: null, boolean, integer, floating point or string
    std::vector<Node> items;
    std::vector<std::pair<std::string, Node>> members;  // in text order; a repeated name stays
    std::vector<Place> key_ends;                          // per member: the closing quote of its name
    Place end;                                            // the value's last byte
};

struct ParseFault {
    std::string message;  // "expected value at line 1 column 1" …
};

// Parses one document; only white space may stand before or after it. Nesting is bounded and
// a number of any length is read without failing (integers past 64 bits become floating point).
std::expected<Node, ParseFault> parse(std::string_view text);

// A value that was already parsed: the same tree, with no places.
Node from_json(const Json& value);

// " at line L column C" (1-based, the column in bytes), or nothing when the place is unknown.
std::string place_suffix(std::string_view text, const Place& place);

}  // namespace orlenta::positioned_json
