// wildscope in a browser: the page (web/index.html) mounts the saved data at /data, packs the
// content at /content and passes what the address asks for as arguments:
//   --scene NAME        start in scene NAME (?scene=NAME)
//   --script FILE       run the driver script the page fetched (?script=URL); the document
//                       title becomes "PASS n FAIL m" when it ends
//   --note TEXT         a line for the developer log (the page's word on the saved data)
// The frame loop is the browser's (the web platform's runLoop); a script runs its frames at once.
// While the game runs, Module.query("position Hunter") answers any driver `get` query, so a
// browser test can see what its touches and keys did.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/setup.h"
#include "engine/render/window.h"

namespace {

struct Game {
    std::unique_ptr<ws::Engine> engine;
    std::unique_ptr<ws::Window> window;
    double last = 0;
    bool drawn = false;
};

Game* game = nullptr;  // lives as long as the page: the browser's loop outlives main

bool frame() {
    Game& g = *game;
    ws::Platform& platform = g.engine->platform();
    double now = platform.seconds();
    float real = float(now - g.last);
    g.last = now;
    if (g.engine->quitRequested() || !g.window->pollEvents()) return false;
    g.engine->step(real);
    g.window->present();
    // The game's own share of the frame, for measurements (the page reads Module.frameStats).
    EM_ASM({ var s = Module.frameStats || (Module.frameStats = {frames: 0, ms: 0}); s.frames++; s.ms += $0; },
           (platform.seconds() - now) * 1000.0);
    if (!g.drawn) {
        g.drawn = true;
        EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
    }
    return true;
}

// The title for people and tests; the driver's output and the whole developer log for tests.
void reportToPage(const std::string& title, const std::string& output, const std::string& log) {
    EM_ASM(
        {
            document.title = UTF8ToString($0);
            if (Module.onScriptDone) Module.onScriptDone(UTF8ToString($0), UTF8ToString($1), UTF8ToString($2));
        },
        title.c_str(), output.c_str(), log.c_str());
}

// Runs the whole script, headless as on the desktop (in `scene`, else the main menu); every
// line also goes to the console.
int runScript(const std::string& file, const std::optional<std::string>& scene, const std::optional<std::string>& note) {
    ws::EngineConfig config;
    config.contentDir = "/content";
    config.dataDir = "/data";
    config.headless = true;
    config.platform = ws::makeHeadlessPlatform();
    auto engine = ws::makeEngine(config, false);
    if (note) engine->log().line(*note);
    auto wholeLog = [&] {
        std::string text;
        for (const auto& line : engine->log().lines()) text += line + "\n";
        return text;
    };
    std::ifstream in(file);
    if (!in) {
        reportToPage("SCRIPT ERROR cannot read " + file, "", wholeLog());
        return 2;
    }
    std::string start = scene.value_or("Main Menu");
    if (engine->sceneExists(start) && !engine->loadSceneNow(start)) {
        reportToPage("SCRIPT ERROR scene '" + start + "' cannot start", "", wholeLog());
        return 2;
    }
    engine->log().setEchoToStderr(false);
    std::ostringstream captured;
    ws::ScriptDriver driver(*engine, captured, {});
    int code = driver.run(in, file);
    engine->prefs().saveIfDirty();
    std::string output = captured.str();
    int passed = 0, failed = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::cout << line << '\n';
        if (line.rfind("PASS ", 0) == 0) ++passed;
        else if (line.rfind("FAIL ", 0) == 0) ++failed;
    }
    std::cout.flush();
    std::string title = "PASS " + std::to_string(passed) + " FAIL " + std::to_string(failed);
    if (code == 2) title = "SCRIPT ERROR " + title;
    reportToPage(title, output, wholeLog());
    return code;
}

char queryText[1024];  // the page writes a query here (Module.query in web/pre.js)
std::string queryAnswer;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* ws_query_text() { return queryText; }

// Runs "get <queryText>" on the live game: the driver's line ("position Hunter = 1,2,3") or
// its error. Queries only: nothing in the game changes.
EMSCRIPTEN_KEEPALIVE const char* ws_query() {
    queryText[sizeof queryText - 1] = 0;
    if (!game || !game->engine) {
        queryAnswer = "the game is not running";
        return queryAnswer.c_str();
    }
    // One driver for the page's life: each driver adds a sink to the log.
    static std::ostringstream out;
    static ws::ScriptDriver driver(*game->engine, out, {});
    out.str("");
    std::istringstream in(std::string("get ") + queryText);
    driver.run(in, "query");
    queryAnswer = out.str();
    while (!queryAnswer.empty() && queryAnswer.back() == '\n') queryAnswer.pop_back();
    return queryAnswer.c_str();
}

}

int main(int argc, char** argv) {
    std::optional<std::string> scene, script, note;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--scene") scene = args[i + 1];
        else if (args[i] == "--script") script = args[i + 1];
        else if (args[i] == "--note") note = args[i + 1];
        else std::cerr << "wildscope: ignoring the unknown argument '" << args[i] << "'\n";
    }
    try {
        if (script) return runScript(*script, scene, note);

        game = new Game;
        ws::EngineConfig config;
        config.contentDir = "/content";
        config.dataDir = "/data";
        config.headless = false;
        config.platform = ws::makeNativePlatform();
        game->engine = ws::makeEngine(config, true);
        ws::Engine& engine = *game->engine;
        if (note) engine.log().line(*note);

        std::string error;
        ws::WindowOptions options;
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size("#canvas", &cssW, &cssH);
        if (cssW >= 1 && cssH >= 1) {
            options.width = int(cssW);
            options.height = int(cssH);
        }
        game->window = ws::Window::open(engine, options, error);
        if (!game->window) {
            EM_ASM({ if (Module.showError) Module.showError(UTF8ToString($0)); }, error.c_str());
            return 1;
        }
        std::string start = scene.value_or("Main Menu");
        if (!engine.sceneExists(start)) {
            engine.log().line("there is no scene named '" + start + "'; starting in Main Menu");
            start = "Main Menu";
        }
        if (!engine.loadSceneNow(start)) {
            std::string message = "scene '" + start + "' cannot start:";
            for (const auto& e : engine.lastLoadErrors()) message += "\n" + e;
            EM_ASM({ if (Module.showError) Module.showError(UTF8ToString($0)); }, message.c_str());
            return 1;
        }
        game->last = engine.platform().seconds();
        engine.platform().runLoop(frame);
    } catch (const std::exception& e) {
        std::string message = std::string("wildscope stopped: ") + e.what();
        EM_ASM({ if (Module.showError) Module.showError(UTF8ToString($0)); }, message.c_str());
        return 1;
    }
    return 0;
}
