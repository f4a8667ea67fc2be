#pragma once
// The one comparison of importer results with the songs a library is known to hold, and where
// the shared sample files lie (tests skip when they are absent).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/lyrics.hpp"
#include "services/import_engine/import_engine.hpp"

namespace orlenta::testing {

struct ExpectedBlock {
    std::string code;  // "v1", "c1" …
    std::string first_line;
    std::size_t lines = 0;
};

struct ExpectedSong {
    std::string title;
    std::vector<std::string> authors;
    std::vector<ExpectedBlock> blocks;
    std::vector<std::string> verse_order;
    std::optional<std::string> failure;  // set: the item is this failure, titled `title`
};

inline void expect_song(const import_engine::ImportItem& item, const ExpectedSong& expected) {
    SCOPED_TRACE(expected.title);
    if (expected.failure) {
        const auto* failure = std::get_if<import_engine::ImportFailure>(&item);
        ASSERT_NE(failure, nullptr) << "imported instead of failing";
        EXPECT_EQ(failure->title, expected.title);
        EXPECT_EQ(failure->reason, *expected.failure);
        return;
    }
    const auto* song = std::get_if<NewSong>(&item);
    ASSERT_NE(song, nullptr) << std::get<import_engine::ImportFailure>(item).reason;
    EXPECT_EQ(song->title, expected.title);
    EXPECT_EQ(song->authors, expected.authors);
    EXPECT_EQ(song->verse_order, expected.verse_order);
    auto codes = lyrics::block_order_codes(song->blocks);
    std::string got;
    for (std::size_t i = 0; i < song->blocks.size(); ++i)
        got += codes[i] + " \"" + song->blocks[i].lines.front() + "\" " + std::to_string(song->blocks[i].lines.size()) + "\n";
    ASSERT_EQ(song->blocks.size(), expected.blocks.size()) << got;
    for (std::size_t i = 0; i < expected.blocks.size(); ++i) {
        EXPECT_EQ(codes[i], expected.blocks[i].code) << "block " << i;
        EXPECT_EQ(song->blocks[i].lines.front(), expected.blocks[i].first_line) << "block " << i;
        EXPECT_EQ(song->blocks[i].lines.size(), expected.blocks[i].lines) << "block " << i;
    }
}

inline void expect_songs(const std::vector<import_engine::ImportItem>& items, const std::vector<ExpectedSong>& expected) {
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) expect_song(items[i], expected[i]);
}

// A folder of the shared sample files, or nothing when they are not on this machine.
inline std::optional<std::filesystem::path> sample_folder(const std::filesystem::path& relative) {
    auto path = std::filesystem::path(ORLENTA_TESTDATA_DIR) / relative;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    return path;
}

}  // namespace orlenta::testing
