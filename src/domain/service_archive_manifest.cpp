/*
 * Turns a service archive's manifest into indented JSON text and back, and tests the names of the
 * media it carries. Writing builds the outer object by hand and fills it from small per-record
 * builders, while items go through the service item writer. Reading parses the text, then descends
 * from the root through one reader per record; these throw on a fault, and read_manifest turns
 * that into an ArchiveError. The member names in the builders and readers are the format, so both
 * sides must change together. The path helpers at the end work on names alone and touch no disk.
 */
#include "domain/service_archive_manifest.hpp"

#include <algorithm>

#include "base/unicode_text.hpp"
#include "domain/service_items_json.hpp"
#include "domain/service_items_strict_json.hpp"

namespace orlenta::service_archive {
namespace {

using namespace service_items::strict_json;

// The inner indent of dump() and the outer one of margin() both come from this unit, which keeps
// nested objects aligned.
constexpr std::string_view kIndent = "  ";

// Level 2 gives four spaces; level 0 gives an empty string.
std::string margin(int level) {
    std::string out;
    for (int i = 0; i < level; ++i) out += kIndent;
    return out;
}

// Leaves the first line unindented, since the caller has already written what stands before it,
// and pushes the later lines in by the margin of level. The strict handler makes the library throw
// on text that is not valid UTF-8; write_manifest catches that, so such a manifest yields an error
// and no text.
std::string dump(const Json& value, int level) {
    auto text = value.dump(static_cast<int>(kIndent.size()), ' ', false, Json::error_handler_t::strict);
    std::string out;
    auto pad = margin(level);
    for (char c : text) {
        out += c;
        // Line breaks inside JSON strings are escaped, so a raw one here is layout and padding it
        // cannot alter a value.
        if (c == '\n') out += pad;
    }
    return out;
}

// An absent value becomes null, so the member is still written and the object keeps the same set
// of names for every record.
template <class T>
Json opt(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The theme is the one camel-case name here, and read_service looks for exactly "defaultTheme".
Json service_json(const service_items::ServiceInput& s) {
    Json out = Json::object();
    out["name"] = s.name;
    out["date"] = opt(s.date);
    out["defaultTheme"] = opt(s.default_theme);
    out["notes"] = opt(s.notes);
    return out;
}

// The members that pass through opt() are those read_new_song lets go missing; the others are
// required there, so dropping one here would make the written manifest unreadable.
Json new_song_json(const NewSong& song) {
    Json out = Json::object();
    out["uuid"] = opt(song.uuid);
    out["title"] = song.title;
    out["alt_title"] = opt(song.alt_title);
    out["authors"] = song.authors;
    out["copyright"] = opt(song.copyright);
    out["ccli"] = opt(song.ccli);
    out["key"] = opt(song.key);
    out["bpm"] = opt(song.bpm);
    out["tags"] = song.tags;
    out["notes"] = opt(song.notes);
    out["verse_order"] = song.verse_order;
    out["blocks"] = serialize_lyric_blocks(song.blocks);
    out["source"] = song.source;
    out["source_id"] = opt(song.source_id);
    return out;
}

Json archive_song_json(const ArchiveSong& s) {
    Json out = Json::object();
    out["key"] = s.key;
    out["song"] = new_song_json(s.song);
    return out;
}

Json archive_media_json(const ArchiveMedia& m) {
    Json out = Json::object();
    out["key"] = m.key;
    out["kind"] = m.kind;
    out["name"] = m.name;
    out["file"] = m.file;
    return out;
}

// Lays out one element per line, with write appending the element to the same out. At level 1 two
// elements give "[", then each element behind four spaces with a comma after the first only, then
// "]" behind two spaces. The caller supplies the text before "[" and after "]".
template <class T, class Write>
void write_array(std::string& out, const std::vector<T>& list, int level, Write&& write) {
    // Without this case an empty list would spread over two lines as an opening and a closing
    // bracket.
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += margin(level + 1);
        write(list[i]);
        if (i + 1 < list.size()) out += ',';
        out += '\n';
    }
    out += margin(level) + "]";
}

// Each element is read inside at(), which is handed the element itself, so that a fault can be
// tied to its place in the text.
std::vector<std::string> read_texts(const Json& v) {
    if (!v.is_array()) fail_type(v, "a sequence");
    std::vector<std::string> out;
    for (const auto& t : v) out.push_back(at(t, [&] { return read_string(t); }));
    return out;
}

// The first faulty element ends the read by an exception, so no shortened list is ever returned.
// Null is not an array and is refused; an empty array gives an empty list.
template <class T, class Read>
std::vector<T> read_list(const Json& v, Read&& read) {
    if (!v.is_array()) fail_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(at(e, [&] { return read(e); }));
    return out;
}

// Locals are optional so that a missing member can be told from one holding zero or an empty text.
// A name that matches no branch has no effect.
LyricBlock read_block(const Json& v) {
    std::optional<BlockKind> kind;
    std::optional<std::uint16_t> number;
    std::optional<std::vector<std::string>> lines;
    each_member(v, "struct LyricBlock", [&](std::string_view m, const Json& x) {
        if (m == "kind") kind = x.get<BlockKind>();
        else if (m == "number") number = read_int<std::uint16_t>(x);
        else if (m == "lines") lines = read_texts(x);
    });
    // Braces evaluate left to right, so with several members missing the first one in this order
    // is reported.
    return {need(std::move(kind), "kind"), need(std::move(number), "number"), need(std::move(lines), "lines")};
}

// Nullable members go straight into the song, where absence already means no value. Required ones
// wait in optionals until the whole object has been walked, because members may come in any order.
NewSong read_new_song(const Json& v) {
    NewSong song;
    std::optional<std::string> title;
    std::optional<std::vector<std::string>> authors, tags, verse_order;
    std::optional<std::vector<LyricBlock>> blocks;
    std::optional<SongSource> source;
    each_member(v, "struct NewSong", [&](std::string_view m, const Json& x) {
        if (m == "uuid") song.uuid = read_optional_string(x);
        else if (m == "title") title = read_string(x);
        else if (m == "alt_title") song.alt_title = read_optional_string(x);
        else if (m == "authors") authors = read_texts(x);
        else if (m == "copyright") song.copyright = read_optional_string(x);
        else if (m == "ccli") song.ccli = read_optional_string(x);
        else if (m == "key") song.key = read_optional_string(x);
        else if (m == "bpm") song.bpm = read_optional_int<std::uint16_t>(x);
        else if (m == "tags") tags = read_texts(x);
        else if (m == "notes") song.notes = read_optional_string(x);
        else if (m == "verse_order") verse_order = read_texts(x);
        else if (m == "blocks") blocks = read_list<LyricBlock>(x, read_block);
        else if (m == "source") source = x.get<SongSource>();
        else if (m == "source_id") song.source_id = read_optional_string(x);
    });
    song.title = need(std::move(title), "title");
    song.authors = need(std::move(authors), "authors");
    song.tags = need(std::move(tags), "tags");
    song.verse_order = need(std::move(verse_order), "verse_order");
    song.blocks = need(std::move(blocks), "blocks");
    song.source = need(std::move(source), "source");
    return song;
}

ArchiveSong read_archive_song(const Json& v) {
    std::optional<std::int64_t> key;
    std::optional<NewSong> song;
    each_member(v, "struct ArchiveSong", [&](std::string_view m, const Json& x) {
        if (m == "key") key = read_int<std::int64_t>(x);
        else if (m == "song") song = read_new_song(x);
    });
    return {need(std::move(key), "key"), need(std::move(song), "song")};
}

ArchiveMedia read_archive_media(const Json& v) {
    std::optional<std::int64_t> key;
    std::optional<std::string> kind, name, file;
    each_member(v, "struct ArchiveMedia", [&](std::string_view m, const Json& x) {
        if (m == "key") key = read_int<std::int64_t>(x);
        else if (m == "kind") kind = read_string(x);
        else if (m == "name") name = read_string(x);
        else if (m == "file") file = read_string(x);
    });
    return {need(std::move(key), "key"), need(std::move(kind), "kind"), need(std::move(name), "name"),
            need(std::move(file), "file")};
}

service_items::ServiceInput read_service(const Json& v) {
    std::optional<std::string> name;
    service_items::ServiceInput out;
    each_member(v, "struct ServiceInput", [&](std::string_view m, const Json& x) {
        if (m == "name") name = read_string(x);
        else if (m == "date") out.date = read_optional_string(x);
        else if (m == "defaultTheme") out.default_theme = read_optional_string(x);
        else if (m == "notes") out.notes = read_optional_string(x);
    });
    out.name = need(std::move(name), "name");
    return out;
}

// Only overrides may be missing, which leaves the default of none; uid and payload are required.
service_items::ItemRecord read_item(const Json& v) {
    std::optional<std::string> uid;
    std::optional<service_items::ItemPayload> payload;
    service_items::ItemOverrides overrides;
    each_member(v, "struct ItemRecord", [&](std::string_view m, const Json& x) {
        if (m == "uid") uid = read_string(x);
        else if (m == "payload") {
            // This call reports a fault as a returned value, so it is thrown again as ReadError to
            // travel up to the capture in read_manifest like the faults of the other readers.
            auto p = service_items::item_payload_from_value(x);
            if (!p) throw ReadError(p.error());
            payload = std::move(*p);
        } else if (m == "overrides") {
            auto o = service_items::item_overrides_from_value(x);
            if (!o) throw ReadError(o.error());
            overrides = std::move(*o);
        }
    });
    return {need(std::move(uid), "uid"), need(std::move(payload), "payload"), std::move(overrides)};
}

// Collects the five required members without judging the version; read_manifest does that once the
// whole value has been built.
Manifest read_manifest_value(const Json& v) {
    std::optional<std::uint32_t> version;
    std::optional<service_items::ServiceInput> service;
    std::optional<std::vector<service_items::ItemRecord>> items;
    std::optional<std::vector<ArchiveSong>> songs;
    std::optional<std::vector<ArchiveMedia>> media;
    each_member(v, "struct Manifest", [&](std::string_view m, const Json& x) {
        if (m == "formatVersion") version = read_int<std::uint32_t>(x);
        else if (m == "service") service = read_service(x);
        else if (m == "items") items = read_list<service_items::ItemRecord>(x, read_item);
        else if (m == "songs") songs = read_list<ArchiveSong>(x, read_archive_song);
        else if (m == "media") media = read_list<ArchiveMedia>(x, read_archive_media);
    });
    Manifest out;
    out.format_version = need(std::move(version), "formatVersion");
    out.service = need(std::move(service), "service");
    out.items = need(std::move(items), "items");
    out.songs = need(std::move(songs), "songs");
    out.media = need(std::move(media), "media");
    return out;
}

// The extension after the last "." of the last component; a component that starts with its only
// "." has none, nor has "..".
std::string_view raw_extension(std::string_view last) {
    if (last.empty() || last == "..") return {};
    auto dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    // For "clip." the start equals the length, which substr allows, and the result is empty.
    return last.substr(dot + 1);
}

}  // namespace

// Adds a Spanish prefix naming the area that failed. Store and Message leave the switch and return
// their detail unchanged, as it is already a full sentence for the user.
std::string ArchiveError::text() const {
    switch (kind) {
        case Kind::Io: return "error de archivo: " + detail;
        case Kind::Zip: return "archivo .ols dañado: " + detail;
        case Kind::Json: return "contenido del servicio ilegible: " + detail;
        case Kind::Sqlite: return "error de base de datos: " + detail;
        case Kind::Store:
        case Kind::Message: break;
    }
    return detail;
}

// Writes neither a margin before the name nor a comma after the array, so the caller must place
// both, as write_manifest does with pad.
void write_media_list(const std::vector<ArchiveMedia>& media, std::string& out, int level) {
    out += "\"media\": ";
    write_array(out, media, level, [&](const ArchiveMedia& m) { out += dump(archive_media_json(m), level + 1); });
}

// Builds everything in one string and returns it only when complete; an exception on the way
// discards the partial text.
ArchiveResult<std::string> write_manifest(const Manifest& manifest) {
    try {
        std::string out = "{\n";
        auto pad = margin(1);
        out += pad + "\"formatVersion\": " + std::to_string(manifest.format_version) + ",\n";
        out += pad + "\"service\": " + dump(service_json(manifest.service), 1) + ",\n";
        out += pad + "\"items\": ";
        // The array sits at level 1 and its records at level 2, matching the margin write_array
        // puts before each element.
        write_array(out, manifest.items, 1,
                    [&](const service_items::ItemRecord& r) { service_items::write_item_record_pretty(r, out, 2); });
        out += ",\n" + pad + "\"songs\": ";
        write_array(out, manifest.songs, 1, [&](const ArchiveSong& s) { out += dump(archive_song_json(s), 2); });
        out += ",\n" + pad;
        write_media_list(manifest.media, out, 1);
        out += "\n}";
        return out;
    } catch (const std::exception& e) {
        return std::unexpected(ArchiveError::json(e.what()));
    }
}

ArchiveResult<Manifest> read_manifest(std::string_view text) {
    // Duplicate member names are refused, so no value can silently replace an earlier one, and the
    // size limit is handed to the parser.
    auto doc = parse_document(text, Duplicates::Refuse, kMaxManifestBytes);
    if (!doc) return std::unexpected(ArchiveError::json(doc.error()));
    // Faults inside the document name their line and column, as parse faults do.
    Places places(text, *doc);
    // The scope is declared after places and so ends before it; both last through the read below,
    // which needs them to name positions.
    PlacesScope scope(places);
    auto manifest = capture([&] { return at(*doc, [&] { return read_manifest_value(*doc); }); });
    if (!manifest) return std::unexpected(ArchiveError::json(manifest.error()));
    // Checked after every member was read, so a document with a fault elsewhere reports that fault
    // instead. With the current format 1, version 2 is refused here.
    if (manifest->format_version > kFormatVersion)
        return std::unexpected(ArchiveError::message("Este servicio se creó con una versión más nueva de Orlenta (formato " +
                                                     std::to_string(manifest->format_version) +
                                                     "); actualiza la aplicación"));
    return std::move(*manifest);
}

// "Foto.JPG" gives "jpg", while a name with no extension gives an empty string.
std::string entry_extension(const std::filesystem::path& library_copy) {
    auto name = library_copy.filename().string();
    auto ext = raw_extension(name);
    if (ext.empty()) return {};
    std::string valid;
    // Nothing else in the loop moves pos, so its end depends on next_char advancing it.
    std::size_t pos = 0;
    while (pos < ext.size()) text::append_utf8(valid, text::next_char(ext, pos));
    return text::lower_each(valid);
}

// Key 7 with "Foto.JPG" gives "media/7.jpg". The dot is written even when the extension is empty.
std::string media_entry_name(std::int64_t key, const std::filesystem::path& library_copy) {
    return "media/" + std::to_string(key) + "." + entry_extension(library_copy);
}

// Both slashes separate components on every platform, unlike std::filesystem::path, whose rules
// follow the system it runs on.
std::string record_extension(std::string_view file) {
    auto cut = file.find_last_of("/\\");
    auto last = cut == std::string_view::npos ? file : file.substr(cut + 1);
    return text::lower_each(raw_extension(last));
}

// The returned text is the reason for refusal; no value means the record passed. Type is tested
// before path, so "../7.exe" is reported for its type and "../7.png" for its path.
std::optional<std::string> check_medium_record(const ArchiveMedia& media) {
    static constexpr std::string_view kImage[] = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
    static constexpr std::string_view kVideo[] = {"mp4", "mov", "m4v", "webm"};
    auto ext = record_extension(media.file);
    auto has = [&](const auto& list) { return std::ranges::find(list, std::string_view(ext)) != std::end(list); };
    // The extension must suit the declared kind: an "mp4" declared as "image" is refused although
    // it is a known video type.
    bool typed = (media.kind == "image" && has(kImage)) || (media.kind == "video" && has(kVideo));
    if (!typed) return kBadTypeReason;
    std::string_view file = media.file;
    if (!file.starts_with("media/")) return kBadPathReason;
    // Six is the length of "media/". The remainder must be one plain name: "media/7.png" passes,
    // "media/a/7.png" does not, and neither does "media/a..png", since two dots in a row are
    // refused anywhere. A NUL is refused because C string calls would cut the name there.
    auto rest = file.substr(6);
    if (rest.empty() || rest.find_first_of("/\\") != std::string_view::npos || rest.find("..") != std::string_view::npos ||
        rest.find('\0') != std::string_view::npos)
        return kBadPathReason;
    return std::nullopt;
}

// "domingo" becomes "domingo.ols" and "domingo.zip" stays as chosen. A leading dot alone does not
// count as an extension.
std::filesystem::path settle_export_path(const std::filesystem::path& chosen) {
    auto name = chosen.filename().string();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        auto out = chosen;
        // Operator += joins the text directly, where /= would add a new path component.
        out += ".ols";
        return out;
    }
    return chosen;
}

}  // namespace orlenta::service_archive
