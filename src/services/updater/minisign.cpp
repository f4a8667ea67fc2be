/*
 * Checks a downloaded file against a minisign signature and public key, using libsodium. Both
 * inputs arrive as base64 of a whole minisign text file, whose own lines hold base64 again, so
 * decoding happens twice. Parsing fixes the sizes and the algorithm, then verification covers
 * first the file and afterwards the trusted comment. Success requires both signatures to hold
 * under the same key.
 */
#include "services/updater/minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace orlenta::updater {
namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
    // Every 4 characters give 3 bytes, and the extra 3 cover an incomplete group: 100 characters
    // reserve 78 bytes. The vector is cut to the real length afterwards.
    std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

std::optional<std::string> decode_text(std::string_view encoded) {
    auto bytes = decode_base64(encoded);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Splits at "\n", dropping a "\r" before it and a final empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// libsodium returns 1 when it was already set up, so repeated calls succeed.
bool init_sodium() { return sodium_init() >= 0; }

struct Signature {
    bool prehashed = false;
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;
    std::array<unsigned char, 64> global_signature{};
};

// Expects four lines: a comment that is not examined, the signature, the trusted comment and the
// global signature. The second decodes to 74 bytes: 2 for the algorithm, 8 for the key id and 64
// for the signature.
std::expected<Signature, std::string> parse_signature(std::string_view encoded) {
    auto text = decode_text(encoded);
    if (!text) return std::unexpected("la firma no está en base64");
    auto lines = lines_of(*text);
    if (lines.size() != 4 || !lines[2].starts_with(kTrustedPrefix)) return std::unexpected("la firma no tiene el formato de minisign");
    auto sig = decode_base64(lines[1]);
    auto global = decode_base64(lines[3]);
    if (!sig || sig->size() != 74 || !global || global->size() != 64)
        return std::unexpected("la firma no tiene el formato de minisign");
    Signature out;
    // "ED" means the signature covers the file's BLAKE2b hash, "Ed" the file's bytes themselves;
    // verify_file picks its path by this flag.
    if (std::memcmp(sig->data(), "ED", 2) == 0) out.prehashed = true;
    else if (std::memcmp(sig->data(), "Ed", 2) != 0) return std::unexpected("algoritmo de firma desconocido");
    std::memcpy(out.key_id.data(), sig->data() + 2, 8);
    std::memcpy(out.signature.data(), sig->data() + 10, 64);
    out.trusted_comment = lines[2].substr(kTrustedPrefix.size());
    std::memcpy(out.global_signature.data(), global->data(), 64);
    return out;
}

std::expected<std::array<unsigned char, 64>, std::string> blake2b_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("no se pudo leer el paquete descargado");
    crypto_generichash_blake2b_state state;
    // Unkeyed, with 64 bytes of output; the length must agree with the one given to the final
    // call.
    crypto_generichash_blake2b_init(&state, nullptr, 0, 64);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last, short read sets the stream's fail state but still delivers bytes, so the count
        // is used before the loop tests the stream. A file of 100000 bytes comes as 65536 and then
        // 34464.
        auto n = in.gcount();
        if (n > 0) crypto_generichash_blake2b_update(&state, reinterpret_cast<unsigned char*>(buffer.data()), n);
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error apart.
    if (in.bad()) return std::unexpected("no se pudo leer el paquete descargado");
    std::array<unsigned char, 64> hash{};
    crypto_generichash_blake2b_final(&state, hash.data(), hash.size());
    return hash;
}

// The signature call needs the whole message as one contiguous range, so the file is mapped
// instead of read in pieces. A failure to open, stat or map gives false, just like a mismatch.
bool verify_raw_file(const std::filesystem::path& file, const Signature& sig, const MinisignKey& key) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = false;
    if (::fstat(fd, &st) == 0) {
        auto size = static_cast<std::size_t>(st.st_size);
        // mmap refuses a length of zero, so an empty file skips the mapping and is verified as an
        // empty message.
        void* data = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
        if (size == 0 || data != MAP_FAILED) {
            ok = crypto_sign_verify_detached(sig.signature.data(), static_cast<const unsigned char*>(data), size,
                                             key.key.data()) == 0;
            if (size) ::munmap(data, size);
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::expected<MinisignKey, std::string> parse_public_key(std::string_view encoded) {
    if (!init_sodium()) return std::unexpected("libsodium no se pudo iniciar");
    auto text = decode_text(encoded);
    if (!text) return std::unexpected("la clave pública no está en base64");
    auto lines = lines_of(*text);
    if (lines.size() != 2) return std::unexpected("la clave pública no tiene el formato de minisign");
    auto bytes = decode_base64(lines[1]);
    // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key. Keys carry "Ed"
    // even when their signatures are of the "ED" kind.
    if (!bytes || bytes->size() != 42 || std::memcmp(bytes->data(), "Ed", 2) != 0)
        return std::unexpected("la clave pública no tiene el formato de minisign");
    MinisignKey key;
    std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
    std::memcpy(key.key.data(), bytes->data() + 10, 32);
    return key;
}

std::expected<void, std::string> verify_file(const std::filesystem::path& file, std::string_view signature,
                                             const MinisignKey& key) {
    if (!init_sodium()) return std::unexpected("libsodium no se pudo iniciar");
    auto sig = parse_signature(signature);
    if (!sig) return std::unexpected(sig.error());
    // The id only tells which key was meant and gives a clearer error; a matching id proves
    // nothing until the signature itself is checked.
    if (sig->key_id != key.key_id) return std::unexpected("la firma se hizo con otra clave");
    if (sig->prehashed) {
        auto hash = blake2b_file(file);
        if (!hash) return std::unexpected(hash.error());
        if (crypto_sign_verify_detached(sig->signature.data(), hash->data(), hash->size(), key.key.data()) != 0)
            return std::unexpected("la firma del paquete no es válida");
    } else if (!verify_raw_file(file, *sig, key)) {
        return std::unexpected("la firma del paquete no es válida");
    }
    // The global signature covers the 64 signature bytes followed by the comment without its
    // prefix, so a 20-byte comment makes an 84-byte message. This ties the comment to this very
    // signature, and one taken from another file fails.
    std::vector<unsigned char> global(sig->signature.begin(), sig->signature.end());
    global.insert(global.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
    if (crypto_sign_verify_detached(sig->global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
        return std::unexpected("la firma del comentario de confianza no es válida");
    return {};
}

}  // namespace orlenta::updater
