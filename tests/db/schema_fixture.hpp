#pragma once
// Databases built from the schema steps, for tests of the schema and the migrations.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/schema.hpp"
#include "db/sqlite.hpp"

namespace orlenta::db::testing {

// An in-memory database with foreign keys on, at `version` (0 to 7), built step by step.
inline Connection memory_at(int version) {
    auto conn = Connection::open_memory();
    EXPECT_TRUE(conn.has_value());
    EXPECT_TRUE(conn->exec("PRAGMA foreign_keys = ON;").has_value());
    for (int step = 1; step <= version; ++step) {
        auto r = apply_schema_step(*conn, step);
        EXPECT_TRUE(r.has_value()) << "step " << step << ": " << (r ? "" : r.error().message);
    }
    return std::move(*conn);
}

// Runs SQL that must succeed.
inline void exec_ok(Connection& conn, const std::string& sql) {
    auto r = conn.exec(sql);
    ASSERT_TRUE(r.has_value()) << sql << ": " << r.error().message;
}

// The first column of the first row as an integer.
inline std::int64_t scalar(Connection& conn, const std::string& sql) {
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt.has_value()) << sql << ": " << (stmt ? "" : stmt.error().message);
    if (!stmt) return -1;
    auto row = stmt->step();
    EXPECT_TRUE(row && *row) << sql;
    return stmt->int64(0);
}

// Every row of a query, its columns joined by "|", NULL written as "NULL".
inline std::vector<std::string> rows(Connection& conn, const std::string& sql) {
    std::vector<std::string> out;
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt.has_value()) << sql << ": " << (stmt ? "" : stmt.error().message);
    if (!stmt) return out;
    while (true) {
        auto row = stmt->step();
        if (!row || !*row) break;
        std::string line;
        for (int c = 0; c < stmt->column_count(); ++c) {
            if (c) line += "|";
            line += stmt->is_null(c) ? "NULL" : stmt->text(c);
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace orlenta::db::testing
