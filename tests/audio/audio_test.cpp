// Sound sources, the mixer and recipes, on the real engine run headless.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/analysis.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
// One engine step. The loopback device renders 735 stereo sample frames per step, which is 44100
// per second, so the frame counts in the tests convert to seconds by dividing by 60.
constexpr float kFrame = 1.0f / 60.0f;

// An engine with sound only, over a content folder of inline recipes.
class SoundWorld {
public:
    // Every recipe is on disk before start() builds the engine. Durations are picked to fall on
    // whole frames: "beep" lasts 0.5 s, which is 30 frames, and "hum" 0.25 s, which is 15.
    explicit SoundWorld(Audio::Output output = Audio::Output::Loopback) {
        // Some tests build several worlds in one process and test processes may run side by side,
        // so the folder name needs both the process id and this counter to stay unique.
        static int counter = 0;
        root_ = fs::temp_directory_path() / ("ws-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root_ / "content" / "sounds");
        write("beep", R"({"layers": [{"type": "tone", "freq": 440, "duration": 0.5}]})");
        write("hum", R"({"loop": true, "layers": [{"type": "tone", "freq": 110, "duration": 0.25}]})");
        write("dc", R"({"layers": [{"type": "tone", "wave": "square", "freq": 1, "duration": 0.2,
                        "envelope": {"attack": 0, "release": 0}}]})");
        write("hiss", R"({"loop": true, "layers": [{"type": "noise", "color": "pink", "duration": 1, "gain": 2}]})");
        // 55 Hz over one second is a whole number of periods, so the loop seam has no jump, and
        // the envelope adds no fades. Any softened edge in the fade tests therefore comes from the
        // mixer.
        write("low", R"({"loop": true, "layers": [{"type": "tone", "freq": 55, "duration": 1, "envelope": {"attack": 0, "release": 0}}]})");
        // The noise fills the last 10 ms, from 0.49 to 0.5 s, and is far louder than the hum, so a
        // mix that drops the end of a clip loses the click.
        write("click_end", R"({"layers": [{"type": "tone", "freq": 80, "duration": 0.5, "gain": 0.1},
                        {"type": "noise", "start": 0.49, "duration": 0.01, "envelope": {"attack": 0, "release": 0}}]})");
        write("blip", R"({"takes": 3, "vary": {"pitch": 0.2}, "layers": [{"type": "tone", "freq": 1000, "duration": 0.05}]})");
        // The noise bed has gain 0, so the events fall into silence and their onsets can be found
        // by level alone.
        write("birds", R"({"loop": true, "events": [{"clip": "blip", "every": [0.5, 1.5], "gain": [-6, 0]}],
                        "layers": [{"type": "noise", "duration": 1, "gain": 0}]})");
        write("rumble", R"({"loop": true, "layers": [{"type": "noise", "color": "brown", "duration": 2, "gain": 3, "filter": {"type": "lowpass", "cutoff": 150, "order": 2}}]})");
        write("call", R"({"rest": [1, 1], "layers": [{"type": "tone", "freq": 300, "duration": 0.5}]})");
        // The filter type is misspelled on purpose; the test for broken recipes expects the log to
        // quote it.
        write("broken", R"({"layers": [{"type": "tone", "freq": 440, "duration": 0.5, "filter": {"type": "lowpas"}}]})");
        start(output);
    }
    // A fresh engine on the same content and data folders, as the game's next start.
    void start(Audio::Output output = Audio::Output::Loopback) {
        // The old engine has to be gone before the new one opens the same folders. Assigning over
        // the pointer alone would construct the new engine while the old one still runs. The log
        // goes with it, so linesWith() counts from zero after each start.
        engine_.reset();
        EngineConfig config;
        config.contentDir = root_ / "content";
        config.dataDir = root_ / "data";
        engine_ = std::make_unique<Engine>(config);
        engine_->addModule(contentModule());
        engine_->log().setEchoToStderr(false);
        engine_->addModule(worldModule());
        engine_->addModule(uiModule());
        engine_->addModule(audioModule(output));
    }
    fs::path data() const { return root_ / "data"; }
    // The engine goes first so that nothing is using the folder when it is deleted. Passing an
    // error code keeps a failed delete from throwing a filesystem error out of the destructor.
    ~SoundWorld() {
        engine_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Replaces a recipe of the same name. The temporary stream closes at the end of the statement,
    // so the whole text is written out before the caller goes on.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / "content" / "sounds" / (name + ".json")) << text;
    }
    Engine& engine() { return *engine_; }
    Audio& audio() { return *engine_->subsystem<Audio>(); }
    // ASSERT_TRUE returns from the enclosing function, which is why this helper is void. It ends
    // load() alone; the calling test carries on.
    void load(const std::string& json) { ASSERT_TRUE(engine_->loadSceneFromText("Fixture", json)); }
    // Nothing is checked on the way: a scene must be loaded and hold an object of that name with
    // an AudioSource.
    AudioSource& source(std::string_view name) { return *engine_->scene()->find(name)->getComponent<AudioSource>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->step(kFrame);
    }
    // Counts lines, not occurrences: the comparison adds 0 or 1 per line, however often the text
    // stands in it.
    int linesWith(std::string_view text) const {
        int n = 0;
        for (auto& l : engine_->log().lines()) n += l.find(text) != std::string::npos;
        return n;
    }

private:
    fs::path root_;
    std::unique_ptr<Engine> engine_;
};

// There is no playOnAwake here, so the source stays silent until a test calls play() and the
// timing starts at a known frame.
const char* kOneSource = R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "beep"}]}]})";

TEST(AudioSource, IsPlayingTurnsFalseAfterTheClipLengthAndPlayRestarts) {
    SoundWorld w;
    w.load(kOneSource);
    AudioSource& s = w.source("S");
    EXPECT_FALSE(s.isPlaying());
    s.play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.clipLength(), 0.5f);
    // 20 frames are 0.33 s, well inside the 0.5 s clip.
    w.frames(20);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.playbackTime(), 20 * kFrame, 1e-4);
    s.play();  // from the beginning although it is playing
    EXPECT_EQ(s.playbackTime(), 0.0f);
    // The restart put the clock back to zero, so 29 frames (0.483 s) are still inside the clip and
    // two more (0.517 s) are past it. Exactly 30 is not tested, since rounding could put it on
    // either side of the end.
    w.frames(29);
    EXPECT_TRUE(s.isPlaying());
    w.frames(2);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(w.linesWith("sound is off: "), 0) << "headless runs mix through the loopback device";
}

TEST(AudioSource, SoundsRunOnRealTimeWhileTheGameIsPaused) {
    SoundWorld w;
    w.load(kOneSource);
    w.engine().setTimeScale(0);
    w.source("S").play();
    // 31 frames are 0.517 s of real time, just past the 0.5 s clip. With a time scale of 0, a
    // sound that followed game time would still be at its beginning.
    w.frames(31);
    EXPECT_FALSE(w.source("S").isPlaying());
}

TEST(AudioSource, LoopStopPauseAndPitch) {
    SoundWorld w;
    w.load(R"({"objects": [
        {"name": "Loop", "components": [{"class": "AudioSource", "clip": "hum", "loop": true, "playOnAwake": true}]},
        {"name": "Fast", "components": [{"class": "AudioSource", "clip": "beep", "pitch": 2}]}]})");
    AudioSource& loop = w.source("Loop");
    EXPECT_TRUE(loop.isPlaying()) << "playOnAwake plays at creation";
    // 60 frames take the 0.25 s clip round four times, so a position below 0.25 afterwards shows
    // that playbackTime() wraps with the loop instead of adding up.
    w.frames(60);
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_LT(loop.playbackTime(), 0.25f);
    loop.pause();
    float held = loop.playbackTime();
    w.frames(10);
    EXPECT_FALSE(loop.isPlaying());
    EXPECT_EQ(loop.playbackTime(), held);
    loop.unPause();
    w.frames(1);
    EXPECT_TRUE(loop.isPlaying());
    loop.stop();
    EXPECT_FALSE(loop.isPlaying());
    // Asked again after a step, because an update that restarts looping sources would show up here
    // and not right after stop().
    w.frames(1);
    EXPECT_FALSE(loop.isPlaying());

    AudioSource& fast = w.source("Fast");
    fast.play();
    // 16 frames are 0.267 s, in which pitch 2 gets through 0.533 s of the clip.
    w.frames(16);
    EXPECT_FALSE(fast.isPlaying()) << "pitch 2 plays a 0.5 s clip in 0.25 s";
}

TEST(AudioSource, MissingOrBrokenRecipeLogsOnceAndStaysSilent) {
    SoundWorld w;
    w.load(R"({"objects": [
        {"name": "A", "components": [{"class": "AudioSource", "clip": "broken"}]},
        {"name": "B", "components": [{"class": "AudioSource", "clip": "broken"}]},
        {"name": "C", "components": [{"class": "AudioSource", "clip": "nothing_here"}]}]})");
    // A and B share one broken recipe and each source plays twice, so there are four attempts on
    // "broken" and two on "nothing_here". Each recipe must still be reported in a single line.
    for (auto* name : {"A", "B", "C"}) {
        w.source(name).play();
        w.source(name).play();
        EXPECT_FALSE(w.source(name).isPlaying()) << name;
    }
    w.frames(2);
    EXPECT_EQ(w.linesWith("broken.json: layers[0].filter.type: unknown value 'lowpas'"), 1);
    EXPECT_EQ(w.linesWith("nothing_here.json: no such sound recipe"), 1);
}

// Left and right loudness of what the loopback device rendered over `frames` frames.
struct Heard {
    SoundMeasure left, right;
    std::vector<float> pcm;
};
// Steps the engine while it listens, so the sources move on by `frames` as well, and a test has to
// count those frames in its timing.
Heard listen(SoundWorld& w, int frames) {
    Heard h;
    // n counts sample frames and the buffer interleaves left and right, hence 2 * n floats.
    w.audio().setMixSink([&](const float* p, int n) { h.pcm.insert(h.pcm.end(), p, p + 2 * n); });
    w.frames(frames);
    // The sink holds a reference to the local h, so it must be taken out before this function
    // returns.
    w.audio().setMixSink(nullptr);
    h.left = measureChannel(h.pcm, 2, 0, SoundClip::kSampleRate);
    h.right = measureChannel(h.pcm, 2, 1, SoundClip::kSampleRate);
    return h;
}

TEST(AudioSource, SpatialSoundFallsOffWithDistancePansSoftlyAndDullsBehind) {
    struct Case {
        const char* name;
        const char* position;
        float reach;
    } cases[] = {{"near", "[0, 0, 1]", 200},   {"twice", "[0, 0, 2]", 200}, {"sixteen", "[0, 0, 16]", 200},
                 {"far", "[0, 0, 96]", 200},   {"beyond", "[0, 0, 30]", 21}, {"right", "[5, 0, 0]", 21},
                 {"behind", "[0, 0, -0.5]", 21}};
    // Each position gets a world of its own, so no sound from one case is left in the next one's
    // recording.
    std::map<std::string, Heard> heard;
    for (auto& c : cases) {
        SoundWorld w;
        w.load(std::string(R"({"objects": [
            {"name": "Ears", "components": [{"class": "AudioListener"}]},
            {"name": "S", "position": )") + c.position + R"(, "components": [{"class": "AudioSource", "clip": "hiss",
              "spatial": true, "minDistance": 1, "maxDistance": )" + std::to_string(c.reach) + R"(, "loop": true, "playOnAwake": true}]}]})");
        heard[c.name] = listen(w, 30);
    }
    // The louder ear stands for the whole sound, so panning to one side does not read as distance.
    auto db = [](const Heard& h) { return std::max(h.left.loudness, h.right.loudness); };
    // Inverse distance, as in the open: -6 dB for every doubling; silence past the reach.
    EXPECT_NEAR(db(heard["twice"]) - db(heard["near"]), -6.0, 1.0);
    // 16 is four doublings of the minimum distance 1, and 20 * log10(1/16) is about -24.1 dB.
    EXPECT_NEAR(db(heard["sixteen"]) - db(heard["near"]), -24.0, 1.5);
    // The source stands at 30 with a reach of 21.
    EXPECT_LT(db(heard["beyond"]), -100);
    // To the right: the right ear is louder, the left one still hears it.
    EXPECT_GT(heard["right"].right.loudness - heard["right"].left.loudness, 3.0);
    // The upper bound on the panning: the far ear may be at most 20 dB below the near one.
    EXPECT_GT(heard["right"].left.loudness, heard["right"].right.loudness - 20);
    // Behind: about as loud, but duller than ahead (less energy in sample-to-sample change);
    // far off the air has taken treble too.
    auto brightness = [](const Heard& h) {
        // The energy of the change between neighbouring left samples, divided by the energy of the
        // samples themselves. Scaling the sound by k scales both sums by k squared, so loudness
        // drops out and treble remains. It starts at 2 because it looks back one stereo frame, and
        // it needs a recording that isn't silent.
        double all = 0, change = 0;
        for (std::size_t i = 2; i < h.pcm.size(); i += 2) {
            all += double(h.pcm[i]) * h.pcm[i];
            change += std::pow(double(h.pcm[i]) - h.pcm[i - 2], 2.0);
        }
        return change / all;
    };
    EXPECT_NEAR(db(heard["behind"]), db(heard["near"]), 6.0);
    EXPECT_LT(brightness(heard["behind"]), 0.8 * brightness(heard["near"]));
    // Both sources are straight ahead with the same reach, so distance is what differs between
    // them.
    EXPECT_LT(brightness(heard["far"]), 0.8 * brightness(heard["twice"]));
}

TEST(AudioSource, WithoutASourceRadiusTheFarEarStillHearsASoundAtTheSide) {
    // The browser's OpenAL has no source radius: its equal-power panner alone would put a
    // sound at the side in one ear. The sound is moved toward the middle instead.
    SoundWorld w;
    // Set before the scene loads, because the source plays on awake and should start under this
    // setting.
    w.audio().setSourceRadius(false);
    w.load(R"({"objects": [{"name": "Ears", "components": [{"class": "AudioListener"}]},
        {"name": "S", "position": [5, 0, 0], "components": [{"class": "AudioSource", "clip": "hiss",
          "spatial": true, "minDistance": 1, "maxDistance": 40, "loop": true, "playOnAwake": true}]}]})");
    // The first third of a second is left out of the measurement.
    w.frames(20);
    Heard h = listen(w, 30);
    // The two bounds belong together: more than 3 dB keeps the direction audible, less than 20 dB
    // keeps the sound out of a single ear.
    EXPECT_GT(h.right.loudness - h.left.loudness, 3.0) << "still to the right";
    EXPECT_LT(h.right.loudness - h.left.loudness, 20.0) << "and heard by the left ear (alone it would be 90 dB down)";
}

TEST(Mixer, TheLoopbackMixIsTheSameEveryRun) {
    // A whole new engine for each run, so nothing carries over. The scene mixes noise, panning and
    // a resampled pitch.
    auto run = [] {
        SoundWorld w;
        w.load(R"({"objects": [
            {"name": "Ears", "components": [{"class": "AudioListener"}]},
            {"name": "A", "position": [3, 0, 4], "components": [{"class": "AudioSource", "clip": "hiss", "spatial": true, "playOnAwake": true}]},
            {"name": "B", "components": [{"class": "AudioSource", "clip": "beep", "playOnAwake": true, "pitch": 1.3}]}]})");
        return listen(w, 40).pcm;
    };
    auto a = run(), b = run();
    // Two channels, 40 steps, 735 sample frames per step.
    ASSERT_EQ(a.size(), std::size_t(2 * 40 * 735));
    // Compared bit for bit, with no tolerance: one differing sample fails it.
    EXPECT_EQ(a, b);
    // Two silent recordings would be equal too, so the mix also has to contain sound.
    EXPECT_GT(measureSound(a, SoundClip::kSampleRate).peak, 0.05f);
}

// The largest step between neighbouring samples of one channel: a cut shows as a jump.
float largestStep(const std::vector<float>& pcm) {
    float step = 0;
    // Steps by two to stay on the left channel of the interleaved buffer; comparing neighbours in
    // memory would measure left against right.
    for (std::size_t i = 2; i < pcm.size(); i += 2) step = std::max(step, std::abs(pcm[i] - pcm[i - 2]));
    return step;
}

TEST(Mixer, StopsAndRestartsFadeInAFewMilliseconds) {
    SoundWorld w;
    w.load(R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "low", "loop": true}]}]})");
    AudioSource& s = w.source("S");
    s.play();
    Heard before = listen(w, 10);
    // The yardstick for the checks below: the steepest move the wave makes by itself. At 55 Hz
    // that is about 2 * pi * 55 / 44100, or 0.8 percent of its height per sample, while a cut can
    // jump by most of the height.
    float smooth = largestStep(before.pcm);
    // A silent recording would make the yardstick zero and the comparisons meaningless, so the
    // test ends here in that case.
    ASSERT_GT(before.left.peak, 0.2f);
    s.stop();
    // isPlaying() turns false at once, although the fade is still to be rendered in the frames
    // that follow.
    EXPECT_FALSE(s.isPlaying());
    Heard stop = listen(w, 2);
    s.play();
    w.frames(5);
    s.play();  // a restart while it plays
    Heard restart = listen(w, 3);
    // A 55 Hz wave moves little per sample; a cut would jump by most of its height.
    EXPECT_LT(largestStep(stop.pcm), 2 * smooth);
    EXPECT_LT(largestStep(restart.pcm), 2 * smooth);
    // The fade is there (sound right after the stop) and short (silence after ~6 ms).
    auto level = [&](std::size_t from, std::size_t to) {
        // from and to are in sample frames; doubling them covers both channels.
        float p = 0;
        for (std::size_t i = 2 * from; i < 2 * to; ++i) p = std::max(p, std::abs(stop.pcm[i]));
        return p;
    };
    EXPECT_GT(level(0, 32), 0.1f);
    // 400 sample frames are 9 ms, and 1470 is the end of the two recorded steps. The level must be
    // exactly zero, not merely low.
    EXPECT_EQ(level(400, 1470), 0.0f);
}

TEST(Mixer, LoopsFadeInAtTheirStartAndWhenTheyResume) {
    SoundWorld w;
    w.load(R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "rumble", "loop": true, "playOnAwake": true}]}]})");
    // Listens from the very first frame, because the start of the loop is what is being examined.
    Heard start = listen(w, 2);
    w.frames(40);
    // Taken well after the start so that no fade is in it: this shows how fast the rumble moves by
    // itself.
    Heard running = listen(w, 30);
    ASSERT_GT(running.left.peak, 0.05f);
    w.source("S").pause();
    // 50 ms of pause, so that the sound has faded out and the resume really starts from silence.
    w.frames(3);
    w.source("S").unPause();
    Heard resume = listen(w, 2);
    // A cut into a slow rumble jumps by much more than the rumble ever moves per sample.
    const float smooth = largestStep(running.pcm);
    EXPECT_LT(largestStep(start.pcm), 1.5f * smooth);
    EXPECT_LT(largestStep(resume.pcm), 1.5f * smooth);
    EXPECT_GT(measureSound(resume.pcm, SoundClip::kSampleRate).peak, 0.0f) << "it does resume";
}

TEST(AudioSource, ACallRestsAfterItsBoutAndAReplayWaitsForTheRest) {
    SoundWorld w;
    w.load(R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "call"}]}]})");
    AudioSource& s = w.source("S");
    // The bout is 0.5 s of tone and 1 s of rest, 90 frames together, and the source counts as
    // playing until the rest is over.
    s.play();
    w.frames(45);  // 0.75 s: the tone is over, the rest is not
    EXPECT_TRUE(s.isPlaying());
    // Covers 0.75 s to 1.25 s, which lies wholly within the rest.
    Heard rest = listen(w, 30);
    EXPECT_LT(rest.left.loudness, -100) << "the rest is silent";
    w.frames(30);  // 1.75 s: the rest is over too
    EXPECT_FALSE(s.isPlaying());
    s.play();
    // Stopped right after starting, with the full bout and rest still ahead of it.
    s.stop();
    EXPECT_FALSE(s.isPlaying()) << "a stop ends the rest as well";
}

TEST(AudioSource, ACategoryCarriesItsSoundsFartherAndHillsSoftenThem) {
    auto heardAt = [](const char* clip, float z, bool hill) {
        SoundWorld w;
        // data() is the "data" folder below the world's root, so its parent leads back to the
        // content folder.
        std::ofstream(w.data().parent_path() / "content" / "sounds" / "mix.json")
            << R"({"categories": {"call": {"gain": 0, "reach": 300}, "step": {"gain": 0}}})";
        w.write("roar", R"({"category": "call", "loop": true, "layers": [{"type": "noise", "color": "pink", "duration": 1}]})");
        w.write("scuff", R"({"category": "step", "loop": true, "layers": [{"type": "noise", "color": "pink", "duration": 1}]})");
        // The constructor already started an engine before the mix table and these recipes
        // existed; this one starts with them in place.
        w.start();
        // Has to come after start(), which replaces the engine and with it the Audio object. The
        // occluder reports full cover between any two points.
        if (hill) w.audio().setOccluder([](vec3, vec3) { return 1.0f; });
        w.load(std::string(R"({"objects": [{"name": "Ears", "components": [{"class": "AudioListener"}]},
            {"name": "S", "position": [0, 0, )") + std::to_string(z) + R"(], "components": [{"class": "AudioSource", "clip": ")" + clip +
               R"(", "spatial": true, "minDistance": 3, "maxDistance": 40, "loop": true, "playOnAwake": true}]}]})");
        w.frames(20);
        return listen(w, 30).left.loudness;
    };
    // The source's maxDistance is 40 in both cases. At 150 the roar is heard through its
    // category's reach of 300, while the "step" category sets no reach.
    EXPECT_GT(heardAt("roar", 150, false), -80) << "a call is heard past its source's own distance";
    EXPECT_LT(heardAt("scuff", 150, false), -100) << "a footfall is not";
    // From 75 to 150 is one doubling, so about -6 dB: the wider reach keeps the usual falloff.
    EXPECT_NEAR(heardAt("roar", 150, false) - heardAt("roar", 75, false), -6, 1.5);
    EXPECT_NEAR(heardAt("roar", 30, true) - heardAt("roar", 30, false), -6, 2.5) << "behind a hill";
}

TEST(Mixer, AOneShotPlaysToItsLastSample) {
    SoundWorld w;
    w.load(R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "click_end"}]}]})");
    AudioSource& s = w.source("S");
    s.play();
    // One second, twice the length of the clip, so a late ending is recorded too.
    Heard h = listen(w, 60);
    // The clip is 0.5 s of a low hum that ends on a loud click: both ends are heard.
    std::size_t first = 0, last = 0;
    // Finds the first and last audible samples of the left channel; `first` uses 0 to mean not
    // found yet.
    for (std::size_t i = 0; i < h.pcm.size() / 2; ++i)
        if (std::abs(h.pcm[2 * i]) > 1e-4f) {
            if (!first) first = i;
            last = i;
        }
    // 22050 samples, give or take 80, which is under 2 ms.
    EXPECT_NEAR(double(last - first), 0.5 * SoundClip::kSampleRate, 80);
    float endPeak = 0;
    // The last 200 samples are about 4.5 ms, inside the 10 ms click. The hum layer has a gain of
    // 0.1, so a peak above 0.2 points to the click.
    for (std::size_t i = last - 200; i <= last; ++i) endPeak = std::max(endPeak, std::abs(h.pcm[2 * i]));
    EXPECT_GT(endPeak, 0.2f);
    EXPECT_FALSE(s.isPlaying());
}

TEST(Mixer, BusVolumesScaleWhatIsHeard) {
    SoundWorld w;
    w.load(R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "hiss", "loop": true, "playOnAwake": true}]}]})");
    float full = listen(w, 20).left.loudness;
    w.audio().setBusVolume(AudioBus::Effects, 0.5f);
    // One step for the new volume to take hold before the measurement. The music change below goes
    // without one, as it should alter nothing here.
    w.frames(1);
    float half = listen(w, 20).left.loudness;
    w.audio().setBusVolume(AudioBus::Music, 0.0f);
    float musicOff = listen(w, 20).left.loudness;
    w.audio().setBusVolume(AudioBus::Master, 0.0f);
    w.frames(1);
    float masterOff = listen(w, 20).left.loudness;
    // Half the amplitude is 20 * log10(0.5), about -6 dB.
    EXPECT_NEAR(half - full, -6.0, 0.5);
    EXPECT_NEAR(musicOff, half, 0.5) << "effects are not on the music bus";
    EXPECT_LT(masterOff, -100);
    EXPECT_EQ(w.audio().busVolume(AudioBus::Effects), 0.5f);
}

TEST(Mixer, AmbienceEventsFallAtRandomIntervalsAndStopWithTheirSource) {
    SoundWorld w;
    w.load(R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "birds", "loop": true, "playOnAwake": true}]}]})");
    // 20 seconds. Gaps of 0.5 to 1.5 s give between 13 and 40 events in that time, which is where
    // the bounds on the count below come from.
    Heard h = listen(w, 20 * 60);
    // Onsets: the level rises out of silence, at least 0.1 s after the last one.
    std::vector<double> onsets;
    float envelope = 0;
    for (std::size_t i = 0; i < h.pcm.size() / 2; ++i) {
        float before = envelope;
        // Jumps up with a peak at once and sinks by a thousandth per sample, taking about 0.1 s
        // from 1 to 0.01. That bridges the zero crossings of the 1000 Hz blip, which would
        // otherwise each look like a new onset.
        envelope = std::max(std::abs(h.pcm[2 * i]), envelope * 0.999f);
        double t = double(i) / SoundClip::kSampleRate;
        // An onset is the envelope crossing 0.01 upwards. The 0.1 s guard is twice the length of a
        // blip, so one event is not counted twice.
        if (before < 0.01f && envelope >= 0.01f && (onsets.empty() || t - onsets.back() > 0.1)) onsets.push_back(t);
    }
    ASSERT_GE(onsets.size(), 12u);
    EXPECT_LE(onsets.size(), 40u);
    double shortest = 1e9, longest = 0;
    for (std::size_t i = 1; i < onsets.size(); ++i) {
        shortest = std::min(shortest, onsets[i] - onsets[i - 1]);
        longest = std::max(longest, onsets[i] - onsets[i - 1]);
    }
    // The range allows gaps to differ by up to 1 s; a spread above 0.4 s rules out a fixed rhythm.
    EXPECT_GT(longest - shortest, 0.4) << "the gaps are not one fixed loop";
    // The longest allowed gap is 1.5 s; the rest is slack for finding the onset.
    EXPECT_LE(longest, 1.6);
    // Stopping the ambience fades the events that are still sounding.
    w.source("S").stop();
    Heard after = listen(w, 60);
    float late = 0;
    // Skips 400 sample frames, about 9 ms, for the fade. The rest of the second must be exactly
    // silent, which also means that no new event starts after the stop.
    for (std::size_t i = 2 * 400; i < after.pcm.size(); ++i) late = std::max(late, std::abs(after.pcm[i]));
    EXPECT_EQ(late, 0.0f);
}

TEST(AudioSource, TheLevelsSpaceSetsTheEcho) {
    SoundWorld w;
    w.write("mix", R"({"categories": {"weapon": {}}, "spaces": {
        "plains": {"echoes": [{"delay": 1.5, "gain": -12}], "tail": 1},
        "forest": {"echoes": [{"delay": 0.2, "gain": -12}], "tail": 0.5}}})");
    w.write("shot", R"({"category": "weapon", "echo": true, "layers": [{"type": "noise", "duration": 0.1}]})");
    // Loads a fresh scene with the given settings, plays the shot there and returns the length of
    // the clip it got, echo included.
    auto lengthIn = [&](const std::string& settings) {
        w.load(R"({"settings": )" + settings + R"(, "objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "shot"}]}]})");
        w.frames(1);
        w.source("S").play();
        return w.source("S").clipLength();
    };
    // The echo lasts as long as its space: the last echo (spread over a stretch of time) and
    // the tail, cut where it has faded.
    const float forest = lengthIn(R"({"sound": {"space": "forest"}})");
    // Shot 0.1 s, echo delay 0.2 s and at least part of the tail. The upper bound lets the echo
    // spread to twice its delay and adds the full 0.5 s tail, so the length lies between 0.5 and
    // 1.01 s.
    EXPECT_GT(forest, 0.1 + 0.2 + 0.2);
    EXPECT_LT(forest, 0.1 + 0.2 * 2 + 0.5 + 0.01);
    const float plains = lengthIn("{}");
    EXPECT_GT(plains, 0.1 + 1.5 + 0.3) << "open plains when a level says nothing";
    EXPECT_LT(plains, 0.1 + 1.5 * 2 + 1 + 0.01);
    // Two different fallbacks: a level without a setting gets plains, one with an unknown name
    // gets the first space listed. That is forest, although the table above writes plains first,
    // since the JSON library keeps object keys sorted.
    EXPECT_FLOAT_EQ(lengthIn(R"({"sound": {"space": "cave"}})"), forest) << "the first space listed";
    EXPECT_EQ(w.linesWith("settings.sound.space: unknown space 'cave' (expected one of forest, plains)"), 1);
}

// A folder that cannot be opened gives an empty list, because the error goes into ec instead of
// being thrown. The order of the files is unspecified.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) files.push_back(e.path());
    return files;
}

TEST(SoundCache, ANextStartGetsTheSameSamplesAndADamagedFileIsRenderedAgain) {
    SoundWorld w;
    w.write("mix", R"({"categories": {"weapon": {}}, "spaces": {"plains": {"echoes": [{"delay": 0.3, "gain": -12}]}}})");
    w.write("shot", R"({"category": "weapon", "echo": true, "takes": 2, "layers": [{"type": "noise", "duration": 0.1}]})");
    // Asking for the clip makes the engine render it or read it from the cache. The takes are
    // copied out so that they outlive the engine, which the next start() destroys. A clip that
    // cannot be had gives an empty list.
    auto takesOf = [&](const char* name) {
        auto clip = w.audio().clip(name);
        std::vector<std::vector<float>> takes;
        if (clip)
            for (int t = 0; t < clip->takeCount(); ++t) takes.push_back(clip->take(t));
        return takes;
    };
    const auto blip = takesOf("blip"), shot = takesOf("shot");
    ASSERT_EQ(blip.size(), 3u);
    ASSERT_EQ(shot.size(), 2u);
    const fs::path cache = w.data() / "soundcache";
    // All takes of a clip share one file: five takes here, two files.
    ASSERT_EQ(filesIn(cache).size(), 2u) << "one file per rendered clip";

    // The clips held in memory go with the old engine, so what the new one reuses must come from
    // the data folder.
    w.start();
    EXPECT_EQ(takesOf("blip"), blip);
    EXPECT_EQ(takesOf("shot"), shot);
    EXPECT_EQ(filesIn(cache).size(), 2u) << "read back, not written again";

    // A crash part-way through a write, a byte flipped on disk, a file that is something else.
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
        const char* logged;
    };
    // Each kind of damage must be caught by a different check. Flipping one bit leaves the size as
    // it was, so the checksum has to find it.
    const Damage damages[] = {
        {"emptied", [](std::string& d) { d.clear(); }, "not a sound cache file"},
        {"cut short", [](std::string& d) { d.resize(d.size() / 2); }, "damaged (wrong size)"},
        {"a sample changed", [](std::string& d) { d[d.size() / 2] ^= 0x40; }, "damaged (checksum)"},
    };
    for (const Damage& damage : damages) {
        for (const fs::path& f : filesIn(cache)) {
            std::ifstream in(f, std::ios::binary);
            std::string data(std::istreambuf_iterator<char>(in), {});
            // Closed before the same file is opened again for writing.
            in.close();
            damage.apply(data);
            std::ofstream(f, std::ios::binary | std::ios::trunc) << data;
        }
        w.start();
        EXPECT_EQ(takesOf("blip"), blip) << damage.what;
        EXPECT_EQ(takesOf("shot"), shot) << damage.what;
        // One line for each of the two damaged files; the log is new since the start above.
        EXPECT_EQ(w.linesWith(damage.logged), 2) << damage.what;
        // A second start without new damage: any complaint now would mean that the bad file had
        // been left in place.
        w.start();
        takesOf("blip");
        takesOf("shot");
        EXPECT_EQ(w.linesWith("soundcache"), 0) << damage.what << ": the render replaced the damaged file";
    }

    // What a clip sounds like follows its recipe and the mix table, never an older cache.
    w.write("blip", R"({"takes": 3, "vary": {"pitch": 0.2}, "layers": [{"type": "tone", "freq": 1000, "duration": 0.08}]})");
    w.write("mix", R"({"categories": {"weapon": {}}, "spaces": {"plains": {"echoes": [{"delay": 0.6, "gain": -12}]}}})");
    w.start();
    auto blip2 = takesOf("blip"), shot2 = takesOf("shot");
    ASSERT_EQ(blip2.size(), 3u);
    ASSERT_EQ(shot2.size(), 2u);
    EXPECT_GT(blip2[0].size(), blip[0].size());
    EXPECT_GT(shot2[0].size(), shot[0].size()) << "the longer echo of the new mix table";
}

TEST(Mixer, WithoutAnOutputTheGameIsSilentButTimed) {
    SoundWorld w(Audio::Output::Silent);
    w.load(kOneSource);
    AudioSource& s = w.source("S");
    s.play();
    // The same 29 and 31 frames around the end of the 0.5 s clip as with the loopback device:
    // timing must not depend on an output.
    w.frames(29);
    EXPECT_TRUE(s.isPlaying());
    w.frames(2);
    EXPECT_FALSE(s.isPlaying());
    // Filled with ones so that a zero afterwards proves mix() wrote silence and did not just leave
    // the buffer alone. 64 floats are 32 stereo frames.
    std::vector<float> out(64, 1.0f);
    w.audio().mix(out.data(), 32);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(w.linesWith("sound is off: "), 1);
}

// ---------------------------------------------------------------- recipes

std::shared_ptr<SoundClip> render(const std::string& text, std::string* errorOut = nullptr) {
    // Returns null for a recipe that is refused, with the reason in errorOut when the caller
    // passes one. The text must be valid JSON, since parse() throws otherwise.
    std::string error;
    auto clip = renderSoundRecipe(nlohmann::json::parse(text), "test.json", error);
    if (errorOut) *errorOut = error;
    return clip;
}

TEST(Recipe, RendersTheSameSamplesEveryTime) {
    const char* text = R"({"layers": [
        {"type": "noise", "color": "pink", "duration": 0.3, "filter": {"type": "bandpass", "low": 300, "high": 2000}, "distortion": 3},
        {"type": "tone", "wave": "saw", "freq": 200, "freqEnd": 50, "duration": 0.2, "envelope": {"attack": 0.01, "exp": 0.05},
         "repeat": {"count": 3, "spacing": 0.1, "gainStep": 0.5}}]})";
    auto a = render(text), b = render(text);
    ASSERT_TRUE(a && b);
    // Exact equality, so the noise has to come from a repeatable sequence.
    EXPECT_EQ(a->samples, b->samples);
    float peak = 0;
    for (float s : a->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
}

TEST(Recipe, LengthFollowsTheRecipe) {
    // The expected lengths follow from the layers: a start of 0.2 plus 0.5 s gives 0.7, and three
    // repeats 0.25 s apart end at 2 * 0.25 + 0.1 = 0.6. An explicit length of 2 wins over a
    // shorter layer.
    struct Case {
        const char* text;
        float seconds;
    } cases[] = {
        {R"({"layers": [{"type": "tone", "freq": 100, "duration": 0.5}]})", 0.5f},
        {R"({"layers": [{"type": "tone", "freq": 100, "start": 0.2, "duration": 0.5}]})", 0.7f},
        {R"({"length": 2, "layers": [{"type": "noise", "duration": 0.5}]})", 2.0f},
        {R"({"layers": [{"type": "noise", "duration": 0.1, "repeat": {"count": 3, "spacing": 0.25}}]})", 0.6f},
        {R"({"loop": true, "layers": [{"type": "noise", "color": "brown", "duration": 3}]})", 3.0f},
    };
    for (auto& c : cases) {
        auto clip = render(c.text);
        ASSERT_TRUE(clip) << c.text;
        // Rounded, not truncated: a float such as 0.7 is not exact, and its product with the
        // sample rate could land just below the whole number.
        EXPECT_EQ(clip->samples.size(), std::size_t(std::lround(c.seconds * SoundClip::kSampleRate))) << c.text;
    }
}

TEST(Recipe, BrokenRecipesNameTheFileAndThePlace) {
    // Each recipe has one mistake, and the message must give the file and the path down to the
    // faulty key, with indexes for list entries. A filter given as a list is named filter[0], a
    // single one plain filter.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"([1, 2])", "test.json: a recipe is an object"},
        {R"({"gain": 1})", "test.json: layers: missing"},
        {R"({"layers": [{"type": "tone", "duration": 1}]})", "test.json: layers[0].freq: missing"},
        {R"({"layers": [{"type": "noise", "duration": 1}, {"type": "tone", "wave": "saww", "freq": 1, "duration": 1}]})",
         "test.json: layers[1].wave: unknown value 'saww'"},
        {R"({"layers": [{"type": "noise", "duration": -1}]})", "test.json: layers[0].duration: value -1 is outside"},
        {R"({"layers": [{"type": "noise", "duration": 1, "filter": [{"type": "bandpass", "low": 900, "high": 100}]}]})",
         "test.json: layers[0].filter[0]: bandpass needs low below high"},
        {R"({"layers": [{"type": "noise", "duration": 1, "repeat": {"count": 1000, "spacing": 600}}]})",
         "test.json: layers: the layers run past 600 seconds"},
        {R"({"layers": [{"type": "noise", "duration": 1, "envelope": {"sustain": "loud"}}]})",
         "test.json: layers[0].envelope.sustain: expected a number"},
        {R"({"events": [{"every": [1, 2]}], "layers": [{"type": "noise", "duration": 1}]})", "test.json: events[0].clip: missing"},
        {R"({"events": [{"clip": "bird", "every": [3, 1]}], "layers": [{"type": "noise", "duration": 1}]})",
         "test.json: events[0].every: expected lowest <= highest"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(render(c.text, &error)) << c.text;
        // Looks for a part of the error, so the message may go on, for example with the permitted
        // range.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Recipe, ShippedSoundsRender) {
    const char* names[] = {"gunshot", "reload", "empty_click", "footstep_grass", "boar_grunt", "boar_hit", "lion_roar",
                           "bear_roar", "wolf_howl", "elephant_trumpet", "rhino_snort", "animal_hit", "birds_ambience",
                           "wind_ambience", "button_click", "door_open", "warning", "heartbeat",
                           "level_complete_jingle", "game_over_sting"};
    for (auto* name : names) {
        std::ifstream in(fs::path(WS_CONTENT_DIR) / "sounds" / (std::string(name) + ".json"));
        ASSERT_TRUE(in) << name;
        std::string error;
        // The name without ".json" is passed as the file name, so a refusal shows which sound it
        // was.
        auto clip = renderSoundRecipe(nlohmann::json::parse(in), name, error);
        ASSERT_TRUE(clip) << error;
        float peak = 0;
        for (float s : clip->samples) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.05f) << name;
        EXPECT_GT(clip->seconds(), 0.02f) << name;
        bool ambience = std::string(name).find("ambience") != std::string::npos;
        // Checked both ways: the two ambiences must be loopable and the other sounds must not be.
        EXPECT_EQ(clip->loopable, ambience) << name;
    }
}

}  // namespace
}  // namespace ws
