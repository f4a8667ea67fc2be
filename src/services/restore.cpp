#include "services/restore.hpp"

#include <utility>
#include <vector>

#include "base/log.hpp"

namespace orlenta::backup {
namespace fs = std::filesystem;
namespace {

constexpr const char* kRestoredNames[] = {"orlenta.db", "orlenta.db-wal", "orlenta.db-shm", "media", "church"};

BackupError io_error(const std::error_code& ec) { return {BackupError::Kind::Io, ec.message()}; }

// Renames done so far, so that a failure can put everything back.
class Moves {
public:
    std::expected<void, BackupError> move(const fs::path& from, const fs::path& to) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(from, ec))) return {};
        fs::rename(from, to, ec);
        if (ec) return std::unexpected(io_error(ec));
        done_.emplace_back(from, to);
        return {};
    }
    void undo() {
        std::error_code ec;
        for (auto it = done_.rbegin(); it != done_.rend(); ++it) fs::rename(it->second, it->first, ec);
        done_.clear();
    }

private:
    std::vector<std::pair<fs::path, fs::path>> done_;
};

std::expected<void, BackupError> swap_in(const fs::path& data_dir, const fs::path& pending) {
    fs::path aside = data_dir / "pre-restore";
    std::error_code ec;
    fs::remove_all(aside, ec);
    if (!ec) fs::create_directories(aside, ec);
    if (ec) return std::unexpected(io_error(ec));
    Moves moves;
    for (const char* name : kRestoredNames) {
        if (auto moved = moves.move(data_dir / name, aside / name); !moved) {
            moves.undo();
            return moved;
        }
    }
    for (const char* name : kRestoredNames) {
        if (auto moved = moves.move(pending / name, data_dir / name); !moved) {
            moves.undo();
            return moved;
        }
    }
    return {};
}

}  // namespace

std::expected<bool, BackupError> apply_pending_restore(const fs::path& data_dir) {
    fs::path pending = data_dir / "restore-pending";
    std::error_code ec;
    if (!fs::is_directory(pending, ec)) return false;
    bool staged = fs::exists(pending / "orlenta.db", ec);
    if (staged) {
        if (auto swapped = swap_in(data_dir, pending); !swapped) return std::unexpected(swapped.error());
    }
    // The restore is in place (or there was none): a folder left behind is only noted.
    fs::remove_all(pending, ec);
    if (ec) log::warn("orlenta_lib::backup", "no se pudo borrar la carpeta restore-pending: " + ec.message());
    return staged;
}

}  // namespace orlenta::backup
