#include "shell/reply_text.hpp"

namespace orlenta::shell {

std::string value_reply_text(std::string_view json_text) {
    std::string text(kReplyValueMark);
    text += json_text;
    return text;
}

std::string error_reply_text(std::string text) {
    // WebKit takes a C string: a NUL inside would cut the text short.
    for (std::size_t at; (at = text.find('\0')) != std::string::npos;) text.replace(at, 1, "\\u{0}");
    if (text.starts_with('\x01')) text.replace(0, 1, "\\u{1}");
    return text;
}

}  // namespace orlenta::shell
