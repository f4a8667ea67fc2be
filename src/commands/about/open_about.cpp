/*
 * Keeps to one about window: open_about looks for its label among the app's windows, then raises
 * that window or creates it from about_window_config.
 */
#include "commands/about/open_about.hpp"

#include <algorithm>

namespace orlenta::commands::about {

WindowConfig about_window_config() {
    WindowConfig config;
    // Must be the label open_about searches for; otherwise an existing window would not be found
    // and each call would try to create another.
    config.label = kAboutLabel;
    config.url = "index.html?window=about";
    config.title = "Acerca de Orlenta";
    config.width = 480;
    config.height = 560;
    config.resizable = false;
    config.minimizable = false;
    config.maximizable = false;
    config.closable = true;
    config.decorations = false;
    config.center = true;
    config.background = Rgb{11, 11, 11};  // window and web view, opaque
    return config;
}

AppResult<void> open_about(AppHandle& app) {
    auto labels = app.window_labels();
    if (std::ranges::find(labels, kAboutLabel) != labels.end()) {
        ORLENTA_TRY(app.window_command(kAboutLabel, WindowCommand::Show));
        return app.window_command(kAboutLabel, WindowCommand::Focus);
    }
    return app.create_window(about_window_config());
}

}  // namespace orlenta::commands::about
