// Prefab files: any text, instanced from a scene, is built or refused with errors that name
// the prefab's file.
#include "engine/core/scene.h"
#include "engine/content/scenefile.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ws;
    // Built once and kept for all inputs; the engine's initializer below uses this path, so it has
    // to come first.
    static const std::filesystem::path content = fuzz::scratchDir() / "prefab-content";
    // The catalog and inner.json are in place before the engine starts. The inner prefab gives
    // fuzzed text a name that resolves when it nests a prefab.
    static std::unique_ptr<Engine> engine = [] {
        fuzz::writeFile(content / "scenes" / "catalog.json", R"(["Fuzzed"])");
        fuzz::writeFile(content / "prefabs" / "inner.json", R"({"name": "Inner", "components": [{"class": "Text"}]})");
        return fuzz::quietEngine(content);
    }();
    fuzz::writeFile(content / "prefabs" / "fuzzed.json", std::string_view(reinterpret_cast<const char*>(data), size));
    // Two instances put the same text through the build twice, B with a position override.
    SceneBuild build = buildSceneFromText(
        *engine, "Fuzzed",
        R"({"objects": [{"prefab": "fuzzed", "name": "A"}, {"prefab": "fuzzed", "name": "B", "position": [1, 2, 3]}]})",
        "holder.json");
    if (!build.scene && build.errors.empty()) fuzz::fail("a refused prefab without an error");
    // Errors are checked even when a scene was built.
    for (const std::string& e : build.errors)
        if (e.find(".json") == std::string::npos) fuzz::fail("an error that names no file: " + e);
    return 0;
}
