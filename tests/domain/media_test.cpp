/*
 * Tests the small rules behind importing media: hashing content, telling images from videos by
 * extension, sizing thumbnails, escaping search text, cleaning tags and writing records as JSON.
 * Most are tables of input and expected result for functions without state. The hasher is the
 * exception, as it gathers bytes over several updates until finish returns the hash and the size.
 */
#include <gtest/gtest.h>

#include "domain/media.hpp"

namespace orlenta::media {
namespace {

HashedFile hash_of(std::string_view bytes) {
    ContentHasher hasher;
    hasher.update({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    return hasher.finish();
}

TEST(MediaHash, KnownVectors) {
    struct Case {
        // A view carries its own length, so the single zero byte can be a case; as a plain C
        // string it would count as empty.
        std::string_view bytes;
        const char* hex;
    } cases[] = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"foobar", "85944171f73967e8"},
        {std::string_view("\0", 1), "af63bd4c8601b7df"},
    };
    for (const auto& c : cases) {
        auto hashed = hash_of(c.bytes);
        EXPECT_EQ(hashed.content_hash, c.hex) << c.bytes;
        EXPECT_EQ(hashed.size_bytes, c.bytes.size());
    }
    // Blocks hash the same as the whole.
    ContentHasher split;
    // A file read in pieces must give the hash of "foobar" above, so the state has to carry over
    // from one update to the next.
    split.update({reinterpret_cast<const unsigned char*>("foo"), 3});
    split.update({reinterpret_cast<const unsigned char*>("bar"), 3});
    EXPECT_EQ(split.finish().content_hash, "85944171f73967e8");
    // Leading zeros are kept, which makes each hash 16 digits long.
    EXPECT_EQ(hash_hex(0x1), "0000000000000001");
}

TEST(MediaKind, ByExtensionAndDisplayName) {
    struct Case {
        const char* path;
        std::optional<MediaKind> kind;
        const char* name;
    } cases[] = {
        {"/x/Foto.JPG", MediaKind::Image, "Foto"},
        {"/x/clip.MOV", MediaKind::Video, "clip"},
        {"/x/archivo.tar.png", MediaKind::Image, "archivo.tar"},
        {"/x/.png", std::nullopt, ".png"},
        {"/x/README", std::nullopt, "README"},
        {"/x/fondo.tiff", std::nullopt, "fondo"},
        {"/x/..", std::nullopt, ".."},
        {"/x/a.webp", MediaKind::Image, "a"},
        {"/x/a.jpeg", MediaKind::Image, "a"},
        {"/x/a.Gif", MediaKind::Image, "a"},
        {"/x/a.bmp", MediaKind::Image, "a"},
        {"/x/a.m4v", MediaKind::Video, "a"},
        {"/x/a.webm", MediaKind::Video, "a"},
        {"/x/a.mp4", MediaKind::Video, "a"},
        {"/x/a.", std::nullopt, "a"},
        {"/x/svg.png.svg", std::nullopt, "svg.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media_kind_for_path(c.path), c.kind) << c.path;
        EXPECT_EQ(display_name_for(c.path), c.name) << c.path;
    }
    EXPECT_EQ(lower_extension("/x/Foto.JPG"), "jpg");
    // Bytes that are not UTF-8 show as U+FFFD.
    EXPECT_EQ(path_text(std::filesystem::path("/x/caf\xe9.png").filename()), "caf\xef\xbf\xbd.png");
}

TEST(MediaThumbnail, SizesFitTheBox) {
    struct Case {
        std::uint32_t w, h, tw, th;
    } cases[] = {
        {1920, 1080, 360, 203}, {4000, 3000, 360, 270}, {100, 50, 360, 180}, {1, 1000, 1, 360},
        {360, 360, 360, 360},   {1000, 1, 360, 1},      {720, 720, 360, 360}, {3000, 4000, 270, 360},
    };
    // The longer side becomes 360, also for smaller pictures: 100 x 50 grows to 360 x 180. For
    // 1920 x 1080 the height is 202.5, rounded to 203; 1000 x 1 would give 0.36 and is raised to
    // 1.
    for (const auto& c : cases) EXPECT_EQ(thumbnail_size(c.w, c.h), (PixelSize{c.tw, c.th})) << c.w << "x" << c.h;
    EXPECT_TRUE(thumbnail_allowed(10000, 10000));
    // 20000 x 5001 is 100,020,000 pixels, just above the 100,000,000 of the line before, so the
    // area decides.
    EXPECT_FALSE(thumbnail_allowed(20000, 5001));
    EXPECT_TRUE(thumbnail_allowed(4294967295u, 0));
}

TEST(MediaLike, EscapesWildcardsAndBackslash) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"50%", "50\\%"}, {"a_b", "a\\_b"}, {"c:\\x", "c:\\\\x"}, {"plain", "plain"}, {"%_\\", "\\%\\_\\\\"}, {"", ""},
    };
    // Each special character gets one backslash; escaping the backslash after the others would
    // double those just added.
    for (const auto& c : cases) EXPECT_EQ(escape_like(c.in), c.out) << c.in;
}

TEST(MediaTags, TrimmedAndDeduplicatedIgnoringAsciiCase) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    } cases[] = {
        {{" Navidad", "navidad", "", "Cálido"}, {"Navidad", "Cálido"}},
        {{"única", "ÚNICA"}, {"única", "ÚNICA"}},
        {{"Navidad", "NAVIDAD"}, {"Navidad"}},
        {{"  ", "\t"}, {}},
        {{"a b", "A B", "a  b"}, {"a b", "a  b"}},
    };
    // The first spelling of a tag wins. Case is ignored for ASCII letters alone, so "única" and
    // "ÚNICA" both stay, and blanks inside a tag are not merged.
    for (const auto& c : cases) EXPECT_EQ(normalize_tags(c.in), c.out);
}

TEST(MediaJson, RecordKeysInOrder) {
    // Filled by position, so reordering the members of the record would shift these values.
    MediaRecord r{7, "image", "Fondo", "/m/a.png", std::nullopt, 10, std::nullopt, 5, std::nullopt, {}, 100};
    EXPECT_EQ(compact(media_record_json(r)),
              R"({"id":7,"kind":"image","name":"Fondo","path":"/m/a.png","thumbPath":null,"width":10,"height":null,)"
              R"("sizeBytes":5,"folderId":null,"tags":[],"createdAt":100})");
    MediaImportReport report;
    report.failed.push_back({"x.txt", "r"});
    // Empty lists are written as [] and not left out.
    EXPECT_EQ(compact(media_import_report_json(report)), R"({"added":[],"duplicates":[],"failed":[{"name":"x.txt","reason":"r"}]})");
}

}  // namespace
}  // namespace orlenta::media
