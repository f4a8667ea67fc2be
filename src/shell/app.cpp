/*
 * Runs the GTK program and its WebKit windows from start to relaunch. run enters the application
 * loop; on_activate then prepares the web context, starts the graphics probe and creates the
 * configured windows through create_window_on_main. Each window has a WindowEntry in windows_, and
 * its signal handlers hold a raw pointer to it, so on_window_destroyed disconnects them before
 * erasing the entry. windows_ belongs to the main thread: methods such as create_window and emit
 * pass their work there with run_on_main or post_to_main.
 */
#include "shell/app.hpp"

#include <filesystem>
#include <future>
#include <thread>
#include <utility>

#include "base/log.hpp"
#include "shell/folders.hpp"
#include "shell/gl_probe.hpp"
#include "shell/main_thread.hpp"
#include "shell/reply_text.hpp"
#include "shell/window_entry.hpp"
#include "shell/window_placement.hpp"
#include "shell/window_style.hpp"

namespace orlenta::shell {
namespace {

// Gives a quoted and escaped literal that can be pasted into script source.
std::string json_text(std::string_view text) { return Json(std::string(text)).dump(); }

// How long a hidden window's page waits at most for the visible one to start talking.
constexpr guint kDeferredPageLimitMs = 1500;

// The top frame's start-up script: the command port with the view's token and label. It runs
// before any page script, so everything it uses is taken now and kept in its closure: a page
// that later replaces JSON.stringify, postMessage or a prototype's toJSON never sees the token.
// The envelope is written by hand because stringify would look up toJSON on it.
std::string bridge_script(const WindowEntry& entry, const std::string& media_base) {
    // post sends text such as {"token":"t","cmd":"x","args":{}}: absent args become {}, and args
    // that stringify to undefined become null. answer turns a rejection that starts with the mark
    // into a normal result with the mark cut off, and throws other rejections again.
    // defineProperty makes the property read-only and freeze does the same for its members, so
    // page scripts cannot swap post for their own.
    return "(() => {\n"
           "  if (window.top !== window) return;\n"
           "  const send = window.webkit.messageHandlers.ipc.postMessage.bind(window.webkit.messageHandlers.ipc);\n"
           "  const stringify = JSON.stringify;\n"
           "  const token = " + json_text(entry.token) + ";\n"
           "  const text = (value) => { const t = stringify(value); return t === undefined ? 'null' : t; };\n"
           // Results come back as marked rejections (shell/reply_text.hpp): turned back here.
           "  const mark = " + json_text(std::string(kReplyValueMark)) + ";\n"
           "  const answer = (reply) => reply.then(undefined, (e) => {\n"
           "    const m = typeof e === 'string' ? e : String(e && e.message);\n"
           "    if (m.startsWith(mark)) return m.slice(mark.length);\n"
           "    throw e;\n"
           "  });\n"
           "  Object.defineProperty(window, '__orlentaIpc', { value: Object.freeze({\n"
           "    label: " + json_text(entry.label) + ",\n"
           "    media: " + json_text(media_base) + ",\n"
           "    post: (cmd, args) => answer(send('{\"token\":' + stringify(token) + ',\"cmd\":' + stringify(String(cmd)) +\n"
           "      ',\"args\":' + (args === undefined ? '{}' : text(args)) + '}')),\n"
           "  }) });\n"
           "})();";
}

gboolean on_window_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    return entry->app->on_delete_event(*entry);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    entry->app->on_window_destroyed(entry);
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    // Keeps the latest state bits in the entry; FALSE lets GTK go on handling the event.
    static_cast<WindowEntry*>(data)->state = event->new_window_state;
    return FALSE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    // Remembers the last press in root-window coordinates, not relative to the view. FALSE passes
    // the press on to the page.
    entry->press_button = event->button;
    entry->press_x = static_cast<gint>(event->x_root);
    entry->press_y = static_cast<gint>(event->y_root);
    entry->press_time = event->time;
    return FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // FALSE leaves the decision to WebKit's default handling; TRUE further down means it was made
    // here.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A link or script that asks for a new window gets none; windows come only from the host.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && g_str_has_prefix(uri, "orlenta://app/")) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// TRUE suppresses WebKit's menu; debug builds keep it.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
#ifdef ORLENTA_DEBUG
    return FALSE;
#else
    return TRUE;
#endif
}

void on_view_close(WebKitWebView*, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    // A page closing itself goes straight to destruction, without the CloseRequested step of
    // request_close.
    entry->app->destroy_window(entry->label);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document has its own listeners. Forgetting them at the start of the load, before any
    // script of the new document runs, never drops one of its registrations.
    if (event == WEBKIT_LOAD_STARTED) static_cast<WindowEntry*>(data)->listened.clear();
}

gboolean on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    // Only logs: the entry and its window stay, and the page is not loaded again.
    auto* entry = static_cast<WindowEntry*>(data);
    log::error("orlenta_lib::shell", "el proceso web de la ventana " + entry->label + " terminó (" +
                                         std::to_string(static_cast<int>(reason)) + ")");
    return FALSE;
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    // Answers with a view that already exists, so the automation session drives the program's own
    // windows instead of a fresh one.
    return static_cast<ShellApp*>(data)->automation_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, config::kProductName);
    // Parts that sscanf cannot read stay 0.
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(config::kVersion, "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

GdkMonitor* monitor_at(std::size_t index) {
    GdkDisplay* display = gdk_display_get_default();
    // A configured index may name a monitor that is not connected, so it is checked before the
    // lookup and nullptr means "none".
    if (!display || index >= static_cast<std::size_t>(gdk_display_get_n_monitors(display))) return nullptr;
    return gdk_display_get_monitor(display, static_cast<int>(index));
}

}  // namespace

// hardware_concurrency may answer 0, so the pool asks for at least two threads.
ShellApp::ShellApp(AppContext context, const CommandTable& commands, ShellOptions options, ShellHooks hooks)
    : context_(std::move(context)),
      commands_(commands),
      options_(std::move(options)),
      hooks_(std::move(hooks)),
      tasks_(std::max(2u, std::thread::hardware_concurrency())),
      monitor_source_(make_gdk_monitor_source()) {
    scheme_settings_.csp = context_.csp;
    // The scope and data folder are captured by value and the roots are worked out at each call.
    // ensure_context gives the same function to the media server, so both sides follow one rule.
    scheme_settings_.asset_roots = [scope = context_.asset_scope, data = options_.data_dir] {
        return shell::asset_roots(scope, data);
    };
}

ShellApp::~ShellApp() = default;

int ShellApp::run() {
    // Has to come before anything asks on_main_thread, as exit does to choose between acting at
    // once and posting.
    mark_main_thread();
    // NON_UNIQUE makes every start a separate instance that activates itself, rather than handing
    // over to one already running.
    app_ = GObjectPtr<GtkApplication>::adopt(
        gtk_application_new(context_.package.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
    g_signal_connect_swapped(app_.get(), "activate", G_CALLBACK(+[](ShellApp* self) { self->on_activate(); }), this);
    // The program reads its own arguments; GApplication sees only the program name.
    char* argv0 = options_.argv.empty() ? const_cast<char*>("orlenta") : options_.argv[0].data();
    char* argv[] = {argv0, nullptr};
    int status = g_application_run(G_APPLICATION(app_.get()), 1, argv);
    // No loop is left to run queued work, so main-thread calls are stopped before returning.
    stop_main_calls();
    // A non-zero code given to exit wins; otherwise the loop's own status is returned.
    return exit_code_ != 0 ? exit_code_ : status;
}

WebKitWebContext* ShellApp::ensure_context() {
    // Built once and then shared by all windows.
    if (web_context_) return web_context_.get();
    auto webview_dir = options_.data_dir / "webview";
    auto cache_dir = std::filesystem::path(g_get_user_cache_dir()) / context_.package.identifier;
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", webview_dir.c_str(),
                     "base-cache-directory", cache_dir.c_str(), nullptr)));
    web_context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    // Videos reach the pages' media player over loopback HTTP; without it they do not play, the rest works.
    media_server_ = MediaServer::start(scheme_settings_.asset_roots);
    // The media origin is added to the context's policy before register_schemes receives the
    // settings.
    if (media_server_) scheme_settings_.csp = with_media_source(context_.csp, media_server_->origin());
    register_schemes(web_context_.get(), &scheme_settings_);
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
        g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }
    return web_context_.get();
}

void ShellApp::start_gl_probe() {
    // A promise cannot be copied, so the task holds it through a shared pointer. Once this
    // function returns, the task is its remaining owner: if it is dropped without running, the
    // promise breaks and gl_in_software catches the resulting future_error.
    auto answer = std::make_shared<std::promise<bool>>();
    software_gl_ = answer->get_future().share();
    GlFacts facts;
    // Display and environment are read here, on the calling thread; the worker gets only a copy of
    // the facts.
    facts.display = gdk_display_get_default() != nullptr;
    if (const char* forced = g_getenv("LIBGL_ALWAYS_SOFTWARE")) facts.always_software = forced;
    tasks_.post([answer, facts]() mutable {
        std::string named = "sin contexto GL";
        // Passed as a function so that the renderer is queried only if shell::gl_in_software needs
        // it. `named` keeps its first text when the query is not made or gives nothing, and the
        // log line shows that.
        facts.renderer = [&named] {
            auto renderer = query_gl_renderer_apart();
            if (renderer) named = *renderer;
            return renderer;
        };
        bool software = shell::gl_in_software(facts);
        log::info("orlenta_lib::shell", "gráficos: " + named +
                                            (software ? "; las salidas dibujan sin composición" : "; las salidas se componen por GPU"));
        answer->set_value(software);
    });
}

bool ShellApp::gl_in_software() {
    // Starts the probe if nobody has yet. get blocks until the worker has answered, and since the
    // future is shared it can be asked again for each later window.
    if (!software_gl_.valid()) start_gl_probe();
    try {
        return software_gl_.get();
    } catch (const std::future_error&) {
        return true;  // the probe never answered
    }
}

void ShellApp::on_monitors_changed() {
    for (auto& [label, entry] : windows_) follow_monitors(*entry);
}

void ShellApp::on_activate() {
    auto monitors_changed = +[](GdkDisplay*, GdkMonitor*, ShellApp* self) { self->on_monitors_changed(); };
    g_signal_connect(gdk_display_get_default(), "monitor-removed", G_CALLBACK(monitors_changed), this);
    g_signal_connect(gdk_display_get_default(), "monitor-added", G_CALLBACK(monitors_changed), this);
    g_set_application_name(context_.package.product_name.c_str());
    gtk_window_set_default_icon_name(context_.package.identifier.c_str());
    // Must precede the windows: create_window_on_main uses web_context_ and media_server_ as it
    // finds them and does not create them.
    ensure_context();
    // Asked now, off the main thread, so the answer is there when the first output opens.
    start_gl_probe();
    // The first visible window (the splash) goes on screen at once. Hidden windows after it are
    // created now, but their pages load only once it has started talking to the host: two pages
    // starting together would slow the one the user is looking at.
    bool shown = false;
    for (const auto& window : context_.windows) {
        // With a visible splash followed by a hidden main window, the splash loads now and main is
        // deferred. A hidden window listed before the first visible one still loads at once.
        auto load = shown && !window.visible ? PageLoad::Deferred : PageLoad::Now;
        if (auto created = create_window_on_main(window, load); !created)
            log::error("orlenta_lib::shell", "no se pudo crear la ventana " + window.label + ": " + created.error().detail);
        if (window.visible && !shown) {
            shown = true;
            // Pushes the window requests to the display now; otherwise they could wait until the
            // remaining windows have been created and the loop runs.
            gdk_display_flush(gdk_display_get_default());
        }
    }
    if (!deferred_pages_.empty()) {
        // In case the visible page never speaks, the others load anyway.
        auto* weak = new std::weak_ptr<ShellApp>(shared_from_this());
        // The timer holds only a weak pointer, so it does not keep the program alive, and the last
        // argument frees that pointer when the source goes away. If the pages were loaded earlier,
        // load_deferred_pages finds an empty list and does nothing.
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, kDeferredPageLimitMs,
            +[](gpointer data) -> gboolean {
                if (auto self = static_cast<std::weak_ptr<ShellApp>*>(data)->lock()) self->load_deferred_pages();
                return G_SOURCE_REMOVE;
            },
            weak, +[](gpointer data) { delete static_cast<std::weak_ptr<ShellApp>*>(data); });
    }
    // Runs last, so the hook finds the configured windows already created.
    if (hooks_.setup) hooks_.setup(*this);
}

namespace {

// A new window's record: its label, a serial that tells it from an earlier window of that label,
// and the token known only to its page.
std::unique_ptr<WindowEntry> new_window_entry(ShellApp* app, const std::string& label, std::uint64_t serial) {
    auto entry = std::make_unique<WindowEntry>();
    entry->app = app;
    entry->label = label;
    entry->serial = serial;
    // g_uuid_string_random returns memory the caller owns, so it is copied into the entry and
    // released.
    gchar* token = g_uuid_string_random();
    entry->token = token;
    g_free(token);
    return entry;
}

// The window's own settings: menu bar, title, decorations, size, position and transparency.
void configure_window(GtkWidget* window, const WindowConfig& config) {
    auto* gtk_window = GTK_WINDOW(window);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), config.label == "main");
    gtk_window_set_title(gtk_window, config.title.c_str());
    gtk_window_set_decorated(gtk_window, config.decorations);
    gtk_window_set_deletable(gtk_window, config.closable);
    gtk_window_set_keep_above(gtk_window, config.always_on_top);
    gtk_window_set_skip_taskbar_hint(gtk_window, config.skip_taskbar);
    gtk_window_set_skip_pager_hint(gtk_window, config.skip_taskbar);
    // A window that does not accept focus must not ask for it when it appears, whatever `focus`
    // says.
    gtk_window_set_focus_on_map(gtk_window, config.focus && config.accept_focus);
    gtk_window_set_accept_focus(gtk_window, config.accept_focus);
    gtk_window_set_default_size(gtk_window, config.width, config.height);
    // One limit may be set alone: the other becomes 0, which leaves that direction free. A minimum
    // width of 400 by itself gives 400 x 0.
    if (config.min_width || config.min_height) {
        GdkGeometry hints{};
        hints.min_width = config.min_width.value_or(0);
        hints.min_height = config.min_height.value_or(0);
        gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (config.center) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
    if (config.transparent) {
        gtk_widget_set_app_paintable(window, TRUE);
        // The visual has to be chosen before the window is realized, so it is set here, before
        // anything is shown. The screen may have none with alpha, and then the default one stays.
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
            gtk_widget_set_visual(window, visual);
    } else if (config.background) {
        paint_window_background(window, *config.background);
    }
}

// Covers the monitor a full-screen window goes to before it is shown; nullptr when there is none.
GdkMonitor* place_on_fullscreen_monitor(GtkWindow* window, const WindowConfig& config) {
    // No configured monitor and one that is not connected both give nullptr, and load_and_show
    // then skips the move to a particular monitor.
    GdkMonitor* monitor = config.fullscreen_monitor ? monitor_at(*config.fullscreen_monitor) : nullptr;
    if (monitor) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        gtk_window_move(window, geometry.x, geometry.y);
        gtk_window_set_default_size(window, geometry.width, geometry.height);
    }
    return monitor;
}

// The page's command port: the "ipc" message handler and the start-up script that exposes it.
void add_command_port(WindowEntry& entry, bool hide_cursor, const std::string& media_base) {
    entry.content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* content = entry.content.get();
    // The name "ipc" must agree with the signal detail below and with messageHandlers.ipc in
    // bridge_script. The "with reply" form is what makes postMessage return the promise that the
    // script's answer function waits on.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc_message), &entry);
    // Each window has its own content manager because this script carries its token and label. The
    // entry must already have both, and it goes into the top frame only, so embedded frames do not
    // receive the token.
    WebKitUserScript* script = webkit_user_script_new(bridge_script(entry, media_base).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    if (hide_cursor) hide_pointer(content);
}

// The web view, with its settings and background, put in the window.
void add_web_view(WindowEntry& entry, const WindowConfig& config, WebKitWebContext* context, bool automation,
                  const std::function<bool()>& gl_in_software) {
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    // The graphics question goes in as a function, so that waiting for the probe is left to
    // set_view_rendering and happens only when it calls it.
    set_view_rendering(settings.get(), config.compositing, gl_in_software);
#ifdef ORLENTA_DEBUG
    webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
#endif
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    // The context, the content manager and the automation flag can be set only during
    // construction, hence the single g_object_new call.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", entry.content.get(), "settings", settings.get(),
                                              "is-controlled-by-automation", automation ? TRUE : FALSE,
                                              nullptr));
    entry.view = WEBKIT_WEB_VIEW(view);
    // Alpha 0 lets a transparent window show what is behind it; otherwise the view is opaque black
    // until a configured colour replaces it. Colour bytes are scaled to 0..1, so 51 becomes 0.2.
    GdkRGBA background{0, 0, 0, config.transparent ? 0.0 : 1.0};
    if (config.background && !config.transparent)
        background = {config.background->r / 255.0, config.background->g / 255.0, config.background->b / 255.0, 1.0};
    webkit_web_view_set_background_color(entry.view, &background);
    // GTK sizes a non-resizable window from what its content requests, not from the default size,
    // so the view has to request the configured size itself.
    if (!config.resizable) gtk_widget_set_size_request(view, config.width, config.height);
    gtk_window_set_resizable(entry.window, config.resizable);
    // The container takes over the view's floating reference, so the view lives as long as its
    // window.
    gtk_container_add(GTK_CONTAINER(entry.window), view);
}

// on_window_destroyed removes these handlers by their data pointer, so a handler added here must
// also be connected with `entry` or it would be missed there.
void connect_window_signals(WindowEntry* entry) {
    GtkWidget* window = GTK_WIDGET(entry->window);
    GtkWidget* view = GTK_WIDGET(entry->view);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_window_delete), entry);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), entry);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), entry);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), entry);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), entry);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), entry);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), entry);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), entry);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), entry);
}

// Loads the page (unless it is deferred), then shows the window (full screen on its monitor), or only the view when it
// starts hidden.
void load_and_show(WindowEntry& entry, const WindowConfig& config, GdkMonitor* fullscreen_monitor, bool load_now) {
    // Stored even when loading now; load_deferred_pages builds the address from it later.
    entry.url = config.url;
    if (load_now) {
        std::string uri = std::string(kAppOrigin) + "/" + config.url;
        webkit_web_view_load_uri(entry.view, uri.c_str());
    }
    GtkWidget* window = GTK_WIDGET(entry.window);
    if (config.visible) {
        gtk_widget_show_all(window);
        // Needs both the index and a monitor found for it. If that monitor is missing, the window
        // opens at its normal size unless the fullscreen flag below is also set.
        if (fullscreen_monitor && config.fullscreen_monitor)
            gtk_window_fullscreen_on_monitor(entry.window, gtk_widget_get_screen(window),
                                             static_cast<int>(*config.fullscreen_monitor));
        if (config.fullscreen) fullscreen_where_placed(entry);
    } else {
        gtk_widget_show(GTK_WIDGET(entry.view));
    }
}

}  // namespace

void ShellApp::load_deferred_pages() {
    // The list is emptied before the loop, so a second call, such as the timer after the visible
    // page has spoken, loads nothing twice. A window closed in the meantime is skipped.
    auto labels = std::exchange(deferred_pages_, {});
    for (const auto& label : labels) {
        auto it = windows_.find(label);
        if (it == windows_.end()) continue;
        std::string uri = std::string(kAppOrigin) + "/" + it->second->url;
        webkit_web_view_load_uri(it->second->view, uri.c_str());
    }
}

AppResult<void> ShellApp::create_window_on_main(const WindowConfig& config, PageLoad load) {
    // Labels are the keys of windows_, so a second window with the same label is refused before
    // any widget exists.
    if (windows_.contains(config.label))
        return std::unexpected(AppError::framework("a window with label `" + config.label + "` already exists"));
    auto entry = new_window_entry(this, config.label, next_serial_++);
    GtkWidget* window = gtk_application_window_new(app_.get());
    entry->window = GTK_WINDOW(window);
    configure_window(window, config);
    // Used only when both coordinates are given. place_on_fullscreen_monitor comes afterwards, so
    // a full-screen monitor overrides this position.
    if (config.x && config.y) move_window_logical(*entry, *config.x, *config.y);
    GdkMonitor* fullscreen_monitor = place_on_fullscreen_monitor(entry->window, config);
    add_command_port(*entry, config.hide_cursor, media_server_ ? media_server_->base() : std::string());
    add_web_view(*entry, config, web_context_.get(), options_.automation, [this] { return gl_in_software(); });
    // The entry lives on the heap, so moving its unique_ptr into the map leaves this address,
    // already given to the signal handlers, valid.
    WindowEntry* raw = entry.get();
    connect_window_signals(raw);
    // Registered before the page loads, so the window can be found by its label from the page's
    // first message on.
    windows_.emplace(config.label, std::move(entry));
    load_and_show(*raw, config, fullscreen_monitor, load == PageLoad::Now);
    if (load == PageLoad::Deferred) deferred_pages_.push_back(config.label);
    return {};
}

void ShellApp::on_window_destroyed(WindowEntry* entry) {
    auto it = windows_.find(entry->label);
    // The label may be unknown or already belong to another window, so the pointer is compared too
    // and a stale entry does not erase a newer one.
    if (it == windows_.end() || it->second.get() != entry) return;
    // Copied because erasing frees the entry, while the hook below still needs its label. The
    // handlers are disconnected before that, since they hold the same pointer.
    std::string label = entry->label;
    g_signal_handlers_disconnect_by_data(entry->content.get(), entry);
    g_signal_handlers_disconnect_by_data(entry->view, entry);
    g_signal_handlers_disconnect_by_data(entry->window, entry);
    windows_.erase(it);
    // Called after the erase, so the hook already sees windows_ without this window.
    if (hooks_.window_event)
        run_guarded([&] { hooks_.window_event(*this, label, WindowEvent::Destroyed); }, "src/shell/app.cpp");
}

void ShellApp::destroy_window(const std::string& label) {
    auto it = windows_.find(label);
    // The "destroy" signal runs on_window_destroyed before this returns. Afterwards `it` is
    // invalid, and so is `label` if the caller passed the entry's own string.
    if (it != windows_.end()) gtk_widget_destroy(GTK_WIDGET(it->second->window));
}

bool ShellApp::on_delete_event(WindowEntry& entry) {
    request_close(entry);
    return true;  // request_close destroys the window itself when nobody guards it
}

void ShellApp::request_close(WindowEntry& entry) {
    if (hooks_.window_event)
        run_guarded([&] { hooks_.window_event(*this, entry.label, WindowEvent::CloseRequested); }, "src/shell/app.cpp");
    // A page that listens for the event is told and the window stays open: closing it is then up
    // to the page. Without a listener the window is destroyed.
    if (entry.listened.contains(kCloseRequestedEvent)) {
        deliver_event(entry, kCloseRequestedEvent, "null");
        return;
    }
    // Destroying from inside the window's own signal is fine once the loop is back.
    std::string label = entry.label;
    // The shared pointer keeps the program object alive until the queued call runs, and the copied
    // label stays valid even if the entry is gone by then.
    auto self = shared_from_this();
    post_to_main([self, label] { self->destroy_window(label); });
}

WebKitWebView* ShellApp::automation_view() {
    // Prefers the splash, then the main window, then the first entry of windows_; nullptr when
    // there are no windows.
    for (const char* label : {"splashscreen", "main"}) {
        auto it = windows_.find(label);
        if (it != windows_.end()) return it->second->view;
    }
    return windows_.empty() ? nullptr : windows_.begin()->second->view;
}

void ShellApp::deliver_event(WindowEntry& entry, std::string_view event, const std::string& payload_json) {
    // The && test makes a page that has not defined __orlentaShell ignore the event. payload_json
    // is pasted in unquoted, so it must already be valid JSON text.
    std::string script = "window.__orlentaShell&&window.__orlentaShell.receive({\"kind\":\"event\",\"event\":" +
                         json_text(event) + ",\"payload\":" + payload_json + "})";
    webkit_web_view_evaluate_javascript(entry.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void ShellApp::emit(std::string_view event, const Json& payload) {
    auto self = shared_from_this();
    // The payload becomes text before the hop, so the caller's Json need not outlive this call.
    // Who is listening is decided on the main thread, when the event is delivered.
    post_to_main([self, event = std::string(event), payload = compact(payload)] {
        for (auto& [label, entry] : self->windows_)
            if (entry->listened.contains(event)) self->deliver_event(*entry, event, payload);
    });
}

void ShellApp::emit_to(std::string_view label, std::string_view event, const Json& payload) {
    // Unlike emit, this reads windows_ directly, so it must be called on the main thread. An
    // unknown label or a page that does not listen drops the event without an error.
    auto it = windows_.find(label);
    if (it != windows_.end() && it->second->listened.contains(event))
        deliver_event(*it->second, event, compact(payload));
}

void ShellApp::exit(int code) {
    auto quit = [this, code] {
        exit_code_ = code;
        g_application_quit(G_APPLICATION(app_.get()));
    };
    if (on_main_thread()) {
        quit();
    } else {
        // `quit` holds a bare `this`; capturing self beside it keeps the object alive until the
        // posted call has run.
        auto self = shared_from_this();
        post_to_main([self, quit] { quit(); });
    }
}

std::string relaunch_executable(std::string_view exe_link_target) {
    constexpr std::string_view kDeleted = " (deleted)";
    // Linux appends " (deleted)" to the link target once the running file has been removed or
    // replaced. "/usr/bin/orlenta (deleted)" gives "/usr/bin/orlenta", the file now at that path.
    // Any other text, an empty one included, gives the link itself, which starts the same
    // executable again.
    if (!exe_link_target.ends_with(kDeleted) || exe_link_target.size() == kDeleted.size()) return "/proc/self/exe";
    exe_link_target.remove_suffix(kDeleted.size());
    return std::string(exe_link_target);
}

void ShellApp::relaunch() {
    std::vector<char*> argv;
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string exe = relaunch_executable(ec ? std::string_view{} : std::string_view(target.native()));
    // FILE_AND_ARGV_ZERO takes the first item as the file to run and the rest as the complete
    // argument list, argv[0] included. The pointers refer to `exe` and options_.argv, which both
    // outlive the spawn call.
    argv.push_back(exe.data());
    for (auto& arg : options_.argv) argv.push_back(arg.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_FILE_AND_ARGV_ZERO, nullptr, nullptr, nullptr, &error)) {
        log::error("orlenta_lib::shell", std::string("no se pudo reiniciar: ") + error->message);
        g_error_free(error);
    }
    exit(0);
}

std::vector<std::string> ShellApp::window_labels() {
    std::vector<std::string> labels;
    run_on_main([&] {
        for (const auto& [label, entry] : windows_) labels.push_back(label);
    });
    return labels;
}

AppResult<void> ShellApp::create_window(const WindowConfig& config) {
    // This answer stands if run_on_main does not run the work.
    AppResult<void> result = std::unexpected(AppError::framework("el programa se está cerrando"));
    run_on_main([&] { result = create_window_on_main(config); });
    return result;
}

// Touches GTK directly, so it must run on the main thread. After Destroy the entry no longer
// exists.
void ShellApp::apply_command(WindowEntry& entry, WindowCommand command) {
    switch (command) {
    case WindowCommand::Show: gtk_widget_show_all(GTK_WIDGET(entry.window)); break;
    case WindowCommand::Hide: gtk_widget_hide(GTK_WIDGET(entry.window)); break;
    case WindowCommand::Focus: gtk_window_present(entry.window); break;
    case WindowCommand::Raise:
        // A window that has not been realized has no GdkWindow yet, and then there is nothing to
        // raise. Unlike Focus, this changes only the stacking order.
        if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(entry.window))) gdk_window_raise(window);
        break;
    case WindowCommand::Maximize: gtk_window_maximize(entry.window); break;
    case WindowCommand::Close: {
        // Queued: the caller does not wait for the window to go. A newer window that has taken
        // the label by then is not the one asked to close.
        auto self = shared_from_this();
        post_to_main([self, label = entry.label, serial = entry.serial] {
            auto it = self->windows_.find(label);
            if (it != self->windows_.end() && it->second->serial == serial) self->destroy_window(label);
        });
        break;
    }
    // Given a copy of the label because the entry that holds it is freed during the call.
    case WindowCommand::Destroy: destroy_window(std::string(entry.label)); break;
    case WindowCommand::FullscreenOn: fullscreen_where_placed(entry); break;
    case WindowCommand::FullscreenOff:
        entry.fills_monitor = false;
        gtk_window_unfullscreen(entry.window);
        break;
    }
}

AppResult<void> ShellApp::on_window(std::string_view label, const std::function<void(WindowEntry&)>& work) {
    AppResult<void> result = std::unexpected(AppError::framework("el programa se está cerrando"));
    run_on_main([&] {
        auto it = windows_.find(label);
        if (it == windows_.end()) {
            result = std::unexpected(AppError::framework("window not found"));
            return;
        }
        // The reference is good only during this call; `work` must not keep it, since the window
        // may be destroyed later.
        work(*it->second);
        result = {};
    });
    return result;
}

AppResult<void> ShellApp::move_window(std::string_view label, int x, int y) {
    return on_window(label, [&](WindowEntry& entry) { move_window_logical(entry, x, y); });
}

AppResult<void> ShellApp::resize_window(std::string_view label, int width, int height) {
    return on_window(label, [&](WindowEntry& entry) { resize_window_logical(entry, width, height); });
}

AppResult<void> ShellApp::window_command(std::string_view label, WindowCommand command) {
    AppResult<void> result = std::unexpected(AppError::framework("el programa se está cerrando"));
    run_on_main([&] {
        auto it = windows_.find(label);
        if (it == windows_.end()) {
            result = std::unexpected(AppError::framework("window not found"));
            return;
        }
        // The entry may be freed in here, so it is not read again afterwards.
        apply_command(*it->second, command);
        result = {};
    });
    return result;
}

AppResult<std::vector<MonitorInfo>> ShellApp::monitors() {
    std::vector<MonitorInfo> list;
    // The return value is tested because an empty list could also be a real answer when no monitor
    // is connected.
    if (!run_on_main([&] { list = monitor_source_->list(); }))
        return std::unexpected(AppError::framework("el programa se está cerrando"));
    return list;
}

AppResult<void> ShellApp::open_uri(std::string_view uri) {
    AppResult<void> result = std::unexpected(AppError::framework("el programa se está cerrando"));
    run_on_main([&] {
        GError* error = nullptr;
        // A string_view need not end in NUL, so the address is copied for the C call.
        std::string text(uri);
        if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
            result = {};
        } else {
            result = std::unexpected(AppError::framework(error ? error->message : "no se pudo abrir"));
            if (error) g_error_free(error);
        }
    });
    return result;
}

}  // namespace orlenta::shell
