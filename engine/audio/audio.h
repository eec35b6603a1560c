// Sound: sources and a listener in the scene, played through OpenAL (OpenAL Soft on desktop
// and headless, Emscripten's OpenAL on Web Audio in the browser), and clips synthesised from
// recipes in content/sounds/<name>.json (the game ships no recorded audio).
//
// OpenAL does the mixing: distance, panning, Doppler, resampling, gain smoothing and the
// output limiter. Headless runs mix through OpenAL Soft's loopback device, one frame's worth
// of samples at the end of every frame, so tests hear what a player would, deterministically.
// Without any device the game stays silent but timed: sources end on the real-time clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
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

// Where a sound's loudness is set by the settings screen. Master scales everything.
enum class AudioBus { Master, Music, Effects };

// A sound a looping clip scatters over itself while it plays: a bird, a gust, a branch.
struct SoundEvent {
    std::string clip;
    float minGap = 2, maxGap = 6;       // seconds between two of them
    float minGainDb = -6, maxGainDb = 0;
    float spread = 1;                   // 0 ahead .. 1 anywhere around the listener
    float pitch = 0;                    // each one shifts its pitch by up to this fraction
};

// Mono PCM at kSampleRate, rendered once from a recipe.
struct SoundClip {
    static constexpr int kSampleRate = 44100;
    std::string name;
    std::vector<float> samples;            // the first take
    std::vector<std::vector<float>> takes;  // the others, if the recipe asks for more
    bool loopable = false;                 // the recipe asks for a seamless loop
    std::string category;                  // in the mix table; empty when it has none
    std::string space;                     // the level space its echo is for; empty: no echo
    AudioBus bus = AudioBus::Effects;
    float playPitch = 0;  // each play picks a pitch within +- this fraction
    float restMin = 0, restMax = 0;  // a call's pause after each play: still "playing", silent
    float reach = 0;       // metres its category carries (mix table); 0: the source's own
    std::vector<SoundEvent> events;
    float seconds() const { return float(samples.size()) / float(kSampleRate); }
    int takeCount() const { return 1 + int(takes.size()); }
    const std::vector<float>& take(int i) const { return i == 0 ? samples : takes[std::size_t(i - 1)]; }
};

// The mix table, content/sounds/mix.json: the loudness and bus of each category of sound,
// and the echo of each kind of level ("plains", "forest").
struct SoundMix {
    struct Category {
        float gainDb = 0;
        float reach = 0;  // metres a spatial sound of it is heard, at least
        AudioBus bus = AudioBus::Effects;
    };
    struct Echo {
        float delay = 0.5f, gainDb = -12;
    };
    struct Space {
        std::vector<Echo> echoes;
        float tail = 1, tailGainDb = -20, damping = 2000;
    };
    float referenceDb = -14;  // loudness of a category at gain 0, K-weighted, loudest 100 ms
    float masterDb = 0;       // the whole mix, where the output has a limiter to guard it
    std::map<std::string, Category> categories;
    std::map<std::string, Space> spaces;
};
bool readSoundMix(const nlohmann::json& table, std::string_view fileLabel, SoundMix& mix, std::string& error);

// Renders a recipe (see content/sounds/README.md). Null, with `error` naming `fileLabel` and the
// place in the recipe, when the recipe is broken. The same recipe always gives the same samples.
// With a mix table, a recipe of a category is normalised to its loudness, and a recipe that
// asks for an echo gets the one of `space` (the first space when that one is not listed).
// `rendered`, when it holds as many takes as the recipe asks for, is an earlier render of this
// same recipe, mix and space (a cache): its takes are used as they are instead of rendered again.
std::shared_ptr<SoundClip> renderSoundRecipe(const nlohmann::json& recipe, std::string_view fileLabel,
                                             std::string& error, const SoundMix* mix = nullptr,
                                             std::string_view space = {},
                                             std::vector<std::vector<float>>* rendered = nullptr);

class Audio;
class AudioSource;

// The caption table, content/captions.json: what a caption calls each sound that matters to
// the player, by recipe name. A recipe several animals share names each maker (the species of
// the animal the sound is of) and "" for any other: {"predator_charge": {"lion": "lion
// charging", "": "animal charging"}, "lion_roar": "lion roar"}. Sounds it leaves out get none.
struct CaptionTable {
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> texts;
    // Null when the sound has no caption.
    const std::string* of(std::string_view clip, std::string_view maker) const;
};
bool readCaptionTable(const nlohmann::json& table, std::string_view fileLabel, CaptionTable& out, std::string& error);

// A play of a captioned sound: the source, and the object it is of when the source is not on
// it (a warning call played on the HUD for a predator out of sight).
struct HeardSound {
    std::uint32_t serial = 0;
    const std::string* clip = nullptr;  // the recipe's name, as the caption table holds it
    Ref<AudioSource> source;
    Ref<GameObject> origin;
};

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
    float minDistance = 1;   // full volume up to here, then -6 dB for every doubling
    float maxDistance = 60;  // faded out here (or at its category's reach, when farther)
    // What the sound is of, for its caption, when that is not this object (a call played on
    // the HUD for a predator out of sight); none: this object.
    Ref<GameObject> origin;

    static void describe(Describe<AudioSource>& d);

    // Starts from the beginning, also when already playing; a sound still playing fades out.
    void play();
    // Fades out over a few milliseconds; is-playing is false at once.
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    // Seconds into the clip, and its length (0 while it has no clip).
    float playbackTime() const;
    float clipLength() const;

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
    double position_ = 0;  // seconds of clip time, kept while no OpenAL voice plays it
    bool playing_ = false;
    bool paused_ = false;
    int voice_ = -1;  // OpenAL voice, -1 when silent or timed only
    std::vector<double> nextEvent_;  // audio-clock time of each of the clip's events
    int take_ = 0;           // which take of the clip this play uses
    double restUntil_ = -1;  // the audio clock at which a call's pause after it ends; -1: none
    double fadeFrom_ = -1;   // audio clock at which a loop started fading in; -1: at full
    float occlusion_ = 0;    // 0 in the open .. 1 behind a hill, smoothed
    float pitchVariation_ = 1;  // this play's own pitch, around `pitch`
    vec3 lastPosition_{0};
    bool placed_ = false;  // lastPosition_ is valid (for the Doppler velocity)
};

// The sound subsystem: clip cache, sources, listener and the OpenAL device.
class Audio : public Subsystem {
public:
    enum class Output { Device, Loopback, Silent };
    static constexpr int kChannels = 2;
    static constexpr int kMaxVoices = 96;        // OpenAL sources, fading ones included
    static constexpr int kFadeFrames = 256;      // a stop or restart fades over ~6 ms
    using MixSink = std::function<void(const float* interleaved, int frames)>;
    static constexpr float kLoopFadeIn = 0.25f;  // seconds: a loop never starts at full level
    static constexpr float kAirDbPerMetre = 0.06f;  // treble lost to the air (at 5 kHz)
    // How much of the straight line between two points the ground hides, 0..1.
    using Occluder = std::function<float(vec3 from, vec3 to)>;

    // `wanted` Device opens the default output; Loopback renders in memory at the end of
    // each frame. Either falls back to Silent with one log line when OpenAL cannot give it.
    Audio(Engine& engine, Output wanted);
    // Reads the mix table and renders every recipe as the game would; the faults they log.
    void checkContent(std::vector<std::string>& errors) override;
    void checkSceneSettings(const nlohmann::json& settings, std::vector<SettingsProblem>& problems) override;
    ~Audio() override;
    const char* name() const override { return "audio"; }

    // The rendered clip of a recipe, from the cache or rendered now; null (logged once per name)
    // when the recipe is missing or broken. Safe from the loader's worker thread.
    // A clip with an echo is rendered for the running level's space.
    std::shared_ptr<const SoundClip> clip(std::string_view name);
    std::shared_ptr<const SoundClip> clip(std::string_view name, std::string_view space);
    // The mix table (content/sounds/mix.json), read once; empty when it is missing or broken.
    const SoundMix& mixTable();
    std::filesystem::path contentSoundsDir() const { return engine_.config().contentDir / "sounds"; }
    // The caption table (content/captions.json), read once; empty when missing or broken.
    const CaptionTable& captionTable();
    // The latest plays of captioned sounds (kHeardKept of them, a few seconds' worth at the
    // least), in a ring: heard(serial) is the one of that serial while it is kept, else null.
    // A reader remembers the last serial it has seen.
    static constexpr std::uint32_t kHeardKept = 32;
    std::uint32_t lastHeard() const { return heardSerial_; }
    const HeardSound* heard(std::uint32_t serial) const {
        const HeardSound& h = heard_[serial % kHeardKept];
        return serial != 0 && h.serial == serial ? &h : nullptr;
    }
    // How far a spatial source is heard: its maxDistance, or its category's reach when farther.
    static float reachOf(const AudioSource& source);
    // The running level's acoustic space, from its settings ("sound": {"space": "forest"}).
    const std::string& space() const { return space_; }
    Output output() const { return output_; }
    bool deviceOpen() const { return output_ == Output::Device; }
    AudioListener* listener() const;

    // The settings' volumes, 0..1; they act on the buses at once, smoothed by OpenAL.
    void setBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const { return busVolume_[std::size_t(bus)]; }

    // The ground between a source and the listener dulls and softens it (set by the game's
    // setup where there is terrain; none: every sound is in the open).
    void setOccluder(Occluder occluder) { occluder_ = std::move(occluder); }
    // Without a source radius (the browser's OpenAL) a sound beside the listener is moved
    // toward the middle so the far ear still hears it; tests switch the radius off to hear that.
    void setSourceRadius(bool on);
    bool sourceRadius() const;
    // The output has a limiter (OpenAL Soft's), so the mix may be made louder.
    bool limited() const;
    // Loopback only: every rendered block is handed to `sink` (interleaved stereo floats).
    void setMixSink(MixSink sink) { sink_ = std::move(sink); }
    // Loopback only: renders `frames` stereo frames now (zeros otherwise). Tests and benches.
    void mix(float* out, int frames);
    // Stereo frames the loopback device has rendered since it opened.
    std::uint64_t renderedFrames() const { return rendered_; }

    void prepareScene(Scene& staged) override;
    void sceneStarted(Scene& scene) override;
    void sceneEnding(Scene& scene) override;
    void endFrame() override;

private:
    friend class AudioSource;
    friend class AudioListener;
    struct Voice {
        unsigned source = 0;  // OpenAL source name, 0 until first used
        AudioSource* owner = nullptr;
        AudioSource* eventOf = nullptr;  // an ambience event scattered by that source
        bool fading = false;           // released: gain ramps to 0, then the source stops
        struct Sent {                  // what this voice last told OpenAL; -1: nothing yet
            float gain = -1, pitch = -1, refDistance = -1, maxDistance = -1, rolloff = -1, radius = -1, gainHF = -1;
            int relative = -1;
        } sent;
        std::uint64_t fadeDoneAt = 0;  // loopback frames, or real-time microseconds
    };
    struct Impl;

    void attach(AudioSource& source);
    void detach(AudioSource& source);
    void startVoice(AudioSource& source);
    void releaseVoice(AudioSource& source);
    void rest(AudioSource& source);
    void releaseEvents(const AudioSource& source);
    void scatterEvents(AudioSource& source);
    void playEvent(AudioSource& source, const SoundEvent& event);
    int takeVoice();
    void applyVoice(AudioSource& source, const AudioListener* listener, float dt);
    void placeListener(const AudioListener* listener, float dt);
    void retireFadedVoices();
    void render(float* out, int frames);
    unsigned bufferOf(const SoundClip& clip, int take);
    std::string spaceOf(const Scene& scene, bool report);
    // The space settings.sound names, and what is wrong with it in `problem` (empty when nothing).
    std::string spaceOf(const nlohmann::json& settings, std::string& problem);
    // Rendered clips are kept in the data folder, except in the browser, whose data folder is
    // the saved-game store (copied whole at every page start) rather than a disk.
    bool soundCacheOn() const {
#if defined(__EMSCRIPTEN__)
        return false;
#else
        return !engine_.cacheFolder().empty();
#endif
    }
    float random();  // -1 .. 1, the same sequence every run
    bool live() const { return output_ != Output::Silent; }
    std::uint64_t fadeClock() const;

    Engine& engine_;
    std::unique_ptr<Impl> al_;
    Output output_ = Output::Silent;
    std::mutex cacheMutex_;
    std::unordered_map<std::string, std::shared_ptr<const SoundClip>> cache_;  // null: broken, logged
    std::string keyScratch_;  // clip()'s key, under cacheMutex_
    std::map<std::pair<const SoundClip*, int>, unsigned> buffers_;            // game thread only
    SoundMix mix_;
    std::string mixText_;  // the mix table's file, part of the sound cache's key
    bool mixRead_ = false;
    std::string space_ = "plains";
    CaptionTable captions_;
    bool captionsRead_ = false;
    std::array<HeardSound, kHeardKept> heard_{};
    std::uint32_t heardSerial_ = 0;
    std::uint32_t dice_ = 0x2545f491u;

    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    std::array<Voice, kMaxVoices> voices_{};
    std::vector<int> freeVoices_;
    std::array<float, 3> busVolume_{1, 1, 1};
    bool warnedFull_ = false;

    MixSink sink_;
    Occluder occluder_;
    float masterGain_ = 1;  // the mix table's master level, when the output is limited
    bool masterRead_ = false;
    std::vector<float> block_;  // one frame of loopback output
    double frameDebt_ = 0;      // fraction of a sample frame carried to the next frame
    std::uint64_t rendered_ = 0;
    double clock_ = 0;  // seconds of real time, the clock of ambience events
    vec3 listenerLast_{0};
    bool listenerPlaced_ = false;
};

// Registers AudioSource and AudioListener and adds the sound subsystem with that output:
// the default device for a window, the loopback device headless. When it cannot open, the
// game stays silent but timed, and one log line says why.
Module audioModule(Audio::Output output);

}  // namespace ws
