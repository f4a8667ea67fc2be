/*
 * Builds small song libraries in temporary folders, exports a service from one as an .ols archive
 * and imports it into another, then compares the returned report with the database rows and the
 * files on disk. Library is the hub: it seeds data through the repositories and the media
 * importer, and its run sends a JSON command through the command table to the same open
 * connection. The first tests use archives that the exporter wrote, some of them after a change in
 * memory. The later ones assemble zip files with libzip and alter their raw bytes, because they
 * need entries that the exporter would not produce. Every library and archive lives below a
 * temporary folder.
 */
#include <zip.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "commands/registry.hpp"
#include "db/database.hpp"
#include "db/media_repo.hpp"
#include "db/service_repo.hpp"
#include "db/song_repo.hpp"
#include "domain/service_items_json.hpp"
#include "services/media_import.hpp"
#include "services/service_archive.hpp"
#include "services/media_fixtures.hpp"
#include "support/fake_app.hpp"

namespace orlenta::service_archive {
namespace {

namespace fs = std::filesystem;
using media_testing::write_bytes;
using media_testing::write_pixbuf;

// One installation: its own data folder, database and media store.
struct Library {
    // The folder has to exist before the open, since SQLite creates a database file but not its
    // parent directories. The connection is then moved into the app state, so commands and the
    // helpers below work on one and the same connection. That is why a temporary trigger created
    // through conn() also affects a command.
    explicit Library(const fs::path& root) : app(root) {
        fs::create_directories(app.data_dir());
        auto conn = db::open_database(app.data_dir() / "orlenta.db");
        EXPECT_TRUE(conn);
        **app.state().db.lock() = std::move(*conn);
    }
    // Must match the folder that import_service writes to, because the tests compare stored paths
    // with it and count the files in it.
    fs::path media_dir() { return app.data_dir() / "media"; }
    db::Connection& conn() { return ***app.state().db.lock(); }  // the guard ends at once; tests are single-threaded

    // Builds a verse and a chorus from the one line, so songs with different lines also differ in
    // their lyrics and not just in the title. The empty id makes the upsert create a new row.
    std::int64_t song(const std::string& title, const std::string& line, std::optional<std::uint16_t> bpm = std::nullopt) {
        NewSong s;
        s.title = title;
        s.authors = {"Autor"};
        s.bpm = bpm;
        s.blocks = {{BlockKind::Verse, 1, {line}}, {BlockKind::Chorus, 1, {"Coro " + line}}};
        auto id = song_repo::upsert_song(conn(), std::nullopt, s);
        EXPECT_TRUE(id);
        return *id;
    }
    // Uses the real importer, so the row, the stored copy and the thumbnail exist as they would
    // after a user's import. If nothing was added, the result is 0 and the expectation above it
    // reports the failure, without reading past the end of the list.
    std::int64_t medium(const fs::path& file) {
        auto report = media_files::import_media_files(app.state(), {file}, {}, nullptr, media_dir());
        EXPECT_EQ(report.added.size(), 1u);
        return report.added.empty() ? 0 : report.added[0].id;
    }
    // Takes two steps because the items are only handed over by the update, which needs the id
    // from the insert. The update also carries the service's own fields, so the name is passed a
    // second time.
    std::int64_t service(const std::string& name, const std::string& items_json) {
        auto id = db::service_repo::insert_service(conn(), {name, std::nullopt, std::nullopt, std::nullopt});
        EXPECT_TRUE(id);
        std::vector<service_items::ItemRecord> items;
        // Each element must be a valid item record, as the conversion result is dereferenced
        // without a check. The ids inside may still point at nothing; one test uses medium 999 for
        // this.
        for (const auto& v : Json::parse(items_json)) items.push_back(*service_items::item_record_from_value(v));
        EXPECT_TRUE(db::service_repo::update_service(conn(), *id, {name, std::nullopt, std::nullopt, std::nullopt}, items));
        return *id;
    }
    // SQL cannot bind a table name as a parameter, so it is joined into the text. Callers pass
    // literals only.
    std::size_t count(const char* table) {
        auto stmt = conn().prepare(std::string("SELECT COUNT(*) FROM ") + table);
        (void)stmt->step();
        return static_cast<std::size_t>(stmt->int64(0));
    }
    // Counts thumbnails as well as media, since the walk goes into subfolders: one imported image
    // gives 2. A media folder that does not exist yet counts as 0, so a library can be checked
    // before its first import.
    std::size_t media_files() {
        std::size_t n = 0;
        std::error_code ec;
        if (!fs::exists(media_dir())) return 0;
        for (auto& e : fs::recursive_directory_iterator(media_dir(), ec))
            if (e.is_regular_file()) ++n;
        return n;
    }
    // Returns the parsed report on success and the error text as a JSON string on failure, so
    // callers can compare either with one operator. Pass expect_ok as false when the failure is
    // the point of the check; otherwise it is reported here with the command's name.
    Json run(const std::string& command, const std::string& args, bool expect_ok = true) {
        auto out = testing::call(table, app, command, args, channel);
        EXPECT_EQ(out.ok, expect_ok) << command << ": " << out.text;
        return out.ok ? Json::parse(out.text) : Json(out.text);
    }

    testing::FakeApp app;
    CommandTable table = commands::build_command_table();
    // Shared by all the runs of one Library, so messages pile up across commands. Look at the last
    // one after several runs; the full list is meaningful only after the first.
    std::shared_ptr<testing::RecordingChannel> channel = std::make_shared<testing::RecordingChannel>();
};

// Gives the path with its surrounding quotes and with JSON escapes, ready to be joined into a
// command's arguments.
std::string quoted(const fs::path& p) { return Json(p.string()).dump(); }

// Gives each test its own temporary folder. Source files and archives lie directly in it, beside
// the root folders of the libraries.
class ServiceArchive : public ::testing::Test {
protected:
    fs::path file(const std::string& name) { return dir.path() / name; }
    testing::TempDir dir;
};

// The service refers to the first song twice and to the image three times: as a background, as an
// item and in an announcement. Seven items must therefore yield two songs and two media in the
// archive, and the import must point all the references at the new rows again.
TEST_F(ServiceArchive, RoundTripBetweenTwoDataFolders) {
    Library a(dir.path() / "a");
    write_pixbuf(file("foto.png"), "png", 64, 48);
    // The content is no real video, only a known length that can be checked again after the
    // import.
    write_bytes(file("clip.mp4"), std::string(300000, 'v'));
    auto s1 = a.song("Cuán grande es Él", "Señor mi Dios");
    auto s2 = a.song("Sublime gracia", "Sublime gracia del Señor");
    auto img = a.medium(file("foto.png"));
    auto vid = a.medium(file("clip.mp4"));
    auto n = [](std::int64_t v) { return std::to_string(v); };
    auto id = a.service("Culto", R"([
      {"uid":"1","payload":{"kind":"song","songId":)" + n(s1) + R"(},"overrides":{"background":{"kind":"media","mediaId":)" + n(img) + R"(}}},
      {"uid":"2","payload":{"kind":"song","songId":)" + n(s2) + R"(}},
      {"uid":"3","payload":{"kind":"song","songId":)" + n(s1) + R"(}},
      {"uid":"4","payload":{"kind":"image","mediaId":)" + n(img) + R"(}},
      {"uid":"5","payload":{"kind":"video","mediaId":)" + n(vid) + R"(}},
      {"uid":"6","payload":{"kind":"announcement","title":"Aviso","body":"Cena","mediaId":)" + n(img) + R"(,"layout":"image_left"}},
      {"uid":"7","payload":{"kind":"header","title":"Palabra"}}])");

    // The path has no extension on purpose; the archive is expected at culto.ols.
    auto report = a.run("export_service", R"({"id":)" + n(id) + R"(,"path":)" + quoted(file("culto")) + R"(,"onProgress":{"__channel":1}})");
    EXPECT_EQ(report, Json::parse(R"({"items":7,"songs":2,"media":2,"missing":[]})"));
    ASSERT_TRUE(fs::exists(file("culto.ols")));
    // The three steps match the three entries of the archive: the manifest and two media files.
    EXPECT_EQ(a.channel->messages().back(), R"({"done":3,"total":3})");

    // The layout: service.json deflated first, media stored, fixed time, no directories.
    int err = 0;
    zip_t* z = zip_open(file("culto.ols").c_str(), ZIP_RDONLY, &err);
    ASSERT_TRUE(z);
    ASSERT_EQ(zip_get_num_entries(z, 0), 3);
    const char* names[] = {"service.json", nullptr, nullptr};
    names[1] = nullptr;
    for (zip_int64_t i = 0; i < 3; ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        if (i == 0) EXPECT_STREQ(st.name, names[0]);
        EXPECT_EQ(st.comp_method, i == 0 ? ZIP_CM_DEFLATE : ZIP_CM_STORE) << st.name;
        // A zip timestamp has no time zone and libzip turns it into a time_t by local time, so
        // localtime gives back the stored fields. Years count from 1900 and days from 0, so 80 and
        // 0 mean 1 January 1980, the earliest date the format can hold.
        struct tm t = *localtime(&st.mtime);
        EXPECT_EQ(t.tm_year, 80);
        EXPECT_EQ(t.tm_yday, 0);
    }
    // Entries are named after the medium's id in the exporting library, not after its title, so
    // two media called the same cannot collide.
    EXPECT_STREQ(zip_get_name(z, 1, 0), ("media/" + n(img) + ".png").c_str());
    EXPECT_STREQ(zip_get_name(z, 2, 0), ("media/" + n(vid) + ".mp4").c_str());
    // Closes the handle without writing anything back.
    zip_discard(z);

    Library b(dir.path() / "b");
    // Occupies a song id in b before the import. References that kept the ids of library a would
    // then lead to the wrong song, and the title checks below would notice.
    b.song("Otra", "Otra letra");
    auto first = b.run("import_service", R"({"path":)" + quoted(file("culto.ols")) + R"(,"onProgress":{"__channel":1}})");
    EXPECT_EQ(first["name"], "Culto");
    EXPECT_EQ(first["songsCreated"], 2);
    EXPECT_EQ(first["songsReused"], 0);
    EXPECT_EQ(first["mediaImported"], 2);
    EXPECT_EQ(first["skipped"], Json::array());
    EXPECT_EQ(b.channel->messages().back(), R"({"done":5,"total":5})");

    auto imported = db::service_repo::get_service(b.conn(), first["serviceId"].get<std::int64_t>());
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->items.size(), 7u);
    auto song_of = [&](std::size_t i) {
        return song_repo::get_song(b.conn(), std::get<service_items::SongItem>(imported->items[i].payload.value).song_id)->title;
    };
    EXPECT_EQ(song_of(0), "Cuán grande es Él");
    EXPECT_EQ(song_of(1), "Sublime gracia");
    EXPECT_EQ(song_of(2), "Cuán grande es Él");
    // The image item and the first item's background named the same medium in a, so both must
    // arrive at the same new id in b.
    auto b_img = std::get<service_items::ImageItem>(imported->items[3].payload.value).media_id;
    auto bg = std::get<service_items::BackgroundMedia>(*imported->items[0].overrides.background).media_id;
    EXPECT_EQ(bg, b_img);
    auto rec = media_repo::get_media(b.conn(), b_img);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->name, "foto");
    // The archive held just three entries and no thumbnail, so this one has to be made during the
    // import.
    EXPECT_TRUE(rec->thumb_path && fs::exists(*rec->thumb_path));
    auto b_vid = media_repo::get_media(b.conn(), std::get<service_items::VideoItem>(imported->items[4].payload.value).media_id);
    EXPECT_EQ(fs::file_size(b_vid->path), 300000u);
    EXPECT_TRUE(fs::path(b_vid->path).parent_path() == b.media_dir());

    // Taken between the two imports. The second one must find the songs and media already present
    // and add no rows or files, although its report still says 2 media imported: that figure
    // includes media matched to existing ones.
    auto songs = b.count("songs"), media_rows = b.count("media"), files = b.media_files();
    auto second = b.run("import_service", R"({"path":)" + quoted(file("culto.ols")) + R"(,"onProgress":{"__channel":1}})");
    EXPECT_EQ(second["name"], "Culto (importado)");
    EXPECT_EQ(second["songsCreated"], 0);
    EXPECT_EQ(second["songsReused"], 2);
    EXPECT_EQ(second["mediaImported"], 2);
    EXPECT_EQ(b.count("songs"), songs);
    EXPECT_EQ(b.count("media"), media_rows);
    EXPECT_EQ(b.media_files(), files);
    auto third = b.run("import_service", R"({"path":)" + quoted(file("culto.ols")) + R"(,"onProgress":{"__channel":1}})");
    // The suffix is not numbered or repeated, so two services now share this name. The three rows
    // are the original import and the two repeats.
    EXPECT_EQ(third["name"], "Culto (importado)");
    EXPECT_EQ(b.count("services"), 3u);
}

// Covers references that cannot be exported: a song deleted after it was planned, a medium whose
// path leads out of the media folder and an id that never existed. They are listed in the report
// while the rest is still written.
TEST_F(ServiceArchive, ExportListsWhatItCannotCarryAndKeepsAnOlderArchive) {
    Library a(dir.path() / "a");
    write_pixbuf(file("uno.png"), "png", 8, 8);
    write_pixbuf(file("dos.png"), "png", 9, 9);
    auto gone_song = a.song("Borrada", "x");
    auto kept = a.song("Queda", "y");
    auto m1 = a.medium(file("uno.png"));
    auto m2 = a.medium(file("dos.png"));
    auto n = [](std::int64_t v) { return std::to_string(v); };
    auto id = a.service("Plan", R"([
      {"uid":"1","payload":{"kind":"song","songId":)" + n(gone_song) + R"(}},
      {"uid":"2","payload":{"kind":"song","songId":)" + n(kept) + R"(}},
      {"uid":"3","payload":{"kind":"image","mediaId":)" + n(m1) + R"(}},
      {"uid":"4","payload":{"kind":"image","mediaId":)" + n(m2) + R"(}},
      {"uid":"5","payload":{"kind":"image","mediaId":999}}])");
    // Has to come after the service is stored, so that its item is left pointing at a song that is
    // gone.
    ASSERT_TRUE(song_repo::delete_song(a.conn(), gone_song));
    // A stored path outside the media folder is never read, even when the file is there.
    auto outside = file("fuera.png");
    write_pixbuf(outside, "png", 4, 4);
    auto stmt = a.conn().prepare("UPDATE media SET path = ?1 WHERE id = ?2");
    stmt->bind(1, outside.string()).bind(2, m2);
    ASSERT_TRUE(stmt->run());

    // An extension already given is kept: the archive appears at plan.zip, whereas a bare name
    // gets .ols.
    auto report = a.run("export_service", R"({"id":)" + n(id) + R"(,"path":)" + quoted(file("plan.zip")) + R"(,"onProgress":{"__channel":1}})");
    // The entries follow the order of the items. The song and medium 999 have no row left to take
    // a name from, so they appear by number, while the second image still has its row and appears
    // as «dos».
    EXPECT_EQ(report["missing"], Json::array({"Canción #" + n(gone_song) + " (ya no está en la biblioteca)",
                                             "Medio «dos» (el archivo no se encuentra)", "Medio #999 (ya no está en la biblioteca)"}));
    EXPECT_EQ(report["media"], 1);
    // Comparing the whole list works because this is the first command on this channel. The
    // service names three media ids and the total is one more, 4; only the manifest and the first
    // image can be written, so the count ends at 2.
    EXPECT_EQ(a.channel->messages(), (std::vector<std::string>{R"({"done":1,"total":4})", R"({"done":2,"total":4})"}));
    ASSERT_TRUE(fs::exists(file("plan.zip")));

    EXPECT_EQ(a.run("export_service", R"({"id":4242,"path":)" + quoted(file("nada.ols")) + R"(,"onProgress":{"__channel":1}})", false),
              "El servicio no existe");
    EXPECT_FALSE(fs::exists(file("nada.ols")));

    // A file that vanishes between the collection and the copy fails the export; the older
    // archive at the path stays whole and no temporary file is left.
    write_bytes(file("viejo.ols"), "ARCHIVO ANTERIOR");
    // Calls the two halves of an export one by one, which opens the gap needed to delete a file
    // between them. Only the first image can be carried, so it is the entry at position 0.
    auto contents = collect_export(a.conn(), id, a.media_dir());
    ASSERT_TRUE(contents);
    fs::remove(contents->files.at(0).source);
    auto failed = write_archive(file("viejo.ols"), {a.app.data_dir(), {}}, *contents, nullptr);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().text().starts_with("error de archivo: ")) << failed.error().text();
    std::ifstream in(file("viejo.ols"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ARCHIVO ANTERIOR");
    for (auto& e : fs::directory_iterator(dir.path())) EXPECT_FALSE(e.path().string().ends_with(".part")) << e.path();
}

// Makes the import fail at three points, each further along than the one before: at a song, at the
// service row and at the service's items. After each failure the library must hold exactly what it
// held before.
TEST_F(ServiceArchive, ImportIsAllOrNothing) {
    Library a(dir.path() / "a");
    write_pixbuf(file("foto.png"), "png", 16, 16);
    auto good = a.song("Primera", "uno");
    auto bad = a.song("Segunda", "dos", 120);
    auto img = a.medium(file("foto.png"));
    auto n = [](std::int64_t v) { return std::to_string(v); };
    auto id = a.service("Culto", R"([{"uid":"1","payload":{"kind":"song","songId":)" + n(good) + R"(}},
      {"uid":"2","payload":{"kind":"song","songId":)" + n(bad) + R"(}},{"uid":"3","payload":{"kind":"image","mediaId":)" + n(img) + R"(}}])");
    auto contents = collect_export(a.conn(), id, a.media_dir());
    ASSERT_TRUE(contents);
    // Changed in the collected contents and not in library a, so that the ordinary writer produces
    // a well-formed archive with one bad value in it.
    contents->songs[1].song.bpm = 500;  // outside what the library stores
    ASSERT_TRUE(write_archive(file("malo.ols"), {a.app.data_dir(), {}}, *contents, nullptr));

    Library b(dir.path() / "b");
    auto out = b.run("import_service", R"({"path":)" + quoted(file("malo.ols")) + R"(,"onProgress":{"__channel":1}})", false);
    EXPECT_TRUE(out.get<std::string>().starts_with("error de base de datos: ")) << out;
    // The first song is valid, so a count of 0 shows that it was taken back together with the
    // rejected one.
    EXPECT_EQ(b.count("songs"), 0u);
    EXPECT_EQ(b.count("media"), 0u);
    EXPECT_EQ(b.count("services"), 0u);
    EXPECT_EQ(b.media_files(), 0u);

    // A failure after the media went in takes them out again, rows and files, but leaves a
    // medium the library already had.
    contents->songs[1].song.bpm = 120;
    ASSERT_TRUE(write_archive(file("bueno.ols"), {a.app.data_dir(), {}}, *contents, nullptr));
    write_pixbuf(file("propia.png"), "png", 17, 17);  // other bytes than the archive's image
    auto own = b.medium(file("propia.png"));
    // A temporary trigger belongs to this connection and is not stored in the database file. It
    // aborts the insert with its own message, which then shows up after the error prefix and
    // proves that the import reached this step.
    ASSERT_TRUE(b.conn().exec("CREATE TEMP TRIGGER no_services BEFORE INSERT ON services BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    out = b.run("import_service", R"({"path":)" + quoted(file("bueno.ols")) + R"(,"onProgress":{"__channel":1}})", false);
    EXPECT_EQ(out, "error de base de datos: disco lleno");
    EXPECT_EQ(b.count("songs"), 0u);
    EXPECT_EQ(b.count("media"), 1u);
    EXPECT_TRUE(media_repo::get_media(b.conn(), own));
    EXPECT_EQ(b.media_files(), 2u);  // the library's own medium and its thumbnail

    // The first trigger has to go, or the import would stop at the service row again and never
    // reach its items.
    ASSERT_TRUE(b.conn().exec("DROP TRIGGER no_services"));
    // Uses the same picture that was exported, so the import matches this row and adds none of its
    // own. The clean-up after the failure must tell the two apart and leave it in place.
    auto had = b.medium(file("foto.png"));  // now the archive's medium is one the library has
    ASSERT_TRUE(b.conn().exec("CREATE TEMP TRIGGER no_items BEFORE INSERT ON service_items BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    out = b.run("import_service", R"({"path":)" + quoted(file("bueno.ols")) + R"(,"onProgress":{"__channel":1}})", false);
    EXPECT_EQ(out, "error de base de datos: disco lleno");
    // The service row went in before its first item was refused, so it must be undone too.
    EXPECT_EQ(b.count("services"), 0u);
    EXPECT_EQ(b.count("songs"), 0u);
    EXPECT_EQ(b.count("media"), 2u);
    EXPECT_TRUE(media_repo::get_media(b.conn(), had));
    // Two media, each with a thumbnail.
    EXPECT_EQ(b.media_files(), 4u);
}

// ---- Archives from elsewhere ----

struct Entry {
    std::string name;
    std::string bytes;
    bool stored = true;
    // Marks the entry as a Unix symbolic link; its bytes are then the target of the link.
    bool link = false;
};

// Returns void because the ASSERT macros need that. A failed assertion leaves only this function,
// not the calling test.
void write_zip_file(const fs::path& path, const std::vector<Entry>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    for (const auto& e : entries) {
        // With 0 as the last argument libzip neither copies nor frees the buffer and reads it only
        // in zip_close. The entries must therefore stay alive and unchanged until then.
        auto* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        auto idx = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(idx, 0) << e.name;
        zip_set_file_compression(z, idx, e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        // The upper 16 bits of the external attributes hold the Unix mode: 0120000 is the file
        // type of a symbolic link and 0777 its permissions.
        if (e.link) zip_file_set_external_attributes(z, idx, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    // The archive is written only at this point, so errors from the entries' data surface here.
    ASSERT_EQ(zip_close(z), 0);
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put32(std::string& bytes, std::size_t at, std::uint32_t v) {
    // Zip fields are little-endian, so the lowest byte goes first: 1000 is 0x3e8 and is written as
    // e8 03 00 00.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Rewrites a field of the entry in both its local header and its directory record.
void patch_entry(std::string& bytes, const std::string& name, int local_offset, int central_offset, std::uint32_t v) {
    // The name follows directly after the fixed part of its header, which is 30 bytes in a local
    // header and 46 in a directory record. Looking back that far for the signature tells the two
    // apart and passes over matches elsewhere. The comparison with pos keeps the subtraction from
    // going below zero.
    for (std::size_t pos = 0; (pos = bytes.find(name, pos)) != std::string::npos; pos += name.size()) {
        if (pos >= 30 && bytes.compare(pos - 30, 4, "PK\x03\x04") == 0) put32(bytes, pos - 30 + local_offset, v);
        if (pos >= 46 && bytes.compare(pos - 46, 4, "PK\x01\x02") == 0) put32(bytes, pos - 46 + central_offset, v);
    }
}
void rename_raw(std::string& bytes, const std::string& from, const std::string& to) {
    // The format stores name lengths and offsets, so a name of another length would shift
    // everything behind it and break more than the name.
    ASSERT_EQ(from.size(), to.size());
    for (std::size_t pos = 0; (pos = bytes.find(from, pos)) != std::string::npos; pos += from.size()) bytes.replace(pos, from.size(), to);
}

std::string manifest_with(const std::string& media) {
    // The one item refers to the medium with key 1. If that medium is left out, the item has
    // nothing to show and must be dropped as well.
    return R"({"formatVersion":1,"service":{"name":"Hostil"},"items":[{"uid":"1","payload":{"kind":"image","mediaId":1}}],"songs":[],"media":)" +
           media + "}";
}
std::string one_medium(const std::string& file, const std::string& kind = "image") {
    // The entry name goes through the JSON writer, so backslashes in it reach the import intact
    // instead of being read as escapes.
    return manifest_with(R"([{"key":1,"kind":")" + kind + R"(","name":"m","file":)" + Json(file).dump() + "}]");
}

// Runs one table of malformed archives in which each row has one of two outcomes. Either the whole
// archive is refused and no service appears, or the service comes in without the medium and a
// warning says why.
TEST_F(ServiceArchive, HostileArchivesAreRefusedAndWriteNothingOutside) {
    write_pixbuf(file("img.png"), "png", 12, 12);
    const std::string png = read_all(file("img.png"));
    fs::remove(file("img.png"));
    // Zeros deflate to a tiny entry, so a small archive unpacks to 2 MiB.
    const std::string big(2 * 1024 * 1024, '\0');

    // Exactly one of error and warning is filled in a row, and the loop below chooses its checks
    // by whether error is empty.
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> make;
        std::string error;    // the whole archive refused with this text (prefix), or
        std::string warning;  // the medium left out with this warning (prefix)
    };
    auto zip_with = [](std::vector<Entry> entries, std::function<void(std::string&)> patch = nullptr) {
        // Captures the entries and the patch by value, because the closure runs long after the
        // expressions that built them are gone. The patch works on the finished file, as libzip
        // would write correct sizes and checksums.
        return [entries, patch](const fs::path& p) {
            write_zip_file(p, entries);
            if (!patch) return;
            auto bytes = read_all(p);
            patch(bytes);
            write_bytes(p, bytes);
        };
    };
    const std::string mj = "service.json";
    // The offset pairs given to patch_entry name one field in the local header and the directory
    // record: 22 and 24 are the unpacked size, 14 and 16 the CRC. A declared size of 1000 stands
    // against 2 MiB of real data, and 0x50000000 is 1.25 GiB, over the 1 GiB limit although the
    // real entry is small. Names with a NUL are built with an explicit length, since a plain
    // literal would end at it.
    std::vector<Case> cases = {
        {"zip-slip record", zip_with({{mj, one_medium("media/../../evil.png"), false}, {"../../evil.png", png}}), "",
         "Medio «m»: ruta no válida dentro del archivo"},
        {"zip-slip entry only", zip_with({{mj, one_medium("media/1.png"), false}, {"../evil.png", png}}), "",
         "Medio «m»: no está dentro del archivo"},
        {"absolute path", zip_with({{mj, one_medium("/tmp/evil.png"), false}, {"/tmp/evil.png", png}}), "",
         "Medio «m»: ruta no válida dentro del archivo"},
        {"drive letter", zip_with({{mj, one_medium("C:\\evil.png"), false}, {"C:\\evil.png", png}}), "",
         "Medio «m»: ruta no válida dentro del archivo"},
        {"backslash inside", zip_with({{mj, one_medium("media\\..\\evil.png"), false}}), "",
         "Medio «m»: ruta no válida dentro del archivo"},
        {"NUL in a media name", zip_with({{mj, one_medium("media/1.png"), false}, {"media/1.pngXevil", png}},
                                         [](std::string& b) { rename_raw(b, "media/1.pngXevil", std::string("media/1.png\0evil", 16)); }),
         "", "Medio «m»: no está dentro del archivo"},
        {"NUL in the manifest name", zip_with({{"service.jsonX", one_medium("media/1.png"), false}},
                                              [](std::string& b) { rename_raw(b, "service.jsonX", std::string("service.json\0", 13)); }),
         kNotAServiceText, ""},
        {"link entry", zip_with({{mj, one_medium("media/1.png"), false}, {"media/1.png", "/etc/passwd", true, true}}), "",
         "Medio «m»: la entrada es un enlace"},
        {"bomb with a lying size", zip_with({{mj, one_medium("media/1.png"), false}, {"media/1.png", big, false}},
                                            [](std::string& b) { patch_entry(b, "media/1.png", 22, 24, 1000); }),
         "", "Medio «m»: el contenido no coincide con el tamaño declarado"},
        {"size declared larger", zip_with({{mj, one_medium("media/1.png"), false}, {"media/1.png", png}},
                                          [&](std::string& b) { patch_entry(b, "media/1.png", 22, 24, png.size() + 10); }),
         "", "Medio «m»: entrada dañada"},
        {"wrong CRC", zip_with({{mj, one_medium("media/1.png"), false}, {"media/1.png", png}},
                               [](std::string& b) { patch_entry(b, "media/1.png", 14, 16, 0xdeadbeef); }),
         "", "Medio «m»: entrada dañada"},
        {"entry over the cap", zip_with({{mj, one_medium("media/1.png"), false}, {"media/1.png", png}},
                                        [](std::string& b) { patch_entry(b, "media/1.png", 22, 24, 0x50000000); }),
         "", "Medio «m»: supera el tamaño máximo de 1 GiB"},
        {"truncated archive", [&](const fs::path& p) {
             write_zip_file(p, {{mj, one_medium("media/1.png"), false}, {"media/1.png", png}});
             auto b = read_all(p);
             // The directory of a zip file sits at its end, so cutting off the second half removes
             // what is needed to open it.
             write_bytes(p, b.substr(0, b.size() / 2));
         },
         "archivo .ols dañado: ", ""},
        {"duplicate names", zip_with({{mj, one_medium("media/1.png"), false}, {"media/1.png", png}, {"media/1.pnX", png}},
                                     [](std::string& b) {
                                         // libzip refuses to add a name twice, so the second entry
                                         // is created under another name of equal length and
                                         // renamed here. The name occurs once in the local header
                                         // and once in the directory; both positions are looked up
                                         // before either is replaced.
                                         auto last = b.rfind("media/1.pnX");
                                         auto first = b.find("media/1.pnX");
                                         b.replace(first, 11, "media/1.png");
                                         b.replace(last, 11, "media/1.png");
                                     }),
         "archivo .ols dañado: dos entradas con el mismo nombre: media/1.png", ""},
        {"name that normalises onto another", zip_with({{mj, one_medium("media/1.png"), false}, {"media/../service.json", "{}"}}),
         "archivo .ols dañado: dos entradas con el mismo nombre", ""},
        {"no manifest", zip_with({{"media/1.png", png}}), kNotAServiceText, ""},
        {"manifest over 32 MiB", zip_with({{mj, std::string(kMaxManifestBytes + 1, ' '), false}}), kManifestTooLargeText, ""},
        {"not a zip", [](const fs::path& p) { write_bytes(p, "no soy un zip, solo texto"); }, "archivo .ols dañado: ", ""},
        {"empty file", [](const fs::path& p) { write_bytes(p, ""); }, "archivo .ols dañado: ", ""},
        {"nesting bomb", zip_with({{mj, std::string(100000, '[') + std::string(100000, ']'), false}}),
         "contenido del servicio ilegible: ", ""},
        {"kind with a capital", zip_with({{mj, one_medium("media/1.png", "Image"), false}, {"media/1.png", png}}), "",
         "Medio «m»: tipo de archivo no permitido"},
        {"content that is not an image", zip_with({{mj, one_medium("media/1.png"), false}, {"media/1.png", "texto"}}), "",
         "Medio «m»: No se pudo leer la imagen"},
        {"folder instead of a file", [](const fs::path& p) { fs::create_directories(p); }, "error de archivo: ", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own root, so files left by one cannot satisfy or upset the checks of
        // the next.
        auto root = dir.path() / ("case" + std::to_string(n++));
        fs::create_directories(root / "in");
        // The archive sits one level below the root, so a name that climbs out of this folder by
        // one step lands where the walk below sees it.
        auto archive = root / "in" / "hostil.ols";
        c.make(archive);
        Library lib(root / "lib");
        auto out = lib.run("import_service", R"({"path":)" + quoted(archive) + R"(,"onProgress":{"__channel":1}})", c.error.empty());
        if (!c.error.empty()) {
            EXPECT_TRUE(out.get<std::string>().starts_with(c.error)) << out;
            EXPECT_EQ(lib.count("services"), 0u);
        } else {
            ASSERT_TRUE(out.is_object());
            // Stops here if the list is empty, because the next lines read its first and last
            // element.
            ASSERT_FALSE(out["skipped"].empty());
            // The medium's own warning comes first, and the item that depended on it follows at
            // the end.
            EXPECT_TRUE(out["skipped"][0].get<std::string>().starts_with(c.warning)) << out["skipped"];
            EXPECT_EQ(out["mediaImported"], 0);
            EXPECT_EQ(out["skipped"].back(), "Ítem omitido: medio no incluido");
        }
        EXPECT_EQ(lib.count("media"), 0u);
        EXPECT_EQ(lib.media_files(), 0u);
        // Nothing but the archive and the library folder.
        for (auto& e : fs::recursive_directory_iterator(root)) {
            auto rel = fs::relative(e.path(), root).string();
            // What lies below the library folder is let through here; the counts above cover its
            // media.
            EXPECT_TRUE(rel == "in" || rel.starts_with("in/hostil.ols") || rel.starts_with("lib")) << rel;
        }
        EXPECT_FALSE(fs::exists(dir.path() / "evil.png"));
    }
    // Catches rows lost from the table, which the loop alone would not notice.
    EXPECT_GE(cases.size(), 20u);
}

// Thirty records with different keys all name the same entry. Each key counts as imported and can
// be referred to, but the bytes lead to a single row and a single stored image.
TEST_F(ServiceArchive, RecordsNamingOneEntryWriteItOnce) {
    write_pixbuf(file("img.png"), "png", 12, 12);
    std::string media = "[";
    for (int k = 1; k <= 30; ++k) media += std::string(k > 1 ? "," : "") + R"({"key":)" + std::to_string(k) + R"(,"kind":"image","name":"m","file":"media/1.png"})";
    media += "]";
    write_zip_file(file("muchos.ols"), {{"service.json", manifest_with(media), false}, {"media/1.png", read_all(file("img.png"))}});
    Library lib(dir.path() / "lib");
    auto out = lib.run("import_service", R"({"path":)" + quoted(file("muchos.ols")) + R"(,"onProgress":{"__channel":1}})");
    EXPECT_EQ(out["mediaImported"], 30);
    EXPECT_EQ(out["skipped"], Json::array());
    EXPECT_EQ(lib.count("media"), 1u);
    EXPECT_EQ(lib.media_files(), 2u);  // the image and its thumbnail
}

// Works on a bare connection, without a Library or an archive. A verse of 50001 characters is one
// over the limit and must come back as a Skipped outcome with a reason, not as an error. The tempo
// of 500 further up, by contrast, fails the whole import.
TEST(ArchiveSongs, ASongPastTheSizeLimitIsSkippedWithItsReason) {
    testing::TempDir dir;
    auto conn = db::open_database(dir.path() / "orlenta.db").value();
    ArchiveSong entry;
    entry.song.title = "Enorme";
    entry.song.blocks = {{BlockKind::Verse, 1, {std::string(50001, 'a')}}};
    auto outcome = import_archive_song(conn, entry).value();
    EXPECT_EQ(outcome.kind, SongOutcome::Kind::Skipped);
    EXPECT_EQ(outcome.reason, "La letra admite hasta 50000 caracteres");
    auto count = conn.prepare("SELECT count(*) FROM songs").value();
    // The result has a row to read only after this step.
    ASSERT_TRUE(count.step().value());
    EXPECT_EQ(count.int64(0), 0);
}

}  // namespace
}  // namespace orlenta::service_archive
