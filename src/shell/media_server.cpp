#include "shell/media_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <glib-unix.h>
#include <libsoup/soup.h>

#include "base/file_paths.hpp"
#include "base/log.hpp"
#include "shell/asset_scope.hpp"
#include "shell/http_head.hpp"
#include "shell/schemes.hpp"

// A small HTTP/1.1 server on the socket calls and a GLib loop of its own. Each connection is a
// socket, the request head read so far (never more than the head limit) and the file it sends;
// a file goes from the page cache to the socket with sendfile, so an answer holds no buffer.

namespace orlenta::shell {
namespace {

// The most handed to the kernel in one call while a file streams.
constexpr std::size_t kSendBytes = 256 * 1024;
// How long the server stops accepting when the process has no descriptor left.
constexpr guint kAcceptPauseMs = 250;

// A version 4 UUID: 122 random bits from the system's generator.
std::string random_token() {
    gchar* uuid = g_uuid_string_random();
    std::string token(uuid);
    g_free(uuid);
    return token;
}

// Compares in a time that does not depend on where the texts differ.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The headers every answer carries, as header lines.
std::string common_header_lines() {
    SoupMessageHeaders* headers = new_asset_headers();
    std::string lines;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char *name = nullptr, *value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) lines += std::string(name) + ": " + value + "\r\n";
    soup_message_headers_unref(headers);
    return lines;
}

// What a request for a file of `size` bytes gets, by its Range header: the whole file (200), one
// range of it (206 with its Content-Range), or nothing (416 with the size in its Content-Range).
struct RangeAnswer {
    unsigned status = 200;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::string content_range;
};

RangeAnswer answer_range(const std::optional<std::string>& header, std::uint64_t size) {
    ByteRange range{0, size ? size - 1 : 0};
    RangeResult kind = header ? parse_range(*header, size, range) : RangeResult::Whole;
    switch (kind) {
    case RangeResult::Unsatisfiable: return {416, 0, 0, "bytes */" + std::to_string(size)};
    case RangeResult::Partial:
        return {206, range.first, range.last - range.first + 1,
                "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size)};
    case RangeResult::Whole: break;
    }
    return {200, 0, size, {}};
}

// One answer: its status, extra header lines, and the file bytes that follow the head.
struct Answer {
    unsigned status = 200;
    std::string headers;
    int file = -1;
    std::uint64_t first = 0;
    std::uint64_t length = 0;  // the Content-Length
    bool with_body = false;
};

Answer refusal(unsigned status, std::string headers = {}) { return {status, std::move(headers)}; }

enum class Phase { Waiting, Answering };

struct Connection {
    int socket = -1;
    Phase phase = Phase::Waiting;
    std::uint64_t waiting_since = 0;  // order in which connections began to wait for a request
    std::string received;             // request bytes not yet answered; at most the head limit
    std::string head_out;             // the answer's head, from `head_sent` on still to send
    std::size_t head_sent = 0;
    int file = -1;
    off_t offset = 0;
    std::uint64_t left = 0;  // file bytes still to send
    bool keep_alive = false;
    GSource* watch = nullptr;
    GSource* deadline = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        drop_source(watch);
        drop_source(deadline);
        close_file();
        if (socket >= 0) ::close(socket);
    }
    void close_file() {
        if (file >= 0) ::close(file);
        file = -1;
        left = 0;
    }
    static void drop_source(GSource*& source) {
        if (!source) return;
        g_source_destroy(source);
        g_source_unref(source);
        source = nullptr;
    }
};

}  // namespace

struct MediaServer::Impl {
    AssetRoots roots;
    MediaServerLimits limits;
    std::string token = random_token();
    std::string host;  // "127.0.0.1:<port>"
    std::string origin;
    std::string base;
    std::string common_headers = common_header_lines();
    int listener = -1;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GSource* accepting = nullptr;
    std::vector<std::unique_ptr<Connection>> connections;
    std::uint64_t waits = 0;
    std::thread thread;

    ~Impl();
    bool listen_on_loopback();
    void run();

    void watch_listener();
    void accept_all();
    void admit(int socket);
    void close_connection(Connection& connection);

    void wait_for_request(Connection& connection);
    void read_request(Connection& connection);
    void begin_answer(Connection& connection, Answer answer, bool keep_alive);
    void write_answer(Connection& connection);
    void watch(Connection& connection, GIOCondition condition);

    Answer answer(const std::optional<RequestHead>& head);
    Answer file_answer(const std::filesystem::path& path, const RequestHead& head);
};

MediaServer::Impl::~Impl() {
    if (thread.joinable()) {
        g_main_context_invoke(
            context, +[](gpointer data) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(data));
                return G_SOURCE_REMOVE;
            },
            loop);
        thread.join();
    }
    connections.clear();
    Connection::drop_source(accepting);
    if (listener >= 0) ::close(listener);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
}

// Binds 127.0.0.1 at a free port and sets the addresses, before any request can be answered.
bool MediaServer::Impl::listen_on_loopback() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 128) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        log::error("orlenta_lib::shell", std::string("no se pudo abrir el servidor de vídeo: ") + std::strerror(errno));
        return false;
    }
    host = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    origin = "http://" + host;
    base = origin + "/" + token + "/";
    return true;
}

void MediaServer::Impl::run() {
    // A client that goes away while a file streams must end that answer, not the program:
    // sendfile raises SIGPIPE, so this thread blocks it and gets EPIPE instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    g_main_context_push_thread_default(context);
    watch_listener();
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
}

void MediaServer::Impl::watch_listener() {
    accepting = g_unix_fd_source_new(listener, G_IO_IN);
    g_source_set_callback(
        accepting, G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
            static_cast<Impl*>(data)->accept_all();
            return G_SOURCE_CONTINUE;
        }),
        this, nullptr);
    g_source_attach(accepting, context);
}

void MediaServer::Impl::accept_all() {
    for (;;) {
        int socket = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket >= 0) {
            admit(socket);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // Out of descriptors or memory: a waiting connection would wake the loop again at once.
        Connection::drop_source(accepting);
        GSource* pause = g_timeout_source_new(kAcceptPauseMs);
        g_source_set_callback(
            pause, +[](gpointer data) -> gboolean {
                static_cast<Impl*>(data)->watch_listener();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(pause, context);
        g_source_unref(pause);
        return;
    }
}

void MediaServer::Impl::admit(int socket) {
    if (connections.size() >= limits.connections) {
        Connection* oldest = nullptr;
        for (auto& held : connections)
            if (held->phase == Phase::Waiting && (!oldest || held->waiting_since < oldest->waiting_since))
                oldest = held.get();
        if (!oldest) {
            ::close(socket);
            return;
        }
        close_connection(*oldest);
    }
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    Connection& added = *connection;
    connections.push_back(std::move(connection));
    wait_for_request(added);
}

void MediaServer::Impl::close_connection(Connection& connection) {
    std::erase_if(connections, [&](const auto& held) { return held.get() == &connection; });
}

void MediaServer::Impl::watch(Connection& connection, GIOCondition condition) {
    Connection::drop_source(connection.watch);
    connection.watch = g_unix_fd_source_new(connection.socket, condition);
    struct Target {
        Impl* server;
        Connection* connection;
    };
    g_source_set_callback(
        connection.watch, G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
            auto* target = static_cast<Target*>(data);
            if (target->connection->phase == Phase::Waiting) target->server->read_request(*target->connection);
            else target->server->write_answer(*target->connection);
            return G_SOURCE_CONTINUE;
        }),
        new Target{this, &connection}, +[](gpointer data) { delete static_cast<Target*>(data); });
    g_source_attach(connection.watch, context);
}

void MediaServer::Impl::wait_for_request(Connection& connection) {
    connection.phase = Phase::Waiting;
    connection.waiting_since = ++waits;
    Connection::drop_source(connection.deadline);
    connection.deadline = g_timeout_source_new(static_cast<guint>(limits.request_time.count()));
    struct Target {
        Impl* server;
        Connection* connection;
    };
    g_source_set_callback(
        connection.deadline, +[](gpointer data) -> gboolean {
            auto* target = static_cast<Target*>(data);
            target->server->close_connection(*target->connection);
            return G_SOURCE_REMOVE;
        },
        new Target{this, &connection}, +[](gpointer data) { delete static_cast<Target*>(data); });
    g_source_attach(connection.deadline, context);
    watch(connection, G_IO_IN);
    // A client may have sent its next request before this answer ended.
    if (request_head_end(connection.received) != std::string::npos) read_request(connection);
}

void MediaServer::Impl::read_request(Connection& connection) {
    std::string& received = connection.received;
    std::size_t end = request_head_end(received);
    while (end == std::string::npos) {
        std::size_t had = received.size();
        if (had >= limits.head_bytes) return begin_answer(connection, refusal(431), false);
        received.resize(limits.head_bytes);
        ssize_t got = ::recv(connection.socket, received.data() + had, limits.head_bytes - had, 0);
        received.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // The client has closed, or the connection failed.
        if (got <= 0) return close_connection(connection);
        end = request_head_end(received);
    }
    auto head = parse_request_head(std::string_view(received).substr(0, end));
    received.erase(0, end);
    Answer reply = answer(head);
    // A refusal ends the connection: whatever the client sent after it is never read.
    bool keep_alive = head && head->keep_alive && reply.status < 300;
    begin_answer(connection, std::move(reply), keep_alive);
}

Answer MediaServer::Impl::answer(const std::optional<RequestHead>& head) {
    if (!head) return refusal(400);
    bool get = head->method == "GET";
    if (!get && head->method != "HEAD") return refusal(405, "Allow: GET, HEAD\r\n");
    if (head->has_body) return refusal(413);
    if (head->host != host) return refusal(403);
    // "/<token>/<percent-encoded path>"; a wrong token looks like any unknown address.
    std::string_view rest = head->path;
    if (rest.size() < token.size() + 2 || rest[0] != '/' || !same_secret(rest.substr(1, token.size()), token) ||
        rest[token.size() + 1] != '/')
        return refusal(404);
    auto resolved = resolve_asset_request(rest.substr(token.size() + 1), roots());
    if (!resolved) {
        switch (resolved.error()) {
        case AssetRefusal::OutsideScope: return refusal(403);
        case AssetRefusal::BadPath: return refusal(400);
        case AssetRefusal::NotFound: return refusal(404);
        }
    }
    return file_answer(*resolved, *head);
}

Answer MediaServer::Impl::file_answer(const std::filesystem::path& path, const RequestHead& head) {
    // Opened without ever waiting: a pipe put in the scope is refused, not waited on.
    auto opened = files::open_regular_file(path);
    struct stat info {};
    if (!opened) return refusal(404);
    if (::fstat(*opened, &info) != 0) {
        ::close(*opened);
        return refusal(404);
    }
    RangeAnswer range = answer_range(head.range, static_cast<std::uint64_t>(info.st_size));
    if (range.status == 416) {
        ::close(*opened);
        return refusal(416, "Content-Range: " + range.content_range + "\r\n");
    }
    Answer reply{range.status, "Content-Type: " + mime_type_for(path.filename().string()) + "\r\n"};
    if (!range.content_range.empty()) reply.headers += "Content-Range: " + range.content_range + "\r\n";
    reply.file = *opened;
    reply.first = range.first;
    reply.length = range.count;
    reply.with_body = head.method == "GET";
    return reply;
}

void MediaServer::Impl::begin_answer(Connection& connection, Answer answer, bool keep_alive) {
    Connection::drop_source(connection.deadline);
    connection.phase = Phase::Answering;
    connection.keep_alive = keep_alive;
    connection.head_out = status_line(answer.status) + common_headers + answer.headers +
                          "Content-Length: " + std::to_string(answer.length) + "\r\n" +
                          (keep_alive ? "" : "Connection: close\r\n") + "\r\n";
    connection.head_sent = 0;
    connection.file = answer.file;
    connection.offset = static_cast<off_t>(answer.first);
    connection.left = answer.with_body ? answer.length : 0;
    watch(connection, G_IO_OUT);
    write_answer(connection);
}

void MediaServer::Impl::write_answer(Connection& connection) {
    while (connection.head_sent < connection.head_out.size()) {
        ssize_t sent = ::send(connection.socket, connection.head_out.data() + connection.head_sent,
                              connection.head_out.size() - connection.head_sent, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (sent <= 0) return close_connection(connection);
        connection.head_sent += static_cast<std::size_t>(sent);
    }
    while (connection.left > 0) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(connection.left, kSendBytes));
        ssize_t sent = ::sendfile(connection.socket, connection.file, &connection.offset, want);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // The client went away, or the file shrank under us: the answer cannot be finished.
        if (sent <= 0) return close_connection(connection);
        connection.left -= static_cast<std::uint64_t>(sent);
    }
    connection.close_file();
    if (!connection.keep_alive) return close_connection(connection);
    wait_for_request(connection);
}

MediaServer::MediaServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<MediaServer> MediaServer::start(AssetRoots roots, MediaServerLimits limits) {
    auto impl = std::make_unique<Impl>();
    impl->roots = std::move(roots);
    impl->limits = limits;
    if (!impl->listen_on_loopback()) return nullptr;
    log::add_secret(impl->token);
    impl->thread = std::thread([raw = impl.get()] { raw->run(); });
    return std::unique_ptr<MediaServer>(new MediaServer(std::move(impl)));
}

MediaServer::~MediaServer() {
    std::string token = impl_->token;
    impl_.reset();
    log::remove_secret(token);
}

const std::string& MediaServer::origin() const { return impl_->origin; }
const std::string& MediaServer::base() const { return impl_->base; }

std::string with_media_source(std::string_view csp, std::string_view origin) {
    std::string policy(csp);
    auto at = policy.find("media-src");
    if (at == std::string::npos) return policy + "; media-src 'self' " + std::string(origin);
    auto end = policy.find(';', at);
    policy.insert(end == std::string::npos ? policy.size() : end, " " + std::string(origin));
    return policy;
}

}  // namespace orlenta::shell
