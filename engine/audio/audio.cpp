#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "engine/core/content_json.h"
#include "engine/core/reflect.h"

namespace ws {

// ---------------------------------------------------------------- sources and listener

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("spatial", &AudioSource::spatial)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance);
    d.handler("Play", &AudioSource::play).handler("Stop", &AudioSource::stop);
}

Audio* AudioSource::audio() {
    if (!audio_)
        if (auto* a = engine().subsystem<Audio>()) a->attach(*this);
    return audio_;
}

void AudioSource::awake() { audio(); }

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() {
    stop();
    if (audio_) audio_->detach(*this);
}

float AudioSource::clipLength() const { return clip_ ? clip_->seconds() : 0.0f; }

void AudioSource::play() {
    Audio* a = audio();
    if (!a) return;
    if (loadedName_ != clip || !clip_) {
        loadedName_ = clip;
        clip_ = clip.empty() ? nullptr : a->clip(clip).get();
    }
    position_ = 0;
    paused_ = false;
    playing_ = clip_ != nullptr;
    serial_ = a->nextSerial_++;
}

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    position_ = 0;
}

void AudioSource::pause() {
    if (playing_) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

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

Audio::Audio(Engine& engine, bool openDevice) : engine_(engine) {
    for (int i = kMaxVoices - 1; i >= 0; --i) freeVoices_.push_back(i);
    sources_.reserve(kMaxVoices);
    if (openDevice) this->openDevice();
    else engine_.log().line("sound is off: no audio device was asked for (headless run)");
}

Audio::~Audio() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    for (auto* s : sources_) s->audio_ = nullptr;
    for (auto* l : listeners_) l->audio_ = nullptr;
}

void Audio::openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine_.log().line(std::string("sound is off: ") + SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = SoundClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 1024;
    want.userdata = this;
    want.callback = [](void* self, Uint8* stream, int bytes) {
        static_cast<Audio*>(self)->mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float) * kChannels));
    };
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        engine_.log().line(std::string("sound is off: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

std::shared_ptr<const SoundClip> Audio::clip(std::string_view name) {
    std::lock_guard lock(cacheMutex_);
    std::string key(name);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    auto file = engine_.config().contentDir / "sounds" / (key + ".json");
    std::string label = file.string();
    std::shared_ptr<SoundClip> clip;
    std::ifstream in(file);
    if (!in) {
        engine_.log().line(label + ": no such sound recipe (sound '" + key + "' stays silent)");
    } else {
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        nlohmann::json recipe;
        if (parseContentJson(text.str(), recipe, error))
            clip = renderSoundRecipe(recipe, label, error);
        else
            error = label + ": " + error;
        if (!clip) engine_.log().line(error + " (sound '" + key + "' stays silent)");
    }
    if (clip) clip->name = key;
    cache_[key] = clip;
    return clip;
}

AudioListener* Audio::listener() const {
    for (auto* l : listeners_)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

void Audio::attach(AudioSource& source) {
    source.audio_ = this;
    sources_.push_back(&source);
    if (!freeVoices_.empty()) {
        source.voice_ = freeVoices_.back();
        freeVoices_.pop_back();
    } else if (!warnedFull_) {
        warnedFull_ = true;
        engine_.log().line("sound: more than " + std::to_string(kMaxVoices) + " sound sources; the newest ones are silent");
    }
}

void Audio::detach(AudioSource& source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
    if (source.voice_ >= 0) {
        std::lock_guard lock(voiceMutex_);
        published_[source.voice_] = Voice{};
        freeVoices_.push_back(source.voice_);
    }
    source.voice_ = -1;
    source.audio_ = nullptr;
}

void Audio::prepareScene(Scene& staged) {
    for (auto* s : staged.componentsOf<AudioSource>())
        if (!s->clip.empty()) clip(s->clip);
}

void Audio::sceneEnding(Scene& scene) {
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
                                        l->audio_ = nullptr;
                                        return true;
                                    }),
                     listeners_.end());
    publish();
}

void Audio::updateGains(AudioSource& s, const AudioListener* listener) const {
    float base = std::max(0.0f, s.volume);
    if (!s.spatial || !listener) {
        s.gains_ = vec2(base);
        return;
    }
    vec3 d = s.transform().position() - listener->transform().position();
    float dist = glm::length(d);
    float att;
    if (dist <= s.minDistance) att = 1;
    else if (dist >= s.maxDistance) att = 0;
    else att = 1 - (dist - s.minDistance) / (s.maxDistance - s.minDistance);
    float pan = dist > 1e-4f ? std::clamp(glm::dot(d / dist, listener->transform().right()), -1.0f, 1.0f) : 0.0f;
    s.gains_ = vec2(base * att * std::min(1.0f, 1 - pan), base * att * std::min(1.0f, 1 + pan));
}

void Audio::frameStep(float) {
    // Sounds run on real time: a pause of the game clock does not hold them.
    double dt = engine_.unscaledDeltaTime();
    const AudioListener* l = listener();
    for (auto* s : sources_) {
        if (s->playing_ && !s->paused_ && s->clip_) {
            double length = s->clip_->seconds();
            s->position_ += dt * std::max(0.0f, s->pitch);
            if (s->position_ >= length) {
                if (s->loop && length > 0) s->position_ = std::fmod(s->position_, length);
                else s->stop();
            }
        }
        updateGains(*s, l);
    }
    publish();
}

void Audio::publish() {
    std::lock_guard lock(voiceMutex_);
    for (auto* s : sources_) {
        if (s->voice_ < 0) continue;
        Voice& v = published_[s->voice_];
        v.clip = s->clip_;
        v.gainL = s->gains_.x;
        v.gainR = s->gains_.y;
        v.pitch = std::max(0.0f, s->pitch);
        v.serial = s->serial_;
        v.playing = s->playing_;
        v.paused = s->paused_;
        v.loop = s->loop;
    }
}

void Audio::mix(float* out, int frames) {
    std::fill(out, out + std::size_t(frames) * kChannels, 0.0f);
    {
        std::lock_guard lock(voiceMutex_);
        mixVoices_ = published_;
    }
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = mixVoices_[i];
        MixState& st = mixState_[i];
        if (!v.playing || !v.clip) continue;
        if (st.serial != v.serial) st = MixState{0, v.serial, false};
        if (v.paused || st.ended) continue;
        const float* pcm = v.clip->samples.data();
        const double n = double(v.clip->samples.size());
        for (int f = 0; f < frames; ++f) {
            std::size_t i0 = std::size_t(st.position);
            double frac = st.position - double(i0);
            std::size_t i1 = i0 + 1 < std::size_t(n) ? i0 + 1 : (v.loop ? 0 : i0);
            float s = float(pcm[i0] * (1 - frac) + pcm[i1] * frac);
            out[2 * f] += s * v.gainL;
            out[2 * f + 1] += s * v.gainR;
            st.position += v.pitch;
            if (st.position >= n) {
                if (v.loop) st.position = std::fmod(st.position, n);
                else {
                    st.ended = true;
                    break;
                }
            }
        }
    }
    for (int k = 0; k < frames * kChannels; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

void installAudio(Engine& engine, bool openDevice) {
    engine.registry().add<AudioSource>("AudioSource");
    engine.registry().add<AudioListener>("AudioListener");
    engine.addSubsystem(std::make_unique<Audio>(engine, openDevice));
}

}  // namespace ws
