/*
 * Exercises the SQLite wrapper on in-memory databases: the statement cache finds a statement by
 * its SQL text, and the Transaction and Savepoint guards undo work that was not committed or
 * released. The tests create table t first, because count_rows and the inserts depend on it. After
 * a guard ends, sqlite3_get_autocommit tells whether a transaction is still open, and the row
 * count tells what survived.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/sqlite.hpp"

namespace orlenta::db {
namespace {

// An aggregate without GROUP BY gives one row even when t is empty, so step must report a row
// here.
std::int64_t count_rows(Connection& conn) {
    auto stmt = conn.prepare("SELECT count(*) FROM t").value();
    EXPECT_TRUE(stmt.step().value());
    return stmt.int64(0);
}

TEST(StatementCache, KeyedByTheTextNotItsAddress) {
    auto conn = Connection::open_memory().value();
    ASSERT_TRUE(conn.exec("CREATE TABLE t (x INTEGER)"));
    const Statement* first = nullptr;
    {
        auto lease = conn.cached(std::string("SELECT count(*) FROM t"));  // a temporary, gone after this line
        ASSERT_TRUE(lease);
        // This pointer outlives the lease, so reading through it later depends on the cache
        // keeping the statement alive.
        first = lease->get();
        ASSERT_TRUE((*lease)->step().value());
        // A statement stepped to a row stays busy until it is reset, which gives the check after
        // the block something to detect.
        EXPECT_TRUE(sqlite3_stmt_busy((*lease)->handle()));
    }
    // The lease reset it; the same text from another buffer finds the same statement.
    EXPECT_FALSE(sqlite3_stmt_busy(first->handle()));
    std::string again = "SELECT count(*) FROM ";
    again += "t";
    auto lease = conn.cached(again);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->get(), first);
    auto other = conn.cached("SELECT x FROM t");
    ASSERT_TRUE(other);
    EXPECT_NE(other->get(), first);
}

TEST(Transaction, CommitsOrRollsBackWhenItEnds) {
    auto conn = Connection::open_memory().value();
    ASSERT_TRUE(conn.exec("CREATE TABLE t (x INTEGER)"));
    {
        auto transaction = Transaction::begin(conn).value();
        ASSERT_TRUE(conn.exec("INSERT INTO t VALUES (1)"));
    }
    EXPECT_EQ(count_rows(conn), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(conn.handle()));
    {
        auto transaction = Transaction::begin(conn).value();
        ASSERT_TRUE(conn.exec("INSERT INTO t VALUES (1)"));
        ASSERT_TRUE(transaction.commit());
    }
    EXPECT_EQ(count_rows(conn), 1);
    // A second one cannot start inside the first; the first still ends cleanly.
    auto outer = Transaction::begin(conn).value();
    EXPECT_FALSE(Transaction::begin(conn));
    ASSERT_TRUE(outer.commit());
    EXPECT_TRUE(sqlite3_get_autocommit(conn.handle()));
}

TEST(Savepoint, RollsBackOnlyItsOwnWork) {
    auto conn = Connection::open_memory().value();
    ASSERT_TRUE(conn.exec("CREATE TABLE t (x INTEGER)"));
    auto transaction = Transaction::begin(conn).value();
    // Rows 1 and 2 are undone and row 3 is released into the outer transaction, so one row is left
    // after the commit.
    for (int x = 1; x <= 3; ++x) {
        auto savepoint = Savepoint::open(conn).value();
        ASSERT_TRUE(conn.exec("INSERT INTO t VALUES (" + std::to_string(x) + ")"));
        if (x == 2) ASSERT_TRUE(savepoint.roll_back());
        else if (x == 3) ASSERT_TRUE(savepoint.release());
        // x == 1 ends without a release: rolled back as well.
    }
    ASSERT_TRUE(transaction.commit());
    EXPECT_EQ(count_rows(conn), 1);
    EXPECT_TRUE(sqlite3_get_autocommit(conn.handle()));
}

}  // namespace
}  // namespace orlenta::db
