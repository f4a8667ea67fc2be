/*
 * Swaps a library staged by an earlier run into the data folder, or renames a damaged one out of
 * the way. A swap is a list of renames worked out up front: live entries go aside first, then
 * staged ones take their names. apply_pending_restore writes that list to disk before the first
 * rename and deletes it once the swap is complete or fully undone. A list found at start therefore
 * marks an unsettled swap, which is finished or undone before anything else happens. Moves are
 * recorded in the order made, so they can be reversed backwards.
 */
#include "services/restore.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/log.hpp"

namespace orlenta::backup {
namespace fs = std::filesystem;
namespace {

// "-wal" and "-shm" must leave together with their database, or SQLite would find the old log
// beside the restored file. A staged library has neither, hence the shorter list below.
constexpr const char* kLiveNames[] = {"orlenta.db", "orlenta.db-wal", "orlenta.db-shm", "media", "church"};
constexpr const char* kStagedNames[] = {"orlenta.db", "media", "church"};
constexpr const char* kPlanFile = "restore-swap";

BackupError io_error(const std::error_code& ec) { return {BackupError::Kind::Io, ec.message()}; }
BackupError io_error(int err) { return {BackupError::Kind::Io, std::strerror(err)}; }

// Looks at the entry itself, so a dangling link counts as present. An entry that cannot be
// examined counts as absent.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The live pass comes first because it frees the names the staged pass needs. Live "media" goes
// aside even when nothing staged replaces it: with a live database and "media" but only a staged
// database, the plan has three moves and the data folder ends up without "media".
std::vector<RestoreMove> planned_moves(const fs::path& data_dir, const fs::path& aside, const fs::path& pending) {
    std::vector<RestoreMove> plan;
    for (const char* name : kLiveNames)
        if (present(data_dir / name)) plan.push_back({data_dir / name, aside / name});
    for (const char* name : kStagedNames)
        if (present(pending / name)) plan.push_back({pending / name, data_dir / name});
    return plan;
}

std::expected<void, BackupError> perform(const std::vector<RestoreMove>& plan, std::vector<RestoreMove>& moves,
                                         const Renamer& rename) {
    for (const auto& move : plan) {
        if (auto ec = rename(move.from, move.to)) return std::unexpected(io_error(ec));
        // Recorded only after the rename succeeded, so on failure `moves` holds exactly what undo
        // has to reverse.
        moves.push_back(move);
    }
    return {};
}

// False when some move could not be put back.
bool undo(const std::vector<RestoreMove>& moves, const Renamer& rename) {
    bool all = true;
    // Backwards, because a staged entry must give up its name in the data folder before the live
    // one can return to it. A failed move does not stop the others.
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        std::error_code ec;
        fs::create_directories(it->from.parent_path(), ec);
        if (rename(it->to, it->from)) all = false;
    }
    return all;
}

// The plan, one move per line as "<from>\t<to>" relative to the data folder, written whole and
// flushed to disk before the first move, so that a crash mid-swap can be told and undone.
std::expected<void, BackupError> write_plan(const fs::path& data_dir, const std::vector<RestoreMove>& plan) {
    std::string text;
    for (const auto& move : plan)
        text += move.from.lexically_relative(data_dir).string() + "\t" + move.to.lexically_relative(data_dir).string() + "\n";
    // The plan gets its real name only after fsync, so recovery never reads a half-written one.
    fs::path temp = data_dir / (std::string(kPlanFile) + ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(io_error(errno));
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // Saved at once, since close may overwrite errno.
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(temp, data_dir / kPlanFile, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return std::unexpected(ok ? io_error(ec) : io_error(err));
    }
    // The new name is stored in the folder, which needs its own fsync to survive a power cut. This
    // is best effort: a failure here does not stop the restore.
    int dir = ::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::vector<RestoreMove> read_plan(const fs::path& data_dir) {
    std::ifstream in(data_dir / kPlanFile);
    std::vector<RestoreMove> plan;
    std::string line;
    while (std::getline(in, line)) {
        auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        plan.push_back({data_dir / line.substr(0, tab), data_dir / line.substr(tab + 1)});
    }
    return plan;
}

void remove_plan(const fs::path& data_dir) {
    std::error_code ec;
    fs::remove(data_dir / kPlanFile, ec);
}

// A move of the first pass is done when its target is in "pre-restore" (empty when the swap
// began); one of the second pass when its source has left "restore-pending".
bool move_done(const RestoreMove& move, const fs::path& pending) {
    bool second_pass = move.from.parent_path() == pending;
    return present(move.to) && (!second_pass || !present(move.from));
}

enum class Recovered { Nothing, Finished, Undone };

// The moves are made in plan order, so the done ones are a prefix of it.
std::expected<Recovered, BackupError> recover_unfinished_swap(const fs::path& data_dir, const fs::path& pending,
                                                             const Renamer& rename) {
    if (!present(data_dir / kPlanFile)) return Recovered::Nothing;
    auto plan = read_plan(data_dir);
    std::vector<RestoreMove> done;
    // Say the plan moves the database and "media" aside, then brings both in, and the program
    // ended after the third move. The staged "media" is not in place, so three moves count as done
    // and those three are undone.
    for (const auto& move : plan) {
        if (!move_done(move, pending)) break;
        done.push_back(move);
    }
    // Every move was made and only the plan file was left to remove, so the restored library
    // stays.
    if (done.size() == plan.size()) {
        remove_plan(data_dir);
        return Recovered::Finished;
    }
    if (!undo(done, rename))
        return std::unexpected(BackupError{BackupError::Kind::Message, "no se pudo deshacer una restauración interrumpida"});
    remove_plan(data_dir);
    return Recovered::Undone;
}

bool staged_database(const fs::path& pending) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(pending / "orlenta.db", ec));
}

}  // namespace

std::error_code plain_rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
}

// Makes the moves without a plan file and undoes nothing on failure; the caller has `moves` for
// that.
std::expected<void, BackupError> swap_restore_entries(const fs::path& data_dir, const fs::path& aside,
                                                      const fs::path& pending, std::vector<RestoreMove>& moves,
                                                      const Renamer& rename) {
    return perform(planned_moves(data_dir, aside, pending), moves, rename);
}

std::expected<bool, BackupError> apply_pending_restore(const fs::path& data_dir, const Renamer& rename) {
    fs::path pending = data_dir / "restore-pending";
    fs::path aside = data_dir / "pre-restore";
    std::error_code ec;
    auto recovered = recover_unfinished_swap(data_dir, pending, rename);
    if (!recovered) return std::unexpected(recovered.error());
    fs::remove_all(data_dir / "restore-staging", ec);  // a staging cut short is never applied
    // After Finished the staged database is already live and the folder holds only leftovers.
    // After Undone a staged database is back in place, so the same restore is tried again from the
    // beginning.
    if (*recovered == Recovered::Finished || !staged_database(pending)) {
        fs::remove_all(pending, ec);
        return *recovered == Recovered::Finished;
    }
    // Emptied only after recovery, which first moves back any live library still lying here.
    // move_done relies on this folder being empty when a swap begins.
    fs::remove_all(aside, ec);
    ec.clear();
    fs::create_directories(aside, ec);
    if (ec) return std::unexpected(io_error(ec));
    auto plan = planned_moves(data_dir, aside, pending);
    if (auto written = write_plan(data_dir, plan); !written) return std::unexpected(written.error());
    std::vector<RestoreMove> moves;
    if (auto swapped = perform(plan, moves, rename); !swapped) {
        // If something could not be put back, the plan file stays and the next start tries again.
        if (undo(moves, rename)) remove_plan(data_dir);
        return std::unexpected(swapped.error());
    }
    // If the program ends right after this, the next start finds no staged database and just
    // deletes the folder, so nothing is applied twice.
    remove_plan(data_dir);
    // The restore is in place: a folder left behind is only noted.
    fs::remove_all(pending, ec);
    if (ec) log::warn("orlenta_lib::backup", "no se pudo borrar la carpeta restore-pending: " + ec.message());
    return true;
}

constexpr std::string_view kSetAsidePrefix = "orlenta.corrupt-";

std::expected<void, BackupError> start_fresh(const fs::path& data_dir, std::uint64_t seconds) {
    static constexpr std::pair<const char*, const char*> kFiles[] = {
        {"orlenta.db", ".db"}, {"orlenta.db-wal", ".db-wal"}, {"orlenta.db-shm", ".db-shm"}};
    // One stem for all three keeps the "-wal" and "-shm" names matching their database, as SQLite
    // expects.
    std::string stem = std::string(kSetAsidePrefix) + std::to_string(seconds);
    for (const auto& [name, ending] : kFiles) {
        if (!present(data_dir / name)) continue;
        if (auto ec = plain_rename(data_dir / name, data_dir / (stem + ending))) return std::unexpected(io_error(ec));
    }
    return {};
}

bool has_set_aside_library(const fs::path& data_dir) {
    std::error_code ec;
    for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(kSetAsidePrefix)) return true;
    return false;
}

}  // namespace orlenta::backup
