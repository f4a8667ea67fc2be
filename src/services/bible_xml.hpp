#pragma once
// The event reading the Bible readers share: libxml2's streaming reader over a text held in
// memory, with adjacent text, CDATA and references merged into one text event. No network, no
// DTD loading, no entity substitution: any named reference beyond the five predefined is an error.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/xmlreader.h>

#include "domain/bible_import.hpp"

namespace orlenta::bible_xml {

enum class Event { Start, End, Empty, Text, EndOfText };

class XmlEvents {
public:
    explicit XmlEvents(std::string_view text);
    ~XmlEvents();
    XmlEvents(const XmlEvents&) = delete;
    XmlEvents& operator=(const XmlEvents&) = delete;

    // The next event, or the reader's error text.
    bible::ReadResult<Event> next();
    // The element's name after its first ':', lower-cased (start, end and empty events).
    const std::string& name() const { return name_; }
    // The merged text (text events).
    const std::string& text() const { return text_; }
    // The first attribute, in document order, whose lower-cased local name is one of `names`
    // (start and empty events only).
    std::optional<std::string> attribute(std::initializer_list<std::string_view> names);

    void set_error(std::string text) {
        if (error_.empty()) error_ = std::move(text);
    }

private:
    bool failed() const { return !error_.empty(); }
    int read();
    void take_name();

    xmlTextReaderPtr reader_ = nullptr;
    bool pending_ = false;  // the reader already stands on the next node
    bool at_end_ = false;
    std::string name_;
    std::string text_;
    std::string error_;
};

// "osis:osisIDWork" gives "osisidwork".
std::string lower_local_name(std::string_view name);

}  // namespace orlenta::bible_xml
