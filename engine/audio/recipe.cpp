// Sound recipes: layers of noise and tones with envelopes, filters, distortion and repeats,
// mixed into one mono clip. The language is described in content/sounds/README.md.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"

namespace ws {

namespace {

constexpr float kRate = float(SoundClip::kSampleRate);
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A broken recipe: `where` is the path inside the recipe ("layers[2].filter.cutoff").
struct RecipeError : std::runtime_error {
    std::string where;
    RecipeError(std::string w, const std::string& what) : std::runtime_error(what), where(std::move(w)) {}
};

// Reads typed values with the path for messages.
class Reader {
public:
    Reader(const nlohmann::json& j, std::string path) : j_(j), path_(std::move(path)) {}

    const nlohmann::json& json() const { return j_; }
    const std::string& path() const { return path_; }
    std::string at(std::string_view key) const { return path_.empty() ? std::string(key) : path_ + "." + std::string(key); }
    bool has(std::string_view key) const { return j_.contains(key); }

    float number(std::string_view key, float fallback, float lo, float hi) const {
        if (!j_.contains(key)) return fallback;
        return numberAt(key, lo, hi);
    }
    float required(std::string_view key, float lo, float hi) const {
        if (!j_.contains(key)) throw RecipeError(at(key), "missing (a number is needed)");
        return numberAt(key, lo, hi);
    }
    bool boolean(std::string_view key, bool fallback) const {
        if (!j_.contains(key)) return fallback;
        const auto& v = j_.at(std::string(key));
        if (!v.is_boolean()) throw RecipeError(at(key), "expected true or false, got " + v.dump());
        return v.get<bool>();
    }
    std::string text(std::string_view key, std::string fallback, std::initializer_list<std::string_view> allowed) const {
        if (!j_.contains(key)) return fallback;
        const auto& v = j_.at(std::string(key));
        std::string list;
        for (auto a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        if (!v.is_string()) throw RecipeError(at(key), "expected one of " + list + ", got " + v.dump());
        std::string s = v.get<std::string>();
        for (auto a : allowed)
            if (s == a) return s;
        throw RecipeError(at(key), "unknown value '" + s + "' (expected one of " + list + ")");
    }
    Reader object(std::string_view key) const {
        const auto& v = j_.at(std::string(key));
        if (!v.is_object()) throw RecipeError(at(key), "expected an object, got " + v.dump());
        return Reader(v, at(key));
    }

private:
    float numberAt(std::string_view key, float lo, float hi) const {
        const auto& v = j_.at(std::string(key));
        if (!v.is_number()) throw RecipeError(at(key), "expected a number, got " + v.dump());
        float f = v.get<float>();
        if (!(f >= lo && f <= hi))
            throw RecipeError(at(key), "value " + v.dump() + " is outside " + std::to_string(lo) + " .. " + std::to_string(hi));
        return f;
    }
    const nlohmann::json& j_;
    std::string path_;
};

struct Envelope {
    float attack = 0.005f, decay = 0, sustain = 1, release = 0.01f;
    float expTau = 0;  // > 0: exponential decay after the attack instead of decay/sustain

    float at(float t, float duration) const {
        float a = 1;
        if (t < attack) a = t / attack;
        else if (expTau > 0) a = std::exp(-(t - attack) / expTau);
        else if (t < attack + decay) a = 1 - (1 - sustain) * (t - attack) / decay;
        else a = sustain;
        float untilEnd = duration - t;
        if (release > 0 && untilEnd < release) a *= std::max(0.0f, untilEnd / release);
        return a;
    }
};

struct Filter {
    enum Kind { Lowpass, Highpass, Bandpass } kind = Lowpass;
    float cutoff = 1000, cutoffEnd = 1000;  // lowpass/highpass, swept linearly over the layer
    float low = 200, high = 2000;           // bandpass edges
    int order = 1;                          // one-pole stages in a row
};

struct Layer {
    bool noise = true;
    enum Color { White, Pink, Brown } color = White;
    enum Wave { Sine, Square, Saw, Triangle } wave = Sine;
    float freq = 440, freqEnd = 440;
    bool expSweep = true;
    float vibratoRate = 0, vibratoDepth = 0;
    float tremoloRate = 0, tremoloDepth = 0;
    std::vector<float> harmonics;  // weights of the partials of a sine tone
    float start = 0, duration = 0.1f, gain = 1;
    Envelope envelope;
    std::vector<Filter> filters;
    float drive = 0;
    int repeats = 1;
    float spacing = 0, gainStep = 1, pitchStep = 1;
    std::uint32_t seed = 1;

    float end() const { return start + float(repeats - 1) * spacing + duration; }
};

Envelope readEnvelope(const Reader& r) {
    Envelope e;
    e.attack = r.number("attack", e.attack, 0, 60);
    e.release = r.number("release", e.release, 0, 60);
    if (r.has("exp")) {
        e.expTau = r.number("exp", 0, 1e-4f, 60);
    } else {
        e.decay = r.number("decay", 0, 0, 60);
        e.sustain = r.number("sustain", 1, 0, 1);
    }
    return e;
}

Filter readFilter(const Reader& r) {
    Filter f;
    std::string type = r.text("type", "", {"lowpass", "highpass", "bandpass"});
    if (type.empty()) throw RecipeError(r.at("type"), "missing (lowpass, highpass or bandpass)");
    f.order = int(r.number("order", 1, 1, 8));
    if (type == "bandpass") {
        f.kind = Filter::Bandpass;
        if (r.has("center")) {
            float c = r.required("center", 1, 20000);
            float w = r.required("width", 1, 20000);
            f.low = std::max(1.0f, c - w / 2);
            f.high = c + w / 2;
        } else {
            f.low = r.required("low", 1, 20000);
            f.high = r.required("high", 1, 20000);
        }
        if (f.low >= f.high) throw RecipeError(r.path(), "bandpass needs low below high");
    } else {
        f.kind = type == "lowpass" ? Filter::Lowpass : Filter::Highpass;
        f.cutoff = r.required("cutoff", 1, 20000);
        f.cutoffEnd = r.number("cutoffEnd", f.cutoff, 1, 20000);
    }
    return f;
}

Layer readLayer(const Reader& r, int index) {
    Layer l;
    std::string type = r.text("type", "", {"noise", "tone"});
    if (type.empty()) throw RecipeError(r.at("type"), "missing (noise or tone)");
    l.noise = type == "noise";
    if (l.noise) {
        std::string c = r.text("color", "white", {"white", "pink", "brown"});
        l.color = c == "white" ? Layer::White : c == "pink" ? Layer::Pink : Layer::Brown;
    } else {
        std::string w = r.text("wave", "sine", {"sine", "square", "saw", "triangle"});
        l.wave = w == "sine" ? Layer::Sine : w == "square" ? Layer::Square : w == "saw" ? Layer::Saw : Layer::Triangle;
        l.freq = r.required("freq", 1, 20000);
        l.freqEnd = r.number("freqEnd", l.freq, 1, 20000);
        l.expSweep = r.text("sweep", "exp", {"exp", "linear"}) == "exp";
        if (r.has("harmonics")) {
            const auto& h = r.json().at("harmonics");
            if (!h.is_array() || h.empty()) throw RecipeError(r.at("harmonics"), "expected a list of weights");
            for (std::size_t i = 0; i < h.size(); ++i) {
                if (!h[i].is_number()) throw RecipeError(r.at("harmonics") + "[" + std::to_string(i) + "]", "expected a number");
                l.harmonics.push_back(h[i].get<float>());
            }
        }
    }
    if (r.has("vibrato")) {
        Reader v = r.object("vibrato");
        l.vibratoRate = v.required("rate", 0, 200);
        l.vibratoDepth = v.required("depth", 0, 1);
    }
    if (r.has("tremolo")) {
        Reader v = r.object("tremolo");
        l.tremoloRate = v.required("rate", 0, 200);
        l.tremoloDepth = v.required("depth", 0, 1);
    }
    l.start = r.number("start", 0, 0, 600);
    l.duration = r.required("duration", 1e-4f, 600);
    l.gain = r.number("gain", 1, 0, 16);
    l.drive = r.number("distortion", 0, 0, 100);
    l.seed = std::uint32_t(r.number("seed", float(index + 1), 0, 1e9f));
    if (r.has("envelope")) l.envelope = readEnvelope(r.object("envelope"));
    if (r.has("filter")) {
        const auto& f = r.json().at("filter");
        if (f.is_array()) {
            for (std::size_t i = 0; i < f.size(); ++i) {
                if (!f[i].is_object()) throw RecipeError(r.at("filter") + "[" + std::to_string(i) + "]", "expected an object");
                l.filters.push_back(readFilter(Reader(f[i], r.at("filter") + "[" + std::to_string(i) + "]")));
            }
        } else {
            l.filters.push_back(readFilter(r.object("filter")));
        }
    }
    if (r.has("repeat")) {
        Reader rep = r.object("repeat");
        l.repeats = int(rep.required("count", 1, 1000));
        l.spacing = rep.number("spacing", l.duration, 0, 600);
        l.gainStep = rep.number("gainStep", 1, 0, 16);
        l.pitchStep = rep.number("pitchStep", 1, 0.01f, 100);
    }
    return l;
}

struct Recipe {
    float length = 0;
    float gain = 1;
    float normalize = 0;
    bool loop = false;
    float loopFade = 0.05f;
    std::vector<Layer> layers;
};

Recipe readRecipe(const nlohmann::json& j) {
    if (!j.is_object()) throw RecipeError("", "a recipe is an object with \"layers\"");
    Reader r(j, "");
    Recipe rec;
    rec.gain = r.number("gain", 1, 0, 16);
    rec.normalize = r.number("normalize", 0, 0, 1);
    rec.loop = r.boolean("loop", false);
    rec.loopFade = r.number("loopFade", 0.05f, 0, 10);
    if (!j.contains("layers")) throw RecipeError("layers", "missing (a list of layers is needed)");
    const auto& layers = j.at("layers");
    if (!layers.is_array() || layers.empty()) throw RecipeError("layers", "expected a non-empty list of layers");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        std::string path = "layers[" + std::to_string(i) + "]";
        if (!layers[i].is_object()) throw RecipeError(path, "expected an object");
        rec.layers.push_back(readLayer(Reader(layers[i], path), int(i)));
    }
    float end = 0;
    for (auto& l : rec.layers) end = std::max(end, l.end());
    if (!j.contains("length") && end > 600) throw RecipeError("layers", "the layers run past 600 seconds");
    rec.length = r.number("length", end, 1e-3f, 600);
    return rec;
}

// xorshift32: small, fast and the same on every machine.
struct Noise {
    std::uint32_t state;
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, brown = 0;
    explicit Noise(std::uint32_t seed) : state(seed * 2654435761u + 0x9e3779b9u) {
        if (!state) state = 1;
    }
    float white() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 2147483648.0f - 1.0f;
    }
    // Paul Kellet's pink filter over white noise.
    float pink() {
        float w = white();
        b0 = 0.99886f * b0 + w * 0.0555179f;
        b1 = 0.99332f * b1 + w * 0.0750759f;
        b2 = 0.96900f * b2 + w * 0.1538520f;
        b3 = 0.86650f * b3 + w * 0.3104856f;
        b4 = 0.55000f * b4 + w * 0.5329522f;
        b5 = -0.7616f * b5 - w * 0.0168980f;
        float p = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f;
        b6 = w * 0.115926f;
        return p * 0.11f;
    }
    // Leaky integration of white noise.
    float brownian() {
        brown = (brown + 0.02f * white()) / 1.02f;
        return brown * 3.5f;
    }
};

float wave(Layer::Wave w, float phase, const std::vector<float>& harmonics) {
    switch (w) {
        case Layer::Sine:
            if (harmonics.empty()) return std::sin(kTwoPi * phase);
            else {
                float s = 0, norm = 0;
                for (std::size_t k = 0; k < harmonics.size(); ++k) {
                    s += harmonics[k] * std::sin(kTwoPi * phase * float(k + 1));
                    norm += std::abs(harmonics[k]);
                }
                return norm > 0 ? s / norm : 0;
            }
        case Layer::Square: return phase < 0.5f ? 1.0f : -1.0f;
        case Layer::Saw: return 2.0f * phase - 1.0f;
        case Layer::Triangle: return 1.0f - 4.0f * std::abs(phase - 0.5f);
    }
    return 0;
}

struct OnePole {
    float y = 0;
    float low(float x, float cutoff) {
        float a = 1.0f - std::exp(-kTwoPi * cutoff / kRate);
        y += a * (x - y);
        return y;
    }
};

// One occurrence of a layer, added into `out` from sample `first`.
void renderOnce(const Layer& l, float gain, float pitch, std::uint32_t seed, std::vector<float>& out, std::size_t first) {
    std::size_t n = std::size_t(l.duration * kRate);
    Noise noise(seed);
    std::vector<std::array<OnePole, 16>> poles(l.filters.size());
    float phase = 0;
    for (std::size_t i = 0; i < n && first + i < out.size(); ++i) {
        float t = float(i) / kRate;
        float u = l.duration > 0 ? t / l.duration : 0;
        float s;
        if (l.noise) {
            s = l.color == Layer::White ? noise.white() : l.color == Layer::Pink ? noise.pink() : noise.brownian();
        } else {
            float f = l.expSweep ? l.freq * std::pow(l.freqEnd / l.freq, u) : l.freq + (l.freqEnd - l.freq) * u;
            f *= pitch;
            if (l.vibratoDepth > 0) f *= 1.0f + l.vibratoDepth * std::sin(kTwoPi * l.vibratoRate * t);
            s = wave(l.wave, phase, l.harmonics);
            phase += f / kRate;
            phase -= std::floor(phase);
        }
        for (std::size_t k = 0; k < l.filters.size(); ++k) {
            const Filter& f = l.filters[k];
            auto& p = poles[k];
            for (int o = 0; o < f.order; ++o) {
                if (f.kind == Filter::Lowpass) {
                    s = p[o].low(s, f.cutoff + (f.cutoffEnd - f.cutoff) * u);
                } else if (f.kind == Filter::Highpass) {
                    s = s - p[o].low(s, f.cutoff + (f.cutoffEnd - f.cutoff) * u);
                } else {
                    float hp = s - p[o].low(s, f.low);
                    s = p[8 + o].low(hp, f.high);
                }
            }
        }
        if (l.drive > 0) s = std::tanh(l.drive * s) / std::tanh(l.drive);
        float a = l.envelope.at(t, l.duration) * gain;
        if (l.tremoloDepth > 0) a *= 1.0f - l.tremoloDepth * (0.5f + 0.5f * std::sin(kTwoPi * l.tremoloRate * t));
        out[first + i] += s * a;
    }
}

}  // namespace

std::shared_ptr<SoundClip> renderSoundRecipe(const nlohmann::json& recipe, std::string_view fileLabel,
                                                   std::string& error) {
    Recipe rec;
    try {
        rec = readRecipe(recipe);
    } catch (const RecipeError& e) {
        error = std::string(fileLabel) + ": " + (e.where.empty() ? "" : e.where + ": ") + e.what();
        return nullptr;
    } catch (const nlohmann::json::exception& e) {
        error = std::string(fileLabel) + ": " + e.what();
        return nullptr;
    }
    auto clip = std::make_shared<SoundClip>();
    clip->loopable = rec.loop;
    std::size_t length = std::max<std::size_t>(1, std::size_t(std::lround(rec.length * kRate)));
    std::size_t fade = rec.loop ? std::min(length / 2, std::size_t(rec.loopFade * kRate)) : 0;
    std::vector<float> buffer(length + fade, 0.0f);
    for (const Layer& l : rec.layers) {
        float gain = l.gain, pitch = 1;
        for (int r = 0; r < l.repeats; ++r) {
            std::size_t first = std::size_t(std::lround((l.start + float(r) * l.spacing) * kRate));
            renderOnce(l, gain, pitch, l.seed + std::uint32_t(r) * 7919u, buffer, first);
            gain *= l.gainStep;
            pitch *= l.pitchStep;
        }
    }
    // A loop's tail is folded over its head so the seam does not click.
    for (std::size_t i = 0; i < fade; ++i) {
        float w = float(i) / float(fade);
        buffer[i] = buffer[i] * w + buffer[length + i] * (1 - w);
    }
    buffer.resize(length);
    float scale = rec.gain;
    if (rec.normalize > 0) {
        float peak = 0;
        for (float s : buffer) peak = std::max(peak, std::abs(s));
        if (peak > 0) scale *= rec.normalize / peak;
    }
    for (float& s : buffer) s = std::clamp(s * scale, -1.0f, 1.0f);
    clip->samples = std::move(buffer);
    return clip;
}

}  // namespace ws
