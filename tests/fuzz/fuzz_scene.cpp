// Scene files: any text is built into a scene or refused with errors that name the file.
#include "engine/core/scene.h"
#include "engine/content/scenefile.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ws;
    // The shipped content, so that instances of the real prefabs resolve.
    static std::unique_ptr<Engine> engine = fuzz::quietEngine(WS_CONTENT_DIR);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SceneBuild build = buildSceneFromText(*engine, "Fuzzed", text, "fuzzed.json");
    if (!build.scene && build.errors.empty()) fuzz::fail("a refused scene without an error");
    for (const std::string& e : build.errors)
        if (e.find(".json") == std::string::npos) fuzz::fail("an error that names no file: " + e);
    return 0;
}
