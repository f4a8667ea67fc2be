/*
 * Builds GTK message boxes and file choosers from a page's JSON arguments and passes the user's
 * choice on as JSON. Showing a dialog does not wait for it: the callback goes to the heap as
 * signal data, and the "response" handler later calls it, then releases it together with the
 * dialog. Arguments of the wrong type are treated as if they were left out, so a page gets a
 * default rather than an error.
 */
#include "shell/dialogs.hpp"

#include <filesystem>
#include <string>

namespace orlenta::shell {
namespace {

// A member that is missing or not a string gives the fallback: {"title": 5} reads as no title. An
// empty string is still a string and is returned as it is, so an empty okLabel does not bring back
// the default label.
std::string text_member(const Json& args, const char* key, const std::string& fallback = "") {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Only a JSON true counts; 1 and "true" read as false.
bool flag_member(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

void add_filters(GtkFileChooser* chooser, const Json& args) {
    auto it = args.find("filters");
    if (it == args.end() || !it->is_array()) return;
    for (const auto& filter : *it) {
        if (!filter.is_object()) continue;
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, text_member(filter, "name").c_str());
        auto extensions = filter.find("extensions");
        if (extensions != filter.end() && extensions->is_array()) {
            for (const auto& ext : *extensions) {
                if (!ext.is_string()) continue;
                std::string value = ext.get<std::string>();
                // Handled apart because the general form below would give "*.*", which leaves out
                // names without a dot.
                if (value == "*") {
                    gtk_file_filter_add_pattern(gtk_filter, "*");
                    continue;
                }
                // Case-insensitive: "*.[pP][nN][gG]".
                std::string pattern = "*.";
                // Only ASCII letters become a pair, other bytes are copied: "mp4" gives
                // "*.[mM][pP]4" and "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]".
                for (char c : value) {
                    if (g_ascii_isalpha(c)) {
                        pattern += '[';
                        pattern += g_ascii_tolower(c);
                        pattern += g_ascii_toupper(c);
                        pattern += ']';
                    } else {
                        pattern += c;
                    }
                }
                gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }
}

// Lives from show_file_dialog to the response. `dialog` is the one reference that
// gtk_file_chooser_native_new returned, and on_file_response drops it.
struct FileDialogState {
    GtkFileChooserNative* dialog;
    bool multiple;
    DialogDone done;
};

// Every response but accept leaves the result null, so cancelling and closing look the same to the
// page. With `multiple` set the answer is a list even for a single file. The state is deleted last
// because it holds both the callback and the dialog pointer used before it.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* state = static_cast<FileDialogState*>(data);
    Json result = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (state->multiple) {
            result = Json::array();
            // The list and its strings belong to the caller: each string is freed once JSON has
            // copied it, then the list cells go.
            GSList* files = gtk_file_chooser_get_filenames(chooser);
            for (GSList* f = files; f; f = f->next) {
                result.push_back(static_cast<char*>(f->data));
                g_free(f->data);
            }
            g_slist_free(files);
        } else if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            result = name;
            g_free(name);
        }
    }
    state->done(std::move(result));
    g_object_unref(state->dialog);
    delete state;
}

// No, Cancel and closing the window all answer false; only the OK and Yes responses count as
// agreement.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* done = static_cast<DialogDone*>(data);
    (*done)(Json(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
    delete done;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

// A chooser without a folder opens on "Recent", where a typed path cannot be opened: always give
// it one.
std::filesystem::path dialog_start_folder(const std::string& default_path, const std::filesystem::path& home) {
    // With an error code the folder tests do not throw; a path that cannot be examined counts as
    // no folder and the next choice is tried.
    std::error_code ec;
    std::filesystem::path p(default_path);
    if (default_path.empty()) return home;
    if (std::filesystem::is_directory(p, ec)) return p;
    // "/data/films/new.mp4" starts in "/data/films" when that folder exists. A bare "new.mp4" has
    // no parent path and falls through to home.
    if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec)) return p.parent_path();
    return home;
}

// With a title, the title is the main text and the message the smaller text below it; without one,
// the message is the main text. Both go through "%s", so a percent sign in a page's text is
// printed and not read as a format. An unknown kind shows as info, and an unknown button set gets
// the single accept button.
void show_message_dialog(GtkWindow* parent, const Json& args, DialogDone done) {
    std::string kind = text_member(args, "kind", "info");
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING : kind == "error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
    std::string buttons = text_member(args, "buttons", "ok");
    std::string message = text_member(args, "message");
    std::string title = text_member(args, "title");
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                               GTK_BUTTONS_NONE, "%s", title.empty() ? message.c_str() : title.c_str());
    if (!title.empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    }
    if (buttons == "yes-no") {
        gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(args, "cancelLabel", "No").c_str(), GTK_RESPONSE_NO);
        gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(args, "okLabel", "Sí").c_str(), GTK_RESPONSE_YES);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
    } else if (buttons == "ok-cancel") {
        gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(args, "cancelLabel", "Cancelar").c_str(),
                              GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(args, "okLabel", "Aceptar").c_str(), GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(args, "okLabel", "Aceptar").c_str(), GTK_RESPONSE_OK);
    }
    // A signal handler receives just a pointer, and `done` ends with this call, so it is moved to
    // the heap; on_message_response deletes it.
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new DialogDone(std::move(done)));
    gtk_widget_show_all(dialog);
}

void show_file_dialog(GtkWindow* parent, bool save, const Json& args, DialogDone done) {
    bool directory = !save && flag_member(args, "directory");
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = text_member(args, "title", save ? "Guardar" : "Abrir");
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title.c_str(), parent, action, save ? "_Guardar" : "_Abrir", "_Cancelar");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Saving ignores both `directory` and `multiple`, so a save answers one path or null, never a
    // list.
    bool multiple = !save && flag_member(args, "multiple");
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, args);
    std::string default_path = text_member(args, "defaultPath");
    gtk_file_chooser_set_current_folder(chooser, dialog_start_folder(default_path, g_get_home_dir()).c_str());
    std::filesystem::path p(default_path);
    std::error_code ec;
    // The name is suggested only when the path does not name an existing folder:
    // "/data/films/cut.mp4" fills in "cut.mp4", while an existing "/data/films" just opens there
    // and leaves the name empty.
    if (save && p.has_filename() && !std::filesystem::is_directory(p, ec))
        gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* state = new FileDialogState{dialog, multiple, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), state);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace orlenta::shell
