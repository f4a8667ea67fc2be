#pragma once
// A message box shown before the application exists (no windows, no event loop yet).
#include <string>

namespace orlenta::shell {

enum class NoticeKind { Info, Warning, Error };

// Shows the message and waits for the user to close it; nothing when there is no display.
void show_startup_notice(const std::string& title, const std::string& message, NoticeKind kind);

}  // namespace orlenta::shell
