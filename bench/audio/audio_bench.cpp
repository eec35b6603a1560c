// One frame of sound with 32 playing, moving, spatial sources: our wrapper (placing, gains,
// Doppler, spread, the rear filter, fades, one-shot ends, rendering through the loopback
// device) against the same 32 sources driven by raw OpenAL calls, in the same run.
#include <cmath>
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

void BM_WrapperFrame32Sources(benchmark::State& state) {
    wsbench::ScratchDir scratch("audio");
    fs::create_directories(scratch / "content" / "sounds");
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
    std::vector<Transform*> moving;
    for (auto* s : engine.scene()->allComponentsOf<AudioSource>()) moving.push_back(&s->object().transform);
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        for (std::size_t i = 0; i < moving.size(); ++i) moving[i]->translate(vec3(0.05f * std::sin(t + float(i)), 0, 0.05f));
        audio->endFrame();
    }
    state.counters["sources"] = kSources;
}
BENCHMARK(BM_WrapperFrame32Sources)->Unit(benchmark::kMicrosecond);

void BM_RawOpenALFrame32Sources(benchmark::State& state) {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = open ? open(nullptr) : nullptr;
    if (!device || !render) {
        state.SkipWithError("no loopback device");
        return;
    }
    ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, 44100,
                      ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
    ALCcontext* context = alcCreateContext(device, attrs);
    alcMakeContextCurrent(context);
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    std::vector<ALshort> pcm(2 * 44100);
    std::uint32_t x = 1;
    for (auto& s : pcm) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s = ALshort(int(x % 20000) - 10000);
    }
    ALuint buffer;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * 2), 44100);
    ALuint sources[kSources];
    alGenSources(kSources, sources);
    for (int i = 0; i < kSources; ++i) {
        alSourcei(sources[i], AL_BUFFER, ALint(buffer));
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSourcef(sources[i], AL_MAX_DISTANCE, 60);
        alSourcePlay(sources[i]);
    }
    std::vector<float> out(2 * kFrameSamples);
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        for (int i = 0; i < kSources; ++i) {
            alSource3f(sources[i], AL_POSITION, float(i % 8 * 3) + std::sin(t + float(i)), 0, -float(i / 8 * 3 + 2) - t);
            alSourcef(sources[i], AL_GAIN, 1);
        }
        render(device, out.data(), kFrameSamples);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["sources"] = kSources;
    alDeleteSources(kSources, sources);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_RawOpenALFrame32Sources)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
