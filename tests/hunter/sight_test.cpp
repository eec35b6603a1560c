// What a player can make out: in the picture, near enough for the fog and the light, and not
// behind anything.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "hunter/night_vision.h"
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
      {{"name": "Open", "position": [205, 0, 40], "components": [{{"class": "BoxCollider", "size": [1, 1.2, 2], "center": [0, 0.6, 0]}}]}},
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

}  // namespace
}  // namespace ws
