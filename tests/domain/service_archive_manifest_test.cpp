/*
 * Checks the JSON manifest of an exported service and the naming rules around its archive. A
 * manifest with one item of each kind is written, compared with a golden text and read back; small
 * documents built from text pieces then show what the reader accepts and how it words its errors.
 * The remaining tests cover media records, the names given to media entries and export files,
 * error texts, and the cleaning of zip entry names.
 */
#include <gtest/gtest.h>

#include "domain/service_archive_manifest.hpp"
#include "domain/service_items_json.hpp"
#include "domain/zip_entry_name.hpp"

namespace orlenta::service_archive {
namespace {

// Builds items from their JSON, so the test data goes through the real item reader. A parse error
// is recorded as a failure but does not stop the test; an empty record stands in for the item.
service_items::ItemRecord item(const char* json) {
    auto record = service_items::item_record_from_text(json);
    EXPECT_TRUE(record) << json << ": " << (record ? "" : record.error());
    return record ? *record : service_items::ItemRecord{};
}

// The ids tie the parts together: item "a" uses song 4 and medium 9, "c" and "j" use medium 9
// again, and "d" uses medium 10. A medium used by several items is listed once in the media table,
// under the id the items carry as mediaId.
Manifest every_kind() {
    Manifest m;
    m.service = {"Culto dominical", "2024-05-05", std::nullopt, std::nullopt};
    m.items = {
        item(R"({"uid":"a","payload":{"kind":"song","songId":4},"overrides":{"background":{"kind":"media","mediaId":9},"operatorNotes":"ñ"}})"),
        item(R"({"uid":"b","payload":{"kind":"scripture","translation":"RVR","secondary":null,"book":43,"segments":[{"chapter":3,"verse":16,"endChapter":3,"endVerse":null}],"mode":{"kind":"verses","count":2}}})"),
        item(R"({"uid":"c","payload":{"kind":"image","mediaId":9}})"),
        item(R"({"uid":"d","payload":{"kind":"video","mediaId":10}})"),
        item(R"({"uid":"e","payload":{"kind":"text","title":"T","slides":[]}})"),
        item(R"({"uid":"f","payload":{"kind":"countdown","title":"Inicio","message":"","target":{"mode":"duration","minutes":5}}})"),
        item(R"({"uid":"g","payload":{"kind":"logo"}})"),
        item(R"({"uid":"h","payload":{"kind":"blank"}})"),
        item(R"({"uid":"i","payload":{"kind":"header","title":"Alabanza"}})"),
        item(R"({"uid":"j","payload":{"kind":"announcement","title":"A","body":"B","mediaId":9,"layout":"image_left"}})"),
    };
    NewSong song;
    song.uuid = "u-1";
    song.title = "Cuán grande";
    song.authors = {"Ana", "Luis"};
    song.bpm = 72;
    song.verse_order = {"v1"};
    song.blocks = {{BlockKind::Verse, 1, {"Señor", "---"}}};
    m.songs = {{4, song}};
    m.media = {{9, "image", "Foto", "media/9.png"}, {10, "video", "Clip", "media/10.mp4"}};
    return m;
}

// The comparison is byte for byte, so indentation, member order, explicit nulls and the missing
// final newline all belong to the format. Items without overrides still get an empty object. Item
// members are in camel case and song members in snake case, and both spellings have to stay for
// existing files to be read. The text starts at the left margin because a raw string keeps its
// leading spaces.
constexpr const char* kGolden = R"({
  "formatVersion": 1,
  "service": {
    "name": "Culto dominical",
    "date": "2024-05-05",
    "defaultTheme": null,
    "notes": null
  },
  "items": [
    {
      "uid": "a",
      "payload": {
        "kind": "song",
        "songId": 4
      },
      "overrides": {
        "background": {
          "kind": "media",
          "mediaId": 9
        },
        "operatorNotes": "ñ"
      }
    },
    {
      "uid": "b",
      "payload": {
        "kind": "scripture",
        "translation": "RVR",
        "secondary": null,
        "book": 43,
        "segments": [
          {
            "chapter": 3,
            "verse": 16,
            "endChapter": 3,
            "endVerse": null
          }
        ],
        "mode": {
          "kind": "verses",
          "count": 2
        }
      },
      "overrides": {}
    },
    {
      "uid": "c",
      "payload": {
        "kind": "image",
        "mediaId": 9
      },
      "overrides": {}
    },
    {
      "uid": "d",
      "payload": {
        "kind": "video",
        "mediaId": 10
      },
      "overrides": {}
    },
    {
      "uid": "e",
      "payload": {
        "kind": "text",
        "title": "T",
        "slides": []
      },
      "overrides": {}
    },
    {
      "uid": "f",
      "payload": {
        "kind": "countdown",
        "title": "Inicio",
        "message": "",
        "target": {
          "mode": "duration",
          "minutes": 5
        }
      },
      "overrides": {}
    },
    {
      "uid": "g",
      "payload": {
        "kind": "logo"
      },
      "overrides": {}
    },
    {
      "uid": "h",
      "payload": {
        "kind": "blank"
      },
      "overrides": {}
    },
    {
      "uid": "i",
      "payload": {
        "kind": "header",
        "title": "Alabanza"
      },
      "overrides": {}
    },
    {
      "uid": "j",
      "payload": {
        "kind": "announcement",
        "title": "A",
        "body": "B",
        "mediaId": 9,
        "layout": "image_left"
      },
      "overrides": {}
    }
  ],
  "songs": [
    {
      "key": 4,
      "song": {
        "uuid": "u-1",
        "title": "Cuán grande",
        "alt_title": null,
        "authors": [
          "Ana",
          "Luis"
        ],
        "copyright": null,
        "ccli": null,
        "key": null,
        "bpm": 72,
        "tags": [],
        "notes": null,
        "verse_order": [
          "v1"
        ],
        "blocks": [
          {
            "kind": "verse",
            "number": 1,
            "lines": [
              "Señor",
              "---"
            ]
          }
        ],
        "source": "native",
        "source_id": null
      }
    }
  ],
  "media": [
    {
      "key": 9,
      "kind": "image",
      "name": "Foto",
      "file": "media/9.png"
    },
    {
      "key": 10,
      "kind": "video",
      "name": "Clip",
      "file": "media/10.mp4"
    }
  ]
})";

TEST(ServiceArchiveManifest, GoldenTextAndItsReading) {
    auto m = every_kind();
    auto text = write_manifest(m);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, kGolden);
    // Reading the golden text back shows that the writer and the reader agree. Service, items and
    // media are compared whole; of the song just the blocks and the tempo are compared, so its
    // other fields are covered by the written text alone.
    auto back = read_manifest(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->service, m.service);
    EXPECT_EQ(back->items, m.items);
    ASSERT_EQ(back->songs.size(), 1u);
    EXPECT_EQ(back->songs[0].song.blocks, m.songs[0].song.blocks);
    EXPECT_EQ(back->songs[0].song.bpm, 72);
    EXPECT_EQ(back->media, m.media);

    // With just a name set, the optional service members are written as null and the empty lists
    // stay on one line as [].
    Manifest empty;
    empty.service.name = "Vacío";
    EXPECT_EQ(*write_manifest(empty), "{\n  \"formatVersion\": 1,\n  \"service\": {\n    \"name\": \"Vacío\",\n"
                                      "    \"date\": null,\n    \"defaultTheme\": null,\n    \"notes\": null\n  },\n"
                                      "  \"items\": [],\n  \"songs\": [],\n  \"media\": []\n}");
}

// The smallest song used here, with the optional members left out. The tests below make faulty
// variants by searching for exact pieces of this text, so a change to its spacing or wording would
// make those searches miss, and replace would then throw.
constexpr const char* kSong =
    R"({"title":"T","authors":[],"tags":[],"verse_order":[],"blocks":[{"kind":"verse","number":1,"lines":["a"]}],"source":"native"})";

// Wraps text pieces into a manifest without checking them, so broken pieces can be tested. What is
// passed as extra lands after the media list, inside the outer object, and must therefore bring
// its own leading comma.
std::string doc(const std::string& version, const std::string& songs = "[]", const std::string& media = "[]",
                const std::string& extra = "") {
    return R"({"formatVersion":)" + version + R"(,"service":{"name":"S"},"items":[{"uid":"x","payload":{"kind":"blank"}}],"songs":)" +
           songs + R"(,"media":)" + media + extra + "}";
}

TEST(ServiceArchiveManifest, ReadingIsStrict) {
    // Accepted: absent optional members, unknown members, format 0, number 0, members in any order.
    auto minimal = read_manifest(doc("0", std::string(R"([{"song":)") + kSong + R"(,"key":3}])", "[]", R"(,"otro":[1,2])"));
    ASSERT_TRUE(minimal) << minimal.error().text();
    const auto& song = minimal->songs.at(0).song;
    // Optional members that are absent from the text have to come back as unset, not as empty
    // strings or zero.
    EXPECT_FALSE(song.uuid || song.alt_title || song.copyright || song.ccli || song.key || song.bpm || song.notes ||
                 song.source_id);
    EXPECT_TRUE(minimal->items.at(0).overrides.empty());
    EXPECT_FALSE(minimal->service.date || minimal->service.default_theme || minimal->service.notes);
    auto zero = std::string(kSong);
    // The 10 is the length of "number":1 with its quotes, so exactly that member is swapped. Zero
    // is within the range of the block number and is accepted.
    zero.replace(zero.find("\"number\":1"), 10, "\"number\":0");
    EXPECT_TRUE(read_manifest(doc("1", std::string(R"([{"key":1,"song":)") + zero + "}]")));

    struct Case {
        std::string text;
        // An empty fragment is found in any text, so the two cases with broken syntax check just
        // the error kind and the common beginning of the message.
        std::string fragment;  // part of the message
    };
    auto no_tags = std::string(kSong);
    // Takes out ten characters, the trailing comma included, so that the rest is still valid JSON
    // and the missing member is the sole fault.
    no_tags.replace(no_tags.find(R"("tags":[],)"), 10, "");
    auto big_number = std::string(kSong);
    // 70000 is above 65535, the largest value of an unsigned 16-bit number.
    big_number.replace(big_number.find("\"number\":1"), 10, "\"number\":70000");
    auto bad_kind = std::string(kSong);
    // The closing quote in the search text matters: without it the first match would be inside
    // "verse_order" and the block kind would stay valid.
    bad_kind.replace(bad_kind.find("\"verse\""), 7, "\"coro\"");
    auto bad_source = std::string(kSong);
    bad_source.replace(bad_source.find("\"native\""), 8, "\"otro\"");
    // The version must fit in an unsigned 32-bit number: -1 is below it and 4294967296 is one
    // above its maximum. A repeated member is an error even though unknown ones are ignored, and
    // text after the document is refused too. The 200 nested brackets must end in an error message
    // instead of exhausting the stack.
    const Case cases[] = {
        {R"({"formatVersion":1,"service":{"name":"S"},"items":[],"songs":[]})", "missing field `media`"},
        {R"({"formatVersion":1,"items":[],"songs":[],"media":[]})", "missing field `service`"},
        {R"({"service":{"name":"S"},"items":[],"songs":[],"media":[]})", "missing field `formatVersion`"},
        {doc("1", "[]", "[]", R"(,"media":[])"), "duplicate field `media`"},
        {R"({"formatVersion":1,"service":{"name":"S","name":"T"},"items":[],"songs":[],"media":[]})", "duplicate field `name`"},
        {doc("-1"), "u32"},
        {doc("4294967296"), "u32"},
        {doc("1", std::string(R"([{"key":1,"song":)") + no_tags + "}]"), "missing field `tags`"},
        {doc("1", std::string(R"([{"key":1,"song":)") + big_number + "}]"), "u16"},
        {doc("1", std::string(R"([{"key":1,"song":)") + bad_kind + "}]"), "coro"},
        {doc("1", std::string(R"([{"key":1,"song":)") + bad_source + "}]"), "otro"},
        {doc("1", "[]", R"([{"key":1,"kind":"image","name":"n"}])"), "missing field `file`"},
        {R"({"formatVersion":1,"service":{"name":"S"},"items":[{"payload":{"kind":"blank"}}],"songs":[],"media":[]})",
         "missing field `uid`"},
        {doc("1") + " x", ""},
        {"[1,2", ""},
        {std::string(200, '[') + std::string(200, ']'), "recursion"},
    };
    for (const auto& c : cases) {
        auto read = read_manifest(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().kind, ArchiveError::Kind::Json) << c.text;
        EXPECT_TRUE(read.error().text().starts_with("contenido del servicio ilegible: ")) << read.error().text();
        EXPECT_NE(read.error().text().find(c.fragment), std::string::npos) << read.error().text();
    }
    // A version above the supported one is not reported as unreadable content. The user gets a
    // message of its own, which names the format number and asks for an update.
    auto newer = read_manifest(doc("2"));
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error().text(),
              "Este servicio se creó con una versión más nueva de Orlenta (formato 2); actualiza la aplicación");
}

TEST(ServiceArchiveManifest, MemberFaultsNameTheirLineAndColumn) {
    // This song lacks its tags and is otherwise complete.
    const std::string song = R"({"title": "T", "authors": [], "verse_order": [], "blocks": [], "source": "native"})";
    auto manifest = [&](const std::string& songs, const std::string& media) {
        return "{\n  \"formatVersion\": 1,\n  \"service\": {\"name\": \"S\"},\n  \"items\": [],\n  \"songs\": [\n    " + songs +
               "\n  ],\n  \"media\": [\n    " + media + "\n  ]\n}";
    };
    const std::string medium = R"({"key": 1, "kind": "image", "name": "n", "file": "media/1.png"})";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {manifest(R"({"key": 1, "song": )" + song + "}", medium), "missing field `tags` at line 6 column 105"},
        {manifest("", R"({"key": 1, "kind": "image", "name": "n", "file": 5})"),
         "invalid type: integer `5`, expected a string at line 9 column 54"},
        {manifest("", R"({"key": 1, "kind": "image", "name": "n"})"), "missing field `file` at line 9 column 44"},
        {manifest("", R"({"key": "1", "kind": "image", "name": "n", "file": "media/1.png"})"),
         "invalid type: string \"1\", expected i64 at line 9 column 15"},
        {"{\n  \"formatVersion\": 1\n}", "missing field `service` at line 3 column 1"},
    };
    for (const auto& c : cases) {
        auto read = read_manifest(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().text(), "contenido del servicio ilegible: " + c.message) << c.text;
    }
}

TEST(ServiceArchiveManifest, MediumChecksAndEntryNames) {
    struct Case {
        ArchiveMedia media;
        // An empty reason means that the record is accepted.
        std::optional<std::string> reason;
    };
    // The file must lie directly in media/, spelled in lower case, and ".." is refused even inside
    // a name such as ..1.png. The extension may be in either case and has to suit the kind, so a
    // video cannot be a .png. A name that is just a dot and letters has no extension, which is why
    // media/.png fails while media/.png.png passes.
    const Case cases[] = {
        {{1, "image", "n", "media/1.png"}, std::nullopt},
        {{1, "image", "n", "media/1.PNG"}, std::nullopt},
        {{1, "video", "n", "media/1.webm"}, std::nullopt},
        {{1, "Image", "n", "media/1.png"}, kBadTypeReason},
        {{1, "video", "n", "media/1.png"}, kBadTypeReason},
        {{1, "image", "n", "media/1."}, kBadTypeReason},
        {{1, "image", "n", "media/.png"}, kBadTypeReason},
        {{1, "image", "n", "media/sub/1.png"}, kBadPathReason},
        {{1, "image", "n", "media/..1.png"}, kBadPathReason},
        {{1, "image", "n", "media\\1.png"}, kBadPathReason},
        {{1, "image", "n", "Media/1.png"}, kBadPathReason},
        {{1, "image", "n", "/etc/1.png"}, kBadPathReason},
        {{1, "image", "n", "media/.png.png"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(check_medium_record(c.media), c.reason) << c.media.file;

    // The entry name is made from the id and the lower-case extension of the stored file; the rest
    // of the original name is not used. Without an extension the dot stays at the end, and the
    // leading dot of a hidden file does not count as one.
    EXPECT_EQ(media_entry_name(12, "/x/media/abc.PNG"), "media/12.png");
    EXPECT_EQ(media_entry_name(7, "/x/media/abc"), "media/7.");
    EXPECT_EQ(media_entry_name(7, "/x/media/.hidden"), "media/7.");
    // The .ols ending is added just when the path has no extension, so a chosen .zip is kept. The
    // name .culto counts as having none.
    EXPECT_EQ(settle_export_path("/t/culto"), "/t/culto.ols");
    EXPECT_EQ(settle_export_path("/t/.culto"), "/t/.culto.ols");
    EXPECT_EQ(settle_export_path("/t/culto.zip"), "/t/culto.zip");
    EXPECT_EQ(ArchiveError::zip("x").text(), "archivo .ols dañado: x");
    EXPECT_EQ(ArchiveError::io("x").text(), "error de archivo: x");
    EXPECT_EQ(ArchiveError::sqlite("x").text(), "error de base de datos: x");
}

TEST(ZipEntryNames, SafeRelativePaths) {
    using zip_names::safe_relative_path;
    // Unlike the backup rules, a leading slash or a drive letter refuses the whole name instead of
    // being dropped. Steps back are allowed while they stay inside, so media/../service.json
    // becomes service.json. The length 16 keeps the zero byte and what follows it in the string.
    // Names with no part left, such as "./", are refused as well.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"service.json", "service.json"},
        {"media/1.png", "media/1.png"},
        {"media//./1.png", "media/1.png"},
        {"media\\1.png", "media/1.png"},
        {"media/../service.json", "service.json"},
        {"../etc/passwd", std::nullopt},
        {"media/../../x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\server\\share", std::nullopt},
        {"C:\\Windows\\x.png", std::nullopt},
        {"c:x.png", std::nullopt},
        {std::string("media/1.png\0.txt", 16), std::nullopt},
        {"media/\x01.png", std::nullopt},
        {"", std::nullopt},
        {"./", std::nullopt},
    };
    for (const auto& [raw, expected] : cases) EXPECT_EQ(safe_relative_path(raw), expected) << raw;
}

}  // namespace
}  // namespace orlenta::service_archive
