// Themes and the church logo: reading and writing theme documents, listing many themes, and the
// logo checks at their size limits (a PNG is read up to its header only, an SVG as text).
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "db/migrations.hpp"
#include "db/theme_repo.hpp"
#include "domain/svg_logo.hpp"
#include "domain/theme_json.hpp"
#include "services/church_logo.hpp"

namespace orlenta {
namespace {

namespace fs = std::filesystem;

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string chunk(const std::string& type, const std::string& data) {
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

const themes::Theme& classic() { return themes::builtin_themes()[0].theme; }

void BM_WriteTheme(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(themes::write_theme_json(classic()));
}
BENCHMARK(BM_WriteTheme);

void BM_ReadStoredTheme(benchmark::State& state) {
    auto text = themes::write_theme_json(classic());
    for (auto _ : state) benchmark::DoNotOptimize(themes::read_theme_json(text));
}
BENCHMARK(BM_ReadStoredTheme);

// list_themes with the built-ins and N user themes.
void BM_ListThemes(benchmark::State& state) {
    auto conn = db::Connection::open_memory();
    (void)db::migrate(*conn);
    for (int i = 0; i < state.range(0); ++i) (void)db::theme_repo::insert_theme(*conn, "Tema " + std::to_string(i), classic());
    for (auto _ : state) benchmark::DoNotOptimize(db::theme_repo::list_themes(*conn));
}
BENCHMARK(BM_ListThemes)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// A 5000×5000 PNG header padded to the 10 MiB limit: the time must not grow with the picture.
void BM_PngHeaderAtLimit(benchmark::State& state) {
    auto path = fs::temp_directory_path() / ("orlenta-bench-" + std::to_string(::getpid()) + ".png");
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string("\x89PNG\r\n\x1a\n", 8)
            << chunk("IHDR", be32(5000) + be32(5000) + std::string("\x08\x06\x00\x00\x00", 5)) << chunk("IDAT", "");
    }
    fs::resize_file(path, church_logo::kMaxPngBytes);
    for (auto _ : state) benchmark::DoNotOptimize(church_logo::read_png_dimensions(path));
    fs::remove(path);
}
BENCHMARK(BM_PngHeaderAtLimit)->Unit(benchmark::kMicrosecond);

// An SVG near the 2 MiB limit that needs its root tag rebuilt.
void BM_CheckSvgAtLimit(benchmark::State& state) {
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 150">)";
    while (text.size() < church_logo::kMaxSvgBytes - 64) text += R"(<rect x="1" y="2" width="3" height="4"/>)";
    text += "</svg>";
    for (auto _ : state) benchmark::DoNotOptimize(church_logo::check_svg(text));
}
BENCHMARK(BM_CheckSvgAtLimit)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlenta
