/*
 * Formats log records, hides registered secrets in their messages and writes them to standard
 * output and to a live file that is moved aside by size. The clock, console switch, secrets and
 * live file are globals behind one mutex: the public functions that touch them take it, and the
 * internal helpers expect it to be held already. A record is formatted once, printed, then
 * appended to the file, which may first be renamed to a dated name after old dated files are
 * pruned. Faults of the log itself go straight to standard error, since logging them would lock
 * the mutex again. Without a successful start, records reach standard output only.
 */
#include "base/log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <vector>

#include "base/file_paths.hpp"

namespace orlenta::log {
namespace fs = std::filesystem;
namespace {

const char* level_name(Level level) {
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    return "INFO";
}

std::int64_t system_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Stamps and file names use UTC, so local clock changes never make them jump; gmtime_r fills the
// caller's own struct instead of a shared one.
std::tm utc(std::int64_t unix_seconds) {
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

// The facility's own error reporting.
void report(const std::string& what) {
    std::string line = "orlenta log: " + what + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The live file and the size the writer keeps for it.
struct LiveFile {
    fs::path dir;
    // No destructor closes this descriptor, so copying or moving a LiveFile leaves it open and
    // close() must be called explicitly. -1 means closed.
    int fd = -1;
    // Counted here after each write, so the size limit needs no system call per record.
    std::uint64_t size = 0;

    fs::path path() const { return dir / kLiveFileName; }

    bool open() {
        // O_APPEND puts each write at the current end of the file. The mode given here applies
        // only to a file being created, so fchmod follows for one that exists.
        fd = ::open(path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::fchmod(fd, 0600);
        off_t end = ::lseek(fd, 0, SEEK_END);
        size = end < 0 ? 0 : static_cast<std::uint64_t>(end);
        return true;
    }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

std::mutex g_mutex;
std::function<std::int64_t()> g_clock;
bool g_console = true;
std::optional<LiveFile> g_file;
std::vector<std::string> g_secrets;

// Runs with g_mutex held: a clock function that writes a record or calls set_clock would lock the
// same mutex twice.
std::int64_t now_seconds() { return g_clock ? g_clock() : system_seconds(); }

constexpr std::string_view kHiddenSecret = "…";
// A cut record ending in fewer first characters of a secret than this keeps them: they give
// away too little of it to matter.
constexpr std::size_t kShortestSecretPiece = 8;

std::string without_secrets(std::string_view message) {
    std::string out(message);
    for (const auto& secret : g_secrets) {
        // The search resumes after the inserted mark, so replaced text is not scanned again.
        // Secrets are never empty (add_secret refuses them), or this loop would match for ever.
        for (auto at = out.find(secret); at != std::string::npos; at = out.find(secret, at + kHiddenSecret.size()))
            out.replace(at, secret.size(), kHiddenSecret);
        // The longest piece is tried first so that the whole tail goes. With the 12-character
        // secret "abcdefghijkl" and a message ending in "abcdefghij", 11 fails, 10 matches and
        // those 10 are replaced. A secret of 8 characters or fewer has no piece long enough to
        // check.
        for (std::size_t piece = std::min(secret.size() - 1, out.size()); piece >= kShortestSecretPiece; --piece) {
            if (!out.ends_with(std::string_view(secret).substr(0, piece))) continue;
            out.replace(out.size() - piece, piece, kHiddenSecret);
            break;
        }
    }
    return out;
}

// Log files written before the folder was made private may be readable by anyone.
void make_files_private(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // is_regular_file follows links, and so does chmod; without the link check, a link here
        // would change the mode of a file elsewhere.
        if (it->is_regular_file(kind) && !it->is_symlink(kind) && it->path().filename().string().starts_with("orlenta"))
            ::chmod(it->path().c_str(), 0600);
    }
}

// A moved-aside file: "orlenta" "_" key ".log", a regular file, not the live one.
std::optional<std::string> moved_aside_key(const fs::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return std::nullopt;
    std::string name = entry.path().filename().string();
    constexpr std::string_view stem = "orlenta_";
    constexpr std::string_view ext = ".log";
    if (name.size() < stem.size() + ext.size() || !name.starts_with(stem) || !name.ends_with(ext))
        return std::nullopt;
    // "orlenta_2025-03-01_09-05-07.log" gives "2025-03-01_09-05-07". The live file's name has no
    // underscore and never gets this far.
    return name.substr(stem.size(), name.size() - stem.size() - ext.size());
}

// Deletes the oldest moved-aside files until `keep` remain; the first failed deletion stops it.
std::expected<void, std::string> prune(const fs::path& dir, std::size_t keep) {
    std::error_code ec;
    std::vector<std::pair<std::string, fs::path>> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto key = moved_aside_key(*it)) found.emplace_back(std::move(*key), it->path());
    }
    if (ec) return std::unexpected("no se pudo listar " + dir.string() + ": " + ec.message());
    // The dated keys are zero-padded and run from year to second, so text order is age order,
    // oldest first.
    std::sort(found.begin(), found.end());
    // Adding keep to i, instead of subtracting it from the size, avoids unsigned wraparound when
    // fewer files exist. With 7 found and keep 5, indexes 0 and 1 are deleted.
    for (std::size_t i = 0; i + keep < found.size(); ++i) {
        if (!fs::remove(found[i].second, ec) || ec)
            return std::unexpected("no se pudo borrar " + found[i].second.string() + ": " + ec.message());
    }
    return {};
}

// Closes the live file, renames it to its dated name and opens a new, empty one.
std::expected<void, std::string> move_aside(LiveFile& file) {
    file.close();
    std::error_code ec;
    std::expected<void, std::string> outcome;
    if (fs::exists(file.path(), ec)) {
        // Leaves room for the file about to be moved: 4 remain, and the rename makes 5. If pruning
        // fails, the live file keeps its name and goes on growing.
        outcome = prune(file.dir, kKeptFiles - 1);
        if (outcome) {
            fs::path target = file.dir / moved_aside_name(now_seconds());
            // Two moves in the same second produce the same name, and rename would silently
            // replace the earlier file.
            if (fs::exists(target, ec)) fs::rename(target, target.string() + ".bak", ec);
            if (!ec) fs::rename(file.path(), target, ec);
            if (ec) outcome = std::unexpected("no se pudo apartar " + file.path().string() + ": " + ec.message());
        }
    }
    // Reopened whatever happened above, so a failed prune or rename does not stop logging.
    if (!file.open()) {
        std::string why = std::strerror(errno);
        return std::unexpected("no se pudo abrir " + file.path().string() + ": " + why);
    }
    return outcome;
}

void write_to_file(LiveFile& file, const std::string& line) {
    // A descriptor lost in an earlier failed reopen is tried again with each record.
    if (file.fd < 0 && !file.open()) {
        report("no se pudo abrir " + file.path().string() + ": " + std::strerror(errno));
        return;
    }
    // At 1999950 bytes a line of 50 still fits exactly, while one of 80 moves the file aside
    // first. An empty file is never moved, so a record longer than the limit is written whole.
    if (file.size > 0 && file.size + line.size() > kMaxFileBytes) {
        // A failed move aside is reported; the record still goes into the live file when it is open.
        if (auto moved = move_aside(file); !moved) report(moved.error());
        if (file.fd < 0) return;
    }
    std::size_t done = 0;
    while (done < line.size()) {
        // write may take only part of the line, so the loop continues from what was accepted; an
        // interrupted call is simply repeated.
        ssize_t n = ::write(file.fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            report("no se pudo escribir en " + file.path().string() + ": " + std::strerror(errno));
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Counts the bytes that really reached the file, also after a failed write.
    file.size += done;
}

}  // namespace

std::string format_line(std::int64_t unix_seconds, std::string_view target, Level level, std::string_view message) {
    std::tm tm = utc(unix_seconds);
    char stamp[48];
    // tm_year counts from 1900 and tm_mon from 0.
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string line = stamp;
    line += '[';
    line += target;
    line += "][";
    line += level_name(level);
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

std::string moved_aside_name(std::int64_t unix_seconds) {
    std::tm tm = utc(unix_seconds);
    char name[64];
    std::snprintf(name, sizeof name, "orlenta_%04d-%02d-%02d_%02d-%02d-%02d.log", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return name;
}

std::expected<void, std::string> start(const fs::path& log_dir) {
    std::lock_guard lock(g_mutex);
    // A second start replaces the first. Until the new file is ready g_file stays empty, so a
    // failed start leaves no file logging.
    if (g_file) g_file->close();
    g_file.reset();
    if (auto made = files::ensure_private_folder(log_dir); !made)
        return std::unexpected("no se pudo crear la carpeta de registro " + log_dir.string() + ": " + made.error());
    make_files_private(log_dir);
    LiveFile file{log_dir};
    if (!file.open()) return std::unexpected("no se pudo abrir " + file.path().string() + ": " + std::strerror(errno));
    if (file.size >= kMaxFileBytes) {
        if (auto moved = move_aside(file); !moved) report(moved.error());
    }
    if (auto pruned = prune(log_dir, kKeptFiles); !pruned) report(pruned.error());
    g_file = std::move(file);
    return {};
}

void stop() {
    std::lock_guard lock(g_mutex);
    if (g_file) g_file->close();
    g_file.reset();
}

void write(Level level, std::string_view target, std::string_view message) {
    // Dropped before the lock is taken, so these levels cost almost nothing.
    if (level == Level::Debug || level == Level::Trace) return;
    std::lock_guard lock(g_mutex);
    auto line = g_secrets.empty() ? format_line(now_seconds(), target, level, message)
                                  : format_line(now_seconds(), target, level, without_secrets(message));
    if (g_console) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (g_file) write_to_file(*g_file, line);
}

void set_clock(std::function<std::int64_t()> clock) {
    std::lock_guard lock(g_mutex);
    g_clock = std::move(clock);
}

void add_secret(std::string secret) {
    if (secret.empty()) return;
    std::lock_guard lock(g_mutex);
    g_secrets.push_back(std::move(secret));
}

void remove_secret(std::string_view secret) {
    std::lock_guard lock(g_mutex);
    auto found = std::find(g_secrets.begin(), g_secrets.end(), secret);
    // Erases one entry only: a secret added twice stays hidden until it is removed twice.
    if (found != g_secrets.end()) g_secrets.erase(found);
}

void set_console(bool enabled) {
    std::lock_guard lock(g_mutex);
    g_console = enabled;
}

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned code) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\u{%x}", code);
        out += buffer;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') out += "\\n";
        else if (byte == '\r') out += "\\r";
        else if (byte == '\t') out += "\\t";
        else if (byte < 0x20 || byte == 0x7f) escape(byte);
        else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            escape(static_cast<unsigned char>(text[++i]));
        else out += static_cast<char>(byte);
    }
    return out;
}

}  // namespace orlenta::log
