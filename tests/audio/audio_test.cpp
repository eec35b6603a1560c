// Sound sources, the mixer and recipes, on the real engine run headless.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

// An engine with sound only, over a content folder of inline recipes.
class SoundWorld {
public:
    SoundWorld() {
        static int counter = 0;
        root_ = fs::temp_directory_path() / ("ws-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root_ / "content" / "sounds");
        write("beep", R"({"layers": [{"type": "tone", "freq": 440, "duration": 0.5}]})");
        write("hum", R"({"loop": true, "layers": [{"type": "tone", "freq": 110, "duration": 0.25}]})");
        write("dc", R"({"layers": [{"type": "tone", "wave": "square", "freq": 1, "duration": 0.2,
                        "envelope": {"attack": 0, "release": 0}}]})");
        write("broken", R"({"layers": [{"type": "tone", "freq": 440, "duration": 0.5, "filter": {"type": "lowpas"}}]})");
        EngineConfig config;
        config.contentDir = root_ / "content";
        config.dataDir = root_ / "data";
        engine_ = std::make_unique<Engine>(config);
        engine_->log().setEchoToStderr(false);
        registerCoreComponents(engine_->registry());
        installAudio(*engine_, false);
    }
    ~SoundWorld() {
        engine_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / "content" / "sounds" / (name + ".json")) << text;
    }
    Engine& engine() { return *engine_; }
    Audio& audio() { return *engine_->subsystem<Audio>(); }
    void load(const std::string& json) { ASSERT_TRUE(engine_->loadSceneFromText("Fixture", json)); }
    AudioSource& source(std::string_view name) { return *engine_->scene()->find(name)->getComponent<AudioSource>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->step(kFrame);
    }
    int linesWith(std::string_view text) const {
        int n = 0;
        for (auto& l : engine_->log().lines()) n += l.find(text) != std::string::npos;
        return n;
    }

private:
    fs::path root_;
    std::unique_ptr<Engine> engine_;
};

const char* kOneSource = R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "beep"}]}]})";

TEST(AudioSource, IsPlayingTurnsFalseAfterTheClipLengthAndPlayRestarts) {
    SoundWorld w;
    w.load(kOneSource);
    AudioSource& s = w.source("S");
    EXPECT_FALSE(s.isPlaying());
    s.play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.clipLength(), 0.5f);
    w.frames(20);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.playbackTime(), 20 * kFrame, 1e-4);
    s.play();  // from the beginning although it is playing
    EXPECT_EQ(s.playbackTime(), 0.0f);
    w.frames(29);
    EXPECT_TRUE(s.isPlaying());
    w.frames(2);
    EXPECT_FALSE(s.isPlaying());
    // One line for the whole run, at set-up.
    EXPECT_EQ(w.linesWith("sound is off: "), 1);
}

TEST(AudioSource, SoundsRunOnRealTimeWhileTheGameIsPaused) {
    SoundWorld w;
    w.load(kOneSource);
    w.engine().setTimeScale(0);
    w.source("S").play();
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
    w.frames(1);
    EXPECT_FALSE(loop.isPlaying());

    AudioSource& fast = w.source("Fast");
    fast.play();
    w.frames(16);
    EXPECT_FALSE(fast.isPlaying()) << "pitch 2 plays a 0.5 s clip in 0.25 s";
}

TEST(AudioSource, MissingOrBrokenRecipeLogsOnceAndStaysSilent) {
    SoundWorld w;
    w.load(R"({"objects": [
        {"name": "A", "components": [{"class": "AudioSource", "clip": "broken"}]},
        {"name": "B", "components": [{"class": "AudioSource", "clip": "broken"}]},
        {"name": "C", "components": [{"class": "AudioSource", "clip": "nothing_here"}]}]})");
    for (auto* name : {"A", "B", "C"}) {
        w.source(name).play();
        w.source(name).play();
        EXPECT_FALSE(w.source(name).isPlaying()) << name;
    }
    w.frames(2);
    EXPECT_EQ(w.linesWith("broken.json: layers[0].filter.type: unknown value 'lowpas'"), 1);
    EXPECT_EQ(w.linesWith("nothing_here.json: no such sound recipe"), 1);
}

TEST(AudioSource, SpatialGainFallsOffWithDistanceAndPans) {
    SoundWorld w;
    w.load(R"({"objects": [
        {"name": "Ears", "components": [{"class": "AudioListener"}]},
        {"name": "Near", "position": [0, 0, 0.5], "components": [{"class": "AudioSource", "clip": "beep", "spatial": true, "minDistance": 1, "maxDistance": 21}]},
        {"name": "Mid", "position": [0, 0, 11], "components": [{"class": "AudioSource", "clip": "beep", "spatial": true, "minDistance": 1, "maxDistance": 21}]},
        {"name": "Far", "position": [0, 0, 30], "components": [{"class": "AudioSource", "clip": "beep", "spatial": true, "minDistance": 1, "maxDistance": 21}]},
        {"name": "Right", "position": [5, 0, 0], "components": [{"class": "AudioSource", "clip": "beep", "spatial": true, "minDistance": 1, "maxDistance": 21, "volume": 0.5}]},
        {"name": "Flat", "position": [50, 0, 0], "components": [{"class": "AudioSource", "clip": "beep", "volume": 0.5}]}]})");
    w.frames(1);
    struct Case {
        const char* name;
        float left, right;
    } cases[] = {
        {"Near", 1, 1}, {"Mid", 0.5f, 0.5f}, {"Far", 0, 0}, {"Right", 0, 0.4f}, {"Flat", 0.5f, 0.5f},
    };
    for (auto& c : cases) {
        vec2 g = w.source(c.name).outputGains();
        EXPECT_NEAR(g.x, c.left, 1e-4) << c.name;
        EXPECT_NEAR(g.y, c.right, 1e-4) << c.name;
    }
}

TEST(Mixer, OutputsTheClipTimesItsGainsAndRewindsOnPlay) {
    SoundWorld w;
    w.load(R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "dc", "volume": 0.5}]}]})");
    AudioSource& s = w.source("S");
    std::vector<float> out(2 * 64);
    w.audio().mix(out.data(), 64);
    EXPECT_EQ(out[0], 0.0f) << "nothing plays yet";
    s.play();
    w.frames(1);
    w.audio().mix(out.data(), 64);
    // The square wave at 1 Hz starts at +1 for half a second.
    EXPECT_NEAR(out[0], 0.5f, 1e-5);
    EXPECT_NEAR(out[127], 0.5f, 1e-5);
    // Past the end of the 0.2 s clip the mixer is silent again.
    std::vector<float> longer(2 * 10000);
    w.audio().mix(longer.data(), 10000);
    EXPECT_EQ(longer.back(), 0.0f);
    s.play();
    w.frames(1);
    w.audio().mix(out.data(), 64);
    EXPECT_NEAR(out[0], 0.5f, 1e-5) << "a new play rewinds the mixer's voice";
}

// ---------------------------------------------------------------- recipes

std::shared_ptr<SoundClip> render(const std::string& text, std::string* errorOut = nullptr) {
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
    EXPECT_EQ(a->samples, b->samples);
    float peak = 0;
    for (float s : a->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
}

TEST(Recipe, LengthFollowsTheRecipe) {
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
        EXPECT_EQ(clip->samples.size(), std::size_t(std::lround(c.seconds * SoundClip::kSampleRate))) << c.text;
    }
}

TEST(Recipe, BrokenRecipesNameTheFileAndThePlace) {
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
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(render(c.text, &error)) << c.text;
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
        auto clip = renderSoundRecipe(nlohmann::json::parse(in), name, error);
        ASSERT_TRUE(clip) << error;
        float peak = 0;
        for (float s : clip->samples) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.05f) << name;
        EXPECT_GT(clip->seconds(), 0.02f) << name;
        bool ambience = std::string(name).find("ambience") != std::string::npos;
        EXPECT_EQ(clip->loopable, ambience) << name;
    }
}

}  // namespace
}  // namespace ws
