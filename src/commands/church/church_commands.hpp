#pragma once
// The church commands: the profile, its logo and the payload every one of them replies.
#include <filesystem>

#include "core/app_handle.hpp"
#include "core/dispatcher.hpp"
#include "domain/church_profile.hpp"

namespace orlenta::commands::church {

// The folder "church" inside the data folder.
std::filesystem::path logo_dir(AppHandle& app);

// {profile, logoPath}: logoPath is the logo's absolute path, or null without a logo. A stored
// logo whose file fails the import checks is answered as no logo.
Json make_payload(AppHandle& app, orlenta::church::ChurchProfile profile);

CallResult get_church(Call& call);
CallResult save_church(Call& call);
CallResult remove_church_logo(Call& call);
CallResult import_church_logo(Call& call);

// get_church, save_church, remove_church_logo and import_church_logo.
void register_commands(CommandTable& table);

}  // namespace orlenta::commands::church

namespace orlenta {

template <>
struct RecordReader<church::ChurchProfile> {
    static church::ChurchProfile read(const Json& json);
};

}  // namespace orlenta
