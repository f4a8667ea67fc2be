/*
 * Checks how entry names of a backup archive become paths below the restore folder. Raw names are
 * decoded to UTF-8, then cleaned up or refused by the path rules, and a separate test decides
 * which paths belong to a backup at all. Refusal is an empty optional, which means that the entry
 * is skipped.
 */
#include "domain/restore_path.hpp"

#include <gtest/gtest.h>

namespace orlenta::backup {
namespace {

struct PathCase {
    std::string name;
    std::optional<std::string> path;  // none: the entry is skipped
};

TEST(RestoreEntryPath, KeepsEveryEntryInsideTheStagingFolder) {
    // These two stand on either side of the length limit for one path part: 255 characters pass,
    // 256 do not.
    std::string long_part(256, 'a');
    std::string longest_part(255, 'a');
    // Backslashes count as separators, and empty or "." parts disappear. ".." may step back inside
    // the path, as in media/x/.., but not above its start. A leading slash or drive root is
    // dropped, while a colon anywhere else refuses the name. The explicit length 15 keeps the zero
    // byte inside the string.
    const PathCase cases[] = {
        {"orlenta.db", "orlenta.db"},
        {"media/foto.jpg", "media/foto.jpg"},
        {"media\\thumbs\\foto.jpg", "media/thumbs/foto.jpg"},
        {"./media//./foto.jpg", "media/foto.jpg"},
        {"media/x/../foto.jpg", "media/foto.jpg"},
        {"../orlenta.db", std::nullopt},
        {"media/../../orlenta.db", std::nullopt},
        {"..\\..\\etc\\passwd", std::nullopt},
        {"/etc/passwd", "etc/passwd"},
        {"\\media\\foto.jpg", "media/foto.jpg"},
        {"C:\\media\\foto.jpg", "media/foto.jpg"},
        {"c:/orlenta.db", "orlenta.db"},
        {"media/C:/foto.jpg", std::nullopt},
        {"C:foto.jpg", std::nullopt},
        {std::string("media/fo\0to.jpg", 15), std::nullopt},
        {"media/fo:to.jpg", std::nullopt},
        {"media/fo\"to.jpg", std::nullopt},
        {"media/a<b>.jpg", std::nullopt},
        {"media/a|b?.jpg", std::nullopt},
        {"media/a*.jpg", std::nullopt},
        {"media/tab\there.jpg", std::nullopt},
        {"media/" + long_part, std::nullopt},
        {"media/" + longest_part, "media/" + longest_part},
        {"media/canción ñ.jpg", "media/canción ñ.jpg"},
        {"..", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = restore_entry_path(c.name);
        if (!c.path) {
            EXPECT_FALSE(got) << c.name << " -> " << (got ? got->string() : "");
        } else {
            ASSERT_TRUE(got) << c.name;
            // The generic form has forward slashes on every platform, so the expected texts hold
            // on Windows too.
            EXPECT_EQ(got->generic_string(), *c.path) << c.name;
        }
    }
}

TEST(RestoreEntryPath, TakesOnlyTheDatabaseAndFilesInsideMediaAndChurch) {
    // The database must match as a whole name, the folders need something below them, and case
    // matters.
    const std::pair<const char*, bool> cases[] = {
        {"orlenta.db", true},         {"media/foto.jpg", true},    {"media/thumbs/t.jpg", true},
        {"church/logo.png", true},    {"media", false},            {"church", false},
        {"manifest.json", false},     {"otros/foto.jpg", false},   {"orlenta.db/x", false},
        {"Media/foto.jpg", false},
    };
    for (const auto& [path, taken] : cases) EXPECT_EQ(is_restored_entry(path), taken) << path;
}

TEST(DecodeEntryName, ValidUtf8StaysAndOtherBytesAreCodePage437) {
    EXPECT_EQ(decode_entry_name("media/canción.jpg"), "media/canción.jpg");
    EXPECT_EQ(decode_entry_name("media/canci\xa2n.jpg"), "media/canción.jpg");   // 0xA2 = ó
    // Neither byte can start a UTF-8 sequence, so the name is read through the code page, where
    // 0xA5 is Ñ and 0x80 is Ç.
    EXPECT_EQ(decode_entry_name("media/\xa5\x80.jpg"), "media/ÑÇ.jpg");
    EXPECT_EQ(decode_entry_name("\xff"), "\xc2\xa0");                             // no-break space
    EXPECT_EQ(decode_entry_name("\xc0\xaf"), "└»");                               // an overlong "/" is no UTF-8
    EXPECT_EQ(decode_entry_name("\xed\xa0\x80"), "φáÇ");                          // nor is a surrogate
    // A decoded name still goes through the path rules.
    EXPECT_FALSE(restore_entry_path(decode_entry_name("media/\x1f.jpg")));
}

}  // namespace
}  // namespace orlenta::backup
