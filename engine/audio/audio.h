// Sound: sources and a listener in the scene, a software mixer on the SDL2 audio device, and
// clips synthesised from recipes in content/sounds/<name>.json (the game ships no recorded audio).
//
// The game thread owns every source's play position; is-playing is answered from it, so it
// is the same headless and with a device. The mixer thread only reads a snapshot of the
// voices that the game thread publishes once per frame under a short mutex.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace ws {

template <class T>
class Describe;

// Mono PCM at kSampleRate, rendered once from a recipe.
struct SoundClip {
    static constexpr int kSampleRate = 44100;
    std::string name;
    std::vector<float> samples;
    bool loopable = false;  // the recipe asks for a seamless loop
    float seconds() const { return float(samples.size()) / float(kSampleRate); }
};

// Renders a recipe (see content/sounds/README.md). Null, with `error` naming `fileLabel` and the
// place in the recipe, when the recipe is broken. The same recipe always gives the same samples.
std::shared_ptr<SoundClip> renderSoundRecipe(const nlohmann::json& recipe, std::string_view fileLabel,
                                                   std::string& error);

class Audio;

// Hears the scene: spatial sources are placed relative to this object.
class AudioListener : public Component {
public:
    void awake() override;
    void onDestroy() override;

private:
    friend class Audio;
    Audio* audio_ = nullptr;
};

// A playing (or playable) sound on an object.
class AudioSource : public Component {
public:
    std::string clip;  // recipe name under content/sounds
    float volume = 1;
    float pitch = 1;  // playback rate; 0 holds the sound where it is
    bool loop = false;
    bool playOnAwake = false;
    bool spatial = false;
    float minDistance = 1;   // full volume up to here
    float maxDistance = 60;  // silent from here on; linear in between

    static void describe(Describe<AudioSource>& d);

    // Starts from the beginning, also when already playing.
    void play();
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    // Seconds into the clip, and its length (0 while it has no clip).
    float playbackTime() const { return float(position_); }
    float clipLength() const;
    // Left and right gains the mixer applies now (volume, distance, pan).
    vec2 outputGains() const { return gains_; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Audio;
    Audio* audio();
    Audio* audio_ = nullptr;
    const SoundClip* clip_ = nullptr;
    std::string loadedName_;
    double position_ = 0;  // seconds of clip time
    bool playing_ = false;
    bool paused_ = false;
    std::uint32_t serial_ = 0;  // changes on every play, so the mixer rewinds
    int voice_ = -1;            // mixer slot, -1 when all are taken
    vec2 gains_{0};
};

// The sound subsystem: clip cache, sources, listener and mixer.
class Audio : public Subsystem {
public:
    static constexpr int kMaxVoices = 256;
    static constexpr int kChannels = 2;

    Audio(Engine& engine, bool openDevice);
    ~Audio() override;
    const char* name() const override { return "audio"; }

    // The rendered clip of a recipe, from the cache or rendered now; null (logged once per name)
    // when the recipe is missing or broken. Safe from the loader's worker thread.
    std::shared_ptr<const SoundClip> clip(std::string_view name);
    bool deviceOpen() const { return device_ != 0; }
    AudioListener* listener() const;

    // Mixes `frames` stereo frames (interleaved floats) of what is playing; the device
    // callback calls this, and tests and benchmarks may call it when no device is open.
    void mix(float* out, int frames);

    void prepareScene(Scene& staged) override;
    void sceneEnding(Scene& scene) override;
    void frameStep(float dt) override;

private:
    friend class AudioSource;
    friend class AudioListener;
    struct Voice {
        const SoundClip* clip = nullptr;
        float gainL = 0, gainR = 0;
        float pitch = 1;
        std::uint32_t serial = 0;
        bool playing = false;  // and not paused
        bool paused = false;
        bool loop = false;
    };
    struct MixState {
        double position = 0;  // in clip samples
        std::uint32_t serial = 0;
        bool ended = false;
    };

    void attach(AudioSource& source);
    void detach(AudioSource& source);
    void updateGains(AudioSource& source, const AudioListener* listener) const;
    void publish();
    void openDevice();

    Engine& engine_;
    std::mutex cacheMutex_;
    std::unordered_map<std::string, std::shared_ptr<const SoundClip>> cache_;  // null: broken, logged

    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    std::vector<int> freeVoices_;
    std::uint32_t nextSerial_ = 1;

    std::mutex voiceMutex_;
    std::array<Voice, kMaxVoices> published_{};
    std::array<Voice, kMaxVoices> mixVoices_{};  // mixer-side copy
    std::array<MixState, kMaxVoices> mixState_{};
    std::uint32_t device_ = 0;
    bool warnedFull_ = false;
};

// Registers AudioSource and AudioListener and adds the sound subsystem. With `openDevice`
// false, or when no device opens, the mixer stays silent and one log line says why.
void installAudio(Engine& engine, bool openDevice);

}  // namespace ws
