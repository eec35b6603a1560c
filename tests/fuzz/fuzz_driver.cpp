// The script driver: any script runs to its end, to a quit, or stops at a line it cannot run
// with exit code 2 and a FILE:LINE message; a run is cut off after a few hundred frames.
#include <sstream>

#include "app/driver.h"
#include "tests/fuzz/fuzz_support.h"

// libFuzzer calls this once per input, with the bytes taken as the text of a script.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ws;
    // A static initialised by a lambda writes the content on the first input only; later inputs
    // reuse the same directory. The fixture offers targets to act on, such as a button, a slider,
    // a label, a player and an exit component, and Second gives scene changes somewhere to go.
    static const std::filesystem::path content = [] {
        auto dir = fuzz::scratchDir() / "driver-content";
        fuzz::writeFile(dir / "scenes" / "catalog.json", R"(["Fixture", "Second"])");
        fuzz::writeFile(dir / "scenes" / "Fixture.json", R"({"objects": [
          {"name": "HUD", "components": [{"class": "Canvas"}], "children": [
            {"name": "Fire", "components": [{"class": "RectTransform", "position": [200, -100], "size": [120, 80]},
              {"class": "Image"}, {"class": "Button"}, {"class": "FixedButton"}]},
            {"name": "Zoom", "components": [{"class": "RectTransform", "position": [0, 200], "size": [200, 40]},
              {"class": "Image"}, {"class": "Slider", "value": 0.5}]},
            {"name": "Label", "components": [{"class": "RectTransform"}, {"class": "Text", "text": "Kills: 0"}]}]},
          {"name": "Hunter", "tag": "Player", "components": [{"class": "CharacterController"}],
           "children": [{"name": "Head", "position": [0, 1.5, 0], "components": [{"class": "Camera"}]}]},
          {"name": "Crate", "position": [0, 0.5, 6], "components": [{"class": "BoxCollider"}]},
          {"name": "Exit", "components": [{"class": "ExitApp"}]}]})");
        fuzz::writeFile(dir / "scenes" / "Second.json", R"({"objects": [{"name": "Marker"}]})");
        return dir;
    }();
    std::unique_ptr<Engine> engine = fuzz::quietEngine(content);
    // Without this check a broken fixture would go unnoticed.
    if (!engine->loadSceneNow("Fixture")) fuzz::fail("the fixture scene does not load");

    constexpr int kMaxFrames = 300;
    int frames = 0;
    DriverHost host;
    host.afterFrame = [&] {
        // Quitting at frame 300 bounds scripts that would otherwise wait for very long.
        if (++frames == kMaxFrames) engine->quit();
    };
    std::ostringstream out;
    // The code and the output are declared outside the block because they are examined after the
    // driver is destroyed.
    int code;
    {
        ScriptDriver driver(*engine, out, host);
        // Passing the size keeps zero bytes inside the script instead of cutting it at the first
        // one.
        std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
        code = driver.run(script, "fuzzed.script");
    }
    if (code < 0 || code > 2) fuzz::fail("an exit code other than 0, 1 or 2");
    // The name searched for must match the one given to run().
    if (code == 2 && out.str().find("fuzzed.script:") == std::string::npos)
        fuzz::fail("a stop without its FILE:LINE message");
    return 0;
}
