#pragma once
// The per-user folders: data under XDG_DATA_HOME, logs under XDG_STATE_HOME.
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/config.hpp"

namespace orlenta::shell {

std::filesystem::path data_folder(std::string_view identifier);
std::filesystem::path log_folder(std::string_view identifier);

// Whether a special folder may stand in the asset scope: not the root, not the home folder, and
// neither the data folder nor an ancestor of it.
bool is_scope_root(const std::filesystem::path& folder, const std::filesystem::path& home,
                   const std::filesystem::path& data_dir);

// The folders behind the asset scope's patterns; a folder the desktop does not name falls back
// to its usual place in the home folder. Special folders that is_scope_root refuses are left out.
std::vector<std::filesystem::path> asset_roots(const std::vector<AssetBase>& scope, const std::filesystem::path& data_dir);

}  // namespace orlenta::shell
