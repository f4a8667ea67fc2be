// What a thumbnail's decode really holds next to what the cap counts for it: a tiny animated WebP
// with a huge canvas (refused before decoding), the largest such canvas the cap lets through, and
// the largest PNG that still gets a thumbnail. Each case resets the peak before it runs.
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "bench_support.hpp"
#include "../tests/support/image_fixtures.hpp"

#include "services/media_files.hpp"
#include "services/media_image.hpp"

namespace orlenta {
namespace {

namespace fs = std::filesystem;
using bench::peak_rss_mib;
using bench::scratch_dir;

// Writing 5 to clear_refs sets the peak resident size back to the current one.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double rss_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void write_large_png(const fs::path& path, int side) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
    gdk_pixbuf_fill(pixbuf, 0x3060a0ff);
    gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, "compression", "1", nullptr);
    g_object_unref(pixbuf);
}

void measure(benchmark::State& state, const fs::path& picture) {
    auto reader = media_files::open_image_reader(picture);
    auto cost = reader ? media_files::decode_cost(*reader, media_files::Dimensions{720, 720}) : std::unexpected("open");
    auto thumbnail = picture.parent_path() / "t.jpg";
    bool made = false;
    for (auto _ : state) {
        reset_peak();
        double before = rss_mib();
        auto outcome = media_files::make_thumbnail(picture, thumbnail);
        made = outcome && outcome->thumbnail_written;
        state.counters["peak_growth_mib"] = peak_rss_mib() - before;
    }
    state.counters["counted_mib"] = cost ? double(*cost) / (1 << 20) : -1;
    state.counters["cap_mib"] = double(media_files::kDecodeMemoryLimit) / (1 << 20);
    state.counters["decoded"] = made ? 1 : 0;
}

void BM_AnimatedWebpCanvas(benchmark::State& state) {
    auto dir = scratch_dir("decode-webp");
    auto side = static_cast<std::uint32_t>(state.range(0));
    auto picture = dir / "lienzo.webp";
    std::ofstream(picture, std::ios::binary) << testing::animated_webp(side, side);
    state.counters["file_bytes"] = double(fs::file_size(picture));
    measure(state, picture);
    fs::remove_all(dir);
}
BENCHMARK(BM_AnimatedWebpCanvas)->Arg(10000)->Arg(9080)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PngOf100MP(benchmark::State& state) {
    auto dir = scratch_dir("decode-png");
    write_large_png(dir / "cien.png", 10000);
    measure(state, dir / "cien.png");
    fs::remove_all(dir);
}
BENCHMARK(BM_PngOf100MP)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orlenta
