#pragma once
// The update manifest ("latest.json") and the address it is fetched from.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace orlenta::updater {

// What this build is: the running version and its package kind.
struct Platform {
    std::string current_version;
    std::string target = "linux";
    std::string arch = "x86_64";
    std::string bundle_type = "deb";
};

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}}, plain or percent-encoded.
std::string fill_placeholders(std::string_view address, const Platform& platform);

struct Release {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature;  // base64 of the whole minisign signature file
};

// The manifest's answer for this platform, nullopt when its version is not newer than the
// running one. A manifest without an entry for this platform is an error.
std::expected<std::optional<Release>, std::string> read_manifest(const Json& manifest, const Platform& platform);

}  // namespace orlenta::updater
