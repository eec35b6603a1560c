// The platform: what differs between the desktop, headless runs and the browser. The window
// and its event pump, the clock, user-data files, fonts, background jobs, opening links and
// the frame loop. The engine and the executable reach the operating system only through
// here; each build links one native implementation (the desktop's is SDL2) beside the
// headless one that tests and scripted runs use.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

class InputSink;

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string title = "wildscope";
};

// A window with an OpenGL ES 3 context. Its events feed the input sink it was opened with:
// keys, the mouse (relative motion while the pointer is captured), touch and game pads.
class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    // Feeds this frame's events to the input; false once the window was closed.
    virtual bool pollEvents() = 0;
    virtual void makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    // The size of the drawing surface in pixels.
    virtual void drawableSize(int& width, int& height) const = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual bool fullscreen() const = 0;
    // Called after the drawing surface changed size (pixels).
    std::function<void(int width, int height)> onResize;
};

// Work handed to the platform's worker (the scene loader). A platform without threads runs
// it inside startJob.
class Job {
public:
    virtual ~Job() = default;
    virtual void wait() = 0;
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual std::string_view name() const = 0;

    // Seconds on a monotonic clock.
    virtual double seconds() const;
    virtual std::unique_ptr<Job> startJob(std::function<void()> work);
    // Asks the system to show an http(s) address; false with `error` saying why not.
    virtual bool openUrl(std::string_view url, std::string& error) = 0;
    // nullptr, with `error` saying why, where there is no window to be had.
    virtual std::unique_ptr<PlatformWindow> openWindow(const WindowOptions& options, InputSink& input, std::string& error) = 0;
    // Calls `frame` until it returns false (a browser calls it from its own loop instead).
    virtual void runLoop(const std::function<bool()>& frame);
};

// No window, no browser: what tests and scripted runs use on every machine.
std::unique_ptr<Platform> makeHeadlessPlatform();
// The build's own platform (the desktop's SDL2 one, or the browser's).
std::unique_ptr<Platform> makeNativePlatform();

// --- user-data files ---

// Where the player's files live, after the XDG base directories: saves and the log in
// $XDG_DATA_HOME/wildscope (else ~/.local/share/wildscope), settings in
// $XDG_CONFIG_HOME/wildscope (else ~/.config/wildscope), caches that are rebuilt when missing in
// $XDG_CACHE_HOME/wildscope (else ~/.cache/wildscope); ./wildscope-data without a home.
std::filesystem::path defaultDataFolder();
// The folder the running program's file is in; empty where there is none (the browser).
std::filesystem::path executableFolder();
std::filesystem::path defaultConfigFolder();
std::filesystem::path defaultCacheFolder();

// What a text file may hold before a reader refuses it: content and user files are small, and a
// link to /dev/zero must not fill the memory.
inline constexpr std::size_t kMaxTextFileBytes = 64u << 20;

// The whole file; false with `error` when it cannot be read, is not a regular file (a FIFO, a
// device, a folder: refused without waiting on it) or holds more than `maxBytes`.
bool readTextFile(const std::filesystem::path& file, std::string& out, std::string& error,
                  std::size_t maxBytes = kMaxTextFileBytes);
// Writes `text` to a temporary file beside `file` whose name is unique to this process and
// call (NAME.PID-N.tmp), flushes it to disk, renames it over `file` and flushes the folder.
// Readers see the old file or the new one, never a part of either. Creates missing folders. On
// failure returns false, leaves `file` as it was, removes the temporary file and says why in
// `error`. `durable` false skips both flushes: for caches, which are checked when read and
// rebuilt when a crash has left one short.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view text, std::string& error, bool durable = true);
// Removes the temporary files that writeFileAtomically left in `folder` (not below it) when its
// process died in mid-write; those of live processes stay. Returns how many went.
int removeStaleTemporaryFiles(const std::filesystem::path& folder);

// An exclusive hold on a folder for as long as the object lives, so that two games never save
// over each other. The system lets go when the process ends, however it ends.
class FolderLock {
public:
    virtual ~FolderLock() = default;
};
// The hold, or nullptr with `error` saying why: `busy` is set when another process holds it.
std::unique_ptr<FolderLock> lockFolder(const std::filesystem::path& folder, bool& busy, std::string& error);

// Runs `work` with whatever it writes on stderr (a library's own messages) caught, and returns
// those lines.
std::vector<std::string> catchStderr(const std::function<void()>& work);

// --- fonts ---

// The interface font (DejaVu Sans, regular or bold) on this system; empty when there is none.
std::filesystem::path findFontFile(bool bold);

}  // namespace ws
