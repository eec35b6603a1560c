// Shared pieces of the fuzz harnesses: a private folder per process and a quiet engine.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/setup.h"
#include "engine/core/engine.h"

namespace ws::fuzz {

inline const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("ws-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchDir(), ec);
        });
        return d;
    }();
    return dir;
}

inline void writeFile(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
}

// Every game class registered, headless, no sound device, the log kept off the terminal.
inline std::unique_ptr<Engine> quietEngine(const std::filesystem::path& contentDir) {
    auto engine = makeEngine(EngineConfig{contentDir, scratchDir() / "data", true}, false);
    engine->log().setEchoToStderr(false);
    return engine;
}

// A failed property: the harness stops the run the way a crash would, so the input is kept.
[[noreturn]] inline void fail(std::string_view why) {
    std::fprintf(stderr, "fuzz property failed: %.*s\n", int(why.size()), why.data());
    std::abort();
}

}  // namespace ws::fuzz
