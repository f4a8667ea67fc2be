#pragma once
// The theme document: the look of the slides on the output. Every member is required, every
// number an integer, and every text is kept exactly as received.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orlenta::themes {

enum class BackgroundFit { Cover, Contain };
enum class SizeMode { Auto, Fixed };
enum class TextAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
enum class ReferencePosition { Hidden, Top, Bottom, Below };
enum class TransitionKind { Cut, Fade };

struct ColorBackground {
    std::string color;
    bool operator==(const ColorBackground&) const = default;
};
struct GradientBackground {
    std::string from;
    std::string to;
    std::uint16_t angle = 0;
    bool operator==(const GradientBackground&) const = default;
};
// A media library row of kind "image" or "video", named by its id only.
struct ImageBackground {
    std::int64_t media_id = 0;
    BackgroundFit fit = BackgroundFit::Cover;
    bool operator==(const ImageBackground&) const = default;
};
struct VideoBackground {
    std::int64_t media_id = 0;
    BackgroundFit fit = BackgroundFit::Cover;
    bool operator==(const VideoBackground&) const = default;
};
using ThemeBackground = std::variant<ColorBackground, GradientBackground, ImageBackground, VideoBackground>;

struct Shadow {
    std::uint8_t blur = 0;
    std::uint8_t opacity = 0;
    bool operator==(const Shadow&) const = default;
};

struct Outline {
    std::uint8_t width = 0;
    std::string color;
    bool operator==(const Outline&) const = default;
};

struct TextStyle {
    std::string font_family;
    std::uint16_t weight = 0;
    SizeMode size_mode = SizeMode::Auto;
    std::uint16_t size = 0;
    std::string color;
    Shadow shadow;
    Outline outline;
    TextAlign align = TextAlign::Center;
    VerticalAlign vertical_align = VerticalAlign::Middle;
    bool uppercase = false;
    std::uint16_t line_height = 0;
    std::uint8_t margin_x = 0;
    std::uint8_t margin_y = 0;
    bool operator==(const TextStyle&) const = default;
};

struct ReferenceStyle {
    ReferencePosition position = ReferencePosition::Below;
    std::uint8_t size = 0;
    std::string color;
    bool operator==(const ReferenceStyle&) const = default;
};

struct ThemeTransition {
    TransitionKind kind = TransitionKind::Fade;
    std::uint16_t ms = 0;
    bool operator==(const ThemeTransition&) const = default;
};

struct Theme {
    ThemeBackground background;
    std::uint8_t dim = 0;
    TextStyle text;
    ReferenceStyle reference;
    ThemeTransition transition;
    bool operator==(const Theme&) const = default;
};

// "#" and 3, 4, 6 or 8 hexadecimal digits, nothing else.
bool is_hex_color(std::string_view text);

// Nothing when every rule holds, else the Spanish message of the first rule broken.
std::optional<std::string> validate_theme(const Theme& theme);

// The factory themes every library carries, in seeding order; they satisfy every rule.
struct BuiltinTheme {
    const char* uuid;
    const char* name;
    Theme theme;
};
const std::array<BuiltinTheme, 3>& builtin_themes();

// The uuid that stands for the default theme when no choice was made or the choice is gone.
inline constexpr const char* kClassicThemeUuid = "builtin-classic";

}  // namespace orlenta::themes
