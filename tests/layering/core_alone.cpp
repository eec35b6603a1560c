// The engine linked with nothing above it (no widgets, no scene files, no world): it runs
// frames, and a scene load without the content module fails with a message that says so.
#include <cstdio>
#include <string>

#include "engine/core/engine.h"

int main() {
    ws::Engine engine(ws::EngineConfig{});
    engine.log().setEchoToStderr(false);
    engine.step(0.02f);
    const bool loaded = engine.loadSceneFromText("Empty", R"({"objects": []})");
    const std::string why = engine.lastLoadErrors().empty() ? "" : engine.lastLoadErrors().front();
    std::printf("%s\n", why.c_str());
    return !loaded && why.find("content module") != std::string::npos ? 0 : 1;
}
