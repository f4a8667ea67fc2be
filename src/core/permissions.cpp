/*
 * Decides which shell operations a window's page may call. A call's name first goes through
 * granted_operation, which renames a forced close; operation_allowed then needs both a granted
 * name and a label that fits a pattern. It compares the name as given, so the renaming has to come
 * before it.
 */
#include "core/permissions.hpp"

namespace orlenta {

Grants default_grants() {
    Grants grants;
    grants.window_patterns = {"about", "identify-*", "main", "output-*", "splashscreen"};
    // "window.destroy" is not in this set, so a close with "force" set to true is refused while a
    // plain close is granted.
    grants.operations = {
        // Window control for the custom title bar.
        "window.close", "window.minimize", "window.start_dragging", "window.toggle_maximize",
        // Window queries.
        "window.all", "window.scale_factor", "window.inner_position", "window.outer_position",
        "window.inner_size", "window.outer_size", "window.is_fullscreen", "window.is_minimized",
        "window.is_maximized", "window.is_focused", "window.is_decorated", "window.is_resizable",
        "window.is_visible", "window.title", "window.current_monitor", "window.primary_monitor",
        "window.available_monitors",
        // Events.
        "event.listen", "event.unlisten", "event.emit", "event.emit_to",
        // Application information.
        "app.version", "app.name", "app.identifier",
        // Native dialogs.
        "dialog.message", "dialog.open", "dialog.save",
        // Process: restarting only; ending the program goes through the quit_app command.
        "process.restart",
        // Updater and the release of its host-side resources.
        "updater.check", "updater.download", "updater.install", "updater.download_and_install",
        "resources.close",
    };
    return grants;
}

bool label_matches(std::string_view pattern, std::string_view label) {
    // Greedy-free wildcard match with backtracking to the last star.
    std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
    while (l < label.size()) {
        // The star is tested before the literal, or a label holding "*" itself would use the star
        // up as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching restarts after it.
            // "a*bc" on "abbc" fails at the second b, then succeeds with the star holding "b".
            p = star + 1;
            l = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string_view granted_operation(std::string_view operation, const Json& args) {
    if (operation != "window.close" || !args.is_object()) return operation;
    auto force = args.find("force");
    // Only a JSON true counts; 1 or "true" leaves the call a plain close.
    if (force != args.end() && force->is_boolean() && force->get<bool>()) return "window.destroy";
    return operation;
}

bool operation_allowed(const Grants& grants, std::string_view label, std::string_view operation) {
    if (!grants.operations.contains(operation)) return false;
    for (const auto& pattern : grants.window_patterns)
        if (label_matches(pattern, label)) return true;
    return false;
}

}  // namespace orlenta
