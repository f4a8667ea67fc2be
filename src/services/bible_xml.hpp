#pragma once
// The Bible readers' view of the shared XML event reader (the one the song readers use): element
// and attribute names compared by their lower-cased local name, so "osis:osisText" is "osistext"
// whether or not its prefix was declared.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "domain/bible_import.hpp"
#include "services/import_engine/xml_events.hpp"

namespace orlenta::bible_xml {

enum class Event { Start, End, Empty, Text, EndOfText };

class XmlEvents {
public:
    // The text must stay alive while the events are read.
    explicit XmlEvents(std::string_view text) : reader_(text) {}

    // The next event, or the reader's error text.
    bible::ReadResult<Event> next();
    // The element's name after its first ':', lower-cased (start, end and empty events).
    const std::string& name() const { return name_; }
    // The merged text (text events).
    const std::string& text() const { return event_.text; }
    // The first attribute, in document order, whose lower-cased local name is one of `names`
    // (start and empty events only).
    std::optional<std::string> attribute(std::initializer_list<std::string_view> names) const;

private:
    import_engine::XmlEventReader reader_;
    import_engine::XmlEvent event_;
    std::string name_;
};

// "osis:osisIDWork" gives "osisidwork".
std::string lower_local_name(std::string_view name);

}  // namespace orlenta::bible_xml
