/*
 * Reads alerts and lower thirds from JSON, checks them and writes them back as JSON. The work is
 * in two stages: the read functions deal with the shape of the data and throw on an unknown enum
 * name, and the check functions then apply the content rules and return either a cleaned value or
 * a Spanish message for the user. The checked value must be used from there on, since trimming
 * changes the text.
 */
#include "domain/overlays.hpp"

#include <array>
#include <stdexcept>

#include "base/unicode_text.hpp"
#include "domain/service_items_strict_json.hpp"
#include "domain/variant_text.hpp"
#include "domain/song_json.hpp"

namespace orlenta::overlays {
namespace {

namespace sj = service_items::strict_json;

// The order must follow the enumerators of AlertPosition, and likewise below for AlertMode,
// because read_enum casts the index to the enum.
constexpr std::array<std::string_view, 2> kPositions{"top", "bottom"};
constexpr std::array<std::string_view, 2> kModes{"banner", "ticker"};

// Names must match exactly, so "Top" is refused. The thrown text is built from the rejected value
// and the accepted names.
template <class E, std::size_t N>
E read_enum(const Json& value, const std::array<std::string_view, N>& names) {
    auto text = sj::read_string(value);
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    throw std::runtime_error(unknown_variant_text(text, names));
}

// Counts characters, not bytes, so accented letters do not use up a length limit faster.
std::size_t scalar_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) text::next_char(text, pos);
    return count;
}

}  // namespace

// These spellings must stay equal to kPositions and kModes, or written JSON could not be read
// back.
const char* position_text(AlertPosition position) { return position == AlertPosition::Top ? "top" : "bottom"; }
const char* mode_text(AlertMode mode) { return mode == AlertMode::Banner ? "banner" : "ticker"; }

// The required members are gathered as optionals so that, after the pass, need can tell one that
// never came from one that was given. Members may come in any order; durationSec may be missing
// and is stored directly.
AlertRecord read_alert_record(const Json& value) {
    std::optional<std::string> message;
    std::optional<AlertPosition> position;
    std::optional<AlertMode> mode;
    AlertRecord out;
    sj::each_member(value, "struct AlertRecord", [&](std::string_view member, const Json& v) {
        if (member == "message") message = sj::read_string(v);
        else if (member == "position") position = read_enum<AlertPosition>(v, kPositions);
        else if (member == "mode") mode = read_enum<AlertMode>(v, kModes);
        else if (member == "durationSec") out.duration_sec = sj::read_optional_int<std::uint32_t>(v);
    });
    out.message = sj::need(std::move(message), "message");
    out.position = sj::need(std::move(position), "position");
    out.mode = sj::need(std::move(mode), "mode");
    return out;
}

// Just the name is required here; blank or overlong texts are left to check_lower_third.
LowerThirdInput read_lower_third_input(const Json& value) {
    std::optional<std::string> name;
    LowerThirdInput out;
    sj::each_member(value, "struct LowerThirdInput", [&](std::string_view member, const Json& v) {
        if (member == "label") out.label = sj::read_optional_string(v);
        else if (member == "name") name = sj::read_string(v);
        else if (member == "role") out.role = sj::read_optional_string(v);
        else if (member == "messageTitle") out.message_title = sj::read_optional_string(v);
    });
    out.name = sj::need(std::move(name), "name");
    return out;
}

Json to_json(const AlertTemplate& t) { return Json{{"id", t.id}, {"text", t.text}}; }

Json to_json(const AlertHistoryEntry& e) {
    Json out = Json::object();
    out["id"] = e.id;
    out["message"] = e.message;
    out["position"] = position_text(e.position);
    out["mode"] = mode_text(e.mode);
    out["durationSec"] = song_json::opt_json(e.duration_sec);
    out["sentAt"] = e.sent_at;
    return out;
}

Json to_json(const LowerThirdPreset& p) {
    Json out = Json::object();
    out["id"] = p.id;
    out["label"] = p.label;
    out["name"] = p.name;
    out["role"] = song_json::opt_json(p.role);
    out["messageTitle"] = song_json::opt_json(p.message_title);
    return out;
}

std::expected<std::string, std::string> check_alert_message(std::string_view text) {
    auto trimmed = text::trim(text);
    if (trimmed.empty()) return std::unexpected("El mensaje no puede estar vacío");
    // Measured after trimming, so outer spaces do not count; exactly kMaxAlertChars characters
    // still pass.
    if (scalar_count(trimmed) > kMaxAlertChars) return std::unexpected("El mensaje admite hasta 300 caracteres");
    return std::string(trimmed);
}

// Works on its own copy and returns it with the trimmed message. A message error is reported
// before a duration error, and an alert without a duration skips the range test.
std::expected<AlertRecord, std::string> check_alert(AlertRecord alert) {
    auto message = check_alert_message(alert.message);
    if (!message) return std::unexpected(message.error());
    alert.message = std::move(*message);
    if (alert.duration_sec && (*alert.duration_sec < 1 || *alert.duration_sec > kMaxAlertSeconds))
        return std::unexpected("La duración debe estar entre 1 segundo y 1 hora");
    return alert;
}

// Has three outcomes: an error, a value holding no text, or the trimmed text. Blank input counts
// as not given, so "  " yields an empty optional and no error.
std::expected<std::optional<std::string>, std::string> check_optional_text(const std::optional<std::string>& text,
                                                                          std::size_t max, std::string_view label) {
    if (!text) return std::nullopt;
    auto trimmed = text::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    if (scalar_count(trimmed) > max)
        return std::unexpected(std::string(label) + " admite hasta " + std::to_string(max) + " caracteres");
    return std::optional<std::string>(std::string(trimmed));
}

std::expected<LowerThirdPreset, std::string> check_lower_third(const LowerThirdInput& input) {
    LowerThirdPreset preset;
    auto name = text::trim(input.name);
    if (name.empty()) return std::unexpected("Escribe el nombre de la persona");
    if (scalar_count(name) > 120) return std::unexpected("El nombre admite hasta 120 caracteres");
    preset.name = std::string(name);
    auto role = check_optional_text(input.role, 120, "El cargo");
    // This tests the outer expected: it is true for an error, not for a missing role.
    if (!role) return std::unexpected(role.error());
    auto title = check_optional_text(input.message_title, 200, "El título del mensaje");
    if (!title) return std::unexpected(title.error());
    auto label = check_optional_text(input.label, 120, "La etiqueta");
    if (!label) return std::unexpected(label.error());
    preset.role = std::move(*role);
    preset.message_title = std::move(*title);
    // Depends on preset.name being set above. A blank label with the name " Ana " gives the label
    // "Ana".
    preset.label = label->value_or(preset.name);
    return preset;
}

}  // namespace orlenta::overlays
