/*
 * Turns the menu data into a GMenu menubar whose entries trigger application actions, and carries
 * out what an activated entry asks for. set_menu makes an action for each item that is not a
 * separator and ties a copy of the item to it; activation hands that copy to activate_menu_item.
 * There the role decides: a Plain item goes to the stored handler, while the other roles act on
 * the window GTK reports as active.
 */
#include "shell/menu.hpp"

#include "base/executor.hpp"
#include "shell/app.hpp"
#include "shell/window_entry.hpp"

namespace orlenta::shell {
namespace {

// Owned by the signal connection, whose destroy notify deletes it. The item is a copy because the
// vector given to set_menu is gone once that call returns; `app` is a plain pointer and must
// outlive the actions.
struct ActionData {
    ShellApp* app;
    MenuItem item;
};

// Null means the role is no editing command; activate_menu_item then goes on to the window roles.
const char* editing_command(MenuRole role) {
    switch (role) {
    case MenuRole::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case MenuRole::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    case MenuRole::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case MenuRole::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case MenuRole::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case MenuRole::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default: return nullptr;
    }
}

// A Plain id is used as the action name unchanged, so ids must differ: adding a second action
// under a name replaces the first. The position runs on across submenus and skips separators, so a
// Copy item that comes third overall becomes "shell-item-2".
std::string action_name(const MenuItem& item, std::size_t position) {
    if (item.role == MenuRole::Plain) return item.id;
    return "shell-item-" + std::to_string(position);
}

}  // namespace

void ShellApp::set_menu(std::vector<Submenu> menu, std::function<void(AppHandle&, const std::string& id)> handler) {
    menu_handler_ = std::move(handler);
    GMenu* bar = g_menu_new();
    std::size_t position = 0;
    for (const auto& submenu : menu) {
        GMenu* items = g_menu_new();
        GMenu* section = g_menu_new();
        for (const auto& item : submenu.items) {
            if (item.role == MenuRole::Separator) {
                // A separator ends the current section, and GTK draws the line between sections.
                // The parent menu holds its own reference, so ours can go at once.
                g_menu_append_section(items, nullptr, G_MENU_MODEL(section));
                g_object_unref(section);
                section = g_menu_new();
                continue;
            }
            std::string name = action_name(item, position++);
            GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
            auto* data = new ActionData{this, item};
            g_signal_connect_data(
                action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer user) {
                    auto* d = static_cast<ActionData*>(user);
                    run_guarded([d] { d->app->activate_menu_item(d->item); }, "src/shell/menu.cpp");
                }),
                data, +[](gpointer user, GClosure*) { delete static_cast<ActionData*>(user); }, GConnectFlags(0));
            g_action_map_add_action(G_ACTION_MAP(app_.get()), G_ACTION(action));
            g_object_unref(action);
            std::string detailed = "app." + name;
            g_menu_append(section, item.text.c_str(), detailed.c_str());
            const char* accels[] = {item.accelerator.c_str(), nullptr};
            if (!item.accelerator.empty()) {
                guint key = 0;
                GdkModifierType mods = GdkModifierType(0);
                gtk_accelerator_parse(item.accelerator.c_str(), &key, &mods);
                // An accelerator GTK cannot read leaves the item without one.
                if (key != 0) gtk_application_set_accels_for_action(app_.get(), detailed.c_str(), accels);
            }
        }
        // No separator follows the last items, so their section is added here.
        g_menu_append_section(items, nullptr, G_MENU_MODEL(section));
        g_object_unref(section);
        g_menu_append_submenu(bar, submenu.title.c_str(), G_MENU_MODEL(items));
        g_object_unref(items);
    }
    gtk_application_set_menubar(app_.get(), G_MENU_MODEL(bar));
    menubar_ = GObjectPtr<GMenu>::adopt(bar);
    // Windows realized before the menu existed look for it again when this setting changes.
    g_object_notify(G_OBJECT(gtk_settings_get_default()), "gtk-shell-shows-menubar");
}

void ShellApp::activate_menu_item(const MenuItem& item) {
    if (item.role == MenuRole::Plain) {
        if (menu_handler_) menu_handler_(*this, item.id);
        return;
    }
    GtkWindow* active = gtk_application_get_active_window(app_.get());
    WindowEntry* entry = nullptr;
    // An active window that is not in windows_, or no active window, leaves `entry` null and the
    // command does nothing.
    for (auto& [label, e] : windows_)
        if (e->window == active) entry = e.get();
    if (!entry) return;
    if (const char* command = editing_command(item.role)) {
        webkit_web_view_execute_editing_command(entry->view, command);
        return;
    }
    switch (item.role) {
    case MenuRole::Fullscreen:
        if (entry->state & GDK_WINDOW_STATE_FULLSCREEN) {
            gtk_window_unfullscreen(entry->window);
        } else {
            gtk_window_fullscreen(entry->window);
        }
        break;
    case MenuRole::Minimize: gtk_window_iconify(entry->window); break;
    case MenuRole::Maximize: toggle_maximized(*entry); break;
    case MenuRole::CloseWindow: request_close(*entry); break;
    default: break;
    }
}

}  // namespace orlenta::shell
