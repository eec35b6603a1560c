// The whole game's engine as a bench measures it: the shipped content (or WS_BENCH_CONTENT's),
// a scratch data folder of its own, the log kept off stderr so it does not interleave with
// the benchmark's table.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "bench/common/scratch.h"
#include "engine/core/engine.h"

namespace wsbench {

// The shipped levels, in play order.
inline constexpr const char* kLevels[] = {"1Level",  "2Level",  "3Level",  "4Level",  "5Level",  "6Level",
                                          "7Level",  "8Level",  "9Level",  "10Level", "11Level", "12Level",
                                          "13Level", "14Level", "15Level", "LevelC1"};

// The content folder: WS_BENCH_CONTENT when set and not empty (another checkout's, to
// compare its content on this code), else the shipped one.
std::filesystem::path gameContent();

// An engine with the whole game (app/setup.h) on `data`, without opening the sound device.
// Headless unless a platform is given (ws::makeNativePlatform(), for a window).
std::unique_ptr<ws::Engine> makeGameEngine(const std::filesystem::path& data, std::shared_ptr<ws::Platform> platform = {});

// A game engine on a fresh scratch folder; the folder goes after the engine.
class GameEngine {
public:
    explicit GameEngine(std::string_view what, std::shared_ptr<ws::Platform> platform = {})
        : data_(what), engine_(makeGameEngine(data_.path(), std::move(platform))) {}

    ws::Engine& operator*() const { return *engine_; }
    ws::Engine* operator->() const { return engine_.get(); }
    const std::filesystem::path& data() const { return data_.path(); }

private:
    ScratchDir data_;  // declared first: outlives the engine that writes into it
    std::unique_ptr<ws::Engine> engine_;
};

}  // namespace wsbench
