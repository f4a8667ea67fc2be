#include "commands/system/system_commands.hpp"

#include "base/log.hpp"
#include "services/log_export.hpp"

namespace orlenta::commands::system {
namespace {

constexpr std::size_t kClientMessageChars = 2000;

// The first `limit` characters (Unicode scalar values) of UTF-8 text, never splitting one.
std::string_view first_chars(std::string_view text, std::size_t limit) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts_char && chars++ == limit) return text.substr(0, i);
    }
    return text;
}

}  // namespace

void log_client(std::string_view level, std::string_view message) {
    log::Level picked = level == "info" ? log::Level::Info : level == "warn" ? log::Level::Warn : log::Level::Error;
    // Cut first, then escaped: a page can never start a record of its own.
    log::write(picked, "ui", log::escape_controls(first_chars(message, kClientMessageChars)));
}

AppResult<std::uint64_t> export_logs(AppHandle& app, const std::filesystem::path& path) {
    auto count = backup::export_logs(app.log_dir(), app.data_dir(), path);
    if (!count) return std::unexpected(to_app_error(count.error()));
    return *count;
}

}  // namespace orlenta::commands::system
