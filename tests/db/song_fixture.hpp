#pragma once
// A fresh library database in a temporary folder, and small helpers for song tests.
#include <gtest/gtest.h>

#include <string>

#include "db/database.hpp"
#include "db/sqlite.hpp"
#include "domain/song_records.hpp"
#include "support/fake_app.hpp"

namespace orlenta::testing {

class SongLibrary {
public:
    SongLibrary() {
        auto opened = db::open_database(path());
        if (!opened) throw std::runtime_error(opened.error().detail);
        conn = std::move(*opened);
    }
    std::filesystem::path path() const { return dir_.path() / "orlenta.db"; }

    // The first column of the first row as text ("NULL" for NULL).
    std::string scalar(const std::string& sql) {
        auto stmt = conn.prepare(sql);
        EXPECT_TRUE(stmt.has_value()) << sql;
        if (!stmt) return {};
        auto row = stmt->step();
        EXPECT_TRUE(row && *row) << sql;
        return stmt->is_null(0) ? "NULL" : stmt->text(0);
    }

    db::Connection conn;

private:
    TempDir dir_;
};

inline NewSong simple_song(std::string title, std::vector<LyricBlock> blocks = {{BlockKind::Verse, 1, {"Gracia"}}}) {
    NewSong song;
    song.title = std::move(title);
    song.blocks = std::move(blocks);
    return song;
}

}  // namespace orlenta::testing
