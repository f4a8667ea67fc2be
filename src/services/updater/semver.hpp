#pragma once
// Semantic versions as the update manifest and the running program write them.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlenta::updater {

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre;    // dot-separated identifiers after "-", empty for a release
    std::string build;  // dot-separated identifiers after "+", empty when absent
};

// Strict: three numbers without leading zeros, optional "-pre" and "+build"; a leading "v" is refused.
std::optional<SemVer> parse_semver(std::string_view text);

// Numbers first; a release ranks above its pre-releases; then the build metadata.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace orlenta::updater
