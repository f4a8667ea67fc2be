/*
 * Produces a public key text and signature texts that the updater's verifier can read. Creating a
 * SigningKey starts libsodium and draws a random key pair and id; public_key and signature build
 * their texts from these fields, with sign_raw making both Ed25519 signatures of a signature text.
 * Base64 is applied twice, to the binary lines and then to the whole text. Options lets a test
 * choose the algorithm or spoil one part.
 */
#pragma once
// Minisign key pairs and signatures made in tests, in the texts the updater receives.
#include <sodium.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace orlenta::updater::testing {

inline std::string base64(std::string_view bytes) {
    // The length macro counts the closing zero byte that sodium writes: 42 bytes need 56
    // characters and a buffer of 57. The resize below drops it.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

inline std::string unbase64(std::string_view text) {
    // Decoding gives no more bytes than there are characters, so this size is enough; n then tells
    // how many are real.
    std::string out(text.size(), '\0');
    std::size_t n = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &n,
                      nullptr, sodium_base64_VARIANT_ORIGINAL);
    out.resize(n);
    return out;
}

inline std::string bytes_of(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

struct SigningKey {
    // Random and not derived from the key, so a test can put one signer's id on another's key.
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

    SigningKey() {
        // A repeated call returns 1, so only a negative result is a failure; this has to come
        // before key generation.
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(pk.data(), sk.data());
        randombytes_buf(key_id.data(), key_id.size());
    }

    // The configured form: base64 of the two-line public-key text.
    std::string public_key() const {
        std::string raw = "Ed" + bytes_of(key_id.data(), 8) + bytes_of(pk.data(), pk.size());
        return base64("untrusted comment: minisign public key\n" + base64(raw) + "\n");
    }

    std::string sign_raw(std::string_view message) const {
        std::array<unsigned char, crypto_sign_BYTES> sig{};
        crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), sk.data());
        return bytes_of(sig.data(), sig.size());
    }

    struct Options {
        bool prehashed = true;
        std::string trusted_comment = "timestamp:1700000000\tfile:orlenta.deb";
        bool break_global = false;
        const std::array<unsigned char, 8>* key_id = nullptr;  // another id in the signature
    };

    // The manifest's form: base64 of the whole signature file.
    std::string signature(std::string_view file, const Options& options) const {
        std::string signed_bytes;
        if (options.prehashed) {
            std::array<unsigned char, 64> hash{};
            crypto_generichash_blake2b(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(file.data()),
                                       file.size(), nullptr, 0);
            signed_bytes = sign_raw(bytes_of(hash.data(), hash.size()));
        } else {
            signed_bytes = sign_raw(file);
        }
        const auto& id = options.key_id ? *options.key_id : key_id;
        // 2 + 8 + 64 = 74 bytes with either algorithm, because a hash and a whole file both give a
        // 64-byte signature.
        std::string line = std::string(options.prehashed ? "ED" : "Ed") + bytes_of(id.data(), 8) + signed_bytes;
        // The second signature covers the first one and the trusted comment, so changing either
        // breaks it.
        std::string global = sign_raw(signed_bytes + options.trusted_comment);
        // Flipped after signing, so the length and the encoding stay valid and only the check of
        // this signature fails.
        if (options.break_global) global[5] = static_cast<char>(global[5] ^ 1);
        return base64("untrusted comment: signature from minisign secret key\n" + base64(line) +
                      "\ntrusted comment: " + options.trusted_comment + "\n" + base64(global) + "\n");
    }
    std::string signature(std::string_view file) const { return signature(file, Options{}); }
};

}  // namespace orlenta::updater::testing
