/*
 * Turns libxml2's pull reader into a stream of start, end, empty, text and end-of-document events.
 * XmlEventReader::next moves the libxml2 cursor node by node and gathers neighbouring text nodes
 * until a tag or the end closes the run. The tag that closed a run stays under the cursor and is
 * delivered by the following call. Parse errors arrive through a callback, which keeps the first
 * relevant one in Impl for next to return as text.
 */
#include "services/import_engine/xml_events.hpp"

#include <mutex>

#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

namespace orlenta::import_engine {
namespace {

// A null from libxml2 becomes an empty view, so callers can assign or append the result without a
// check.
std::string_view as_text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : ""; }

// Whitespace-only nodes count as text, so the blanks between two tags reach the caller as a text
// event too.
bool is_text_node(int type) {
    return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
           type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
}

std::string trim_newline(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> XmlEvent::attribute(std::string_view full_name) const {
    for (const auto& [name, value] : attributes)
        if (name == full_name) return value;
    return std::nullopt;
}

// For "a:b:c" the result is "b:c". It points into the argument's characters, which must outlive
// it.
std::string_view local_name(std::string_view name) {
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

struct XmlEventReader::Impl {
    xmlTextReaderPtr reader = nullptr;
    bool positioned = false;  // the reader stands on a node not yet handed out
    bool finished = false;
    // Set once by on_error and not cleared afterwards, so a read after a recorded error fails
    // again with the same text.
    std::string first_error;

    static void on_error(void* self, xmlErrorPtr error) {
        auto* impl = static_cast<Impl*>(self);
        if (!error || error->level < XML_ERR_ERROR || !impl->first_error.empty()) return;
        // Prefixes are compared as plain text by the readers; an undeclared one is no fault here.
        if (error->domain == XML_FROM_NAMESPACE) return;
        if (error->code == XML_ERR_UNDECLARED_ENTITY || error->code == XML_WAR_UNDECLARED_ENTITY) {
            impl->first_error = "entidad XML desconocida: &" + std::string(as_text(reinterpret_cast<const xmlChar*>(error->str1))) + ";";
            return;
        }
        impl->first_error = "línea " + std::to_string(error->line) + ": " + trim_newline(error->message ? error->message : "");
    }

    // A read can fail without a recorded message, for example when on_error passed the error over;
    // the general text is used then.
    std::string error_text() const { return first_error.empty() ? std::string("documento XML mal formado") : first_error; }

    void read_element(XmlEvent& event) {
        // Asked before the attributes are visited: with the cursor on an attribute, libxml2 no
        // longer answers this for the element.
        event.kind = xmlTextReaderIsEmptyElement(reader) == 1 ? XmlEvent::Kind::Empty : XmlEvent::Kind::Start;
        event.name.assign(as_text(xmlTextReaderConstName(reader)));
        std::size_t count = 0;
        if (xmlTextReaderMoveToFirstAttribute(reader) == 1) {
            do {
                // Pairs left from an earlier element are overwritten so their buffers are reused;
                // the resize below drops any surplus.
                if (count == event.attributes.size()) event.attributes.emplace_back();
                auto& [name, value] = event.attributes[count++];
                name.assign(as_text(xmlTextReaderConstName(reader)));
                value.assign(as_text(xmlTextReaderConstValue(reader)));
            } while (xmlTextReaderMoveToNextAttribute(reader) == 1);
            xmlTextReaderMoveToElement(reader);
        }
        event.attributes.resize(count);
    }
};

XmlEventReader::XmlEventReader(std::string_view document) : impl_(std::make_unique<Impl>()) {
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
    if (document.starts_with("\xEF\xBB\xBF")) document.remove_prefix(3);
    // No NOENT, DTDLOAD, DTDATTR or DTDVALID: entities stay unexpanded and nothing is fetched.
    // Every caller hands over UTF-8 (checked, or made so at the door), so a declaration that
    // names another encoding is ignored rather than followed into mojibake.
    impl_->reader = xmlReaderForMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8",
                                       XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_IGNORE_ENC);
    // The handler keeps the Impl's heap address, which stays the same until the destructor has
    // freed the libxml2 reader.
    if (impl_->reader) xmlTextReaderSetStructuredErrorHandler(impl_->reader, &Impl::on_error, impl_.get());
}

XmlEventReader::~XmlEventReader() {
    if (impl_->reader) xmlFreeTextReader(impl_->reader);
}

std::expected<XmlEvent, std::string> XmlEventReader::next() {
    XmlEvent event;
    if (auto read = next(event); !read) return std::unexpected(std::move(read).error());
    return event;
}

std::expected<void, std::string> XmlEventReader::next(XmlEvent& event) {
    auto& s = *impl_;
    if (!s.reader) return std::unexpected(std::string("no se pudo iniciar el lector XML"));
    // Name and attributes are left as they were for Text and Eof events, so a caller that reuses
    // the event must go by its kind.
    event.text.clear();
    bool have_text = false;
    auto finish_text = [&] {
        event.kind = XmlEvent::Kind::Text;
        return std::expected<void, std::string>{};
    };
    for (;;) {
        if (s.finished) {
            // Pending text goes out first. Since finished stays set, the next call answers Eof,
            // and so do later ones.
            if (have_text) return finish_text();
            event.kind = XmlEvent::Kind::Eof;
            return {};
        }
        if (!s.positioned) {
            int rc = xmlTextReaderRead(s.reader);
            if (rc < 0 || !s.first_error.empty()) return std::unexpected(s.error_text());
            if (rc == 0) {
                s.finished = true;
                continue;
            }
            s.positioned = true;
        }
        int type = xmlTextReaderNodeType(s.reader);
        if (is_text_node(type)) {
            event.text += as_text(xmlTextReaderConstValue(s.reader));
            have_text = true;
            s.positioned = false;
            continue;
        }
        // With expansion off, a reference to an entity the document itself declares shows up as
        // its own node. It is refused rather than silently lost from the text.
        if (type == XML_READER_TYPE_ENTITY_REFERENCE)
            return std::unexpected("entidad XML desconocida: &" + std::string(as_text(xmlTextReaderConstName(s.reader))) + ";");
        // For the text x followed by a tag b, x is returned here while positioned stays true, so
        // the next call hands out b without reading again. A comment inside a run does not end it.
        if (have_text && (type == XML_READER_TYPE_ELEMENT || type == XML_READER_TYPE_END_ELEMENT)) return finish_text();
        s.positioned = false;
        if (type == XML_READER_TYPE_ELEMENT) {
            s.read_element(event);
            return {};
        }
        if (type == XML_READER_TYPE_END_ELEMENT) {
            event.kind = XmlEvent::Kind::End;
            event.name.assign(as_text(xmlTextReaderConstName(s.reader)));
            event.attributes.clear();
            return {};
        }
        // Declaration, comments, processing instructions, document type: passed over.
    }
}

}  // namespace orlenta::import_engine
