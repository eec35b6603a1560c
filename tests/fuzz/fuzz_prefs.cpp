// The save reader: whatever the file holds, the store opens, saves a sound file, and that file
// reads back cleanly with the same values.
#include "engine/core/log.h"
#include "engine/save/prefs.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ws;
    static const std::filesystem::path dir = fuzz::scratchDir() / "prefs";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    const auto file = dir / "prefs.json";
    fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));

    Log log;
    log.setEchoToStderr(false);
    Prefs first(log);
    first.open(file);
    first.setInt("levelAt", first.getInt("levelAt", 2));
    first.setInt("fuzzed", 1);
    if (!first.save()) fuzz::fail("the store could not save into a writable folder");

    Log again;
    again.setEchoToStderr(false);
    Prefs second(again);
    second.open(file);
    if (!again.lines().empty()) fuzz::fail("a file the store wrote reads as damaged: " + again.lines()[0]);
    if (second.getInt("levelAt", -7) != first.getInt("levelAt", -7) || second.getInt("fuzzed") != 1)
        fuzz::fail("a value changed between a save and the next read");
    return 0;
}
