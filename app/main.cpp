// wildscope: the game's executable. Parses the command line, then runs the game in a window,
// headless for a number of frames, under a script, or checks the content.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "app/options.h"
#include "app/setup.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/audio/wav.h"
#include "engine/content/scenefile.h"
#include "engine/render/window.h"
#include "hunter/sight.h"

namespace fs = std::filesystem;

namespace {

// Ends a run that was asked for wrongly. The callers pass this 2 on as the exit code, which keeps
// a wrong command line apart from the 1 of a run that was understood but failed.
int usageError(const std::string& message) {
    std::cerr << "wildscope: " << message << "\n\n" << ws::usageText();
    return 2;
}

// An installed game's content beside its program (bin/../share/wildscope/content), else the
// source tree's of a build, else ./content.
fs::path defaultContentDir() {
    // With an error_code, is_directory answers false for a path it cannot examine instead of
    // throwing, so the search moves on to the next candidate. The code itself is not read.
    std::error_code ec;
    const fs::path folder = ws::executableFolder();
    if (!folder.empty() && fs::is_directory(folder.parent_path() / WS_INSTALL_CONTENT_DIR, ec))
        return folder.parent_path() / WS_INSTALL_CONTENT_DIR;
    if (fs::is_directory(WS_CONTENT_DIR, ec)) return fs::path(WS_CONTENT_DIR);
    // The last candidate is returned without a look at the disk, so callers can receive a folder
    // that does not exist.
    return fs::current_path() / "content";
}

// Looks only at the environment, and a variable set to nothing counts as unset. It does not
// connect to the display, so Window::open can still fail after a true here and reports that
// itself.
bool haveDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Saves, settings and caches in their XDG folders; --data-dir puts saves and settings in one
// folder of the player's choosing, while caches, which hold nothing of his, stay shared.
void setUserFolders(ws::EngineConfig& config, const std::optional<fs::path>& dataDir) {
    config.dataDir = dataDir ? *dataDir : ws::defaultDataFolder();
    config.configDir = dataDir ? *dataDir : ws::defaultConfigFolder();
    config.cacheDir = ws::defaultCacheFolder();
}

// Both checks work on the one error list, which has to be complete before result.ok() chooses
// between exit code 0 and 1. Scenes without a file are printed as notes, apart from the counted
// errors.
int runCheck(ws::Engine& engine) {
    ws::ContentCheck result = ws::checkContent(engine);
    ws::checkModelContent(engine, result.errors);
    for (const auto& error : result.errors) std::cout << error << '\n';
    for (const auto& name : result.missingScenes)
        std::cout << "note: scene '" << name << "' is in the catalogue but has no file yet\n";
    if (!result.ok()) {
        std::cout << result.errors.size() << (result.errors.size() == 1 ? " error" : " errors") << " in "
                  << engine.config().contentDir.string() << '\n';
        return 1;
    }
    std::cout << "content ok: " << engine.config().contentDir.string() << '\n';
    return 0;
}

// The settings screen and F11 both switch full screen; the setting follows F11 and the
// window follows the setting.
void followFullscreenSetting(ws::Engine& engine, ws::Window& window) {
    // The last state on which window and setting agreed, taken from the window at the first call.
    // Whichever side differs from it is the one that changed: if it is false and the window is now
    // full screen, the setting becomes true; if the setting is true instead, the window is
    // switched. When both have changed, the window wins.
    static bool applied = window.fullscreen();
    const bool wanted = engine.settings().values().fullscreen;
    if (window.fullscreen() != applied) {
        applied = window.fullscreen();
        std::string error;
        engine.settings().set("video.fullscreen", applied ? "true" : "false", error);
    } else if (wanted != applied) {
        window.setFullscreen(wanted);
        // Reads back what the window did rather than assuming success. If the switch did not take,
        // the setting still differs and the next frame tries again.
        applied = window.fullscreen();
    }
}

// --scene, else "Main Menu", else the catalogue's first scene with a file.
std::optional<std::string> startScene(ws::Engine& engine, const ws::Options& o) {
    // Returned without a check, because runGame has already refused a --scene that does not exist.
    if (o.scene) return o.scene;
    if (engine.sceneExists("Main Menu")) return std::string("Main Menu");
    for (const auto& name : engine.catalogue())
        if (engine.sceneExists(name)) return name;
    return std::nullopt;
}

int runGame(const ws::Options& o) {
    // A script runs headless unless --window is given. Everything below, from the display check to
    // the choice of platform and sound output, follows this one value.
    const bool headless = o.headless || (o.script && !o.window);
    if (!headless && !haveDisplay()) {
        std::cerr << "wildscope: there is no display (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                     "Run it headless instead, for example: wildscope --headless --frames 600\n";
        return 1;
    }

    ws::EngineConfig config;
    config.contentDir = o.contentDir ? *o.contentDir : defaultContentDir();
    setUserFolders(config, o.dataDir);
    config.headless = headless;
    config.backgroundSaves = true;
    // Errors and warnings reach the terminal, --verbose adds the rest; under a script every line
    // reaches standard output as "log: ...", and only errors the terminal too.
    config.terminalLog = o.script ? ws::LogLevel::Error : o.verbose ? ws::LogLevel::Debug : ws::LogLevel::Warning;
    config.platform = headless ? ws::makeHeadlessPlatform() : ws::makeNativePlatform();
    // The second argument opens the sound device. A headless run passes false and gets the
    // loopback output, the one --audio-out can record from.
    std::unique_ptr<ws::Engine> engine = ws::makeEngine(config, !headless);
    // The loopback device hands over every block it renders; the file takes it as it comes.
    ws::WavWriter audioOut;
    if (o.audioOut) {
        std::string error;
        if (!audioOut.open(*o.audioOut, ws::Audio::kChannels, ws::SoundClip::kSampleRate, error))
            return usageError("--audio-out " + error);
        auto* audio = engine->subsystem<ws::Audio>();
        // A frame holds one sample for each of two channels, while append takes a count of floats:
        // 512 frames are 1024 samples. The sink keeps a reference to audioOut and must be detached
        // before the file is closed.
        if (audio && audio->output() == ws::Audio::Output::Loopback)
            audio->setMixSink([&](const float* pcm, int frames) { audioOut.append({pcm, std::size_t(frames) * 2}); });
        else
            std::cerr << "wildscope: --audio-out: this build has no loopback sound device; " << o.audioOut->string()
                      << " stays silent\n";
    }
    // Checked before a window is opened, so a mistyped name gives the usage text and not a window
    // that vanishes at once.
    if (o.scene && !engine->sceneExists(*o.scene)) return usageError("there is no scene named '" + *o.scene + "'");

    std::unique_ptr<ws::Window> window;
    if (!headless) {
        std::string error;
        ws::WindowOptions options;
        options.fullscreen = engine->settings().values().fullscreen;
        options.width = o.windowWidth;
        options.height = o.windowHeight;
        window = ws::Window::open(*engine, options, error);
        if (!window) {
            std::cerr << "wildscope: cannot open a window: " << error << "\n"
                      << "Run it headless instead: wildscope --headless\n";
            return 1;
        }
    }

    std::optional<std::string> scene = startScene(*engine, o);
    // A script may go on without any scene, which is why the sight hook below has an answer for
    // that case. Other runs need one to start in.
    if (scene) {
        if (!engine->loadSceneNow(*scene)) {
            std::cerr << "wildscope: scene '" << *scene << "' cannot start:\n";
            for (const auto& error : engine->lastLoadErrors()) std::cerr << error << '\n';
            return 1;
        }
    } else if (!o.script) {
        std::cerr << "wildscope: no scene to start in " << config.contentDir.string()
                  << " (the catalogue lists none with a file)\n";
        return 1;
    }

    int code = 0;
    const float fixedDelta = o.dt.value_or(1.0f / 60.0f);
    if (o.script) {
        ws::DriverHost host;
        host.frameDelta = fixedDelta;
        // These hooks are set only when there is a window. Closing it during a script asks the
        // engine to quit, as the driver and not a window loop is stepping the frames.
        if (window) {
            host.afterFrame = [&] {
                if (!window->pollEvents()) engine->quit();
                window->present();
            };
            host.screenshot = [&](const fs::path& file, std::string& error) { return window->saveScreenshot(file, error); };
        }
        host.sight = [&](ws::GameObject* object) {
            return engine->scene() ? ws::sightQuery(*engine->scene(), object) : std::string("no scene");
        };
        ws::ScriptDriver driver(*engine, std::cout, host);
        if (*o.script == "-") {
            code = driver.run(std::cin, "<stdin>");
        } else {
            std::ifstream file(*o.script);
            if (!file) {
                std::cerr << "wildscope: cannot read script '" << *o.script << "'\n";
                return 2;
            }
            code = driver.run(file, *o.script);
        }
    } else if (headless) {
        // Without --frames this runs until the game asks to quit, and --frames 0 takes no step at
        // all. Nothing in the loop waits for the clock; each step advances the game by the same
        // delta.
        for (long frame = 0; !engine->quitRequested() && (!o.frames || frame < *o.frames); ++frame) engine->step(fixedDelta);
    } else {
        ws::Platform& platform = engine->platform();
        double last = platform.seconds();
        long frame = 0;
        // The callback returns false to end the loop. It tests the frame limit before stepping, so
        // --frames 3 steps frames 0, 1 and 2 and then stops. It uses locals by reference, so they
        // must outlive the loop.
        platform.runLoop([&] {
            if (engine->quitRequested() || (o.frames && frame >= *o.frames) || !window->pollEvents()) return false;
            double now = platform.seconds();
            float real = float(now - last);
            last = now;
            engine->step(o.dt ? *o.dt : real);
            // Comes after the step so that a setting changed during it reaches the window before
            // this frame is presented.
            followFullscreenSetting(*engine, *window);
            window->present();
            ++frame;
            return true;
        });
        if (o.screenshot) {
            std::string error;
            if (!window->saveScreenshot(*o.screenshot, error)) {
                std::cerr << "wildscope: cannot save screenshot '" << o.screenshot->string() << "': " << error << '\n';
                code = 1;
            }
        }
    }
    engine->prefs().saveIfDirty();
    // Detached before the close below, or a block rendered later would be appended to a closed
    // file.
    if (auto* audio = engine->subsystem<ws::Audio>()) audio->setMixSink(nullptr);
    if (o.audioOut && !audioOut.close()) {
        std::cerr << "wildscope: --audio-out " << o.audioOut->string() << ": the disk refused the end of the file\n";
        // A script's own failure code is kept; only a run that was otherwise successful turns into
        // 1.
        if (code == 0) code = 1;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    ws::Options options;
    // The program's own name is left out, so a command word such as "check" is argument 0, the one
    // place where parseOptions accepts it.
    if (auto error = ws::parseOptions({argv + 1, argv + argc}, options)) return usageError(*error);
    if (options.help) {
        std::cout << ws::usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "wildscope " << WS_VERSION << '\n';
        return 0;
    }
    // Exceptions from building the engine or running any of the three modes end here as one line
    // on standard error and exit code 1.
    try {
        if (options.check) {
            ws::EngineConfig config;
            config.contentDir = options.contentDir ? *options.contentDir : defaultContentDir();
            setUserFolders(config, options.dataDir);
            config.headless = true;
            auto engine = ws::makeEngine(config, false);
            return runCheck(*engine);
        }
        if (options.soundsDir) {
            ws::EngineConfig config;
            config.contentDir = options.contentDir ? *options.contentDir : defaultContentDir();
            setUserFolders(config, options.dataDir);
            config.headless = true;
            auto engine = ws::makeEngine(config, false);
            // A tool run, not play: what it finds wrong with a recipe belongs on the terminal.
            engine->log().setEchoToStderr(true);
            int failed = ws::writeSoundLibrary(*engine->subsystem<ws::Audio>(), *options.soundsDir, std::cout);
            // Any non-zero result becomes 1. Passed on as it is, 256 would read as success where
            // an exit status keeps only eight bits.
            return failed ? 1 : 0;
        }
        return runGame(options);
    } catch (const std::exception& e) {
        std::cerr << "wildscope: " << e.what() << '\n';
        return 1;
    }
}
