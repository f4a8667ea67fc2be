#pragma once
// The jobs behind detect_bible_import and import_bible: read a Bible file, and store it as one
// translation in one transaction with progress.
#include <filesystem>

#include "base/app_error.hpp"
#include "core/app_state.hpp"
#include "core/dispatcher.hpp"
#include "domain/bible_import.hpp"

namespace orlenta::bible_import {

inline constexpr const char* kCodeAndNameRequired = "El código y el nombre de la traducción son obligatorios";

AppResult<bible::BibleDetection> detect_bible_file(const std::filesystem::path& path);

// `meta.code` is already normalized. The file's own metadata is not used.
AppResult<bible::BibleImportReport> run_bible_import(AppState& state, const std::filesystem::path& path,
                                                     const bible::BibleMeta& meta, Channel* progress);

}  // namespace orlenta::bible_import
