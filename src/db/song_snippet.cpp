/*
 * Registers two FTS5 auxiliary functions, one that tests whether a row is cheap to excerpt and one
 * that builds an excerpt from the start of a column. An excerpt is made in three passes: the
 * leading bytes are tokenized, tokens hit by query phrases are marked, and a window around the
 * first hit is copied out. The passes share one token vector, whose index must equal FTS5's token
 * offset in the column. The functions reach a connection through SQLite's auto-extension hook,
 * which runs as the connection opens.
 */
#include "db/song_snippet.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "db/bm25.hpp"

namespace orlenta::song_snippet {
namespace {

struct Token {
    int start = 0;
    int end = 0;
    bool matched = false;
};

// Colocated tokens (synonyms at the same position) are skipped because FTS5 gives them no offset
// of their own; storing them would shift every later index.
int collect_token(void* user, int flags, const char*, int, int start, int end) {
    if ((flags & FTS5_TOKEN_COLOCATED) == 0) static_cast<std::vector<Token>*>(user)->push_back({start, end, false});
    return SQLITE_OK;
}

// The tokens of the first kPrefixBytes of the text; a word cut by that end is left out.
int prefix_tokens(const Fts5ExtensionApi* api, Fts5Context* fts, const char* text, int size, std::vector<Token>& tokens) {
    // Steps back to the first byte of a character so that none is split. If a three-byte character
    // starts at 8190, byte 8192 is a continuation byte and the prefix becomes 8190.
    int prefix = std::min(size, static_cast<int>(kPrefixBytes));
    while (prefix < size && prefix > 0 && (static_cast<unsigned char>(text[prefix]) & 0xC0) == 0x80) --prefix;
    int rc = api->xTokenize(fts, text, prefix, &tokens, collect_token);
    // A token that touches the cut may continue beyond it, so it is dropped even if it happened to
    // be complete.
    if (rc == SQLITE_OK && prefix < size && !tokens.empty() && tokens.back().end == prefix) tokens.pop_back();
    return rc;
}

// Marks the tokens of `column` that a phrase of the query matched, among the first tokens only.
int mark_matches(const Fts5ExtensionApi* api, Fts5Context* fts, int column, std::vector<Token>& tokens) {
    auto count = static_cast<int>(tokens.size());
    for (int phrase = 0; phrase < api->xPhraseCount(fts); ++phrase) {
        Fts5PhraseIter iter;
        int col = 0, offset = 0;
        int rc = api->xPhraseFirst(fts, phrase, &iter, &col, &offset);
        if (rc != SQLITE_OK) return rc;
        for (; col >= 0; api->xPhraseNext(fts, &iter, &col, &offset)) {
            // Matches come ordered by column, then offset, so the first one past the prefix ends
            // this phrase.
            if (col > column || (col == column && offset >= count)) break;
            if (col < column) continue;
            // A phrase marks all its tokens, clipped to the prefix: three tokens at offset 4 with
            // a count of 6 mark only 4 and 5.
            for (int i = offset; i < std::min(count, offset + api->xPhraseSize(fts, phrase)); ++i)
                tokens[static_cast<std::size_t>(i)].matched = true;
        }
    }
    return SQLITE_OK;
}

std::string arg_text(sqlite3_value* value) {
    const auto* text = sqlite3_value_text(value);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Up to `length` tokens from a little before the first match, matched tokens between `open`
// and `close`, `ellipsis` where text is left out.
std::string build(const char* text, int size, const std::vector<Token>& tokens, bool whole, int length,
                  const std::string& open, const std::string& close, const std::string& ellipsis) {
    if (tokens.empty() || length <= 0) return "";
    auto first = std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.matched; });
    // Two tokens of context precede the first match: a match at index 7 with length 10 gives
    // tokens 5 to 14. With no match, the window starts at 0.
    auto start = first == tokens.end() ? 0 : std::max<std::ptrdiff_t>(0, (first - tokens.begin()) - 2);
    auto end = std::min<std::ptrdiff_t>(start + length, static_cast<std::ptrdiff_t>(tokens.size()));
    std::string out = start > 0 ? ellipsis : "";
    for (auto i = start; i < end; ++i) {
        const auto& token = tokens[static_cast<std::size_t>(i)];
        if (i > start) out.append(text + tokens[static_cast<std::size_t>(i - 1)].end, text + token.start);
        if (token.matched) out += open;
        out.append(text + token.start, text + token.end);
        if (token.matched) out += close;
    }
    // The text after the last token is copied only when the whole column was tokenized and the
    // window reaches its end; otherwise more text follows and the ellipsis stands for it.
    if (whole && end == static_cast<std::ptrdiff_t>(tokens.size())) out.append(text + tokens.back().end, text + size);
    else out += ellipsis;
    return out;
}

void snippet_function(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // FTS5 passes only the arguments after the table name, so the six written in SQL arrive as
    // five.
    if (argc != 5) {
        sqlite3_result_error(ctx, "song_snippet: wrong number of arguments", -1);
        return;
    }
    int column = sqlite3_value_int(argv[0]);
    const char* text = nullptr;
    int size = 0;
    std::vector<Token> tokens;
    int rc = api->xColumnText(fts, column, &text, &size);
    if (rc == SQLITE_OK && text) rc = prefix_tokens(api, fts, text, size, tokens);
    if (rc == SQLITE_OK) rc = mark_matches(api, fts, column, tokens);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    bool whole = size <= static_cast<int>(kPrefixBytes);
    auto out = build(text, size, tokens, whole, sqlite3_value_int(argv[4]), arg_text(argv[1]), arg_text(argv[2]),
                     arg_text(argv[3]));
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void fits_function(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The match count covers the whole row, in all columns, while the token count is for the given
    // column. Both limits are inclusive: 400 matches pass, 401 do not.
    int matches = 0, tokens = 0;
    int rc = api->xInstCount(fts, &matches);
    if (rc == SQLITE_OK && argc > 0) rc = api->xColumnSize(fts, sqlite3_value_int(argv[0]), &tokens);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    sqlite3_result_int(ctx, matches <= kMaxSnippetMatches && tokens <= kMaxSnippetTokens ? 1 : 0);
}

int install(sqlite3* db, char**, const sqlite3_api_routines*) {
    fts5_api* api = bm25::fts5_api_of(db);
    // Returning an error here would make opening the connection fail, so without an FTS5 interface
    // the functions are simply left out.
    if (!api) return SQLITE_OK;
    api->xCreateFunction(api, "song_snippet", nullptr, snippet_function, nullptr);
    api->xCreateFunction(api, "song_snippet_fits", nullptr, fits_function, nullptr);
    return SQLITE_OK;
}

}  // namespace

void register_for_new_connections() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install)); });
}

}  // namespace orlenta::song_snippet
