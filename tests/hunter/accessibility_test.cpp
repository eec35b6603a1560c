// Brightness for dark levels and solid HUD panels, as the settings ask, in a running level.
#include <set>

#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "hunter/accessibility.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

constexpr const char* kScene = R"({"objects": [
  {"name": "Eye", "components": [{"class": "Camera"}], "children": [{"name": "Scope", "components": [{"class": "Camera"}]}]},
  {"name": "Map", "components": [{"class": "Camera", "targetTexture": "map"}]},
  {"name": "HUD", "components": [{"class": "Canvas"}, {"class": "Brightness"}, {"class": "HighContrastPanels"}], "children": [
    {"name": "Kills", "components": [{"class": "RectTransform"}, {"class": "Image", "color": [0.1, 0.12, 0.15, 0.55]}]},
    {"name": "Fire", "components": [{"class": "RectTransform"}, {"class": "Image", "color": [0.3, 0.1, 0.1, 0.8]}, {"class": "Button"}]},
    {"name": "ScopeOverlay", "components": [{"class": "RectTransform"}], "children": [
      {"name": "Shade", "components": [{"class": "RectTransform"}, {"class": "Image", "color": [0, 0, 0, 0.6]}]}]}]}
]})";

void setSetting(World& w, const char* key, const char* value) {
    std::string error;
    ASSERT_TRUE(w.engine().settings().set(key, value, error)) << error;
}

// Every camera of the level lifts with the setting (the minimap's too); at 1 the passes are off.
TEST(Brightness, EveryCameraTakesTheSettingAndNoneWorksAtOne) {
    World w;
    w.load(kScene);
    w.frames(2);
    for (const char* path : {"Eye", "Eye/Scope", "Map"}) {
        auto* pass = w.object(path).getComponent<BrightnessPass>();
        ASSERT_NE(pass, nullptr) << path;
        EXPECT_FALSE(pass->enabled()) << path;
    }
    setSetting(w, "video.brightness", "1.6");
    w.frames(1);
    for (const char* path : {"Eye", "Eye/Scope", "Map"}) {
        auto& pass = w.get<BrightnessPass>(path);
        EXPECT_TRUE(pass.enabled()) << path;
        EXPECT_FLOAT_EQ(pass.brightness, 1.6f) << path;
    }
    setSetting(w, "video.brightness", "1");
    w.frames(1);
    EXPECT_FALSE(w.get<BrightnessPass>("Map").enabled());
}

// The see-through panels turn solid and dark while the setting is on and come back after; a
// button and the scope's shade keep their own looks.
TEST(HighContrastPanels, PanelsTurnSolidAndComeBack) {
    World w;
    w.load(kScene);
    w.frames(2);
    const Color kills = w.get<Image>("HUD/Kills").color, fire = w.get<Image>("HUD/Fire").color;
    const Color shade = w.get<Image>("HUD/ScopeOverlay/Shade").color;
    setSetting(w, "interface.highContrast", "true");
    w.frames(1);
    const Color solid = w.get<Image>("HUD/Kills").color;
    EXPECT_GT(solid.a, 0.9f);
    EXPECT_LT(solid.r, kills.r);
    EXPECT_EQ(w.get<Image>("HUD/Fire").color, fire);
    EXPECT_EQ(w.get<Image>("HUD/ScopeOverlay/Shade").color, shade);
    setSetting(w, "interface.highContrast", "false");
    w.frames(1);
    EXPECT_EQ(w.get<Image>("HUD/Kills").color, kills);
}

// The clock's red is not left to hue: once the panel is red its figures blink to black and back.
TEST(LowTimeCue, TheRedClockBlinksItsFigures) {
    World w;
    w.load(R"({"objects": [{"name": "Clock", "components": [{"class": "RectTransform"}, {"class": "Image", "color": [0.1, 0.1, 0.1, 0.6]},
        {"class": "LowTimeCue", "panel": "Clock", "label": "Clock/Time", "blinkSeconds": 0.5}],
      "children": [{"name": "Time", "components": [{"class": "RectTransform"}, {"class": "Text", "color": [1, 1, 1, 1]}]}]}]})");
    w.frames(2);
    auto brightness = [&] { return w.get<Text>("Clock/Time").color.r; };
    std::set<float> seen;
    for (int i = 0; i < 70; ++i, w.frames(1)) seen.insert(brightness());
    EXPECT_EQ(seen, std::set<float>{1}) << "no warning yet";
    w.get<Image>("Clock").color = Color(1, 0, 0, 1);
    for (int i = 0; i < 70; ++i, w.frames(1)) seen.insert(brightness());
    EXPECT_EQ(seen, (std::set<float>{0, 1}));
}

}  // namespace
}  // namespace ws
