#include "engine/audio/audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/content/json_reader.h"
#include "engine/core/reflect.h"
#include "engine/platform/platform.h"
#include "synth_revision.h"

namespace ws {

namespace {

// ---- the rendered-sound cache: <cache folder>/soundcache/<key>.pcm
// A warm start reads the samples a first start rendered instead of synthesising every clip
// again. The key covers the recipe's text, the mix table's, the level's space and the
// synthesiser's sources, so any change to what a clip would sound like misses the cache.

constexpr char kSoundCacheMagic[8] = {'W', 'S', 'P', 'C', 'M', '2', 0, 0};
// Limits checked before anything is allocated from a file's numbers, so a damaged count cannot ask
// for huge memory. They also keep the size sum in readTakes far from overflowing 64 bits.
constexpr std::uint32_t kMaxCachedTakes = 64;
constexpr std::uint64_t kMaxCachedSamples = std::uint64_t(1) << 28;

// FNV-1a over 64 bits. Bytes are taken as unsigned char so the result does not depend on whether
// char is signed.
struct Fnv64 {
    std::uint64_t h = 14695981039346656037ull;
    void bytes(std::string_view s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xff) * 1099511628211ull;  // ends each piece, so "ab"+"c" differs from "a"+"bc"
    }
};

std::uint64_t soundCacheKey(std::string_view recipe, std::string_view mix, std::string_view space) {
    Fnv64 f;
    const std::uint64_t revision = WS_SYNTH_REVISION;
    f.bytes({reinterpret_cast<const char*>(&revision), sizeof revision});
    f.bytes(recipe);
    f.bytes(mix);
    f.bytes(space);
    return f.h;
}

// A word at a time, so megabytes of samples are checked in well under a millisecond; each
// piece (the header, then every take) is folded into the running sum `h`.
std::uint64_t checksum(std::uint64_t h, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    std::size_t i = 0;
    // memcpy reads the word without needing `data` to be aligned. The words are in the machine's
    // own byte order.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001b3ull;
    // Mixing in the length makes the split into pieces count, so the writer and the reader must
    // fold the same pieces in the same order.
    return (h ^ n) * 0x9e3779b97f4a7c15ull;
}

// Layout: magic, key, take count, each take's sample count (the header); the takes' samples
// (float); a checksum of the header and every take.
std::string encodeTakes(std::uint64_t key, const SoundClip& clip) {
    std::string out(kSoundCacheMagic, sizeof kSoundCacheMagic);
    auto put = [&](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); };
    put(&key, sizeof key);
    const std::uint32_t takes = std::uint32_t(clip.takeCount());
    put(&takes, sizeof takes);
    for (int t = 0; t < clip.takeCount(); ++t) {
        const std::uint64_t count = clip.take(t).size();
        put(&count, sizeof count);
    }
    // Taken while `out` holds just the header. For two takes of 1000 samples that is 36 bytes, and
    // the whole file is 36 + 8000 + 8 = 8044.
    std::uint64_t sum = checksum(0, out.data(), out.size());
    for (int t = 0; t < clip.takeCount(); ++t) {
        put(clip.take(t).data(), clip.take(t).size() * sizeof(float));
        sum = checksum(sum, clip.take(t).data(), clip.take(t).size() * sizeof(float));
    }
    put(&sum, sizeof sum);
    return out;
}

// The takes of a cache file, read straight into their buffers. False with an empty `problem`
// when there is no file; with `problem` set when there is one that cannot be used (damaged,
// cut short, or written for other content).
bool readTakes(const std::filesystem::path& file, std::uint64_t key, std::vector<std::vector<float>>& takes,
               std::string& problem) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // The file was opened at its end, so tellg gives the size; the max turns a failed tellg (-1)
    // into 0, which the size check then refuses.
    const std::uint64_t size = std::uint64_t(std::max<std::streamoff>(0, in.tellg()));
    in.seekg(0);
    std::string header(sizeof kSoundCacheMagic + sizeof(std::uint64_t) + sizeof(std::uint32_t), '\0');
    std::uint64_t stored = 0;
    std::uint32_t count = 0;
    if (!in.read(header.data(), std::streamsize(header.size())) ||
        std::memcmp(header.data(), kSoundCacheMagic, sizeof kSoundCacheMagic) != 0) {
        problem = "not a sound cache file";
        return false;
    }
    std::memcpy(&stored, header.data() + sizeof kSoundCacheMagic, sizeof stored);
    std::memcpy(&count, header.data() + sizeof kSoundCacheMagic + sizeof stored, sizeof count);
    if (stored != key) {
        problem = "written for other content";
        return false;
    }
    if (count == 0 || count > kMaxCachedTakes) {
        problem = "damaged (take count)";
        return false;
    }
    std::vector<std::uint64_t> lengths(count);
    std::uint64_t total = 0;
    if (!in.read(reinterpret_cast<char*>(lengths.data()), std::streamsize(count * sizeof(std::uint64_t)))) {
        problem = "damaged (wrong size)";
        return false;
    }
    for (std::uint64_t n : lengths) {
        if (n > kMaxCachedSamples) {
            problem = "damaged (take lengths)";
            return false;
        }
        total += n;
    }
    // The exact size is compared before the sample buffers are made, so a file that was cut short
    // or has extra bytes at its end is refused without allocating them.
    if (size != header.size() + count * sizeof(std::uint64_t) + total * sizeof(float) + sizeof(std::uint64_t)) {
        problem = "damaged (wrong size)";
        return false;
    }
    // Rebuilds the same header bytes that encodeTakes summed, so both sums start from the same
    // piece.
    header.append(reinterpret_cast<const char*>(lengths.data()), count * sizeof(std::uint64_t));
    std::uint64_t sum = checksum(0, header.data(), header.size());
    takes.assign(count, {});
    for (std::uint32_t t = 0; t < count; ++t) {
        takes[t].resize(std::size_t(lengths[t]));
        in.read(reinterpret_cast<char*>(takes[t].data()), std::streamsize(takes[t].size() * sizeof(float)));
        sum = checksum(sum, takes[t].data(), takes[t].size() * sizeof(float));
    }
    std::uint64_t storedSum = 0;
    // A failed sample read above needs no check of its own: the stream stays failed, so this read
    // fails too. Clearing the takes matters because clip() treats a non-empty list as a cache hit.
    if (!in.read(reinterpret_cast<char*>(&storedSum), sizeof storedSum) || storedSum != sum) {
        takes.clear();
        problem = "damaged (checksum)";
        return false;
    }
    return true;
}

// OpenAL is right-handed with -Z ahead; the engine has +Z ahead.
void toAl(vec3 v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// Without a source radius: a direction (0 ahead, +-pi/2 at the sides, +-pi behind) moved
// toward the middle, so equal-power panning leaves the far ear about 7 dB down, not silent.
float towardTheMiddle(float phi) {
    constexpr float kSoftPan = 0.4f, kPi = std::numbers::pi_v<float>;
    return std::abs(phi) <= kPi / 2 ? phi * kSoftPan : std::copysign(kPi - kSoftPan * (kPi - std::abs(phi)), phi);
}

// A teleport is not a speed: Doppler only hears plausible motion.
vec3 velocityOf(vec3 now, vec3 before, float dt) {
    if (dt <= 0) return vec3(0);
    vec3 v = (now - before) / dt;
    constexpr float kFastest = 60;  // m/s, faster than any animal or the hunter
    // Compared as squares to spare a root. Moving 0.5 m in 0.02 s is 25 m/s and is kept; 2 m in
    // the same time is 100 m/s and counts as standing still.
    return glm::dot(v, v) > kFastest * kFastest ? vec3(0) : v;
}

}  // namespace

// What OpenAL gave us, and the extensions found on this implementation. Everything beyond
// the core AL/ALC API is optional, so the same code runs on Emscripten's OpenAL.
struct Audio::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    bool radius = false;  // AL_EXT_SOURCE_RADIUS: soft panning, the far ear is never silent
    bool hasRadius = false;
    bool limiter = false;  // ALC_SOFT_output_limiter is on
    bool deferred = false;
    LPALDEFERUPDATESSOFT deferUpdates = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;
    // ALC_EXT_EFX: a sound behind the listener loses some treble, so front and back differ.
    ALuint rearFilter = 0;
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;

    // Core OpenAL calls act on the current context, so this has to run before them. It skips the
    // switch when the context is already current.
    void makeCurrent() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }
};

// ---------------------------------------------------------------- sources and listener

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("spatial", &AudioSource::spatial)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .field("origin", &AudioSource::origin);
    d.handler("Play", &AudioSource::play).handler("Stop", &AudioSource::stop);
}

// Attaches on first need, so play() works even before awake() has run. Without an audio subsystem
// it returns null and tries again at the next call.
Audio* AudioSource::audio() {
    if (!audio_)
        if (auto* a = engine().subsystem<Audio>()) a->attach(*this);
    return audio_;
}

void AudioSource::awake() { audio(); }

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

// Stopping also resets the position, so a source that is enabled again starts from the beginning,
// and only if playOnAwake is set.
void AudioSource::onDisable() { stop(); }

// After Audio::sceneEnding or the destructor of Audio, audio_ is already null and there is nothing
// left to detach.
void AudioSource::onDestroy() {
    stop();
    if (audio_) audio_->detach(*this);
}

// Length at pitch 1, in seconds. The take is capped so the index stays inside the clip.
float AudioSource::clipLength() const {
    if (!clip_) return 0.0f;
    return float(clip_->take(std::min(take_, clip_->takeCount() - 1)).size()) / float(SoundClip::kSampleRate);
}

// A source with a voice asks OpenAL; one without reports the time that endFrame counts for it.
float AudioSource::playbackTime() const {
    if (voice_ >= 0 && audio_) {
        audio_->al_->makeCurrent();
        ALfloat seconds = 0;
        alGetSourcef(audio_->voices_[voice_].source, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    return float(position_);
}

void AudioSource::play() {
    Audio* a = audio();
    if (!a) return;
    if (loadedName_ != clip || !clip_) {
        loadedName_ = clip;
        clip_ = clip.empty() ? nullptr : a->clip(clip).get();
    }
    if (voice_ >= 0) a->releaseVoice(*this);
    position_ = 0;
    paused_ = false;
    restUntil_ = -1;
    playing_ = clip_ != nullptr;
    if (clip_) {
        // A repeated call is never the same take twice in a row, nor quite the same pitch.
        int takes = clip_->takeCount();
        if (takes > 1) take_ = (take_ + 1 + int((a->random() * 0.5f + 0.5f) * float(takes - 1) * 0.999f)) % takes;
        else take_ = 0;
        pitchVariation_ = 1 + clip_->playPitch * a->random();
    }
    if (playing_) a->startVoice(*this);
    if (!playing_) return;
    const auto& captioned = a->captionTable().texts;
    if (auto it = captioned.find(clip); it != captioned.end()) {
        const std::uint32_t serial = ++a->heardSerial_;
        a->heard_[serial % Audio::kHeardKept] = {serial, &it->first, this, origin};
    }
}

void AudioSource::stop() {
    if (voice_ >= 0 && audio_) audio_->releaseVoice(*this);
    playing_ = false;
    paused_ = false;
    position_ = 0;
    restUntil_ = -1;
}

// The voice stays taken during a pause, so playback can go on from the same sample. endFrame
// passes over paused sources.
void AudioSource::pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    if (voice_ >= 0 && audio_) {
        audio_->al_->makeCurrent();
        alSourcePause(audio_->voices_[voice_].source);
    }
}

void AudioSource::unPause() {
    if (!paused_) return;
    paused_ = false;
    if (voice_ >= 0 && audio_) {
        audio_->al_->makeCurrent();
        const ALuint src = audio_->voices_[voice_].source;
        // A loop resumes from silence, as it starts: its sample at the pause is no zero. A
        // paused voice would resume at its old gain, so it restarts where it was instead.
        if (loop) {
            ALint at = 0;
            alGetSourcei(src, AL_SAMPLE_OFFSET, &at);
            alSourceStop(src);
            fadeFrom_ = audio_->clock_;
            audio_->voices_[voice_].sent.gain = -1;
            audio_->applyVoice(*this, audio_->listener(), 0);
            alSourcei(src, AL_SAMPLE_OFFSET, at);
        }
        alSourcePlay(src);
    }
}

void AudioListener::awake() {
    if (auto* a = engine().subsystem<Audio>()) {
        audio_ = a;
        a->listeners_.push_back(this);
    }
}

void AudioListener::onDestroy() {
    if (!audio_) return;
    auto& l = audio_->listeners_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    audio_ = nullptr;
}

// ---------------------------------------------------------------- subsystem

Audio::Audio(Engine& engine, Output wanted) : engine_(engine), al_(std::make_unique<Impl>()) {
    for (int i = kMaxVoices - 1; i >= 0; --i) freeVoices_.push_back(i);
    sources_.reserve(256);
    Impl& al = *al_;
    std::string why;
    // What OpenAL and ALSA print while they look for a device goes to the log (the terminal
    // shows it with --verbose), not nine lines on every start of a machine without sound.
    std::vector<std::string> libraryLines;
    if (wanted == Output::Device) {
        libraryLines = catchStderr([&] { al.device = alcOpenDevice(nullptr); });
        if (!al.device) why = "no audio output device could be opened";
    } else if (wanted == Output::Loopback) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        al.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") && open && al.renderSamples) al.device = open(nullptr);
        if (!al.device) why = "this OpenAL has no loopback device (headless run)";
    } else {
        why = "no sound output was asked for";
    }
    if (al.device) {
        std::vector<ALCint> attrs;
        if (wanted == Output::Loopback)
            attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, SoundClip::kSampleRate};
        else
            attrs = {ALC_FREQUENCY, SoundClip::kSampleRate, ALC_REFRESH, 100};  // 10 ms updates: short gain ramps
        if (alcIsExtensionPresent(al.device, "ALC_SOFT_output_limiter")) {
            attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE});
            al.limiter = true;
        }
        if (alcIsExtensionPresent(al.device, "ALC_SOFT_HRTF")) attrs.insert(attrs.end(), {ALC_HRTF_SOFT, ALC_FALSE});
        attrs.push_back(0);
        auto more = catchStderr([&] {
            al.context = alcCreateContext(al.device, attrs.data());
            // Some OpenALs (the browser's, on Web Audio) refuse hints they do not know; the rate alone then.
            if (!al.context && wanted == Output::Device) {
                const ALCint rateOnly[] = {ALC_FREQUENCY, SoundClip::kSampleRate, 0};
                al.context = alcCreateContext(al.device, rateOnly);
            }
        });
        libraryLines.insert(libraryLines.end(), more.begin(), more.end());
        if (!al.context) {
            why = "OpenAL refused a context on the audio device";
            alcCloseDevice(al.device);
            al.device = nullptr;
        }
    }
    for (const std::string& line : libraryLines) engine_.log().debug("sound device: {}", line);
    if (!al.context) {
        // Said once; a run that asked for a device is told on the terminal.
        if (wanted == Output::Device) engine_.log().warning("sound is off: {}; the game runs silent", why);
        else engine_.log().line("sound is off: " + why + "; the game runs silent");
        return;
    }
    output_ = wanted;
    if (wanted == Output::Device) {
        const ALCchar* name = alcGetString(al.device, ALC_DEVICE_SPECIFIER);
        engine_.log().line(std::string("sound: playing on ") + (name ? name : "the default device"));
    }
    al.makeCurrent();
    // Inverse distance: -6 dB for every doubling, as in the open air; the reach fades it out.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1);
    alSpeedOfSound(343.3f);
    al.radius = al.hasRadius = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS");
    if (al.context && al.limiter) {
        ALCint on = 0;
        alcGetIntegerv(al.device, ALC_OUTPUT_LIMITER_SOFT, 1, &on);
        al.limiter = on == ALC_TRUE;
    }
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        al.deferUpdates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        al.processUpdates = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
        al.deferred = al.deferUpdates && al.processUpdates;
    }
    if (alcIsExtensionPresent(al.device, "ALC_EXT_EFX")) {
        al.genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        al.deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        al.filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        al.filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        if (al.genFilters && al.deleteFilters && al.filteri && al.filterf) {
            al.genFilters(1, &al.rearFilter);
            al.filteri(al.rearFilter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            if (alGetError() != AL_NO_ERROR) al.rearFilter = 0;
        }
    }
    if (output_ == Output::Loopback) block_.resize(std::size_t(kChannels) * 4096);
}

Audio::~Audio() {
    // Sources and listeners may outlive this object, so their links are cut first, even when there
    // is no context; their later calls then find a null audio_.
    for (auto* s : sources_) {
        s->audio_ = nullptr;
        s->voice_ = -1;
    }
    for (auto* l : listeners_) l->audio_ = nullptr;
    Impl& al = *al_;
    if (!al.context) return;
    al.makeCurrent();
    // Sources go before buffers, since OpenAL refuses to delete a buffer that a source still
    // holds. The context goes after both, and the device last.
    for (auto& v : voices_)
        if (v.source) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
        }
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer);
    if (al.rearFilter) al.deleteFilters(1, &al.rearFilter);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(al.context);
    alcCloseDevice(al.device);
}

void Audio::checkContent(std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    const auto& lines = engine_.log().lines();
    auto since = [&](std::size_t from) { errors.insert(errors.end(), lines.begin() + std::ptrdiff_t(from), lines.end()); };
    std::size_t mark = lines.size();
    std::error_code ec;
    const bool haveMix = fs::exists(contentSoundsDir() / "mix.json", ec);
    mixTable();
    if (haveMix) since(mark);
    mark = lines.size();
    captionTable();
    since(mark);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(contentSoundsDir(), ec))
        if (e.path().extension() == ".json" && e.path().stem() != "mix") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        mark = lines.size();
        if (!clip(name)) since(mark);
    }
}

const std::string* CaptionTable::of(std::string_view clip, std::string_view maker) const {
    auto it = texts.find(clip);
    if (it == texts.end()) return nullptr;
    if (auto m = it->second.find(maker); m != it->second.end()) return &m->second;
    if (auto any = it->second.find(""); any != it->second.end()) return &any->second;
    return nullptr;
}

bool readCaptionTable(const nlohmann::json& table, std::string_view fileLabel, CaptionTable& out, std::string& error) {
    if (!table.is_object()) {
        error = fmt::format("{}: expected an object of recipe names and their captions", fileLabel);
        return false;
    }
    CaptionTable read;
    for (auto it = table.begin(); it != table.end(); ++it) {
        auto& texts = read.texts[it.key()];
        auto take = [&](const std::string& maker, const nlohmann::json& v) {
            if (!v.is_string() || v.get<std::string>().empty()) {
                error = fmt::format("{}: {}{}: expected a caption text, got {}", fileLabel, it.key(),
                                    maker.empty() && it->is_string() ? "" : "." + (maker.empty() ? std::string("\"\"") : maker), v.dump());
                return false;
            }
            texts[maker] = v.get<std::string>();
            return true;
        };
        if (it->is_object()) {
            for (auto m = it->begin(); m != it->end(); ++m)
                if (!take(m.key(), *m)) return false;
        } else if (!take("", *it)) {
            return false;
        }
    }
    out = std::move(read);
    return true;
}

const CaptionTable& Audio::captionTable() {
    if (captionsRead_) return captions_;
    captionsRead_ = true;
    auto file = engine_.config().contentDir / "captions.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return captions_;
    std::string text, error;
    nlohmann::json table;
    if (!readTextFile(file, text, error)) error = file.string() + " " + error;
    else if (!parseContentJson(text, table, error)) error = file.string() + ": " + error;
    else if (readCaptionTable(table, file.string(), captions_, error)) {
        for (const auto& [clip, texts] : captions_.texts)
            if (!std::filesystem::exists(contentSoundsDir() / (clip + ".json"), ec))
                error = fmt::format("{}: {}: no such sound recipe", file.string(), clip);
    }
    if (!error.empty()) engine_.log().line(error + " (no captions for it)");
    return captions_;
}

float Audio::reachOf(const AudioSource& source) {
    return std::max(source.maxDistance, source.clip_ ? source.clip_->reach : 0.0f);
}

const SoundMix& Audio::mixTable() {
    std::lock_guard lock(cacheMutex_);
    if (mixRead_) return mix_;
    mixRead_ = true;
    auto file = engine_.config().contentDir / "sounds" / "mix.json";
    std::string error;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        engine_.log().line(file.string() + ": no mix table; sounds keep their recipes' own levels");
        return mix_;
    }
    if (!readTextFile(file, mixText_, error)) {
        engine_.log().line(file.string() + " " + error + "; sounds keep their recipes' own levels");
        return mix_;
    }
    SoundMix mix;
    nlohmann::json table;
    if (!parseContentJson(mixText_, table, error)) error = file.string() + ": " + error;
    else if (readSoundMix(table, file.string(), mix, error)) mix_ = std::move(mix);
    if (!error.empty()) engine_.log().line(error + " (sounds keep their recipes' own levels)");
    return mix_;
}

std::shared_ptr<const SoundClip> Audio::clip(std::string_view name) { return clip(name, space_); }

std::shared_ptr<const SoundClip> Audio::clip(std::string_view name, std::string_view space) {
    const SoundMix& mix = mixTable();
    std::lock_guard lock(cacheMutex_);
    // Reused: ambience looks its event clips up while it plays, and that must not allocate.
    std::string& key = keyScratch_;
    key.assign(name);
    if (auto it = cache_.find(key); it != cache_.end()) {
        if (!it->second || it->second->space.empty() || it->second->space == space) return it->second;
        key.append("@").append(space);
        if (auto echoed = cache_.find(key); echoed != cache_.end()) return echoed->second;
    }
    auto file = engine_.config().contentDir / "sounds" / (std::string(name) + ".json");
    std::string label = file.string();
    std::shared_ptr<SoundClip> clip;
    std::string text, error;
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        engine_.log().line(label + ": no such sound recipe (sound '" + std::string(name) + "' stays silent)");
    } else if (!readTextFile(file, text, error)) {
        engine_.log().line(label + " " + error + " (sound '" + std::string(name) + "' stays silent)");
    } else {
        nlohmann::json recipe;
        if (parseContentJson(text, recipe, error)) {
            std::vector<std::vector<float>> takes;
            std::filesystem::path cached;
            std::uint64_t cacheKey = 0;
            if (soundCacheOn()) {
                cacheKey = soundCacheKey(text, mixText_, space);
                cached = engine_.cacheFolder() / "soundcache" / fmt::format("{:016x}.pcm", cacheKey);
                std::string problem;
                if (!readTakes(cached, cacheKey, takes, problem) && !problem.empty())
                    engine_.log().line(cached.string() + ": " + problem + "; sound '" + std::string(name) + "' is rendered again");
            }
            const bool hit = !takes.empty();
            clip = renderSoundRecipe(recipe, label, error, mix.categories.empty() ? nullptr : &mix, space, hit ? &takes : nullptr);
            if (clip && !hit && !cached.empty()) {
                std::string writeError;
                if (!writeFileAtomically(cached, encodeTakes(cacheKey, *clip), writeError, /*durable=*/false))
                    engine_.log().line("sound cache: " + writeError);
            }
        } else {
            error = label + ": " + error;
        }
        if (!clip) engine_.log().line(error + " (sound '" + std::string(name) + "' stays silent)");
    }
    if (clip) clip->name = std::string(name);
    cache_[key] = clip;
    return clip;
}

std::string Audio::spaceOf(const Scene& scene, bool report) {
    std::string problem;
    std::string space = spaceOf(scene.settings, problem);
    if (report && !problem.empty()) engine_.log().line("scene '" + scene.name() + "': " + problem);
    return space;
}

std::string Audio::spaceOf(const nlohmann::json& settings, std::string& problem) {
    auto sound = settings.find("sound");
    if (sound == settings.end()) return "plains";
    auto space = sound->find("space");
    if (!sound->is_object() || space == sound->end() || !space->is_string()) {
        problem = "settings.sound: expected {\"space\": NAME}; the echo of open plains is used";
        return "plains";
    }
    std::string name = space->get<std::string>();
    const SoundMix& mix = mixTable();
    if (!mix.spaces.empty() && !mix.spaces.count(name)) {
        std::string list;
        for (auto& [n, sp] : mix.spaces) list += (list.empty() ? "" : ", ") + n;
        problem = "settings.sound.space: unknown space '" + name + "' (expected one of " + list + ")";
        return mix.spaces.begin()->first;
    }
    return name;
}

void Audio::checkSceneSettings(const nlohmann::json& settings, std::vector<SettingsProblem>& problems) {
    std::string problem;
    spaceOf(settings, problem);
    if (!problem.empty()) problems.push_back({"sound", problem});
}

// A xorshift generator scaled to -1..1: a state of 3221225472 gives 1.5 - 1 = 0.5. The state must
// not be 0, as it would then stay 0.
float Audio::random() {
    dice_ ^= dice_ << 13;
    dice_ ^= dice_ >> 17;
    dice_ ^= dice_ << 5;
    return float(dice_) / 2147483648.0f - 1.0f;
}

// When several listeners are active, the one that woke first wins.
AudioListener* Audio::listener() const {
    for (auto* l : listeners_)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

void Audio::setSourceRadius(bool on) { al_->radius = on && al_->hasRadius; }
bool Audio::sourceRadius() const { return al_->radius; }
bool Audio::limited() const { return al_->limiter; }

void Audio::setBusVolume(AudioBus bus, float volume) {
    busVolume_[std::size_t(bus)] = std::clamp(std::isfinite(volume) ? volume : 1.0f, 0.0f, 1.0f);
    if (!live()) return;
    al_->makeCurrent();
    alListenerf(AL_GAIN, busVolume_[std::size_t(AudioBus::Master)] * masterGain_);
    const AudioListener* l = listener();
    for (auto* s : sources_)
        if (s->voice_ >= 0) applyVoice(*s, l, 0);
}

void Audio::attach(AudioSource& source) {
    source.audio_ = this;
    sources_.push_back(&source);
}

// A source whose own voice has ended can still have events sounding. Those are let go as well, so
// no voice keeps a pointer to a source that is leaving.
void Audio::detach(AudioSource& source) {
    if (source.voice_ >= 0) releaseVoice(source);
    else if (live()) releaseEvents(source);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
    source.audio_ = nullptr;
}

// Buffers are keyed by the clip's address and the take, so a clip must stay alive and in place as
// long as its buffers are in use.
unsigned Audio::bufferOf(const SoundClip& clip, int take) {
    if (auto it = buffers_.find({&clip, take}); it != buffers_.end()) return it->second;
    // Every take at once: a take first picked in the middle of play costs the frame nothing.
    std::vector<ALshort> pcm;
    for (int t = 0; t < clip.takeCount(); ++t) {
        if (buffers_.count({&clip, t})) continue;
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        // 16-bit PCM is the one format every OpenAL takes; the clips are made with headroom.
        const std::vector<float>& samples = clip.take(t);
        pcm.resize(samples.size());
        // Rounds half away from zero exactly as lround does (in double, where adding a half to
        // a float is exact, and the conversion cuts toward zero), without a call per sample.
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            // A sample of 0.5 becomes 16383.5 and rounds to 16384; -1 becomes -32767.
            double v = double(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
            pcm[i] = ALshort(int(v + std::copysign(0.5, v)));
        }
        alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(ALshort)), SoundClip::kSampleRate);
        buffers_[{&clip, t}] = buffer;
    }
    return buffers_[{&clip, take}];
}

// Returns an index into voices_, or -1 when all are taken; sounds already playing are never cut
// for a new one. The caller must set owner or eventOf, or the voice will not find its way back to
// the pool.
int Audio::takeVoice() {
    if (freeVoices_.empty()) {
        if (!warnedFull_) {
            warnedFull_ = true;
            engine_.log().line("sound: more than " + std::to_string(kMaxVoices) + " sounds at once; the newest ones are silent");
        }
        return -1;
    }
    al_->makeCurrent();
    int index = freeVoices_.back();
    freeVoices_.pop_back();
    Voice& v = voices_[index];
    // OpenAL sources are made on a voice's first use and kept for later sounds.
    if (!v.source) alGenSources(1, &v.source);
    v.owner = nullptr;
    v.eventOf = nullptr;
    v.fading = false;
    // Forgets what was sent for the previous sound, so applyVoice does not compare against stale
    // values.
    v.sent = {};
    return index;
}

void Audio::startVoice(AudioSource& s) {
    if (!live()) return;
    s.nextEvent_.clear();
    for (const SoundEvent& e : s.clip_->events)
        s.nextEvent_.push_back(clock_ + e.minGap + (e.maxGap - e.minGap) * (0.5f + 0.5f * random()));
    int index = takeVoice();
    if (index < 0) return;
    Voice& v = voices_[index];
    v.owner = &s;
    s.voice_ = index;
    s.placed_ = false;
    s.fadeFrom_ = s.loop ? clock_ : -1;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, ALint(bufferOf(*s.clip_, s.take_)));
    alSourcei(v.source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    applyVoice(s, listener(), 0);
    alSourcePlay(v.source);
}

// The source must hold a voice. It is cut loose at once, but the voice goes on at gain 0 and
// reaches the pool later through retireFadedVoices, which avoids the click of a hard stop.
void Audio::releaseVoice(AudioSource& s) {
    al_->makeCurrent();
    releaseEvents(s);
    Voice& v = voices_[s.voice_];
    s.voice_ = -1;
    v.owner = nullptr;
    v.fading = true;
    v.sent.gain = 0;
    alSourcef(v.source, AL_GAIN, 0);
    // Loopback: the gain ramps over the first block of the next render. A device ramps over
    // its next update (10 ms asked for); a few more let a late mixer thread catch up.
    v.fadeDoneAt = output_ == Output::Loopback ? rendered_ + kFadeFrames : fadeClock() + 50000;
}

void Audio::releaseEvents(const AudioSource& s) {
    // One source can have several events sounding at once, so the search does not stop at the
    // first match.
    for (auto& v : voices_) {
        if (v.eventOf != &s) continue;
        v.eventOf = nullptr;
        v.fading = true;
        alSourcef(v.source, AL_GAIN, 0);
        // Counted in rendered frames for loopback and in microseconds for a device, where 50000 is
        // 50 ms. retireFadedVoices reads the same clock.
        v.fadeDoneAt = output_ == Output::Loopback ? rendered_ + kFadeFrames : fadeClock() + 50000;
    }
}

// Ambience is not one loop heard again every few seconds: its clip names events (birds,
// gusts) that fall at random times, from random directions, each a random take.
void Audio::scatterEvents(AudioSource& s) {
    const auto& events = s.clip_->events;
    for (std::size_t k = 0; k < events.size() && k < s.nextEvent_.size(); ++k) {
        const SoundEvent& e = events[k];
        // The next time counts from the planned one and not from now, so late frames do not slow
        // the rhythm. If an event was due at 10 and a gap of 3 is drawn, a frame at 13.5 plays it
        // twice.
        while (clock_ >= s.nextEvent_[k]) {
            playEvent(s, e);
            s.nextEvent_[k] += e.minGap + (e.maxGap - e.minGap) * (0.5f + 0.5f * random());
        }
    }
}

void Audio::playEvent(AudioSource& s, const SoundEvent& e) {
    auto clip = this->clip(e.clip);
    if (!clip) return;
    int index = takeVoice();
    if (index < 0) return;
    Voice& v = voices_[index];
    v.eventOf = &s;
    int take = int((0.5f + 0.5f * random()) * float(clip->takeCount()) * 0.999f);
    float db = e.minGainDb + (e.maxGainDb - e.minGainDb) * (0.5f + 0.5f * random());
    float bus = busVolume_[std::size_t(s.clip_->bus)];
    float angle = random() * std::numbers::pi_v<float> * e.spread;
    if (!al_->radius) angle = towardTheMiddle(angle);
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, ALint(bufferOf(*clip, take)));
    alSourcei(v.source, AL_LOOPING, AL_FALSE);
    alSourcef(v.source, AL_GAIN, std::clamp(s.volume * std::pow(10.0f, db / 20), 0.0f, 1.0f) * bus);
    alSourcef(v.source, AL_PITCH, std::clamp(s.pitch * (1 + e.pitch * random()), 0.05f, 8.0f));
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.source, AL_POSITION, 2 * std::sin(angle), 0, -2 * std::cos(angle));
    alSource3f(v.source, AL_VELOCITY, 0, 0, 0);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 0);
    if (al_->radius) alSourcef(v.source, AL_SOURCE_RADIUS, 1.8f);
    if (al_->rearFilter) alSourcei(v.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
    alSourcePlay(v.source);
}

// The steady clock never runs backwards, so a change of the system time cannot prolong or cut a
// fade.
std::uint64_t Audio::fadeClock() const {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// The buffer is taken off as well, so an idle voice does not hold on to it.
void Audio::retireFadedVoices() {
    std::uint64_t now = output_ == Output::Loopback ? rendered_ : fadeClock();
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = voices_[i];
        if (!v.fading || now < v.fadeDoneAt) continue;
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        v.fading = false;
        freeVoices_.push_back(i);
    }
}

// Sets an OpenAL voice from its source: loudness on its bus, place, speed, spread and the
// treble lost behind the listener. `dt` 0: a new voice or a changed bus, nothing moved.
void Audio::applyVoice(AudioSource& s, const AudioListener* l, float dt) {
    Voice& voice = voices_[s.voice_];
    ALuint src = voice.source;
    Voice::Sent& sent = voice.sent;
    // Only what changed goes to OpenAL: most settings hold still for the whole sound.
    auto setf = [&](float& last, float value, ALenum param, float tolerance = 1e-5f) {
        if (std::abs(value - last) <= tolerance) return;
        last = value;
        alSourcef(src, param, value);
    };
    float bus = busVolume_[std::size_t(s.clip_ ? s.clip_->bus : AudioBus::Effects)];
    float gain = std::clamp(s.volume, 0.0f, 1.0f) * bus;
    if (s.fadeFrom_ >= 0) {
        const float in = float(clock_ - s.fadeFrom_) / kLoopFadeIn;
        if (in >= 1) s.fadeFrom_ = -1;
        else gain *= std::max(0.0f, in) * std::max(0.0f, in);
    }
    // OpenAL cannot hold a sound at pitch 0; a tiny rate is as good as still.
    setf(sent.pitch, std::clamp(s.pitch * s.pitchVariation_, 1e-3f, 8.0f), AL_PITCH);
    const int relative = !s.spatial || !l;
    if (relative != sent.relative) {
        sent.relative = relative;
        alSourcei(src, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
        if (relative) {
            alSource3f(src, AL_POSITION, 0, 0, 0);
            alSource3f(src, AL_VELOCITY, 0, 0, 0);
            if (al_->rearFilter) alSourcei(src, AL_DIRECT_FILTER, AL_FILTER_NULL);
        }
    }
    if (relative) {
        setf(sent.gain, gain, AL_GAIN);
        setf(sent.rolloff, 0, AL_ROLLOFF_FACTOR);
        if (al_->radius) setf(sent.radius, 0, AL_SOURCE_RADIUS);
        return;
    }
    ALfloat p[3], vel[3];
    vec3 pos = s.transform().position();
    vec3 v = s.placed_ ? velocityOf(pos, s.lastPosition_, dt) : vec3(0);
    if (dt > 0 || !s.placed_) {
        s.lastPosition_ = pos;
        s.placed_ = true;
    }
    const vec3 ear = l->transform().position();
    vec3 heard = pos;
    if (!al_->radius) {
        // Equal-power panning puts a sound at the side in one ear only; the sound is moved
        // toward the middle (its lateral angle times kSoftPan), at the same distance.
        const Transform& lt = l->transform();
        const vec3 f = lt.forward(), u = lt.up(), r = glm::cross(u, f);
        const vec3 d = pos - ear;
        const float side = glm::dot(d, r), ahead = glm::dot(d, f), up = glm::dot(d, u);
        const float flat = std::sqrt(side * side + ahead * ahead);
        if (flat > 1e-4f) {
            const float phi = towardTheMiddle(std::atan2(side, ahead));
            heard = ear + r * (flat * std::sin(phi)) + f * (flat * std::cos(phi)) + u * up;
        }
    }
    toAl(heard, p);
    toAl(v, vel);
    alSourcefv(src, AL_POSITION, p);
    alSourcefv(src, AL_VELOCITY, vel);
    // A call carries as far as its category reaches, a footfall only as far as its source says.
    float minD = std::max(0.05f, s.minDistance);
    float reach = std::max({minD + 1e-3f, s.maxDistance, s.clip_ ? s.clip_->reach : 0.0f});
    setf(sent.refDistance, minD, AL_REFERENCE_DISTANCE);
    setf(sent.maxDistance, reach, AL_MAX_DISTANCE);
    setf(sent.rolloff, 1, AL_ROLLOFF_FACTOR);
    vec3 d = pos - ear;
    float dist = glm::length(d);
    // The last quarter of the reach fades to nothing, so a sound never stops at a line.
    const float fade = std::clamp((reach - dist) / (0.25f * reach), 0.0f, 1.0f);
    gain *= fade * fade;
    if (occluder_ && (dt > 0 || !s.placed_ || sent.gain < 0)) {
        const float hidden = std::clamp(occluder_(ear, pos), 0.0f, 1.0f);
        s.occlusion_ = dt > 0 ? s.occlusion_ + (hidden - s.occlusion_) * std::min(1.0f, dt * 6) : hidden;
    }
    gain *= 1 - 0.5f * s.occlusion_;  // a hill between takes about 6 dB
    setf(sent.gain, gain, AL_GAIN);
    // A source spread over most of the sphere around its direction: panned, never one-eared.
    if (al_->radius) setf(sent.radius, 0.9f * dist, AL_SOURCE_RADIUS, 0.01f * dist);
    if (al_->rearFilter) {
        float ahead = dist > 1e-4f ? glm::dot(d / dist, l->transform().forward()) : 1.0f;
        float gainHF = 1.0f - 0.5f * std::clamp(-ahead, 0.0f, 1.0f);
        // Air dulls what is far (treble fades faster than the body), the ground more.
        gainHF *= std::pow(10.0f, -kAirDbPerMetre * std::max(0.0f, dist - minD) / 20) * (1 - 0.8f * s.occlusion_);
        gainHF = std::max(gainHF, 0.02f);
        if (gainHF > 0.99f) gainHF = 1;
        if (std::abs(gainHF - sent.gainHF) > 0.01f || (gainHF == 1 && sent.gainHF != 1)) {
            sent.gainHF = gainHF;
            if (gainHF == 1) {
                // Ahead of the listener: no filter at all, so OpenAL mixes nothing extra.
                alSourcei(src, AL_DIRECT_FILTER, AL_FILTER_NULL);
            } else {
                al_->filterf(al_->rearFilter, AL_LOWPASS_GAIN, 1.0f);
                al_->filterf(al_->rearFilter, AL_LOWPASS_GAINHF, gainHF);
                alSourcei(src, AL_DIRECT_FILTER, ALint(al_->rearFilter));
            }
        }
    }
}

void Audio::placeListener(const AudioListener* l, float dt) {
    if (!l) {
        alListener3f(AL_POSITION, 0, 0, 0);
        alListener3f(AL_VELOCITY, 0, 0, 0);
        // The next listener to appear then starts with speed 0 instead of a jump from the old
        // place.
        listenerPlaced_ = false;
        return;
    }
    const Transform& t = l->transform();
    vec3 pos = t.position();
    vec3 v = listenerPlaced_ ? velocityOf(pos, listenerLast_, dt) : vec3(0);
    listenerLast_ = pos;
    listenerPlaced_ = true;
    ALfloat p[3], vel[3], at[3], up[3];
    toAl(pos, p);
    toAl(v, vel);
    toAl(t.forward(), at);
    toAl(t.up(), up);
    // OpenAL wants the forward and up vectors as one run of six floats, in that order.
    ALfloat orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_VELOCITY, vel);
    alListenerfv(AL_ORIENTATION, orientation);
}

void Audio::prepareScene(Scene& staged) {
    std::string space = spaceOf(staged, false);
    for (auto* s : staged.allComponentsOf<AudioSource>()) {
        if (s->clip.empty()) continue;
        // The clips its events play too: made here, on the loader's thread, not mid-frame.
        if (auto c = clip(s->clip, space))
            for (const SoundEvent& e : c->events) clip(e.clip, space);
    }
}

// Reported here, once per scene start, not while the loader prepares it.
void Audio::sceneStarted(Scene& scene) {
    space_ = spaceOf(scene, true);
    if (!live()) return;
    // The scene's sounds go to the device as it starts, not at their first play in a frame.
    al_->makeCurrent();
    for (auto* s : scene.allComponentsOf<AudioSource>()) {
        if (s->clip.empty()) continue;
        auto c = clip(s->clip, space_);
        if (!c) continue;
        bufferOf(*c, 0);
        for (const SoundEvent& e : c->events)
            if (auto ec = clip(e.clip, space_)) bufferOf(*ec, 0);
    }
}

void Audio::sceneEnding(Scene& scene) {
    // Collected first because detach() erases from sources_, which would upset a loop over that
    // same list.
    std::vector<AudioSource*> leaving;
    for (auto* s : sources_)
        if (&s->scene() == &scene) leaving.push_back(s);
    for (auto* s : leaving) {
        s->stop();
        detach(*s);
    }
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](AudioListener* l) {
                                        if (&l->scene() != &scene) return false;
                                        // With audio_ null, the listener's own onDestroy finds
                                        // nothing left to remove.
                                        l->audio_ = nullptr;
                                        return true;
                                    }),
                     listeners_.end());
}

// Works in blocks of at most 4096 frames, so 10000 become 4096, 4096 and 1808. rendered_ counts
// them and is the clock for loopback fades.
void Audio::render(float* out, int frames) {
    while (frames > 0) {
        int n = std::min(frames, 4096);
        al_->renderSamples(al_->device, out, n);
        rendered_ += std::uint64_t(n);
        if (sink_) sink_(out, n);
        out += std::size_t(n) * kChannels;
        frames -= n;
    }
}

void Audio::mix(float* out, int frames) {
    if (output_ != Output::Loopback) {
        std::fill(out, out + std::size_t(frames) * kChannels, 0.0f);
        return;
    }
    al_->makeCurrent();
    // The first part is just long enough for fades begun before this call to finish; their voices
    // are freed before the rest is rendered. A shorter request leaves them for a later call.
    int first = std::min(frames, kFadeFrames);
    render(out, first);
    retireFadedVoices();
    render(out + std::size_t(first) * kChannels, frames - first);
}

void Audio::endFrame() {
    // Sounds run on real time: a pause of the game clock does not hold them.
    const float dt = engine_.unscaledDeltaTime();
    const AudioListener* l = listener();
    clock_ += dt;
    for (auto* s : sources_)
        if (s->restUntil_ >= 0 && clock_ >= s->restUntil_) s->stop();
    if (!live()) {
        for (auto* s : sources_) {
            if (!s->playing_ || s->paused_ || !s->clip_ || s->restUntil_ >= 0) continue;
            double length = s->clipLength();
            s->position_ += dt * std::max(0.0f, s->pitch * s->pitchVariation_);
            if (s->position_ >= length) {
                if (s->loop && length > 0) s->position_ = std::fmod(s->position_, length);
                else rest(*s);
            }
        }
        return;
    }
    Impl& al = *al_;
    al.makeCurrent();
    if (al.deferred) al.deferUpdates();
    if (!masterRead_ && mixRead_) {
        // The master level is read once; it waits for a limiter to guard the loudest moments.
        masterRead_ = true;
        masterGain_ = al.limiter ? std::pow(10.0f, mixTable().masterDb / 20) : 1.0f;
        alListenerf(AL_GAIN, busVolume_[std::size_t(AudioBus::Master)] * masterGain_);
    }
    placeListener(l, dt);
    for (auto* s : sources_) {
        if (s->voice_ >= 0) {
            applyVoice(*s, l, dt);
            if (!s->paused_ && !s->clip_->events.empty()) scatterEvents(*s);
        } else if (s->playing_ && !s->paused_ && s->clip_ && s->restUntil_ < 0) {
            // No voice was free: the sound is skipped but keeps its time.
            s->position_ += dt * std::max(0.0f, s->pitch * s->pitchVariation_);
            if (s->position_ >= s->clipLength() && !s->loop) rest(*s);
        }
    }
    if (al.deferred) al.processUpdates();

    if (output_ == Output::Loopback) {
        frameDebt_ += double(dt) * SoundClip::kSampleRate;
        int frames = int(frameDebt_);
        frameDebt_ -= frames;
        if (block_.size() < std::size_t(frames) * kChannels) block_.resize(std::size_t(frames) * kChannels);
        mix(block_.data(), frames);
    } else {
        retireFadedVoices();
    }
    // A one-shot ends when OpenAL has played its last sample, not on the game's clock.
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = voices_[i];
        if (!v.eventOf) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state != AL_STOPPED) continue;
        v.eventOf = nullptr;
        alSourcei(v.source, AL_BUFFER, 0);
        freeVoices_.push_back(i);
    }
    for (auto* s : sources_) {
        if (s->voice_ < 0 || s->paused_) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(voices_[s->voice_].source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            Voice& v = voices_[s->voice_];
            v.owner = nullptr;
            alSourcei(v.source, AL_BUFFER, 0);
            freeVoices_.push_back(s->voice_);
            s->voice_ = -1;
            rest(*s);
        }
    }
}

// A one-shot has ended. A call whose recipe asks for a pause stays "playing", silent, for a
// while: whoever replays it when it is done (a predator far off) calls in bouts, not on end.
void Audio::rest(AudioSource& s) {
    s.position_ = 0;
    if (s.clip_ && s.clip_->restMax > 0) {
        s.restUntil_ = clock_ + s.clip_->restMin + (s.clip_->restMax - s.clip_->restMin) * (0.5f + 0.5f * random());
        return;
    }
    s.playing_ = false;
}

Module audioModule(Audio::Output output) {
    Module m;
    m.name = "audio";
    m.registerClasses = [](Registry& r) {
        r.add<AudioSource>("AudioSource");
        r.add<AudioListener>("AudioListener");
    };
    m.install = [output](Engine& engine) { engine.addSubsystem(std::make_unique<Audio>(engine, output)); };
    return m;
}

}  // namespace ws
