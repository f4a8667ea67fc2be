/*
 * Makes random UUID texts with libuuid and checks the form of a given text by hand.
 */
#include "base/uuid.hpp"

#include <uuid/uuid.h>

namespace orlenta {

std::string new_uuid_v4() {
    uuid_t raw;
    uuid_generate_random(raw);
    // Room for 36 characters and the closing NUL.
    char text[37];
    uuid_unparse_lower(raw, text);
    return text;
}

bool is_uuid_v4_text(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen != (c == '-')) return false;
        if (!hyphen && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    // Index 14 is the version digit; index 19 carries the variant bits 10xx, hence 8 to b.
    return text[14] == '4' && (text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b');
}

}  // namespace orlenta
