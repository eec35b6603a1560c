// Scattered dressing is built as copies of the first instance of each prefab. Every shipped
// level must come out the same, object for object and value for value, as when each instance
// is built from its prefab file.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/setup.h"
#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

// Floats as exact hexadecimal: a copy must match to the last bit.
std::string exact(const float* v, int n) {
    std::string s;
    char buffer[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buffer, sizeof buffer, "%a ", double(v[i]));
        s += buffer;
    }
    return s;
}

// One line per object (in creation order) and per component: what a scene holds.
std::vector<std::string> describe(const Scene& scene) {
    std::vector<std::string> lines;
    for (const auto& o : scene.objects()) {
        const Transform& t = o->transform;
        lines.push_back(o->path() + " tag=" + o->tag + " layer=" + std::to_string(o->layer()) +
                        " active=" + std::to_string(o->activeSelf()) + " p=" + exact(&t.localPosition.x, 3) +
                        "r=" + exact(&t.localRotation.x, 4) + "s=" + exact(&t.localScale.x, 3));
        for (const auto& c : o->components()) {
            std::string line = "  " + c->classInfo().name + " enabled=" + std::to_string(c->enabled());
            for (const FieldInfo& f : c->classInfo().fields) line += " " + f.name + "=" + f.print(*c);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

TEST(LevelBuild, CopiedScatterInstancesEqualInstancesBuiltFromTheirFiles) {
    namespace fs = std::filesystem;
    EngineConfig config;
    config.contentDir = WS_CONTENT_DIR;
    config.dataDir = fs::temp_directory_path() / ("ws-level-build-" + std::to_string(::getpid()));
    auto engine = makeEngine(config, false);
    engine->log().setEchoToStderr(false);
    int levels = 0;
    for (const std::string& name : readCatalogue(*engine)) {
        if (name.find("Level") == std::string::npos || name.find("Complete") != std::string::npos) continue;
        SceneBuild copied = buildSceneFromFile(*engine, name);
        SceneBuild each = buildSceneFromFile(*engine, name, /*copyScattered=*/false);
        ASSERT_TRUE(copied.scene && each.scene) << name;
        EXPECT_EQ(copied.errors, each.errors) << name;
        std::vector<std::string> a = describe(*copied.scene), b = describe(*each.scene);
        ASSERT_EQ(a.size(), b.size()) << name;
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << name << ", line " << i;
        ++levels;
    }
    EXPECT_GE(levels, 16);
    engine.reset();
    fs::remove_all(config.dataDir);
}

}  // namespace
}  // namespace ws
