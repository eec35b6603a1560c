// Steady frames allocate nothing: every operator new of the game thread is counted while a
// shipped level runs a few hundred frames, headless and in a window. The GL driver's own
// memory is mostly C malloc, which is not counted; its worker threads (shader compiles on
// LLVM, which is C++) are not the game thread.
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "animals/predator.h"
#include "animals/threats.h"
#include "app/setup.h"
#include "engine/platform/platform.h"
#include "engine/render/window.h"

namespace {
thread_local long t_news = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++t_news;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    ++t_news;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too: left to the runtime, their blocks would come back through the free()
// below from an allocator that did not make them (LLVM's buffers in the GL driver do this).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++t_news;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++t_news;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace ws {
namespace {

namespace fs = std::filesystem;

const char* const kScenes[] = {"1Level",  "2Level",  "3Level",  "4Level",  "5Level",  "6Level",
                               "7Level",  "8Level",  "9Level",  "10Level", "11Level", "12Level",
                               "13Level", "14Level", "15Level", "LevelC1", "Main Menu"};

struct Game {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Window> window;
    fs::path data;
    explicit Game(bool windowed) {
        data = fs::temp_directory_path() / ("ws-alloc-test-" + std::to_string(::getpid()));
        EngineConfig config;
        config.contentDir = WS_CONTENT_DIR;
        config.dataDir = data;
        config.headless = !windowed;
        config.backgroundSaves = true;  // as the game saves
        config.platform = windowed ? makeNativePlatform() : makeHeadlessPlatform();
        engine = makeEngine(config, false);
        engine->log().setEchoToStderr(false);
        if (windowed) {
            std::string error;
            // Small: the software renderer's pixels are not what this counts.
            window = Window::open(*engine, {320, 180, false}, error);
        }
    }
    ~Game() {
        window.reset();
        engine.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    void frame() {
        if (window) window->pollEvents();
        engine->step(1.0f / 60.0f);
        if (window) window->present();
    }
    // Allocations over `frames` frames after a warm-up that lets lists and pools reach their size.
    long allocationsOver(const char* scene, int frames, int warmUp = 120) {
        if (!engine->loadSceneNow(scene)) {
            ADD_FAILURE() << "scene '" << scene << "' does not load";
            return -1;
        }
        for (int i = 0; i < warmUp; ++i) frame();
        long before = t_news;
        for (int i = 0; i < frames; ++i) frame();
        return t_news - before;
    }
};

TEST(FrameAllocations, NoneInSteadyHeadlessFramesOfAnyLevel) {
    Game run(false);
    for (const char* scene : kScenes) EXPECT_EQ(run.allocationsOver(scene, 300), 0) << scene;
}

// A press is found by hit-testing the widgets; a tap on the look panel, held for a frame,
// costs no allocation either.
TEST(FrameAllocations, NoneInPressFrames) {
    Game run(false);
    ASSERT_TRUE(run.engine->loadSceneNow("1Level"));
    const vec2 centre = run.engine->input().screenSize() * 0.5f;
    auto tap = [&] {
        run.engine->input().pointerDown(0, centre);
        run.frame();
        run.engine->input().pointerUp(0, centre);
        run.frame();
    };
    for (int i = 0; i < 60; ++i) tap();
    long before = t_news;
    for (int i = 0; i < 30; ++i) tap();
    EXPECT_EQ(t_news - before, 0);
}

// The first predator warning plays the species' call: its recipe was made while the level
// loaded, so the frame that gives the warning renders no sound and reads no file.
TEST(FrameAllocations, NoneInTheFrameOfTheFirstPredatorWarning) {
    for (const char* level : {"3Level", "10Level", "12Level", "14Level", "15Level"}) {
        SCOPED_TRACE(level);
        Game run(false);
        ASSERT_TRUE(run.engine->loadSceneNow(level));
        for (int i = 0; i < 120; ++i) run.frame();
        Scene& scene = *run.engine->scene();
        auto warnings = scene.allComponentsOf<PredatorWarning>();
        auto predators = scene.allComponentsOf<FollowScript>();
        GameObject* hunter = scene.findWithTag("Player");
        ASSERT_TRUE(!warnings.empty() && !predators.empty() && hunter);
        PredatorWarning* warning = warnings.front();
        FollowScript* predator = predators.front();
        ASSERT_EQ(warning->warnings, 0);
        // Outside its charge, inside the warning's margin.
        const vec3 at = predator->transform().position() + vec3(predator->EnemyDistRun + warning->margin * 0.5f, 0, 0);
        hunter->transform.setPosition(at);
        long during = 0;
        for (int i = 0; i < 10 && warning->warnings == 0; ++i) {
            long before = t_news;
            run.frame();
            during = t_news - before;
        }
        EXPECT_GE(warning->warnings, 1);
        EXPECT_EQ(during, 0);
    }
}

// Play as a player plays, by keys: walking all the time in a wide circle, the scope held
// for a while, a shot every two seconds (each makes its effects and counts in the records), a
// reload, and halfway through the hunter put inside the first predator's charge range, so that
// it runs at him (level 13's crocodiles with their chase sounds). Counted after a first round of
// the same play, past the first save of the played time; the frame of the predator's touch
// ends the hunt and the count.
TEST(FrameAllocations, AtMostOneInAHundredFramesOfActivePlay) {
    for (const char* level : {"1Level", "3Level", "6Level", "13Level", "15Level"}) {
        SCOPED_TRACE(level);
        Game run(false);
        ASSERT_TRUE(run.engine->loadSceneNow(level));
        Input& in = run.engine->input();
        Scene& scene = *run.engine->scene();
        GameObject* hunter = scene.findWithTag("Player");
        ASSERT_TRUE(hunter);
        auto play = [&](int i) {
            in.setKey(Key::W, true);
            in.setKey(Key::Left, i % 60 < 15);  // round in a circle, never far from the start
            in.setKey(Key::Right, i % 300 == 200);
            in.setKey(Key::Q, i % 400 >= 100 && i % 400 < 260);
            in.setKey(Key::F, i % 120 < 6);
            in.setKey(Key::R, i % 500 == 450);
        };
        for (int i = 0; i < 1000; ++i) {
            play(i);
            run.frame();
        }
        ASSERT_EQ(run.engine->timeScale(), 1.0f);
        constexpr int kFrames = 600;
        long allocations = 0;
        int frames = 0;
        for (int i = 0; i < kFrames && run.engine->timeScale() == 1.0f; ++i) {
            play(i);
            if (i == kFrames / 2)
                if (auto predators = scene.allComponentsOf<FollowScript>(); !predators.empty()) {
                    FollowScript* p = predators.front();
                    hunter->transform.setPosition(p->transform().position() + vec3(p->EnemyDistRun * 0.8f, 0, 0));
                }
            const long before = t_news;
            run.frame();
            if (run.engine->timeScale() != 1.0f) break;  // the touch
            allocations += t_news - before;
            ++frames;
        }
        EXPECT_GE(frames, 100);
        EXPECT_LE(allocations * 100, frames) << allocations << " allocations in " << frames << " frames";
        EXPECT_EQ(run.engine->scene()->name(), level);
    }
}

TEST(FrameAllocations, NoneInSteadyWindowedFrames) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Game run(true);
    if (!run.window) GTEST_SKIP() << "no GL ES 3 window here";
    for (const char* scene : {"1Level", "8Level", "LevelC1"}) EXPECT_EQ(run.allocationsOver(scene, 100, 60), 0) << scene;
}

}  // namespace
}  // namespace ws
