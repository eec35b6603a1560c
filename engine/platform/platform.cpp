/*
 * Implements the POSIX side of the platform: default clock, jobs and frame loop, the user-data
 * folders, and reading, writing and locking files. Failures come back as a false or null result
 * with a text in `error`, so errno is copied before a cleanup call can change it.
 * writeFileAtomically and removeStaleTemporaryFiles share one naming scheme for temporary files
 * and must change together. The browser build takes its own branches where threads, locks or
 * stderr redirection are involved.
 */
#include "engine/platform/platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

namespace ws {

namespace fs = std::filesystem;

namespace {

// The thread starts in the constructor and is joined at the latest in the destructor, so dropping
// the handle blocks until the work is done. Joining checks joinable() first, which lets wait() be
// called more than once.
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

// write() may take only part of the data, so the rest is offered again from where it stopped; a
// signal's EINTR is no failure. On false, errno still holds the reason for the caller.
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

// A rename lives in the folder's own data, so the folder needs its own fsync to make it last
// through a crash. A failure here goes unreported: the new file is already in place.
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

namespace {

// An empty variable counts as unset. With XDG_CACHE_HOME empty and HOME=/home/me, the cache folder
// is /home/me/.cache/wildscope.
fs::path xdgFolder(const char* variable, const char* underHome) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg) return fs::path(xdg) / "wildscope";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / underHome / "wildscope";
    return fs::current_path() / "wildscope-data";
}

}  // namespace

fs::path defaultDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
fs::path defaultConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
fs::path defaultCacheFolder() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }

bool readTextFile(const fs::path& file, std::string& out, std::string& error, std::size_t maxBytes) {
    // Opened without blocking, so that a FIFO in a file's place cannot hold up the start.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // Asks the open descriptor rather than the path, so the file checked is the very one read
    // below.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "is not a regular file";
        return false;
    }
    if (std::uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        error = fmt::format("holds {} bytes, more than the {} it may", std::uint64_t(st.st_size), maxBytes);
        return false;
    }
    // The reported size is only a first guess. A 10-byte file fills the string, which then grows
    // to 4106 bytes, and the next read returns 0 and ends the loop. Growth stops at maxBytes + 1,
    // enough to prove the file too large without reading the rest.
    std::string text(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    for (;;) {
        // One byte of room past the size the file had, to see whether it grew meanwhile.
        if (got == text.size()) text.resize(std::min(maxBytes + 1, text.size() + 4096));
        if (got == text.size()) break;
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            error = std::string("cannot be read: ") + std::strerror(saved);
            return false;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    if (got > maxBytes) {
        error = fmt::format("holds more than the {} bytes it may", maxBytes);
        return false;
    }
    text.resize(got);
    // `out` is touched only here, so a failed read leaves the caller's text as it was.
    out = std::move(text);
    return true;
}

int removeStaleTemporaryFiles(const fs::path& folder) {
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // NAME.PID-N.tmp, as writeFileAtomically names them.
        const std::string name = it->path().filename().string();
        if (!name.ends_with(".tmp")) continue;
        // For "save.json.1234-7.tmp" the last dash is at 14 and the last dot before it at 9,
        // giving pid "1234" and serial "7". Names that don't fit this pattern are left alone.
        const std::size_t dash = name.rfind('-'), dot = name.rfind('.', dash == std::string::npos ? 0 : dash);
        if (dash == std::string::npos || dot == std::string::npos || dot == 0) continue;
        const std::string pidText = name.substr(dot + 1, dash - dot - 1), serial = name.substr(dash + 1, name.size() - 4 - dash - 1);
        auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
        // At most nine digits, so that stol cannot overflow and the value fits a 32-bit pid_t.
        if (!digits(pidText) || !digits(serial) || pidText.size() > 9) continue;
        const pid_t pid = pid_t(std::stol(pidText));
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it is
        // gone; EPERM means it lives under another user, and its file stays.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code gone;
        if (fs::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

namespace {

// Owns the locked descriptor. Closing it lets go of the lock, so nothing else may close it.
class FlockedFolder : public FolderLock {
public:
    explicit FlockedFolder(int fd) : fd_(fd) {}
    ~FlockedFolder() override { ::close(fd_); }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<FolderLock> lockFolder(const fs::path& folder, bool& busy, std::string& error) {
    busy = false;
#ifdef __EMSCRIPTEN__
    // One page owns its store; there is no second process to keep out.
    (void)folder, (void)error;
    return std::make_unique<FolderLock>();
#endif
    const fs::path file = folder / "wildscope.lock";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = fmt::format("cannot open {}: {}", file.string(), std::strerror(errno));
        return nullptr;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
    // game to end. Other failures leave `busy` false.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int saved = errno;
        ::close(fd);
        busy = saved == EWOULDBLOCK;
        error = busy ? "another wildscope is using it" : fmt::format("cannot lock {}: {}", file.string(), std::strerror(saved));
        return nullptr;
    }
    return std::make_unique<FlockedFolder>(fd);
}

// Descriptor 2 belongs to the whole process, so what other threads write there while `work` runs
// is caught as well.
std::vector<std::string> catchStderr(const std::function<void()>& work) {
    std::vector<std::string> lines;
#ifdef __EMSCRIPTEN__
    work();
    return lines;
#endif
    // Text buffered earlier must go to the real stderr before the switch.
    std::fflush(stderr);
    std::FILE* sink = std::tmpfile();
    int saved = sink ? ::dup(2) : -1;
    if (saved < 0 || ::dup2(::fileno(sink), 2) < 0) {
        if (saved >= 0) ::close(saved);
        if (sink) std::fclose(sink);
        // If the redirection cannot be set up, the work still runs, with its messages uncaught and
        // no lines returned.
        work();
        return lines;
    }
    work();
    // Flushed while descriptor 2 still points at the sink, or the buffered tail would land on the
    // real stderr.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::rewind(sink);
    char buffer[1024];
    std::string line;
    while (std::fgets(buffer, sizeof buffer, sink)) {
        // fgets hands over at most 1023 characters at a time, so a longer line is pieced together
        // until its newline comes. Empty lines are dropped.
        line += buffer;
        if (line.ends_with('\n')) {
            line.pop_back();
            if (!line.empty()) lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::fclose(sink);
    return lines;
}

bool writeFileAtomically(const fs::path& file, std::string_view data, std::string& error, bool durable) {
    fs::path folder = file.parent_path();
    std::error_code ec;
    // An error here is not looked at: if the folder is still missing, the open below fails and
    // reports it.
    if (!folder.empty()) fs::create_directories(folder, ec);

    // Process id plus a counter: two games sharing a data folder, or two threads of one game,
    // never write into the same temporary file.
    static std::atomic<unsigned> serial{0};
    fs::path tmp = file;
    tmp += fmt::format(".{}-{}.tmp", ::getpid(), serial.fetch_add(1));

    // Keeps errno first, since close and unlink may overwrite it. Pass -1 once the descriptor has
    // been closed.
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
    // The temporary file lies in the same folder, hence normally on the same file system, where
    // rename replaces the target in one step.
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
    // The first folder that holds the font wins.
    for (const char* dir : dirs) {
        fs::path p = fs::path(dir) / name;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return {};
}

}  // namespace ws
