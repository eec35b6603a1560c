// The kill card: the zone and distance of the killing shot, its mark on the species' outline,
// and the hunt's hits by zone.
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/ui/ui.h"
#include "flow/kill_card.h"
#include "hunter/buttons.h"
#include "hunter/shot.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// A boar broadside 12 m off, and a card of its own.
constexpr const char* kRange = R"({"objects": [
  {"name": "Cam", "position": [0, 1, 0]},
  {"name": "Fire", "components": [{"class": "FixedButton"}]},
  {"name": "Carcass", "active": false},
  {"prefab": "animal_boar", "name": "Boar", "position": [0, 0, 12], "rotation": [0, 90, 0],
   "overrides": {"": {"EnemyScript": {"health": 3, "Deadbody": "/Carcass"}}}},
  {"name": "Hunter", "components": [{"class": "GunHitLvl1", "fpscam": "Cam", "FireButton": "Fire", "maxAmmo": 9}]},
  {"name": "UI", "components": [{"class": "Canvas"}], "children": [
    {"name": "Zone", "components": [{"class": "RectTransform"}, {"class": "Text"}]},
    {"name": "Outline", "components": [{"class": "RectTransform", "size": [130, 68]}, {"class": "RawImage"}], "children": [
      {"name": "Mark", "active": false, "components": [{"class": "RectTransform", "size": [10, 10]}, {"class": "Image"}]}]}]},
  {"name": "Card", "components": [{"class": "KillCard", "outline": "UI/Outline", "mark": "UI/Outline/Mark", "zoneText": "UI/Zone"}]}
]})";

void shootAt(World& w, vec3 point) {
    w.object("Cam").transform.lookAt(point);
    w.get<FixedButton>("Fire").Pressed = true;
    w.frames(1);
    w.get<FixedButton>("Fire").Pressed = false;
    w.seconds(2.1f);
}

TEST(KillCard, AHeartShotShowsHeartAndItsDistanceWithTheMarkFrontLowOnTheOutline) {
    World w;
    w.load(kRange);
    w.frames(2);
    GameObject& body = *w.get<Model>("Boar").part("body");
    const vec3 rump = body.transform.transformPoint(vec3(0, 0.05f, -0.35f));
    const vec3 heart = body.transform.transformPoint(vec3(0, -0.107f, 0.264f));
    shootAt(w, rump);  // a body hit: no card yet
    auto& card = w.get<KillCard>("Card");
    EXPECT_EQ(card.hitsIn[std::size_t(Zone::Body)], 1);
    EXPECT_FALSE(w.object("UI/Outline/Mark").activeSelf());
    shootAt(w, heart);
    EXPECT_EQ(card.hitsIn[std::size_t(Zone::Heart)], 1);
    EXPECT_EQ(card.vitalKills, 1);
    EXPECT_EQ(w.get<Text>("UI/Zone").text, "HEART  12 m");
    ASSERT_TRUE(w.object("UI/Outline/Mark").activeSelf());
    // Seen from its side: the heart is below the middle, toward the head's end, inside the picture.
    const vec2 at = w.get<RectTransform>("UI/Outline/Mark").position;
    EXPECT_LT(at.y, 0);
    EXPECT_GT(std::abs(at.x), 5.0f);
    EXPECT_LT(std::abs(at.x), 65.0f);
    EXPECT_GT(at.y, -34.0f);
    EXPECT_EQ(w.get<RawImage>("UI/Outline").texture, "killcard");
}

}  // namespace
}  // namespace ws
