// Warnings before a predator's reach, wounded predators that charge from afar, and prey that
// bolts at a shot with its herd.
#include <gtest/gtest.h>

#include "animals/predator.h"
#include "animals/prey.h"
#include "animals/threats.h"
#include "engine/audio/audio.h"
#include "engine/nav/navigation.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::flatDistance;
using test::World;

// The hunter at the south edge looking north, a lion (range 10) 40 m up the field, and the
// level's warning banner and call.
std::string lionField(std::string_view threats) {
    // The threats text becomes the component list of the Threats object, so each test chooses
    // which of them are at work. The banner starts inactive and its AudioSource has no clip; both
    // are left for the warning to set.
    return test::flatLevel(fmt::format(R"(
      {{"name": "Banner", "active": false, "components": [{{"class": "AudioSource"}}], "children": [
        {{"name": "Text", "components": [{{"class": "RectTransform"}}, {{"class": "Text"}}]}}]}},
      {{"name": "Fire", "components": [{{"class": "FixedButton"}}]}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [30, 0, 5], "components": [{{"class": "CharacterController"}},
        {{"class": "GunHitLionLvl6", "fpscam": "Hunter/Cam", "FireButton": "Fire"}}], "children": [{{"name": "Cam", "position": [0, 1, 0]}}]}},
      {{"name": "Lion", "tag": "Lion", "position": [30, 0, 45], "components": [
        {{"class": "Rigidbody"}}, {{"class": "BoxCollider", "size": [1, 2, 2], "center": [0, 1, 0]}},
        {{"class": "NavMeshAgent", "speed": 6}}, {{"class": "Model", "model": "lion"}}, {{"class": "Animation"}},
        {{"class": "EnemyScript", "health": 3}}, {{"class": "FollowScriptLionLvl6", "Player": "Hunter", "EnemyDistRun": 10}}]}},
      {{"name": "Threats", "components": [{}]}})",
                                       threats));
}

// Banner serves as both the picture and the sound source. The margin of 15 is added to the lion's
// EnemyDistRun of 10, so the warning is due within 25 m.
constexpr const char* kAll =
    R"({"class": "PredatorWarning", "banner": "Banner", "bannerText": "Banner/Text", "sound": "Banner", "margin": 15},
       {"class": "WoundedCharge"})";

TEST(PredatorWarning, WarnsOnceBeyondTheChargeRangeAndAgainAfterBackingOff) {
    World w;
    w.load(lionField(kAll));
    w.frames(2);
    auto& warning = w.get<PredatorWarning>("Threats");
    // At the start the lion is 40 m off, outside the 25 m.
    EXPECT_EQ(warning.warnings, 0);
    GameObject& hunter = w.object("Hunter");
    hunter.transform.setPosition(vec3(30, 0, 22));  // 23 m: inside 10 + 15, outside the charge
    w.frames(2);
    EXPECT_EQ(warning.warnings, 1);
    EXPECT_TRUE(w.object("Banner").activeSelf());
    EXPECT_EQ(w.get<Text>("Banner/Text").text, "A LION IS NEAR");
    EXPECT_EQ(w.get<AudioSource>("Banner").clip, "lion_roar");
    w.seconds(1);
    EXPECT_LT(flatDistance(w.object("Lion").transform.position(), vec3(30, 0, 45)), 0.1f);  // not yet charging
    // This is 25 m from the lion, still the same approach. Only going well away makes the warning
    // ready again, so a hunter pacing about near the edge of the range does not set it off over
    // and over.
    hunter.transform.setPosition(vec3(30, 0, 20));
    w.frames(2);
    EXPECT_EQ(warning.warnings, 1);  // no second banner for the same approach
    hunter.transform.setPosition(vec3(30, 0, 1));  // 44 m: well away
    w.frames(2);
    hunter.transform.setPosition(vec3(30, 0, 21));
    w.frames(2);
    EXPECT_EQ(warning.warnings, 2);
    // The hunter is still 24 m from the lion, so it is time and not distance that takes the banner
    // down.
    w.seconds(4.5f);
    EXPECT_FALSE(w.object("Banner").activeSelf());
}

// A charge is told on screen for as long as it lasts, naming the animal, and a mark on the
// ring round the middle shows where it comes from (at the bottom: from behind).
TEST(PredatorWarning, NamesTheChargerAndMarksWhereItIsUntilTheChargeEnds) {
    World w;
    w.load(lionField(R"({"class": "PredatorWarning", "banner": "Banner", "bannerText": "Banner/Text", "sound": "Banner", "margin": 15,
        "marks": "Marks"}]},
      {"name": "Marks", "children": [{"name": "Mark0", "components": [{"class": "RectTransform"}]},
                                     {"name": "Mark1", "components": [{"class": "RectTransform"}]}],
       "components": [{"class": "RectTransform"})"));
    w.frames(2);
    w.get<NavMeshAgent>("Lion").speed = 0;  // it charges, but never arrives
    GameObject& hunter = w.object("Hunter");
    GameObject& banner = w.object("Banner");
    GameObject& mark = w.object("Marks/Mark0");
    EXPECT_FALSE(mark.activeSelf());
    hunter.transform.setPosition(vec3(30, 0, 22));  // warned, ahead of him
    w.frames(2);
    ASSERT_TRUE(mark.activeSelf());
    EXPECT_FALSE(w.object("Marks/Mark1").activeSelf());
    EXPECT_GT(w.get<RectTransform>("Marks/Mark0").position.y, 0);
    EXPECT_NEAR(w.get<RectTransform>("Marks/Mark0").position.x, 0, 1);
    hunter.transform.setPosition(vec3(30, 0, 37));  // within its range: it charges
    w.seconds(6);  // longer than a warning's banner lasts
    EXPECT_TRUE(banner.activeSelf());
    EXPECT_EQ(w.get<Text>("Banner/Text").text, "A LION IS CHARGING");
    hunter.transform.setRotation(glm::angleAxis(glm::radians(90.0f), vec3(0, 1, 0)));
    w.frames(1);
    const vec2 turned = w.get<RectTransform>("Marks/Mark0").position;
    EXPECT_GT(std::abs(turned.x), 10);  // to one side now
    hunter.transform.setRotation(glm::angleAxis(glm::radians(180.0f), vec3(0, 1, 0)));
    w.frames(1);
    EXPECT_LT(w.get<RectTransform>("Marks/Mark0").position.y, 0);  // behind him
    hunter.transform.setPosition(vec3(30, 0, -20));  // far off: the charge and the warning end
    w.seconds(1.5f);
    EXPECT_FALSE(banner.activeSelf());
    EXPECT_FALSE(mark.activeSelf());
}

// The game-over screen says what struck: the warning keeps the species of the predator whose
// touch ends the level.
TEST(PredatorWarning, TheGameOverLineNamesThePredatorThatStruck) {
    World w;
    w.loadShipped("8Level");  // lions and elephants
    w.frames(2);
    GameObject& elephant = w.object("Animals/Elephant1");
    auto& strike = *elephant.getComponent<FollowScript>();
    const vec3 at = elephant.transform.position();
    w.object("Hunter").transform.setPosition(at + vec3(4, 0, 0));  // within its reach: it charges and strikes
    for (int i = 0; i < 600 && strike.pendingAttacks() == 0; ++i) w.frames(1);
    ASSERT_GT(strike.pendingAttacks(), 0);
    w.frames(1);
    w.loadShipped("GameOverL6");
    w.frames(2);
    EXPECT_EQ(w.get<Text>("UI/Subtitle").text, "KILLED BY AN ELEPHANT");
}

TEST(PredatorWarning, GivesWayToTheLevelsOwnWarningPicture) {
    World w;
    // The added text closes the Threats object early and opens a Picture object whose component
    // list stays unfinished; the closing brackets in lionField's template then end Picture
    // instead. Keep the two in step when either is edited.
    w.load(lionField(std::string(kAll) + R"(,
       {"class": "LionSoundOnTrigger", "LionWarningImage": "Picture"}]},
      {"name": "Picture", "active": false, "components": [{"class": "RectTransform"}, {"class": "Image"})"));
    w.frames(2);
    auto& warning = w.get<PredatorWarning>("Threats");
    GameObject& hunter = w.object("Hunter");
    GameObject& picture = w.object("Picture");
    GameObject& banner = w.object("Banner");
    // The picture is up as he comes near: the banner stays down and the call is not doubled.
    picture.setActive(true);
    hunter.transform.setPosition(vec3(30, 0, 22));
    w.frames(2);
    // The approach is still counted while the banner is held back, so the counter tells of
    // warnings due and not of banners shown.
    EXPECT_EQ(warning.warnings, 1);
    EXPECT_FALSE(banner.activeSelf());
    EXPECT_FALSE(w.get<AudioSource>("Banner").isPlaying());
    // The banner is up when the picture comes: the picture takes over.
    picture.setActive(false);
    // Backing off to 44 m makes the next approach count as a new one.
    hunter.transform.setPosition(vec3(30, 0, 1));
    w.frames(2);
    hunter.transform.setPosition(vec3(30, 0, 21));
    w.frames(2);
    EXPECT_EQ(warning.warnings, 2);
    EXPECT_TRUE(banner.activeSelf());
    picture.setActive(true);
    w.frames(1);
    EXPECT_FALSE(banner.activeSelf());
    // A banner about a predator that has been shot dead goes with it.
    picture.setActive(false);
    hunter.transform.setPosition(vec3(30, 0, 1));
    w.frames(2);
    hunter.transform.setPosition(vec3(30, 0, 21));
    w.frames(2);
    // Without a banner up at this point the last check would pass for no reason, so the test stops
    // here if it is missing.
    ASSERT_TRUE(banner.activeSelf());
    // The hunter stays where he is, so the loss of the lion alone must bring the banner down, and
    // within two frames.
    w.scene().destroy(w.object("Lion"));
    w.frames(2);
    EXPECT_FALSE(banner.activeSelf());
}

TEST(WoundedCharge, AHitPredatorChargesFromAnyDistanceAnUnhurtOneKeepsItsRange) {
    for (bool switchedOn : {true, false}) {
        SCOPED_TRACE(switchedOn ? "level switches it on" : "level without it");
        World w;
        // The second run leaves out WoundedCharge, so the same hit at the same distance shows what
        // that component adds.
        w.load(lionField(switchedOn ? kAll : R"({"class": "PredatorWarning"})"));
        w.frames(2);
        // The identity rotation points the camera north along z. It is 1 m up and shares the
        // lion's x, so the shot meets the middle of the 2 m high box.
        w.object("Hunter/Cam").transform.setRotation(quat(1, 0, 0, 0));
        w.seconds(2);
        // Before the shot the lion must hold its place, as 40 m is far beyond its range of 10.
        EXPECT_LT(flatDistance(w.object("Lion").transform.position(), vec3(30, 0, 45)), 0.1f);
        w.get<FixedButton>("Fire").Pressed = true;
        w.frames(3);
        w.get<FixedButton>("Fire").Pressed = false;
        // The health falls from 3 to 2: holding the button for three frames fires one shot, and
        // that shot hits.
        EXPECT_FLOAT_EQ(w.get<EnemyScript>("Lion").health, 2);
        w.seconds(2);
        const float moved = flatDistance(w.object("Lion").transform.position(), vec3(30, 0, 45));
        if (switchedOn) {
            // At 6 m/s the lion could cover 12 m in two seconds; 5 m allows for the start and
            // still rules out a mere twitch.
            EXPECT_GT(moved, 5);
            EXPECT_EQ(w.get<WoundedCharge>("Threats").charging, 1);
        } else {
            EXPECT_LT(moved, 0.1f);
        }
    }
}

TEST(StartleOnShot, PreyWithinEarshotBoltsWithItsHerdAndCalmsDownAfterwards) {
    World w;
    // The hunter faces east, so the shot hits none of the three animals, and all stand beyond
    // their own range of 10. Near is 25 m from him, within the earshot of 30. Herd is 45 m from
    // him but 20 m from Near, within the herd radius of 22. Far is about 56 m from him and over 25
    // m from either of the others, so it must stay put.
    w.load(test::flatLevel(R"(
      {"name": "Fire", "components": [{"class": "FixedButton"}]},
      {"name": "Hunter", "tag": "Player", "layer": 8, "position": [30, 0, 5], "rotation": [0, 90, 0],
       "components": [{"class": "CharacterController"}, {"class": "GunHitLvl1", "fpscam": "Hunter/Cam", "FireButton": "Fire"}],
       "children": [{"name": "Cam", "position": [0, 1, 0]}]},
      {"name": "Near", "tag": "Enemy", "position": [30, 0, 30], "components": [{"class": "Rigidbody"},
        {"class": "NavMeshAgent", "speed": 5}, {"class": "Animation"}, {"class": "BoarFlee", "Player": "Hunter", "EnemyDistRun": 10}]},
      {"name": "Herd", "tag": "Enemy", "position": [30, 0, 50], "components": [{"class": "Rigidbody"},
        {"class": "NavMeshAgent", "speed": 5}, {"class": "Animation"}, {"class": "BoarFlee", "Player": "Hunter", "EnemyDistRun": 10}]},
      {"name": "Far", "tag": "Enemy", "position": [5, 0, 55], "components": [{"class": "Rigidbody"},
        {"class": "NavMeshAgent", "speed": 5}, {"class": "Animation"}, {"class": "BoarFlee", "Player": "Hunter", "EnemyDistRun": 10}]},
      {"name": "Threats", "components": [{"class": "StartleOnShot", "earshot": 30, "herdRadius": 22, "seconds": 3}]})"));
    w.frames(2);
    w.get<FixedButton>("Fire").Pressed = true;  // a shot into the distance
    w.frames(3);
    w.get<FixedButton>("Fire").Pressed = false;
    w.frames(1);
    auto& startle = w.get<StartleOnShot>("Threats");
    EXPECT_EQ(startle.startled, 2);  // the near one heard it, the one beside it followed
    w.seconds(2);
    EXPECT_GT(flatDistance(w.object("Near").transform.position(), vec3(30, 0, 30)), 3);
    EXPECT_GT(flatDistance(w.object("Herd").transform.position(), vec3(30, 0, 50)), 3);
    EXPECT_LT(flatDistance(w.object("Far").transform.position(), vec3(5, 0, 55)), 0.1f);
    // Four seconds have now passed since the shot, more than the 3 the startle lasts, so the
    // flight range must read 10 again as in the scene.
    w.seconds(2);
    EXPECT_FLOAT_EQ(static_cast<Flee&>(w.get("Near", "BoarFlee")).EnemyDistRun, 10);
}

}  // namespace
}  // namespace ws
