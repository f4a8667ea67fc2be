/*
 * Parses JSON text by recursive descent into nodes that record the offset of their last byte, and
 * turns a fault into a message with line and column. parse runs a Parser, whose methods share one
 * read position and move it forward as they consume bytes. A fault at any depth is thrown as a
 * Failure carrying only an offset; parse catches it and lets place_suffix work out the line.
 * from_json builds the same tree from an already parsed value, leaving its places unknown.
 */
#include "domain/positioned_json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/unicode_text.hpp"

namespace orlenta::positioned_json {
namespace {

// Bounds the recursion, and with it the stack a document can use. The outermost container is
// entered at depth 0, so 128 nested containers are accepted and the 129th is refused.
constexpr int kMaxDepth = 128;

// Thrown by Parser::fail and caught in parse, so it does not leave this file.
struct Failure {
    std::string message;
    std::size_t offset;
};

// Between calls pos_ stands on the next unread byte. Each method that reads a value expects pos_
// on that value's first byte, white space already skipped, and leaves it just past the value's
// last byte. A parser serves one document, since pos_ is not reset.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Node document() {
        skip_space();
        Node node = value(0);
        skip_space();
        if (pos_ < text_.size()) fail("trailing characters", pos_);
        return node;
    }

    static Place place(std::size_t offset) { return Place{offset}; }

private:
    [[noreturn]] void fail(std::string message, std::size_t offset) { throw Failure{std::move(message), offset}; }
    // The byte just consumed, used for value ends and for faults at the end of the text. The test
    // for 0 keeps an empty text from wrapping the unsigned offset.
    std::size_t last() const { return pos_ == 0 ? 0 : pos_ - 1; }
    bool at_end() const { return pos_ >= text_.size(); }

    void skip_space() {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    // Chooses the reader by the first byte. Containers return early because they set their own end
    // and need a depth one greater; scalars share the end set at the bottom, which is right only
    // because nothing after the value has been skipped yet.
    Node value(int depth) {
        if (at_end()) fail("EOF while parsing a value", last());
        char c = text_[pos_];
        Node node;
        if (c == '{' || c == '[') {
            if (depth >= kMaxDepth) fail("recursion limit exceeded", pos_);
            return c == '{' ? object(depth + 1) : array(depth + 1);
        }
        if (c == '"') {
            node.scalar = string();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            node.scalar = number();
        } else if (literal("true")) {
            node.scalar = true;
        } else if (literal("false")) {
            node.scalar = false;
        } else if (literal("null")) {
            node.scalar = nullptr;
        } else {
            fail("expected value", pos_);
        }
        node.end = place(last());
        return node;
    }

    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            // A text that stops inside the word is reported as cut short: "tru" gives the EOF
            // message, while "trux" returns false and ends as "expected value".
            if (text_.substr(pos_).size() < word.size() && word.starts_with(text_.substr(pos_)))
                fail("EOF while parsing a value", text_.size() - 1);
            return false;
        }
        pos_ += word.size();
        return true;
    }

    // Members and key_ends grow together, so index i means the same member in both. Names are not
    // compared, which is how a repeated one stays in the tree.
    Node object(int depth) {
        Node node;
        node.kind = Node::Kind::Object;
        ++pos_;  // {
        skip_space();
        if (!at_end() && text_[pos_] == '}') {
            ++pos_;
            node.end = place(last());
            return node;
        }
        while (true) {
            skip_space();
            if (at_end()) fail("EOF while parsing an object", last());
            if (text_[pos_] != '"') fail("key must be a string", pos_);
            std::string key = string();
            // Taken before the white space is skipped; afterwards last() could point at a blank
            // instead of the closing quote.
            Place key_end = place(last());
            skip_space();
            if (at_end()) fail("EOF while parsing an object", last());
            if (text_[pos_] != ':') fail("expected `:`", pos_);
            ++pos_;
            skip_space();
            Node member = value(depth);
            node.members.emplace_back(std::move(key), std::move(member));
            node.key_ends.push_back(key_end);
            skip_space();
            if (at_end()) fail("EOF while parsing an object", last());
            if (text_[pos_] == ',') {
                ++pos_;
                skip_space();
                // Checked here because the loop's top would otherwise report the brace as a
                // missing string key. In {"a":1,} the fault stands on the brace, at offset 7.
                if (!at_end() && text_[pos_] == '}') fail("trailing comma", pos_);
                continue;
            }
            if (text_[pos_] == '}') break;
            fail("expected `,` or `}`", pos_);
        }
        ++pos_;
        node.end = place(last());
        return node;
    }

    // The depth received already counts this array, so it passes to the items unchanged; value
    // adds one for each container inside.
    Node array(int depth) {
        Node node;
        node.kind = Node::Kind::Array;
        ++pos_;  // [
        skip_space();
        if (!at_end() && text_[pos_] == ']') {
            ++pos_;
            node.end = place(last());
            return node;
        }
        while (true) {
            skip_space();
            node.items.push_back(value(depth));
            skip_space();
            if (at_end()) fail("EOF while parsing a list", last());
            if (text_[pos_] == ',') {
                ++pos_;
                skip_space();
                if (!at_end() && text_[pos_] == ']') fail("trailing comma", pos_);
                continue;
            }
            if (text_[pos_] == ']') break;
            fail("expected `,` or `]`", pos_);
        }
        ++pos_;
        node.end = place(last());
        return node;
    }

    // Reads exactly four hex digits, in either case. The length is tested first so the loop cannot
    // run past the text, and since pos_ has moved on by then, last() names the offending digit.
    unsigned hex4() {
        if (text_.size() - pos_ < 4) fail("EOF while parsing a string", text_.size() - 1);
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_++];
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) fail("invalid escape", last());
            v = v * 16 + static_cast<unsigned>(d);
        }
        return v;
    }

    std::string string() {
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            if (at_end()) fail("EOF while parsing a string", last());
            unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c < 0x20) fail("control character (\\u0000-\\u001F) found while parsing a string", pos_);
            if (c != '\\') {
                std::size_t start = pos_;
                char32_t ch = text::next_char(text_, pos_);
                // A decoded 0xFFFD is taken as a sign of malformed bytes unless the text really
                // holds that character, whose encoding is EF BF BD. Without the second test a
                // legitimate U+FFFD would be refused.
                if (ch == 0xFFFD && text_.substr(start, 3) != "\xEF\xBF\xBD") fail("invalid unicode code point", start);
                out.append(text_.substr(start, pos_ - start));
                continue;
            }
            ++pos_;
            if (at_end()) fail("EOF while parsing a string", last());
            char e = text_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': out += unicode_escape(); break;
            default: fail("invalid escape", last());
            }
        }
    }

    std::string unicode_escape() {
        char32_t cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone leading surrogate in hex escape", last());
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") fail("unexpected end of hex escape", last());
            pos_ += 2;
            char32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape", last());
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        std::string out;
        text::append_utf8(out, cp);
        return out;
    }

    Json number() {
        std::size_t start = pos_;
        bool negative = text_[pos_] == '-';
        if (negative) ++pos_;
        if (at_end() || text_[pos_] < '0' || text_[pos_] > '9') fail("invalid number", at_end() ? last() : pos_);
        bool leading_zero = text_[pos_] == '0';
        while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        // JSON allows a leading zero only when it is the whole integer part. The sign is left out
        // of the count, and the fault points at the digit after the zero: offset 1 in "012", 2 in
        // "-012".
        if (leading_zero && pos_ - start - (negative ? 1 : 0) > 1) fail("invalid number", start + (negative ? 2 : 1));
        bool is_float = false;
        if (!at_end() && text_[pos_] == '.') {
            is_float = true;
            ++pos_;
            if (at_end() || text_[pos_] < '0' || text_[pos_] > '9') fail("invalid number", at_end() ? last() : pos_);
            while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        }
        if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            is_float = true;
            ++pos_;
            if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (at_end() || text_[pos_] < '0' || text_[pos_] > '9') fail("invalid number", at_end() ? last() : pos_);
            while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        }
        std::string_view token = text_.substr(start, pos_ - start);
        // Negative numbers try the signed type and the rest the unsigned one, so
        // 18446744073709551615 stays exact. One more overflows, from_chars reports it, and the
        // token falls through to the double below.
        if (!is_float) {
            // Integers that fit 64 bits stay integers; longer digit runs read as floating point.
            if (negative) {
                std::int64_t v = 0;
                auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
                if (ec == std::errc() && end == token.data() + token.size()) return v;
            } else {
                std::uint64_t v = 0;
                auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
                if (ec == std::errc() && end == token.data() + token.size()) return v;
            }
        }
        // from_chars, not strtod: the program runs under the user's locale, whose decimal mark may
        // be a comma. Past the range of a double it reports the fault instead of a value.
        double d = 0;
        auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), d);
        if (ec == std::errc::result_out_of_range) {
            // The error code alone does not tell too large from too small, so the exponent's sign
            // decides: 1e-400 becomes zero with its sign kept, while 1e400 is a fault.
            bool tiny = token.find("e-") != std::string_view::npos || token.find("E-") != std::string_view::npos;
            if (!tiny) fail("number out of range", last());
            return negative ? -0.0 : 0.0;
        }
        if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(d)) fail("invalid number", last());
        return d;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// The place is worked out from the same text the parser read, since the offset means nothing in
// another one.
std::expected<Node, ParseFault> parse(std::string_view text) {
    Parser parser(text);
    try {
        return parser.document();
    } catch (const Failure& f) {
        return std::unexpected(ParseFault{f.message + place_suffix(text, Place{f.offset})});
    }
}

Node from_json(const Json& value) {
    Node node;
    if (value.is_object()) {
        node.kind = Node::Kind::Object;
        for (auto it = value.begin(); it != value.end(); ++it) {
            node.members.emplace_back(it.key(), from_json(it.value()));
            // An entry without a place keeps key_ends as long as members, so a reader can index
            // both whatever the tree's source.
            node.key_ends.emplace_back();
        }
    } else if (value.is_array()) {
        node.kind = Node::Kind::Array;
        for (const auto& item : value) node.items.push_back(from_json(item));
    } else {
        node.scalar = value;
    }
    return node;
}

// Scans from the start of the text on each call, a cost paid only for a fault. For a missing colon
// at offset 6, with the second line starting at offset 2, the column is 6 - 2 + 1 = 5.
std::string place_suffix(std::string_view text, const Place& place) {
    if (place.offset == std::string_view::npos) return {};
    if (text.empty()) return " at line 1 column 0";
    // Keeps the read of text[offset] below inside the text, even for an offset at or past its end.
    std::size_t offset = std::min(place.offset, text.size() - 1);
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    // A fault on a line break stands at the end of its line.
    std::size_t column = offset - line_start + (text[offset] == '\n' ? 0 : 1);
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace orlenta::positioned_json
