/*
 * Reads the entry list of a zip archive directly from its bytes. locate finds the end record by
 * searching the tail of the file and, when its fields are too small, follows the zip64 locator to
 * the larger record. read_raw_directory then loads the whole directory into memory and steps from
 * record to record by their stored lengths. A record that fails its signature or bounds check ends
 * the read with an error, not with a partial list.
 */
#include "services/zip_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

namespace orlenta::zip_directory {
namespace {

constexpr std::uint64_t kMaxDirectoryBytes = 64ull * 1024 * 1024;

// Little-endian, built from the highest byte down, for at most 8 bytes: 50 4b 05 06 reads as
// 0x06054b50.
std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool read_at(int fd, std::uint64_t offset, unsigned char* out, std::size_t size) {
    while (size > 0) {
        auto n = ::pread(fd, out, size, static_cast<off_t>(offset));
        // pread may be interrupted or return fewer bytes than asked, so the loop goes on until
        // `size` is used up. Zero means the file ended early and counts as failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Directory {
    std::uint64_t count = 0, size = 0, offset = 0;
};

// Where the directory lies, from the end record and, for a large archive, its zip64 record.
std::expected<Directory, std::string> locate(int fd, std::uint64_t file_size) {
    // The end record has 22 fixed bytes and a comment of at most 65535, so it has to start inside
    // this tail.
    std::uint64_t tail = std::min<std::uint64_t>(file_size, 65535 + 22);
    std::vector<unsigned char> end(tail);
    if (!read_at(fd, file_size - tail, end.data(), tail)) return std::unexpected("no se pudo leer el directorio");
    std::optional<std::size_t> eocd;
    // Runs from the last possible position down, so the match nearest the end wins. A hit leaves
    // at least 22 bytes after it, which keeps the field reads below in range; a file under 22
    // bytes skips the loop.
    for (std::size_t i = tail >= 22 ? tail - 22 + 1 : 0; i-- > 0;)
        if (le(&end[i], 4) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (!eocd) return std::unexpected("no es un archivo zip");
    Directory dir{le(&end[*eocd + 10], 2), le(&end[*eocd + 12], 4), le(&end[*eocd + 16], 4)};
    // A field with all bits set says that the real value is in the zip64 record.
    if (dir.count != 0xffff && dir.size != 0xffffffff && dir.offset != 0xffffffff) return dir;
    // Turns the index within the tail into a file offset. The 20-byte locator lies directly before
    // the end record and holds the zip64 record's offset at byte 8.
    std::uint64_t locator = file_size - tail + *eocd;
    std::array<unsigned char, 20> loc{};
    if (locator < 20 || !read_at(fd, locator - 20, loc.data(), loc.size()) || le(loc.data(), 4) != 0x07064b50)
        return std::unexpected("directorio zip64 incompleto");
    std::array<unsigned char, 56> z64{};
    if (!read_at(fd, le(&loc[8], 8), z64.data(), z64.size()) || le(z64.data(), 4) != 0x06064b50)
        return std::unexpected("directorio zip64 incompleto");
    return Directory{le(&z64[32], 8), le(&z64[40], 8), le(&z64[48], 8)};
}

}  // namespace

std::expected<std::vector<RawEntry>, std::string> read_raw_directory(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected("no se pudo leer el directorio");
    auto file_size = static_cast<std::uint64_t>(st.st_size);
    auto where = locate(fd, file_size);
    if (!where) return std::unexpected(where.error());
    // Written as a subtraction because offset + size could wrap around with 64-bit values from the
    // file. The size limit also bounds the allocation below.
    if (where->size > kMaxDirectoryBytes || where->offset > file_size || where->size > file_size - where->offset)
        return std::unexpected("directorio fuera del archivo");
    std::vector<unsigned char> dir(where->size);
    if (!read_at(fd, where->offset, dir.data(), dir.size())) return std::unexpected("no se pudo leer el directorio");
    std::vector<RawEntry> out;
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < where->count; ++i) {
        // The 46 fixed bytes must be there before a field is read. A count larger than the real
        // number of records ends here too, and nothing is reserved from it in advance.
        if (pos + 46 > dir.size() || le(&dir[pos], 4) != 0x02014b50) return std::unexpected("directorio dañado");
        std::size_t name_len = le(&dir[pos + 28], 2), extra = le(&dir[pos + 30], 2), comment = le(&dir[pos + 32], 2);
        if (pos + 46 + name_len + extra + comment > dir.size()) return std::unexpected("directorio dañado");
        RawEntry entry;
        entry.host = dir[pos + 5];
        entry.external = static_cast<std::uint32_t>(le(&dir[pos + 38], 4));
        // Assigned with an explicit length so that a NUL inside the name is kept.
        entry.name.assign(reinterpret_cast<const char*>(&dir[pos + 46]), name_len);
        out.push_back(std::move(entry));
        pos += 46 + name_len + extra + comment;
    }
    return out;
}

}  // namespace orlenta::zip_directory
