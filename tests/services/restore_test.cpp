/*
 * Checks how a restored backup replaces the live library, and how a damaged database is set aside.
 * Staging unpacks a backup into a pending folder, and the next start swaps that folder in and
 * keeps the previous library in another. The tests break this path at each step, by a rename that
 * fails or by killing a child process, and then look at the disk: a failure must leave the old
 * library whole, and an interrupted swap must finish with the new one.
 */
#include "services/restore.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services/backup.hpp"
#include "services/backup_fixtures.hpp"
#include "support/fake_app.hpp"
#include "support/plain_user.hpp"

namespace orlenta::backup {
namespace {
namespace fs = std::filesystem;
using testing::file_text;
using testing::put_file;

// Both constants have the shape library_at returns: the database marker, the files in sorted
// order, then the text of the log.
const std::string kOld = "viejo|church/logo.png|media/vieja.jpg|wal=registro";
// The log part is empty because the staged library brings none. The old log left beside the new
// database would show up here as "registro".
const std::string kNew = "nuevo|church/nuevo.png|media/nueva.jpg|wal=";

// Gives each test a live library with its log files and a complete staged one next to it.
class ApplyRestore : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path data = dir.path() / "data";
    // These folder names are fixed by the code under test and have to match it.
    fs::path pending = data / "restore-pending";
    fs::path aside = data / "pre-restore";

    // Some tests call this again inside their loops, so it first wipes whatever the previous round
    // left behind.
    void SetUp() override {
        fs::remove_all(data);
        put_file(data / "orlenta.db", "viejo");
        put_file(data / "orlenta.db-wal", "registro");
        put_file(data / "orlenta.db-shm", "memoria");
        put_file(data / "media" / "vieja.jpg", "v");
        put_file(data / "church" / "logo.png", "l");
        put_file(pending / "orlenta.db", "nuevo");
        put_file(pending / "media" / "nueva.jpg", "n");
        put_file(pending / "church" / "nuevo.png", "p");
    }

    // The library in place: its marker, its files, and the log beside it.
    std::string live_library() {
        return library_at(data);
    }
    // Sums up a library in one line of text, so a single comparison shows whether old and new
    // parts were mixed.
    static std::string library_at(const fs::path& data) {
        std::string out = file_text(data / "orlenta.db");
        // Most tests use plain words in place of a database, and these serve as the marker
        // directly. A real SQLite file starts with this header, and its marker is read from inside
        // instead.
        if (out.starts_with("SQLite format 3")) out = testing::library_marker(data / "orlenta.db");
        // Directory order is not defined, so the set sorts the names to keep the text comparable.
        std::set<std::string> files;
        for (const char* folder : {"media", "church"}) {
            // With an error code, a missing folder simply adds no files instead of throwing.
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(data / folder, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                if (it->is_regular_file()) files.insert(it->path().lexically_relative(data).generic_string());
        }
        for (const auto& f : files) out += "|" + f;
        return out + "|wal=" + file_text(data / "orlenta.db-wal");
    }
};

TEST_F(ApplyRestore, SwapsInTheStagedLibraryAndKeepsThePreviousOne) {
    auto applied = apply_pending_restore(data);
    ASSERT_TRUE(applied);
    // The outer result says whether anything failed, the inner value whether a swap took place.
    EXPECT_TRUE(*applied);
    EXPECT_EQ(live_library(), kNew);
    EXPECT_EQ(file_text(aside / "orlenta.db"), "viejo");
    EXPECT_EQ(file_text(aside / "orlenta.db-wal"), "registro");
    EXPECT_EQ(file_text(aside / "orlenta.db-shm"), "memoria");
    EXPECT_TRUE(fs::exists(aside / "media" / "vieja.jpg"));
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_FALSE(fs::exists(data / "restore-swap"));
    EXPECT_EQ(apply_pending_restore(data), false);  // nothing staged any more
}

TEST_F(ApplyRestore, WithoutAStagedDatabaseTheFolderIsClearedAndNothingMoves) {
    // The database is what makes a staged folder usable. Without it the answer is false, not an
    // error, and the media staged beside it are dropped.
    fs::remove(pending / "orlenta.db");
    EXPECT_EQ(apply_pending_restore(data), false);
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_EQ(live_library(), kOld);
    EXPECT_FALSE(fs::exists(aside));
}

TEST_F(ApplyRestore, AFailureAtAnyMoveIsUndoneMoveByMove) {
    // Five live entries and three staged ones: eight moves.
    for (int failing = 0; failing < 8; ++failing) {
        SetUp();
        int calls = 0;
        Renamer failing_rename = [&](const fs::path& from, const fs::path& to) {
            // Only one call fails, and it moves nothing. With failing at 3, calls 0 to 2 are real
            // moves, call 3 reports the error, and the renames that undo the first three go
            // through because the counter has passed 3.
            if (calls++ == failing) return std::make_error_code(std::errc::io_error);
            return plain_rename(from, to);
        };
        auto applied = apply_pending_restore(data, failing_rename);
        ASSERT_FALSE(applied) << failing;
        EXPECT_EQ(applied.error().detail, std::make_error_code(std::errc::io_error).message());
        EXPECT_EQ(live_library(), kOld) << "failing move " << failing;
        // Checked separately because the one-line summary leaves this file out.
        EXPECT_EQ(file_text(data / "orlenta.db-shm"), "memoria");
        EXPECT_EQ(file_text(pending / "orlenta.db"), "nuevo");
        EXPECT_TRUE(fs::exists(pending / "media" / "nueva.jpg"));
        // The folder itself may remain after an undo, but nothing of the live library may be left
        // in it.
        EXPECT_TRUE(fs::is_empty(aside));
        EXPECT_FALSE(fs::exists(data / "restore-swap"));
    }
}

TEST_F(ApplyRestore, ASecondRestoreReplacesTheFirstOnesPreviousLibrary) {
    // Stands for what an earlier restore kept. It must be gone afterwards, not mixed with the
    // library set aside now.
    put_file(aside / "de-antes.txt", "x");
    ASSERT_TRUE(apply_pending_restore(data));
    EXPECT_FALSE(fs::exists(aside / "de-antes.txt"));
}

// Runs `work` in a child process that kills itself at the chosen point; false when it did not get there.
bool run_killed(const std::function<void()>& work) {
    // The child works on a copy of the memory, so only its changes on disk reach the parent. That
    // is what a killed program leaves for its next start.
    pid_t child = fork();
    if (child == 0) {
        work();
        // Leaves without running destructors or exit handlers, so the child cannot delete the
        // temporary folder the parent still needs.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by another signal, such as a crash, does not count as the planned kill.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST_F(ApplyRestore, ASwapKilledAtAnyPointEndsWithTheNewLibraryAtTheNextStart) {
    // Values 0 to 7 die just before that move, and 8 dies after the last one. With 3, three moves
    // are on disk and the fourth never starts.
    for (int killed_at = 0; killed_at <= 8; ++killed_at) {
        SetUp();
        bool killed = run_killed([&] {
            int calls = 0;
            Renamer dying = [&](const fs::path& from, const fs::path& to) {
                if (calls == killed_at) raise(SIGKILL);
                auto ec = plain_rename(from, to);
                if (++calls == 8 && killed_at == 8) raise(SIGKILL);  // every move done, the plan not cleared
                return ec;
            };
            (void)apply_pending_restore(data, dying);
        });
        ASSERT_TRUE(killed) << killed_at;
        // The parent plays the next start, using the ordinary rename. It has to work out from the
        // disk alone how far the child got.
        auto applied = apply_pending_restore(data);
        ASSERT_TRUE(applied) << killed_at << ": " << format_backup_error(applied.error());
        EXPECT_TRUE(*applied);
        EXPECT_EQ(live_library(), kNew) << "killed at move " << killed_at;
        // The resumed swap must also keep the old library, including parts the child had moved
        // before it died.
        EXPECT_EQ(file_text(aside / "orlenta.db"), "viejo") << killed_at;
        EXPECT_TRUE(fs::exists(aside / "media" / "vieja.jpg")) << killed_at;
        EXPECT_FALSE(fs::exists(pending));
    }
}

TEST_F(ApplyRestore, AStagingKilledPartWayIsNeverApplied) {
    // A real backup of the new library, then a staging killed after each entry and after its checks.
    fs::path source = dir.path() / "fuente";
    // The staged files from the setup become the source of the backup, and the placeholder
    // database is then exchanged for a real one.
    fs::rename(pending, source);
    fs::remove(source / "orlenta.db");
    testing::make_library(source / "orlenta.db", "nuevo");
    AppState state;
    {
        // The connection is moved into the state under its lock for the backup, and dropped again
        // before the loop below forks. An SQLite connection must not be carried across a fork.
        auto conn = db::open_database(source / "orlenta.db");
        ASSERT_TRUE(conn);
        **lock_state(state.db) = std::move(*conn);
    }
    fs::path file = dir.path() / "respaldo.olbackup";
    ASSERT_TRUE(write_backup(state, {source, {}}, file, "1.0.0"));
    **lock_state(state.db) = std::nullopt;

    for (int killed_at = 0; killed_at <= 3; ++killed_at) {  // three entries, then the checks
        SetUp();
        // The setup stages a complete library, which would be applied and hide the result, so it
        // is removed first.
        fs::remove_all(pending);
        bool killed = run_killed([&] {
            int steps = 0;
            StageOptions options;
            options.on_step = [&](std::string_view) {
                // The counter runs before the comparison takes effect on the next step: with 1,
                // the first step passes and the second kills the child.
                if (steps++ == killed_at) raise(SIGKILL);
            };
            (void)stage_restore_files(file, data, options);
        });
        ASSERT_TRUE(killed) << killed_at;
        // A staging that was cut short counts as nothing staged, even when all entries were
        // unpacked and only the end was missing.
        EXPECT_EQ(apply_pending_restore(data), false) << killed_at;
        EXPECT_EQ(live_library(), kOld) << killed_at;
        // The start that refuses the unfinished staging also clears it away.
        EXPECT_FALSE(fs::exists(data / "restore-staging"));
    }
    // Not killed: the next start applies it whole.
    ASSERT_TRUE(stage_restore_files(file, data));
    // The live library is still the old one from the last round, since the refused starts left it
    // alone.
    EXPECT_EQ(apply_pending_restore(data), true);
    EXPECT_EQ(live_library(), kNew);
}

TEST(ApplyPendingRestore, AStagedFolderLeftBehindIsNoFailedRestore) {
    testing::TempDir dir;
    fs::path data = dir.path() / "data";
    fs::create_directories(data / "restore-pending" / "bloqueada");
    put_file(data / "orlenta.db", "vieja");
    put_file(data / "restore-pending" / "orlenta.db", "restaurada");
    put_file(data / "restore-pending" / "bloqueada" / "resto", "x");
    // The folder's user may not delete inside "bloqueada", so the staged folder stays.
    if (geteuid() == 0) {
        // Permission bits do not hold root back, so under root the tree is given to an
        // unprivileged user. The iterator does not visit the top folder itself, which is why that
        // one is changed separately.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            (void)!chown(entry.path().c_str(), 65534, 65534);
        (void)!chown(dir.path().c_str(), 65534, 65534);
    }
    // Without write permission the folder can be listed, but the file inside cannot be deleted.
    fs::permissions(data / "restore-pending" / "bloqueada", fs::perms::owner_read | fs::perms::owner_exec);
    // The outcome comes back as text, so an error, a swap and nothing to do stay distinguishable.
    std::string outcome = testing::as_plain_user([&] {
        auto applied = apply_pending_restore(data);
        if (!applied) return "error: " + applied.error().detail;
        return std::string(*applied ? "applied" : "nothing");
    });
    // Write permission is given back so that the temporary folder can be removed at the end.
    fs::permissions(data / "restore-pending" / "bloqueada", fs::perms::owner_all);
    // The library is already in place by the time the cleanup fails, so the restore still counts
    // as applied.
    EXPECT_EQ(outcome, "applied");
    EXPECT_EQ(file_text(data / "orlenta.db"), "restaurada");
    EXPECT_EQ(file_text(data / "pre-restore" / "orlenta.db"), "vieja");
}

TEST(StartFresh, SetsTheDatabaseFilesAsideUnderOneStamp) {
    testing::TempDir dir;
    EXPECT_TRUE(start_fresh(dir.path(), 1700000000));  // no database at all: nothing changes
    EXPECT_TRUE(fs::is_empty(dir.path()));

    put_file(dir.path() / "orlenta.db", "db");
    put_file(dir.path() / "media" / "a.jpg", "a");
    EXPECT_FALSE(has_set_aside_library(dir.path()));
    // The second argument becomes the stamp in the new file name. Only the database moves; the
    // media folder stays where it is.
    ASSERT_TRUE(start_fresh(dir.path(), 1700000000));
    EXPECT_TRUE(has_set_aside_library(dir.path()));  // its media stay for it
    EXPECT_EQ(file_text(dir.path() / "orlenta.corrupt-1700000000.db"), "db");
    EXPECT_FALSE(fs::exists(dir.path() / "orlenta.db"));
    EXPECT_TRUE(fs::exists(dir.path() / "media" / "a.jpg"));

    put_file(dir.path() / "orlenta.db", "db2");
    put_file(dir.path() / "orlenta.db-wal", "wal");
    put_file(dir.path() / "orlenta.db-shm", "shm");
    // A different stamp gives the second set its own names, apart from the first.
    ASSERT_TRUE(start_fresh(dir.path(), 1700000001));
    EXPECT_EQ(file_text(dir.path() / "orlenta.corrupt-1700000001.db"), "db2");
    // SQLite looks for the log under the database's full name plus "-wal", so the suffix has to
    // follow ".db" and the stamp has to be the same for the log to stay with its database.
    EXPECT_EQ(file_text(dir.path() / "orlenta.corrupt-1700000001.db-wal"), "wal");
    EXPECT_EQ(file_text(dir.path() / "orlenta.corrupt-1700000001.db-shm"), "shm");
}

}  // namespace
}  // namespace orlenta::backup
