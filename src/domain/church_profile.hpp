#pragma once
// The church profile: name, logo file, brand colours and the placement of the logo mark. One per
// library, kept as compact JSON in the settings under "church_profile".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace orlenta::church {

enum class LogoFormat { Png, Svg };
enum class LogoPosition { TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct ChurchLogo {
    std::string file;  // a plain name inside the church folder
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    LogoFormat format = LogoFormat::Png;
    bool operator==(const ChurchLogo&) const = default;
};

struct ChurchColors {
    std::string primary;
    std::string secondary;
    std::string panel;
    bool operator==(const ChurchColors&) const = default;
};

struct LogoDisplay {
    LogoPosition position = LogoPosition::BottomRight;
    std::uint8_t size = 14;
    std::uint8_t opacity = 90;
    std::uint8_t margin = 3;
    bool operator==(const LogoDisplay&) const = default;
};

struct ChurchProfile {
    std::string name;
    std::optional<ChurchLogo> logo;
    ChurchColors colors;
    LogoDisplay logo_display;
    bool operator==(const ChurchProfile&) const = default;
};

// Limits of an imported logo; a stored logo is held to them too.
inline constexpr std::uint64_t kMaxPngPixels = 25000000;
inline constexpr double kMaxSvgSide = 20000;

ChurchProfile default_profile();

Json profile_to_json(const ChurchProfile& profile);
std::string write_profile_json(const ChurchProfile& profile);

// Reads a profile value; throws std::runtime_error with the reader's description of the fault.
ChurchProfile read_profile_value(const Json& value);

// The stored text as a profile, or nothing when it cannot be read for whatever reason.
std::optional<ChurchProfile> read_stored_profile(std::string_view text);

// The checks before a profile is stored, in order; the first failure's message.
std::optional<std::string> check_profile(const ChurchProfile& profile);

// Not empty, no "/" or "\", no "..": the only names ever joined to the church folder.
bool is_plain_file_name(std::string_view name);

// Whether a stored logo can be drawn: a plain file name and a size that an import could have
// recorded (no zero side, within the import limits), so no painter divides by zero.
bool logo_is_usable(const ChurchLogo& logo);

const char* format_extension(LogoFormat format);

}  // namespace orlenta::church
