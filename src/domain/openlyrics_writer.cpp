/*
 * Writes a song as an XML text, from the properties down to one verse element per block.
 * build_openlyrics_xml sets the order and passes a single Lines buffer through the helpers, which
 * append to it, so the order of calls is the order of the document. Song text is escaped once on
 * its way in, by Lines::text or, for lyrics, by verse_lines.
 */
#include "domain/openlyrics_writer.hpp"

#include "base/unicode_text.hpp"
#include "domain/lyrics.hpp"

namespace orlenta::openlyrics {
namespace {

// Collects the output line by line. It does not track nesting: callers pair open with close and
// pass the same tag and indent to both.
class Lines {
public:
    // `attributes` is written as given, so it must start with its own space and bring its quotes.
    void open(int spaces, std::string_view tag, std::string_view attributes = {}) {
        indent(spaces);
        out_ += '<';
        out_ += tag;
        out_ += attributes;
        out_ += ">\n";
    }
    void close(int spaces, std::string_view tag) {
        indent(spaces);
        out_ += "</";
        out_ += tag;
        out_ += ">\n";
    }
    // `content` is written as given: callers escape it.
    void element(int spaces, std::string_view tag, std::string_view content, std::string_view attributes = {}) {
        indent(spaces);
        out_ += '<';
        out_ += tag;
        out_ += attributes;
        out_ += '>';
        out_ += content;
        out_ += "</";
        out_ += tag;
        out_ += ">\n";
    }
    // The way in for plain values. Content that already holds markup, such as the result of
    // verse_lines, must use element, or its tags would be escaped.
    void text(int spaces, std::string_view tag, std::string_view value) { element(spaces, tag, xml_escape(value)); }
    // Moves the buffer out, so it comes last.
    std::string take() { return std::move(out_); }

private:
    void indent(int spaces) { out_.append(static_cast<std::size_t>(spaces), ' '); }
    std::string out_;
};

void write_authors(Lines& lines, const std::string& author) {
    lines.open(4, "authors");
    std::size_t start = 0;
    // The <= lets the name after the last comma be read; start then becomes size + 1 and ends the
    // loop. "Ana, , Luis" gives two authors, as blank names are skipped.
    while (start <= author.size()) {
        auto end = author.find(',', start);
        if (end == std::string::npos) end = author.size();
        if (auto name = text::trim(std::string_view(author).substr(start, end - start)); !name.empty())
            lines.text(6, "author", name);
        start = end + 1;
    }
    lines.close(4, "authors");
}

// Unset optional fields produce no element, and the wrappers for verse order and themes are left
// out when their lists are empty.
void write_properties(Lines& lines, const Song& song) {
    lines.open(2, "properties");
    lines.open(4, "titles");
    lines.text(6, "title", song.title);
    if (song.alt_title) lines.text(6, "title", *song.alt_title);
    lines.close(4, "titles");
    if (song.author) write_authors(lines, *song.author);
    if (song.copyright) lines.text(4, "copyright", *song.copyright);
    if (song.ccli) lines.text(4, "ccliNo", *song.ccli);
    if (!song.verse_order.empty()) {
        std::string order;
        // The space goes before all codes but the first, as in "v1 c1 v1".
        for (const auto& code : song.verse_order) order += (order.empty() ? "" : " ") + code;
        lines.text(4, "verseOrder", order);
    }
    if (song.key) lines.text(4, "key", *song.key);
    if (song.bpm) lines.element(4, "tempo", std::to_string(*song.bpm), " type=\"bpm\"");
    if (!song.tags.empty()) {
        lines.open(4, "themes");
        for (const auto& tag : song.tags) lines.text(6, "theme", tag);
        lines.close(4, "themes");
    }
    if (song.notes) {
        lines.open(4, "comments");
        lines.text(6, "comment", *song.notes);
        lines.close(4, "comments");
    }
    lines.close(2, "properties");
}

// Slide breaks ("---" lines) have no place in the format and are left out.
std::string verse_lines(const LyricBlock& block) {
    std::string joined;
    bool first = true;
    for (const auto& line : block.lines) {
        if (line == "---") continue;
        // The flag, unlike an index test, stays right when a break is skipped. Escaping happens
        // per line before joining, so the <br/> stays markup: "a & b", "---", "c" gives a &amp;
        // b<br/>c.
        if (!first) joined += "<br/>";
        joined += xml_escape(line);
        first = false;
    }
    return joined;
}

}  // namespace

// Reads the source once, so the ampersands it inserts are not escaped again. Call it once per
// value: a second pass would turn &amp; into &amp;amp;.
std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string build_openlyrics_xml(const Song& song) {
    Lines lines;
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    lines.open(0, "song", std::string(" xmlns=\"") + kNamespace +
                              "\" version=\"0.8\" createdIn=\"Orlenta\" modifiedIn=\"Orlenta\"");
    write_properties(lines, song);
    lines.open(2, "lyrics");
    // Verse names come from the blocks, while the verseOrder element is copied from
    // song.verse_order; the two refer to each other by these codes.
    auto codes = lyrics::block_order_codes(song.blocks);
    for (std::size_t i = 0; i < song.blocks.size(); ++i) {
        lines.open(4, "verse", " name=\"" + codes[i] + "\"");
        lines.element(6, "lines", verse_lines(song.blocks[i]));
        lines.close(4, "verse");
    }
    lines.close(2, "lyrics");
    lines.close(0, "song");
    return head + lines.take();
}

}  // namespace orlenta::openlyrics
