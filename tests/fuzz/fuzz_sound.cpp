// Sound recipes: any text renders a clip or is refused with an error naming the file.
#include "engine/audio/audio.h"
#include "engine/content/json_reader.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ws;
    nlohmann::json recipe;
    std::string error;
    if (!parseContentJson(std::string_view(reinterpret_cast<const char*>(data), size), recipe, error)) {
        if (error.empty()) fuzz::fail("a parse failure without a message");
        return 0;
    }
    auto clip = renderSoundRecipe(recipe, "fuzzed.json", error);
    if (!clip && error.find("fuzzed.json") == std::string::npos) fuzz::fail("a refused recipe that names no file: " + error);
    return 0;
}
