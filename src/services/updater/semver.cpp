/*
 * Turns version text into a SemVer and ranks two of them against each other. parse_semver peels
 * the optional parts off first, the build at the first "+" and then the pre-release at the first
 * "-", and what is left must be exactly three numbers. compare goes through numbers, pre-release
 * and build in that order and stops at the first difference. Both rely on split_dots, whose pieces
 * are views into the caller's text and must not outlive it.
 */
#include "services/updater/semver.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>
#include <ranges>
#include <vector>

namespace orlenta::updater {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Digits alone can still exceed 64 bits; from_chars then reports an error and the version is
    // refused instead of wrapping.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    // Neighbouring dots give an empty piece, which valid_identifiers refuses, while an empty text
    // gives no pieces at all.
    for (auto part : s | std::views::split('.')) parts.emplace_back(part.begin(), part.end());
    return parts;
}

bool valid_identifiers(std::string_view s, bool numeric_without_zeros) {
    if (s.empty()) return false;
    for (auto id : split_dots(s)) {
        if (id.empty()) return false;
        bool ok = std::ranges::all_of(id, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        });
        if (!ok) return false;
        if (numeric_without_zeros && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    }
    return true;
}

// Digits compare as numbers (of any length) and rank below alphanumerics; the rest compare as ASCII.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    bool da = all_digits(a), db = all_digits(b);
    if (da && db) {
        // Without leading zeros the longer number is the larger, so "10" beats "9" by length
        // alone. For "00" the search finds nothing and min turns npos into the size, leaving an
        // empty text.
        auto ta = a.substr(std::min(a.find_first_not_of('0'), a.size()));
        auto tb = b.substr(std::min(b.find_first_not_of('0'), b.size()));
        if (auto c = ta.size() <=> tb.size(); c != 0) return c;
        if (auto c = ta.compare(tb) <=> 0; c != 0) return c;
        // Same value, different zeros: "1" ranks below "01". Only build metadata gets here with
        // such zeros, since parse_semver refuses them in a pre-release.
        return a.size() <=> b.size();
    }
    if (da != db) return da ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    auto pa = split_dots(a), pb = split_dots(b);
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i)
        if (auto c = compare_identifier(pa[i], pb[i]); c != 0) return c;
    // With all shared identifiers equal the longer list wins: "alpha" ranks below "alpha.1".
    return pa.size() <=> pb.size();
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    // The build goes first because it may contain dashes itself: "1.0.0+a-b" has a build "a-b" and
    // no pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = text.substr(plus + 1);
        if (!valid_identifiers(v.build, false)) return std::nullopt;
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = text.substr(dash + 1);
        if (!valid_identifiers(v.pre, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    auto numbers = split_dots(text);
    if (numbers.size() != 3) return std::nullopt;
    auto major = parse_number(numbers[0]), minor = parse_number(numbers[1]), patch = parse_number(numbers[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
    if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto c = compare_identifiers(a.pre, b.pre); c != 0) return c;
    // Having a build ranks above having none, so 1.0.0+1 counts as newer than 1.0.0.
    if (a.build.empty() != b.build.empty())
        return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
    return compare_identifiers(a.build, b.build);
}

}  // namespace orlenta::updater
