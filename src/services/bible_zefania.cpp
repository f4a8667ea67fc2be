// Zefania XML: <XMLBIBLE biblename> with an <INFORMATION> block (title, identifier, language,
// rights), then <BIBLEBOOK bnumber bname>, <CHAPTER cnumber> and <VERS vnumber> holding the text.
// <NOTE> inside a verse is not verse text. A missing book number counts books in order, a missing
// chapter number continues from the last one, and a missing verse number is verse 1.
#include "base/unicode_text.hpp"
#include "services/bible_readers.hpp"
#include "services/bible_xml.hpp"

namespace orlenta::bible_readers {

// A single pass that keeps the current position in local variables. `buffer` has a value only
// between the start and end of a verse, and that decides whether text belongs to a verse or may be
// metadata.
ReadResult<ParsedBible> read_zefania(std::string_view text) {
    bible_xml::XmlEvents xml(text);
    // `counter` goes up for every book, numbered or not: a first book with bnumber 40 and a second
    // without a number become 40 and 2.
    unsigned book = 0, chapter = 0, verse = 0, counter = 0;
    std::optional<std::string> buffer;
    // A depth rather than a flag, so that the end of an inner note does not end the outer one.
    int notes = 0;
    // The names of the open elements, innermost last.
    std::vector<std::string> stack;
    bible::BibleMeta meta;
    std::vector<bible::ParsedBook> books;
    std::vector<bible::ParsedVerse> verses;
    while (true) {
        auto event = xml.next();
        if (!event) return std::unexpected("XML Zefania inválido: " + event.error());
        const auto& name = xml.name();
        switch (*event) {
        case bible_xml::Event::Start:
            if (name == "xmlbible") {
                if (auto title = xml.attribute({"biblename"})) meta.name = *title;
            } else if (name == "biblebook") {
                counter = std::min(counter + 1, 255u);
                auto number = bible::number_of(xml.attribute({"bnumber"}).value_or(""));
                book = number ? *number : counter;
                auto bname = xml.attribute({"bname"});
                // The cap keeps the cast from wrapping: 256 would otherwise become 0.
                if (bname && !text::trim(*bname).empty()) books.push_back({static_cast<std::uint8_t>(std::min(book, 255u)), *bname});
            } else if (name == "chapter") {
                auto number = bible::number_of(xml.attribute({"cnumber"}).value_or(""));
                chapter = number ? *number : chapter + 1;
            } else if (name == "vers") {
                auto number = bible::number_of(xml.attribute({"vnumber"}).value_or(""));
                verse = number ? *number : 1;
                buffer.emplace();
            } else if (name == "note") ++notes;
            stack.push_back(name);
            break;
        case bible_xml::Event::Empty:
            // Left off the stack, which only End events pop.
            break;
        case bible_xml::Event::End:
            if (!stack.empty()) stack.pop_back();
            // Never below zero, since a negative depth would make the test for verse text fail
            // from then on.
            if (name == "note") notes = std::max(0, notes - 1);
            else if (name == "vers") {
                if (buffer) bible::push_verse(verses, book, chapter, verse, *buffer);
                buffer.reset();
            }
            break;
        case bible_xml::Event::Text:
            if (buffer) {
                // The buffer stays open during a note, so the text after it continues the same
                // verse.
                if (notes == 0) *buffer += xml.text();
            } else if (!stack.empty() && std::ranges::find(stack, "information") != stack.end()) {
                auto value = text::trim(xml.text());
                if (value.empty()) break;
                // The information block may be an ancestor at any depth, but the innermost open
                // element alone picks the field.
                const auto& inner = stack.back();
                // The first non-empty value wins. A non-empty biblename on the root has already
                // filled the name, so the title counts only without one.
                if (inner == "title" && meta.name.empty()) meta.name = value;
                else if (inner == "identifier" && meta.code.empty()) meta.code = value;
                else if (inner == "language" && meta.language.empty()) meta.language = bible::map_language_code(value);
                else if (inner == "rights" && !meta.copyright) meta.copyright = std::string(value);
            }
            break;
        case bible_xml::Event::EndOfText:
            return bible::finish_parsed_bible(bible::BibleFormat::zefania, std::move(meta), std::move(books), std::move(verses));
        }
    }
}

}  // namespace orlenta::bible_readers
