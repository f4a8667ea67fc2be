#pragma once
// Reads a Bible reference as an operator types it ("Jn 3:16", "1 Co 13:4-7", "Salmo 23; 24") into
// a book number and the passage's segments. Books are found by Spanish and English names,
// abbreviations, OSIS ids and USFM codes, with "1"/"I" style prefixes for numbered books.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/service_items.hpp"

namespace orlenta::bible_reference {

using Segment = service_items::Segment;

struct ParsedReference {
    std::uint8_t book = 0;
    std::vector<Segment> segments;  // at least one, in the order the reference names them
    bool operator==(const ParsedReference&) const = default;
};

struct ReferenceError {
    enum class Kind { EmptyInput, BookNotFound, MissingChapter, InvalidReference, ReversedRange };
    Kind kind = Kind::EmptyInput;
    // BookNotFound: the book part, trimmed; InvalidReference: what was wrong.
    std::string payload;
    bool operator==(const ReferenceError&) const = default;
};

// The text shown for an error: none for EmptyInput and BookNotFound.
std::optional<std::string> error_text(const ReferenceError& error);

// Lower-case ASCII letters and digits only: accents dropped, everything else removed.
std::string fold_name(std::string_view text);

// Folded name → book number; built once, on first use.
const std::unordered_map<std::string, std::uint8_t>& book_index();

// Exact key first, then a unique prefix of a Spanish or English name (3 characters or more).
std::optional<std::uint8_t> find_book(std::string_view text);

// Every input gives a result; nothing throws.
std::expected<ParsedReference, ReferenceError> parse(std::string_view input);

}  // namespace orlenta::bible_reference
