/*
 * Answers the web views' requests for the two custom schemes. serve_app looks up embedded
 * resources, while serve_asset resolves a path against the current asset roots and sends the file
 * whole or one byte range of it. Both end in finish, directly or through finish_status for answers
 * without a body, and that call completes the request. The handlers receive the same
 * SchemeSettings pointer from register_schemes and read it anew on each request.
 */
#include "shell/schemes.hpp"

#include <algorithm>
#include <cstring>

#include <gio/gio.h>

#include "shell/asset_scope.hpp"
#include "shell/gobject_ptr.hpp"

namespace orlenta::shell {
namespace {

// A partial answer is read into memory; an open-ended range gets at most this much at a time.
constexpr std::uint64_t kMaxRangeBytes = 4 * 1024 * 1024;

// Ownership of `headers` passes to the response, so the caller must neither free nor change them
// afterwards. The stream stays the caller's reference; the response keeps one of its own. `length`
// is the body size announced to WebKit and has to match what the stream holds.
void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, int status, const char* reason,
            SoupMessageHeaders* headers, const std::string& content_type) {
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream, length));
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    if (!content_type.empty()) {
        webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
        soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Takes over the headers it is given, or makes an empty set when there are none. The body is an
// empty stream with length 0.
void finish_status(WebKitURISchemeRequest* request, int status, const char* reason, SoupMessageHeaders* headers = nullptr) {
    if (!headers) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    auto empty = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new());
    finish(request, empty.get(), 0, status, reason, headers, "text/plain");
}

void serve_app(WebKitURISchemeRequest* request, gpointer data) {
    const auto* settings = static_cast<const SchemeSettings*>(data);
    std::string host;
    std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/";
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!g_str_has_prefix(uri, "orlenta://app/") && std::strcmp(uri, "orlenta://app") != 0) {
        finish_status(request, 404, "Not Found");
        return;
    }
    if (path.empty() || path == "/") path = "/index.html";
    std::string resource = std::string(kResourcePrefix) + path;
    // Searches the resources registered in the process, not the disk. A hit returns a reference
    // that has to be released below.
    GBytes* bytes = g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) {
        finish_status(request, 404, "Not Found");
        return;
    }
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", settings->csp.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    gsize size = g_bytes_get_size(bytes);
    // The stream holds its own reference to the bytes, which is why ours can be dropped before the
    // answer is sent.
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    finish(request, stream.get(), static_cast<gint64>(size), 200, "OK", headers, mime_type_for(path));
}

}  // namespace

// The caller owns the result and normally gives it up by passing it to finish or finish_status.
SoupMessageHeaders* new_asset_headers() {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Content-Security-Policy", "sandbox; default-src 'none'; style-src 'unsafe-inline'");
    soup_message_headers_append(headers, "Accept-Ranges", "bytes");
    // Our pages may read local files with fetch, as they may show them.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
    // A page on kAppOrigin reads asset answers across origins, where script sees few headers
    // beyond those named here. Without Content-Range in the list, it could not tell which part of
    // a file it got.
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges, X-Content-Type-Options, Content-Security-Policy");
    return headers;
}

namespace {

// Checks run from cheap to costly: method, path and scope, opening the file, then the range.
// Refusals carry the asset headers too, since without the allowed origin a page's fetch would see
// a network error instead of the status.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    const auto* settings = static_cast<const SchemeSettings*>(data);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // A cross-origin fetch with a Range header may be preceded by this preflight question. It is
    // answered before the path is looked at, so it says nothing about whether the file exists.
    if (method && std::strcmp(method, "OPTIONS") == 0) {
        SoupMessageHeaders* headers = new_asset_headers();
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "GET, HEAD");
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Range");
        finish_status(request, 204, "No Content", headers);
        return;
    }
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // The roots are asked for on each request, so a change of scope counts from the next one.
    auto resolved = resolve_asset_request(raw_path ? raw_path : "", settings->asset_roots());
    if (!resolved) {
        switch (resolved.error()) {
        case AssetRefusal::OutsideScope: finish_status(request, 403, "Forbidden", new_asset_headers()); return;
        case AssetRefusal::BadPath: finish_status(request, 400, "Bad Request", new_asset_headers()); return;
        case AssetRefusal::NotFound: finish_status(request, 404, "Not Found", new_asset_headers()); return;
        }
    }
    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(resolved->c_str()));
    auto stream = GObjectPtr<GFileInputStream>::adopt(g_file_read(file.get(), nullptr, nullptr));
    if (!stream) {
        finish_status(request, 404, "Not Found", new_asset_headers());
        return;
    }
    std::error_code ec;
    std::uint64_t size = std::filesystem::file_size(*resolved, ec);
    std::string type = mime_type_for(resolved->filename().string());
    SoupMessageHeaders* headers = new_asset_headers();

    const char* range_header = nullptr;
    // A request without headers is treated as one without a range.
    if (SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request))
        range_header = soup_message_headers_get_one(request_headers, "Range");
    ByteRange range;
    RangeResult kind = range_header ? parse_range(range_header, size, range) : RangeResult::Whole;
    if (kind == RangeResult::Unsatisfiable) {
        std::string content_range = "bytes */" + std::to_string(size);
        soup_message_headers_append(headers, "Content-Range", content_range.c_str());
        finish_status(request, 416, "Range Not Satisfiable", headers);
        return;
    }
    if (kind == RangeResult::Whole) {
        // The file stream itself becomes the body, so a large file is not loaded into memory here.
        finish(request, G_INPUT_STREAM(stream.get()), static_cast<gint64>(size), 200, "OK", headers, type);
        return;
    }
    // Both ends of a range are inclusive, hence the -1 here and the +1 below. For "bytes=0-" on a
    // 10 MiB file, last drops from 10485759 to 4194303 and length is 4194304. Content-Range
    // reports the shortened range, so the client knows where to continue.
    range.last = std::min(range.last, range.first + kMaxRangeBytes - 1);
    gsize length = range.last - range.first + 1;
    auto* buffer = static_cast<guint8*>(g_malloc(length));
    gsize got = 0;
    // Reading succeeds even when the file ends early, with `got` below `length`. The last
    // comparison catches a file that shrank after its size was taken.
    bool ok = g_seekable_seek(G_SEEKABLE(stream.get()), static_cast<goffset>(range.first), G_SEEK_SET, nullptr, nullptr) &&
              g_input_stream_read_all(G_INPUT_STREAM(stream.get()), buffer, length, &got, nullptr, nullptr) &&
              got == length;
    stream.reset();
    if (!ok) {
        g_free(buffer);
        // The headers have not been handed over yet, so this answer can still use them.
        finish_status(request, 404, "Not Found", headers);
        return;
    }
    std::string content_range =
        "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size);
    soup_message_headers_append(headers, "Content-Range", content_range.c_str());
    // The bytes take over the buffer and free it with their last reference; it must not be freed
    // here as well.
    GBytes* bytes = g_bytes_new_take(buffer, length);
    auto memory = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    finish(request, memory.get(), static_cast<gint64>(length), 206, "Partial Content", headers, type);
}

}  // namespace

// The table is tried first, so the listed types do not depend on the system's MIME database.
// Matching is by the end of the lowercased name: "Clip.MP4" gives video/mp4.
std::string mime_type_for(const std::string& name) {
    static const std::pair<const char*, const char*> known[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".webp", "image/webp"},
        {".bmp", "image/bmp"}, {".ico", "image/x-icon"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
        {".ttf", "font/ttf"}, {".otf", "font/otf"}, {".mp4", "video/mp4"}, {".m4v", "video/mp4"},
        {".webm", "video/webm"}, {".mov", "video/quicktime"}, {".mkv", "video/x-matroska"},
        {".txt", "text/plain; charset=utf-8"}, {".wasm", "application/wasm"},
    };
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [ext, type] : known)
        if (lower.ends_with(ext)) return type;
    gboolean uncertain = FALSE;
    // Guesses from the name alone, as no file content is passed. An uncertain guess is dropped in
    // favour of application/octet-stream.
    gchar* guessed = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    std::string type = "application/octet-stream";
    if (guessed && !uncertain) {
        if (gchar* mime = g_content_type_get_mime_type(guessed)) {
            type = mime;
            g_free(mime);
        }
    }
    g_free(guessed);
    return type;
}

// Registering as secure keeps WebKit from treating these addresses as insecure content; CORS
// registration lets pages of one scheme fetch from the other. The null destroy notify leaves the
// settings with the caller, and the handlers cast the pointer back to const.
void register_schemes(WebKitWebContext* context, const SchemeSettings* settings) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const char* scheme : {"orlenta", "asset"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context, "orlenta", serve_app, const_cast<SchemeSettings*>(settings), nullptr);
    webkit_web_context_register_uri_scheme(context, "asset", serve_asset, const_cast<SchemeSettings*>(settings), nullptr);
}

}  // namespace orlenta::shell
