#pragma once
// Native dialogs for the pages: file choosers and questions with the page's own button texts.
#include <filesystem>
#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "base/json.hpp"

namespace orlenta::shell {

using DialogDone = std::function<void(Json result)>;

// {title?, message, kind?: "info"|"warning"|"error", buttons?: "ok"|"ok-cancel"|"yes-no",
//  okLabel?, cancelLabel?} → true when the affirmative button was chosen.
void show_message_dialog(GtkWindow* parent, const Json& args, DialogDone done);

// The folder a file chooser starts in: defaultPath when it is a folder, else its parent folder
// when that exists, else `home`.
std::filesystem::path dialog_start_folder(const std::string& default_path, const std::filesystem::path& home);

// {title?, defaultPath?, filters?: [{name, extensions}], multiple?, directory?}
// open → a path, a list of paths (multiple) or null; save → a path or null.
void show_file_dialog(GtkWindow* parent, bool save, const Json& args, DialogDone done);

}  // namespace orlenta::shell
