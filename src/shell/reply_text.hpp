// WORKAROUND: WebKitGTK 2.50 turns a reply value into the page's value inside its own shared
// JavaScript context, which it drops after ten idle seconds and makes anew. A value made in any
// other context (an answer given late, while a file dialog stays open or an import runs, or one
// made in a context of ours) leaves strings of one VM freed under another, and the program crashes
// later in JSC::VM::~VM. An error answer carries a plain C string and touches no context, so every
// answer travels that way: a result is marked, and the bridge script turns a marked rejection back
// into the resolved JSON text. Seen on WebKitGTK 2.50.6 (Debian 12's 2.50.6-1~deb12u2). Remove when
// a reply value can be given safely from any context: on a newer WebKitGTK, answer results with a
// plain value again and run the end-to-end test "answers stay whole across WebKit's idle release of
// its script context" (tests/e2e/shell.e2e.mjs); it crashed within a minute on 2.50.6.
#pragma once

#include <string>
#include <string_view>

namespace orlenta::shell {

// What starts the error text of an answer that is really a result.
inline constexpr std::string_view kReplyValueMark = "\x01value:";

std::string value_reply_text(std::string_view json_text);

// An error text WebKit can carry whole and the bridge never mistakes for a result: NULs are
// written out, and a leading U+0001 too.
std::string error_reply_text(std::string text);

}  // namespace orlenta::shell
