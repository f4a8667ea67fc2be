#pragma once
// Minisign signatures: Ed25519 over the BLAKE2b-512 hash of the file ("ED") or over the raw file
// ("Ed"), plus the global signature over the signature and its trusted comment.
//
// Public key text: "untrusted comment: ...\n" then base64 of "Ed" + key id (8 bytes) + key (32 bytes).
// Signature text: "untrusted comment: ...\n", base64 of algorithm (2) + key id (8) + signature (64),
// "trusted comment: <text>\n", then base64 of the global signature (64).
// The updater receives both texts once more base64-encoded as a whole.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlenta::updater {

struct MinisignKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

// From the configured key: base64 of the two-line public-key text.
std::expected<MinisignKey, std::string> parse_public_key(std::string_view encoded);

// Verifies `file` against `signature` (base64 of the whole signature text). Reads the file in
// pieces for "ED"; maps it for the legacy "Ed".
std::expected<void, std::string> verify_file(const std::filesystem::path& file, std::string_view signature,
                                             const MinisignKey& key);

}  // namespace orlenta::updater
