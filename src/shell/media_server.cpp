#include "shell/media_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <glib-unix.h>
#include <libsoup/soup.h>

#include "base/fatal_signal.hpp"
#include "base/log.hpp"
#include "shell/http_head.hpp"
#include "shell/media_answer.hpp"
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

// What a connection's sources call back with.
struct ConnectionRef {
    MediaServer::Impl* server;
    Connection* connection;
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
    void begin_answer(Connection& connection, MediaAnswer answer, bool keep_alive);
    void write_answer(Connection& connection);
    void watch(Connection& connection, GIOCondition condition);
    void arm_deadline(Connection& connection);
};

MediaServer::Impl::~Impl() {
    if (thread.joinable()) {
        // A source rather than an invoke: it also ends a loop that has not started running yet.
        GSource* stop = g_idle_source_new();
        g_source_set_callback(
            stop, +[](gpointer data) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(data));
                return G_SOURCE_REMOVE;
            },
            loop, nullptr);
        g_source_attach(stop, context);
        g_source_unref(stop);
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
    log::ThreadSignalStack signal_stack;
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
    // Small answers go out at once, not after the client's delayed acknowledgement.
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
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
    g_source_set_callback(
        connection.watch, G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
            auto* ref = static_cast<ConnectionRef*>(data);
            if (ref->connection->phase == Phase::Waiting) ref->server->read_request(*ref->connection);
            else ref->server->write_answer(*ref->connection);
            return G_SOURCE_CONTINUE;
        }),
        new ConnectionRef{this, &connection}, +[](gpointer data) { delete static_cast<ConnectionRef*>(data); });
    g_source_attach(connection.watch, context);
}

void MediaServer::Impl::arm_deadline(Connection& connection) {
    Connection::drop_source(connection.deadline);
    connection.deadline = g_timeout_source_new(static_cast<guint>(limits.request_time.count()));
    g_source_set_callback(
        connection.deadline, +[](gpointer data) -> gboolean {
            auto* ref = static_cast<ConnectionRef*>(data);
            ref->server->close_connection(*ref->connection);
            return G_SOURCE_REMOVE;
        },
        new ConnectionRef{this, &connection}, +[](gpointer data) { delete static_cast<ConnectionRef*>(data); });
    g_source_attach(connection.deadline, context);
}

void MediaServer::Impl::wait_for_request(Connection& connection) {
    connection.phase = Phase::Waiting;
    connection.waiting_since = ++waits;
    arm_deadline(connection);
    watch(connection, G_IO_IN);
    // A client may have sent its next request before this answer ended.
    if (request_head_end(connection.received) != std::string::npos) read_request(connection);
}

void MediaServer::Impl::read_request(Connection& connection) {
    std::string& received = connection.received;
    std::size_t end = request_head_end(received);
    while (end == std::string::npos) {
        std::size_t had = received.size();
        if (had >= limits.head_bytes) return begin_answer(connection, {431}, false);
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
    MediaAnswer reply = answer_media_request(head, host, token, roots());
    // A refusal ends the connection: whatever the client sent after it is never read.
    bool keep_alive = head && head->keep_alive && reply.status < 300;
    begin_answer(connection, std::move(reply), keep_alive);
}

void MediaServer::Impl::begin_answer(Connection& connection, MediaAnswer answer, bool keep_alive) {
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
        // With a body to follow, the head waits to share a packet with it.
        int more = connection.left > 0 ? MSG_MORE : 0;
        ssize_t sent = ::send(connection.socket, connection.head_out.data() + connection.head_sent,
                              connection.head_out.size() - connection.head_sent, MSG_NOSIGNAL | more);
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
