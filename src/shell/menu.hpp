#pragma once
// The application menu as data; the shell turns it into a GMenu menubar with app actions.
#include <string>
#include <vector>

namespace orlenta::shell {

enum class MenuRole {
    Plain,  // reaches the menu handler with its id
    Separator,
    Undo, Redo, Cut, Copy, Paste, SelectAll,  // editing commands of the focused web view
    Fullscreen, Minimize, Maximize, CloseWindow,  // the active window
};

struct MenuItem {
    MenuRole role = MenuRole::Plain;
    std::string id;
    std::string text;
    std::string accelerator;  // GTK syntax, "<Primary>q"; empty for none
};

struct Submenu {
    std::string title;
    std::vector<MenuItem> items;
};

}  // namespace orlenta::shell
