// A service of 50 items with 20 songs, 20 images and one large video: exported to a .ols archive,
// then imported into a fresh library, beside `zip -0` and `unzip` of the same files. Reports the
// longest hold of the library lock during the import and the growth of peak memory.
// ORLENTA_BENCH_VIDEO_MB sets the video size (default 1024).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include "bench_support.hpp"

#include "core/app_state.hpp"
#include "db/database.hpp"
#include "db/service_repo.hpp"
#include "db/song_repo.hpp"
#include "services/media_import.hpp"
#include "services/service_archive.hpp"

namespace orlenta {
namespace {

using bench::peak_rss_mib;
using bench::scratch_dir;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Opens only the main connection. A failure aborts the whole program, since no figure would mean
// anything without the library.
void open_library(AppState& state, const fs::path& data) {
    fs::create_directories(data);
    auto conn = db::open_database(data / "orlenta.db");
    if (!conn) std::abort();
    **state.db.lock() = std::move(*conn);
}

// The seed shifts red by 31 and green by 1 per picture, so the 20 images differ in their pixels
// and none is a copy of another.
void write_image(const fs::path& path, int seed) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, 1280, 720);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            guchar* p = pixels + y * stride + x * 3;
            p[0] = guchar((x * 7 + seed * 31) & 0xff), p[1] = guchar((y * 5 + seed) & 0xff), p[2] = guchar((x ^ y) & 0xff);
        }
    gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, "quality", "85", nullptr);
    g_object_unref(pixbuf);
}

void write_video(const fs::path& path, std::uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    // Fills the block with varied bytes instead of zeros. Each written block repeats this pattern,
    // so the file is large but cheap to make.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 2654435761u) >> 13);
    // The last write is cut to what remains: 1.5 MiB would be one full block and then half of one.
    // The subtraction cannot go below zero because the loop runs only while written < bytes.
    for (std::uint64_t written = 0; written < bytes; written += chunk.size()) out.write(chunk.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(chunk.size(), bytes - written)));
}

// Waits for the command to end, so the time includes starting the shell. A non-zero exit aborts,
// which keeps a failed tool from passing as a fast one.
double run_shell(const std::string& command) {
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::abort();
    return seconds_since(start);
}

void BM_ServiceArchiveRoundTrip(benchmark::State& bench) {
    const char* env = std::getenv("ORLENTA_BENCH_VIDEO_MB");
    // A value that is not a number reads as 0 and gives an empty video.
    const std::uint64_t video_mb = env ? std::strtoull(env, nullptr, 10) : 1024;
    auto root = scratch_dir("service-archive");
    auto sources = root / "sources";
    fs::create_directories(sources);
    AppState a;
    open_library(a, root / "a");
    auto media_a = root / "a" / "media";

    std::vector<fs::path> files;
    for (int i = 0; i < 20; ++i) {
        files.push_back(sources / ("foto" + std::to_string(i) + ".jpg"));
        write_image(files.back(), i);
    }
    files.push_back(sources / "video.mp4");
    write_video(files.back(), video_mb << 20);
    // The items below take added[0] to added[19] as the images and added[20] as the video, so this
    // relies on the report keeping the order of the files.
    auto imported = media_files::import_media_files(a, files, {}, nullptr, media_a);
    if (imported.added.size() != 21) std::abort();

    std::vector<service_items::ItemRecord> items;
    {
        // The lock is held while songs and service are written and is released at the end of this
        // block, before the first export uses the same state.
        auto guard = a.db.lock();
        auto& conn = ***guard;
        for (int i = 0; i < 20; ++i) {
            NewSong song;
            song.title = "Canción " + std::to_string(i);
            song.authors = {"Autor"};
            for (int v = 1; v <= 4; ++v)
                song.blocks.push_back({BlockKind::Verse, static_cast<std::uint16_t>(v), {"Línea uno de " + song.title, "Línea dos", "Línea tres", "Línea cuatro"}});
            auto id = song_repo::upsert_song(conn, std::nullopt, song);
            items.push_back({"s" + std::to_string(i), {service_items::SongItem{*id}}, {}});
        }
        for (int i = 0; i < 20; ++i) items.push_back({"i" + std::to_string(i), {service_items::ImageItem{imported.added[i].id}}, {}});
        items.push_back({"v", {service_items::VideoItem{imported.added[20].id}}, {}});
        // Nine headers bring the list to 50: 20 songs, 20 images, 1 video and 9 headers. The
        // letter before the number keeps the uids apart, as in s3, i3 and h3.
        for (int i = 0; i < 9; ++i) items.push_back({"h" + std::to_string(i), {service_items::HeaderItem{"Sección " + std::to_string(i)}}, {}});
        service_items::ServiceInput header{"Culto de prueba", std::nullopt, std::nullopt, std::nullopt};
        auto id = db::service_repo::insert_service(conn, header);
        if (!id || !db::service_repo::update_service(conn, *id, header, items)) std::abort();
    }
    // The service inserted above is the first in a new database, so its id is 1.
    const std::int64_t service_id = 1;
    // Taken once the sources exist, so that making the pictures and the video is not counted as
    // growth of the export or import.
    double peak_before = peak_rss_mib();

    int round = 0;
    for (auto _ : bench) {
        // Each round has a folder of its own, so the import always meets a library without the
        // songs and media of an earlier round.
        auto dir = root / ("round" + std::to_string(round++));
        fs::create_directories(dir);
        auto archive = dir / "culto.ols";
        auto start = Clock::now();
        auto exported = service_archive::export_service_archive(a, service_id, archive, media_a, {media_a.parent_path(), {}}, nullptr);
        double export_s = seconds_since(start);
        if (!exported || exported->media != 21) std::abort();

        AppState b;
        open_library(b, dir / "b");
        service_archive::ImportTimings timings;
        start = Clock::now();
        auto report = service_archive::import_service_archive(b, archive, dir / "b" / "media", nullptr, &timings);
        double import_s = seconds_since(start);
        // In an empty library every medium and song has to be new. Smaller counts would mean that
        // less work was timed than the figures claim.
        if (!report || report->media_imported != 21 || report->songs_created != 20) std::abort();

        // The same files through the system tools.
        std::string list;
        for (auto& r : imported.added) list += " '" + r.path + "'";
        // Storing without compression (-0) keeps the comparison to reading and writing files, and
        // -j drops the folders from the names. The quotes protect paths with spaces from the
        // shell.
        double zip_s = run_shell("cd '" + media_a.string() + "' && zip -0 -q -j '" + (dir / "plain.zip").string() + "'" + list);
        fs::create_directories(dir / "unzipped");
        double unzip_s = run_shell("unzip -q -o '" + (dir / "plain.zip").string() + "' -d '" + (dir / "unzipped").string() + "'");

        bench.counters["export_s"] = export_s;
        bench.counters["import_s"] = import_s;
        bench.counters["zip0_s"] = zip_s;
        bench.counters["unzip_s"] = unzip_s;
        // A ratio of 2 means the export took twice as long as zip.
        bench.counters["export_vs_zip"] = export_s / zip_s;
        bench.counters["import_vs_unzip"] = import_s / unzip_s;
        bench.counters["lock_ms"] = std::chrono::duration<double, std::milli>(timings.lock_held).count();
        bench.counters["peak_growth_mib"] = peak_rss_mib() - peak_before;
        bench.counters["video_mb"] = static_cast<double>(video_mb);
        // The connections are closed before their folder is deleted, so no open database loses its
        // files.
        close_connections(b);
        fs::remove_all(dir);
    }
    close_connections(a);
    fs::remove_all(root);
}
// The benchmark's own time also covers opening the second library and running zip and unzip, so
// the counters are the figures to read.
BENCHMARK(BM_ServiceArchiveRoundTrip)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orlenta
