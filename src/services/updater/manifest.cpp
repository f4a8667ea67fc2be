/*
 * Fills in the update address and decides from a parsed manifest whether a newer release exists
 * for this platform. The outcome has three forms: an error, success without a release, or a
 * release to fetch. The general shape is checked before versions are compared, and the platform's
 * own entry only once the offered version proves newer.
 */
#include "services/updater/manifest.hpp"

#include <array>
#include <cctype>
#include <cstdio>

#include "services/updater/semver.hpp"

namespace orlenta::updater {
namespace {

// Keeps the characters a URL allows unescaped and writes each other byte as % and two hex digits:
// "1.2.0+5" becomes "1.2.0%2B5". The unsigned type keeps bytes above 127 valid for isalnum and as
// table indexes.
std::string percent_encode(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
        else {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement containing the pattern is not
    // expanded again. The pattern must not be empty.
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

std::optional<std::string> text_member(const Json& object, const char* key) {
    auto it = object.find(key);
    // A member of another type counts as missing, so a numeric version gives the same error as
    // none.
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string fill_placeholders(std::string_view address, const Platform& platform) {
    std::string out(address);
    // Only the version is encoded; the other three values go into the address as they are.
    const std::array<std::pair<std::string_view, std::string>, 4> values{{
        {"current_version", percent_encode(platform.current_version)},
        {"target", platform.target},
        {"arch", platform.arch},
        {"bundle_type", platform.bundle_type},
    }};
    for (const auto& [name, value] : values) {
        replace_all(out, "{{" + std::string(name) + "}}", value);
        // Matches braces already escaped in the address, with uppercase hex digits only.
        replace_all(out, "%7B%7B" + std::string(name) + "%7D%7D", value);
    }
    return out;
}

std::expected<std::optional<Release>, std::string> read_manifest(const Json& manifest, const Platform& platform) {
    if (!manifest.is_object()) return std::unexpected("el manifiesto de actualización no es un objeto");
    auto version_text = text_member(manifest, "version");
    if (!version_text) return std::unexpected("el manifiesto de actualización no tiene versión");
    auto offered = parse_semver(*version_text);
    if (!offered) return std::unexpected("versión no válida en el manifiesto: " + *version_text);
    auto running = parse_semver(platform.current_version);
    if (!running) return std::unexpected("versión en curso no válida: " + platform.current_version);

    auto platforms = manifest.find("platforms");
    bool per_platform = platforms != manifest.end();
    if (per_platform && !platforms->is_object()) return std::unexpected("el manifiesto de actualización no es válido");
    if (!per_platform && (!text_member(manifest, "url") || !text_member(manifest, "signature")))
        return std::unexpected("el manifiesto de actualización no tiene url o firma");

    // Equal or older versions give success with no release: 1.4.0 offered to a running 1.4.0 ends
    // here.
    if (compare(*offered, *running) != std::strong_ordering::greater) return std::optional<Release>{};

    const Json* entry = &manifest;
    if (per_platform) {
        entry = nullptr;
        // The key naming the package kind wins: "linux-x86_64-deb" is tried before "linux-x86_64".
        // The first one present is final, even if its content then proves unusable.
        for (const auto& key : {platform.target + "-" + platform.arch + "-" + platform.bundle_type,
                                platform.target + "-" + platform.arch}) {
            if (auto it = platforms->find(key); it != platforms->end()) {
                entry = &*it;
                break;
            }
        }
        if (!entry) return std::unexpected("el manifiesto no ofrece la plataforma " + platform.target + "-" + platform.arch);
        if (!entry->is_object()) return std::unexpected("el manifiesto de actualización no es válido");
    }
    auto url = text_member(*entry, "url");
    auto signature = text_member(*entry, "signature");
    if (!url || !signature) return std::unexpected("el manifiesto de actualización no tiene url o firma");
    // Notes and date come from the top level even when the address and signature come from a
    // platform entry.
    return Release{*version_text, text_member(manifest, "notes"), text_member(manifest, "pub_date"), *url, *signature};
}

}  // namespace orlenta::updater
