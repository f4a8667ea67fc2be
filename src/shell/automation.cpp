#include "shell/automation.hpp"

#include <gtk/gtk.h>

#include "shell/main_thread.hpp"

namespace orlenta::shell {
namespace {

// The file chooser on screen, in the terms the tests wait on: its folder, the text of its focused
// entry, the files its accept button would answer now, and whether that button takes a press yet
// (the chooser takes in typed text a moment after the last key).
Json file_chooser_state() {
    Json state = {{"open", false}};
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(w->data);
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(w->data));
        GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(w->data), GTK_RESPONSE_ACCEPT);
        Json chosen = Json::array();
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* f = files; f; f = f->next) chosen.push_back(static_cast<char*>(f->data));
        g_slist_free_full(files, g_free);
        state = {{"open", true},
                 {"folder", folder ? Json(folder) : Json(nullptr)},
                 {"entry", focus && GTK_IS_ENTRY(focus) ? Json(gtk_entry_get_text(GTK_ENTRY(focus))) : Json(nullptr)},
                 {"chosen", std::move(chosen)},
                 {"acceptable", accept && gtk_widget_is_sensitive(accept)},
                 {"focus", focus ? G_OBJECT_TYPE_NAME(focus) : ""}};
        g_free(folder);
    }
    g_list_free(windows);
    return state;
}

}  // namespace

void add_automation_commands(CommandTable& table) {
    table.add("automation_channel_probe", Runs::Task, [](Call& call) -> CallResult {
        ORLENTA_ARG(count, call.index("count"));
        ORLENTA_ARG(channel, call.channel("onEvent"));
        for (std::uint64_t n = 0; n < count; ++n) channel->send(compact(Json{{"n", n}}));
        return Json(count);
    });
    table.add("automation_file_chooser", Runs::Task, [](Call&) -> CallResult {
        Json state = {{"open", false}};
        run_on_main([&] { state = file_chooser_state(); });
        return state;
    });
}

}  // namespace orlenta::shell
