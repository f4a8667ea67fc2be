#pragma once
// Libraries and archives for the backup and restore tests.
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "db/database.hpp"

namespace orlenta::testing {

inline void put_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A library database at the current version holding one marker setting.
inline void make_library(const std::filesystem::path& path, const std::string& marker) {
    std::filesystem::create_directories(path.parent_path());
    auto conn = db::open_database(path);
    if (!conn) throw std::runtime_error("library");
    auto stmt = conn->prepare("INSERT INTO app_settings (key, value) VALUES ('marker', ?1)");
    stmt->bind(1, marker);
    if (!stmt->run()) throw std::runtime_error("marker");
    // Rollback journal, so that the file alone is the whole library and opens read-only anywhere.
    if (!conn->exec("PRAGMA journal_mode = DELETE")) throw std::runtime_error("journal");
}

inline std::string library_marker(const std::filesystem::path& path) {
    auto conn = db::open_read_connection(path);
    if (!conn) return "<no abre>";
    auto stmt = conn->prepare("SELECT value FROM app_settings WHERE key = 'marker'");
    if (!stmt) return "<sin tabla>";
    auto row = stmt->step();
    return row && *row ? stmt->text(0) : "<sin marca>";
}

// A zip with the given entries, in order, all deflated.
inline void make_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    std::vector<std::string> keep;
    keep.reserve(entries.size());
    for (const auto& [name, content] : entries) {
        keep.push_back(content);
        zip_source_t* source = zip_source_buffer(archive, keep.back().data(), keep.back().size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS);
    }
    zip_close(archive);
}

}  // namespace orlenta::testing
