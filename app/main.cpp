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
#include "app/setup.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/audio/wav.h"
#include "engine/content/scenefile.h"
#include "engine/render/window.h"
#include "hunter/sight.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsage = R"(usage: wildscope [check] [options]

Plays wildscope, a first-person hunting game.

  check               validate every scene, prefab, model and mesh in the content folder and exit
                      (1 when there are errors, each naming its file and place)
  sounds DIR          render every sound recipe to DIR/<name>.wav and print its level

options:
  --help              show this help and exit
  --version           print the version and exit
  --scene NAME        start in scene NAME (default "Main Menu", else the first
                      scene of the catalogue that has a file)
  --data-dir DIR      where saves and the log live
                      (default $XDG_DATA_HOME/wildscope or ~/.local/share/wildscope)
  --content DIR       the content folder (scenes, prefabs, models, sounds)
  --headless          no window and no sound device; frames advance by a fixed delta
  --dt SECONDS        the fixed frame delta of headless and scripted runs (default 1/60)
  --frames N          stop after N frames
  --script FILE       run the driver commands in FILE ("-" reads standard input);
                      headless unless --window is given
  --window            with --script: show the frames in a window
  --window-size WxH   the window's size in pixels (default 1280x720)
  --screenshot FILE   with --frames, in a window: save the last frame as a PNG
  --audio-out FILE    headless: write the whole run's sound mix to FILE (16-bit WAV)
  --verbose           echo the developer log on standard error
)";

struct Options {
    bool check = false;
    std::optional<fs::path> soundsDir;
    std::optional<fs::path> audioOut;
    bool help = false;
    bool version = false;
    std::optional<std::string> scene;
    std::optional<fs::path> dataDir;
    std::optional<fs::path> contentDir;
    bool headless = false;
    bool window = false;
    int windowWidth = 1280, windowHeight = 720;
    std::optional<float> dt;
    std::optional<long> frames;
    std::optional<std::string> script;
    std::optional<fs::path> screenshot;
    bool verbose = false;
};

int usageError(const std::string& message) {
    std::cerr << "wildscope: " << message << "\n\n" << kUsage;
    return 2;
}

bool parseFloat(const std::string& text, float& out) {
    try {
        std::size_t used = 0;
        out = std::stof(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

bool parseCount(const std::string& text, long& out) {
    try {
        std::size_t used = 0;
        out = std::stol(text, &used);
        return used == text.size() && out >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Returns an exit code when parsing ends the run (usage errors), else nothing.
std::optional<int> parseOptions(int argc, char** argv, Options& o) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        auto flag = [&]() { return !inlineValue; };
        std::string v;
        if (arg == "check" && i == 0) {
            o.check = true;
        } else if (arg == "sounds" && i == 0) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return usageError("sounds needs a folder to write into");
            o.soundsDir = fs::path(args[++i]);
        } else if (arg == "--audio-out") {
            if (!value(v) || v.empty()) return usageError("--audio-out needs a file name");
            o.audioOut = fs::path(v);
        } else if (arg == "--help" || arg == "-h") {
            if (!flag()) return usageError("--help takes no value");
            o.help = true;
        } else if (arg == "--version") {
            if (!flag()) return usageError("--version takes no value");
            o.version = true;
        } else if (arg == "--headless") {
            if (!flag()) return usageError("--headless takes no value");
            o.headless = true;
        } else if (arg == "--verbose") {
            if (!flag()) return usageError("--verbose takes no value");
            o.verbose = true;
        } else if (arg == "--window-size") {
            int w = 0, h = 0;
            char tail = 0;
            if (!value(v) || std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 100 || h < 100 || w > 16384 || h > 16384)
                return usageError("--window-size needs WIDTHxHEIGHT in pixels, each from 100 to 16384 (e.g. 800x400)");
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (arg == "--window") {
            if (!flag()) return usageError("--window takes no value");
            o.window = true;
        } else if (arg == "--scene") {
            if (!value(v) || v.empty()) return usageError("--scene needs a scene name");
            o.scene = v;
        } else if (arg == "--data-dir") {
            if (!value(v) || v.empty()) return usageError("--data-dir needs a folder");
            o.dataDir = fs::path(v);
        } else if (arg == "--content") {
            if (!value(v) || v.empty()) return usageError("--content needs a folder");
            o.contentDir = fs::path(v);
        } else if (arg == "--dt") {
            float dt;
            // From 10,000 frames a second to one: below that a second of play is a million frames.
            if (!value(v) || !parseFloat(v, dt) || !(dt >= 1e-4f) || dt > 1)
                return usageError("--dt needs a number of seconds from 0.0001 to 1");
            o.dt = dt;
        } else if (arg == "--frames") {
            long n;
            if (!value(v) || !parseCount(v, n)) return usageError("--frames needs a whole number of at least 0");
            o.frames = n;
        } else if (arg == "--script") {
            if (!value(v) || v.empty()) return usageError("--script needs a file, or - for standard input");
            o.script = v;
        } else if (arg == "--screenshot") {
            if (!value(v) || v.empty()) return usageError("--screenshot needs a file");
            o.screenshot = fs::path(v);
        } else {
            return usageError("unknown option '" + args[i] + "'");
        }
    }
    if (o.help || o.version) return std::nullopt;
    if (o.headless && o.window) return usageError("--headless and --window exclude each other");
    if (o.window && !o.script) return usageError("--window goes with --script (a plain run is in a window already)");
    if (o.screenshot && !o.frames) return usageError("--screenshot needs --frames");
    if (o.screenshot && (o.headless || (o.script && !o.window)))
        return usageError("--screenshot needs a window; headless runs draw nothing");
    if (o.check && (o.scene || o.script || o.frames || o.screenshot || o.window || o.dt))
        return usageError("check takes only --content and --data-dir");
    if (o.soundsDir && (o.scene || o.script || o.frames || o.screenshot || o.window || o.dt || o.headless || o.audioOut))
        return usageError("sounds takes only --content and --data-dir");
    if (o.audioOut && !(o.headless || (o.script && !o.window)))
        return usageError("--audio-out goes with --headless or --script (a window plays to the sound device)");
    return std::nullopt;
}

fs::path defaultContentDir() {
#ifdef WS_CONTENT_DIR
    std::error_code ec;
    if (fs::is_directory(WS_CONTENT_DIR, ec)) return fs::path(WS_CONTENT_DIR);
#endif
    return fs::current_path() / "content";
}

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
    static bool applied = window.fullscreen();
    const bool wanted = engine.settings().values().fullscreen;
    if (window.fullscreen() != applied) {
        applied = window.fullscreen();
        std::string error;
        engine.settings().set("video.fullscreen", applied ? "true" : "false", error);
    } else if (wanted != applied) {
        window.setFullscreen(wanted);
        applied = window.fullscreen();
    }
}

// --scene, else "Main Menu", else the catalogue's first scene with a file.
std::optional<std::string> startScene(ws::Engine& engine, const Options& o) {
    if (o.scene) return o.scene;
    if (engine.sceneExists("Main Menu")) return std::string("Main Menu");
    for (const auto& name : engine.catalogue())
        if (engine.sceneExists(name)) return name;
    return std::nullopt;
}

int runGame(const Options& o) {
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
    // Errors and warnings reach the terminal, --verbose adds the rest; under a script every line
    // reaches standard output as "log: ...", and only errors the terminal too.
    config.terminalLog = o.script ? ws::LogLevel::Error : o.verbose ? ws::LogLevel::Debug : ws::LogLevel::Warning;
    config.platform = headless ? ws::makeHeadlessPlatform() : ws::makeNativePlatform();
    std::unique_ptr<ws::Engine> engine = ws::makeEngine(config, !headless);
    // The loopback device hands over every block it renders; the file takes it as it comes.
    ws::WavWriter audioOut;
    if (o.audioOut) {
        std::string error;
        if (!audioOut.open(*o.audioOut, ws::Audio::kChannels, ws::SoundClip::kSampleRate, error))
            return usageError("--audio-out " + error);
        auto* audio = engine->subsystem<ws::Audio>();
        if (audio && audio->output() == ws::Audio::Output::Loopback)
            audio->setMixSink([&](const float* pcm, int frames) { audioOut.append({pcm, std::size_t(frames) * 2}); });
        else
            std::cerr << "wildscope: --audio-out: this build has no loopback sound device; " << o.audioOut->string()
                      << " stays silent\n";
    }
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
        for (long frame = 0; !engine->quitRequested() && (!o.frames || frame < *o.frames); ++frame) engine->step(fixedDelta);
    } else {
        ws::Platform& platform = engine->platform();
        double last = platform.seconds();
        long frame = 0;
        platform.runLoop([&] {
            if (engine->quitRequested() || (o.frames && frame >= *o.frames) || !window->pollEvents()) return false;
            double now = platform.seconds();
            float real = float(now - last);
            last = now;
            engine->step(o.dt ? *o.dt : real);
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
    if (auto* audio = engine->subsystem<ws::Audio>()) audio->setMixSink(nullptr);
    if (o.audioOut && !audioOut.close()) {
        std::cerr << "wildscope: --audio-out " << o.audioOut->string() << ": the disk refused the end of the file\n";
        if (code == 0) code = 1;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto code = parseOptions(argc, argv, options)) return *code;
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "wildscope " << WS_VERSION << '\n';
        return 0;
    }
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
            return failed ? 1 : 0;
        }
        return runGame(options);
    } catch (const std::exception& e) {
        std::cerr << "wildscope: " << e.what() << '\n';
        return 1;
    }
}
