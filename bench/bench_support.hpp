// Fixtures the benchmarks share: scratch folders, peak memory and percentile timing.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orlenta::bench {

// An empty folder of this process under the system's temporary folder.
inline std::filesystem::path scratch_dir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("orlenta-bench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Peak resident memory of the process so far, in MiB.
inline double peak_rss_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The 95th percentile of samples in milliseconds (nearest rank); sorts them.
inline double p95_ms(std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(std::ceil(ms.size() * 0.95)) - 1)];
}

// Runs `work` once per iteration and reports the 95th and 50th percentiles.
template <class Work>
void timed(benchmark::State& state, Work&& work) {
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p95_ms"] = p95_ms(ms);
    state.counters["p50_ms"] = ms[ms.size() / 2];
}

}  // namespace orlenta::bench
