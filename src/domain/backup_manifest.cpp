/*
 * Writes a backup manifest as JSON and reads it back with strict checks. Both written forms come
 * from one builder, so they differ only in white space. Reading goes from the cheapest check to
 * the most detailed: size, syntax, object, duplicates, then the members one by one. The first
 * failure ends the reading and its text is returned.
 */
#include "domain/backup_manifest.hpp"

#include "base/app_error.hpp"
#include "base/json.hpp"

namespace orlenta::backup {
namespace {

// These member names must match the ones parse_manifest asks for, or a written manifest could not
// be read back.
Json to_value(const BackupManifest& m) {
    Json out = Json::object();
    out["format"] = m.format;
    out["appVersion"] = m.app_version;
    out["schemaVersion"] = m.schema_version;
    out["createdAt"] = m.created_at;
    out["files"] = m.files;
    out["bytes"] = m.bytes;
    return out;
}

std::expected<std::string, std::string> text_member(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return std::unexpected(std::string("missing field `") + name + "`");
    // A null member counts as present, so it fails here as a wrong type and not as a missing
    // field.
    if (!it->is_string()) return std::unexpected(std::string("invalid type for `") + name + "`");
    return it->get<std::string>();
}

// Only a non-negative integer written without fraction or exponent reads as unsigned.
std::expected<std::uint64_t, std::string> count_member(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return std::unexpected(std::string("missing field `") + name + "`");
    if (!it->is_number_unsigned()) return std::unexpected(std::string("invalid value for `") + name + "`");
    return it->get<std::uint64_t>();
}

}  // namespace

std::string manifest_to_json(const BackupManifest& manifest) { return compact(to_value(manifest)); }

std::string manifest_to_pretty_json(const BackupManifest& manifest) { return to_value(manifest).dump(2); }

std::expected<BackupManifest, std::string> parse_manifest(std::string_view text) {
    // Checked before parsing, so an oversized text costs no parsing work. Exactly 65536 bytes
    // still pass.
    if (text.size() > kManifestMaxBytes) return std::unexpected(std::string("manifest too large"));
    auto parsed = parse_strict_json(text);
    if (!parsed) return std::unexpected(parsed.error());
    const Json& object = parsed->value;
    if (!object.is_object()) return std::unexpected(std::string("expected struct BackupManifest"));
    if (!parsed->duplicated.empty())
        return std::unexpected("duplicate field `" + *parsed->duplicated.begin() + "`");
    BackupManifest out;
    // Each ORLENTA_TRY returns at once on an error, so with several bad members the one read first
    // is reported: a text lacking both "format" and "files" gives "missing field `format`".
    out.format = ORLENTA_TRY(text_member(object, "format"));
    out.app_version = ORLENTA_TRY(text_member(object, "appVersion"));
    out.schema_version = ORLENTA_TRY(count_member(object, "schemaVersion"));
    out.created_at = ORLENTA_TRY(count_member(object, "createdAt"));
    out.files = ORLENTA_TRY(count_member(object, "files"));
    out.bytes = ORLENTA_TRY(count_member(object, "bytes"));
    return out;
}

}  // namespace orlenta::backup
