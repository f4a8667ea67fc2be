// OpenSong: <bible> with <b n="name">, <c n="1"> and <v n="1">text</v>. Books are numbered by
// their position in the file, whatever they are called. No metadata.
#include "base/unicode_text.hpp"
#include "services/bible_readers.hpp"
#include "services/bible_xml.hpp"

namespace orlenta::bible_readers {

// The counters hold the current position, and `buffer` has a value only while a verse is open, so
// text outside verses is ignored.
ReadResult<ParsedBible> read_open_song(std::string_view text) {
    bible_xml::XmlEvents xml(text);
    unsigned book = 0, chapter = 0, verse = 0;
    std::optional<std::string> buffer;
    std::vector<bible::ParsedBook> books;
    std::vector<bible::ParsedVerse> verses;
    while (true) {
        auto event = xml.next();
        if (!event) return std::unexpected("XML OpenSong inválido: " + event.error());
        const auto& name = xml.name();
        switch (*event) {
        case bible_xml::Event::Start:
            if (name == "b") {
                // Capped so that the number fits the 8-bit book field; from the 255th book on it
                // stays at 255.
                book = std::min(book + 1, 255u);
                auto n = xml.attribute({"n"});
                if (n && !text::trim(*n).empty()) books.push_back({static_cast<std::uint8_t>(book), *n});
            } else if (name == "c") {
                auto number = bible::number_of(xml.attribute({"n"}).value_or(""));
                // Without a usable number the chapter follows the previous one: after chapter 3
                // comes 4.
                chapter = number ? *number : chapter + 1;
            } else if (name == "v") {
                auto number = bible::number_of(xml.attribute({"n"}).value_or(""));
                // A verse without a usable number becomes 1, not the previous verse plus one.
                verse = number ? *number : 1;
                buffer.emplace();
            }
            break;
        case bible_xml::Event::End:
            if (name == "v") {
                // Only the closing v ends the text, so the text of elements nested in a verse is
                // kept as part of it.
                if (buffer) bible::push_verse(verses, book, chapter, verse, *buffer);
                buffer.reset();
            }
            break;
        case bible_xml::Event::Text:
            if (buffer) *buffer += xml.text();
            break;
        // Empty elements change nothing: an empty b is not counted as a book.
        case bible_xml::Event::Empty:
            break;
        case bible_xml::Event::EndOfText:
            return bible::finish_parsed_bible(bible::BibleFormat::open_song, {}, std::move(books), std::move(verses));
        }
    }
}

}  // namespace orlenta::bible_readers
