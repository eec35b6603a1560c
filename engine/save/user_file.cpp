/*
 * Picks an unused name beside a damaged file from the current UTC time and renames the file to it,
 * so its contents are kept.
 */
#include "engine/save/user_file.h"

#include <ctime>
#include <system_error>

namespace ws {

namespace fs = std::filesystem;

fs::path damagedName(const fs::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::error_code ec;
    for (int n = 1;; ++n) {
        fs::path aside = file;
        aside += std::string(".damaged-") + stamp + (n == 1 ? "" : "-" + std::to_string(n));
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // taken name.
        if (!fs::exists(fs::symlink_status(aside, ec))) return aside;
    }
}

fs::path moveAside(const fs::path& file, std::string& error) {
    fs::path aside = damagedName(file);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    return aside;
}

}  // namespace ws
