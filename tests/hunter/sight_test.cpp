// What a player can make out: in the picture, near enough for the fog and the light, and not
// behind anything.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/ui/ui.h"
#include "hunter/buttons.h"
#include "hunter/foliage.h"
#include "hunter/health.h"
#include "hunter/night_vision.h"
#include "hunter/shot.h"
#include "hunter/sight.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// The camera at the south edge looking north (+z) over flat ground, with a wall 20 m ahead
// on the left; `ambient` sets day or night.
std::string field(float ambient) {
    return fmt::format(R"({{
      "settings": {{"fog": {{"start": 50, "end": 250}}, "light": {{"ambient": [{0}, {0}, {0}, 1]}}}},
      "objects": [
      {{"name": "Ground", "components": [{{"class": "Terrain", "size": [300, 5, 200], "resolution": 31, "hilliness": 0}},
                                       {{"class": "TerrainCollider"}}]}},
      {{"name": "Eye", "position": [200, 1.6, 5], "components": [{{"class": "Camera", "fieldOfView": 60}},
                                                           {{"class": "NightVisionImageEffect"}}]}},
      {{"name": "Wall", "position": [190, 2, 25], "components": [{{"class": "BoxCollider", "size": [12, 4, 1]}}]}},
      {{"name": "Open", "position": [205, 0, 40], "components": [{{"class": "BoxCollider", "size": [1, 1.2, 2], "center": [0, 0.6, 0]}}],
        "children": [{{"name": "body", "position": [0, 0.6, 0.3]}}]}},
      {{"name": "Crest", "position": [207.5, 0, 25], "components": [{{"class": "BoxCollider", "size": [6, 2.5, 1]}}]}},
      {{"name": "OverCrest", "position": [215, 0, 45], "components": [{{"class": "BoxCollider", "size": [1, 1.2, 2], "center": [0, 0.6, 0]}}],
        "children": [{{"name": "body", "position": [0, 0.6, 0.3]}}]}},
      {{"name": "BehindWall", "position": [190, 0, 35], "components": [{{"class": "BoxCollider", "size": [1, 1.2, 2], "center": [0, 0.6, 0]}}]}},
      {{"name": "Behind", "position": [200, 0, 1], "components": [{{"class": "BoxCollider", "size": [1, 1.2, 2], "center": [0, 0.6, 0]}}]}},
      {{"name": "FarOff", "position": [200, 0, 185], "components": [{{"class": "BoxCollider", "size": [1, 1.2, 2], "center": [0, 0.6, 0]}}]}},
      {{"name": "Small", "position": [200, 0, 125], "components": [{{"class": "BoxCollider", "size": [0.5, 0.6, 1], "center": [0, 0.3, 0]}}]}},
      {{"name": "Big", "position": [200, 0, 125], "components": [{{"class": "BoxCollider", "size": [2.5, 3, 4], "center": [0, 1.5, 0]}}]}},
      {{"name": "OffToTheSide", "position": [290, 0, 20], "components": [{{"class": "BoxCollider", "size": [1, 1.2, 2], "center": [0, 0.6, 0]}}]}}
    ]}})",
                       ambient);
}

TEST(Sight, SeesWhatIsInThePictureNearEnoughAndInTheOpen) {
    struct Case {
        const char* animal;
        float ambient;
        bool nightVision;
        Sighting::What what;
    };
    using W = Sighting::What;
    const Case cases[] = {
        {"Open", 0.5f, false, W::Seen},
        {"Open/body", 0.5f, false, W::Seen},  // a part of it, inside its own collider
        {"OverCrest", 0.5f, false, W::Seen},  // its back shows over a crest ...
        {"OverCrest/body", 0.5f, false, W::Hidden},  // ... its chest does not: no shot at the lungs
        {"BehindWall", 0.5f, false, W::Hidden},
        {"Behind", 0.5f, false, W::OutOfView},
        {"OffToTheSide", 0.5f, false, W::OutOfView},  // 70 degrees off the line of sight
        {"FarOff", 0.5f, false, W::TooFar},            // 180 m: the fog (50 to 250 m) hides it
        {"Small", 0.5f, false, W::TooFar},             // 120 m: a fox is a speck
        {"Big", 0.5f, false, W::Seen},                 // ... an elephant is not
        {"Open", 0.04f, false, W::TooFar},             // 35 m at night
        {"Open", 0.04f, true, W::Seen},                // ... with the night vision on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} at ambient {} {}", c.animal, c.ambient, c.nightVision ? "with night vision" : ""));
        World w;
        w.load(field(c.ambient));
        w.get<NightVisionImageEffect>("Eye").setEnabled(c.nightVision);
        w.frames(1);
        const Sighting s = sightOf(w.scene(), w.object(c.animal));
        EXPECT_EQ(describe(s), describe(Sighting{c.what, s.distance}));
    }
}

// How far the eye reaches in a level's light and fog, with the night vision off and on.
TEST(Sight, TheDarkShortensTheEyeAndTheNightVisionGivesItBack) {
    struct Case {
        const char* place;
        float ambient;
        float fogGrey;  // the fog's colour; a dark one is the murk of the dark
        float fogStart, fogEnd;
        float without, with;
    };
    const Case cases[] = {
        {"noon", 0.5f, 0.8f, 100, 420, 150, 150},
        {"light fog", 0.5f, 0.8f, 12, 120, 76.8f, 76.8f},  // the night vision does not see through a white fog
        {"dusk", 0.27f, 0.5f, 70, 330, 111.6f, 150},
        {"dark jungle", 0.2f, 0.14f, 12, 95, 61.8f, 86.7f},
        {"night", 0.05f, 0.05f, 20, 110, 30, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        World w;
        w.load(fmt::format(R"({{"settings": {{"fog": {{"color": [{1}, {1}, {1}, 1], "start": {2}, "end": {3}}},
                                         "light": {{"ambient": [{0}, {0}, {0}, 1]}}}}, "objects": []}})",
                           c.ambient, c.fogGrey, c.fogStart, c.fogEnd));
        EXPECT_NEAR(sightRange(w.scene(), false), c.without, 0.2f);
        EXPECT_NEAR(sightRange(w.scene(), true), c.with, 0.2f);
    }
}

// The shipped dressing in front of animals, the eye at 1.6 m looking along +z, each row on its
// own line of sight from the eye: a bush with a fox behind it, a fox beside it and one before it, a stag
// behind another bush, a fox and a boar behind two tufts of grass, a boar behind one reed
// clump and one behind a bed of them. The rifle on the eye hurts foxes.
std::string cover() {
    return R"({"objects": [
      {"name": "Eye", "position": [0, 1.6, 0], "components": [{"class": "Camera", "fieldOfView": 60}]},
      {"prefab": "bush", "name": "Bush", "position": [-7.4, 0, 18]},
      {"name": "FoxBehindBush", "tag": "Fox", "position": [-8, 0, 19.5], "components": [
        {"class": "BoxCollider", "size": [0.4, 0.5, 0.9], "center": [0, 0.28, 0]},
        {"class": "EnemyScript", "health": 3, "Deadbody": "Carcass"}]},
      {"name": "FoxBesideBush", "position": [-5.5, 0, 19.5], "components": [{"class": "BoxCollider", "size": [0.4, 0.5, 0.9], "center": [0, 0.28, 0]}]},
      {"prefab": "bush", "name": "Bush2", "position": [2, 0, 18]},
      {"name": "FoxBeforeBush", "position": [1.83, 0, 16.5], "components": [{"class": "BoxCollider", "size": [0.4, 0.5, 0.9], "center": [0, 0.28, 0]}]},
      {"prefab": "bush", "name": "Bush3", "position": [-2.77, 0, 18]},
      {"name": "StagBehindBush", "position": [-3, 0, 19.5], "components": [{"class": "BoxCollider", "size": [0.8, 1.6, 1.8], "center": [0, 0.88, 0]}]},
      {"prefab": "dressing/tallgrass", "name": "Tuft1", "position": [5.64, 0, 18.8]},
      {"prefab": "dressing/tallgrass", "name": "Tuft2", "position": [5.79, 0, 19.3]},
      {"name": "FoxInGrass", "position": [6, 0, 20], "components": [{"class": "BoxCollider", "size": [0.4, 0.5, 0.9], "center": [0, 0.28, 0]}]},
      {"prefab": "dressing/tallgrass", "name": "Tuft3", "position": [8.38, 0, 18.8]},
      {"prefab": "dressing/tallgrass", "name": "Tuft4", "position": [8.6, 0, 19.3]},
      {"name": "BoarInGrass", "position": [9, 0, 20.2], "components": [{"class": "BoxCollider", "size": [0.8, 0.9, 1.5], "center": [0, 0.5, 0]}]},
      {"prefab": "dressing/reeds", "name": "Reed", "position": [-11.08, 0, 18]},
      {"name": "BoarBehindReed", "position": [-12, 0, 19.5], "components": [{"class": "BoxCollider", "size": [0.8, 0.9, 1.5], "center": [0, 0.5, 0]}]},
      {"prefab": "dressing/reeds", "name": "Reed1", "position": [9.86, 0, 16.6]},
      {"prefab": "dressing/reeds", "name": "Reed2", "position": [10.34, 0, 17.4]},
      {"prefab": "dressing/reeds", "name": "Reed3", "position": [10.81, 0, 18.2]},
      {"prefab": "dressing/reeds", "name": "Reed4", "position": [11.29, 0, 19]},
      {"name": "BoarBehindReeds", "position": [12, 0, 20.2], "components": [{"class": "BoxCollider", "size": [0.8, 0.9, 1.5], "center": [0, 0.5, 0]}]},
      {"name": "Carcass", "active": false},
      {"name": "Fire", "components": [{"class": "FixedButton"}]},
      {"name": "Reload", "components": [{"class": "FixedButton"}]},
      {"name": "Hunter", "components": [{"class": "GunHitLvlC1", "fpscam": "Eye", "FireButton": "Fire", "ReloadButton": "Reload"}]}
    ]})";
}

TEST(Sight, LeavesGrassAndReedsHideWhatIsBehindThem) {
    World w;
    w.load(cover());
    w.frames(1);
    using W = Sighting::What;
    const std::pair<const char*, W> cases[] = {
        {"FoxBehindBush", W::Hidden},
        {"FoxBesideBush", W::Seen},
        {"FoxBeforeBush", W::Seen},     // foliage beyond an animal hides nothing
        {"StagBehindBush", W::Seen},    // its back shows over the leaves
        {"FoxInGrass", W::Hidden},
        {"BoarInGrass", W::Seen},       // grass lower than its back
        {"BoarBehindReed", W::Seen},    // one clump of stems is seen through ...
        {"BoarBehindReeds", W::Hidden}, // ... a bed of them is not
    };
    for (auto [animal, what] : cases) {
        SCOPED_TRACE(animal);
        const Sighting s = sightOf(w.scene(), w.object(animal));
        EXPECT_EQ(describe(s), describe(Sighting{what, s.distance}));
    }
}

// Lines along z past each shape of foliage 2 m across (the cylinder 4 m tall), at a height
// and a side offset from its middle: through the shape, or by it where its box would be met.
TEST(Foliage, MeetsTheShapeItNamesAndNotItsBox) {
    World w;
    w.load(R"({"objects": [
      {"name": "Sphere", "position": [0, 0, 0], "components": [{"class": "Foliage", "size": [2, 2, 2]}]},
      {"name": "Box", "position": [10, 0, 0], "components": [{"class": "Foliage", "shape": "box", "size": [2, 2, 2]}]},
      {"name": "Cone", "position": [20, 0, 0], "components": [{"class": "Foliage", "shape": "cone", "size": [2, 2, 2]}]},
      {"name": "Cylinder", "position": [30, 0, 0], "components": [{"class": "Foliage", "shape": "cylinder", "size": [2, 2, 2]}]},
      {"name": "Thin", "position": [40, 0, 0], "components": [{"class": "Foliage", "size": [2, 2, 2], "opacity": 0.4}]},
      {"name": "Thin2", "position": [40, 0, 3], "components": [{"class": "Foliage", "size": [2, 2, 2], "opacity": 0.4}]}
    ]})");
    w.frames(1);
    struct Case {
        float x, y;     // of the line, from the shape's middle
        float from, to; // z
        float left;
    };
    const std::pair<const char*, std::vector<Case>> shapes[] = {
        {"Sphere", {{0, 0, -5, 5, 0}, {0.8f, 0.5f, -5, 5, 0}, {0.75f, 0.75f, -5, 5, 1}, {0, 0, -5, -1.2f, 1}, {0, 0, -0.5f, 0.5f, 0}}},
        {"Box", {{0.9f, 0.9f, -5, 5, 0}, {1.1f, 0, -5, 5, 1}}},
        {"Cone", {{0, 0.9f, -5, 5, 0}, {0.9f, -0.9f, -5, 5, 0}, {0.5f, 0.5f, -5, 5, 1}, {0, 1.1f, -5, 5, 1}}},
        {"Cylinder", {{0.9f, 1.9f, -5, 5, 0}, {0, 2.1f, -5, 5, 1}, {1.1f, 0, -5, 5, 1}}},
        {"Thin", {{0, 0, -5, 1, 0.6f}, {0, 0, -5, 8, 0.36f}}},  // one, then both, each leaving 0.6
    };
    for (const auto& [name, cases] : shapes) {
        const vec3 middle = w.object(name).transform.position();
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("{} at x {} y {} from z {} to {}", name, c.x, c.y, c.from, c.to));
            const vec3 at = middle + vec3(c.x, c.y, 0);
            EXPECT_NEAR(foliageClearance(w.scene(), at + vec3(0, 0, c.from), at + vec3(0, 0, c.to)), c.left, 1e-5f);
        }
    }
}

TEST(Sight, AShotGoesThroughTheBushThatHidesTheFox) {
    World w;
    w.load(cover());
    w.frames(1);
    GameObject& fox = w.object("FoxBehindBush");
    w.object("Eye").transform.lookAt(fox.transform.position() + vec3(0, 0.28f, 0));
    w.frames(1);
    EXPECT_EQ(describe(sightOf(w.scene(), fox)), "hidden");
    w.get<FixedButton>("Fire").Pressed = true;
    w.frames(2);
    EXPECT_FLOAT_EQ(static_cast<EnemyScript&>(w.get("FoxBehindBush", "EnemyScript")).health, 2);
}

TEST(Sight, FoliageRefusesShapesAndOpacitiesItDoesNotKnow) {
    struct Case {
        const char* fields;
        const char* says;
    };
    const Case cases[] = {
        {R"("shape": "blob")", R"(Foliage.shape: expected "sphere", "box", "cone" or "cylinder", got "blob")"},
        {R"("opacity": 1.5)", "Foliage.opacity: expected an opacity from 0 to 1, got 1.5"},
        {R"("opacity": "thick")", "Foliage.opacity: expected an opacity from 0 to 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        World w;
        EXPECT_FALSE(w.engine().loadSceneFromText("Bad", std::string(R"({"objects": [{"name": "Leaves", "components": [{"class": "Foliage", )") +
                                                              c.fields + "}]}]}"));
        std::string all;
        for (auto& e : w.engine().lastLoadErrors()) all += e + "\n";
        EXPECT_NE(all.find(c.says), std::string::npos) << all;
    }
}

}  // namespace
}  // namespace ws
