// OSIS: <osisText osisIDWork> holds a <header> (work title, rights, language) and the books.
// A verse is either a <verse osisID="Gen.1.1"> container or the text between the milestones
// <verse sID osisID/> and <verse eID/>; osisID may be a range or a list, of which the first
// reference counts. Notes, readings, titles, index entries and catchwords are not verse text;
// <p>, <l>, <lg>, <lb/> and <br/> stand for white space.
#include "base/unicode_text.hpp"
#include "services/bible_readers.hpp"
#include "services/bible_xml.hpp"

namespace orlenta::bible_readers {
namespace {

struct Position {
    unsigned book = 0, chapter = 0, verse = 0;
};

bool skipped(std::string_view name) {
    return name == "note" || name == "rdg" || name == "title" || name == "index" || name == "catchword";
}

// The first reference of osisID (or sID): Book.Chapter.Verse.
std::optional<Position> parse_reference(bible_xml::XmlEvents& xml) {
    auto value = xml.attribute({"osisid", "sid"});
    if (!value) return std::nullopt;
    std::string_view ref = *value;
    ref = ref.substr(0, ref.find_first_of("- "));
    auto first = ref.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    auto book = bible::lookup_book_code(ref.substr(0, first));
    auto rest = ref.substr(first + 1);
    auto second = rest.find('.');
    if (!book || second == std::string_view::npos) return std::nullopt;
    auto chapter = bible::number_of(rest.substr(0, second));
    auto tail = rest.substr(second + 1);
    auto verse = bible::number_of(tail.substr(0, tail.find('.')));
    if (!chapter || !verse) return std::nullopt;
    return Position{*book, *chapter, *verse};
}

}  // namespace

ReadResult<ParsedBible> read_osis(std::string_view text) {
    bible_xml::XmlEvents xml(text);
    Position at;
    std::optional<std::string> buffer;
    int skip = 0;
    std::vector<std::string> stack;
    bible::BibleMeta meta;
    std::vector<bible::ParsedVerse> verses;
    auto flush = [&] {
        if (buffer) bible::push_verse(verses, at.book, at.chapter, at.verse, *buffer);
        buffer.reset();
    };
    auto start_verse = [&] {
        flush();
        if (auto ref = parse_reference(xml)) {
            at = *ref;
            buffer.emplace();
        }
    };
    while (true) {
        auto event = xml.next();
        if (!event) return std::unexpected("XML OSIS inválido: " + event.error());
        const auto& name = xml.name();
        switch (*event) {
        case bible_xml::Event::Start:
            if (name == "p" || name == "l" || name == "lg") {
                if (buffer) *buffer += ' ';
            } else if (skipped(name)) ++skip;
            else if (name == "verse") start_verse();
            else if (name == "osistext") {
                if (auto work = xml.attribute({"osisidwork"})) meta.code = *work;
            }
            stack.push_back(name);
            break;
        case bible_xml::Event::Empty:
            if (name == "lb" || name == "br") {
                if (buffer) *buffer += ' ';
            } else if (name == "verse") {
                if (xml.attribute({"eid"})) flush();
                else if (xml.attribute({"sid"})) start_verse();
            }
            break;
        case bible_xml::Event::End:
            if (!stack.empty()) stack.pop_back();
            if (skipped(name)) skip = std::max(0, skip - 1);
            else if (name == "verse") flush();
            break;
        case bible_xml::Event::Text:
            if (buffer) {
                if (skip == 0) *buffer += xml.text();
            } else if (!stack.empty() && std::ranges::find(stack, "header") != stack.end()) {
                auto value = text::trim(xml.text());
                if (value.empty()) break;
                const auto& inner = stack.back();
                if (inner == "title" && meta.name.empty()) meta.name = value;
                else if (inner == "rights" && !meta.copyright) meta.copyright = std::string(value);
                else if (inner == "language" && meta.language.empty()) meta.language = bible::map_language_code(value);
            }
            break;
        case bible_xml::Event::EndOfText:
            flush();
            return bible::finish_parsed_bible(bible::BibleFormat::osis, std::move(meta), {}, std::move(verses));
        }
    }
}

}  // namespace orlenta::bible_readers
