#pragma once
// The single entry point for the web UI's commands: exact name match, argument decoding by kind,
// one answer per call (the result as compact JSON, or one error text).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/app_error.hpp"
#include "base/json.hpp"
#include "core/app_handle.hpp"

namespace orlenta {

struct AppState;
class Executor;

// The answer slot of one call. The first answer wins; later ones are dropped. Any thread.
class Reply {
public:
    virtual ~Reply() = default;
    virtual void resolve(std::string json_text) = 0;
    virtual void reject(std::string error_text) = 0;
};

// The sending end of an ordered message channel. False when the message could not be handed over.
class Channel {
public:
    virtual ~Channel() = default;
    virtual bool send(std::string json_text) = 0;
};
using ChannelPtr = std::shared_ptr<Channel>;

struct Request {
    std::string command;
    // The arguments object; nullopt stands for a raw byte payload.
    std::optional<Json> payload = Json::object();
    std::set<std::string> duplicated;  // top-level members holding a member given twice
    std::shared_ptr<AppHandle> app;
    std::shared_ptr<Reply> reply;
    // Binds a page channel id to the calling view. Empty in tests that pass no channels.
    std::function<ChannelPtr(std::uint64_t id)> open_channel;
};

// An answer text that is not logged: an argument refusal, or a failure its command logged itself.
struct ArgRefusal {
    std::string text;
};
using CallError = std::variant<ArgRefusal, AppError>;
using CallResult = std::expected<Json, CallError>;
template <class T>
using ArgResult = std::expected<T, ArgRefusal>;

// A record argument's reader: fills T from JSON or throws (nlohmann's exceptions or
// std::runtime_error); the exception's text becomes the refusal's detail. Anything else it
// throws, a std::system_error included, is a fault and reaches the guarded answer.
template <class T>
struct RecordReader {
    static T read(const Json& json) { return json.get<T>(); }
};

class Call {
public:
    explicit Call(Request& request) : request_(request) {}

    const std::string& command() const { return request_.command; }
    AppHandle& app() const { return *request_.app; }
    // For work that outlives the call.
    std::shared_ptr<AppHandle> app_handle() const { return request_.app; }
    AppState& state() const { return request_.app->state(); }

    ArgResult<std::string> text(std::string_view key) const;
    ArgResult<std::optional<std::string>> opt_text(std::string_view key) const;
    // A path holding a NUL is refused with kNulInPathText.
    ArgResult<std::filesystem::path> path(std::string_view key) const;
    ArgResult<std::int64_t> id(std::string_view key) const;
    ArgResult<std::optional<std::int64_t>> opt_id(std::string_view key) const;
    ArgResult<std::uint64_t> index(std::string_view key) const;
    ArgResult<std::optional<std::uint32_t>> opt_limit(std::string_view key) const;
    ArgResult<std::uint8_t> book(std::string_view key) const;
    ArgResult<std::vector<std::string>> texts(std::string_view key) const;
    ArgResult<std::optional<std::vector<std::int64_t>>> opt_ids(std::string_view key) const;
    ArgResult<ChannelPtr> channel(std::string_view key) const;

    template <class T>
    ArgResult<T> record(std::string_view key) const {
        auto value = required(key);
        if (!value) return std::unexpected(value.error());
        return read_record<T>(key, **value);
    }

    // A record that may be absent or null.
    template <class T>
    ArgResult<std::optional<T>> opt_record(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(value.error());
        if (!*value) return std::optional<T>{};
        auto record = read_record<T>(key, **value);
        if (!record) return std::unexpected(std::move(record).error());
        return std::optional<T>(std::move(*record));
    }

    template <class T>
    ArgResult<std::vector<T>> records(std::string_view key) const {
        auto value = required(key);
        if (!value) return std::unexpected(value.error());
        if (!(*value)->is_array()) return std::unexpected(refuse(key, type_detail("array", **value)));
        std::vector<T> out;
        for (const auto& item : **value) {
            auto record = read_record<T>(key, item);
            if (!record) return std::unexpected(std::move(record).error());
            out.push_back(std::move(*record));
        }
        return out;
    }

    // "invalid args `key` for command `name`: detail"
    ArgRefusal refuse(std::string_view key, std::string_view detail) const;

private:
    // The member, nullptr when absent or null; refuses a raw byte payload and a member given twice.
    ArgResult<const Json*> lookup(std::string_view key) const;
    ArgResult<const Json*> required(std::string_view key) const;
    ArgResult<void> check_duplicates(std::string_view key) const;
    static std::string type_detail(std::string_view expected, const Json& got);
    template <class T>
    ArgResult<T> read_record(std::string_view key, const Json& json) const {
        try {
            return RecordReader<T>::read(json);
        } catch (const std::system_error&) {
            throw;
        } catch (const Json::exception& e) {
            return std::unexpected(refuse(key, e.what()));
        } catch (const std::runtime_error& e) {
            return std::unexpected(refuse(key, e.what()));
        }
    }
    template <class Int>
    ArgResult<Int> integer(std::string_view key, const Json& value, Int min, Int max) const;

    Request& request_;
};

// A command handler: decodes its arguments through the Call and returns the result as JSON.
using Handler = std::function<CallResult(Call&)>;

enum class Runs { Main, Task };

class CommandTable {
public:
    // `where` is the registration's place, which a panic record of the command names.
    void add(std::string name, Runs runs, Handler handler,
             std::source_location where = std::source_location::current());
    struct Entry {
        Runs runs;
        Handler handler;
        std::string location;  // "file:line:column (command name)"
    };
    const Entry* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::unordered_map<std::string, Entry> entries_;
};

// Answers the request once; false when the name is not in the table (the caller answers
// "Command <name> not found"). Main commands go to the command thread, tasks to the pool.
bool invoke_dispatcher(const CommandTable& table, Request request, Executor& command_thread, Executor& tasks);

// Runs one command where the caller stands (the executors' jobs, and tests).
void run_command(const CommandTable::Entry& entry, Request& request);

// Runs work that answers `reply` itself. An exception escaping it is logged as a panic record and
// answers the call with an error text; the program goes on.
void answer_guarded(Reply& reply, const std::function<void()>& work, std::string_view location);

// The error text of a command that is not in the table.
std::string command_not_found(std::string_view name);

// Result helpers for handlers.
inline CallResult to_result(AppResult<void> r) {
    if (!r) return std::unexpected(CallError(std::move(r).error()));
    return Json(nullptr);
}
template <class T>
CallResult to_result(AppResult<T> r) {
    if (!r) return std::unexpected(CallError(std::move(r).error()));
    return Json(std::move(*r));
}

}  // namespace orlenta

// Declares `var` from an argument decoder, returning the refusal from the handler when it fails.
#define ORLENTA_ARG(var, expr)                                                                  \
    auto var##_decoded = (expr);                                                                \
    if (!var##_decoded) return std::unexpected(::orlenta::CallError(std::move(var##_decoded).error())); \
    auto var = std::move(*var##_decoded)
