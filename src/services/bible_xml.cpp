/*
 * Adapts the shared XML reader to what the Bible readers need. Each next() replaces the current
 * event, and text() and attribute() answer from that event, so callers must use them before
 * advancing. The element name is kept through text events, because only element events set it.
 */
#include "services/bible_xml.hpp"

namespace orlenta::bible_xml {

std::string lower_local_name(std::string_view name) {
    std::string out(import_engine::local_name(name));
    // Only ASCII letters are lowered; the bytes of other UTF-8 characters pass through unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bible::ReadResult<Event> XmlEvents::next() {
    if (auto read = reader_.next(event_); !read) return std::unexpected(std::move(read).error());
    using Kind = import_engine::XmlEvent::Kind;
    switch (event_.kind) {
    case Kind::Text: return Event::Text;
    case Kind::Eof: return Event::EndOfText;
    case Kind::Start: name_ = lower_local_name(event_.name); return Event::Start;
    case Kind::End: name_ = lower_local_name(event_.name); return Event::End;
    case Kind::Empty: name_ = lower_local_name(event_.name); return Event::Empty;
    }
    return Event::EndOfText;
}

std::optional<std::string> XmlEvents::attribute(std::initializer_list<std::string_view> names) const {
    for (const auto& [name, value] : event_.attributes) {
        auto local = lower_local_name(name);
        for (auto wanted : names)
            if (local == wanted) return value;
    }
    return std::nullopt;
}

}  // namespace orlenta::bible_xml
