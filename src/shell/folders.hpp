#pragma once
// The per-user folders: data under XDG_DATA_HOME, logs under XDG_STATE_HOME.
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/config.hpp"

namespace orlenta::shell {

std::filesystem::path data_folder(std::string_view identifier);
std::filesystem::path log_folder(std::string_view identifier);

// The folders behind the asset scope's patterns; a folder the desktop does not name falls back
// to its usual place in the home folder.
std::vector<std::filesystem::path> asset_roots(const std::vector<AssetBase>& scope, const std::filesystem::path& data_dir);

}  // namespace orlenta::shell
