// The command channel of the pages: program commands go to the dispatcher, shell operations are
// checked against the window's grants and run here on the main thread.
#include <atomic>
#include <mutex>

#include "base/log.hpp"
#include "core/page_message.hpp"
#include "core/permissions.hpp"
#include "shell/app.hpp"
#include "shell/dialogs.hpp"
#include "shell/main_thread.hpp"
#include "shell/page_channel.hpp"
#include "shell/reply_text.hpp"
#include "shell/window_entry.hpp"

namespace orlenta::shell {
namespace {

// The answer to one script message, given once from any thread. Channels opened for the call
// end after it. Everything that touches WebKit or JavaScriptCore happens on the main thread.
class ScriptReply : public Reply {
public:
    // Takes its own reference because the answer may come long after the signal handler has
    // returned.
    explicit ScriptReply(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}
    // The last owner may let go on a task's thread, so the unref is posted to the main thread.
    // Answer tasks carry the bare pointer, so this one has to run after them; it is posted later,
    // since the object is still alive while it answers.
    ~ScriptReply() override {
        post_to_main([reply = reply_] { webkit_script_message_reply_unref(reply); });
    }

    // A value leaves through the error-message call as well, just like a rejection, so the page's
    // promise rejects in both cases and only the text tells a result from an error. The atomic
    // exchange lets the first answer through and drops later ones, from whatever thread they come.
    void resolve(std::string json_text) override {
        if (answered_.exchange(true)) return;
        post_to_main([reply = reply_, text = value_reply_text(json_text)] {
            webkit_script_message_reply_return_error_message(reply, text.c_str());
        });
        close_channels();
    }

    void reject(std::string error_text) override {
        if (answered_.exchange(true)) return;
        post_to_main([reply = reply_, text = error_reply_text(std::move(error_text))] {
            webkit_script_message_reply_return_error_message(reply, text.c_str());
        });
        close_channels();
    }

    void add_channel(std::shared_ptr<PageChannel> channel) {
        std::lock_guard lock(mutex_);
        channels_.push_back(std::move(channel));
    }

private:
    // Takes the list out under the lock and closes the channels after releasing it, so that
    // close() never runs with the mutex held and no channel is closed twice from here.
    void close_channels() {
        std::vector<std::shared_ptr<PageChannel>> channels;
        {
            std::lock_guard lock(mutex_);
            channels.swap(channels_);
        }
        for (auto& channel : channels) channel->close();
    }

    WebKitScriptMessageReply* reply_;
    std::atomic<bool> answered_ = false;
    std::mutex mutex_;
    // Guarded by mutex_, since channels are added while a command runs and taken out by whichever
    // thread answers.
    std::vector<std::shared_ptr<PageChannel>> channels_;
};

// Missing or non-string arguments read as an empty string, so the operations below do not reject
// them.
std::string text_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json size_json(int width, int height) { return {{"width", width}, {"height", height}}; }
Json position_json(int x, int y) { return {{"x", x}, {"y", y}}; }

}  // namespace

// Entry point for each script message. It wraps the reply, copies the text and leaves the rest to
// handle_message. TRUE tells WebKit that the message is handled, even when the answer comes later
// through the reply held by ScriptReply.
gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    auto answer = std::make_shared<ScriptReply>(reply);
    if (!jsc_value_is_string(value)) {
        answer->reject("invalid message");
        return TRUE;
    }
    gchar* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    // Nothing may unwind into WebKit: a failure here is a panic record and an error answer.
    answer_guarded(*answer, [&] { entry->app->handle_message(*entry, message, answer); }, "src/shell/ipc.cpp");
    return TRUE;
}

// Checks the page's address, then the message and its token, and only then looks at the command.
// Names starting with "shell:" run here; the others become a Request for the dispatcher.
void ShellApp::handle_message(WindowEntry& entry, const std::string& text, std::shared_ptr<Reply> reply) {
    // The visible page has started: the hidden ones may load now.
    if (!deferred_pages_.empty()) load_deferred_pages();
    // Only the top frame of our own pages knows the token; other origins are never answered.
    const char* uri = webkit_web_view_get_uri(entry.view);
    if (!uri || !g_str_has_prefix(uri, "orlenta://app/")) {
        reply->reject("origin not allowed");
        return;
    }
    auto message = read_page_message(text, entry.token);
    if (!message) {
        reply->reject(std::move(message).error());
        return;
    }
    std::string command = std::move(message->command);
    Json args = std::move(message->args);

    constexpr std::string_view shell_prefix = "shell:";
    if (command.starts_with(shell_prefix)) {
        // Shell operations read their arguments here, so they refuse a repeated member here too.
        if (!message->duplicated.empty()) {
            const auto& key = *message->duplicated.begin();
            reply->reject("invalid args `" + key + "` for command `" + command + "`: duplicate field in `" + key + "`");
            return;
        }
        // The prefix is cut off here: "shell:window.close" arrives as "window.close".
        shell_operation(entry, command.substr(shell_prefix.size()), args, std::move(reply));
        return;
    }

    // This cast is unchecked. It holds because on_ipc_message passes a ScriptReply; a caller with
    // another kind of Reply would break it.
    auto script_reply = std::static_pointer_cast<ScriptReply>(reply);
    Request request;
    request.command = command;
    request.payload = std::move(args);
    // Repeated members are not refused here for program commands but handed on with the request.
    request.duplicated = std::move(message->duplicated);
    request.app = shared_from_this();
    request.reply = reply;
    // A channel can outlive both the app and the window, so it keeps a weak pointer and the
    // window's serial number instead of references.
    std::weak_ptr<ShellApp> weak = shared_from_this();
    std::uint64_t serial = entry.serial;
    request.open_channel = [weak, serial, script_reply](std::uint64_t id) -> ChannelPtr {
        auto channel = std::make_shared<PageChannel>(id, [weak, serial](ChannelPacket packet) {
            // Packets may be sent from a task's thread. The script text is built there, but the
            // window is looked up and the script run on the main thread; if the app or the window
            // is gone by then, the packet is dropped.
            post_to_main([weak, serial, script = channel_packet_script(packet)] {
                auto self = weak.lock();
                if (!self) return;
                for (auto& [label, e] : self->windows_)
                    if (e->serial == serial)
                        webkit_web_view_evaluate_javascript(e->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr);
            });
        });
        // Ties the channel to the answer: resolving or rejecting the call closes it.
        script_reply->add_channel(channel);
        return channel;
    };
    // False means that no such command exists. The request has been moved away by now, but
    // `command` and `reply` were copied into it and can still be used for the error.
    if (!invoke_dispatcher(commands_, std::move(request), command_thread_, tasks_))
        reply->reject(command_not_found(command));
}

// Runs in three steps: the name must be known, the window must hold the grant, then the matching
// branch runs and answers. An unknown name is thus reported as not found whatever the grants say.
void ShellApp::shell_operation(WindowEntry& entry, const std::string& op, const Json& args,
                               std::shared_ptr<Reply> reply) {
    // A new operation needs an entry here and a branch below, or in window_operation. With the
    // entry alone it would pass the checks and reach the end without an answer.
    static const std::set<std::string, std::less<>> known = {
        "window.close", "window.minimize", "window.start_dragging", "window.toggle_maximize", "window.show",
        "window.hide", "window.set_focus", "window.maximize", "window.unmaximize", "window.all",
        "window.scale_factor", "window.inner_position", "window.outer_position", "window.inner_size",
        "window.outer_size", "window.is_fullscreen", "window.is_minimized", "window.is_maximized",
        "window.is_focused", "window.is_decorated", "window.is_resizable", "window.is_visible", "window.title",
        "window.current_monitor", "window.primary_monitor", "window.available_monitors", "event.listen",
        "event.unlisten", "event.emit", "event.emit_to", "app.version", "app.name", "app.identifier",
        "dialog.message", "dialog.open", "dialog.save", "process.restart", "process.exit",
    };
    if (!known.contains(op)) {
        reply->reject(command_not_found("shell:" + op));
        return;
    }
    // The grant is looked up under the name granted_operation returns, which can depend on the
    // arguments: "window.close" may have to be allowed as "window.destroy".
    if (auto granted = granted_operation(op, args); !operation_allowed(context_.grants, entry.label, granted)) {
        reply->reject(std::string(granted) + " not allowed on window " + entry.label);
        return;
    }
    if (op.starts_with("window.")) {
        window_operation(entry, op, args, reply);
    } else if (op == "event.listen" || op == "event.unlisten") {
        // No count is kept: one unlisten ends the listening for that event however often the page
        // asked for it.
        std::string event = text_arg(args, "event");
        if (op == "event.listen") {
            entry.listened.insert(event);
        } else {
            entry.listened.erase(event);
        }
        reply->resolve("null");
    } else if (op == "event.emit") {
        // The contains test is needed because reading a missing key from a const JSON object with
        // [] is undefined.
        emit(text_arg(args, "event"), args.contains("payload") ? args["payload"] : Json(nullptr));
        reply->resolve("null");
    } else if (op == "event.emit_to") {
        emit_to(text_arg(args, "target"), text_arg(args, "event"),
                args.contains("payload") ? args["payload"] : Json(nullptr));
        reply->resolve("null");
    } else if (op == "app.version") {
        reply->resolve(Json(context_.package.version).dump());
    } else if (op == "app.name") {
        reply->resolve(Json(context_.package.product_name).dump());
    } else if (op == "app.identifier") {
        reply->resolve(Json(context_.package.identifier).dump());
    } else if (op == "dialog.message") {
        // Returns while the dialog is still open. The lambda's copy of `reply` keeps the call
        // alive until the user chooses.
        show_message_dialog(entry.window, args, [reply](Json result) { reply->resolve(compact(result)); });
    } else if (op == "dialog.open" || op == "dialog.save") {
        show_file_dialog(entry.window, op == "dialog.save", args,
                         [reply](Json result) { reply->resolve(compact(result)); });
    } else if (op == "process.restart") {
        // Answered before the restart is started, since afterwards there may be no page left to
        // take it.
        reply->resolve("null");
        relaunch();
    } else if (op == "process.exit") {
        reply->resolve("null");
        // A missing code, or one that is not an integer such as "1" or 1.5, exits with 0.
        auto code = args.contains("code") && args["code"].is_number_integer() ? args["code"].get<int>() : 0;
        exit(code);
    }
}

// Runs one granted window operation and answers it before returning. Actions answer null,
// questions answer their value.
void ShellApp::window_operation(WindowEntry& entry, const std::string& op, const Json& args,
                                const std::shared_ptr<Reply>& reply) {
    GtkWindow* window = entry.window;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    // GTK measures in logical pixels, and the positions and sizes below are multiplied by this
    // factor to give device pixels: 800 by 600 at scale 2 is answered as 1600 by 1200.
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    auto answer = [&](const Json& value) { reply->resolve(compact(value)); };
    // Reads the state flags kept in the entry rather than asking GTK.
    auto state = [&](GdkWindowState flag) { answer((entry.state & flag) != 0); };

    if (op == "window.close") {
        // Uses the same mapping as the grant check, so the kind of closing that runs is the one
        // that was allowed.
        if (granted_operation(op, args) == "window.destroy") {
            auto self = shared_from_this();
            // Posted rather than called, because `entry` and the view whose message is being
            // handled are still in use here. The label is copied, as the entry may be gone when
            // the task runs.
            post_to_main([self, label = entry.label] { self->destroy_window(label); });
        } else {
            request_close(entry);
        }
        answer(nullptr);
    } else if (op == "window.minimize") {
        gtk_window_iconify(window);
        answer(nullptr);
    } else if (op == "window.toggle_maximize") {
        toggle_maximized(entry);
        answer(nullptr);
    } else if (op == "window.start_dragging") {
        // A script message carries no mouse event, so the button, position and time that GTK needs
        // come from the press recorded in the entry.
        gtk_window_begin_move_drag(window, static_cast<gint>(entry.press_button), entry.press_x, entry.press_y,
                                   entry.press_time);
        answer(nullptr);
    } else if (op == "window.show" || op == "window.hide" || op == "window.set_focus" || op == "window.maximize") {
        apply_command(entry, op == "window.show"       ? WindowCommand::Show
                             : op == "window.hide"     ? WindowCommand::Hide
                             : op == "window.set_focus" ? WindowCommand::Focus
                                                        : WindowCommand::Maximize);
        answer(nullptr);
    } else if (op == "window.unmaximize") {
        gtk_window_unmaximize(window);
        answer(nullptr);
    } else if (op == "window.all") {
        Json labels = Json::array();
        for (const auto& [label, e] : windows_) labels.push_back(label);
        answer(labels);
    } else if (op == "window.scale_factor") {
        answer(static_cast<double>(scale));
    } else if (op == "window.inner_position" || op == "window.outer_position") {
        int x = 0, y = 0;
        gtk_window_get_position(window, &x, &y);
        answer(position_json(x * scale, y * scale));
    } else if (op == "window.inner_size" || op == "window.outer_size") {
        // Inner is the web view's own area, outer the allocation of the whole GTK window.
        int width = gtk_widget_get_allocated_width(op == "window.inner_size" ? GTK_WIDGET(entry.view) : GTK_WIDGET(window));
        int height = gtk_widget_get_allocated_height(op == "window.inner_size" ? GTK_WIDGET(entry.view) : GTK_WIDGET(window));
        answer(size_json(width * scale, height * scale));
    } else if (op == "window.is_fullscreen") {
        state(GDK_WINDOW_STATE_FULLSCREEN);
    } else if (op == "window.is_minimized") {
        state(GDK_WINDOW_STATE_ICONIFIED);
    } else if (op == "window.is_maximized") {
        state(GDK_WINDOW_STATE_MAXIMIZED);
    } else if (op == "window.is_focused") {
        answer(static_cast<bool>(gtk_window_is_active(window)));
    } else if (op == "window.is_decorated") {
        answer(static_cast<bool>(gtk_window_get_decorated(window)));
    } else if (op == "window.is_resizable") {
        answer(static_cast<bool>(gtk_window_get_resizable(window)));
    } else if (op == "window.is_visible") {
        answer(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window))));
    } else if (op == "window.title") {
        const char* title = gtk_window_get_title(window);
        answer(title ? title : "");
    } else if (op == "window.available_monitors") {
        Json list = Json::array();
        for (const auto& monitor : monitor_source_->list()) list.push_back(monitor_json(monitor));
        answer(list);
    } else if (op == "window.primary_monitor" || op == "window.current_monitor") {
        auto list = monitor_source_->list();
        GdkDisplay* display = gdk_display_get_default();
        // A window that is not realized has no GdkWindow yet, so its current monitor is taken to
        // be the primary one. GDK may have no primary monitor, in which case the answer is null.
        GdkMonitor* wanted = op == "window.primary_monitor" || !gdk_window
                                 ? gdk_display_get_primary_monitor(display)
                                 : gdk_display_get_monitor_at_window(display, gdk_window);
        Json result = nullptr;
        // Finds the GDK monitor's index and answers the record at the same index, so
        // monitor_source_ has to list monitors in GDK's order. Both counts bound the loop, as the
        // two lists may differ in length.
        for (int i = 0; wanted && i < gdk_display_get_n_monitors(display) && i < static_cast<int>(list.size()); ++i)
            if (gdk_display_get_monitor(display, i) == wanted) result = monitor_json(list[static_cast<std::size_t>(i)]);
        answer(result);
    }
}

}  // namespace orlenta::shell
