// Objects: activation hooks, lookup, instantiation of templates, destruction and references.
#include <gmock/gmock.h>

#include "tests/core/core_fixture.h"
#include "engine/content/scenefile.h"

namespace ws::coretest {
namespace {

using ::testing::ElementsAre;

class Marker : public Component {
public:
    // The tests give each marker its own number, so a list of components can be compared as a list
    // of ids.
    int id = 0;
    static void describe(Describe<Marker>& d) { d.field("id", &Marker::id); }
};

// A template's component: described fields are copied, runtime state is not.
class Carcass : public Component {
public:
    int points = 1;
    Ref<GameObject> head;     // inside the template: must point into the copy
    Ref<GameObject> counter;  // outside: must stay
    Ref<Marker> headMarker;   // a component inside the template
    // Left out of describe() on purpose: it shows what a copy does not take over.
    int runtimeHits = 0;
    // -1 stands for "has not happened"; otherwise these hold the frame count at that moment.
    int startedAtFrame = -1, firstUpdateAtFrame = -1;
    bool awoke = false;
    static void describe(Describe<Carcass>& d) {
        d.field("points", &Carcass::points)
            .field("head", &Carcass::head)
            .field("counter", &Carcass::counter)
            .field("headMarker", &Carcass::headMarker);
    }
    void awake() override { awoke = true; }
    void start() override { startedAtFrame = int(engine().frameCount()); }
    void update() override {
        // Keeps the first frame only; later updates leave it alone.
        if (firstUpdateAtFrame < 0) firstUpdateAtFrame = int(engine().frameCount());
    }
};

class ObjectsTest : public CoreTest {
protected:
    void SetUp() override {
        // The base goes first, as it creates the engine whose registry is used next. Both classes
        // must be registered before a scene names them.
        CoreTest::SetUp();
        engine().registry().add<Marker>("Marker");
        engine().registry().add<Carcass>("Carcass");
    }
};

TEST_F(ObjectsTest, ActivationRunsCreationOnceThenEnableAndDisable) {
    load(R"({"objects": [
      {"name": "Root", "components": [{"class": "Recorder", "label": "root"}], "children": [
        {"name": "Kid", "active": false, "components": [{"class": "Recorder", "label": "kid"}], "children": [
          {"name": "Grandkid", "components": [{"class": "Recorder", "label": "grand"}]}]}]}]})");
    frames(1);
    GameObject& kid = *scene().findByPath("Root/Kid");
    EXPECT_EQ(scene().find("Kid"), nullptr);  // inactive objects are not found by name
    EXPECT_EQ(scene().find("Root/Kid"), &kid);  // but are by path
    // Grandkid is not switched off itself; its parent is, and that is enough to keep it inactive.
    EXPECT_FALSE(scene().findByPath("Root/Kid/Grandkid")->activeInHierarchy());

    journal().clear();
    // The hooks run inside this call, parent before child, and each object gets awake and onEnable
    // before the next one begins.
    kid.setActive(true);
    EXPECT_THAT(journal(), ElementsAre("kid:awake", "kid:onEnable", "grand:awake", "grand:onEnable"));
    journal().clear();
    // A frame without time still starts and updates components. No fixed step falls due either:
    // the frame before brought 1/60 s, less than one step, so the first entries are the two
    // starts.
    frames(1, 0);
    EXPECT_THAT(std::vector<std::string>(journal().begin(), journal().begin() + 3),
                ElementsAre("kid:start", "grand:start", "root:update"));

    journal().clear();
    // Only the root is switched off, yet the whole branch is disabled, parent first. Kid keeps its
    // own switch on, so turning the root on again brings everything back.
    scene().findByPath("Root")->setActive(false);
    EXPECT_THAT(journal(), ElementsAre("root:onDisable", "kid:onDisable", "grand:onDisable"));
    journal().clear();
    frames(1);
    EXPECT_TRUE(journal().empty());
    scene().findByPath("Root")->setActive(true);
    EXPECT_THAT(journal(), ElementsAre("root:onEnable", "kid:onEnable", "grand:onEnable"));  // no second awake

    journal().clear();
    auto* grand = scene().findByPath("Root/Kid/Grandkid")->getComponent<Recorder>();
    grand->setEnabled(false);
    // Repeating the same state must not run the hook again; the count below stays at 1.
    grand->setEnabled(false);
    frames(1);
    // Enabling takes effect within the call, which is why onEnable is the last entry although no
    // frame follows.
    grand->setEnabled(true);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "grand:onDisable"), 1);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "grand:update"), 0);
    EXPECT_EQ(journal().back(), "grand:onEnable");
}

TEST_F(ObjectsTest, LookupByNameTagAndClass) {
    load(R"({"objects": [
      {"name": "Lion", "tag": "Lion", "active": false},
      {"name": "Lion", "tag": "Lion", "layer": 3, "components": [{"class": "Marker", "id": 7}]},
      {"name": "Hunter", "tag": "Player", "components": [{"class": "Recorder"}, {"class": "Marker", "id": 3}]}]})");
    // The inactive Lion comes first in the file, so a search that did not skip it would return the
    // wrong object. The activeSelf check below tells the two apart.
    GameObject* lion = scene().find("Lion");
    ASSERT_NE(lion, nullptr);
    EXPECT_TRUE(lion->activeSelf());
    EXPECT_EQ(lion->layer(), 3);
    lion->setLayer(40);
    // Layers end at 31; a larger number is held at that limit, not wrapped round.
    EXPECT_EQ(lion->layer(), 31);
    EXPECT_EQ(scene().findWithTag("Lion"), lion);
    EXPECT_EQ(scene().findAllWithTag("Lion").size(), 1u);
    EXPECT_EQ(scene().findWithTag("Bear"), nullptr);
    EXPECT_EQ(scene().allComponentsOf<Marker>().size(), 2u);
    GameObject* hunter = scene().findWithTag("Player");
    EXPECT_EQ(hunter->getComponent<Marker>()->id, 3);
    EXPECT_EQ(hunter->getComponentNamed("Marker"), hunter->getComponent<Marker>());
    // The same component can be reached by type, by registered name, by class entry and by family,
    // and a class counts as part of its own family. A miss gives null.
    EXPECT_EQ(hunter->getComponentOfClass(engine().registry().of<Recorder>()), hunter->getComponent<Recorder>());
    EXPECT_EQ(lion->getComponentNamed("Recorder"), nullptr);
    EXPECT_EQ(lion->getComponentOfFamily("Recorder"), nullptr);
    EXPECT_EQ(hunter->getComponentOfFamily("Marker"), hunter->getComponent<Marker>());
}

// References are written as object paths. "head" and "headMarker" use the same path, but the
// second field is a Ref<Marker>, so it resolves to the component on that object. "counter" points
// outside the template.
const char* kTemplateScene = R"({"objects": [
  {"name": "KCO"},
  {"name": "Template", "active": false, "position": [5, 0, 0],
   "components": [{"class": "Carcass", "points": 4, "head": "Template/Head", "counter": "KCO",
                   "headMarker": "Template/Head"}],
   "children": [{"name": "Head", "position": [0, 1, 0], "components": [{"class": "Marker", "id": 9}]}]}]})";

TEST_F(ObjectsTest, InstantiateCopiesFieldsRemapsReferencesAndStartsBeforeFirstUpdate) {
    load(kTemplateScene);
    frames(1);
    GameObject& original = *scene().findByPath("Template");
    auto* originalCarcass = original.getComponent<Carcass>();
    // Changed on the running original, so that a copy made field by field in memory would show 42
    // and not 0.
    originalCarcass->runtimeHits = 42;

    GameObject& copy = scene().instantiate(original, vec3(10, 0, 0), quatFromEuler({0, 90, 0}));
    auto* c = copy.getComponent<Carcass>();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, originalCarcass);
    EXPECT_TRUE(copy.activeInHierarchy());  // the template is off, the copy is on
    EXPECT_TRUE(c->awoke);                  // creation hooks run at once
    // Creation hooks have run, but start waits for the next frame, which leaves the caller time to
    // set fields first.
    EXPECT_EQ(c->startedAtFrame, -1);
    EXPECT_EQ(c->points, 4);
    EXPECT_EQ(c->runtimeHits, 0);
    GameObject* head = copy.child("Head");
    ASSERT_NE(head, nullptr);
    // A reference into the template must lead to the matching part of the copy; the original's own
    // reference, checked below, stays as it was.
    EXPECT_EQ(c->head.get(), head);
    EXPECT_EQ(c->headMarker.get(), head->getComponent<Marker>());
    EXPECT_EQ(head->getComponent<Marker>()->id, 9);
    // The target is not part of the template, so the copy shares it with the original.
    EXPECT_EQ(c->counter.get(), scene().find("KCO"));
    EXPECT_EQ(originalCarcass->head.get(), original.child("Head"));
    // Pose: the root at the given place, the child keeps its local offset, turned with the root.
    EXPECT_NEAR(glm::distance(copy.transform.position(), vec3(10, 0, 0)), 0, 1e-5);
    // Head sits at (0, 1, 0) from the root. A turn about the vertical axis does not move that
    // offset, so only the root's place is added: (10, 1, 0).
    EXPECT_NEAR(glm::distance(head->transform.position(), vec3(10, 1, 0)), 0, 1e-5);
    // Ninety degrees about the vertical axis takes forward from (0, 0, 1) to (1, 0, 0).
    EXPECT_NEAR(glm::distance(copy.transform.forward(), vec3(1, 0, 0)), 0, 1e-5);

    frames(1);
    // Both numbers equal the frame just run, so start and the first update fell into the same
    // frame.
    EXPECT_EQ(c->startedAtFrame, int(engine().frameCount()));
    EXPECT_EQ(c->firstUpdateAtFrame, int(engine().frameCount()));
    EXPECT_EQ(originalCarcass->startedAtFrame, -1);  // the template never runs
}

TEST_F(ObjectsTest, DestroyAtEndOfFrameOrAfterAScaledDelayAndRefsGoGone) {
    load(R"({"objects": [
      {"name": "Now", "components": [{"class": "Recorder", "label": "now"}],
       "children": [{"name": "Child", "components": [{"class": "Recorder", "label": "child"}]}]},
      {"name": "Later", "components": [{"class": "Recorder", "label": "later"}]}]})");
    frames(1);
    Ref<GameObject> now = scene().find("Now");
    Ref<GameObject> child = scene().find("Now/Child");
    Ref<Recorder> laterRecorder = scene().find("Later")->getComponent<Recorder>();
    // A reference that was never set is empty but not "destroyed"; wasDestroyed() keeps the two
    // cases apart.
    Ref<GameObject> never;
    EXPECT_FALSE(never.wasDestroyed());

    scene().destroy(*now);
    EXPECT_TRUE(now);  // still there until the frame ends
    // Cleared after destroy(), so the closing hooks found below must come from the frame and not
    // from that call.
    journal().clear();
    frames(1);
    EXPECT_FALSE(now);
    // Child was never named in a destroy call; it goes with its parent.
    EXPECT_FALSE(child);
    EXPECT_TRUE(now.wasDestroyed());
    EXPECT_EQ(now.get(), nullptr);
    EXPECT_EQ(scene().find("Now"), nullptr);
    EXPECT_THAT(journal(), testing::IsSupersetOf({"now:onDisable", "now:onDestroy", "child:onDestroy"}));
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "now:update"), 0);  // destroyed objects stop at once

    engine().setTimeScale(0.5f);
    scene().destroy(laterRecorder->object(), 1.0f);
    frames(115);  // 1.92 s of real time is 0.96 s scaled
    EXPECT_TRUE(laterRecorder);
    // Six more frames make 121, or about 2.02 s of real time. At scale 0.5 that is 1.008 s, just
    // past the delay of 1 s.
    frames(6);
    EXPECT_FALSE(laterRecorder);
    EXPECT_EQ(scene().objects().size(), 0u);
}

// The per-class lists systems visit every frame follow every way a component turns on or
// off, and keep scene order.
TEST_F(ObjectsTest, EnabledListsFollowActivationEnablingDestructionAndCopies) {
    load(R"({"objects": [
      {"name": "A", "components": [{"class": "Marker", "id": 1}]},
      {"name": "Off", "active": false, "components": [{"class": "Marker", "id": 2}]},
      {"name": "Parent", "children": [{"name": "B", "components": [{"class": "Marker", "id": 3}]}]},
      {"name": "Disabled", "components": [{"class": "Marker", "id": 4, "enabled": false}]},
      {"name": "Template", "active": false, "components": [{"class": "Marker", "id": 5}]}]})");
    // Asks the engine afresh on each call, so the checks see the list as it stands at that moment.
    auto ids = [&] {
        std::vector<int> out;
        for (Marker* m : engine().enabledComponents<Marker>()) out.push_back(m->id);
        return out;
    };
    // Ids 2 and 5 are missing because their objects are off, 4 because the component itself is
    // disabled.
    EXPECT_THAT(ids(), ElementsAre(1, 3));

    scene().findByPath("Off")->setActive(true);       // created late: still in scene order
    scene().findByPath("Disabled")->getComponent<Marker>()->setEnabled(true);
    EXPECT_THAT(ids(), ElementsAre(1, 2, 3, 4));

    scene().find("Parent")->setActive(false);   // a parent switching off takes its children
    // Here the object stays on and just its component is disabled; the list treats both ways
    // alike.
    scene().find("A")->getComponent<Marker>()->setEnabled(false);
    EXPECT_THAT(ids(), ElementsAre(2, 4));
    scene().findByPath("Parent")->setActive(true);
    EXPECT_THAT(ids(), ElementsAre(2, 3, 4));

    // quat(1, 0, 0, 0) is the turn that changes nothing, as glm takes w first.
    GameObject& copy = scene().instantiate(*scene().findByPath("Template"), vec3(0), quat(1, 0, 0, 0));
    EXPECT_THAT(ids(), ElementsAre(2, 3, 4, 5));  // the template stays off; its copy is on

    scene().destroy(*scene().find("Off"));      // gone from the list at once, not at the frame's end
    // Destroys the component alone, while the line above destroys a whole object. Both leave the
    // list at once.
    scene().destroy(*copy.getComponent<Marker>());
    EXPECT_THAT(ids(), ElementsAre(3, 4));
    // The frames carry out the pending destruction, which must not disturb the list a second time.
    frames(2);
    EXPECT_THAT(ids(), ElementsAre(3, 4));

    load(R"({"objects": [{"name": "C", "components": [{"class": "Marker", "id": 7}]}]})", "Next");
    EXPECT_THAT(ids(), ElementsAre(7));         // a new scene starts its own lists
}

TEST_F(ObjectsTest, SlotsStaySafeWhileAWorkerBuildsObjects) {
    load(R"({"objects": [{"name": "Watched"}]})");
    Ref<GameObject> watched = scene().find("Watched");
    std::atomic<bool> stop{false};
    // Works both ways: the worker waits for the first read, and the test checks at the end that
    // reads took place.
    std::atomic<long> reads{0};
    std::thread worker([&] {
        // Start once the reader runs, so the two really overlap on a busy machine.
        while (reads.load() == 0) std::this_thread::yield();
        // A staged scene of its own, as the loader builds one.
        for (int round = 0; round < 50; ++round) {
            // Each round builds 500 objects and drops them with the scene, so 50 rounds take and
            // release 25,000 reference slots while the main thread reads one of its own.
            Scene staged(engine(), "Staged");
            for (int i = 0; i < 500; ++i) staged.createObject("o" + std::to_string(i));
        }
        stop = true;
    });
    while (!stop) {
        // The worker's objects must never change what this reference leads to.
        EXPECT_EQ(watched.get(), scene().find("Watched"));
        ++reads;
    }
    // The worker uses local variables by reference, so it has to end before they go out of scope.
    worker.join();
    EXPECT_GT(reads, 0);
    // Afterwards the slot must still be released as usual: the reference reads as gone after one
    // frame.
    scene().destroy(*watched);
    frames(1);
    EXPECT_FALSE(watched);
}

TEST(Transforms, EulerAxesParentsAndLookAt) {
    struct Case {
        vec3 euler;
        vec3 forward;
    };
    // Angles are in degrees. In the last row the tilt of 30 gives y = -sin 30 = -0.5, and the turn
    // of 45 splits cos 30 evenly: 0.866 x 0.7071 = 0.612372. The roll of 10 turns about forward
    // itself and leaves it unchanged.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{0, 90, 0}, {1, 0, 0}},   // positive turn looks right
        {{90, 0, 0}, {0, -1, 0}},  // positive tilt looks down
        {{0, -90, 0}, {-1, 0, 0}},
        {{30, 45, 10}, {0.612372f, -0.5f, 0.612372f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        quat q = quatFromEuler(c.euler);
        EXPECT_NEAR(glm::distance(q * vec3(0, 0, 1), c.forward), 0, 1e-5);
        vec3 back = eulerFromQuat(q);
        EXPECT_NEAR(glm::distance(quatFromEuler(back) * vec3(0, 0, 1), c.forward), 0, 1e-5);
        // The angles read back may differ from those put in, so the turns are compared. q and -q
        // are the same turn, hence the absolute value of the dot product.
        EXPECT_NEAR(glm::abs(glm::dot(quatFromEuler(back), q)), 1, 1e-5);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0);
            EXPECT_LT(back[i], 360);
        }
    }
    // Angles wrap into 0 to 360, with 360 itself left out: -10 becomes 350 and 370 becomes 10.
    EXPECT_NEAR(glm::distance(eulerFromQuat(quatFromEuler({-10, 370, 0})), vec3(350, 10, 0)), 0, 1e-3);

    Engine engine(EngineConfig{});
    engine.addModule(contentModule());
    // Built directly and not loaded, as transforms need no frames. It is declared after the
    // engine, so it is destroyed first.
    Scene scene(engine, "Loose");
    GameObject& parent = scene.createObject("Parent");
    GameObject& kid = scene.createObject("Kid", &parent);
    parent.transform.localPosition = {1, 0, 0};
    parent.transform.setLocalEulerAngles({0, 90, 0});
    kid.transform.localPosition = {0, 0, 2};
    // The parent's turn takes the kid's offset (0, 0, 2) to (2, 0, 0); adding the parent's place
    // (1, 0, 0) gives (3, 0, 0).
    EXPECT_NEAR(glm::distance(kid.transform.position(), vec3(3, 0, 0)), 0, 1e-5);
    // Takes a world position, so the parent's place and turn have to be undone to find the local
    // one: here (0, 5, -1).
    kid.transform.setPosition({0, 5, 0});
    EXPECT_NEAR(glm::distance(kid.transform.position(), vec3(0, 5, 0)), 0, 1e-5);
    // The argument is a point to look at, not a direction: from (0, 5, 0) it gives forward (0, 0,
    // -1).
    kid.transform.lookAt({0, 5, -10});
    EXPECT_NEAR(glm::distance(kid.transform.forward(), vec3(0, 0, -1)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(kid.transform.up(), vec3(0, 1, 0)), 0, 1e-5);
    kid.transform.lookAt({0, 20, 0});  // straight up: the up hint is parallel, still a valid turn
    EXPECT_NEAR(glm::distance(kid.transform.forward(), vec3(0, 1, 0)), 0, 1e-5);
    // Leaving the parent keeps the world position, and the path shrinks to the object's own name.
    kid.setParent(nullptr);
    EXPECT_NEAR(glm::distance(kid.transform.position(), vec3(0, 5, 0)), 0, 1e-5);
    EXPECT_EQ(kid.path(), "Kid");
}

}  // namespace
}  // namespace ws::coretest

namespace ws::coretest {
namespace {

// An engine that lives until the exit handlers run: its objects release their reference slots
// after every static of the program may have been destroyed. Run in a fresh process so that the
// exit handler is registered before the slot table is first used.
std::unique_ptr<Engine>& engineKeptForExit() {
    // The holder is never deleted, so it is still there when the exit handler runs; that handler
    // frees the engine inside it.
    static auto* kept = new std::unique_ptr<Engine>;
    return *kept;
}

TEST(ObjectSlots, AnEngineDestroyedByAnExitHandlerIsSafe) {
    // This style runs the test program again from its start for the child, where a plain fork
    // would carry over what earlier tests had set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit work runs in reverse order, so statics built after the handler was registered are
    // destroyed before it resets the engine. Status 0 needs both that B was found and that the
    // reset did not crash; 3 means the scene or B was missing.
    EXPECT_EXIT(
        {
            std::atexit([] { engineKeptForExit().reset(); });
            auto root = std::filesystem::temp_directory_path() / ("ws_exit_" + std::to_string(::getpid()));
            std::filesystem::create_directories(root / "content" / "scenes");
            std::ofstream(root / "content" / "scenes" / "Exit.json")
                << R"({"objects": [{"name": "A", "children": [{"name": "B"}]}, {"name": "C"}]})";
            engineKeptForExit() = std::make_unique<Engine>(EngineConfig{root / "content", root / "data", true});
            engineKeptForExit()->addModule(contentModule());
            engineKeptForExit()->log().setEchoToStderr(false);
            engineKeptForExit()->loadSceneNow("Exit");
            engineKeptForExit()->step(1.0f / 60);
            std::filesystem::remove_all(root);
            std::exit(engineKeptForExit()->scene() && engineKeptForExit()->scene()->find("B") ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ws::coretest
