#include "engine/platform/platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

namespace ws {

namespace fs = std::filesystem;

namespace {

class ThreadJob : public Job {
public:
    explicit ThreadJob(std::function<void()> work) : thread_(std::move(work)) {}
    ~ThreadJob() override { wait(); }
    void wait() override {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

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

double Platform::seconds() const {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

std::unique_ptr<Job> Platform::startJob(std::function<void()> work) {
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: the work is done when the job is handed back.
    struct DoneJob : Job {
        void wait() override {}
    };
    work();
    return std::make_unique<DoneJob>();
#else
    return std::make_unique<ThreadJob>(std::move(work));
#endif
}

void Platform::runLoop(const std::function<bool()>& frame) {
    while (frame()) {
    }
}

fs::path defaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "wildscope";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "wildscope";
    return fs::current_path() / "wildscope-data";
}

bool readTextFile(const fs::path& file, std::string& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    out = text.str();
    return true;
}

bool writeFileAtomically(const fs::path& file, std::string_view data, std::string& error, bool durable) {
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
    if (durable && ::fsync(fd) != 0) return fail("fsync", fd);
    if (::close(fd) != 0) return fail("close", -1);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        error = fmt::format("rename {} to {}: {}", tmp.string(), file.string(), std::strerror(saved));
        return false;
    }
    if (durable) syncFolder(folder);
    return true;
}

fs::path executableFolder() {
#ifdef __linux__
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
#endif
    return {};
}

fs::path findFontFile(bool bold) {
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/local/share/fonts/truetype/dejavu",
                          "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF"};
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::error_code ec;
    for (const char* dir : dirs) {
        fs::path p = fs::path(dir) / name;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return {};
}

}  // namespace ws
