#include "shell/media_server.hpp"

#include <future>
#include <thread>

#include <libsoup/soup.h>

#include "base/fatal_signal.hpp"
#include "base/log.hpp"
#include "shell/asset_scope.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/schemes.hpp"

namespace orlenta::shell {
namespace {

// What the server writes at a time while it streams a file.
constexpr gsize kChunkBytes = 64 * 1024;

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

// One file answer in progress: the open file and the bytes still to send.
struct Stream {
    GFileInputStream* file = nullptr;
    std::uint64_t left = 0;
    ~Stream() {
        if (file) g_object_unref(file);
    }
};

void write_next_chunk(SoupServerMessage* message, gpointer data) {
    auto* stream = static_cast<Stream*>(data);
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    if (stream->left == 0) {
        soup_message_body_complete(body);
        return;
    }
    gsize want = static_cast<gsize>(std::min<std::uint64_t>(stream->left, kChunkBytes));
    GBytes* chunk = g_input_stream_read_bytes(G_INPUT_STREAM(stream->file), want, nullptr, nullptr);
    gsize got = chunk ? g_bytes_get_size(chunk) : 0;
    if (got == 0) {
        // The file shrank or failed under us: end here; the client sees a short answer.
        if (chunk) g_bytes_unref(chunk);
        stream->left = 0;
        soup_message_body_complete(body);
        return;
    }
    stream->left -= got;
    soup_message_body_append_bytes(body, chunk);
    g_bytes_unref(chunk);
}

void copy_header(const char* name, const char* value, gpointer into) {
    soup_message_headers_append(static_cast<SoupMessageHeaders*>(into), name, value);
}

}  // namespace

struct MediaServer::Impl {
    AssetRoots roots;
    std::string token = random_token();
    std::string host;  // "127.0.0.1:<port>"
    std::string origin;
    std::string base;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;

    ~Impl() {
        g_main_context_invoke(
            context, +[](gpointer data) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(data));
                return G_SOURCE_REMOVE;
            },
            loop);
        if (thread.joinable()) thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    void answer(SoupServerMessage* message, const char* path);
    // The status with the headers every answer carries.
    void reply_status(SoupServerMessage* message, guint status) {
        SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
        SoupMessageHeaders* common = new_asset_headers();
        soup_message_headers_foreach(common, copy_header, response);
        soup_message_headers_unref(common);
        soup_server_message_set_status(message, status, nullptr);
    }
    void send_file(SoupServerMessage* message, const std::filesystem::path& file, bool with_body);
};

void MediaServer::Impl::answer(SoupServerMessage* message, const char* path) {
    const char* method = soup_server_message_get_method(message);
    bool get = method == SOUP_METHOD_GET;
    if (!get && method != SOUP_METHOD_HEAD) return reply_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED);
    const char* host_header = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Host");
    if (!host_header || host_header != host) return reply_status(message, SOUP_STATUS_FORBIDDEN);
    std::string_view rest = path ? path : "";
    // "/<token>/<percent-encoded path>"; a wrong token looks like any unknown address.
    if (rest.size() < token.size() + 2 || rest[0] != '/' || !same_secret(rest.substr(1, token.size()), token) ||
        rest[token.size() + 1] != '/')
        return reply_status(message, SOUP_STATUS_NOT_FOUND);
    auto resolved = resolve_asset_request(rest.substr(token.size() + 1), roots());
    if (!resolved) {
        switch (resolved.error()) {
        case AssetRefusal::OutsideScope: return reply_status(message, SOUP_STATUS_FORBIDDEN);
        case AssetRefusal::BadPath: return reply_status(message, SOUP_STATUS_BAD_REQUEST);
        case AssetRefusal::NotFound: return reply_status(message, SOUP_STATUS_NOT_FOUND);
        }
    }
    send_file(message, *resolved, get);
}

void MediaServer::Impl::send_file(SoupServerMessage* message, const std::filesystem::path& path, bool with_body) {
    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
    auto stream = std::make_unique<Stream>();
    stream->file = g_file_read(file.get(), nullptr, nullptr);
    std::error_code ec;
    std::uint64_t size = std::filesystem::file_size(path, ec);
    if (!stream->file || ec) return reply_status(message, SOUP_STATUS_NOT_FOUND);

    reply_status(message, SOUP_STATUS_OK);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Content-Type", mime_type_for(path.filename().string()).c_str());
    const char* range_header = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Range");
    ByteRange range{0, size ? size - 1 : 0};
    RangeResult kind = range_header ? parse_range(range_header, size, range) : RangeResult::Whole;
    if (kind == RangeResult::Unsatisfiable) {
        soup_message_headers_replace(headers, "Content-Range", ("bytes */" + std::to_string(size)).c_str());
        soup_server_message_set_status(message, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE, nullptr);
        return;
    }
    stream->left = size;
    if (kind == RangeResult::Partial) {
        stream->left = range.last - range.first + 1;
        std::string content_range = "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                                    std::to_string(size);
        soup_message_headers_replace(headers, "Content-Range", content_range.c_str());
        soup_server_message_set_status(message, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
        if (!g_seekable_seek(G_SEEKABLE(stream->file), static_cast<goffset>(range.first), G_SEEK_SET, nullptr, nullptr))
            return reply_status(message, SOUP_STATUS_NOT_FOUND);
    }
    soup_message_headers_set_content_length(headers, static_cast<goffset>(stream->left));
    if (!with_body) return;
    // The body goes out a chunk at a time as the previous one is written, and is not kept.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
    auto* raw = stream.release();
    g_signal_connect(message, "wrote-headers", G_CALLBACK(write_next_chunk), raw);
    g_signal_connect(message, "wrote-chunk", G_CALLBACK(write_next_chunk), raw);
    g_signal_connect_swapped(message, "finished", G_CALLBACK(+[](Stream* s) { delete s; }), raw);
}

MediaServer::MediaServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<MediaServer> MediaServer::start(AssetRoots roots) {
    auto impl = std::make_unique<Impl>();
    impl->roots = std::move(roots);
    impl->context = g_main_context_new();
    impl->loop = g_main_loop_new(impl->context, FALSE);
    std::promise<int> listening;
    auto port = listening.get_future();
    Impl* raw = impl.get();
    impl->thread = std::thread([raw, &listening] {
        log::ThreadSignalStack signal_stack;
        g_main_context_push_thread_default(raw->context);
        auto server = GObjectPtr<SoupServer>::adopt(soup_server_new(nullptr, nullptr));
        soup_server_add_handler(
            server.get(), nullptr,
            +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
                static_cast<Impl*>(data)->answer(message, path);
            },
            raw, nullptr);
        GError* error = nullptr;
        int bound = 0;
        if (soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            GSList* uris = soup_server_get_uris(server.get());
            if (uris) bound = g_uri_get_port(static_cast<GUri*>(uris->data));
            g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        } else {
            log::error("orlenta_lib::shell", std::string("no se pudo abrir el servidor de vídeo: ") + error->message);
            g_error_free(error);
        }
        listening.set_value(bound);
        if (bound > 0) g_main_loop_run(raw->loop);
        soup_server_disconnect(server.get());
        server.reset();
        g_main_context_pop_thread_default(raw->context);
    });
    int bound = port.get();
    if (bound <= 0) return nullptr;  // the thread has ended: the destructor joins it
    impl->host = "127.0.0.1:" + std::to_string(bound);
    impl->origin = "http://" + impl->host;
    impl->base = impl->origin + "/" + impl->token + "/";
    return std::unique_ptr<MediaServer>(new MediaServer(std::move(impl)));
}

MediaServer::~MediaServer() = default;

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
