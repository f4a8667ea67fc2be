#include "support/fake_app.hpp"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace orlenta::testing {

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("orlenta-test-" + std::to_string(rd()));
        // create_directory returns false when the folder already exists, so a name in use leads to
        // another try with a new number and is never shared. Other failures throw at once.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing, which in a destructor would
    // end the test program.
    std::filesystem::remove_all(path_, ec);
}

void FakeApp::emit(std::string_view event, const Json& payload) {
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(event), payload);
}

namespace {

const char* command_name(WindowCommand command) {
    switch (command) {
    case WindowCommand::Show: return "show";
    case WindowCommand::Hide: return "hide";
    case WindowCommand::Focus: return "focus";
    case WindowCommand::Raise: return "raise";
    case WindowCommand::Maximize: return "maximize";
    case WindowCommand::Close: return "close";
    case WindowCommand::Destroy: return "destroy";
    case WindowCommand::FullscreenOn: return "fullscreen-on";
    case WindowCommand::FullscreenOff: return "fullscreen-off";
    }
    return "?";
}

}  // namespace

AppResult<std::vector<MonitorInfo>> FakeApp::monitors() {
    std::lock_guard lock(mutex);
    if (monitors_error) return std::unexpected(*monitors_error);
    return monitor_list;
}

AppResult<void> FakeApp::create_window(const WindowConfig& config) {
    std::lock_guard lock(mutex);
    // A preset error comes first and leaves neither a label nor an entry in created. Without
    // track_windows, duplicate labels are accepted and recorded.
    if (create_error) return std::unexpected(*create_error);
    if (track_windows) {
        if (std::ranges::find(labels, config.label) != labels.end())
            return std::unexpected(AppError::framework("a window with label `" + config.label + "` already exists"));
        labels.push_back(config.label);
    }
    created.push_back(config);
    return {};
}

AppResult<void> FakeApp::window_command(std::string_view label, WindowCommand command) {
    std::lock_guard lock(mutex);
    // Recorded before the label is checked, so a test also sees commands that fail. Hiding "main"
    // is stored as "hide main".
    window_commands.emplace_back(std::string(label), command);
    requests.push_back(std::string(command_name(command)) + " " + std::string(label));
    if (!track_windows) return {};
    auto it = std::ranges::find(labels, label);
    if (it == labels.end()) return std::unexpected(AppError::framework("window not found"));
    // Once closed or destroyed, a label gets "window not found" on the next command and is free
    // for create_window again.
    if (command == WindowCommand::Close || command == WindowCommand::Destroy) labels.erase(it);
    return {};
}

AppResult<void> FakeApp::move_window(std::string_view label, int x, int y) {
    std::lock_guard lock(mutex);
    // Position and size requests are plain text too: "move main 10,20" here, "size main 800x600"
    // in resize_window. Both are noted even when the window is unknown.
    requests.push_back("move " + std::string(label) + " " + std::to_string(x) + "," + std::to_string(y));
    if (track_windows && std::ranges::find(labels, label) == labels.end())
        return std::unexpected(AppError::framework("window not found"));
    return {};
}

AppResult<void> FakeApp::resize_window(std::string_view label, int width, int height) {
    std::lock_guard lock(mutex);
    requests.push_back("size " + std::string(label) + " " + std::to_string(width) + "x" + std::to_string(height));
    if (track_windows && std::ranges::find(labels, label) == labels.end())
        return std::unexpected(AppError::framework("window not found"));
    return {};
}

AppResult<void> FakeApp::open_uri(std::string_view uri) {
    std::lock_guard lock(mutex);
    opened_uris.emplace_back(uri);
    return {};
}

void RecordingReply::set(bool ok, std::string text) {
    std::lock_guard lock(mutex_);
    // The first answer is kept; later ones raise the count but cannot change what wait() returns.
    if (answers_++ == 0) {
        ok_ = ok;
        text_ = std::move(text);
    }
    done_.notify_all();
}

std::pair<bool, std::string> RecordingReply::wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers an answer that came before the wait began, as when a command replies
    // within run_command. There is no timeout, so a command that never answers blocks the test.
    done_.wait(lock, [this] { return answers_ > 0; });
    return {ok_, text_};
}

bool RecordingChannel::send(std::string json_text) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(json_text));
    return true;
}

std::vector<std::string> RecordingChannel::messages() {
    // Hands out a copy, so the caller can read it while other threads go on sending.
    std::lock_guard lock(mutex_);
    return messages_;
}

// Returns the success flag and text of the command's answer. An unknown command gives a failed
// outcome before the arguments are even parsed, while malformed arguments throw, because they are
// a mistake in the test and not a result.
CallOutcome call(const CommandTable& table, FakeApp& app, std::string command, std::string_view args,
                 std::shared_ptr<Channel> channel) {
    const auto* entry = table.find(command);
    if (!entry) return {false, command_not_found(command)};
    auto parsed = parse_strict_json(args);
    if (!parsed) throw std::runtime_error("bad test arguments: " + parsed.error());
    auto reply = std::make_shared<RecordingReply>();
    Request request;
    // Moved only now, since the lookup and the not-found text above still needed the name.
    request.command = std::move(command);
    request.payload = std::move(parsed->value);
    request.duplicated = std::move(parsed->duplicated);
    // The empty deleter is needed because the caller owns app; it also means that app must outlive
    // anything that keeps this pointer.
    request.app = std::shared_ptr<AppHandle>(&app, [](AppHandle*) {});
    request.reply = reply;
    // Whatever id the command asks for, it gets the caller's channel, so its messages can be read
    // afterwards.
    if (channel) request.open_channel = [channel](std::uint64_t) { return channel; };
    run_command(*entry, request);
    // The command may answer from another thread after run_command has returned, so the result is
    // taken from the reply.
    auto [ok, text] = reply->wait();
    return {ok, text};
}

}  // namespace orlenta::testing
