// Model content: any text is a model with a pose for every part or is refused with an error
// naming the file.
#include "engine/anim/animation.h"
#include "engine/content/json_reader.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ws;
    nlohmann::json doc;
    std::string error;
    if (!parseContentJson(std::string_view(reinterpret_cast<const char*>(data), size), doc, error)) return 0;
    auto model = parseModel(doc, "fuzzed", "fuzzed.json", error);
    if (!model) {
        if (error.find("fuzzed.json") == std::string::npos) fuzz::fail("a refused model that names no file: " + error);
        return 0;
    }
    Pose pose;
    bindPose(*model, pose);
    if (pose.size() != model->parts.size()) fuzz::fail("a pose without one entry per part");
    for (const ClipDef& clip : model->clips) sampleClip(clip, 0.5f, pose);
    return 0;
}
