/*
 * Carries a web UI command from its name to its one answer. invoke_dispatcher looks the name up
 * and posts a job; the job's run_command wraps the request in a Call, runs the handler under
 * answer_guarded and turns the result into resolve or reject. Handlers read arguments through the
 * Call's decoders, which go through lookup and report a bad argument as an ArgRefusal. The table
 * has no lock and queued jobs point into it, so it must be filled before dispatching starts and
 * outlive the jobs.
 */
#include "core/dispatcher.hpp"

#include <limits>

#include "base/executor.hpp"
#include "base/file_paths.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"

namespace orlenta {
namespace {

// The library calls every number "number", so the two kinds are told apart here. is_number_integer
// holds for unsigned values too: 5 and -5 are both "integer".
const char* json_type_name(const Json& v) {
    if (v.is_number_integer()) return "integer";
    if (v.is_number_float()) return "floating point number";
    return v.type_name();
}

}  // namespace

ArgRefusal Call::refuse(std::string_view key, std::string_view detail) const {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += request_.command;
    text += "`: ";
    text += detail;
    return {std::move(text)};
}

// A string expected and 5 given reads "invalid type: integer 5, expected a string". Arrays and
// objects are named by kind only, which keeps their contents out of the text, and for null the
// kind already says it all.
std::string Call::type_detail(std::string_view expected, const Json& got) {
    std::string detail = "invalid type: ";
    detail += json_type_name(got);
    if (got.is_primitive() && !got.is_null()) {
        detail += ' ';
        detail += got.dump();
    }
    detail += ", expected ";
    detail += expected;
    return detail;
}

// Three outcomes: a refusal, nullptr for no usable value, or a pointer into the request's payload,
// valid only while the request lives unchanged. A payload that is not an object counts as having
// no members.
ArgResult<const Json*> Call::lookup(std::string_view key) const {
    if (!request_.payload) {
        return std::unexpected(refuse(key, "command " + request_.command + " expected a value for key " +
                                               std::string(key) + " but the IPC call used a bytes payload"));
    }
    const Json& payload = *request_.payload;
    if (!payload.is_object()) return nullptr;
    auto it = payload.find(key);
    if (it == payload.end()) return nullptr;
    // A member given twice, here or inside its value, is ambiguous: refused for every kind.
    if (auto dup = check_duplicates(key); !dup) return std::unexpected(dup.error());
    // Tested after the duplicate check, so a member given twice is refused even when the value
    // kept is null.
    if (it->is_null()) return nullptr;
    return &*it;
}

ArgResult<const Json*> Call::required(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return value;
    if (!*value) {
        // The payload is there, since lookup has refused a request without one. This second look
        // only picks the text: a null member and an absent one are both nullptr by now.
        bool present = request_.payload->is_object() && request_.payload->contains(key);
        if (present) return std::unexpected(refuse(key, "invalid type: null, expected a value"));
        return std::unexpected(
            refuse(key, "command " + request_.command + " missing required key " + std::string(key)));
    }
    return value;
}

ArgResult<void> Call::check_duplicates(std::string_view key) const {
    if (!request_.duplicated.contains(std::string(key))) return {};
    std::string detail = "duplicate field in `";
    detail.append(key).append("`");
    return std::unexpected(refuse(key, detail));
}

// Converts without ever wrapping: a number outside the range is refused. The unsigned branch comes
// first because is_number_integer is true for unsigned values as well. That branch does not test
// min, which holds as long as callers pass a min of 0 or less, as they do here.
template <class Int>
ArgResult<Int> Call::integer(std::string_view key, const Json& value, Int min, Int max) const {
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(max))
            return std::unexpected(refuse(key, "invalid value: integer `" + value.dump() + "` out of range"));
        return static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v < 0 && min >= 0)
            return std::unexpected(refuse(key, "invalid value: integer `" + value.dump() + "` out of range"));
        // For uint64_t the upper test must be skipped: its max cast to int64_t becomes -1, which
        // would refuse every value from 0 up, and a non-negative int64_t fits anyway. For the
        // narrower types the cast limit comes out as the type's own max, so the test runs.
        if (v < static_cast<std::int64_t>(min) ||
            (max <= static_cast<Int>(std::numeric_limits<std::int64_t>::max()) && v > static_cast<std::int64_t>(max)))
            return std::unexpected(refuse(key, "invalid value: integer `" + value.dump() + "` out of range"));
        return static_cast<Int>(v);
    }
    // Floats end here even when whole: 1.0 is refused, not rounded.
    return std::unexpected(refuse(key, type_detail("an integer", value)));
}

ArgResult<std::string> Call::text(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_string()) return std::unexpected(refuse(key, type_detail("a string", **value)));
    return (*value)->get<std::string>();
}

ArgResult<std::optional<std::string>> Call::opt_text(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::unexpected(value.error());
    // Absent and null both give no value; an empty string is a value and is passed on.
    if (!*value) return std::optional<std::string>{};
    if (!(*value)->is_string()) return std::unexpected(refuse(key, type_detail("a string", **value)));
    return (*value)->get<std::string>();
}

// The NUL refusal carries its text alone, without the "invalid args" frame that refuse adds.
ArgResult<std::filesystem::path> Call::path(std::string_view key) const {
    auto value = text(key);
    if (!value) return std::unexpected(value.error());
    // The system would read the path only up to the NUL: another file than the one named.
    if (value->find('\0') != std::string::npos) return std::unexpected(ArgRefusal{std::string(files::kNulInPathText)});
    return std::filesystem::path(*value);
}

ArgResult<std::int64_t> Call::id(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    return integer<std::int64_t>(key, **value, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max());
}

ArgResult<std::optional<std::int64_t>> Call::opt_id(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::optional<std::int64_t>{};
    auto v = integer<std::int64_t>(key, **value, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max());
    if (!v) return std::unexpected(v.error());
    return std::optional<std::int64_t>(*v);
}

// The bounds are those of the type only; no collection's size is checked here.
ArgResult<std::uint64_t> Call::index(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    return integer<std::uint64_t>(key, **value, 0, std::numeric_limits<std::uint64_t>::max());
}

ArgResult<std::optional<std::uint32_t>> Call::opt_limit(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::unexpected(value.error());
    // No limit given is not the same as a limit of 0, which is passed on as 0.
    if (!*value) return std::optional<std::uint32_t>{};
    auto v = integer<std::uint32_t>(key, **value, 0, std::numeric_limits<std::uint32_t>::max());
    if (!v) return std::unexpected(v.error());
    return std::optional<std::uint32_t>(*v);
}

ArgResult<std::uint8_t> Call::book(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    // 256 is refused; a plain cast would have turned it into 0.
    return integer<std::uint8_t>(key, **value, 0, 255);
}

ArgResult<std::vector<std::string>> Call::texts(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_array()) return std::unexpected(refuse(key, type_detail("a sequence", **value)));
    std::vector<std::string> out;
    for (const auto& item : **value) {
        // One wrong item refuses the whole list, and the text shows the item but not its position.
        // An empty array gives an empty list.
        if (!item.is_string()) return std::unexpected(refuse(key, type_detail("a string", item)));
        out.push_back(item.get<std::string>());
    }
    return out;
}

ArgResult<std::optional<std::vector<std::int64_t>>> Call::opt_ids(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::unexpected(value.error());
    // Absent or null gives no list, while [] gives a list with nothing in it; handlers can tell
    // the two apart.
    if (!*value) return std::optional<std::vector<std::int64_t>>{};
    if (!(*value)->is_array()) return std::unexpected(refuse(key, type_detail("a sequence", **value)));
    std::vector<std::int64_t> out;
    for (const auto& item : **value) {
        auto v = integer<std::int64_t>(key, item, std::numeric_limits<std::int64_t>::min(),
                                       std::numeric_limits<std::int64_t>::max());
        if (!v) return std::unexpected(v.error());
        out.push_back(*v);
    }
    return std::optional<std::vector<std::int64_t>>(std::move(out));
}

// Expects an object such as {"__channel": 7} and has the request bind that id. A returned channel
// is never null, because a failed binding is refused with the same text as a malformed reference.
ArgResult<ChannelPtr> Call::channel(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    const Json& v = **value;
    auto it = v.is_object() ? v.find("__channel") : v.end();
    // The end test must come first, as the iterator is read right after it. An empty open_channel
    // is refused here, since calling it would throw.
    if (it == v.end() || !it->is_number_unsigned() || !request_.open_channel)
        return std::unexpected(refuse(key, "invalid channel reference: " + v.dump()));
    auto channel = request_.open_channel(it->get<std::uint64_t>());
    if (!channel) return std::unexpected(refuse(key, "invalid channel reference: " + v.dump()));
    return channel;
}

void CommandTable::add(std::string name, Runs runs, Handler handler, std::source_location where) {
    // Built before the next line moves the name away. Adding a name again replaces the earlier
    // entry.
    std::string location = source_location_text(where) + " (command " + name + ")";
    entries_[std::move(name)] = Entry{runs, std::move(handler), std::move(location)};
}

// The pointer leads into the table. It survives later additions of other names, because the map
// does not move its elements when it grows.
const CommandTable::Entry* CommandTable::find(std::string_view name) const {
    auto it = entries_.find(std::string(name));
    return it == entries_.end() ? nullptr : &it->second;
}

// The order is the hash map's, so it is unspecified.
std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries_) out.push_back(name);
    return out;
}

std::string command_not_found(std::string_view name) {
    // The whole name, NUL and line breaks included, on one line that no C string cuts short.
    return "Command " + log::escape_controls(name) + " not found";
}

// Needs a request with both app and reply set. The result is also turned into JSON text inside the
// guard, so an exception thrown there is answered like one from the handler.
void run_command(const CommandTable::Entry& entry, Request& request) {
    auto reply = request.reply;
    answer_guarded(*reply, [&] {
        Call call(request);
        CallResult result = entry.handler(call);
        if (result) {
            reply->resolve(compact(*result));
        } else if (auto* refusal = std::get_if<ArgRefusal>(&result.error())) {
            // A refusal's text goes out as it is; an AppError goes through command_error_reply.
            reply->reject(std::move(refusal->text));
        } else {
            reply->reject(command_error_reply(std::get<AppError>(std::move(result.error()))));
        }
    }, entry.location);
}

// If the work had already answered before it threw, this rejection is dropped, as a Reply keeps
// its first answer. `what` stays empty when the exception gave no text.
void answer_guarded(Reply& reply, const std::function<void()>& work, std::string_view location) {
    std::optional<std::string> what;
    if (run_guarded(work, location, &what)) return;
    reply.reject(command_error_reply(AppError::message(what ? "error interno: " + *what : "error interno")));
}

bool invoke_dispatcher(const CommandTable& table, Request request, Executor& command_thread, Executor& tasks) {
    const auto* entry = table.find(request.command);
    // Nothing has been answered at this point, and the request was taken by value: the caller
    // needs its own hold on the reply to answer with.
    if (!entry) return false;
    // Shared ownership keeps the request alive until the job has run, because the Call only refers
    // to it, and lets copies of the job share one payload.
    auto shared = std::make_shared<Request>(std::move(request));
    auto job = [entry, shared] { run_command(*entry, *shared); };
    (entry->runs == Runs::Main ? command_thread : tasks).post(std::move(job));
    return true;
}

}  // namespace orlenta
