#include <gtest/gtest.h>

#include <fstream>

#include "services/restore.hpp"
#include "support/fake_app.hpp"
#include "support/plain_user.hpp"

namespace orlenta::backup {
namespace {
namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(ApplyPendingRestore, AStagedFolderLeftBehindIsNoFailedRestore) {
    testing::TempDir dir;
    fs::path data = dir.path() / "data";
    fs::create_directories(data / "restore-pending" / "bloqueada");
    std::ofstream(data / "orlenta.db") << "vieja";
    std::ofstream(data / "restore-pending" / "orlenta.db") << "restaurada";
    std::ofstream(data / "restore-pending" / "bloqueada" / "resto") << "x";
    // The folder's user may not delete inside "bloqueada", so the staged folder stays.
    if (geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            (void)!chown(entry.path().c_str(), 65534, 65534);
        (void)!chown(dir.path().c_str(), 65534, 65534);
    }
    fs::permissions(data / "restore-pending" / "bloqueada", fs::perms::owner_read | fs::perms::owner_exec);
    std::string outcome = testing::as_plain_user([&] {
        auto applied = apply_pending_restore(data);
        if (!applied) return "error: " + applied.error().detail;
        return std::string(*applied ? "applied" : "nothing");
    });
    fs::permissions(data / "restore-pending" / "bloqueada", fs::perms::owner_all);
    EXPECT_EQ(outcome, "applied");
    EXPECT_EQ(read_file(data / "orlenta.db"), "restaurada");
    EXPECT_EQ(read_file(data / "pre-restore" / "orlenta.db"), "vieja");
}

}  // namespace
}  // namespace orlenta::backup
