// The wounded animal's bar: where it floats on the screen, and where the scope puts one in\n// its lens.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/ui.h"
#include "engine/render/render.h"
#include "hunter/health_bar.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// The hunter's eye at 1.6 m looking along +z, with a scope camera on it drawn into a round
// lens in the middle of the screen, and a map camera of its own drawn into a corner.
// A hurt animal stands 40 m ahead; its bar's offset marks a top 1 m above its feet.
std::string field(float animalX, const std::string& extra = "") {
    return R"({"objects": [)" + extra + R"(
      {"name": "Eye", "position": [0, 1.6, 0], "components": [{"class": "Camera", "fieldOfView": 60}],
       "children": [{"name": "Scope", "components": [{"class": "Camera", "fieldOfView": 10, "depth": 1, "targetTexture": "scope"}]}]},
      {"name": "MapCam", "position": [0, 80, 0], "rotation": [90, 0, 0],
       "components": [{"class": "Camera", "fieldOfView": 60, "depth": 2, "targetTexture": "map"}]},
      {"name": "HUD", "components": [{"class": "Canvas"}], "children": [
        {"name": "Map", "components": [{"class": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "position": [100, -100], "size": [160, 160]},
                                       {"class": "RawImage", "texture": "map", "shape": "circle"}]},
        {"name": "Lens", "components": [{"class": "RectTransform", "size": [400, 400]},
                                        {"class": "RawImage", "texture": "scope", "shape": "circle"}]}]},
      {"name": "Animal", "position": [)" + std::to_string(animalX) + R"(, 0, 40]},
      {"name": "Bars", "components": [{"class": "Canvas", "sortOrder": 1}], "children": [
        {"name": "Bar", "components": [
          {"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "size": [60, 9]},
          {"class": "Slider", "maxValue": 3, "value": 2},
          {"class": "HealthBar", "target": "/Animal", "offset": [0, 1, 0], "frame": "/Bars/Bar/Frame"}],
         "children": [{"name": "Frame", "components": [{"class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}]}]}]}
    ]})";
}

// Where the animal's top lands on the screen through a camera of this field of view drawn
// into `area` (square or the whole screen).
float topY(float fieldOfView, ScreenRect area) {
    float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
    return area.center().y + (1.0f - 1.6f) / (40 * halfHeight) * area.size().y * 0.5f;
}

TEST(HealthBar, ThroughTheScopeTheBarGoesJustAboveTheAnimalInTheLensAtEveryZoom) {
    World w;
    w.load(field(0));
    w.frames(1);
    Camera& eye = w.get<Camera>("Eye");
    Lens lens = shownLens(w.engine(), eye);
    ASSERT_EQ(lens.camera, &w.get<Camera>("Eye/Scope"));  // the map's camera is no lens
    EXPECT_TRUE(lens.round);
    ScreenRect rect = w.get<RectTransform>("HUD/Lens").screenRect();
    for (float zoom : {30.0f, 10.0f, 4.0f}) {
        SCOPED_TRACE(zoom);
        lens.camera->fieldOfView = zoom;
        auto at = barOver(*lens.camera, lens.rect, lens.round, vec3(0, 1, 40), 5);
        ASSERT_TRUE(at);
        EXPECT_NEAR(at->x, rect.center().x, 0.5f);
        // Clear of the body: the lower edge above the animal's top however far it is
        // magnified, and close above it, not where the unmagnified view would put it.
        EXPECT_GT(at->y - 5, topY(zoom, rect));
        EXPECT_LT(at->y - 5, topY(zoom, rect) + 6);
    }
    // Six metres aside at 40 m is far outside a 10-degree lens.
    lens.camera->fieldOfView = 10;
    EXPECT_FALSE(barOver(*lens.camera, lens.rect, lens.round, vec3(6, 1, 40), 5));
    // While the lens shows, the floating bar stays hidden: the scope shows its own.
    EXPECT_FALSE(w.object("Bars/Bar/Frame").activeSelf());
}

TEST(HealthBar, WithoutTheScopeItFloatsJustAboveTheAnimalOnTheScreen) {
    World w;
    w.load(field(6));
    w.object("HUD/Lens").setActive(false);
    w.frames(1);
    EXPECT_EQ(shownLens(w.engine(), w.get<Camera>("Eye")).camera, nullptr);  // the map still shows
    ASSERT_TRUE(w.object("Bars/Bar/Frame").activeSelf());
    vec2 screen = w.engine().input().screenSize();
    ScreenRect whole{vec2(0), screen};
    ScreenRect bar = w.get<RectTransform>("Bars/Bar").screenRect();
    EXPECT_GT(bar.min.y, topY(60, whole));
    EXPECT_LT(bar.min.y, topY(60, whole) + 6);
    EXPECT_GT(bar.center().x, screen.x * 0.5f + 20);
    // Healed (or never hit) it hides again.
    w.get<Slider>("Bars/Bar").value = 3;
    w.frames(1);
    EXPECT_FALSE(w.object("Bars/Bar/Frame").activeSelf());
}

TEST(HealthBar, ABushInTheWayHidesItAsItHidesTheAnimal) {
    World w;
    // The shipped bush 10 m before the animal, on the line from the eye to its body.
    w.load(field(6, R"({"prefab": "bush", "name": "Bush", "position": [4.5, 0, 30]},)"));
    w.object("HUD/Lens").setActive(false);
    w.frames(1);
    EXPECT_FALSE(w.object("Bars/Bar/Frame").activeSelf());
    w.object("Bush").setActive(false);
    w.frames(1);
    EXPECT_TRUE(w.object("Bars/Bar/Frame").activeSelf());
}

}  // namespace
}  // namespace ws
