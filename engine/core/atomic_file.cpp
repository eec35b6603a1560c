#include "engine/core/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace ws {

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const fs::path& file, std::string_view data, std::string& error) {
    fs::path folder = file.parent_path();
    std::error_code ec;
    if (!folder.empty()) fs::create_directories(folder, ec);

    // Process id plus a counter: two games sharing a data folder, or two threads of one game,
    // never write into the same temporary file.
    static std::atomic<unsigned> serial{0};
    fs::path tmp = file;
    tmp += fmt::format(".{}-{}.tmp", ::getpid(), serial.fetch_add(1));

    auto fail = [&](const char* what, int fd) {
        int saved = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        error = fmt::format("{} {}: {}", what, tmp.string(), std::strerror(saved));
        return false;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = fmt::format("open {}: {}", tmp.string(), std::strerror(errno));
        return false;
    }
    if (!writeAll(fd, data)) return fail("write", fd);
    // The data must be on disk before the rename makes it the file, or a crash could leave
    // an empty file under the real name.
    if (::fsync(fd) != 0) return fail("fsync", fd);
    if (::close(fd) != 0) return fail("close", -1);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        error = fmt::format("rename {} to {}: {}", tmp.string(), file.string(), std::strerror(saved));
        return false;
    }
    syncFolder(folder);
    return true;
}

}  // namespace ws
