/*
 * Performs HTTPS requests with libcurl, collecting a small JSON body in memory or streaming a
 * package to disk. Each request builds a fresh handle, attaches a sink and a write callback, and
 * runs the transfer to its end on the calling thread. A callback stops the transfer by returning
 * fewer bytes than it was given, which libcurl reports only as a write error. The sink therefore
 * records the real cause, and it is looked at before the libcurl code.
 */
#include "services/updater/fetcher.hpp"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace orlenta::updater {
namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

// Gives an empty pointer when libcurl cannot make a handle, so callers must test it before setting
// options. libcurl copies string options, so the strings passed here need not outlive the call.
CurlPtr make_curl(const std::string& url, const std::string& user_agent,
                  const std::optional<std::filesystem::path>& ca_file) {
    static std::once_flag init;
    // Global setup must come before the first handle and run once per process; call_once makes
    // concurrent first callers wait for it.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlPtr curl(curl_easy_init());
    if (!curl) return curl;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects have their own protocol list; this one keeps an https address from leading to a
    // plain http one.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate's name match the host, on top of the chain check
    // above.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for timeouts, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    if (ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file->c_str());
    return curl;
}

long response_code(CURL* curl) {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string transfer_error(CURLcode code, const char* detail) {
    // The detail buffer starts zeroed, so an empty first character means libcurl added nothing to
    // its general message.
    return detail[0] ? std::string(curl_easy_strerror(code)) + ": " + detail : std::string(curl_easy_strerror(code));
}

bool is_redirect(long status) { return status >= 300 && status <= 399; }

struct JsonSink {
    CURL* curl;
    std::string body;
    bool too_large = false;
};

std::size_t write_json(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<JsonSink*>(user);
    std::size_t n = size * count;
    if (is_redirect(response_code(sink->curl))) return n;  // the body of a followed redirect
    // Checked before appending, so the body never grows past the cap: exactly 1048576 bytes pass,
    // one more ends the transfer.
    if (sink->body.size() + n > kMaxManifestBytes) {
        sink->too_large = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

// The handle, file and events are borrowed and must outlive the transfer. A non-empty failure is
// the message download returns.
struct FileSink {
    CURL* curl;
    std::FILE* file;
    std::uint64_t max_bytes;
    const DownloadEvents* events;
    std::uint64_t received = 0;
    bool started = false;
    std::string failure;

    // Runs once per download, before the first byte is written, or after the transfer when no body
    // came. With a cap of 100, an announced length of 101 sets failure and the started event is
    // not sent; an unknown length is -1 and is passed on as nullopt.
    void start() {
        started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0 && static_cast<std::uint64_t>(length) > max_bytes) {
            failure = "el paquete supera el tamaño permitido";
            return;
        }
        if (events->started) events->started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
    }
};

std::size_t write_file(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    std::size_t n = size * count;
    long status = response_code(sink->curl);
    if (is_redirect(status)) return n;  // the body of a followed redirect
    if (status < 200 || status > 299) return 0;  // reported from the status after the transfer
    if (!sink->started) sink->start();
    if (!sink->failure.empty()) return 0;
    // The announced length can be absent, so the bytes are counted too. With 90 received and a cap
    // of 100, a chunk of 20 is refused before any of it is written.
    if (sink->received + n > sink->max_bytes) {
        sink->failure = "el paquete supera el tamaño permitido";
        return 0;
    }
    if (std::fwrite(data, 1, n, sink->file) != n) {
        sink->failure = "no se pudo escribir el paquete descargado";
        return 0;
    }
    sink->received += n;
    // Reports the size of this chunk, not the running total.
    if (sink->events->progress) sink->events->progress(n);
    return n;
}

}  // namespace

CurlFetcher::CurlFetcher(std::string user_agent, std::optional<std::filesystem::path> ca_file)
    : user_agent_(std::move(user_agent)), ca_file_(std::move(ca_file)) {}

std::expected<HttpResponse, std::string> CurlFetcher::get_json(const std::string& url, std::chrono::milliseconds timeout) {
    auto curl = make_curl(url, user_agent_, ca_file_);
    if (!curl) return std::unexpected("no se pudo iniciar libcurl");
    // libcurl keeps only a pointer to this list, so it must stay alive until the transfer has
    // ended.
    std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, "Accept: application/json"));
    JsonSink sink{curl.get()};
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // Limits the whole request, not just the wait for a connection. The status is not judged here:
    // a 404 comes back as an ordinary response.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_json);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
    CURLcode code = curl_easy_perform(curl.get());
    if (sink.too_large) return std::unexpected("el manifiesto de actualización es demasiado grande");
    if (code != CURLE_OK) return std::unexpected(transfer_error(code, detail));
    return HttpResponse{response_code(curl.get()), std::move(sink.body)};
}

std::expected<void, std::string> CurlFetcher::download(const std::string& url, const std::filesystem::path& out,
                                                       std::uint64_t max_bytes, const DownloadEvents& events) {
    auto curl = make_curl(url, user_agent_, ca_file_);
    if (!curl) return std::unexpected("no se pudo iniciar libcurl");
    // The file is created or emptied before the request starts, so a failed download leaves it
    // behind, empty or partial. The "e" keeps the descriptor from passing to programs started
    // later.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(out.c_str(), "wbe"));
    if (!file) return std::unexpected("no se pudo crear el archivo del paquete");
    FileSink sink{curl.get(), file.get(), max_bytes, &events};
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_file);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
    // A stalled transfer ends after a minute without progress.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    CURLcode code = curl_easy_perform(curl.get());
    if (!sink.failure.empty()) return std::unexpected(sink.failure);
    long status = response_code(curl.get());
    // A 404 with a body ends as a write error because write_file returns 0, while one without a
    // body ends as CURLE_OK. Both are reported by their status here.
    if (code == CURLE_OK || code == CURLE_WRITE_ERROR) {
        if (status < 200 || status > 299) return std::unexpected("el servidor respondió " + std::to_string(status));
    }
    if (code != CURLE_OK) return std::unexpected(transfer_error(code, detail));
    // With an empty body write_file is not called, so the length check and the started event
    // happen here.
    if (!sink.started) sink.start();
    if (!sink.failure.empty()) return std::unexpected(sink.failure);
    // Buffered bytes may reach the disk only now, so a full disk can first show here; FileCloser
    // does not report a failed close.
    if (std::fflush(file.get()) != 0) return std::unexpected("no se pudo escribir el paquete descargado");
    return {};
}

}  // namespace orlenta::updater
