#pragma once
// A streaming XML reader for documents from outside: no network, no DTD loading, no entity
// expansion. Each run of text, CDATA and character references between two tags arrives as one
// text event; the declaration, comments, processing instructions and the document type are
// passed over.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlenta::import_engine {

struct XmlEvent {
    enum class Kind { Start, End, Empty, Text, Eof };
    Kind kind = Kind::Eof;
    std::string name;  // the element's full name, prefix included (Start, End, Empty)
    std::string text;  // Text only
    std::vector<std::pair<std::string, std::string>> attributes;  // Start and Empty, values decoded

    // The value of the first attribute whose full name equals `full_name`.
    std::optional<std::string> attribute(std::string_view full_name) const;
};

class XmlEventReader {
public:
    // The document must stay alive while the reader is used and is read as UTF-8, whatever its
    // declaration says. A leading byte-order mark is skipped.
    explicit XmlEventReader(std::string_view document);
    ~XmlEventReader();
    XmlEventReader(const XmlEventReader&) = delete;
    XmlEventReader& operator=(const XmlEventReader&) = delete;

    // The next event, or the reader's error text.
    std::expected<XmlEvent, std::string> next();
    // The same, written over `event`, whose buffers are reused: for readers of large documents.
    std::expected<void, std::string> next(XmlEvent& event);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The name after its first ':' (the whole name when it has none).
std::string_view local_name(std::string_view name);

}  // namespace orlenta::import_engine
