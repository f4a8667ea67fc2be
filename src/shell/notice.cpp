/*
 * Shows one modal message box in a nested GTK loop and returns once the user has closed it.
 */
#include "shell/notice.hpp"

#include <gtk/gtk.h>

namespace orlenta::shell {

void show_startup_notice(const std::string& title, const std::string& message, NoticeKind kind) {
    // Unlike gtk_init, this reports a display that cannot be opened instead of ending the program.
    if (!gtk_init_check(nullptr, nullptr)) return;
    GtkMessageType type = kind == NoticeKind::Error     ? GTK_MESSAGE_ERROR
                          : kind == NoticeKind::Warning ? GTK_MESSAGE_WARNING
                                                        : GTK_MESSAGE_INFO;
    // The text is passed as an argument to "%s", so a percent sign inside it is shown as written.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Aceptar", GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // The program may go on to start: the box must be gone from the screen first.
    while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace orlenta::shell
