#include "shell/folders.hpp"

#include <glib.h>

#include <algorithm>

namespace orlenta::shell {
namespace {

std::filesystem::path special_folder(GUserDirectory which, const char* fallback) {
    if (const char* dir = g_get_user_special_dir(which)) return dir;
    return std::filesystem::path(g_get_home_dir()) / fallback;
}

}  // namespace

bool is_scope_root(const std::filesystem::path& folder, const std::filesystem::path& home,
                   const std::filesystem::path& data_dir) {
    std::error_code ec;
    auto real = std::filesystem::weakly_canonical(folder, ec);
    if (ec || real.empty() || real == real.root_path()) return false;
    auto real_home = std::filesystem::weakly_canonical(home, ec);
    if (ec || real == real_home) return false;
    auto real_data = std::filesystem::weakly_canonical(data_dir, ec);
    if (ec) return false;
    // The data folder or one of its ancestors: the scope would reach past the library.
    auto [end, rest] = std::mismatch(real.begin(), real.end(), real_data.begin(), real_data.end());
    return end != real.end();
}

std::filesystem::path data_folder(std::string_view identifier) {
    return std::filesystem::path(g_get_user_data_dir()) / identifier;
}

std::filesystem::path log_folder(std::string_view identifier) {
    return std::filesystem::path(g_get_user_state_dir()) / identifier / "logs";
}

std::vector<std::filesystem::path> asset_roots(const std::vector<AssetBase>& scope, const std::filesystem::path& data_dir) {
    std::vector<std::filesystem::path> roots;
    // A desktop switches a special folder off by pointing it at the home folder; such a folder
    // would open the whole home (keys included) to the pages, so it is left out.
    auto add_special = [&](GUserDirectory which, const char* fallback) {
        auto folder = special_folder(which, fallback);
        if (is_scope_root(folder, g_get_home_dir(), data_dir)) roots.push_back(std::move(folder));
    };
    for (auto base : scope) {
        switch (base) {
        case AssetBase::AppData: roots.push_back(data_dir); break;
        case AssetBase::Video: add_special(G_USER_DIRECTORY_VIDEOS, "Videos"); break;
        case AssetBase::Picture: add_special(G_USER_DIRECTORY_PICTURES, "Pictures"); break;
        case AssetBase::Document: add_special(G_USER_DIRECTORY_DOCUMENTS, "Documents"); break;
        }
    }
    return roots;
}

}  // namespace orlenta::shell
