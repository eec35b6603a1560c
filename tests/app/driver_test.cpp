// The script driver against the real engine, headless, on a small inline scene.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/driver.h"
#include "engine/core/engine.h"
#include "engine/world/terrain.h"
#include "engine/ui/ui.h"
#include "engine/physics/physics.h"
#include "engine/world/world.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Records what the driver does to it, and has one field of each kind a script sets.
class Probe : public Component {
public:
    int count = 0;
    // The scene below never sets this, so the default is what "get Hunter Probe.speed" must print
    // as 1.5; changing it breaks that query and the sums in the set test.
    float speed = 1.5f;
    bool armed = false;
    std::string label = "idle";
    vec3 offset{0};
    // Written in scene text and scripts as an object path, and printed back as a path; a script
    // can also follow it with the form @Probe.target.
    Ref<GameObject> target;
    // The counters start at zero, but loading a scene may already enable the object, so tests on
    // enables and disables compare with a value read beforehand. The odd start of lastPointer
    // differs from the ids 0 and 3 used by the tests, so a press that never arrived shows up.
    int enables = 0, disables = 0, downs = 0, ups = 0, lastPointer = -99;
    // The strings given here are the names that scene JSON and script lines use. A name that is
    // not listed is refused, as the rows for Probe.nope and Probe.Jump in the error table expect.
    static void describe(Describe<Probe>& d) {
        d.field("count", &Probe::count)
            .field("speed", &Probe::speed)
            .field("armed", &Probe::armed)
            .field("label", &Probe::label)
            .field("offset", &Probe::offset)
            .field("target", &Probe::target)
            .field("enables", &Probe::enables)
            .field("disables", &Probe::disables)
            .field("downs", &Probe::downs)
            .field("ups", &Probe::ups)
            .field("lastPointer", &Probe::lastPointer);
        // Add takes a float and the other three take nothing. The error table relies on both
        // shapes: Add without a number and Bump with one must each be refused.
        d.handler("Bump", &Probe::bump).handler("Add", &Probe::add).handler("Shout", &Probe::shout).handler("Quit", &Probe::quit);
    }
    void bump() { ++count; }
    void add(float v) { speed += v; }
    void shout() { log("probe says " + label); }
    // Lets a script end its own run from the inside: the request goes to the engine, and the
    // driver has to notice it before it handles the next line.
    void quit() { engine().quit(); }
    void onEnable() override { ++enables; }
    void onDisable() override { ++disables; }
    void onPointerDown(const PointerEvent& e) override {
        ++downs;
        lastPointer = e.pointerId;
    }
    void onPointerUp(const PointerEvent& e) override {
        ++ups;
        lastPointer = e.pointerId;
    }
};

// Copies input state into fields that a script can query. The copy is made in update, so a script
// must step at least one frame between changing a key and expecting the new value.
class KeyWatch : public Component {
public:
    bool space = false, jump = false;
    static void describe(Describe<KeyWatch>& d) { d.field("space", &KeyWatch::space).field("jump", &KeyWatch::jump); }
    void update() override {
        space = engine().input().key(Key::Space);
        jump = engine().input().button("Jump");
    }
};

// Stands in for the renderer's camera, which the driver finds by class name.
class FakeCamera : public Component {};
// Has no fields or behaviour. It marks objects for lookup by class, for counting, and for the
// error raised when a script asks for a field the class lacks.
class Other : public Component {};

// The layout sets traps for lookups. An inactive Pen/Deer comes before the active Deer, so a
// search by name that ignored the active state would pick the wrong one. Three objects carry
// Probe, one of them switched off. Fire targets Hunter/Head while Hunter targets Deer, so
// following the wrong Probe gives a different position. Score has no Text of its own, just a child
// that has one.
constexpr const char* kScene = R"({"objects": [
  {"name": "HUD", "components": [{"class": "Canvas"}], "children": [
    {"name": "Fire", "components": [{"class": "RectTransform", "position": [200, -100], "size": [120, 80]},
                                    {"class": "Image"}, {"class": "Button"},
                                    {"class": "Probe", "label": "fire", "target": "Hunter/Head"}]},
    {"name": "Locked", "components": [{"class": "RectTransform", "position": [-300, 0]}, {"class": "Image"},
                                      {"class": "Button", "interactable": false}]},
    {"name": "Zoom", "components": [{"class": "RectTransform", "position": [0, 200], "size": [200, 40]},
                                    {"class": "Image"}, {"class": "Slider", "value": 0.5}]},
    {"name": "Score", "components": [{"class": "RectTransform", "position": [0, 300]}], "children": [
      {"name": "Value", "components": [{"class": "RectTransform"}, {"class": "Text", "text": "Kills: 0"}]}]}
  ]},
  {"name": "Pen", "children": [{"name": "Deer", "active": false, "components": [{"class": "Other"}]}]},
  {"name": "Hunter", "tag": "Player", "components": [{"class": "Probe", "label": "hunter", "target": "Deer"},
                                                    {"class": "KeyWatch"}],
   "children": [{"name": "Head", "position": [0, 1.5, 0], "components": [{"class": "Camera"}]}]},
  {"name": "Deer", "position": [10, 1.5, 10],
   "components": [{"class": "Other"}, {"class": "BoxCollider", "center": [0, 0.5, 0]}]},
  {"name": "Sleeper", "active": false, "components": [{"class": "Probe", "label": "asleep"}]}
]})";

// What one script run leaves behind: the exit code, which the tests expect to be 0 for success, 1
// when an expectation failed and 2 when a command or the script itself could not be used, and the
// complete text the driver wrote.
struct Result {
    int code;
    std::string out;
    // Output lines other than echoed log lines.
    std::vector<std::string> results() const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        // Searching backwards from position 0 can match at the start of the line and nowhere else,
        // so this is a prefix test: a result that merely contains "log: " further on is kept.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("log: ", 0) != 0) lines.push_back(line);
        return lines;
    }
};

// Gives each test its own engine, scene and temporary directory. Scripts go through run(), which
// makes a new driver each time but keeps the engine, so held pointers, prefs, time and moved
// objects carry over from one run() to the next within a test.
class DriverTest : public ::testing::Test {
protected:
    // One test calls this again halfway through to get a fresh engine, so it must work when the
    // directory and an engine already exist.
    void SetUp() override {
        // The process id and test name keep test processes that run at the same time out of each
        // other's directories.
        root_ = fs::temp_directory_path() / ("ws_driver_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier setup or an aborted run left under the same name; a leftover
        // prefs file could otherwise make "get pref levelAt" print something other than absent.
        fs::remove_all(root_);
        fs::create_directories(root_ / "content" / "scenes");
        // Second gets a file below, while Fixture exists as text in this test and is loaded from
        // there. The temporary stream closes at the end of the statement, so the file is complete
        // before the engine starts.
        std::ofstream(root_ / "content" / "scenes" / "catalog.json") << R"(["Fixture", "Second"])";
        std::ofstream(root_ / "content" / "scenes" / "Second.json")
            << R"({"objects": [{"name": "Marker", "components": [{"class": "Other"}]}]})";
        engine_ = std::make_unique<Engine>(EngineConfig{root_ / "content", root_ / "data", true});
        engine_->addModule(contentModule());
        engine_->log().setEchoToStderr(false);
        Registry& r = engine_->registry();
        engine_->addModule(worldModule());
        engine_->addModule(uiModule());
        engine_->addModule(physicsModule());
        r.add<Probe>("Probe");
        r.add<KeyWatch>("KeyWatch");
        r.add<FakeCamera>("Camera");
        r.add<Other>("Other");
        // On failure the loader's own error list is printed, which tells which object or class in
        // the scene text was rejected.
        ASSERT_TRUE(engine_->loadSceneFromText("Fixture", kScene)) << ::testing::PrintToString(engine_->lastLoadErrors());
    }
    // The engine goes first because its content and data directories lie inside root_; deleting
    // them under a live engine could pull files away from it or let it write new ones.
    void TearDown() override {
        engine_.reset();
        fs::remove_all(root_);
    }

    // Runs a script to its end on the shared engine. The name "t.script" is what error messages
    // start with, as in "t.script:3: ". With the default host there is no screenshot function,
    // which the error table uses to provoke "screenshot needs a window".
    Result run(const std::string& script, DriverHost host = {}) {
        std::ostringstream out;
        ScriptDriver driver(*engine_, out, std::move(host));
        std::istringstream in(script);
        int code = driver.run(in, "t.script");
        return {code, out.str()};
    }
    // Dereferences the lookup directly, so the path must name an object in the current scene. The
    // reference is good until another scene is loaded or the engine is replaced.
    GameObject& object(std::string_view path) { return *engine_->scene()->findByPath(path); }
    // Needs both the object and a component of that class on it, since neither lookup is checked
    // here.
    template <class T>
    T& component(std::string_view path) { return *object(path).getComponent<T>(); }

    fs::path root_;
    std::unique_ptr<Engine> engine_;
};

// The leading comment line must produce no output. The pref is read before and after it is set, so
// the same query has to give "absent" first and 7 later; moving those lines changes the expected
// list.
TEST_F(DriverTest, QueriesPrintLabelAndValue) {
    Result r = run(R"(# every query kind once
get scene
get timescale
get pref levelAt
set pref levelAt 7
get pref levelAt
get active Sleeper
get active Hunter
get active Nobody
get text HUD/Score
get interactable HUD/Fire
get interactable HUD/Locked
get interactable HUD/Zoom
get rect HUD/Fire
get position Deer
get count Probe
get Hunter Probe.speed
get Hunter Probe.target
get HUD/Fire Probe.target
)");
    EXPECT_EQ(r.code, 0) << r.out;
    // The rectangle is left, bottom, right, top on a 1280 by 720 screen: the centre is 640+200 by
    // 360-100, or 840,260, and half of 120 by 80 on each side gives 780,220,900,300. The Probe
    // count of 3 includes the inactive Sleeper, and an object that does not exist counts as not
    // active instead of being an error.
    EXPECT_EQ(r.results(), (std::vector<std::string>{
                               "scene = Fixture",
                               "timescale = 1",
                               "pref levelAt = absent",
                               "pref levelAt = 7",
                               "active Sleeper = false",
                               "active Hunter = true",
                               "active Nobody = false",
                               "text HUD/Score = Kills: 0",
                               "interactable HUD/Fire = true",
                               "interactable HUD/Locked = false",
                               "interactable HUD/Zoom = true",
                               "rect HUD/Fire = 780,220,900,300",
                               "position Deer = 10,1.5,10",
                               "count Probe = 3",
                               "Hunter Probe.speed = 1.5",
                               "Hunter Probe.target = Deer",
                               "HUD/Fire Probe.target = Hunter/Head",
                           }));
    // Reads the value from the engine itself, so a driver that merely remembered what it had set
    // would not pass.
    EXPECT_EQ(engine_->prefs().getInt("levelAt"), 7);
}

// The label lines check how values are read: 42 stays text in a string field, quotes are stripped
// but inner double spaces are kept, and an unquoted value may contain spaces. Two fields are then
// changed by handlers: count goes from 4 to 5 through Bump, and speed from -0.25 to 1.75 through
// Add 2.
TEST_F(DriverTest, SetAssignsEveryFieldKindAndGlobalState) {
    Result r = run(R"(set Hunter Probe.count 4
set Hunter Probe.speed -0.25
set Hunter Probe.armed true
set Hunter Probe.label 42
expect Hunter Probe.label == 42
set Hunter Probe.label "two  spaces" # a trailing comment is not part of the value
expect "Hunter" Probe.label == two  spaces
set Hunter Probe.label hello there
set Hunter Probe.offset 1,2,3
set Hunter Probe.target HUD/Fire
set timescale 0.5
call Hunter Probe.Bump
call Hunter Probe.Add 2
expect Hunter Probe.offset == 1,2,3
expect Hunter Probe.label == hello there
expect timescale == 0.5
expect get timescale == 0.5
)");
    EXPECT_EQ(r.code, 0) << r.out;
    // "expect timescale" and "expect get timescale" are two spellings of one check, so both must
    // print the same line, without the word get.
    EXPECT_NE(r.out.find("PASS timescale == 0.5\nPASS timescale == 0.5"), std::string::npos) << r.out;
    auto& p = component<Probe>("Hunter");
    EXPECT_EQ(p.count, 5);
    EXPECT_FLOAT_EQ(p.speed, 1.75f);
    EXPECT_TRUE(p.armed);
    EXPECT_EQ(p.label, "hello there");
    EXPECT_EQ(p.offset, vec3(1, 2, 3));
    // Compares addresses, so the path in the script must have resolved to this very object and not
    // to another of the same name.
    EXPECT_EQ(p.target.get(), &object("HUD/Fire"));
    EXPECT_FLOAT_EQ(engine_->timeScale(), 0.5f);
}

// As text, 3 and 3.0 differ, and so do 1.5 and 1.50, so these lines pass only if numbers and
// vectors are compared by value. A failed expectation does not stop the script: the lines after
// the first FAIL still run, and the run ends with code 1. An ordering test on a value that is not
// a number, such as the scene name, counts as a failure too.
TEST_F(DriverTest, ExpectComparesNumbersAsNumbersAndReportsWhatItGot) {
    Result r = run(R"(expect count Probe == 3.0
expect count Probe >= 3
expect Hunter Probe.speed < 10
expect scene != Second
expect position Deer == 10,1.50,10
expect count Probe > 3
expect scene == Fixture
expect scene < 3
)");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.results(), (std::vector<std::string>{
                               "PASS count Probe == 3.0",
                               "PASS count Probe >= 3",
                               "PASS Hunter Probe.speed < 10",
                               "PASS scene != Second",
                               "PASS position Deer == 10,1.50,10",
                               "FAIL count Probe > 3 (got 3)",
                               "PASS scene == Fixture",
                               "FAIL scene < 3 (got Fixture)",
                           }));
}

// The form @Probe.target follows the field of the first active Probe, which is Fire's. That leads
// to Hunter/Head at 0,1.5,0; following Hunter's own Probe would give the Deer at 10,1.5,10.
TEST_F(DriverTest, ObjectResolutionForms) {
    Result r = run(R"(get * Probe.label
get *KeyWatch Probe.label
get position @Probe.target
get position Hunter/Head
get position /Hunter/Head
get position Deer
get Sleeper Probe.label
)");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.results(), (std::vector<std::string>{
                               "* Probe.label = fire",          // first active object carrying Probe
                               "*KeyWatch Probe.label = hunter",  // first active object carrying KeyWatch
                               "position @Probe.target = 0,1.5,0",
                               "position Hunter/Head = 0,1.5,0",
                               "position /Hunter/Head = 0,1.5,0",
                               "position Deer = 10,1.5,10",      // the active Deer, not Pen/Deer
                               "Sleeper Probe.label = asleep",   // switched off, still found by name
                           }));
}

// A click needs no "frames" line, whereas down and up are followed by a step here so that the
// engine handles them. The counts add up over several runs on one engine: one press by click, one
// with id 3 and one with no id given, so three downs and three ups.
TEST_F(DriverTest, PointersReachTheWidgetUnderTheCentre) {
    Result r = run("click HUD/Fire\n");
    ASSERT_EQ(r.code, 0) << r.out;
    auto& fire = component<Probe>("HUD/Fire");
    EXPECT_EQ(fire.downs, 1);
    EXPECT_EQ(fire.ups, 1);
    EXPECT_EQ(fire.lastPointer, kMousePointer);

    ASSERT_EQ(run("down HUD/Fire 3\nframes 1\n").code, 0);
    EXPECT_EQ(fire.downs, 2);
    EXPECT_EQ(fire.lastPointer, 3);
    // The earlier run ended without an "up", so the button must still be held: ending a script
    // does not release its pointers.
    EXPECT_TRUE(component<Button>("HUD/Fire").pressed());
    ASSERT_EQ(run("up HUD/Fire 3\nframes 1\ndown HUD/Fire\nframes 1\nup HUD/Fire\nframes 1\n").code, 0);
    EXPECT_EQ(fire.downs, 3);
    EXPECT_EQ(fire.ups, 3);
    // A down or up without an id uses pointer 0, unlike click, which uses the mouse pointer.
    EXPECT_EQ(fire.lastPointer, 0);

    // The slider spans x 540..740 around its centre at 640; 50 px right is three quarters.
    r = run("drag HUD/Zoom 50 0 5\nexpect HUD/Zoom Slider.value == 0.75\n");
    EXPECT_EQ(r.code, 0) << r.out;
}

// Two frames pass between pressing and checking, so a key that was down for a single frame would
// fail. After the release one frame is needed for KeyWatch to copy the new state.
TEST_F(DriverTest, KeysAndButtonsAreHeldUntilReleased) {
    Result r = run(R"(key down Space
button down Jump
frames 2
expect Hunter KeyWatch.space == true
expect Hunter KeyWatch.jump == true
key up Space
button up Jump
frames 1
expect Hunter KeyWatch.space == false
expect Hunter KeyWatch.jump == false
)");
    EXPECT_EQ(r.code, 0) << r.out;
}

// With a delta of 0.1, the script steps 3 frames, then 10 for one second, then 5 for half a
// second, 18 in all. The last 5 run at time scale 0, so seconds must be counted in host time;
// counted in scaled time, that command would never finish. Scaled time ends at 0.3 + 1.0 = 1.3.
TEST_F(DriverTest, FramesAndSecondsStepWithTheHostsDelta) {
    int presented = 0;
    DriverHost host;
    host.frameDelta = 0.1f;
    host.afterFrame = [&] { ++presented; };
    // The difference is what counts, so frames stepped before the script do not matter.
    const long before = engine_->frameCount();
    Result r = run("frames 3\nseconds 1\nset timescale 0\nseconds 0.5\n", host);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(presented, 18);
    EXPECT_EQ(engine_->frameCount() - before, 18);
    EXPECT_NEAR(engine_->time(), 1.3, 1e-4);  // scaled time stood still for the last half second
}

TEST_F(DriverTest, TeleportToTheGroundStandsOnTheHillsWhereverTheyAre) {
    ASSERT_TRUE(engine_->loadSceneFromText("Hills", R"({"objects": [
      {"name": "Ground", "position": [-50, 0, -50], "components": [{"class": "Terrain", "size": [100, 12, 100], "seed": 3, "hilliness": 1}]},
      {"name": "Hunter"}]})"));
    engine_->step(0.01f);
    auto& ground = component<Terrain>("Ground");
    // Two places are used so that a height taken from one fixed spot cannot satisfy both.
    for (auto [x, z] : {std::pair{20.0f, -30.0f}, std::pair{-35.0f, 12.5f}}) {
        ASSERT_EQ(run(fmt::format("teleport Hunter {} ground {}\n", x, z)).code, 0);
        EXPECT_NEAR(object("Hunter").transform.position().y, ground.heightAt(x, z), 1e-4);
        // The number after the plus sign is added to the terrain height at the given x and z, not
        // to the object's old height.
        ASSERT_EQ(run(fmt::format("teleport Hunter {} ground+1.5 {}\n", x, z)).code, 0);
        EXPECT_NEAR(object("Hunter").transform.position().y, ground.heightAt(x, z) + 1.5f, 1e-4);
    }
    // Without a clear difference in height between the two places, the checks above would also
    // pass for a teleport that ignored x and z.
    EXPECT_GT(std::abs(ground.heightAt(20, -30) - ground.heightAt(-35, 12.5f)), 0.1f);  // real hills
}

// Each teleport, face and aim must switch the object off and on exactly once, which the Probe on
// Hunter counts. The counts are read first because enabling at load has already raised them.
TEST_F(DriverTest, TeleportFaceAndAimReenableTheObject) {
    auto& probe = component<Probe>("Hunter");
    const int enables = probe.enables, disables = probe.disables;

    // The head is a child 1.5 above Hunter, so moving Hunter to height 2 must carry it to 3.5.
    ASSERT_EQ(run("teleport Hunter 1 2 3\nexpect position Hunter/Head == 1,3.5,3\n").code, 0);
    EXPECT_EQ(probe.enables, enables + 1);
    EXPECT_EQ(probe.disables, disables + 1);

    ASSERT_EQ(run("teleport Hunter 0 0 0\nface Hunter 90 30\n").code, 0);
    // A yaw of 90 turns the view to +x, and a pitch of 30 tips it down, giving about 0.866, -0.5,
    // 0. The pitch goes to the child with the camera while the body stays level.
    vec3 look = object("Hunter/Head").transform.forward();
    EXPECT_NEAR(look.x, std::cos(glm::radians(30.0f)), 1e-4);
    EXPECT_NEAR(look.y, -0.5f, 1e-4);  // positive pitch looks down
    EXPECT_NEAR(look.z, 0, 1e-4);
    EXPECT_NEAR(object("Hunter").transform.forward().y, 0, 1e-5);  // the body only turns

    // The deer's collider sits half a metre above its position: aim at that centre.
    ASSERT_EQ(run("aim Hunter *Other\n").code, 0);
    vec3 head = object("Hunter/Head").transform.position();
    // The deer stands at height 1.5 and its collider centre is 0.5 higher, hence the 2. Seen from
    // the head at 0,1.5,0, the direction is 10,0.5,10 before normalizing.
    vec3 wanted = glm::normalize(vec3(10, 2, 10) - head);
    // The limit allows about a quarter of a degree. Aiming at the deer's position instead of its
    // collider centre would be off by about two degrees, a dot product near 0.9994, and would
    // fail.
    EXPECT_GT(glm::dot(object("Hunter/Head").transform.forward(), wanted), 0.99999f);
    EXPECT_EQ(probe.enables, enables + 4);  // teleport, teleport and face, aim
}

TEST_F(DriverTest, LogLinesAndScreenshotsGoThroughTheDriver) {
    // Checks the raw output, because results() drops the echoed log lines this test is about.
    Result r = run("call Hunter Probe.Shout\n");
    EXPECT_THAT(r.out, HasSubstr("log: probe says hunter\n"));

    std::vector<fs::path> taken;
    DriverHost host;
    // Stands in for the window's screenshot function and records the path. The file name contains
    // a space and is not quoted, so the whole rest of the script line must arrive as one path,
    // unchanged.
    host.screenshot = [&](const fs::path& file, std::string&) {
        taken.push_back(file);
        return true;
    };
    EXPECT_EQ(run("screenshot shots/one frame.png\n", host).code, 0);
    EXPECT_EQ(taken, std::vector<fs::path>{"shots/one frame.png"});

    host.screenshot = [](const fs::path&, std::string& error) {
        error = "disk full";
        return false;
    };
    r = run("frames 1\nscreenshot a.png\n", host);
    EXPECT_EQ(r.code, 2);
    EXPECT_THAT(r.out, HasSubstr("t.script:2: cannot save screenshot 'a.png': disk full"));
}

// No "frames" line follows the load, so the new scene must be in place before the next command is
// read. One Other is left, the Marker's, which shows that the objects of the old scene are gone.
TEST_F(DriverTest, LoadSwitchesToASceneFile) {
    Result r = run("load Second\nexpect scene == Second\nexpect count Other == 1\nexpect active Hunter == false\n");
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST_F(DriverTest, ACommandThatCannotRunStopsWithItsLine) {
    // One bad script line and a piece of text that must occur in the output it causes.
    struct Case {
        const char* line;
        const char* message;
    };
    // The rows share one engine, so a bad line must not leave changes that upset the later ones.
    // Size and range are separate errors: 1e40 is beyond the largest float, about 3.4e38, and
    // "does not fit", while 1e30 fits a float but breaks the limit of 100 on the time scale.
    const Case cases[] = {
        {"warp Hunter", "unknown command 'warp'"},
        {"load Nowhere", "cannot load scene 'Nowhere'"},
        {"frames two", "expected a number for frames, got 'two'"},
        {"frames -1", "at least 0"},
        {"get Hunter Nope.count", "unknown class 'Nope'"},
        {"get Ghost Probe.count", "no object 'Ghost' in scene 'Fixture'"},
        {"get Hunter Probe.nope", "Probe has no field 'nope'"},
        {"get HUD/Score Probe.count", "'HUD/Score' has no Probe"},
        {"get text *", "'*' needs a command that names a class"},
        {"get position *Nope", "unknown class 'Nope'"},
        {"get position @Other.target", "Other has no field 'target'"},
        {"get position @KeyWatch.space", "'false', which is not an object"},
        {"get text Hunter", "'Hunter' has no Text"},
        {"get rect Hunter", "'Hunter' is not a widget"},
        {"set Hunter Probe.count abc", "cannot set Probe.count (int) to 'abc'"},
        {"set pref levelAt 1.5", "32-bit whole number"},
        {"call Hunter Probe.Add", "Probe.Add takes a number"},
        {"call Hunter Probe.Bump 3", "Probe.Bump takes no argument"},
        {"call Hunter Probe.Jump", "Probe has no handler 'Jump'"},
        {"key down Banana", "unknown key 'Banana'"},
        {"key press Space", "usage: key down|up KEY"},
        {"pad down Z", "unknown pad button 'Z'"},
        {"pad tap A", "usage: pad down|up BUTTON"},
        {"click Hunter", "'Hunter' is not a widget"},
        {"drag HUD/Zoom 5 5 0", "at least 1"},
        {"expect time < soon", "'<' compares numbers, and 'soon' is not one"},
        {"expect time", "usage: expect QUERY OP VALUE"},
        {"screenshot a.png", "screenshot needs a window"},
        {"get sight Hunter", "get sight needs the game's cameras and physics"},
        {"get sight Hunter Lion", "usage: get sight [OBJECT]"},
        {"get text \"HUD/Score", "unclosed quote"},
        {"down HUD/Fire 1e30", "expected a whole pointer id, got '1e30'"},
        {"up HUD/Fire 2.5", "expected a whole pointer id"},
        {"drag HUD/Zoom 1e39 0 2", "DX does not fit a float, got '1e39'"},
        {"teleport Hunter 0 -1e300 0", "Y does not fit a float"},
        {"teleport Hunter 0 ground 0", "Y is ground, but the scene has no terrain"},
        {"teleport Hunter 0 grounded 0", "Y: expected a number, ground or ground+H, got 'grounded'"},
        {"set timescale 1e40", "the time scale does not fit a float"},
        {"call Hunter Probe.Add 1e300", "the handler's argument does not fit a float"},
        {"set Hunter Probe.count 1e30", "cannot set Probe.count (int) to '1e30'"},
        {"set Hunter Probe.speed 1e300", "cannot set Probe.speed (float) to '1e300'"},
        {"frames 1e30", "expected a whole number of at least 0"},
        // What would step for ever is refused at once rather than hanging the run.
        {"set timescale 1e30", "the time scale goes from 0 to 100, not '1e30'"},
        {"set timescale -1", "the time scale goes from 0 to 100"},
        {"frames 6000000", "frames 6000000 is more than the 5184000 a command may step"},
        {"seconds 1e9", "frames, more than the 5184000 a command may"},
    };
    for (const Case& c : cases) {
        // The bad line is the third, after a command and a comment, so the reported number is
        // right only if comment lines are counted. The query after it would print "scene = " if
        // the script went on.
        Result r = run(std::string("frames 1\n# a comment\n") + c.line + "\nget scene\n");
        EXPECT_EQ(r.code, 2) << c.line << "\n" << r.out;
        // Has to be an ASSERT: the next check calls front(), which is undefined on an empty list.
        ASSERT_FALSE(r.results().empty()) << c.line;
        EXPECT_THAT(r.results().front(), ::testing::StartsWith("t.script:3: ")) << c.line;
        EXPECT_THAT(r.out, HasSubstr(c.message)) << c.line;
        EXPECT_THAT(r.out, Not(HasSubstr("scene = "))) << c.line << ": the script must stop at the bad line";
    }
}

// Quitting ends the run as the end of the script would: nothing more is stepped, read or printed.
TEST_F(DriverTest, ExitAndAClosedWindowEndTheRun) {
    // Had the script gone on after Quit, "frames 30" would raise the frame count, the second "get
    // scene" would add a line and the last expectation would turn the code into 1, so each of the
    // checks below catches a different slip.
    const long before = engine_->frameCount();
    Result r = run("get scene\ncall Hunter Probe.Quit\nframes 30\nget scene\nexpect scene == Nowhere\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.results(), std::vector<std::string>{"scene = Fixture"});
    EXPECT_EQ(engine_->frameCount(), before);

    // An expectation that failed before the end still counts.
    SetUp();
    // Runs on the engine just made by SetUp, since the one before it has already been told to
    // quit. Here the failure comes before the quit, so the code must be 1, and the single result
    // line is that FAIL.
    r = run("expect scene == Nowhere\ncall Hunter Probe.Quit\nget scene\n");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.results().size(), 1u) << r.out;

    // The window closes during the third of ten frames.
    SetUp();
    int presented = 0;
    DriverHost host;
    // Quits from the hook that runs after a stepped frame, as a closing window would. The third
    // frame is complete by then, so the count stops at 3 with neither the other seven frames nor
    // the five seconds stepped.
    host.afterFrame = [&] {
        if (++presented == 3) engine_->quit();
    };
    // Read after SetUp has replaced the engine, because the count belongs to the new one.
    const long start = engine_->frameCount();
    r = run("frames 10\nseconds 5\nget scene\n", host);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(engine_->frameCount() - start, 3);
    EXPECT_TRUE(r.results().empty()) << r.out;
}

TEST_F(DriverTest, AnUnreadableScriptIsExitCodeTwo) {
    std::ostringstream out;
    ScriptDriver driver(*engine_, out);
    // Opening a file that does not exist leaves the stream in a failed state without throwing. The
    // driver must tell this from an empty script, which would simply end with no lines read.
    std::ifstream missing(root_ / "no-such.script");
    EXPECT_EQ(driver.run(missing, "no-such.script"), 2);
    // The message uses the name handed to run() and has no line number, since no line was read.
    EXPECT_THAT(out.str(), HasSubstr("no-such.script: cannot read the script"));
}

}  // namespace
}  // namespace ws
