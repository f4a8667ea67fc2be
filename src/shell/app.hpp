#pragma once
// The desktop shell over GTK and WebKitGTK: one GtkApplication, a label → window map, one web
// view per window sharing one web context, the command channel, events and progress channels.
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/executor.hpp"
#include "core/app_handle.hpp"
#include "core/app_state.hpp"
#include "core/config.hpp"
#include "core/dispatcher.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/media_server.hpp"
#include "shell/menu.hpp"
#include "shell/monitors.hpp"
#include "shell/schemes.hpp"

namespace orlenta::shell {

enum class WindowEvent { CloseRequested, Destroyed };

struct ShellOptions {
    std::vector<std::string> argv;  // the original arguments, for relaunch
    bool automation = false;
    std::filesystem::path data_dir;
    std::filesystem::path log_dir;
};

struct ShellHooks {
    std::function<void(class ShellApp&)> setup;
    std::function<void(AppHandle&, const std::string& label, WindowEvent event)> window_event;
};

struct WindowEntry;

class ShellApp : public AppHandle, public std::enable_shared_from_this<ShellApp> {
public:
    ShellApp(AppContext context, const CommandTable& commands, ShellOptions options, ShellHooks hooks);
    ~ShellApp() override;

    // Runs the loop; returns the exit code.
    int run();

    // AppHandle; any thread.
    AppState& state() override { return state_; }
    std::filesystem::path data_dir() override { return options_.data_dir; }
    std::filesystem::path log_dir() override { return options_.log_dir; }
    void emit(std::string_view event, const Json& payload) override;
    void exit(int code) override;
    void relaunch() override;
    std::vector<std::string> window_labels() override;
    AppResult<void> create_window(const WindowConfig& config) override;
    AppResult<void> window_command(std::string_view label, WindowCommand command) override;
    AppResult<void> move_window(std::string_view label, int x, int y) override;
    AppResult<void> resize_window(std::string_view label, int width, int height) override;
    AppResult<std::vector<MonitorInfo>> monitors() override;
    AppResult<void> open_uri(std::string_view uri) override;

    // Main thread.
    const AppContext& context() const { return context_; }
    void set_menu(std::vector<Submenu> menu, std::function<void(AppHandle&, const std::string& id)> handler);
    void emit_to(std::string_view label, std::string_view event, const Json& payload);
    void activate_menu_item(const MenuItem& item);

    // Internal, main thread: the IPC entry points of one window's page.
    void handle_message(WindowEntry& entry, const std::string& text, std::shared_ptr<Reply> reply);
    void destroy_window(const std::string& label);
    void on_window_destroyed(WindowEntry* entry);
    bool on_delete_event(WindowEntry& entry);
    WebKitWebView* automation_view();

private:
    enum class PageLoad { Now, Deferred };
    AppResult<void> create_window_on_main(const WindowConfig& config, PageLoad load = PageLoad::Now);
    void load_deferred_pages();
    void apply_command(WindowEntry& entry, WindowCommand command);
    // Runs work on the main thread with the window of that label, or fails when there is none.
    AppResult<void> on_window(std::string_view label, const std::function<void(WindowEntry&)>& work);
    void shell_operation(WindowEntry& entry, const std::string& op, const Json& args, std::shared_ptr<Reply> reply);
    void window_operation(WindowEntry& entry, const std::string& op, const Json& args, const std::shared_ptr<Reply>& reply);
    void request_close(WindowEntry& entry);
    void deliver_event(WindowEntry& entry, std::string_view event, const std::string& payload_json);
    void on_activate();
    void on_monitors_changed();
    WebKitWebContext* ensure_context();
    // Whether GL draws in software here, for the windows that composite only on a GPU. Asked once,
    // on the task pool; the first window that needs the answer waits for it.
    void start_gl_probe();
    bool gl_in_software();

    AppContext context_;
    const CommandTable& commands_;
    ShellOptions options_;
    ShellHooks hooks_;
    AppState state_;
    Executor command_thread_{1};
    Executor tasks_;
    std::unique_ptr<MonitorSource> monitor_source_;
    SchemeSettings scheme_settings_;
    std::unique_ptr<MediaServer> media_server_;
    std::shared_future<bool> software_gl_;  // main thread
    GObjectPtr<GtkApplication> app_;
    GObjectPtr<WebKitWebContext> web_context_;
    std::map<std::string, std::unique_ptr<WindowEntry>, std::less<>> windows_;  // main thread only
    std::uint64_t next_serial_ = 1;
    std::vector<std::string> deferred_pages_;  // labels of hidden windows whose page waits; main thread
    int exit_code_ = 0;
    std::function<void(AppHandle&, const std::string&)> menu_handler_;
    GObjectPtr<GMenu> menubar_;
};

// The program to start again, from the target of /proc/self/exe. When the package installer
// has replaced the executable, that target ends in " (deleted)": the new file at the same path
// is the one to start, not the old one still linked from /proc.
std::string relaunch_executable(std::string_view exe_link_target);

}  // namespace orlenta::shell
