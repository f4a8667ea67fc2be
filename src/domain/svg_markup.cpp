/*
 * Walks markup text once from "<" to "<", reporting start tags, declarations and processing
 * instructions to the visitor's callbacks. Each construct is skipped as a whole, so a "<" inside a
 * comment, CDATA section or quoted value is not taken for a tag. Helpers throw ScanError with a
 * byte offset counted from zero, and scan turns it into the returned message. Text without any "<"
 * gives no error and no callback, so a caller that needs a root must check that it got one.
 */
#include "domain/svg_markup.hpp"

namespace orlenta::svg_markup {
namespace {

struct ScanError {
    std::string message;
};

// The operator reads these inside a refusal, so they are Spanish: "comentario sin cerrar en el byte 12".
std::string at_byte(std::string_view what, std::size_t pos) { return std::string(what) + " en el byte " + std::to_string(pos); }

// Skips to just past `terminator`, starting at `from`; an error names what was left open.
std::size_t skip_past(std::string_view text, std::size_t from, std::string_view terminator, std::string_view what,
                      std::size_t start) {
    // `from` lies past the opener, so its own characters can't close it: "<!-->" is still an open
    // comment. `start` only serves the message.
    auto at = text.find(terminator, from);
    if (at == std::string_view::npos) throw ScanError{at_byte(std::string(what) + " sin cerrar", start)};
    return at + terminator.size();
}

// A declaration may hold an internal subset in brackets and quoted literals with ">" in them.
std::size_t skip_declaration(std::string_view text, std::size_t pos) {
    std::size_t start = pos;
    int brackets = 0;
    char quote = 0;
    // In `<!DOCTYPE svg [<!ENTITY a "x>y">]>` the first ">" is quoted and the second stands at
    // bracket depth 1, so only the last one ends the declaration. Brackets inside quotes don't
    // count either.
    for (pos += 2; pos < text.size(); ++pos) {
        char c = text[pos];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return pos + 1;
        }
    }
    throw ScanError{at_byte("declaración sin cerrar", start)};
}

std::vector<Attribute> read_attributes(std::string_view body) {
    std::vector<Attribute> out;
    std::size_t pos = 0;
    while (pos < body.size()) {
        while (pos < body.size() && is_space(body[pos])) ++pos;
        if (pos >= body.size()) break;
        std::size_t name_start = pos;
        while (pos < body.size() && !is_space(body[pos]) && body[pos] != '=') ++pos;
        std::string_view name = body.substr(name_start, pos - name_start);
        std::size_t after_name = pos;
        while (pos < body.size() && is_space(body[pos])) ++pos;
        if (pos >= body.size() || body[pos] != '=') {
            // The name is not empty here, because an empty one means that the scan stopped at "=".
            // Each pass therefore moves forward and the loop ends.
            pos = after_name;  // a name without a value: malformed, skipped
            continue;
        }
        ++pos;
        while (pos < body.size() && is_space(body[pos])) ++pos;
        if (pos >= body.size() || (body[pos] != '"' && body[pos] != '\'')) {
            while (pos < body.size() && !is_space(body[pos])) ++pos;  // an unquoted value: skipped
            continue;
        }
        char quote = body[pos++];
        std::size_t value_start = pos;
        auto close = body.find(quote, pos);
        if (close == std::string_view::npos) break;
        // Names and values are kept as written, with references undecoded; repeated names stay in
        // document order.
        if (!name.empty()) out.push_back({name, body.substr(value_start, close - value_start)});
        pos = close + 1;
    }
    return out;
}

StartTag read_start_tag(std::string_view text, std::size_t pos) {
    StartTag tag;
    tag.begin = pos;
    std::size_t name_start = pos + 1;
    std::size_t name_end = name_start;
    while (name_end < text.size() && !is_space(text[name_end]) && text[name_end] != '>' && text[name_end] != '/')
        ++name_end;
    if (name_end == name_start) throw ScanError{at_byte("falta el nombre del elemento", name_start)};
    tag.name = text.substr(name_start, name_end - name_start);
    char quote = 0;
    std::size_t close = name_end;
    // Quotes are followed so that a ">" inside an attribute value doesn't end the tag.
    for (; close < text.size(); ++close) {
        char c = text[close];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    if (close >= text.size()) throw ScanError{at_byte("etiqueta de apertura sin cerrar", pos)};
    // One past ">", so [begin, end) covers the whole tag and check_svg can put a rebuilt one in
    // its place.
    tag.end = close + 1;
    std::size_t body_end = close;
    // For "<rect/>" the name ends at 5 and ">" is at 6, so the "/" at 5 marks the tag as
    // self-closing and is kept out of the attribute text.
    tag.self_closing = body_end > name_end && text[body_end - 1] == '/';
    if (tag.self_closing) --body_end;
    tag.attributes = read_attributes(text.substr(name_end, body_end - name_end));
    return tag;
}

std::string_view instruction_target(std::string_view text, std::size_t pos) {
    std::size_t start = pos + 2;
    std::size_t end = start;
    while (end < text.size() && !is_space(text[end]) && text[end] != '?') ++end;
    return text.substr(start, end - start);
}

void walk(std::string_view text, const Visitor& visitor) {
    bool in_root = false;
    for (std::size_t pos = text.find('<'); pos != std::string_view::npos; pos = text.find('<', pos)) {
        std::string_view rest = text.substr(pos);
        // The comment and CDATA tests must come before the plain "<!" one, which would otherwise
        // take both for declarations.
        if (rest.starts_with("<!--")) {
            pos = skip_past(text, pos + 4, "-->", "comentario", pos);
        } else if (rest.starts_with("<?")) {
            // Called before the closing "?>" is looked for, so the target is reported even when
            // the scan then fails.
            if (visitor.instruction) visitor.instruction(instruction_target(text, pos));
            pos = skip_past(text, pos + 2, "?>", "instrucción de procesamiento", pos);
        } else if (rest.starts_with("<![CDATA[")) {
            if (!in_root) throw ScanError{at_byte("sección CDATA fuera del elemento raíz", pos)};
            pos = skip_past(text, pos + 9, "]]>", "sección CDATA", pos);
        } else if (rest.starts_with("<!")) {
            std::size_t end = skip_declaration(text, pos);
            if (visitor.declaration) visitor.declaration(text.substr(pos, end - pos));
            pos = end;
        } else if (rest.starts_with("</")) {
            if (!in_root) throw ScanError{at_byte("etiqueta de cierre antes de cualquier elemento", pos)};
            pos = skip_past(text, pos + 2, ">", "etiqueta de cierre", pos);
        } else {
            auto tag = read_start_tag(text, pos);
            // Set by the first start tag; until then a CDATA section or a closing tag is an error.
            in_root = true;
            // A callback returning false ends the walk without an error, leaving the rest of the
            // text unread.
            if (visitor.tag && !visitor.tag(tag)) return;
            pos = tag.end;
        }
    }
}

}  // namespace

std::optional<std::string> scan(std::string_view text, const Visitor& visitor) {
    try {
        walk(text, visitor);
    } catch (const ScanError& e) {
        return e.message;
    }
    return std::nullopt;
}

}  // namespace orlenta::svg_markup
