#pragma once
// The two URL schemes of the web views: orlenta://app/ serves the embedded UI, asset://localhost/
// serves local files inside the asset scope.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace orlenta::shell {

struct SchemeSettings {
    std::string csp;
    std::function<std::vector<std::filesystem::path>()> asset_roots;
};

inline constexpr const char* kAppOrigin = "orlenta://app";
inline constexpr const char* kResourcePrefix = "/com/tamrisk/orlenta/web";

// The settings must outlive the context.
void register_schemes(WebKitWebContext* context, const SchemeSettings* settings);

// The headers every answer with a local file carries: no sniffing, a sandboxing policy, byte
// ranges, and reads by our own pages.
SoupMessageHeaders* new_asset_headers();

// A MIME type for a file name, by its extension.
std::string mime_type_for(const std::string& name);

}  // namespace orlenta::shell
