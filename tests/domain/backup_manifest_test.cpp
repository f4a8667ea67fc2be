/*
 * Pins the written form of a backup manifest, compact and indented, and the rules parse_manifest
 * applies when it reads one. The sample goes out through both writers and comes back from the
 * indented form; the strict cases then build texts from shared pieces and state for each whether a
 * manifest results.
 */
#include "domain/backup_manifest.hpp"

#include <gtest/gtest.h>

namespace orlenta::backup {
namespace {

const BackupManifest kSample{"orlenta-backup", "1.2.3-beta.1+7", 7, 1700000000, 3, 12345};

TEST(BackupManifest, WritesBothFormsInMemberOrder) {
    EXPECT_EQ(manifest_to_json(kSample),
              R"({"format":"orlenta-backup","appVersion":"1.2.3-beta.1+7","schemaVersion":7,"createdAt":1700000000,"files":3,"bytes":12345})");
    EXPECT_EQ(manifest_to_pretty_json(kSample),
              "{\n  \"format\": \"orlenta-backup\",\n  \"appVersion\": \"1.2.3-beta.1+7\",\n  \"schemaVersion\": 7,\n"
              "  \"createdAt\": 1700000000,\n  \"files\": 3,\n  \"bytes\": 12345\n}");
    EXPECT_EQ(parse_manifest(manifest_to_pretty_json(kSample)), kSample);
}

TEST(BackupManifest, ReadsStrictly) {
    // Holds all four numbers but no closing brace, so a case can append a further member or close
    // the object itself.
    const std::string good_tail = R"("schemaVersion":7,"createdAt":1,"files":1,"bytes":2)";
    const std::string head = R"({"format":"orlenta-backup","appVersion":"1.0.0",)";
    // Unknown members and blanks around the object are accepted. The refused 18446744073709551616
    // is 2^64, one past the largest unsigned 64-bit value. The last case is well-formed JSON with
    // an unknown member, so its length beyond kManifestMaxBytes is the one ground for refusing it.
    const std::pair<std::string, bool> cases[] = {
        {head + good_tail + "}", true},
        {head + good_tail + R"(,"extra":{"a":[1,2]}})", true},
        {" \n" + head + good_tail + "} \n\t", true},
        {head + R"("schemaVersion":0,"createdAt":0,"files":0,"bytes":0})", true},
        {head + R"("schemaVersion":7,"createdAt":1,"files":1})", false},              // bytes missing
        {head + R"("schemaVersion":7,"createdAt":1,"files":-1,"bytes":2})", false},   // negative
        {head + R"("schemaVersion":7,"createdAt":1.5,"files":1,"bytes":2})", false},  // fraction
        {head + R"("schemaVersion":7,"createdAt":1e3,"files":1,"bytes":2})", false},  // exponent
        {head + R"("schemaVersion":"7","createdAt":1,"files":1,"bytes":2})", false},
        {head + R"("schemaVersion":7,"createdAt":18446744073709551616,"files":1,"bytes":2})", false},
        {head + good_tail + R"(,"files":1})", false},                                 // given twice
        {head + good_tail + "} x", false},
        {head + good_tail + "}{}", false},
        {R"({"format":1,"appVersion":"1",)" + good_tail + "}", false},
        {"[]", false},
        {"", false},
        {head + good_tail + R"(,"pad":")" + std::string(kManifestMaxBytes, ' ') + "\"}", false},
    };
    // Cut to 200 characters, or a failure of the oversized case would print all its padding.
    for (const auto& [text, ok] : cases) EXPECT_EQ(parse_manifest(text).has_value(), ok) << text.substr(0, 200);
}

}  // namespace
}  // namespace orlenta::backup
