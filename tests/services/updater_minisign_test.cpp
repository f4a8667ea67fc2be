/*
 * Signs files with throwaway keys and checks that verify_file accepts what the matching key signed
 * and refuses the rest. A SigningKey makes the key text and the signature text, parse_public_key
 * turns the former into the key that verify_file takes, and the content goes through a real file
 * in a temporary folder. The refused signatures differ from a good one in the content, the key,
 * the id, the global signature or the encoding.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "services/updater/minisign.hpp"
#include "services/updater_signing.hpp"
#include "support/fake_app.hpp"

namespace orlenta::updater {
namespace {

using testing::SigningKey;

std::filesystem::path write_file(const std::filesystem::path& dir, std::string_view content) {
    auto path = dir / "package.deb";
    // The unnamed stream is destroyed at the end of this statement, so the content is flushed and
    // closed before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST(UpdaterMinisign, AcceptsBothAlgorithms) {
    orlenta::testing::TempDir dir;
    SigningKey signer;
    auto key = parse_public_key(signer.public_key());
    ASSERT_TRUE(key) << key.error();
    // An empty file can be signed and verified like the others.
    for (std::string content : {std::string("paquete de prueba"), std::string(300000, 'x'), std::string()}) {
        auto file = write_file(dir.path(), content);
        for (bool prehashed : {true, false}) {
            auto sig = signer.signature(content, {.prehashed = prehashed});
            auto ok = verify_file(file, sig, *key);
            EXPECT_TRUE(ok) << (ok ? "" : ok.error()) << " prehashed=" << prehashed << " size=" << content.size();
        }
    }
}

TEST(UpdaterMinisign, RefusesEveryBadSignature) {
    orlenta::testing::TempDir dir;
    SigningKey signer, other;
    auto key = parse_public_key(signer.public_key());
    ASSERT_TRUE(key);
    const std::string content = "contenido firmado";
    auto file = write_file(dir.path(), content);
    std::array<unsigned char, 8> wrong_id = signer.key_id;
    // Flipping all bits of one byte gives an id that differs from the signer's, whatever the
    // random value was.
    wrong_id[0] ^= 0xFF;

    struct Case {
        const char* name;
        std::string signature;
    } cases[] = {
        {"tampered file (ED)", signer.signature(content + "!")},
        {"tampered file (Ed)", signer.signature(content + "!", {.prehashed = false})},
        {"other key, same id", [&] {
             // The copy holds the other secret key under the signer's id, so an id comparison
             // passes and the refusal has to come from the signature itself.
             SigningKey forged = other;
             forged.key_id = signer.key_id;
             return forged.signature(content);
         }()},
        {"wrong key id", signer.signature(content, {.key_id = &wrong_id})},
        {"bad global signature", signer.signature(content, {.break_global = true})},
        {"bad base64", "not*base64!"},
        {"bad inner base64", testing::base64("untrusted comment: x\n@@@@\ntrusted comment: t\nAAAA\n")},
        {"truncated", testing::base64("untrusted comment: x\n")},
        {"empty", ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(verify_file(file, c.signature, *key)) << c.name;

    // A trusted comment changed after signing breaks the global signature.
    auto good = signer.signature(content, {.trusted_comment = "timestamp:1"});
    // The outer base64 layer is taken off to reach the trusted comment, which stands there as
    // plain text.
    auto text = testing::unbase64(good);
    ASSERT_TRUE(verify_file(file, good, *key));
    auto pos = text.find("timestamp:1");
    text.replace(pos, 11, "timestamp:2");
    EXPECT_FALSE(verify_file(file, testing::base64(text), *key));
}

TEST(UpdaterMinisign, RefusesMalformedPublicKeys) {
    SigningKey signer;
    // The raw key is 2 + 8 + 32 = 42 bytes; the bad forms below cut it to 30 or replace the two
    // leading letters.
    std::string raw = "Ed" + testing::bytes_of(signer.key_id.data(), 8) + testing::bytes_of(signer.pk.data(), 32);
    for (const auto& bad : {std::string("***"), testing::base64("only one line"),
                            testing::base64("untrusted comment: k\n" + testing::base64(raw.substr(0, 30)) + "\n"),
                            testing::base64("untrusted comment: k\n" + testing::base64("XX" + raw.substr(2)) + "\n")})
        EXPECT_FALSE(parse_public_key(bad));
}

}  // namespace
}  // namespace orlenta::updater
