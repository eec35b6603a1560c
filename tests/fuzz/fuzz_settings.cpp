// The settings reader, bindings included: whatever settings.json holds, the settings open, save
// a sound file, and that file reads back without a complaint, with the same values and bindings.
#include <nlohmann/json.hpp>

#include "engine/content/json_reader.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/save/settings.h"
#include "engine/ui/actions.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

ws::ActionMap shippedActions() {
    std::string text, error;
    nlohmann::json doc;
    // Parsing runs only if the file was read, so error holds the message of the step that failed.
    if (!ws::readTextFile(std::filesystem::path(WS_CONTENT_DIR) / "input" / "actions.json", text, error) ||
        !ws::parseContentJson(text, doc, error))
        ws::fuzz::fail("the shipped actions do not read: " + error);
    ws::ActionMap map;
    std::vector<std::string> errors;
    map.load(doc, "actions.json", errors);
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ws;
    // Parsed once; each input then works on copies, so the bindings one input sets never reach the
    // next.
    static const ActionMap shipped = shippedActions();
    static const std::filesystem::path dir = fuzz::scratchDir() / "settings";
    std::error_code ec;
    // Clears what the previous input saved, so each run starts from its own file alone.
    std::filesystem::remove_all(dir, ec);
    const auto file = dir / "settings.json";
    fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));

    Log log;
    ActionMap actions = shipped;
    Settings first(log);
    first.open(file, &actions);
    first.bindingsChanged();
    if (!first.save()) fuzz::fail("the settings could not save into a writable folder");

    // Complaints about the fuzzed text go to the first log and are allowed. This separate log
    // hears only about the file the settings wrote, where any line is a failure.
    Log again;
    // Starts from the shipped bindings and not from actions, so a binding the input changed can
    // match only if it went through the saved file.
    ActionMap reread = shipped;
    Settings second(again);
    second.open(file, &reread);
    if (!again.lines().empty()) fuzz::fail("a file the settings wrote reads as damaged: " + again.lines()[0]);
    for (std::string_view key : Settings::keys()) {
        std::string a, b;
        first.get(key, a);
        second.get(key, b);
        if (a != b) fuzz::fail(std::string(key) + " changed between a save and the next read");
    }
    // Both maps are copies of shipped, so one id means the same action in each.
    for (ActionId id = 0; id < actions.size(); ++id)
        if (!(actions.binding(id) == reread.binding(id))) fuzz::fail("the binding of " + actions.name(id) + " changed");
    return 0;
}
