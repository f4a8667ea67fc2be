/*
 * Checks that closing both connections of an AppState folds the write-ahead log into the database
 * file and removes it.
 */
#include <gtest/gtest.h>

#include "core/app_state.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

TEST(AppState, ClosingTheConnectionsCheckpointsTheWriteAheadLog) {
    testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    AppState state;
    **lock_state(state.db) = std::move(*db::open_database(path));
    **lock_state(state.read_db) = std::move(*db::open_read_connection(path));
    ASSERT_TRUE(with_main_connection(state, [](db::Connection& conn) -> AppResult<void> {
        if (!conn.exec("INSERT INTO app_settings (key, value) VALUES ('shortcuts', '{}')"))
            return std::unexpected(AppError::message("insert"));
        return {};
    }));
    // The log must exist while the connections are open, or its absence later would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(path.string() + "-wal"));

    close_connections(state);
    EXPECT_FALSE(**lock_state(state.db));
    EXPECT_FALSE(**lock_state(state.read_db));
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
    // Reading the row back through a new connection shows that the insert reached the main file
    // and was not lost with the log.
    auto again = db::open_read_connection(path);
    ASSERT_TRUE(again);
    auto stmt = again->prepare("SELECT count(*) FROM app_settings");
    ASSERT_TRUE(stmt && *stmt->step());
    EXPECT_EQ(stmt->int64(0), 1);
}

}  // namespace
}  // namespace orlenta
