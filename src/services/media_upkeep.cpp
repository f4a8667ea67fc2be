#include "services/media_upkeep.hpp"

#include "base/log.hpp"

namespace orlenta::media_files {

db::Connection run_media_upkeep(db::Connection connection, const std::filesystem::path& media_dir) {
    std::error_code ec;
    std::filesystem::create_directories(media_dir, ec);
    if (ec) log::warn("orlenta_lib::media", "no se pudo crear la carpeta de medios: " + ec.message());
    return connection;
}

}  // namespace orlenta::media_files
