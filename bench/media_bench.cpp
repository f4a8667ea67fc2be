// The media library under load: importing 200 twelve-megapixel photos and a 1 GB video while the
// library is listed, sixteen 100-megapixel pictures at once, and listing 10,000 media with 30,000
// tags.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include "bench_support.hpp"

#include "core/app_state.hpp"
#include "db/database.hpp"
#include "db/media_repo.hpp"
#include "services/media_import.hpp"

namespace orlenta {
namespace {

using bench::peak_rss_mib;
using bench::scratch_dir;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Gives the sample at rank p of the sorted list, without interpolation. The vector is taken by
// value, so sorting leaves the caller's order alone. For 200 samples and p = 0.95 the index is
// 190; for p = 1.0 it would be 200, one past the end, and the clamp to 199 gives the maximum. No
// samples gives 0.
double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()))];
}

// The first file and count - 1 copies beside it that differ in bytes after its end.
std::vector<fs::path> with_copies(const fs::path& first, const std::string& stem, int count) {
    std::vector<fs::path> files{first};
    for (int i = 1; i < count; ++i) {
        // The counter is not padded, so the first copy of foto-000.jpg is foto-1.jpg and no copy
        // takes the name of the first file. copy_file throws when the target exists, so the folder
        // must not hold files of an earlier run.
        auto path = first.parent_path() / (stem + std::to_string(i) + first.extension().string());
        fs::copy_file(first, path);
        // Text after the end of the picture changes the file's bytes but not its pixels, so each
        // copy has content of its own without the cost of encoding it again. The temporary stream
        // is closed at the end of this statement, before anyone reads the file.
        std::ofstream(path, std::ios::app) << "copia " << i;
        files.push_back(path);
    }
    return files;
}

// One 4000 × 3000 JPEG with a busy picture, then copies that differ in bytes after its end.
std::vector<fs::path> make_photos(const fs::path& dir, int count) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4000, 3000);
    // Rows may be padded, so a row's offset comes from the stride and not from width * 3.
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // A fixed seed draws the same noise on every run, which keeps the results comparable.
    std::mt19937 random(7);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x) {
            guchar* p = pixels + y * stride + x * 3;
            // The noise of 0 to 31 keeps the JPEG from shrinking as a smooth gradient would. The
            // sum can pass 255 (3999 / 16 + 31 = 280) and then wraps to 24, which only adds to the
            // busy picture.
            p[0] = guchar(x / 16 + (random() & 31)), p[1] = guchar(y / 12 + (random() & 31)), p[2] = guchar((x ^ y) & 255);
        }
    auto first = dir / "foto-000.jpg";
    gdk_pixbuf_save(pixbuf, first.c_str(), "jpeg", nullptr, "quality", "90", nullptr);
    g_object_unref(pixbuf);
    return with_copies(first, "foto-", count);
}

// One 10000 × 10000 PNG, then copies that differ in bytes after its end: pictures whose whole
// frame the decoder holds, unlike a baseline JPEG, which it can shrink while decoding.
std::vector<fs::path> make_large_pictures(const fs::path& dir, int count) {
    // The pixels take 10000 * 10000 * 3 bytes, about 286 MiB, and are released before the copies
    // are made.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 10000, 10000);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < 10000; ++y)
        for (int x = 0; x < 10000; ++x) {
            guchar* p = pixels + std::size_t(y) * stride + x * 3;
            p[0] = guchar(x / 40), p[1] = guchar(y / 40), p[2] = guchar((x ^ y) & 255);
        }
    auto first = dir / "grande-00.png";
    gdk_pixbuf_save(pixbuf, first.c_str(), "png", nullptr, "compression", "1", nullptr);
    g_object_unref(pixbuf);
    return with_copies(first, "grande-", count);
}

// A new library in `data`, whatever an earlier iteration left there.
void open_empty_library(AppState& state, const fs::path& data) {
    // Must run before the database is opened: rows and files left by an earlier round would
    // otherwise be there when the same pictures are imported again.
    fs::remove_all(data);
    fs::create_directories(data);
    **state.db.lock() = std::move(*db::open_database(data / "orlenta.db"));
    **state.read_db.lock() = std::move(*db::open_read_connection(data / "orlenta.db"));
}

// Imports on this thread while a second thread keeps listing the library through the read
// connection. The listing times show how long a user would wait for the list during an import.
void BM_Import200PhotosAndAVideo(benchmark::State& state) {
    auto dir = scratch_dir("import");
    auto photos = make_photos(dir, 200);
    auto video = dir / "culto.mp4";
    {
        std::ofstream out(video, std::ios::binary);
        std::vector<char> block(1 << 20, 'v');
        for (int i = 0; i < 1024; ++i) {
            // Changes the first byte of each 1 MiB block; the value repeats every 256 blocks. The
            // 1024 blocks make 1 GiB, and the stream's scope closes the file before the import
            // reads it.
            block[0] = char(i);
            out.write(block.data(), block.size());
        }
    }
    // Read after the photos are made, so the growth counts only what rises above the peak that
    // drawing them already reached.
    double memory_before = peak_rss_mib();
    for (auto _ : state) {
        AppState app;
        open_empty_library(app, dir / "data");
        std::atomic<bool> running{true};
        // Only the lister thread touches this vector until it is joined, so it needs no lock.
        std::vector<double> listings;
        std::thread lister([&] {
            while (running) {
                auto start = Clock::now();
                auto rows = with_read_connection(app, [](db::Connection& c) -> AppResult<std::size_t> {
                    auto found = media_repo::query_media(c, {});
                    return found ? found->size() : 0;
                });
                benchmark::DoNotOptimize(rows);
                // The time covers the whole call, including any wait for the connection, and not
                // just the query.
                listings.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                // The pause makes the lister a regular visitor instead of a loop that keeps one
                // core busy.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        auto start = Clock::now();
        auto report = media_files::import_media_files(app, photos, {}, nullptr, dir / "data" / "media");
        auto photos_done = Clock::now();
        auto video_report = media_files::import_media_files(app, {video}, {}, nullptr, dir / "data" / "media");
        auto end = Clock::now();
        // Cleared only after both imports, so the listings cover the photos and the video. The
        // join must come before the percentiles, which read the vector the thread fills.
        running = false;
        lister.join();
        if (report.added.size() != 200 || video_report.added.size() != 1) state.SkipWithError("import failed");
        state.counters["photos_s"] = std::chrono::duration<double>(photos_done - start).count();
        state.counters["video_s"] = std::chrono::duration<double>(end - photos_done).count();
        state.counters["list_p95_ms"] = percentile(listings, 0.95);
        state.counters["list_max_ms"] = percentile(listings, 1.0);
    }
    state.counters["peak_rss_growth_mib"] = peak_rss_mib() - memory_before;
    fs::remove_all(dir);
}
// Wall time is the figure that matters, because CPU time is by default counted for the main thread
// alone and misses work done on others.
BENCHMARK(BM_Import200PhotosAndAVideo)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Sixteen 100-megapixel pictures on every core: the decode memory in flight is what grows.
// Run it on its own (--benchmark_filter) so its peak is not another benchmark's.
void BM_Import16PicturesOf100MP(benchmark::State& state) {
    auto dir = scratch_dir("import-100mp");
    auto pictures = make_large_pictures(dir, 16);
    // Drawing the first picture has already raised the peak, so an import that stays below that
    // mark shows no growth. The absolute peak is reported beside it for this reason.
    double memory_before = peak_rss_mib();
    for (auto _ : state) {
        AppState app;
        open_empty_library(app, dir / "data");
        auto start = Clock::now();
        auto report = media_files::import_media_files(app, pictures, {}, nullptr, dir / "data" / "media");
        state.counters["import_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        if (report.added.size() != pictures.size()) state.SkipWithError("import failed");
    }
    state.counters["peak_rss_growth_mib"] = peak_rss_mib() - memory_before;
    state.counters["peak_rss_mib"] = peak_rss_mib();  // making the first picture took 300 MiB of it
    fs::remove_all(dir);
}
BENCHMARK(BM_Import16PicturesOf100MP)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ListMedia10k(benchmark::State& state) {
    auto dir = scratch_dir("list");
    auto conn = db::open_database(dir / "orlenta.db");
    if (!conn) return state.SkipWithError("open failed");
    static const char* kTags[] = {"fondo", "Navidad", "cálido", "azul", "Pascua", "jóvenes", "niños", "montaña", "mar", "cruz"};
    // One transaction for all rows; without it every insert would commit on its own and the setup
    // would take far longer.
    conn->exec("BEGIN").value();
    for (int f = 1; f <= 40; ++f) {
        auto stmt = conn->prepare("INSERT INTO media_folders (name) VALUES (?1)").value();
        stmt.bind(1, "Carpeta " + std::to_string(f)).run().value();
    }
    auto media = conn->prepare(
        "INSERT INTO media (kind, name, path, thumb_path, width, height, size_bytes, content_hash, folder_id, created_at)"
        " VALUES (?1, ?2, ?3, ?4, 1920, 1080, 123456, ?5, ?6, ?7)").value();
    auto tag = conn->prepare("INSERT INTO media_tags (media_id, tag) VALUES (?1, ?2)").value();
    for (int i = 1; i <= 10000; ++i) {
        // SQLite refuses new bindings on a statement that has run until it is reset, so the reset
        // comes first.
        media.reset();
        // Every seventh medium is a video and every third has no folder; number 4 goes to folder
        // 5, within the 40 made above. Dividing by 3 gives neighbours the same creation time (3, 4
        // and 5 share one), so the list also has ties to order.
        media.bind(1, i % 7 ? "image" : "video")
            .bind(2, "Fondo número " + std::to_string(i))
            .bind(3, "/datos/media/" + std::to_string(i) + ".jpg")
            .bind(4, "/datos/media/thumbs/" + std::to_string(i) + ".jpg")
            .bind(5, std::to_string(i))
            .bind(6, i % 3 ? std::optional<std::int64_t>(i % 40 + 1) : std::nullopt)
            .bind(7, std::int64_t(1700000000 + i / 3));
        media.run().value();
        for (int t = 0; t < 3; ++t) {
            tag.reset();
            // Steps of 3 through ten tags never give a medium the same tag twice: number 1 gets
            // entries 1, 4 and 7. The media id is taken to be i, which holds because the rows go
            // into a new table in order.
            tag.bind(1, std::int64_t(i)).bind(2, kTags[(i + t * 3) % 10]).run().value();
        }
    }
    conn->exec("COMMIT").value();
    media::MediaQuery query;
    // The word is in no name, only in the tag of media whose number ends in 1, 5 or 8: 3,000 of
    // the 10,000.
    if (state.range(0)) query.text = "navidad";
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = Clock::now();
        auto rows = media_repo::query_media(*conn, query);
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!rows) state.SkipWithError("query failed");
        benchmark::DoNotOptimize(rows);
    }
    state.counters["p95_ms"] = percentile(samples, 0.95);
    fs::remove_all(dir);
}
// Argument 0 lists everything and 1 searches by text. With 100 iterations the p95 is the sample at
// index 95, the 96th smallest.
BENCHMARK(BM_ListMedia10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace orlenta
