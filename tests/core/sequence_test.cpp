// Timed sequences: synchronous start, scaled waits, and every way they end.
#include "tests/core/core_fixture.h"

namespace ws::coretest {
namespace {

// Counters outlive the components, which the cases destroy.
int before, after, ticks, framesDestroyed;

// Counts coroutine frames as they are destroyed.
struct FrameGuard {
    // As a local of a coroutine the guard lives in its frame, so this runs when the body finishes
    // or when a suspended frame is destroyed.
    ~FrameGuard() { ++framesDestroyed; }
};

class Stepper : public Component {
public:

    Sequence waitThenMark(float seconds) {
        FrameGuard guard;
        ++before;
        co_await wait(seconds);
        ++after;
    }
    // The loop never ends by itself, so its guard is counted only when something outside destroys
    // the frame. Starting gives the first tick and each resumption one more.
    Sequence tickForever() {
        FrameGuard guard;
        while (true) {
            ++ticks;
            co_await nextFrame();
        }
    }
    // Asks for its own object's destruction while the body is still running, then suspends, so the
    // frame is waiting when the object goes.
    Sequence destroyOwnObjectThenWait() {
        FrameGuard guard;
        scene().destroy(object());
        co_await nextFrame();
        ++after;
    }
    // Starts a second sequence on the same component from inside a running one. before rises by
    // two: once here and once in waitThenMark.
    Sequence startAnotherThenFinish() {
        ++before;
        startSequence(waitThenMark(0));
        co_return;
    }
    // The name is taken by value so that the frame owns it. A reference to the caller's temporary
    // would dangle after the first wait. That wait also makes the load happen in a resumed
    // sequence, not inside startSequence.
    Sequence loadScene(std::string name) {
        FrameGuard guard;
        co_await nextFrame();
        engine().loadScene(name);
        co_await nextFrame();
        ++after;
    }
};

class SequenceTest : public CoreTest {
protected:
    // The counters are globals shared by all the cases, so they are cleared for each test. Stepper
    // must be registered before the scene that names it is loaded.
    void SetUp() override {
        CoreTest::SetUp();
        engine().registry().add<Stepper>("Stepper");
        before = after = ticks = framesDestroyed = 0;
        load(R"({"objects": [{"name": "Parent", "children": [{"name": "S", "components": [{"class": "Stepper"}]}]}]})");
        frames(1);
    }
    // Looked up afresh on each call, since a load replaces the component and an older reference
    // would dangle.
    Stepper& stepper() { return *scene().find("Parent/S")->getComponent<Stepper>(); }
};

TEST_F(SequenceTest, RunsToTheFirstWaitAndWaitsScaledSeconds) {
    struct Case {
        float timeScale;
        int framesBefore;  // frames of 1/60 s after which the 1 s wait has not ended yet
    };
    // At full speed 1 s is 60 frames, so 59 are too few. At 0.2 each frame adds 1/300 s and it
    // takes 300.
    for (Case c : {Case{1, 59}, Case{0.2f, 299}}) {
        SCOPED_TRACE(c.timeScale);
        load(R"({"objects": [{"name": "Parent", "children": [{"name": "S", "components": [{"class": "Stepper"}]}]}]})");
        engine().setTimeScale(c.timeScale);
        // Cleared after the load, so that frames torn down with the previous scene are not
        // counted.
        before = after = framesDestroyed = 0;
        stepper().startSequence(stepper().waitThenMark(1));
        EXPECT_EQ(before, 1);  // synchronous up to the wait
        EXPECT_EQ(after, 0);
        frames(c.framesBefore);
        EXPECT_EQ(after, 0);
        frames(1);
        EXPECT_EQ(after, 1);
        EXPECT_EQ(framesDestroyed, 1);
    }
}

TEST_F(SequenceTest, PauseHoldsAWaitAndNextFrameResumesOneFrameLater) {
    stepper().startSequence(stepper().waitThenMark(0.5f));
    // The 0.5 s wait needs 30 frames. These 15 use half, the 600 paused ones add nothing, 14 more
    // make 29, and the next one ends it.
    frames(15);
    engine().setTimeScale(0);
    frames(600);
    EXPECT_EQ(after, 0);
    engine().setTimeScale(1);
    frames(14);
    EXPECT_EQ(after, 0);
    frames(1);
    EXPECT_EQ(after, 1);

    stepper().startSequence(stepper().tickForever());
    // One tick at the start, three more frames make 4, and two frames at time scale 0 still make
    // 6.
    EXPECT_EQ(ticks, 1);
    frames(3);
    EXPECT_EQ(ticks, 4);
    engine().setTimeScale(0);  // a frame wait is not a timed wait
    frames(2);
    EXPECT_EQ(ticks, 6);
}

TEST_F(SequenceTest, EndsWithItsComponentObjectParentOrScene) {
    struct Case {
        const char* what;
        void (*end)(Engine&, Scene&, Stepper&);
    };
    const Case cases[] = {
        {"component destroyed", [](Engine&, Scene& s, Stepper& c) { s.destroy(c); }},
        {"object destroyed", [](Engine&, Scene& s, Stepper& c) { s.destroy(c.object()); }},
        {"object switched off", [](Engine&, Scene&, Stepper& c) { c.object().setActive(false); }},
        {"parent switched off", [](Engine&, Scene&, Stepper& c) { c.object().parent()->setActive(false); }},
        {"stopped", [](Engine&, Scene&, Stepper& c) { c.stopAllSequences(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each ending damages the scene, so every case begins with a new one.
        load(R"({"objects": [{"name": "Parent", "children": [{"name": "S", "components": [{"class": "Stepper"}]}]}]})");
        ticks = framesDestroyed = 0;
        Stepper& s = stepper();
        s.startSequence(s.tickForever());
        frames(2);
        // One tick from the start and two from the frames. The same 3 after the ending shows that
        // the sequence no longer runs.
        ASSERT_EQ(ticks, 3);
        c.end(engine(), scene(), s);
        frames(4);
        EXPECT_EQ(ticks, 3);
        // The frame must be destroyed, not just left suspended, and exactly once.
        EXPECT_EQ(framesDestroyed, 1);
    }

    // Switching the object back on does not revive them.
    load(R"({"objects": [{"name": "S", "components": [{"class": "Stepper"}]}]})");
    ticks = 0;
    Stepper& s = *scene().find("S")->getComponent<Stepper>();
    s.startSequence(s.tickForever());
    s.object().setActive(false);
    s.object().setActive(true);
    frames(3);
    // Only the starting tick counts: switching off ended the sequence before any frame ran.
    EXPECT_EQ(ticks, 1);
}

TEST_F(SequenceTest, DisablingTheComponentLetsItsSequencesGoOn) {
    stepper().startSequence(stepper().tickForever());
    stepper().setEnabled(false);
    frames(3);
    // One tick at the start plus three frames. Disabling the component differs here from switching
    // off its object, which ends the sequences.
    EXPECT_EQ(ticks, 4);
}

TEST_F(SequenceTest, MayDestroyItsObjectStartOthersOrLoadAScene) {
    writeScene("Elsewhere", R"({"objects": []})");
    stepper().startSequence(stepper().startAnotherThenFinish());
    EXPECT_EQ(before, 2);
    frames(1);
    EXPECT_EQ(after, 1);

    // A Ref turns false once its object is gone, where a raw pointer would dangle.
    Ref<GameObject> self = &stepper().object();
    stepper().startSequence(stepper().destroyOwnObjectThenWait());
    frames(3);
    EXPECT_FALSE(self);
    EXPECT_EQ(scene().find("Parent/S"), nullptr);

    load(R"({"objects": [{"name": "Parent", "children": [{"name": "S", "components": [{"class": "Stepper"}]}]}]})");
    stepper().startSequence(stepper().loadScene("Elsewhere"));
    frames(3);
    EXPECT_EQ(scene().name(), "Elsewhere");
}

TEST_F(SequenceTest, SceneEndDestroysSequenceFrames) {
    stepper().startSequence(stepper().waitThenMark(10));
    stepper().startSequence(stepper().tickForever());
    EXPECT_EQ(framesDestroyed, 0);
    load(R"({"objects": []})", "Other");
    // Checked before any further frames() call: the load itself destroys both suspended frames.
    EXPECT_EQ(framesDestroyed, 2);
    // The 10 s wait would end after 600 frames, so 700 would show it if it had survived the load.
    frames(700);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace ws::coretest
