// One frame of sound with 32 playing, moving, spatial sources: our wrapper (placing, gains,
// Doppler, spread, the rear filter, fades, one-shot ends, rendering through the loopback
// device) against the same 32 sources driven by raw OpenAL calls, both in every iteration.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include "bench/common/scratch.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace {

using namespace ws;
namespace fs = std::filesystem;
constexpr int kSources = 32;
constexpr int kFrameSamples = 735;  // 1/60 s at 44.1 kHz

// The raw side: the same 32 sources on a loopback device of their own, driven by plain calls.
class RawOpenAL {
public:
    // Returns false when the loopback entry points or the device are missing. On success the new
    // context stays current and the 32 sources are already playing, so frame() only has to move
    // them and render.
    bool open() {
        // The loopback functions belong to an extension, so they are looked up by name at run
        // time; a null device is passed because none exists yet.
        auto openDevice = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device_ = openDevice ? openDevice(nullptr) : nullptr;
        if (!device_ || !render_) return false;
        // Key and value pairs ended by a 0. Stereo float output fixes the layout of out_: two
        // floats per sample frame.
        ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, 44100,
                          ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, ALC_HRTF_SOFT, ALC_FALSE, 0};
        context_ = alcCreateContext(device_, attrs);
        alcMakeContextCurrent(context_);
        // The distance model is state of the current context, so this has to follow
        // alcMakeContextCurrent.
        alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
        std::vector<ALshort> pcm(2 * 44100);
        std::uint32_t x = 1;
        for (auto& s : pcm) {
            // A xorshift generator with a fixed seed gives the same noise in every run. The seed
            // must not be 0, since the shifts would then yield 0 for ever.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // The remainder is 0 to 19999, so samples lie between -10000 and 9999, within the
            // 16-bit range.
            s = ALshort(int(x % 20000) - 10000);
        }
        alGenBuffers(1, &buffer_);
        // The size is in bytes: 88200 samples make 176400 bytes, two seconds of mono. OpenAL
        // copies them, so pcm may go out of scope.
        alBufferData(buffer_, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * 2), 44100);
        alGenSources(kSources, sources_);
        for (int i = 0; i < kSources; ++i) {
            alSourcei(sources_[i], AL_BUFFER, ALint(buffer_));
            alSourcei(sources_[i], AL_LOOPING, AL_TRUE);
            // With the default reference distance of 1 and rolloff of 1, gain falls in a line from
            // 1 at distance 1 to 0 at 60; at 30.5 it is 0.5.
            alSourcef(sources_[i], AL_MAX_DISTANCE, 60);
            alSourcePlay(sources_[i]);
        }
        out_.resize(2 * kFrameSamples);
        return true;
    }
    // Order matters: a buffer still attached to a source cannot be deleted, a context should not
    // be current when destroyed, and a device cannot close while it has contexts. Without a
    // context, only the device may need closing.
    ~RawOpenAL() {
        if (!context_) {
            if (device_) alcCloseDevice(device_);
            return;
        }
        alcMakeContextCurrent(context_);
        alDeleteSources(kSources, sources_);
        alDeleteBuffers(1, &buffer_);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }
    void frame(float t) {
        // The current context is shared by the whole process and the wrapper has one too, so this
        // side selects its own before any al call.
        alcMakeContextCurrent(context_);
        for (int i = 0; i < kSources; ++i) {
            // Rows of eight, 3 units apart: source 13 sits at x = 15, z = -5, plus a sway of up to
            // 1 and a slow drift away. Negative z is in front of OpenAL's default listener.
            alSource3f(sources_[i], AL_POSITION, float(i % 8 * 3) + std::sin(t + float(i)), 0, -float(i / 8 * 3 + 2) - t);
            alSourcef(sources_[i], AL_GAIN, 1);
        }
        render_(device_, out_.data(), kFrameSamples);
        benchmark::DoNotOptimize(out_.data());
    }

private:
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint buffer_ = 0;
    ALuint sources_[kSources] = {};
    std::vector<float> out_;
};

using Clock = std::chrono::steady_clock;

// Both sides in every iteration, in turns (one goes first on even iterations, the other on
// odd), so that a busy moment of the machine hits both; ours_over_raw is the wrapper's cost.
void BM_Frame32Sources(benchmark::State& state) {
    // Declared before the engine, so the folder is removed only after the engine has gone.
    wsbench::ScratchDir scratch("audio");
    fs::create_directories(scratch / "content" / "sounds");
    // The temporary stream closes at the end of this statement, so the clip is fully on disk
    // before the engine is built.
    std::ofstream(scratch / "content" / "sounds" / "hum.json")
        << R"({"loop": true, "layers": [{"type": "noise", "color": "pink", "duration": 2, "gain": 0.3}]})";
    EngineConfig config;
    config.contentDir = scratch / "content";
    config.dataDir = scratch / "data";
    Engine engine(config);
    engine.addModule(contentModule());
    engine.log().setEchoToStderr(false);
    engine.addModule(worldModule());
    engine.addModule(uiModule());
    engine.addModule(audioModule(Audio::Output::Loopback));
    std::string scene = R"({"objects": [{"name": "Ears", "components": [{"class": "AudioListener"}]})";
    // Each source brings its own leading comma after the listener object. Source 13 becomes "S13"
    // at [15, 0, 5].
    for (int i = 0; i < kSources; ++i)
        scene += R"(, {"name": "S)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 8 * 3) + ", 0, " +
                 std::to_string(i / 8 * 3 + 2) +
                 R"(], "components": [{"class": "AudioSource", "clip": "hum", "loop": true, "spatial": true, "playOnAwake": true}]})";
    scene += "]}";
    if (!engine.loadSceneFromText("Bench", scene)) {
        state.SkipWithError("bench scene does not load");
        return;
    }
    auto* audio = engine.subsystem<Audio>();
    if (audio->output() != Audio::Output::Loopback) {
        state.SkipWithError("no loopback device");
        return;
    }
    engine.step(1.0f / 60);
    RawOpenAL raw;
    if (!raw.open()) {
        state.SkipWithError("no loopback device for the raw side");
        return;
    }
    std::vector<Transform*> moving;
    for (auto* s : engine.scene()->allComponentsOf<AudioSource>()) moving.push_back(&s->object().transform);
    float t = 0;
    bool oursFirst = true;
    double ours = 0, plain = 0;
    // Calls endFrame() directly instead of stepping the engine, so the timing holds only the moves
    // and the audio work.
    auto runOurs = [&] {
        for (std::size_t i = 0; i < moving.size(); ++i) moving[i]->translate(vec3(0.05f * std::sin(t + float(i)), 0, 0.05f));
        audio->endFrame();
    };
    for (auto _ : state) {
        t += 1.0f / 60;
        auto t0 = Clock::now();
        if (oursFirst) runOurs();
        else raw.frame(t);
        auto t1 = Clock::now();
        if (oursFirst) raw.frame(t);
        else runOurs();
        auto t2 = Clock::now();
        const double first = std::chrono::duration<double>(t1 - t0).count(), second = std::chrono::duration<double>(t2 - t1).count();
        const double o = oursFirst ? first : second;
        ours += o;
        plain += oursFirst ? second : first;
        // Only the wrapper's time is reported as the iteration time; the raw side shows up through
        // the ratio of the two sums.
        state.SetIterationTime(o);
        oursFirst = !oursFirst;
    }
    state.counters["sources"] = kSources;
    state.counters["ours_over_raw"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_Frame32Sources)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
