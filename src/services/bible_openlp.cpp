// An OpenLP Bible database: table metadata (key, value: name or title, version, copyright), table
// book (id, book_reference_id as the canonical number, name) and table verse (book_id, chapter,
// verse, text). Another program's file, so it is opened read-only and hardened.
#include <chrono>

#include "base/unicode_text.hpp"
#include "services/bible_readers.hpp"
#include "services/import_engine/source_files.hpp"

namespace orlenta::bible_readers {
namespace {

// Also returned when the table lookup itself fails, so SQLite's own message is not shown in that
// case.
constexpr const char* kNotOpenLp =
    "La base SQLite no parece una Biblia de OpenLP (faltan las tablas metadata, book y verse)";

std::string read_error(const db::SqliteError& error) { return "Error leyendo la Biblia de OpenLP: " + error.message; }

// Stops any statement once the deadline has passed.
struct Deadline {
    // A steady clock, so a change of the system time neither shortens nor extends the limit.
    std::chrono::steady_clock::time_point until;
    static int check(void* self) {
        // A non-zero result makes SQLite interrupt the running statement, which then surfaces as
        // an error from step().
        return std::chrono::steady_clock::now() > static_cast<Deadline*>(self)->until ? 1 : 0;
    }
};

// False for NULL as well as for numbers and blobs. The type is checked before the text is fetched,
// because SQLite may convert a value when it is read as text.
bool is_text(const db::Statement& stmt, int column) { return sqlite3_column_type(stmt.handle(), column) == SQLITE_TEXT; }

// Another program's text: not always UTF-8.
std::string text_of(const db::Statement& stmt, int column) { return import_engine::foreign_text(stmt.text(column)); }

// A book, chapter or verse number; NULL, a real or a text is the file's fault, not a verse to drop.
ReadResult<std::uint64_t> integer_of(const db::Statement& stmt, int column) {
    // A negative number wraps to a huge one: -1 becomes 18446744073709551615, which the range
    // check in add() then drops.
    if (sqlite3_column_type(stmt.handle(), column) == SQLITE_INTEGER) return static_cast<std::uint64_t>(stmt.int64(column));
    // SQLite can return null for the name when it runs out of memory, hence the "?" below.
    const char* name = sqlite3_column_name(stmt.handle(), column);
    return std::unexpected(read_error({SQLITE_MISMATCH, std::string("la columna ") + (name ? name : "?") + " no contiene un número entero"}));
}

}  // namespace

db::DbResult<db::Connection> open_foreign_database(const std::filesystem::path& path) {
    auto conn = db::Connection::open_untrusted(path);
    // 16 MiB, or 16777216 bytes, is the longest string, blob or row this connection accepts; a
    // longer one fails the statement.
    if (conn) sqlite3_limit(conn->handle(), SQLITE_LIMIT_LENGTH, 16 * 1024 * 1024);
    return conn;
}

namespace {

// Goes through all rows and ignores unknown keys. The last name or title row read wins, while
// version keeps the first non-empty value. A NULL value counts as empty text, but a key that is
// not text fails the import.
ReadResult<bible::BibleMeta> read_metadata(db::Connection& conn) {
    bible::BibleMeta meta;
    auto stmt = conn.prepare("SELECT key, value FROM metadata");
    if (!stmt) return std::unexpected(read_error(stmt.error()));
    while (true) {
        auto row = stmt->step();
        if (!row) return std::unexpected(read_error(row.error()));
        if (!*row) return meta;
        if (!is_text(*stmt, 0)) return std::unexpected(read_error({SQLITE_MISMATCH, "la clave no es un texto"}));
        auto key = text::lower_each(text_of(*stmt, 0));
        auto value = stmt->is_null(1) ? std::string() : text_of(*stmt, 1);
        if (key == "name" || key == "title") meta.name = std::move(value);
        else if (key == "version") {
            if (meta.code.empty()) meta.code = std::move(value);
        } else if (key == "copyright") meta.copyright = std::move(value);
    }
}

// Gathers the rows of read_verses. `named` is indexed by book number 1 to 66, with slot 0 unused,
// so that a book repeated on each of its verse rows is listed once.
struct BooksAndVerses {
    std::vector<bible::ParsedBook> books;
    std::vector<bible::ParsedVerse> verses;
    bool named[67] = {};

    // One row of the verse query: book reference, book name, chapter, verse, text.
    ReadResult<void> add(const db::Statement& row) {
        if (!is_text(row, 1) || !is_text(row, 4))
            return std::unexpected(read_error({SQLITE_MISMATCH, "nombre de libro o texto de versículo ausente"}));
        // Filled in the order book, chapter, verse from columns 0, 2 and 3; column 1 holds the
        // name.
        std::uint64_t numbers[3];
        constexpr int kNumberColumns[3] = {0, 2, 3};
        for (int i = 0; i < 3; ++i) {
            auto number = integer_of(row, kNumberColumns[i]);
            if (!number) return std::unexpected(number.error());
            numbers[i] = *number;
        }
        auto [book, chapter, verse] = numbers;
        // A wrong type has already failed the import above, whereas a number out of range only
        // skips its row. This must come before the casts below: 4294967297 would otherwise narrow
        // to 1 and land in the wrong place.
        if (book >= 256 || chapter >= 65536 || verse >= 65536) return {};
        // A blank name leaves the slot free, so a later row can still name the book. Numbers
        // outside 1 to 66 get no name here, but their verse still goes to push_verse.
        if (book >= 1 && book <= 66 && !named[book]) {
            auto name = text_of(row, 1);
            if (auto trimmed = text::trim(name); !trimmed.empty()) {
                named[book] = true;
                books.push_back({static_cast<std::uint8_t>(book), std::string(trimmed)});
            }
        }
        bible::push_verse(verses, static_cast<unsigned>(book), static_cast<unsigned>(chapter), static_cast<unsigned>(verse),
                          text_of(row, 4));
        return {};
    }
};

ReadResult<void> read_verses(db::Connection& conn, BooksAndVerses& out) {
    // The inner join leaves out verses whose book_id matches no book.
    auto stmt = conn.prepare(
        "SELECT b.book_reference_id, b.name, v.chapter, v.verse, v.text "
        "FROM verse v JOIN book b ON b.id = v.book_id "
        "ORDER BY b.book_reference_id, v.chapter, v.verse");
    if (!stmt) return std::unexpected(read_error(stmt.error()));
    while (true) {
        auto row = stmt->step();
        if (!row) return std::unexpected(read_error(row.error()));
        if (!*row) return {};
        if (auto added = out.add(*stmt); !added) return added;
    }
}

}  // namespace

ReadResult<ParsedBible> read_openlp_bible(const std::filesystem::path& path, std::chrono::milliseconds limit) {
    auto name = path.string();
    // SQLite takes the path as a null-terminated string, so an embedded null would cut it short
    // and name another file.
    if (name.find('\0') != std::string::npos) return std::unexpected(std::string("No se pudo abrir la base: ruta no válida"));
    auto opened = open_foreign_database(path);
    if (!opened) return std::unexpected("No se pudo abrir la base: " + opened.error().message);
    db::Connection& conn = *opened;
    // One deadline covers all the statements below together. SQLite keeps only the raw pointer, so
    // `deadline` must outlive every statement run on this connection.
    Deadline deadline{std::chrono::steady_clock::now() + limit};
    sqlite3_progress_handler(conn.handle(), 1000, &Deadline::check, &deadline);

    // Only real tables with exactly these lower-case names count; a view called "verse" does not
    // match.
    for (const char* table : {"metadata", "book", "verse"}) {
        auto check = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        if (!check) return std::unexpected(std::string(kNotOpenLp));
        check->bind(1, table);
        auto row = check->step();
        if (!row || !*row) return std::unexpected(std::string(kNotOpenLp));
    }
    auto meta = read_metadata(conn);
    if (!meta) return std::unexpected(meta.error());
    BooksAndVerses read;
    if (auto done = read_verses(conn, read); !done) return std::unexpected(done.error());
    return bible::finish_parsed_bible(bible::BibleFormat::open_lp, std::move(*meta), std::move(read.books),
                                      std::move(read.verses));
}

}  // namespace orlenta::bible_readers
