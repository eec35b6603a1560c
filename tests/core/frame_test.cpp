// The frame order, hook selection, the clock and fixed steps, and scene loading.
#include <thread>

#include <gmock/gmock.h>

#include "tests/core/core_fixture.h"

namespace ws::coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class UpdateOnly : public Component {
public:
    // The empty body still counts as an override, so the hook is listed.
    void update() override {}
};
// Overrides one hook itself and gets the other from its base. The mask must hold both bits, so
// looking only at the class's own members would not be enough.
class InheritsUpdate : public UpdateOnly {
public:
    void onDestroy() override {}
};

TEST(Hooks, OnlyOverriddenHooksAreListed) {
    EXPECT_EQ(hooksOf<UpdateOnly>(), unsigned(HookUpdate));
    EXPECT_EQ(hooksOf<InheritsUpdate>(), unsigned(HookUpdate | HookOnDestroy));
    EXPECT_EQ(hooksOf<Recorder>(), unsigned(HookAwake | HookOnEnable | HookStart | HookFixedUpdate | HookUpdate |
                                            HookLateUpdate | HookOnDisable | HookOnDestroy));
}

// Loads a scene when its update runs (once).
class LoadOnUpdate : public Component {
public:
    std::string first, second;
    static void describe(Describe<LoadOnUpdate>& d) { d.field("first", &LoadOnUpdate::first).field("second", &LoadOnUpdate::second); }
    void update() override {
        // Requests once per component. After a failed load the old scene keeps updating, and
        // without this flag it would ask again in every frame.
        if (done_) return;
        done_ = true;
        engine().loadScene(first);
        // The second request comes in the same update as the first, which lets a test see which of
        // the two wins.
        if (!second.empty()) engine().loadScene(second);
    }

private:
    bool done_ = false;
};

TEST_F(CoreTest, FrameRunsInTheDocumentedOrderAndSceneSwitchesAtTheNextBoundary) {
    // Added before the load, so that the journal also catches sceneStarted for the first scene.
    engine().addSubsystem(std::make_unique<RecordingSubsystem>());
    engine().registry().add<LoadOnUpdate>("LoadOnUpdate");
    writeScene("Next", R"({"objects": [{"name": "C", "components": [{"class": "Recorder", "label": "c"}]}]})");
    load(R"({"objects": [
      {"name": "A", "components": [{"class": "Recorder", "label": "a"}],
       "children": [{"name": "Off", "active": false, "components": [{"class": "Recorder", "label": "off"}]}]},
      {"name": "B", "components": [{"class": "Recorder", "label": "b"}]}]})");
    // Creation hooks of the whole scene, in file order; the switched-off object waits.
    EXPECT_THAT(journal(), ElementsAre("sys:sceneStarted Fixture", "a:awake", "a:onEnable", "b:awake", "b:onEnable"));

    journal().clear();
    engine().step(Engine::kFixedDelta);  // exactly one fixed step; nothing has started yet, so none takes it
    EXPECT_THAT(journal(), ElementsAre("sys:beginFrame", "sys:fixedStep", "a:start", "b:start", "a:update", "b:update",
                                       "sys:frameStep", "a:lateUpdate", "b:lateUpdate", "sys:render", "sys:endFrame"));

    journal().clear();
    // Both recorders started in the previous frame, so they now take the fixed step. Their
    // fixedUpdate runs before the subsystem's fixedStep, and both come before the first update.
    engine().step(Engine::kFixedDelta);
    EXPECT_THAT(journal(), ElementsAre("sys:beginFrame", "a:fixedUpdate", "b:fixedUpdate", "sys:fixedStep", "a:update",
                                       "b:update", "sys:frameStep", "a:lateUpdate", "b:lateUpdate", "sys:render",
                                       "sys:endFrame"));

    scene().find("A")->addComponent(*engine().registry().find("LoadOnUpdate"));
    auto* loader = static_cast<LoadOnUpdate*>(scene().find("A")->getComponentNamed("LoadOnUpdate"));
    // The component is already on a running scene; the field only has to be set before the next
    // step calls update.
    loader->first = "Next";
    journal().clear();
    engine().step(Engine::kFixedDelta);
    EXPECT_EQ(scene().name(), "Fixture");  // requested during the frame: the frame finishes first
    EXPECT_EQ(engine().requestedScene(), "Next");

    journal().clear();
    // The switch comes at the start of this step, ahead of beginFrame, so even a frame of zero
    // length carries it out.
    engine().step(0);
    EXPECT_EQ(scene().name(), "Next");
    // Compares just the eight entries of the switch, as the new scene's first frame follows in the
    // same journal. The old scene ends object by object: a is disabled and destroyed before b is
    // touched.
    EXPECT_THAT(std::vector<std::string>(journal().begin(), journal().begin() + 8),
                ElementsAre("sys:sceneEnding Fixture", "a:onDisable", "a:onDestroy", "b:onDisable", "b:onDestroy",
                            "sys:sceneStarted Next", "c:awake", "c:onEnable"));
    EXPECT_EQ(journal()[8], "sys:beginFrame");
}

TEST_F(CoreTest, FirstLoadRequestOfAFrameWinsAndBadNamesKeepTheScene) {
    engine().registry().add<LoadOnUpdate>("LoadOnUpdate");
    writeScene("First", R"({"objects": []})");
    writeScene("Second", R"({"objects": []})");
    writeScene("Broken", R"({"objects": [{"name": "X", "components": [{"class": "NoSuchClass"}]}]})");
    load(R"({"objects": [{"name": "L", "components": [{"class": "LoadOnUpdate", "first": "First", "second": "Second"}]}]})");
    // The first frame makes both requests, and the second frame begins with the switch.
    frames(2);
    EXPECT_EQ(scene().name(), "First");

    load(R"({"objects": [{"name": "L", "components": [{"class": "LoadOnUpdate", "first": "Nowhere"}]}]})");
    // One frame to ask, one to fail at the boundary, and one more to show that the old scene
    // carries on.
    frames(3);
    EXPECT_EQ(scene().name(), "Fixture");
    EXPECT_TRUE(logged("cannot load scene 'Nowhere': no scene file content/scenes/Nowhere.json"));

    load(R"({"objects": [{"name": "L", "components": [{"class": "LoadOnUpdate", "first": "Broken"}]}]})");
    frames(3);
    EXPECT_EQ(scene().name(), "Fixture");
    // The broken file exists and parses, but names an unregistered class. The errors of that
    // attempt stay readable afterwards, and the staged scene never replaces the current one.
    ASSERT_FALSE(engine().lastLoadErrors().empty());
    EXPECT_THAT(engine().lastLoadErrors()[0], HasSubstr("NoSuchClass"));
    EXPECT_TRUE(logged("cannot load scene 'Broken'"));
    // The immediate form reports the failure through its result and leaves the current scene in
    // place as well.
    EXPECT_FALSE(engine().loadSceneNow("Nowhere"));
    EXPECT_EQ(scene().name(), "Fixture");
}

class FixedCounter : public Component {
public:
    int steps = 0;
    void fixedUpdate() override { ++steps; }
};

TEST_F(CoreTest, FixedStepsFollowScaledTimeAndLongFramesAreCapped) {
    engine().registry().add<FixedCounter>("FixedCounter");
    struct Case {
        float timeScale;
        int frames;
        float frameSeconds;
        int expectedSteps;
        double expectedClock;
    };
    // Fifty steps in one second means 0.02 s a step. At scale 0.2 the same 60 frames give 0.2 s,
    // hence 10 steps. The stall is cut to 1/3 s, which holds 16 whole steps (0.32 s); the rest is
    // too short for a seventeenth.
    const Case cases[] = {
        {1, 60, 1.0f / 60, 50, 1.0},
        {0.2f, 60, 1.0f / 60, 10, 0.2},
        {0, 60, 1.0f / 60, 0, 0.0},
        {1, 1, 5.0f, 16, 1.0 / 3},  // a 5 s stall counts as a third of a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << ", " << c.frames << " x " << c.frameSeconds);
        // Each case loads the scene anew, so its counter starts from zero.
        load(R"({"objects": [{"name": "F", "components": [{"class": "FixedCounter"}]}]})");
        frames(1, 0);  // start, so that every later step counts
        engine().setTimeScale(c.timeScale);
        // All cases share one engine, so the clock is compared by its difference and not by its
        // value.
        double clock0 = engine().timeAsDouble();
        auto& counter = *scene().find("F")->getComponent<FixedCounter>();
        frames(c.frames, c.frameSeconds);
        EXPECT_EQ(counter.steps, c.expectedSteps);
        EXPECT_NEAR(engine().timeAsDouble() - clock0, c.expectedClock, 1e-5);
        // The cap comes first and the scale second; the unscaled delta below is capped too.
        EXPECT_FLOAT_EQ(engine().deltaTime(), std::min(c.frameSeconds, Engine::kMaxFrameDelta) * c.timeScale);
        EXPECT_FLOAT_EQ(engine().unscaledDeltaTime(), std::min(c.frameSeconds, Engine::kMaxFrameDelta));
    }
    engine().setTimeScale(-3);
    // A negative scale becomes zero, so time can stop but not run backwards.
    EXPECT_EQ(engine().timeScale(), 0.0f);
}

// Records on which thread scenes are prepared, and when the switch happens.
class PreparingSubsystem : public Subsystem {
public:
    const char* name() const override { return "preparing"; }
    void prepareScene(Scene& staged) override {
        preparedOn = std::this_thread::get_id();
        stagedWasRunning = staged.running();
    }
    std::thread::id preparedOn;
    // Starts as true, so the later check for false passes only if prepareScene really ran and
    // found the scene not running.
    bool stagedWasRunning = true;
};

TEST_F(CoreTest, AsyncLoadHoldsAtExactlyPointNineUntilAllowed) {
    // The engine owns the subsystem; this plain pointer is kept just to read the results and is
    // valid while the engine lives.
    auto* prep = new PreparingSubsystem;
    engine().addSubsystem(std::unique_ptr<Subsystem>(prep));
    writeScene("Level", R"({"objects": [{"name": "R", "components": [{"class": "Recorder", "label": "r"}]}]})");
    load(R"({"objects": []})", "Menu");
    engine().setTimeScale(0.5f);

    // From here on the local name hides the fixture's load(), so that helper can't be called by
    // its short name in this test.
    auto load = engine().loadSceneAsync("Level");
    load->setAllowSceneActivation(false);
    // Polls with a limit: after 2000 rounds the loop gives up and the checks below fail, where an
    // open wait would hang the run.
    for (int i = 0; i < 2000 && load->progress() < 0.9f; ++i) {
        EXPECT_LE(load->progress(), 0.9f);
        frames(1);
        // The frames take hardly any real time, so the sleep gives the loading thread a chance to
        // work.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    frames(30);
    // Compared exactly: progress rests on this very value for as long as activation is held back,
    // however many frames pass.
    EXPECT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(scene().name(), "Menu");
    EXPECT_TRUE(journal().empty());  // nothing of the staged scene has run
    EXPECT_NE(prep->preparedOn, std::this_thread::get_id());
    EXPECT_FALSE(prep->stagedWasRunning);

    load->setAllowSceneActivation(true);
    // One frame is enough for the whole change: the switch at its start, then start and update of
    // the new scene.
    frames(1);
    EXPECT_EQ(scene().name(), "Level");
    EXPECT_EQ(load->progress(), 1.0f);
    EXPECT_TRUE(load->isDone());
    EXPECT_THAT(journal(), testing::IsSupersetOf({"r:awake", "r:start", "r:update"}));
    EXPECT_EQ(engine().timeScale(), 0.5f);  // the time scale outlives scenes

    auto missing = engine().loadSceneAsync("Nowhere");
    frames(3);
    // A load that failed does not report itself as done, so code that waits for isDone() alone
    // would wait on.
    EXPECT_FALSE(missing->isDone());
    EXPECT_EQ(scene().name(), "Level");
    EXPECT_TRUE(logged("cannot load scene 'Nowhere': no scene file content/scenes/Nowhere.json"));
}

TEST_F(CoreTest, DataFolderHoldsPrefsWrittenAtFrameEndAndTheLog) {
    const auto prefsFile = root_ / "data" / "prefs.json";
    load(R"({"objects": []})");
    engine().prefs().setInt("levelAt", 5);
    // Setting a value changes memory only; the file appears once a frame has ended.
    EXPECT_FALSE(std::filesystem::exists(prefsFile));
    frames(1);
    EXPECT_TRUE(std::filesystem::exists(prefsFile));
    engine().log().line("hello log");
    engine().prefs().setInt("levelAt", 6);
    engine_.reset();  // exit saves what the last frame did not
    EXPECT_TRUE(std::filesystem::exists(root_ / "data" / "wildscope.log"));
    // The engine and its log are gone by now, so reading the file back takes a log of its own.
    Log log;
    Prefs reopened(log);
    reopened.open(prefsFile);
    EXPECT_EQ(reopened.getInt("levelAt"), 6);
}

TEST_F(CoreTest, OpenUrlRefusesAnythingButWebAddresses) {
    // The list mixes other schemes, addresses without a host (with only a port, a user or a path),
    // an unclosed bracket and a space within the host. Having http or https in front is therefore
    // not enough.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "; rm -rf ~", "https://",
                            "http:///path", "https://:443/x", "http://user@/x", "https://[::1", "https://exa mple.com"}) {
        engine().openUrl(url);
        EXPECT_TRUE(logged(std::string("refusing to open '") + url + "'")) << url;
    }
}

// Headless, a web address is logged and no browser is started; the scheme ignores case.
TEST_F(CoreTest, HeadlessOpenUrlLogsTheAddressInstead) {
    for (const char* url : {"HTTPS://example.com/privacy", "http://example.com", "Http://example.com:8080/x?y#z",
                            "https://user@[::1]:80/"}) {
        engine().openUrl(url);
        EXPECT_TRUE(logged(std::string("headless: would open ") + url)) << url;
        EXPECT_FALSE(logged(std::string("opening ") + url)) << url;
    }
}

}  // namespace
}  // namespace ws::coretest
