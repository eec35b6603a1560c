// Models, the clip player and the state machine, on the real engine run headless.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
// Every step has this fixed length, so frame counts translate straight into clip time: 30 frames
// are 0.5 s.
constexpr float kFrame = 1.0f / 60.0f;

// "arm" swings about Y from 0 to 90 degrees over a second; "raise" lifts it once.
const char* kRig = R"({
  "parts": [
    {"name": "body", "mesh": "box", "position": [0, 1, 0], "scale": [1, 0.5, 2], "color": "#804020"},
    {"name": "arm", "parent": "body", "mesh": "capsule", "position": [0.5, 0, 0], "offset": [0, -0.3, 0], "scale": [0.2, 0.6, 0.2]},
    {"name": "pivot", "parent": "arm"}
  ],
  "clips": [
    {"name": "swing", "length": 1, "loop": true, "tracks": [
      {"part": "arm", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]}]},
    {"name": "raise", "length": 0.5, "loop": false, "tracks": [
      {"part": "arm", "property": "position", "keys": [[0, [0.5, 0, 0]], [0.5, [0.5, 1, 0]]]}]}
  ]})";

// "rest" has no clip and so shows the bind pose, while "move" and "lift" play the rig's swing and
// raise. Only rest to move has a duration and crossfades; the other transitions switch within one
// step.
const char* kController = R"({
  "parameters": {"go": "bool", "hit": "trigger"},
  "layers": [{
    "default": "rest",
    "states": [{"name": "rest"}, {"name": "move", "clip": "swing"}, {"name": "lift", "clip": "raise"}],
    "transitions": [
      {"from": "rest", "to": "move", "when": {"go": true}, "duration": 0.2},
      {"from": "move", "to": "rest", "when": {"go": false}},
      {"from": "any", "to": "lift", "trigger": "hit"},
      {"from": "lift", "to": "rest", "exitTime": 1.0}
    ]}]})";

// A headless engine over a content directory, with helpers to load a scene, step it and read poses
// and log lines. Without an argument it writes its own small rig and controller; given a directory
// it reads that one and writes no content.
class AnimWorld {
public:
    explicit AnimWorld(fs::path content = {}) {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter does so
        // for several worlds inside one test.
        root_ = fs::temp_directory_path() / ("ws-anim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        if (content.empty()) {
            content = root_ / "content";
            fs::create_directories(content / "models");
            fs::create_directories(content / "animators");
            // Each stream is a temporary that closes at the end of its statement, so the files are
            // complete before the engine is made.
            std::ofstream(content / "models" / "rig.json") << kRig;
            std::ofstream(content / "models" / "bad.json") << R"({"parts": [{"name": "a", "parent": "b"}], "clips": []})";
            std::ofstream(content / "animators" / "ctl.json") << kController;
        }
        EngineConfig config;
        config.contentDir = content;
        config.dataDir = root_ / "data";
        engine_ = std::make_unique<Engine>(config);
        engine_->addModule(contentModule());
        // Many tests provoke errors on purpose; they are checked through linesWith instead of
        // being printed.
        engine_->log().setEchoToStderr(false);
        engine_->addModule(worldModule());
        engine_->addModule(uiModule());
        engine_->addModule(animationModule());
    }
    ~AnimWorld() {
        // The engine goes first, as its data directory lies under root_. Only root_ is removed, so
        // a content directory passed in from outside stays untouched, and the error code keeps a
        // failed removal from throwing in the destructor.
        engine_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Engine& engine() { return *engine_; }
    void load(const std::string& json) {
        // A failed ASSERT leaves only this function, not the test that called it, so a test whose
        // scene did not load still runs on.
        ASSERT_TRUE(engine_->loadSceneFromText("Fixture", json)) << (engine_->lastLoadErrors().empty() ? "" : engine_->lastLoadErrors()[0]);
    }
    // The path must exist: the result of find is dereferenced unchecked. get asks the same of the
    // component.
    GameObject& object(std::string_view path) { return *engine_->scene()->find(path); }
    template <class T>
    T& get(std::string_view path) {
        return *object(path).getComponent<T>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->step(kFrame);
    }
    // Counts lines rather than just finding one, so that an expected 1 proves both that a message
    // was logged and that it was not repeated.
    int linesWith(std::string_view text) const {
        int n = 0;
        for (auto& l : engine_->log().lines()) n += l.find(text) != std::string::npos;
        return n;
    }
    // The arm's turn about Y in degrees.
    float armTurn() { return glm::degrees(glm::angle(object("Rig/body/arm").transform.localRotation)); }
    float armHeight() { return object("Rig/body/arm").transform.localPosition.y; }

private:
    fs::path root_;
    std::unique_ptr<Engine> engine_;
};

const char* kPlayerScene = R"({"objects": [{"name": "Rig", "components": [
    {"class": "Model", "model": "rig"}, {"class": "Animation", "clip": "swing"}]}]})";

TEST(Model, BuildsItsPartsAsChildObjectsWithMeshes) {
    AnimWorld w;
    w.load(kPlayerScene);
    GameObject& arm = w.object("Rig/body/arm");
    // The part's own position sits on its object, while offset and scale go to a child named
    // "mesh". Parts hung below, such as the pivot, are therefore not stretched by the arm's 0.2,
    // 0.6, 0.2.
    EXPECT_EQ(arm.transform.localPosition, vec3(0.5f, 0, 0));
    auto* mesh = w.object("Rig/body/arm/mesh").getComponent<MeshRenderer>();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->mesh, "capsule");
    EXPECT_EQ(w.object("Rig/body/arm/mesh").transform.localScale, vec3(0.2f, 0.6f, 0.2f));
    EXPECT_EQ(w.object("Rig/body/arm/mesh").transform.localPosition, vec3(0, -0.3f, 0));
    EXPECT_EQ(w.object("Rig/body/arm/pivot").children().size(), 0u) << "a part without a mesh is a bare joint";
    // Red is the first byte of #804020: 0x80 is 128, so 128 / 255.
    EXPECT_NEAR(w.object("Rig/body/mesh").getComponent<MeshRenderer>()->color.r, 128 / 255.0f, 1e-3);
}

TEST(Model, CopyOfABuiltModelKeepsOnePartSet) {
    AnimWorld w;
    w.load(kPlayerScene);
    // The source already has its part objects when it is copied. If the copy's Model built them
    // again, a second "body" would stand beside the first and the count below would be 2.
    GameObject& copy = w.engine().scene()->instantiate(w.object("Rig"), vec3(5, 0, 0), quat(1, 0, 0, 0));
    w.frames(1);
    EXPECT_EQ(copy.children().size(), 1u);
    ASSERT_TRUE(copy.findChild("body/arm"));
    EXPECT_EQ(copy.findChild("body/arm")->children().size(), 2u);  // its mesh and the pivot
}

// Model "ghost" has no file, and "bad" names a parent that no earlier part defines. Stepping two
// frames before counting shows that neither error is logged again on each step, and the Animation
// beside the missing model stays idle.
TEST(Model, MissingOrBrokenModelIsLoggedAndBuildsNothing) {
    AnimWorld w;
    w.load(R"({"objects": [
        {"name": "A", "components": [{"class": "Model", "model": "ghost"}, {"class": "Animation", "clip": "run"}]},
        {"name": "B", "components": [{"class": "Model", "model": "bad"}]}]})");
    w.frames(2);
    EXPECT_TRUE(w.object("A").children().empty());
    EXPECT_TRUE(w.object("B").children().empty());
    EXPECT_EQ(w.linesWith("ghost.json: no such model"), 1);
    EXPECT_EQ(w.linesWith("bad.json: parts[0].parent: no earlier part named 'b'"), 1);
    EXPECT_FALSE(w.get<Animation>("A").isPlaying());
}

TEST(Animation, SameClipContinuesAndAnotherClipSwitches) {
    AnimWorld w;
    w.load(kPlayerScene);
    Animation& a = w.get<Animation>("Rig");
    EXPECT_TRUE(a.isPlaying("swing")) << "playAutomatically";
    w.frames(30);
    // 30 frames are 0.5 s of the one-second swing, half of its 90 degrees.
    EXPECT_NEAR(w.armTurn(), 45, 0.5);
    for (int i = 0; i < 6; ++i) {
        a.play("swing");  // asked every step, as the chase does
        w.frames(1);
    }
    // The time runs on to 36 frames, 0.6 s or 54 degrees. Had each play call restarted the clip,
    // it would stand near one frame instead.
    EXPECT_NEAR(a.clipTime(), 36 * kFrame, 1e-4);
    EXPECT_NEAR(w.armTurn(), 54, 0.5);

    a.play("raise");
    EXPECT_TRUE(a.isPlaying("raise"));
    EXPECT_FALSE(a.isPlaying("swing"));
    // 15 frames are 0.25 s, half of the 0.5 s lift, so the arm is half a unit up. The next 30
    // carry the time past the clip's end.
    w.frames(15);
    EXPECT_NEAR(w.armHeight(), 0.5f, 0.01f);
    EXPECT_NEAR(w.armTurn(), 0, 0.1) << "channels the new clip leaves alone go back to the bind pose";
    w.frames(30);
    EXPECT_FALSE(a.isPlaying()) << "a clip that does not loop stops at its end";
    EXPECT_NEAR(w.armHeight(), 1.0f, 1e-4) << "and holds its last pose";
    a.play("raise");
    EXPECT_TRUE(a.isPlaying("raise")) << "a finished clip plays again";
    EXPECT_EQ(a.clipTime(), 0.0f);
}

TEST(Animation, MissingClipIsLoggedOnceAndChangesNothing) {
    AnimWorld w;
    w.load(kPlayerScene);
    Animation& a = w.get<Animation>("Rig");
    w.frames(6);
    // The name is asked for three times but must be logged once, so a caller that asks every step
    // does not flood the log. The swing started by the scene keeps playing.
    for (int i = 0; i < 3; ++i) a.play("fly");
    w.frames(1);
    EXPECT_TRUE(a.isPlaying("swing"));
    EXPECT_EQ(w.linesWith("rig.json: no clip 'fly' in model 'rig'"), 1);
}

TEST(Animation, DisabledPlayerFreezesThePose) {
    AnimWorld w;
    w.load(kPlayerScene);
    Animation& a = w.get<Animation>("Rig");
    w.frames(12);
    float turn = w.armTurn();
    a.setEnabled(false);
    w.frames(20);
    EXPECT_EQ(w.armTurn(), turn);
    // Were this applied while disabled, the arm would turn back to 0 and start to rise; both
    // values staying put shows that the pose is left alone.
    a.play("raise");
    w.frames(5);
    EXPECT_EQ(w.armTurn(), turn);
    EXPECT_EQ(w.armHeight(), 0.0f);
}

const char* kMachineScene = R"({"objects": [{"name": "Rig", "components": [
    {"class": "Model", "model": "rig"}, {"class": "Animator", "controller": "ctl"}]}]})";

TEST(Animator, FollowsFlagsWithACrossfade) {
    AnimWorld w;
    w.load(kMachineScene);
    Animator& m = w.get<Animator>("Rig");
    w.frames(3);
    EXPECT_EQ(m.currentStateName(), "rest");
    m.setBool("go", true);
    EXPECT_TRUE(m.getBool("go"));
    w.frames(1);
    EXPECT_TRUE(m.inTransition());
    EXPECT_EQ(m.currentStateName(), "rest") << "the source state holds until the fade ends";
    // These 6 frames are 0.1 s. One frame more would give about 6.1 degrees and one fewer about
    // 3.1, both outside the tolerance, so this also pins the frame on which the fade starts.
    w.frames(6);
    // Half-way through the 0.2 s fade: half of the swing's pose at 0.1 s (9 degrees).
    EXPECT_NEAR(w.armTurn(), 4.5f, 0.8f);
    // That makes 14 frames since the fade began, past the 12 that 0.2 s takes, so "move" is now
    // the current state.
    w.frames(8);
    EXPECT_TRUE(m.isInState("move"));
    m.setBool("go", false);
    // One frame is enough because this transition has no duration: the state changes and the arm
    // is back at its bind pose together.
    w.frames(1);
    EXPECT_EQ(m.currentStateName(), "rest");
    EXPECT_NEAR(w.armTurn(), 0, 0.1);
}

// Players share their working buffers: in one scene each still gets exactly the pose it gets
// alone, a crossfading machine beside a clip player of another part count included.
TEST(Animator, PlayersInOneSceneGetThePosesTheyGetAlone) {
    const char* bothScene = R"({"objects": [
      {"name": "Rig", "components": [{"class": "Model", "model": "rig"}, {"class": "Animator", "controller": "ctl"}]},
      {"name": "Nodder", "components": [{"class": "Model", "model": "nodder"}, {"class": "Animation", "clip": "nod"}]}]})";
    const char* nodder = R"({"parts": [{"name": "head", "mesh": "box", "position": [0, 2, 0]}],
      "clips": [{"name": "nod", "length": 0.4, "tracks": [
        {"part": "head", "property": "rotation", "keys": [[0, [0, 0, 0]], [0.4, [40, 0, 0]]]}]}]})";
    // One world holds both players and the other two hold one each, giving the poses to compare
    // with. The rig has three parts and the nodder one, so data left in a shared buffer by one
    // would not fit the other.
    AnimWorld both, machineAlone, playerAlone;
    // The model file has to be in place before the scenes that name it are loaded.
    for (AnimWorld* w : {&both, &machineAlone, &playerAlone})
        std::ofstream(w->engine().config().contentDir / "models" / "nodder.json") << nodder;
    both.load(bothScene);
    machineAlone.load(kMachineScene);
    playerAlone.load(R"({"objects": [{"name": "Nodder", "components": [
      {"class": "Model", "model": "nodder"}, {"class": "Animation", "clip": "nod"}]}]})");
    auto pose = [](AnimWorld& w, std::string_view part) {
        const Transform& t = w.object(part).transform;
        return std::make_pair(t.localPosition, t.localRotation);
    };
    for (AnimWorld* w : {&both, &machineAlone}) w->get<Animator>("Rig").setBool("go", true);
    // The fade takes 12 frames, so 20 cover both the blend and the plain clip after it. They also
    // stay inside the nod's 24 frames, so its end plays no part.
    for (int frame = 0; frame < 20; ++frame) {
        SCOPED_TRACE(frame);
        for (AnimWorld* w : {&both, &machineAlone, &playerAlone}) w->frames(1);
        // Compared exactly, not within a tolerance: the same steps must give the same numbers, and
        // a small leak between players would otherwise pass.
        EXPECT_EQ(pose(both, "Rig/body/arm"), pose(machineAlone, "Rig/body/arm"));
        EXPECT_EQ(pose(both, "Nodder/head"), pose(playerAlone, "Nodder/head"));
    }
    // Guards against an empty success, in which both arms simply rest in the bind pose.
    EXPECT_NE(pose(both, "Rig/body/arm").second, quat(1, 0, 0, 0)) << "the machine has moved the arm";
}

TEST(Animator, TriggerIsConsumedOnceAndExitTimeReturns) {
    AnimWorld w;
    w.load(kMachineScene);
    Animator& m = w.get<Animator>("Rig");
    m.setTrigger("hit");
    w.frames(1);
    EXPECT_EQ(m.currentStateName(), "lift");
    // The step that takes the trigger enters "lift" at time 0, so 29 more frames reach 29 / 30,
    // about 0.967, just short of the exit time of 1.
    w.frames(29);  // 0.5 s clip, normalised time 1 after 30 frames
    EXPECT_EQ(m.currentStateName(), "lift");
    EXPECT_NEAR(m.normalizedTime(), 29 * kFrame / 0.5f, 1e-3);
    // The first of these frames brings the clip to its end, and the second leaves room for the
    // transition back.
    w.frames(2);
    EXPECT_EQ(m.currentStateName(), "rest");
    w.frames(5);
    EXPECT_EQ(m.currentStateName(), "rest") << "the trigger was used up by the first transition";

    m.setTrigger("hit");
    // The trigger is withdrawn before any step has looked at it, so "lift" is never entered.
    m.resetTrigger("hit");
    w.frames(2);
    EXPECT_EQ(m.currentStateName(), "rest");
}

TEST(Animator, PlayJumpsToAState) {
    AnimWorld w;
    w.load(kMachineScene);
    Animator& m = w.get<Animator>("Rig");
    // The flag must be set, or the move to rest transition, which waits for go to be false, would
    // leave "move" on the first step.
    m.setBool("go", true);
    m.play("move");
    // play takes effect at once, without a step or a fade.
    EXPECT_EQ(m.currentStateName(), "move");
    EXPECT_EQ(m.normalizedTime(), 0.0f);
    // 12 frames are 0.2 s of a one-second clip. Asking again for the current state must not reset
    // that to 0.
    w.frames(12);
    m.play("move");
    EXPECT_NEAR(m.normalizedTime(), 0.2f, 1e-3) << "the current state keeps going";
    m.play("lift");
    EXPECT_EQ(m.currentStateName(), "lift");
}

TEST(Animator, UnknownNamesAreLoggedContentErrors) {
    AnimWorld w;
    w.load(kMachineScene);
    Animator& m = w.get<Animator>("Rig");
    m.setBool("flying", true);
    m.setBool("flying", true);
    EXPECT_FALSE(m.getBool("flying"));
    // The parameter exists but is a bool, so the call is refused with a message of its own rather
    // than reported as unknown.
    m.setTrigger("go");
    m.play("nowhere");
    EXPECT_EQ(m.currentStateName(), "rest");
    EXPECT_EQ(w.linesWith("ctl.json (Animator on 'Rig'): setBool: no parameter 'flying'"), 1);
    EXPECT_EQ(w.linesWith("setTrigger: parameter 'go' is a bool"), 1);
    EXPECT_EQ(w.linesWith("play: no state 'nowhere'"), 1);
}

// Each text is valid JSON with a fault in its meaning, so the parse succeeds and parseController
// has to refuse it. The message must hold the file name and the path to the faulty entry, which
// lets an author of content find it.
TEST(Controller, BrokenControllersNameThePlace) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"layers": []})", "c.json: layers: a controller needs at least one layer"},
        {R"({"layers": [{"states": [{"name": "a"}], "default": "b"}]})", "c.json: layers[0].default: no state named 'b'"},
        {R"({"parameters": {"x": "float"}, "layers": [{"states": [{"name": "a"}]}]})", "c.json: parameters.x: unknown parameter type"},
        {R"({"layers": [{"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a", "when": {"x": true}}]}]})",
         "c.json: layers[0].transitions[0].when.x: no bool parameter named 'x'"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseController(nlohmann::json::parse(c.text), "c", "c.json", error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// ---------------------------------------------------------------- shipped content

TEST(ShippedContent, AnimalModelsHaveTheClipsTheirKindUses) {
    // The real content directory replaces the small rig, so these tests fail when a shipped model
    // or controller loses a name that is asked for here.
    AnimWorld w(WS_CONTENT_DIR);
    std::vector<std::string> common = {"idle", "idle1", "idleEat", "idleLookAround", "idleStand", "run", "amble", "galop", "death"};
    std::vector<std::string> predator = {"4LegsRoar", "jumpAttack", "biteHigh", "runBite"};
    struct Animal {
        const char* name;
        bool predator;
    } animals[] = {{"boar", false}, {"stag", false}, {"zebra", false}, {"lion", true}, {"bear", true},
                   {"wolf", true},  {"rhino", true}, {"elephant", true}, {"fox", true}, {"croc", true}};
    auto* system = w.engine().subsystem<AnimationSystem>();
    for (auto& a : animals) {
        auto def = system->model(a.name);
        // Fatal, because the checks below dereference the model.
        ASSERT_TRUE(def) << a.name;
        EXPECT_GE(def->parts.size(), 8u) << a.name;
        for (auto& c : common) EXPECT_GE(def->clipIndex(c), 0) << a.name << " " << c;
        if (a.predator) {
            for (auto& c : predator) EXPECT_GE(def->clipIndex(c), 0) << a.name << " " << c;
        }
        // A clip that does not loop holds its last pose, so a dead animal stays down instead of
        // dying over and over.
        EXPECT_FALSE(def->clips[std::size_t(def->clipIndex("death"))].loop) << a.name;
    }
    EXPECT_GE(system->model("bear")->clipIndex("2LegsGetHit"), 0);
    for (auto* c : {"idle", "walk", "scope", "fire", "scopeFire", "reload"}) EXPECT_GE(system->model("rifle")->clipIndex(c), 0) << c;
    for (auto* c : {"closed", "open"}) EXPECT_GE(system->model("door")->clipIndex(c), 0) << c;
    // Content errors name their file, so no line with ".json" means that none was logged for the
    // models asked for above.
    EXPECT_EQ(w.linesWith(".json"), 0);
}

// Walks the shipped rifle controller through a hunter's actions, with waits long enough for its
// fades and clips: 30 frames are half a second, 120 two seconds. State names are read from layer
// 0.
TEST(ShippedContent, RifleMachineScopesReloadsAndFires) {
    AnimWorld w(WS_CONTENT_DIR);
    w.load(R"({"objects": [{"name": "Rifle", "components": [
        {"class": "Model", "model": "rifle"}, {"class": "Animator", "controller": "rifle"}]}]})");
    Animator& m = w.get<Animator>("Rifle");
    w.frames(2);
    EXPECT_EQ(m.currentStateName(0), "idle");
    m.setBool("scoping", true);
    w.frames(30);
    EXPECT_EQ(m.currentStateName(0), "scope");
    m.setBool("firing", true);
    m.setTrigger("scopeFireT");
    w.frames(120);
    EXPECT_EQ(m.currentStateName(0), "scope") << "back in the scope after the shot";
    m.setBool("scoping", false);
    m.setBool("walking", true);
    w.frames(30);
    // Says only that the scope was left, without fixing which state follows while walking.
    EXPECT_NE(m.currentStateName(0), "scope");
    m.setBool("walking", false);
    w.frames(30);
    EXPECT_EQ(m.currentStateName(0), "idle");
    m.setTrigger("reloadingT");
    w.frames(10);
    EXPECT_EQ(m.currentStateName(0), "reload");
    // The machine is already in "reload", so this call lets it go on rather than restart. The 4 s
    // after it give the clip time to end and the machine to fall back to idle unasked.
    m.play("reload");
    w.frames(240);
    EXPECT_EQ(m.currentStateName(0), "idle");
    EXPECT_EQ(w.linesWith(".json"), 0);
}

TEST(ShippedContent, DoorOpensOnItsTriggerAndStaysOpen) {
    AnimWorld w(WS_CONTENT_DIR);
    w.load(R"({"objects": [
        {"name": "DoorA", "components": [{"class": "Model", "model": "door"}, {"class": "Animator", "controller": "door"}]},
        {"name": "DoorB", "components": [{"class": "Model", "model": "door"}, {"class": "Animator", "controller": "door"}]}]})");
    Animator& a = w.get<Animator>("DoorA");
    Animator& b = w.get<Animator>("DoorB");
    w.frames(2);
    EXPECT_EQ(a.currentStateName(), "closed");
    // "Door_open" names both a trigger and a state: door A gets there through its transition and
    // door B by a direct jump, and both must end alike.
    a.setTrigger("Door_open");
    b.play("Door_open");
    // 3 s later the doors must still be open. The hinge angle shows that the pose, not just the
    // state name, has changed.
    w.frames(180);
    EXPECT_EQ(a.currentStateName(), "Door_open");
    EXPECT_EQ(b.currentStateName(), "Door_open");
    EXPECT_GT(glm::degrees(glm::angle(w.object("DoorA/hinge").transform.localRotation)), 80.0f);
    EXPECT_EQ(w.linesWith(".json"), 0);
}

}  // namespace
}  // namespace ws
