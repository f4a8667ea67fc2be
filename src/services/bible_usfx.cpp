// USFX: <book id="GEN"> with USFM book codes, <c id/> and <v id/> milestones, <ve/> ending a verse.
// The first <h> of a book is its name; footnotes, cross references, headings, titles and remarks
// (f, x, s, s1, s2, d, r, mt, toc, ide, rem) are not verse text; <p>, <q> and <b> stand for space.
// No metadata.
#include "base/unicode_text.hpp"
#include "services/bible_readers.hpp"
#include "services/bible_xml.hpp"

namespace orlenta::bible_readers {
namespace {

bool skipped(std::string_view name) {
    static constexpr std::string_view kSkipped[] = {"d", "f", "h", "r", "s", "x", "s1", "s2", "mt", "toc", "ide", "rem"};
    return std::ranges::find(kSkipped, name) != std::end(kSkipped);
}

}  // namespace

ReadResult<ParsedBible> read_usfx(std::string_view text) {
    bible_xml::XmlEvents xml(text);
    unsigned book = 0, chapter = 0, verse = 0;
    std::optional<std::string> buffer;
    int skip = 0;
    bool book_name = false;
    bool named[67] = {};
    std::vector<bible::ParsedBook> books;
    std::vector<bible::ParsedVerse> verses;
    auto flush = [&] {
        if (buffer) bible::push_verse(verses, book, chapter, verse, *buffer);
        buffer.reset();
    };
    // "book", "c", "v" and "ve" act alike as start and as empty elements.
    auto milestone = [&](std::string_view name) {
        if (name == "book") {
            flush();
            book = bible::lookup_book_code(xml.attribute({"id"}).value_or("")).value_or(0);
            chapter = 0;
        } else if (name == "c") {
            flush();
            auto number = bible::number_of(xml.attribute({"id"}).value_or(""));
            chapter = number ? *number : chapter + 1;
        } else if (name == "v") {
            flush();
            if (auto number = bible::number_of(xml.attribute({"id"}).value_or(""))) {
                verse = *number;
                buffer.emplace();
            }
        } else if (name == "ve") flush();
    };
    while (true) {
        auto event = xml.next();
        if (!event) return std::unexpected("XML USFX inválido: " + event.error());
        const auto& name = xml.name();
        switch (*event) {
        case bible_xml::Event::Start:
            if (skipped(name)) {
                ++skip;
                if (name == "h") book_name = true;
            } else if (name == "p" || name == "q" || name == "b") {
                if (buffer) *buffer += ' ';
            } else milestone(name);
            break;
        case bible_xml::Event::Empty:
            milestone(name);
            break;
        case bible_xml::Event::End:
            if (skipped(name)) {
                skip = std::max(0, skip - 1);
                if (name == "h") book_name = false;
            }
            break;
        case bible_xml::Event::Text:
            if (book_name && skip == 1) {
                auto value = text::trim(xml.text());
                if (book >= 1 && book <= 66 && !value.empty() && !named[book]) {
                    named[book] = true;
                    books.push_back({static_cast<std::uint8_t>(book), std::string(value)});
                }
            } else if (buffer && skip == 0) *buffer += xml.text();
            break;
        case bible_xml::Event::EndOfText:
            flush();
            return bible::finish_parsed_bible(bible::BibleFormat::usfx, {}, std::move(books), std::move(verses));
        }
    }
}

}  // namespace orlenta::bible_readers
