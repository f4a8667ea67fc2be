/*
 * Turns RTF into plain text in one pass, then tidies the result the same way plain input is
 * tidied. A converter walks the bytes from left to right; an opening brace saves the current state
 * and the closing one restores it, so a hidden group also hides what is nested in it. Literal
 * characters, escaped bytes and text words go through one gate, emit, which applies hiding and
 * drops the substitutes that follow a Unicode escape. The escape itself writes straight to the
 * output and sets that count. Input without the RTF opening goes directly to the tidying.
 */
#include "services/import_engine/rtf_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/unicode_text.hpp"
#include "services/import_engine/source_files.hpp"

namespace orlenta::import_engine {
namespace {

// Destinations whose text is never shown.
constexpr std::array<std::string_view, 25> kHiddenDestinations = {
    "info",      "pict",      "object",     "header",    "footer",   "revtbl",       "fonttbl",
    "headerl",   "headerr",   "footerl",    "footerr",   "rsidtbl",  "mmathpr",      "filetbl",
    "fldinst",   "colortbl",  "xmlnstbl",   "themedata", "datastore", "listtable",   "generator",
    "stylesheet", "latentstyles", "listoverridetable", "colorschememapping",
};

// The output is emitted as one piece, so while substitutes are pending a whole word such as
// \emdash uses up one of them.
struct TextWord {
    std::string_view word;
    std::string_view output;
};
constexpr std::array<TextWord, 12> kTextWords = {{
    {"par", "\n"},
    {"line", "\n"},
    {"sect", "\n"},
    {"page", "\n"},
    {"tab", " "},
    {"emdash", "\u2014"},
    {"endash", "\u2013"},
    {"lquote", "\u2018"},
    {"rquote", "\u2019"},
    {"ldblquote", "\u201C"},
    {"rdblquote", "\u201D"},
    {"bullet", "\u2022"},
}};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything but a hex digit, which hex_byte tests before it adds the value.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class RtfConverter {
public:
    // Keeps a view, so the text must outlive the converter. run() moves the output away and leaves
    // pos_ at its end, so a converter serves for one run.
    explicit RtfConverter(std::string_view text) : text_(text) {}

    std::string run() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '{') {
                // current_ is copied, not reset: the inner group starts with the hiding and
                // substitute count of the outer one.
                stack_.push_back(current_);
                ++pos_;
            } else if (c == '}') {
                // A closing brace with no open group changes nothing, so unbalanced input cannot
                // pop an empty stack.
                if (!stack_.empty()) {
                    current_ = stack_.back();
                    stack_.pop_back();
                }
                ++pos_;
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks only wrap the RTF source; visible breaks come from words such as
                // \par.
                ++pos_;
            } else if (c == '\\') {
                // control() reads the character after the backslash, so a backslash that ends the
                // input stops here.
                if (pos_ + 1 >= text_.size()) break;
                control();
            } else {
                auto start = pos_;
                // Moves by a whole character, so a multi-byte one is emitted, or dropped as a
                // substitute, in one piece.
                text::next_char(text_, pos_);
                emit(text_.substr(start, pos_ - start));
            }
        }
        return std::move(out_);
    }

private:
    struct Group {
        bool skip = false;
        int fallback = 1;
    };

    // A character (or short text) produced by the document, subject to skipping and pending
    // Unicode substitutes.
    void emit(std::string_view produced) {
        // Tested before the pending count, so hidden text uses up no substitutes.
        if (current_.skip) return;
        if (pending_ > 0) {
            --pending_;
            return;
        }
        out_ += produced;
    }

    void control() {
        char next = text_[pos_ + 1];
        // pos_ still stands on the backslash here; control_word steps over it itself.
        if (is_ascii_letter(next)) return control_word();
        pos_ += 2;
        switch (next) {
        case '\\': case '{': case '}': emit(std::string_view(&text_[pos_ - 1], 1)); break;
        case '~': emit(" "); break;
        case '_': emit("-"); break;
        // An escaped line break is a paragraph break. With CR LF the CR gives the break and run()
        // then skips the LF as a raw one.
        case '\n': case '\r': emit("\n"); break;
        // Marks an optional destination: the rest of the group stays hidden until its closing
        // brace restores the outer state.
        case '*': current_.skip = true; break;
        case '\'': hex_byte(); break;
        default: break;  // an unknown symbol: both characters dropped
        }
    }

    // For \'e9 the digits give 14 * 16 + 9 = 233, which is é. pos_ moves past the digits before
    // they are checked, so a bad pair is consumed and yields nothing.
    void hex_byte() {
        auto digits = text_.substr(pos_, 2);
        pos_ += digits.size();
        int value = 0;
        for (char d : digits) {
            int v = hex_value(d);
            if (v < 0) return;
            value = value * 16 + v;
        }
        if (digits.empty()) return;
        std::string produced;
        append_windows_1252(produced, static_cast<unsigned char>(value));
        emit(produced);
    }

    void control_word() {
        auto start = ++pos_;
        while (pos_ < text_.size() && is_ascii_letter(text_[pos_])) ++pos_;
        auto word = text_.substr(start, pos_ - start);
        auto parameter = read_parameter();
        // One space ends a control word and belongs to it: "\fs24 Hi" gives "Hi". A second space
        // would be text.
        if (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        apply_word(word, parameter);
    }

    // An optional '-' and digits; none when absent or beyond 32 bits (the digits are consumed).
    std::optional<std::int32_t> read_parameter() {
        auto start = pos_;
        bool negative = pos_ < text_.size() && text_[pos_] == '-';
        if (negative) ++pos_;
        auto digits_start = pos_;
        while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
        if (pos_ == digits_start) {
            pos_ = start;  // a lone '-' is ordinary text
            return std::nullopt;
        }
        std::int64_t value = 0;
        for (auto i = digits_start; i < pos_; ++i) {
            value = value * 10 + (text_[i] - '0');
            // Stopping just above 32 bits keeps the next multiplication by ten far inside 64 bits,
            // however many digits follow. pos_ is already past them all.
            if (value > (std::int64_t{1} << 32)) return std::nullopt;
        }
        // The sign is applied in 64 bits, before the range test, so -2147483648 is accepted.
        if (negative) value = -value;
        if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }

    void apply_word(std::string_view word, std::optional<std::int32_t> parameter) {
        if (word == "uc") {
            current_.fallback = !parameter ? 1 : std::max(*parameter, 0);
        } else if (word == "u") {
            if (parameter) unicode_char(*parameter);
        } else if (std::find(kHiddenDestinations.begin(), kHiddenDestinations.end(), word) != kHiddenDestinations.end()) {
            current_.skip = true;
        } else {
            // A word found in no list prints nothing, which is how formatting such as \b or \fs24
            // disappears.
            for (const auto& text_word : kTextWords)
                if (text_word.word == word) return emit(text_word.output);
        }
    }

    void unicode_char(std::int32_t parameter) {
        // RTF writes the number as signed 16 bits, so codes above 32767 arrive negative: -3913 +
        // 65536 = 61623, U+F0B7.
        std::int64_t code = parameter < 0 ? std::int64_t{parameter} + 65536 : parameter;
        bool scalar = code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (scalar && !current_.skip && pending_ == 0) text::append_utf8(out_, static_cast<char32_t>(code));
        // Set even when the code was not a valid character, so its substitutes are dropped as
        // well.
        pending_ = current_.fallback;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string out_;
    Group current_;
    std::vector<Group> stack_;
    int pending_ = 0;
};

bool is_rtf(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto start = pos;
        auto c = text::next_char(text, pos);
        // Steps over leading white space one character at a time; a character read as U+FFFD ends
        // the scan even if trimming leaves nothing of it.
        if (text::trim(text.substr(start, pos - start)).empty() && c != 0xFFFD) continue;
        pos = start;
        break;
    }
    return text.substr(pos).starts_with("{\\rtf");
}

}  // namespace

std::string rtf_to_text(std::string_view text) {
    if (!is_rtf(text)) return normalize_plain_text(text);
    return normalize_plain_text(RtfConverter(text).run());
}

std::string normalize_plain_text(std::string_view text) {
    std::string unified;
    unified.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            unified += '\n';
            // Takes the LF of a CR LF pair along, so the pair gives one line end and not an extra
            // empty line.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text.substr(i).starts_with("\u00A0")) {
            unified += ' ';
            // A no-break space is two bytes in UTF-8; this skips the second.
            ++i;
        } else {
            unified += text[i];
        }
    }
    std::string out;
    bool last_empty = false;
    bool first = true;
    // The <= gives the piece after the last LF a turn even when it is empty; start then becomes
    // size + 1 and the loop ends.
    for (std::size_t start = 0; start <= unified.size();) {
        auto end = unified.find('\n', start);
        if (end == std::string::npos) end = unified.size();
        std::string line;
        for (auto piece : text::split_whitespace(std::string_view(unified).substr(start, end - start))) {
            if (!line.empty()) line += ' ';
            line += piece;
        }
        start = end + 1;
        // Keeps the first empty line of a run: "a\n\n\nb" becomes "a\n\nb".
        if (line.empty() && last_empty) continue;
        last_empty = line.empty();
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return std::string(text::trim(out));
}

}  // namespace orlenta::import_engine
