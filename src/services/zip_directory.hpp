#pragma once
// The central directory of a zip file as stored. libzip hands entry names out as C strings,
// which would hide a NUL inside a name; these are every byte of each name.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace orlenta::zip_directory {

struct RawEntry {
    std::string name;
    std::uint32_t external = 0;  // external attributes
    std::uint8_t host = 0;       // the system that made the entry
};

// The entries in directory order (libzip's index order), or a short Spanish text on a damaged
// directory. Reads `fd` with pread and leaves its position alone.
std::expected<std::vector<RawEntry>, std::string> read_raw_directory(int fd);

}  // namespace orlenta::zip_directory
