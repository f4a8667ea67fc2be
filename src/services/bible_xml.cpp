#include "services/bible_xml.hpp"

#include <libxml/xmlerror.h>

namespace orlenta::bible_xml {
namespace {

void on_error(void* self, const xmlError* error) {
    auto* events = static_cast<XmlEvents*>(self);
    if (!error) return;
    if (error->code == XML_ERR_UNDECLARED_ENTITY || error->code == XML_WAR_UNDECLARED_ENTITY) {
        events->set_error(std::string("entidad XML desconocida: &") + (error->str1 ? error->str1 : "") + ";");
        return;
    }
    if (error->level < XML_ERR_ERROR) return;
    std::string message = error->message ? error->message : "error de lectura";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (error->line > 0) message = "línea " + std::to_string(error->line) + ": " + message;
    events->set_error(std::move(message));
}

bool is_text(int type) {
    return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
           type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
}

}  // namespace

std::string lower_local_name(std::string_view name) {
    if (auto colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

XmlEvents::XmlEvents(std::string_view text) {
    // The text was checked as UTF-8 already; its declaration may not say otherwise.
    reader_ = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                 XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!reader_) error_ = "no se pudo crear el lector XML";
    else xmlTextReaderSetStructuredErrorHandler(reader_, reinterpret_cast<xmlStructuredErrorFunc>(on_error), this);
}

XmlEvents::~XmlEvents() {
    if (reader_) xmlFreeTextReader(reader_);
}

int XmlEvents::read() {
    int rc = xmlTextReaderRead(reader_);
    if (rc < 0 && error_.empty()) error_ = "documento XML mal formado";
    return rc;
}

void XmlEvents::take_name() {
    const xmlChar* raw = xmlTextReaderConstName(reader_);
    name_ = lower_local_name(raw ? reinterpret_cast<const char*>(raw) : "");
}

bible::ReadResult<Event> XmlEvents::next() {
    if (failed()) return std::unexpected(error_);
    if (at_end_) return Event::EndOfText;
    int rc = 1;
    if (!pending_) rc = read();
    pending_ = false;
    while (true) {
        if (failed()) return std::unexpected(error_);
        if (rc == 0) {
            at_end_ = true;
            return Event::EndOfText;
        }
        int type = xmlTextReaderNodeType(reader_);
        if (type == XML_READER_TYPE_ELEMENT) {
            take_name();
            return xmlTextReaderIsEmptyElement(reader_) ? Event::Empty : Event::Start;
        }
        if (type == XML_READER_TYPE_END_ELEMENT) {
            take_name();
            return Event::End;
        }
        if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
            const xmlChar* raw = xmlTextReaderConstName(reader_);
            error_ = std::string("entidad XML desconocida: &") + (raw ? reinterpret_cast<const char*>(raw) : "") + ";";
            return std::unexpected(error_);
        }
        if (is_text(type)) {
            const xmlChar* value = xmlTextReaderConstValue(reader_);
            text_.assign(value ? reinterpret_cast<const char*>(value) : "");
            while (true) {
                rc = read();
                if (failed()) return std::unexpected(error_);
                if (rc == 0) {
                    at_end_ = true;
                    return Event::Text;
                }
                if (!is_text(xmlTextReaderNodeType(reader_))) {
                    pending_ = true;
                    return Event::Text;
                }
                value = xmlTextReaderConstValue(reader_);
                if (value) text_ += reinterpret_cast<const char*>(value);
            }
        }
        // Declarations, comments, processing instructions and the document type are passed over.
        rc = read();
    }
}

std::optional<std::string> XmlEvents::attribute(std::initializer_list<std::string_view> names) {
    std::optional<std::string> found;
    if (xmlTextReaderMoveToFirstAttribute(reader_) != 1) return found;
    do {
        const xmlChar* raw = xmlTextReaderConstName(reader_);
        auto name = lower_local_name(raw ? reinterpret_cast<const char*>(raw) : "");
        for (auto wanted : names) {
            if (name != wanted) continue;
            const xmlChar* value = xmlTextReaderConstValue(reader_);
            if (value) found = std::string(reinterpret_cast<const char*>(value));
            break;
        }
    } while (!found && xmlTextReaderMoveToNextAttribute(reader_) == 1);
    xmlTextReaderMoveToElement(reader_);
    return found;
}

}  // namespace orlenta::bible_xml
