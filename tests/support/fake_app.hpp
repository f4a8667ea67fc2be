#pragma once
// A shell stand-in for back-end tests: temporary folders, recorded events, a reply that can be awaited.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_handle.hpp"
#include "core/app_state.hpp"
#include "core/config.hpp"
#include "core/dispatcher.hpp"

namespace orlenta::testing {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class FakeApp : public AppHandle {
public:
    explicit FakeApp(std::filesystem::path root) : root_(std::move(root)) {}

    AppState& state() override { return state_; }
    std::filesystem::path data_dir() override { return root_ / "data"; }
    std::filesystem::path log_dir() override { return root_ / "logs"; }
    void emit(std::string_view event, const Json& payload) override;
    void exit(int code) override { exit_code = code; }
    void relaunch() override { relaunched = true; }
    std::vector<std::string> window_labels() override {
        std::lock_guard lock(mutex);
        return labels;
    }
    AppResult<void> create_window(const WindowConfig& config) override;
    AppResult<void> window_command(std::string_view label, WindowCommand command) override;
    AppResult<void> move_window(std::string_view label, int x, int y) override;
    AppResult<void> resize_window(std::string_view label, int width, int height) override;
    AppResult<std::vector<MonitorInfo>> monitors() override;
    AppResult<void> open_uri(std::string_view uri) override;

    std::mutex mutex;
    std::vector<std::pair<std::string, Json>> events;
    std::vector<std::pair<std::string, WindowCommand>> window_commands;
    std::vector<std::string> opened_uris;
    std::vector<std::string> labels{"splashscreen", "main"};
    std::vector<MonitorInfo> monitor_list{{"Monitor A", 0, 0, 1920, 1080, 1.0, true}};
    std::optional<AppError> monitors_error;  // the next monitor queries fail with it
    // With track_windows, created windows join `labels` and Close or Destroy removes them, as
    // the shell's registry does; window requests for a missing label then fail.
    bool track_windows = false;
    std::vector<WindowConfig> created;
    std::optional<AppError> create_error;
    // Every window request, in order: "focus output-1", "move output-1 1920,0", "size output-1 960x540".
    std::vector<std::string> requests;
    std::optional<int> exit_code;
    bool relaunched = false;

private:
    std::filesystem::path root_;
    AppState state_;
};

// Records the one answer of a call; wait() blocks until it arrives.
class RecordingReply : public Reply {
public:
    void resolve(std::string json_text) override { set(true, std::move(json_text)); }
    void reject(std::string error_text) override { set(false, std::move(error_text)); }
    // {ok, text}: the JSON result, or the error text.
    std::pair<bool, std::string> wait();
    int answers() const { return answers_; }

private:
    void set(bool ok, std::string text);
    std::mutex mutex_;
    std::condition_variable done_;
    int answers_ = 0;
    bool ok_ = false;
    std::string text_;
};

// Collects channel messages in order.
class RecordingChannel : public Channel {
public:
    bool send(std::string json_text) override;
    std::vector<std::string> messages();

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

struct CallOutcome {
    bool ok;
    std::string text;  // compact JSON result, or the error text
};

// Runs one command from the table where the caller stands and returns its answer.
// `args` is JSON text for the arguments object. Channels named in args as {"__channel": n}
// are bound to `channel` when it is given.
CallOutcome call(const CommandTable& table, FakeApp& app, std::string command, std::string_view args = "{}",
                 std::shared_ptr<Channel> channel = nullptr);

}  // namespace orlenta::testing
