/*
 * Turns a parsed request head into a status, header lines and an open file with the span of bytes
 * to send. Method, body, host and token are checked before the path is resolved, and the file is
 * opened last. A refusal carries no file. On success the open descriptor passes to the caller,
 * which has to close it.
 */
#include "shell/media_answer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "base/file_paths.hpp"
#include "shell/asset_scope.hpp"
#include "shell/schemes.hpp"

namespace orlenta::shell {
namespace {

// Compares in a time that does not depend on where the texts differ.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Gathers the differing bits of every byte with no early exit, so diff stays 0 only for equal
    // texts.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

MediaAnswer refusal(unsigned status, std::string headers = {}) { return {status, std::move(headers)}; }

MediaAnswer file_answer(const std::filesystem::path& path, const RequestHead& head) {
    // Opened without ever waiting: a pipe put in the scope is refused, not waited on.
    auto opened = files::open_regular_file(path);
    if (!opened) return refusal(404);
    // The size comes from the open descriptor, so it belongs to the file being sent even if the
    // path is replaced meanwhile.
    struct stat info {};
    if (::fstat(*opened, &info) != 0) {
        ::close(*opened);
        return refusal(404);
    }
    RangeAnswer range = answer_range(head.range, static_cast<std::uint64_t>(info.st_size));
    if (range.status == 416) {
        ::close(*opened);
        return refusal(416, "Content-Range: " + range.content_range + "\r\n");
    }
    MediaAnswer answer{range.status, "Content-Type: " + mime_type_for(path.filename().string()) + "\r\n"};
    if (!range.content_range.empty()) answer.headers += "Content-Range: " + range.content_range + "\r\n";
    answer.file = *opened;
    answer.first = range.first;
    answer.length = range.count;
    // For HEAD the length is still set, but no body follows.
    answer.with_body = head.method == "GET";
    return answer;
}

}  // namespace

RangeAnswer answer_range(const std::optional<std::string>& header, std::uint64_t size) {
    // An empty file has no last byte, and 0 - 1 would wrap to the largest 64-bit value.
    ByteRange range{0, size ? size - 1 : 0};
    RangeResult kind = header ? parse_range(*header, size, range) : RangeResult::Whole;
    switch (kind) {
    case RangeResult::Unsatisfiable: return {416, 0, 0, "bytes */" + std::to_string(size)};
    case RangeResult::Partial:
        // Both ends are inclusive: first 100 and last 199 of 1000 bytes give a count of 100 and
        // "bytes 100-199/1000".
        return {206, range.first, range.last - range.first + 1,
                "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size)};
    case RangeResult::Whole: break;
    }
    return {200, 0, size, {}};
}

MediaAnswer answer_media_request(const std::optional<RequestHead>& head, std::string_view host, std::string_view token,
                                 const std::vector<std::filesystem::path>& roots) {
    if (!head) return refusal(400);
    if (head->method != "GET" && head->method != "HEAD") return refusal(405, "Allow: GET, HEAD\r\n");
    if (head->has_body) return refusal(413);
    // The match includes the port. A web page that reaches this server through another host name
    // sends that name and gets 403.
    if (head->host != host) return refusal(403);
    // "/<token>/<percent-encoded path>"; a wrong token looks like any unknown address.
    std::string_view rest = head->path;
    // The size test comes first because it keeps the later indexes in range: a 36-character token
    // needs at least 38 characters, with the second slash at index 37.
    if (rest.size() < token.size() + 2 || rest[0] != '/' || !same_secret(rest.substr(1, token.size()), token) ||
        rest[token.size() + 1] != '/')
        return refusal(404);
    auto resolved = resolve_asset_request(rest.substr(token.size() + 1), roots);
    if (!resolved) {
        switch (resolved.error()) {
        case AssetRefusal::OutsideScope: return refusal(403);
        case AssetRefusal::BadPath: return refusal(400);
        case AssetRefusal::NotFound: return refusal(404);
        }
    }
    return file_answer(*resolved, *head);
}

}  // namespace orlenta::shell
