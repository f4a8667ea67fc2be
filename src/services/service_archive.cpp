/*
 * Packs a service with its songs and media into a zip archive, and rebuilds one from such an
 * archive. Export gathers everything through a read connection and writes the zip after letting it
 * go. Import reads and validates the manifest, extracts the media to disk, and only then locks the
 * database to store songs, media and the service, in that order, because items must be rewritten
 * from archive keys to local ids. A bad song or medium is skipped with a reason, while a database
 * error during storing takes back what the import had created.
 */
#include "services/service_archive.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "base/unicode_text.hpp"
#include "base/uuid.hpp"
#include "core/progress.hpp"
#include "db/media_repo.hpp"
#include "db/service_repo.hpp"
#include "db/song_repo.hpp"
#include "domain/lyrics.hpp"
#include "domain/song_limits.hpp"
#include "services/media_files.hpp"

namespace orlenta::service_archive {
namespace fs = std::filesystem;
namespace {

using service_items::ItemRecord;

ArchiveError store_error(const db::DbError& e) { return ArchiveError::store(e.text()); }
ArchiveError sqlite_error(const db::SqliteError& e) { return ArchiveError::sqlite(e.message); }

// A null channel means nobody listens, and the work goes on unreported.
void progress(Channel* channel, std::uint64_t done, std::uint64_t total) {
    if (channel) report_progress(*channel, done, total);
}

// Keeps the order of first use, so a song that appears twice in the service is exported once, at
// its first place.
template <class T>
void keep_once(std::vector<T>& list, T value) {
    if (std::ranges::find(list, value) == list.end()) list.push_back(value);
}

// A regular file (not a link) lying directly in the media folder.
bool carried_file(const fs::path& stored, const fs::path& media_dir) {
    if (!media_files::is_store_entry(stored, media_dir)) return false;
    std::error_code ec;
    auto status = fs::symlink_status(stored, ec);
    return !ec && fs::is_regular_file(status);
}

// Folds only A to Z. Accented letters are compared byte by byte, so "CANCIÓN" and "canción"
// differ.
bool ascii_iequal(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return low(x) == low(y);
    });
}

// Everything the database phase created, so a failure can take it back.
struct Created {
    std::vector<std::int64_t> songs;
    std::vector<media::MediaRecord> media;
    std::optional<std::int64_t> service;
};

void remove_quietly(const std::optional<std::string>& path) {
    if (!path) return;
    std::error_code ec;
    fs::remove(*path, ec);
}

// The service goes first because its items name the media and songs. Results are ignored so that
// one failed removal does not keep the rest from being tried.
void undo(db::Connection& conn, const Created& created) {
    if (created.service) (void)db::service_repo::delete_service(conn, *created.service);
    for (const auto& record : created.media) {
        (void)media_repo::delete_media_row(conn, record.id);
        remove_quietly(record.path);
        remove_quietly(record.thumb_path);
    }
    for (auto id : created.songs) (void)song_repo::delete_song(conn, id);
}

// One archive medium after extraction: prepared, refused with a reason, or the same entry as an
// earlier record (the file is written once however many records name it).
struct Extracted {
    std::string name;
    // The id the medium had in the exporting library; items in the manifest refer to it.
    std::int64_t key = 0;
    // The index points into the same list of extracted media, at the earlier record that holds the
    // file.
    std::variant<media::PreparedMedia, std::string, std::size_t> outcome;
};

// Gives 0 for an empty table. The import takes this mark before storing songs: a higher id
// afterwards belongs to a song it added, and undo may delete only those.
db::DbResult<std::int64_t> max_song_id(db::Connection& conn) {
    auto stmt = conn.prepare("SELECT COALESCE(MAX(id), 0) FROM songs");
    if (!stmt) return std::unexpected(stmt.error());
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    return stmt->int64(0);
}

}  // namespace

Json export_report_json(const ServiceExportReport& r) {
    Json out = Json::object();
    out["items"] = r.items;
    out["songs"] = r.songs;
    out["media"] = r.media;
    out["missing"] = r.missing;
    return out;
}

Json import_report_json(const ServiceImportReport& r) {
    Json out = Json::object();
    out["serviceId"] = r.service_id;
    out["name"] = r.name;
    out["songsCreated"] = r.songs_created;
    out["songsReused"] = r.songs_reused;
    out["mediaImported"] = r.media_imported;
    out["skipped"] = r.skipped;
    return out;
}

// Ids stay as they are in this library and serve as keys inside the archive. A song or medium that
// cannot be carried becomes a line in `missing`, while its item stays in the list and is still
// counted.
ArchiveResult<ExportContents> collect_export(db::Connection& conn, std::int64_t service_id, const fs::path& media_dir) {
    auto service = db::service_repo::get_service(conn, service_id);
    if (!service) return std::unexpected(store_error(service.error()));
    ExportContents out;
    const auto& meta = service->meta;
    out.service = {meta.name, meta.date, meta.default_theme, meta.notes};
    out.items = service->items;
    out.item_count = out.items.size();

    std::vector<std::int64_t> song_ids, media_ids;
    for (const auto& item : out.items) {
        const auto& v = item.payload.value;
        if (auto* s = std::get_if<service_items::SongItem>(&v)) keep_once(song_ids, s->song_id);
        else if (auto* i = std::get_if<service_items::ImageItem>(&v)) keep_once(media_ids, i->media_id);
        else if (auto* vi = std::get_if<service_items::VideoItem>(&v)) keep_once(media_ids, vi->media_id);
        else if (auto* a = std::get_if<service_items::AnnouncementItem>(&v); a && a->media_id)
            keep_once(media_ids, *a->media_id);
    }
    for (auto id : song_ids) {
        auto song = song_repo::get_song(conn, id);
        if (!song) {
            out.missing.push_back("Canción #" + std::to_string(id) + " (ya no está en la biblioteca)");
            continue;
        }
        // The uuid travels with the song so that an import can recognise it even after its title
        // or lyrics were edited.
        auto stmt = conn.prepare("SELECT uuid FROM songs WHERE id = ?1");
        if (!stmt) return std::unexpected(sqlite_error(stmt.error()));
        stmt->bind(1, id);
        auto row = stmt->step();
        if (!row) return std::unexpected(sqlite_error(row.error()));
        if (!*row) return std::unexpected(sqlite_error(song_repo::no_rows_error()));
        auto new_song = song_to_new_song(std::move(*song));
        new_song.uuid = stmt->text(0);
        out.songs.push_back({id, std::move(new_song)});
    }
    // The media list is read once and each id is then looked up in it.
    auto listing = media_repo::query_media(conn, media::MediaQuery{});
    if (!listing) return std::unexpected(ArchiveError::message(listing.error().text()));
    for (auto id : media_ids) {
        auto found = std::ranges::find(*listing, id, &media::MediaRecord::id);
        if (found == listing->end()) {
            out.missing.push_back("Medio #" + std::to_string(id) + " (ya no está en la biblioteca)");
            continue;
        }
        // The row exists, but its file is gone, is a link or lies outside the media folder.
        if (!carried_file(found->path, media_dir)) {
            out.missing.push_back("Medio «" + found->name + "» (el archivo no se encuentra)");
            continue;
        }
        // The manifest record and the file list must carry the same entry name, since import finds
        // the file through the record.
        auto entry = media_entry_name(id, found->path);
        out.media.push_back({id, found->kind, found->name, entry});
        out.files.push_back({entry, found->path});
    }
    out.progress_total = 1 + media_ids.size();
    return out;
}

ArchiveResult<ServiceExportReport> write_archive(const fs::path& target, const files::ProtectedFolders& keep_out,
                                                 const ExportContents& contents, Channel* channel) {
    Manifest manifest{kFormatVersion, contents.service, contents.items, contents.songs, contents.media};
    auto text = write_manifest(manifest);
    if (!text) return std::unexpected(text.error());
    // Step 1 stands for the manifest. It is reported at the first callback, or after the write
    // when there was no callback, as may happen without media.
    bool manifest_reported = false;
    auto written = write_zip(target, keep_out, *text, contents.files, [&](std::size_t files_done) {
        if (!manifest_reported) {
            progress(channel, 1, contents.progress_total);
            manifest_reported = true;
        }
        progress(channel, 1 + files_done, contents.progress_total);
    });
    if (!written) return std::unexpected(written.error());
    if (!manifest_reported) progress(channel, 1, contents.progress_total);
    return ServiceExportReport{contents.item_count, contents.songs.size(), contents.media.size(), contents.missing};
}

ArchiveResult<ServiceExportReport> export_service_archive(AppState& state, std::int64_t service_id, const fs::path& target,
                                                          const fs::path& media_dir, const files::ProtectedFolders& keep_out,
                                                          Channel* channel) {
    // Two results are nested: the outer one fails when the connection cannot be used, the inner
    // one when collecting fails. The zip is written after this call, so copying large files does
    // not hold the connection.
    auto contents = with_read_connection(state, [&](db::Connection& conn) -> AppResult<ArchiveResult<ExportContents>> {
        return collect_export(conn, service_id, media_dir);
    });
    if (!contents) return std::unexpected(ArchiveError::message(display_app_error(contents.error())));
    if (!*contents) return std::unexpected(contents->error());
    return write_archive(target, keep_out, **contents, channel);
}

// Failures come back as text rather than as an error, so one bad medium costs only itself and not
// the whole import.
ExtractOutcome extract_archive_medium(const ZipReader& archive, const fs::path& media_dir, const ArchiveMedia& record) {
    if (auto reason = check_medium_record(record)) return *reason;
    const ZipEntry* entry = archive.find(record.file);
    if (!entry) return std::string(kNoEntryReason);
    // A fresh UUID keeps the extracted file from replacing one already in the store. Of the
    // archive's own file name only the extension is used.
    auto target = media_dir / (new_uuid_v4() + "." + record_extension(record.file));
    auto copied = archive.extract(*entry, target, kMaxMediumBytes);
    if (!copied) return copied.error();
    // From here on the extracted file exists, so each refusal has to delete it as well.
    auto drop = [&](std::string reason) -> ExtractOutcome {
        std::error_code ec;
        fs::remove(target, ec);
        return reason;
    };
    auto kind = media_files::media_kind_for_path(target);
    if (!kind) return drop(media::kUnsupportedTypeText);
    auto hashed = media_files::hash_file(target);
    if (!hashed) return drop(hashed.error().text());
    auto prepared = media_files::prepare_media_file(media_dir, target, record.name, false, *kind, *hashed);
    if (!prepared) return drop(prepared.error().text());
    prepared->owns_file = true;
    return std::move(*prepared);
}

// Tries the uuid first, then equal lyrics under an equal title, and creates a song only when
// neither matches. The size limit is checked after both, so an oversized song the library already
// has is still reused.
ArchiveResult<SongOutcome> import_archive_song(db::Connection& conn, const ArchiveSong& entry) {
    const auto& song = entry.song;
    auto title = text::trim(song.title);
    if (title.empty() || song.blocks.empty()) return SongOutcome{SongOutcome::Kind::Skipped, 0};
    if (song.uuid) {
        if (auto stmt = conn.prepare("SELECT id FROM songs WHERE uuid = ?1")) {
            stmt->bind(1, *song.uuid);
            if (auto row = stmt->step(); row && *row) return SongOutcome{SongOutcome::Kind::Reused, stmt->int64(0)};
        }
    }
    auto candidates = song_repo::find_duplicates(conn, song.title, song.blocks, std::nullopt);
    if (!candidates) return std::unexpected(sqlite_error(candidates.error()));
    // Both must agree: the same lyrics under another title become a new song.
    for (const auto& c : *candidates)
        if (c.reason == DuplicateReason::SameLyrics && ascii_iequal(c.title, title))
            return SongOutcome{SongOutcome::Kind::Reused, c.id};
    if (auto error = song_limits::song_size_error(song)) return SongOutcome{SongOutcome::Kind::Skipped, 0, std::move(*error)};
    NewSong stored = song;
    // Passing through text and back gives the blocks the form that the lyrics parser itself
    // produces.
    stored.blocks = lyrics::text_to_blocks(lyrics::blocks_to_text(song.blocks));
    auto id = song_repo::upsert_song(conn, std::nullopt, stored);
    if (!id) return std::unexpected(sqlite_error(id.error()));
    return SongOutcome{SongOutcome::Kind::Created, *id};
}

ArchiveResult<ServiceImportReport> import_service_archive(AppState& state, const fs::path& path, const fs::path& media_dir,
                                                          Channel* channel, ImportTimings* timings) {
    auto archive = ZipReader::open(path);
    if (!archive) return std::unexpected(archive.error());
    auto text = archive->read_manifest_text();
    if (!text) return std::unexpected(text.error());
    auto manifest = read_manifest(*text);
    if (!manifest) return std::unexpected(manifest.error());
    // The parsed manifest is enough from here on, so the text's memory is released before the
    // media are extracted.
    text->clear();
    text->shrink_to_fit();
    // Service and items are checked before any folder or file is created, so a refused manifest
    // leaves nothing behind.
    if (auto ok = service_items::validate_service_input(manifest->service); !ok)
        return std::unexpected(ArchiveError::store(ok.error()));
    if (auto ok = service_items::validate_items(manifest->items); !ok) return std::unexpected(ArchiveError::store(ok.error()));
    {
        std::error_code ec;
        fs::create_directories(media_dir, ec);
        if (ec) return std::unexpected(ArchiveError::io(ec.message()));
    }

    // What the media will take on disk: each entry counted once, never more than the space left.
    std::set<std::string> counted;
    std::uint64_t needed = 0;
    for (const auto& m : manifest->media) {
        // Refused records take no space, and a repeated file is counted once: two records naming
        // one 10 MB entry and a third naming a 5 MB entry need 15 MB.
        if (check_medium_record(m) || !counted.insert(m.file).second) continue;
        if (const auto* entry = archive->find(m.file))
            if (auto size = archive->declared_size(*entry); size && *size <= kMaxMediumBytes) needed += *size;
    }
    {
        std::error_code ec;
        auto space = fs::space(media_dir, ec);
        // When the free space cannot be read, the import goes on without this check.
        if (!ec && needed > space.available)
            return std::unexpected(ArchiveError::message("No hay espacio libre suficiente para importar el servicio"));
    }

    const std::uint64_t media_count = manifest->media.size();
    // The last step is storing the service. With 3 media and 4 songs the total is 8: media report
    // 1 to 3, songs 4 to 7 and the service 8.
    const std::uint64_t total = manifest->songs.size() + media_count + 1;
    std::vector<Extracted> extracted;
    // Maps an archive file to its index in `extracted`. Only successes are entered, so after a
    // refusal the next record naming that file is tried on its own.
    std::unordered_map<std::string, std::size_t> first_use;
    // Prepared media not yet handed to the insert are discarded on every way out.
    struct Pending {
        std::vector<Extracted>& list;
        ~Pending() {
            for (auto& e : list)
                if (auto* p = std::get_if<media::PreparedMedia>(&e.outcome)) media_files::discard_prepared_media(std::move(*p));
        }
    } pending{extracted};
    for (std::uint64_t k = 0; k < media_count; ++k) {
        const auto& record = manifest->media[k];
        Extracted e{record.name, record.key, std::string()};
        if (auto it = first_use.find(record.file); it != first_use.end()) {
            e.outcome = it->second;
        } else {
            auto outcome = extract_archive_medium(*archive, media_dir, record);
            if (auto* p = std::get_if<media::PreparedMedia>(&outcome)) {
                // The size before the push is the index this record is about to get.
                first_use.emplace(record.file, extracted.size());
                e.outcome = std::move(*p);
            } else {
                e.outcome = std::get<std::string>(std::move(outcome));
            }
        }
        extracted.push_back(std::move(e));
        progress(channel, k + 1, total);
    }
    archive = std::unexpected(ArchiveError{});  // closes the archive

    // Taken only after extraction, so slow copying and hashing do not block other users of the
    // database.
    auto guard = lock_state(state.db);
    if (!guard) return std::unexpected(ArchiveError::message(display_app_error(guard.error())));
    // The lock can be held while there is no open connection yet.
    if (!**guard) return std::unexpected(ArchiveError::message(kDbNotReadyText));
    auto locked_at = std::chrono::steady_clock::now();
    // Declared after the guard and so destroyed before it: the time covers failures and their undo
    // too, up to just before the lock is released.
    struct HoldTimer {
        ImportTimings* timings;
        std::chrono::steady_clock::time_point start;
        ~HoldTimer() {
            if (timings) timings->lock_held = std::chrono::steady_clock::now() - start;
        }
    } hold{timings, locked_at};
    db::Connection& conn = ***guard;

    Created created;
    // Each failure from here on must leave through this, while the lock is still held, or half an
    // import would stay in the library.
    auto fail = [&](ArchiveError error) -> ArchiveResult<ServiceImportReport> {
        undo(conn, created);
        return std::unexpected(std::move(error));
    };
    auto before = max_song_id(conn);
    if (!before) return fail(sqlite_error(before.error()));

    ServiceImportReport report;
    std::unordered_map<std::int64_t, std::int64_t> song_map, media_map;
    for (std::size_t j = 0; j < manifest->songs.size(); ++j) {
        const auto& entry = manifest->songs[j];
        auto outcome = import_archive_song(conn, entry);
        if (!outcome) return fail(outcome.error());
        switch (outcome->kind) {
            case SongOutcome::Kind::Reused:
                ++report.songs_reused;
                song_map[entry.key] = outcome->id;
                break;
            case SongOutcome::Kind::Created:
                ++report.songs_created;
                song_map[entry.key] = outcome->id;
                // An id at or below the mark was there before the import, so undo must not delete
                // it.
                if (outcome->id > *before) created.songs.push_back(outcome->id);
                break;
            // The key gets no entry in `song_map`, so the items that use this song are dropped
            // further down. An empty reason means the title or the lyrics were missing.
            case SongOutcome::Kind::Skipped:
                report.skipped.push_back("Canción «" + song_limits::shortened(entry.song.title) + "» (" +
                                         (outcome->reason.empty() ? "sin título o sin letra" : outcome->reason) + ")");
                break;
        }
        progress(channel, media_count + j + 1, total);
    }

    // Both lists run parallel to `extracted`, so a repeated record can copy the result of the
    // earlier one. That index is always smaller than `k` and thus already filled in.
    std::vector<std::optional<std::int64_t>> media_ids(extracted.size());
    std::vector<std::string> media_reasons(extracted.size());
    for (std::size_t k = 0; k < extracted.size(); ++k) {
        auto& e = extracted[k];
        std::optional<std::int64_t> id;
        if (auto* alias = std::get_if<std::size_t>(&e.outcome)) {
            id = media_ids[*alias];
            if (!id) media_reasons[k] = media_reasons[*alias];
        } else if (auto* reason = std::get_if<std::string>(&e.outcome)) {
            media_reasons[k] = *reason;
        } else {
            auto prepared = std::move(std::get<media::PreparedMedia>(e.outcome));
            // A moved-from medium would still be found by the cleanup in Pending. Replacing it
            // with text takes it out of that cleanup's hands.
            e.outcome = std::string();
            auto inserted = media_repo::insert_media(conn, std::move(prepared), std::nullopt);
            if (!inserted) {
                media_reasons[k] = inserted.error().text();
            } else {
                id = inserted->record.id;
                // A medium the library already had is used but not recorded, so undo leaves its
                // row and files alone.
                if (inserted->kind == media_repo::InsertOutcome::Kind::Inserted) created.media.push_back(inserted->record);
            }
        }
        media_ids[k] = id;
        if (id) {
            // Counts records, not files: two records naming one file add 2.
            ++report.media_imported;
            media_map[e.key] = *id;
        } else {
            report.skipped.push_back("Medio «" + e.name + "»: " + media_reasons[k]);
        }
    }

    std::vector<ItemRecord> items;
    for (auto item : manifest->items) {
        std::optional<std::string> reason;
        auto& v = item.payload.value;
        // Rewrites the id in place, and leaves it untouched when the medium did not come in.
        auto map_media = [&](std::int64_t& id) {
            auto it = media_map.find(id);
            if (it == media_map.end()) return false;
            id = it->second;
            return true;
        };
        if (auto* s = std::get_if<service_items::SongItem>(&v)) {
            // Ids in the manifest mean nothing in this library. If archive song 12 was stored as
            // 40, the item must now say 40, since 12 may be another song here.
            auto it = song_map.find(s->song_id);
            if (it == song_map.end()) reason = "canción no incluida";
            else s->song_id = it->second;
        } else if (auto* i = std::get_if<service_items::ImageItem>(&v)) {
            if (!map_media(i->media_id)) reason = "medio no incluido";
        } else if (auto* vi = std::get_if<service_items::VideoItem>(&v)) {
            if (!map_media(vi->media_id)) reason = "medio no incluido";
        } else if (auto* a = std::get_if<service_items::AnnouncementItem>(&v); a && a->media_id) {
            // Unlike an image or video item, an announcement still has its text to show, so it is
            // kept without the picture.
            if (!map_media(*a->media_id)) {
                a->media_id.reset();
                a->layout = service_items::AnnouncementLayout::TextOnly;
                report.skipped.push_back("Anuncio: su imagen no se incluyó; quedó solo con texto");
            }
        }
        // A background is only decoration: when its medium is not there, the item stays and loses
        // just this override.
        if (item.overrides.background)
            if (auto* bg = std::get_if<service_items::BackgroundMedia>(&*item.overrides.background))
                if (!map_media(bg->media_id)) item.overrides.background.reset();
        if (reason) {
            report.skipped.push_back("Ítem omitido: " + *reason);
            continue;
        }
        items.push_back(std::move(item));
    }

    auto header = manifest->service;
    auto trimmed = std::string(text::trim(header.name));
    {
        // Looks for the trimmed name, so outer spaces do not hide a match. If "Domingo" is taken,
        // the import becomes "Domingo (importado)".
        auto stmt = conn.prepare("SELECT EXISTS(SELECT 1 FROM services WHERE name = ?1)");
        if (!stmt) return fail(sqlite_error(stmt.error()));
        stmt->bind(1, trimmed);
        auto row = stmt->step();
        if (!row) return fail(sqlite_error(row.error()));
        if (*row && stmt->int64(0) != 0) header.name = trimmed + " (importado)";
    }
    auto service_id = db::service_repo::insert_service(conn, header);
    if (!service_id) return fail(store_error(service_id.error()));
    // Noted before the items are written, so a failure in the update also removes the empty
    // service.
    created.service = *service_id;
    if (auto updated = db::service_repo::update_service(conn, *service_id, header, items); !updated)
        return fail(store_error(updated.error()));
    progress(channel, total, total);
    report.service_id = *service_id;
    report.name = header.name;
    return report;
}

}  // namespace orlenta::service_archive
