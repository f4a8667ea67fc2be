#pragma once
// Native dialogs for the pages: file choosers and questions with the page's own button texts.
#include <functional>

#include <gtk/gtk.h>

#include "base/json.hpp"

namespace orlenta::shell {

using DialogDone = std::function<void(Json result)>;

// {title?, message, kind?: "info"|"warning"|"error", buttons?: "ok"|"ok-cancel"|"yes-no",
//  okLabel?, cancelLabel?} → true when the affirmative button was chosen.
void show_message_dialog(GtkWindow* parent, const Json& args, DialogDone done);

// {title?, defaultPath?, filters?: [{name, extensions}], multiple?, directory?}
// open → a path, a list of paths (multiple) or null; save → a path or null.
void show_file_dialog(GtkWindow* parent, bool save, const Json& args, DialogDone done);

}  // namespace orlenta::shell
