#include "shell/folders.hpp"

#include <glib.h>

namespace orlenta::shell {
namespace {

std::filesystem::path special_folder(GUserDirectory which, const char* fallback) {
    if (const char* dir = g_get_user_special_dir(which)) return dir;
    return std::filesystem::path(g_get_home_dir()) / fallback;
}

}  // namespace

std::filesystem::path data_folder(std::string_view identifier) {
    return std::filesystem::path(g_get_user_data_dir()) / identifier;
}

std::filesystem::path log_folder(std::string_view identifier) {
    return std::filesystem::path(g_get_user_state_dir()) / identifier / "logs";
}

std::vector<std::filesystem::path> asset_roots(const std::vector<AssetBase>& scope, const std::filesystem::path& data_dir) {
    std::vector<std::filesystem::path> roots;
    for (auto base : scope) {
        switch (base) {
        case AssetBase::AppData: roots.push_back(data_dir); break;
        case AssetBase::Video: roots.push_back(special_folder(G_USER_DIRECTORY_VIDEOS, "Videos")); break;
        case AssetBase::Picture: roots.push_back(special_folder(G_USER_DIRECTORY_PICTURES, "Pictures")); break;
        case AssetBase::Document: roots.push_back(special_folder(G_USER_DIRECTORY_DOCUMENTS, "Documents")); break;
        }
    }
    return roots;
}

}  // namespace orlenta::shell
