#pragma once
// Alert templates and history, and lower-third presets: their records and the checks of their texts.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace orlenta::overlays {

enum class AlertPosition { Top, Bottom };
enum class AlertMode { Banner, Ticker };

struct AlertTemplate {
    std::int64_t id = 0;
    std::string text;
};

// The input of record_alert.
struct AlertRecord {
    std::string message;
    AlertPosition position = AlertPosition::Top;
    AlertMode mode = AlertMode::Banner;
    std::optional<std::uint32_t> duration_sec;  // none: shown until hidden
};

struct AlertHistoryEntry {
    std::int64_t id = 0;
    std::string message;
    AlertPosition position = AlertPosition::Top;
    AlertMode mode = AlertMode::Banner;
    std::optional<std::uint32_t> duration_sec;
    std::int64_t sent_at = 0;
};

// The input of add_lower_third.
struct LowerThirdInput {
    std::optional<std::string> label;
    std::string name;
    std::optional<std::string> role;
    std::optional<std::string> message_title;
};

struct LowerThirdPreset {
    std::int64_t id = 0;
    std::string label;
    std::string name;
    std::optional<std::string> role;
    std::optional<std::string> message_title;
};

inline constexpr std::size_t kMaxAlertChars = 300;
inline constexpr std::uint32_t kMaxAlertSeconds = 3600;
inline constexpr std::int64_t kKeptAlerts = 200;
inline constexpr std::uint32_t kDefaultHistoryRows = 30;

const char* position_text(AlertPosition position);
const char* mode_text(AlertMode mode);

// Readers of the arguments; they throw std::runtime_error with the reader's description.
AlertRecord read_alert_record(const Json& value);
LowerThirdInput read_lower_third_input(const Json& value);

Json to_json(const AlertTemplate& t);
Json to_json(const AlertHistoryEntry& e);
Json to_json(const LowerThirdPreset& p);

// The trimmed message or template text, or the Spanish refusal.
std::expected<std::string, std::string> check_alert_message(std::string_view text);

// A checked alert: the trimmed message, or the first refusal (message, then duration).
std::expected<AlertRecord, std::string> check_alert(AlertRecord alert);

// Absent or blank gives none; too long gives "{label} admite hasta {max} caracteres".
std::expected<std::optional<std::string>, std::string> check_optional_text(const std::optional<std::string>& text,
                                                                          std::size_t max, std::string_view label);

// A checked preset ready to store (id 0), or the first refusal: name, role, title, label.
std::expected<LowerThirdPreset, std::string> check_lower_third(const LowerThirdInput& input);

}  // namespace orlenta::overlays
