/*
 * Checks when trigger-enter events fire, who hears them, and how layer rules from physics.json and
 * from a scene's settings filter them. Nearly everything uses one scene, a fixed zone and a
 * visitor moved along z, with a TriggerProbe on each object to record what it was told. A test
 * moves or switches something, runs frames so that overlaps are looked for, then reads the lists.
 * The lists only grow while a scene lives, so expected sizes are running totals.
 */
#include "tests/physics/physics_fixture.h"

namespace ws::phystest {
namespace {

// Given to start() as the content folder's physics.json. It names three layers, keeps animals from
// meeting each other, and lets only the player set off an attack volume.
constexpr const char* kLayers = R"({
  "layers": {"8": "Player", "10": "Animal", "12": "Attack Volume"},
  "ignoreCollisions": [["Animal", "Animal"]],
  "triggerOnly": {"Attack Volume": ["Player"]}
})";

// A static trigger zone and a kinematic visitor whose collider sits on a child.
std::string zoneScene(int zoneLayer, int visitorLayer, const std::string& settings = "{}") {
    // The zone spans z = 9 to 11 and the hitbox has radius 0.5, so they overlap while the visitor
    // is less than 1.5 from z = 10; at its starting place, the origin, it is well outside. The
    // visitor's layer goes on the hitbox alone, not on the body's object. `settings` is pasted in
    // as it is and must be a whole JSON object with single braces.
    return fmt::format(R"({{"settings": {}, "objects": [
      {{"name": "Zone", "layer": {}, "position": [0, 0, 10],
        "components": [{{"class": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}}, {{"class": "TriggerProbe"}}]}},
      {{"name": "Visitor", "components": [{{"class": "Rigidbody"}}, {{"class": "TriggerProbe"}}], "children": [
        {{"name": "Hitbox", "layer": {}, "components": [{{"class": "SphereCollider", "radius": 0.5}}, {{"class": "TriggerProbe"}}]}}]}}
    ]}})",
                       settings, zoneLayer, visitorLayer);
}

class TriggerTest : public PhysicsTest {
protected:
    // Looked up afresh on each call, so these stay right after another load, and they throw once
    // the object is gone.
    std::vector<std::string>& zone() { return get<TriggerProbe>("Zone").entered; }
    std::vector<std::string>& visitor() { return get<TriggerProbe>("Visitor").entered; }
    std::vector<std::string>& hitbox() { return get<TriggerProbe>("Visitor/Hitbox").entered; }
    void visitorAt(float z) {
        object("Visitor").transform.setLocalPosition({0, 0, z});
        frames(2);
    }
};

TEST_F(TriggerTest, EnterFiresOncePerEntryToBothSidesAndTheBody) {
    start();
    load(zoneScene(0, 0));
    frames(3);
    EXPECT_TRUE(zone().empty());
    visitorAt(9);
    EXPECT_EQ(zone(), std::vector<std::string>{"Hitbox"});
    EXPECT_EQ(hitbox(), std::vector<std::string>{"Zone"});
    EXPECT_EQ(visitor(), std::vector<std::string>{"Zone"});  // the body's object hears too
    visitorAt(10);                                           // still inside
    frames(10);
    EXPECT_EQ(zone().size(), 1u);
    // Leaving adds nothing to the lists; it only makes the next overlap count as a new entry.
    visitorAt(20);
    EXPECT_EQ(zone().size(), 1u);
    visitorAt(10.5f);
    EXPECT_EQ(zone().size(), 2u);
    EXPECT_EQ(hitbox().size(), 2u);
}

TEST_F(TriggerTest, SwitchedOffOrDestroyedVisitorsLeaveTheOverlapCleanly) {
    start();
    load(zoneScene(0, 0));
    visitorAt(10);
    ASSERT_EQ(zone().size(), 1u);
    object("Visitor").setActive(false);
    // Frames have to run while it is off, so that the overlap ends before the visitor returns to
    // the same place.
    frames(2);
    object("Visitor").setActive(true);
    frames(2);
    EXPECT_EQ(zone().size(), 2u);  // back inside counts as a new entry

    scene().destroy(object("Visitor"));
    frames(3);
    EXPECT_EQ(zone().size(), 2u);
    // A disabled listener is not told.
    get<TriggerProbe>("Zone").setEnabled(false);
    GameObject& walker = scene().createObject("Walker");
    walker.addComponent<Rigidbody>();
    walker.addComponent<SphereCollider>();
    walker.transform.setLocalPosition({0, 0, 10});
    frames(2);
    // The probe can still be found while disabled, so its list is readable and must not have
    // grown.
    EXPECT_EQ(zone().size(), 2u);
}

// Pairs are looked for at each step among what moved lately; bodies that have not moved for
// a while must still meet a trigger that comes to them.
TEST_F(TriggerTest, ATriggerThatComesToAStillVisitorIsEntered) {
    start();
    load(zoneScene(0, 0));
    object("Zone").setActive(false);
    visitorAt(10);
    // Long enough at rest that the visitor no longer counts as having moved lately.
    frames(20);
    object("Zone").setActive(true);  // switched on around it
    frames(2);
    EXPECT_EQ(zone(), std::vector<std::string>{"Hitbox"});

    // A moving trigger carried onto it (the zone is off, so that only the visitor is there).
    object("Zone").setActive(false);
    GameObject& sweeper = scene().createObject("Sweeper");
    sweeper.transform.setLocalPosition({0, 0, 30});
    sweeper.addComponent<Rigidbody>();
    sweeper.addComponent<BoxCollider>().isTrigger = true;
    sweeper.addComponent<TriggerProbe>();
    frames(20);
    // The sweeper's unit box now covers z = 9.7 to 10.7 and the hitbox 9.5 to 10.5, so they
    // overlap.
    sweeper.transform.setLocalPosition({0, 0, 10.2f});
    frames(2);
    EXPECT_EQ(sweeper.getComponent<TriggerProbe>()->entered, std::vector<std::string>{"Hitbox"});
    EXPECT_EQ(hitbox(), (std::vector<std::string>{"Zone", "Sweeper"}));
}

TEST_F(TriggerTest, LayerRulesDecideWhoMayEnter) {
    struct Case {
        const char* what;
        int zoneLayer, visitorLayer;
        const char* settings;
        bool fires;
    };
    // The third and fifth cases use the same layers and differ only in the scene's settings, which
    // shows that a scene can override what the file says.
    const Case cases[] = {
        {"anyone enters a plain trigger", 0, 10, "{}", true},
        {"the player enters an attack volume", 12, 8, "{}", true},
        {"an animal does not", 12, 10, "{}", false},
        {"ignored pairs never meet", 10, 10, "{}", false},
        {"a scene lets animals in", 12, 10, R"({"physics": {"triggerOnly": {"Attack Volume": ["Player", "Animal"]}}})", true},
        {"a scene keeps a player out", 0, 8, R"({"physics": {"ignoreCollisions": [["Default", "Player"]]}})", false},
    };
    start(kLayers);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(zoneScene(c.zoneLayer, c.visitorLayer, c.settings));
        visitorAt(10);
        EXPECT_EQ(zone().size(), c.fires ? 1u : 0u);
    }
    // A visitor that changes to an admitted layer while inside gets in.
    load(zoneScene(12, 10));
    visitorAt(10);
    // Nothing moves here: the layer change alone has to make the pair be looked at again.
    object("Visitor/Hitbox").setLayer(8);
    frames(2);
    EXPECT_EQ(zone().size(), 1u);

    EXPECT_EQ(layerFromName(scene(), "Attack Volume"), 12);
    // Known although the rules do not name it. A number written as text gives that layer, and an
    // unknown name gives -1.
    EXPECT_EQ(layerFromName(scene(), "Ignore Raycast"), 2);
    EXPECT_EQ(layerFromName(scene(), "7"), 7);
    EXPECT_EQ(layerFromName(scene(), "Nowhere"), -1);
}

TEST_F(TriggerTest, BrokenLayerRulesAreReportedAndDefaultsKept) {
    start(R"({"layers": {"40": "Far"}, "triggerOnly": {"Default": ["Nobody"]}})");
    EXPECT_TRUE(logged("physics.json: layers.\"40\": a layer index is 0..31"));
    EXPECT_TRUE(logged("physics.json: triggerOnly.\"Default\"[0]: unknown layer 'Nobody'"));
    load(zoneScene(0, 0, R"({"physics": {"ignoreCollisions": [["Default"]]}})"));
    EXPECT_TRUE(logged("scene 'Fixture' settings.physics.ignoreCollisions[0]: expected a pair"));
    visitorAt(10);
    // Both objects are on layer 0, Default, so either broken rule, had it been applied even in
    // part, could have blocked this entry.
    EXPECT_EQ(zone().size(), 1u);  // neither the file nor the scene's rules took hold

    // Starting again with another physics.json needs the first engine and its folder gone.
    TearDown();
    start("{\"layers\": {\"8\": \"Player\",}}");
    // Column 27 is the inner closing brace, right after the trailing comma in column 26.
    EXPECT_TRUE(logged("physics.json: parse error at line 1, column 27"));
    load(zoneScene(0, 0));
    // A file that does not parse contributes nothing, not even the name that stood before the
    // error.
    EXPECT_EQ(layerFromName(scene(), "Player"), -1);
}

}  // namespace
}  // namespace ws::phystest
