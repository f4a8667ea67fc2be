#pragma once
// Reading the files of a song library: whole-file reads with a size cap, file stems as titles,
// and the two text encodings the readers accept.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/fatal_signal.hpp"

namespace orlenta::import_engine {

// No song file is anywhere near this; a larger one is refused rather than loaded.
inline constexpr std::uintmax_t kMaxSongFileBytes = 16u * 1024 * 1024;

// The whole file, or the system's error text (or the size refusal).
std::expected<std::string, std::string> read_song_file(const std::filesystem::path& path,
                                                       std::uintmax_t max_bytes = kMaxSongFileBytes);

// The file name without its last extension; a name whose only dot leads keeps it whole.
// Bytes that are not UTF-8 become U+FFFD.
std::string file_stem_text(const std::filesystem::path& path);
// The lower-cased extension without the dot, by the same rule; empty when there is none.
std::string lower_extension(const std::filesystem::path& path);

bool is_valid_utf8(std::string_view bytes);
// Each byte as its Windows-1252 character; the five unassigned bytes stay control characters.
std::string decode_windows_1252(std::string_view bytes);
void append_windows_1252(std::string& out, unsigned char byte);
// Invalid sequences become U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// Text from another program's file or database, checked at the door: kept when it is UTF-8,
// else read as Windows-1252, the encoding those programs wrote. No invalid UTF-8 gets past it.
std::string foreign_text(std::string bytes);

// The folder's own files whose lower-cased extension is one of `extensions`, in byte order of
// their paths. Entries that are folders or cannot be inspected are skipped.
std::expected<std::vector<std::filesystem::path>, std::string> list_files_with_extensions(
    const std::filesystem::path& folder, const std::vector<std::string_view>& extensions);

// read_one(path) for every path, on a few threads; the results keep the order of `paths`.
// read_one must not throw and must share nothing between calls.
template <class Result, class ReadOne>
std::vector<Result> read_files_in_parallel(const std::vector<std::filesystem::path>& paths, ReadOne read_one) {
    std::vector<Result> results(paths.size());
    std::size_t threads = std::min<std::size_t>({8, std::max(1u, std::thread::hardware_concurrency()), (paths.size() + 63) / 64});
    if (threads <= 1) {
        for (std::size_t i = 0; i < paths.size(); ++i) results[i] = read_one(paths[i]);
        return results;
    }
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            log::ThreadSignalStack signal_stack;
            for (std::size_t i = t; i < paths.size(); i += threads) results[i] = read_one(paths[i]);
        });
    return results;
}

}  // namespace orlenta::import_engine
