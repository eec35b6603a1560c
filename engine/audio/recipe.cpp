// Sound recipes: layers of noise and tones with envelopes, filters, distortion and repeats,
// mixed into one mono clip. The language is described in content/sounds/README.md.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/audio/analysis.h"
#include "engine/audio/audio.h"

namespace ws {

namespace {

// Turns a recipe's JSON into finished mono takes. The read functions check each value first and
// fill plain structs, throwing on the first fault, so the render code works without range checks
// of its own. For each take the layers are summed into one buffer, cleared of drift and given a
// loop seam or edge fades; after that come the level's echo, the loudness match and the soft
// limit. The chance in a render comes from seeds in the recipe and from the take number, so equal
// input gives equal samples. The two functions after the unnamed namespace catch the exceptions
// and return an error text instead.
constexpr float kRate = float(SoundClip::kSampleRate);
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A broken recipe: `where` is the path inside the recipe ("layers[2].filter.cutoff").
struct RecipeError : std::runtime_error {
    // Kept apart from the message so that the catching function can put the file label in front
    // and leave out the path when it is empty, as it is for a fault in the root value.
    std::string where;
    RecipeError(std::string w, const std::string& what) : std::runtime_error(what), where(std::move(w)) {}
};

// Reads typed values with the path for messages.
class Reader {
public:
    // Holds a reference to the JSON value, not a copy, so the parsed document must outlive the
    // Reader and each Reader made from it by object().
    Reader(const nlohmann::json& j, std::string path) : j_(j), path_(std::move(path)) {}

    const nlohmann::json& json() const { return j_; }
    const std::string& path() const { return path_; }
    // Extends the path by one key: "layers[2].filter" and "cutoff" give "layers[2].filter.cutoff".
    // At the root, where the path is empty, the key stands alone without a leading dot.
    std::string at(std::string_view key) const { return path_.empty() ? std::string(key) : path_ + "." + std::string(key); }
    bool has(std::string_view key) const { return j_.contains(key); }

    // The fallback is returned as it is, without the range check. A caller that passes a computed
    // fallback must see to its range itself, as readRecipe does for the length.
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
    // The fallback need not be one of the allowed words. Callers pass "" for a key that must be
    // there and then test for an empty result, which tells a missing key from a misspelt one.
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
    // The key must exist: at() throws the JSON library's own exception otherwise, which carries no
    // recipe path. Callers therefore ask has() first.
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
        // Written as a negated "inside" test so that a NaN, for which both comparisons are false,
        // is refused as well.
        if (!(f >= lo && f <= hi))
            throw RecipeError(at(key), "value " + v.dump() + " is outside " + std::to_string(lo) + " .. " + std::to_string(hi));
        return f;
    }
    const nlohmann::json& j_;
    std::string path_;
};

// The loudness curve of one occurrence of a layer: a rise to 1, then either an exponential fall or
// a decay to the sustain level, with the release laid over the end.
struct Envelope {
    float attack = 0.005f, decay = 0, sustain = 1, release = 0.01f;
    float expTau = 0;  // > 0: exponential decay after the attack instead of decay/sustain

    // Zero lengths are allowed: with attack 0 or decay 0 the branch that would divide by it is not
    // taken. With attack 0.005, decay 0.1 and sustain 0.5, the value at t = 0.055 is 1 - 0.5 *
    // 0.05 / 0.1 = 0.75.
    float at(float t, float duration) const {
        float a = 1;
        if (t < attack) a = t / attack;
        else if (expTau > 0) a = std::exp(-(t - attack) / expTau);
        else if (t < attack + decay) a = 1 - (1 - sustain) * (t - attack) / decay;
        else a = sustain;
        float untilEnd = duration - t;
        // The release lies inside the duration and multiplies whatever the curve has reached, so
        // the layer ends near 0 even when it is shorter than its attack. With release 0.01, a
        // point 0.005 s before the end is halved.
        if (release > 0 && untilEnd < release) a *= std::max(0.0f, untilEnd / release);
        return a;
    }
};

// One entry of a layer's filter chain. A band-pass is made of a high-pass at `low` followed by a
// low-pass at `high`, and its edges stay fixed; the sweep is for the other two kinds.
struct Filter {
    enum Kind { Lowpass, Highpass, Bandpass } kind = Lowpass;
    float cutoff = 1000, cutoffEnd = 1000;  // lowpass/highpass, swept linearly over the layer
    float low = 200, high = 2000;           // bandpass edges
    int order = 1;                          // one-pole stages in a row
};

// One resonance of a vocal tract: centre and width in Hz, level in dB.
struct Formant {
    float freq = 500, width = 100, gainDb = 0;
};

struct Layer {
    bool noise = true;
    enum Color { White, Pink, Brown } color = White;
    enum Wave { Sine, Square, Saw, Triangle } wave = Sine;
    float freq = 440, freqEnd = 440;
    bool expSweep = true;
    float vibratoRate = 0, vibratoDepth = 0;
    float tremoloRate = 0, tremoloDepth = 0;
    // Used by the sine wave alone, where entry k weighs the partial at k + 1 times the pitch. The
    // other waves ignore the list.
    std::vector<float> harmonics;  // weights of the partials of a sine tone
    std::vector<std::pair<float, float>> contour;  // tone: (seconds, Hz) points, glided between
    float breath = 0;              // tone: share of pulsed noise, for breathy voices
    float jitter = 0;              // tone: slow random wander of the pitch, a fraction
    // Both lists have the same size, which readLayer enforces, because renderOnce walks them with
    // one index.
    std::vector<Formant> formants, formantsEnd;  // resonances of a throat, glided over the layer
    float start = 0, duration = 0.1f, gain = 1;
    Envelope envelope;
    std::vector<Filter> filters;
    float drive = 0;
    int repeats = 1;
    // Spacing runs from the start of one repeat to the start of the next. The steps multiply: gain
    // 1 with gainStep 0.5 gives 1, 0.5, 0.25.
    float spacing = 0, gainStep = 1, pitchStep = 1;
    std::uint32_t seed = 1;

    // The time at which the last repeat stops: start 0.1, three repeats 0.5 apart and duration 0.2
    // give 0.1 + 2 * 0.5 + 0.2 = 1.3 s. The clip's default length is the largest of these.
    float end() const { return start + float(repeats - 1) * spacing + duration; }
};

Envelope readEnvelope(const Reader& r) {
    Envelope e;
    e.attack = r.number("attack", e.attack, 0, 60);
    e.release = r.number("release", e.release, 0, 60);
    // "exp" wins over "decay" and "sustain", which are then not even read. Its lower bound is
    // above 0 because Envelope::at takes expTau > 0 as the sign that this form was chosen.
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
    // A fraction is cut off, so 2.9 means 2 stages. The upper bound of 8 is tied to the 16 poles
    // per filter in renderOnce, where a band-pass takes two per stage; raise both together.
    f.order = int(r.number("order", 1, 1, 8));
    if (type == "bandpass") {
        f.kind = Filter::Bandpass;
        if (r.has("center")) {
            float c = r.required("center", 1, 20000);
            float w = r.required("width", 1, 20000);
            // Centre 1000 and width 400 become the edges 800 and 1200. A wide band around a low
            // centre would reach below 0 Hz, so the lower edge stops at 1.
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

// Rough formants of a large throat: what a listener hears as that vowel.
const std::vector<Formant>* vowel(std::string_view v) {
    static const std::vector<Formant> a{{730, 110, 0}, {1090, 120, -4}, {2440, 170, -14}};
    static const std::vector<Formant> e{{530, 80, 0}, {1840, 130, -6}, {2480, 170, -12}};
    static const std::vector<Formant> i{{290, 60, 0}, {2250, 150, -10}, {2890, 200, -14}};
    static const std::vector<Formant> o{{570, 80, 0}, {840, 90, -3}, {2410, 170, -18}};
    static const std::vector<Formant> u{{300, 70, 0}, {870, 90, -8}, {2240, 170, -20}};
    if (v == "a") return &a;
    if (v == "e") return &e;
    if (v == "i") return &i;
    if (v == "o") return &o;
    if (v == "u") return &u;
    return nullptr;
}

// "formants": a vowel ("a" .. "u") or a list of {"freq", "width", "gain" (dB)}; "formantScale"
// moves them all (a bigger animal, a lower throat).
std::vector<Formant> readFormants(const Reader& r, std::string_view key, float scale) {
    const auto& j = r.json().at(std::string(key));
    std::vector<Formant> out;
    if (j.is_string()) {
        const auto* v = vowel(j.get<std::string>());
        if (!v) throw RecipeError(r.at(key), "unknown vowel '" + j.get<std::string>() + "' (expected a, e, i, o or u)");
        out = *v;
    } else if (j.is_array() && !j.empty()) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::string path = r.at(key) + "[" + std::to_string(i) + "]";
            if (!j[i].is_object()) throw RecipeError(path, "expected {\"freq\", \"width\", \"gain\"}");
            Reader f(j[i], path);
            out.push_back({f.required("freq", 20, 16000), f.number("width", 100, 5, 8000), f.number("gain", 0, -60, 24)});
        }
    } else {
        throw RecipeError(r.at(key), "expected a vowel or a list of formants");
    }
    for (auto& f : out) {
        // Centre and width move by the same factor, which keeps the sharpness of each resonance:
        // 730 Hz wide 110 at scale 0.5 becomes 365 wide 55, a ratio of 6.6 both times. The cap
        // matches the upper limit for a listed "freq".
        f.freq = std::min(16000.0f, f.freq * scale);
        f.width *= scale;
    }
    return out;
}

// Reads one layer and checks what its kind needs. `index` is the layer's place in the list and
// serves only for the default seed.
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
        // A contour replaces the sweep at render time, so "freq" may be left out next to one; 440
        // then merely fills the field.
        l.freq = r.has("contour") && !r.has("freq") ? 440 : r.required("freq", 1, 20000);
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
    if (!l.noise && r.has("contour")) {
        const auto& c = r.json().at("contour");
        if (!c.is_array() || c.size() < 2) throw RecipeError(r.at("contour"), "expected a list of [seconds, Hz] points");
        for (std::size_t i = 0; i < c.size(); ++i) {
            std::string at = r.at("contour") + "[" + std::to_string(i) + "]";
            if (!c[i].is_array() || c[i].size() != 2 || !c[i][0].is_number() || !c[i][1].is_number())
                throw RecipeError(at, "expected [seconds, Hz]");
            float t = c[i][0].get<float>(), f = c[i][1].get<float>();
            if (!(f >= 1 && f <= 20000)) throw RecipeError(at, "the pitch is outside 1 .. 20000 Hz");
            // Strictly rising times keep the division by t1 - t0 in renderOnce away from zero. The
            // first time may be later than 0; the pitch rests at the first point until then.
            if (!(t >= 0) || (!l.contour.empty() && t <= l.contour.back().first))
                throw RecipeError(at, "the times must rise from 0");
            l.contour.emplace_back(t, f);
        }
    }
    if (!l.noise) {
        l.breath = r.number("breath", 0, 0, 1);
        l.jitter = r.number("jitter", 0, 0, 0.5f);
    }
    // Read for noise as well as tones, so a hiss can be given the shape of a vowel too.
    if (r.has("formants")) {
        float scale = r.number("formantScale", 1, 0.1f, 4);
        l.formants = readFormants(r, "formants", scale);
        // Without "formantsEnd" the end equals the start and the glide in renderOnce stands still,
        // which spares it a special case.
        l.formantsEnd = r.has("formantsEnd") ? readFormants(r, "formantsEnd", scale) : l.formants;
        if (l.formantsEnd.size() != l.formants.size())
            throw RecipeError(r.at("formantsEnd"), "needs as many formants as \"formants\"");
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
    // Unseeded layers get different seeds from their positions, so two noise layers do not play
    // the same noise. Inserting or moving a layer therefore changes the noise of the unseeded ones
    // whose position shifts.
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
        // By default each repeat begins where the one before ends. Smaller values overlap them,
        // and 0 stacks them all at one start.
        l.spacing = rep.number("spacing", l.duration, 0, 600);
        l.gainStep = rep.number("gainStep", 1, 0, 16);
        l.pitchStep = rep.number("pitchStep", 1, 0.01f, 100);
    }
    return l;
}

// A whole recipe after checking. The play-time fields (playPitch, rest, events) do not affect the
// samples and are only handed on to the clip.
struct Recipe {
    float length = 0;
    float gain = 1;
    bool loop = false;
    float loopFade = 0.05f;
    std::string category;  // empty: the layers' own gains stand, nothing is normalised
    float levelDb = 0;
    int takes = 1;
    float varyPitch = 0, varyTiming = 0;
    float playPitch = 0;
    float restMin = 0, restMax = 0;
    bool echo = false;
    std::vector<SoundEvent> events;
    std::vector<Layer> layers;
};

Recipe readRecipe(const nlohmann::json& j, const SoundMix* mix) {
    if (!j.is_object()) throw RecipeError("", "a recipe is an object with \"layers\"");
    Reader r(j, "");
    Recipe rec;
    rec.gain = r.number("gain", 1, 0, 16);
    rec.loop = r.boolean("loop", false);
    rec.loopFade = r.number("loopFade", 0.05f, 0, 10);
    if (r.has("category")) {
        const auto& c = j.at("category");
        if (!c.is_string()) throw RecipeError("category", "expected a category name, got " + c.dump());
        rec.category = c.get<std::string>();
        // The name can be checked only against a mix table; without one it is passed on as it
        // stands. renderSoundRecipe relies on this check when it looks the category up with at().
        if (mix && !mix->categories.count(rec.category)) {
            std::string list;
            for (auto& [name, cat] : mix->categories) list += (list.empty() ? "" : ", ") + name;
            throw RecipeError("category", "unknown category '" + rec.category + "' (expected one of " + list + ")");
        }
    }
    rec.levelDb = r.number("level", 0, -60, 24);
    // Truncated to a whole number, 1 to 4. This count also decides whether an earlier render can
    // be reused.
    rec.takes = int(r.number("takes", 1, 1, 4));
    if (r.has("vary")) {
        Reader v = r.object("vary");
        rec.varyPitch = v.number("pitch", 0, 0, 0.5f);
        rec.varyTiming = v.number("timing", 0, 0, 0.5f);
    }
    rec.playPitch = r.number("playPitch", 0, 0, 0.5f);
    if (r.has("rest")) {
        const auto& v = j.at("rest");
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || !(v[0].get<float>() >= 0) ||
            !(v[0].get<float>() <= v[1].get<float>()) || !(v[1].get<float>() <= 600))
            throw RecipeError("rest", "expected [shortest, longest] seconds within 0 .. 600");
        rec.restMin = v[0].get<float>();
        rec.restMax = v[1].get<float>();
    }
    rec.echo = r.boolean("echo", false);
    if (r.has("events")) {
        const auto& events = j.at("events");
        if (!events.is_array()) throw RecipeError("events", "expected a list of {\"clip\", \"every\"}");
        for (std::size_t i = 0; i < events.size(); ++i) {
            std::string path = "events[" + std::to_string(i) + "]";
            if (!events[i].is_object()) throw RecipeError(path, "expected {\"clip\", \"every\"}");
            Reader e(events[i], path);
            SoundEvent ev;
            if (!events[i].contains("clip") || !events[i].at("clip").is_string() || events[i].at("clip").get<std::string>().empty())
                throw RecipeError(e.at("clip"), "missing (the recipe name of the event)");
            ev.clip = events[i].at("clip").get<std::string>();
            // Reads a [lowest, highest] pair into lo and hi. A missing key leaves them alone, so
            // the defaults of SoundEvent stay; equal ends are allowed and give a fixed value.
            auto range = [&](std::string_view key, float& lo, float& hi, float min, float max) {
                if (!e.has(key)) return;
                const auto& v = events[i].at(std::string(key));
                if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                    throw RecipeError(e.at(key), "expected [lowest, highest]");
                lo = v[0].get<float>();
                hi = v[1].get<float>();
                if (!(lo >= min && hi <= max && lo <= hi))
                    throw RecipeError(e.at(key), "expected lowest <= highest within " + std::to_string(min) + " .. " + std::to_string(max));
            };
            range("every", ev.minGap, ev.maxGap, 0.05f, 600);
            range("gain", ev.minGainDb, ev.maxGainDb, -60, 12);
            ev.spread = e.number("spread", 1, 0, 1);
            ev.pitch = e.number("pitch", 0, 0, 0.5f);
            rec.events.push_back(ev);
        }
    }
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
    // Needed because number() does not check its fallback, and the layers' end is that fallback.
    // With a given "length" the layers may run longer, since renderOnce stops at the end of the
    // buffer.
    if (!j.contains("length") && end > 600) throw RecipeError("layers", "the layers run past 600 seconds");
    // A length shorter than the layers cuts them off, and a longer one leaves silence at the end,
    // which is still part of the clip.
    rec.length = r.number("length", end, 1e-3f, 600);
    return rec;
}

// xorshift32: small, fast and the same on every machine.
struct Noise {
    std::uint32_t state;
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, brown = 0;
    // The multiplication spreads neighbouring seeds such as 1, 2 and 3 far apart, so their first
    // values do not resemble each other. A state of 0 would stay 0 for good under xorshift, hence
    // the replacement by 1.
    explicit Noise(std::uint32_t seed) : state(seed * 2654435761u + 0x9e3779b9u) {
        if (!state) state = 1;
    }
    float white() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state to -1 .. 1: dividing by 2 to the 31st gives 0 .. 2, then 1 is
        // taken off.
        return float(state) / 2147483648.0f - 1.0f;
    }
    float unit() { return 0.5f + 0.5f * white(); }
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
        // Renewed after the sum is taken, so b6 adds a share of the previous sample's noise to the
        // current one.
        b6 = w * 0.115926f;
        return p * 0.11f;
    }
    // Leaky integration of white noise.
    float brownian() {
        // The division is the leak: without it the sum would wander off without bound. With input
        // inside -1 .. 1, `brown` stays inside -1 .. 1 too, since (1 + 0.02) / 1.02 = 1; the 3.5
        // then lifts the usually small values.
        brown = (brown + 0.02f * white()) / 1.02f;
        return brown * 3.5f;
    }
};

// The polyBLEP correction: a step smoothed over one sample either side of each jump, so saw
// and square waves carry no partials above the Nyquist frequency that fold back as aliases.
float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// One sample of a waveform at `phase`, which must already be wrapped into 0 .. 1. `dt` is the
// phase step at the rate the caller samples at, so an oversampling caller passes half of it.
float wave(Layer::Wave w, float phase, float dt, const std::vector<float>& harmonics) {
    switch (w) {
        case Layer::Sine:
            if (harmonics.empty()) return std::sin(kTwoPi * phase);
            else {
                float s = 0, norm = 0;
                for (std::size_t k = 0; k < harmonics.size(); ++k) {
                    // With dt = 0.1, partials 1 to 4 are kept and the fifth, at 0.5, is dropped.
                    // The weights of dropped partials stay out of `norm` as well, so the sum keeps
                    // within -1 .. 1 for any pitch.
                    if (float(k + 1) * dt >= 0.5f) break;  // above Nyquist
                    s += harmonics[k] * std::sin(kTwoPi * phase * float(k + 1));
                    norm += std::abs(harmonics[k]);
                }
                // `norm` is 0 when all the weights are 0 or when even the first partial is too
                // high; the tone is then silent instead of dividing by zero.
                return norm > 0 ? s / norm : 0;
            }
        case Layer::Square: {
            float s = phase < 0.5f ? 1.0f : -1.0f;
            float other = phase + 0.5f;
            // A square has two jumps per cycle: up at phase 0 and down at 0.5. The second
            // correction is the first one shifted by half a cycle and subtracted.
            return s + polyBlep(phase, dt) - polyBlep(other - std::floor(other), dt);
        }
        case Layer::Saw: return 2.0f * phase - 1.0f - polyBlep(phase, dt);
        // Has corners but no jumps, so it gets no correction. It runs from -1 at phase 0 to 1 at
        // phase 0.5 and back.
        case Layer::Triangle: return 1.0f - 4.0f * std::abs(phase - 0.5f);
    }
    return 0;
}

// Saw and square waves are made at twice the rate and brought down through this low-pass
// (a Blackman-windowed sinc, flat to about 16 kHz and closed by 22 kHz): what polyBLEP leaves
// above the Nyquist frequency would otherwise fold back as aliases 35-40 dB down.
struct HalfBand {
    static constexpr int kTaps = 47;
    std::array<float, kTaps> h{}, x{};
    int at = 0;
    HalfBand() {
        constexpr float kCut = 17500.0f / (2 * kRate);  // cycles per sample at twice the rate
        float sum = 0;
        for (int k = 0; k < kTaps; ++k) {
            const float n = float(k - kTaps / 2);
            const float sinc = n == 0 ? 2 * kCut : std::sin(kTwoPi * kCut * n) / (std::numbers::pi_v<float> * n);
            const float w = 0.42f - 0.5f * std::cos(kTwoPi * float(k) / float(kTaps - 1)) + 0.08f * std::cos(2 * kTwoPi * float(k) / float(kTaps - 1));
            h[std::size_t(k)] = sinc * w;
            sum += h[std::size_t(k)];
        }
        // Makes the weights sum to 1, so a constant input passes at its own level whatever the
        // window took away.
        for (float& v : h) v /= sum;
    }
    // Takes two samples at twice the rate, the earlier first, and returns one at the normal rate.
    // After both writes `at` points at the oldest sample, so the sum runs from oldest to newest.
    // The symmetric taps delay the signal by 23 of the fast samples, about a quarter of a
    // millisecond.
    float push(float a, float b) {
        x[std::size_t(at)] = a;
        at = (at + 1) % kTaps;
        x[std::size_t(at)] = b;
        at = (at + 1) % kTaps;
        float y = 0;
        for (int k = 0; k < kTaps; ++k) y += h[std::size_t(k)] * x[std::size_t((at + k) % kTaps)];
        return y;
    }
};

struct OnePole {
    float y = 0;
    float low(float x, float cutoff) {
        // The weight is worked out on each call because the cutoff may be sweeping: 1000 Hz gives
        // 1 - exp(-0.1425), about 0.13. Cutoffs above 0.45 of the rate, 19845 Hz, are held there.
        float a = 1.0f - std::exp(-kTwoPi * std::min(cutoff, 0.45f * kRate) / kRate);
        y += a * (x - y);
        return y;
    }
};

// A band-pass with 0 dB at its centre (the cookbook's constant-peak form).
struct Resonator {
    float b0 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Changes the coefficients and leaves the filter's memory alone, so a formant can glide while
    // sounding without a click. Sharpness is centre over width, never under 0.5: 730 Hz wide 110
    // gives about 6.6.
    void tune(float freq, float width) {
        float w = kTwoPi * std::min(freq, 0.45f * kRate) / kRate;
        float q = std::max(0.5f, freq / std::max(width, 1.0f));
        float alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b0 = alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    float operator()(float x) {
        float y = b0 * (x - x2) - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Smooth random wander in -1..1, new target every `period` samples.
struct Wander {
    Noise noise;
    float from = 0, to = 0;
    int period, n = 0;
    Wander(std::uint32_t seed, int periodSamples) : noise(seed), period(std::max(1, periodSamples)) { to = noise.white(); }
    // A new target is drawn once the old one is due, and the smooth step between them has zero
    // slope at both ends, so there is no kink at a target. The first stretch starts from 0, so a
    // jittered tone begins at its written pitch.
    float next() {
        if (n == period) {
            n = 0;
            from = to;
            to = noise.white();
        }
        float u = float(n++) / float(period);
        return from + (to - from) * (u * u * (3 - 2 * u));
    }
};

// One occurrence of a layer, added into `out` from sample `first`.
void renderOnce(const Layer& l, float gain, float pitch, std::uint32_t seed, std::vector<float>& out, std::size_t first) {
    std::size_t n = std::size_t(l.duration * kRate);
    Noise noise(seed);
    // Breath and jitter draw from generators of their own, so the draws of one do not shift the
    // sequence of the other.
    Noise breathNoise(seed ^ 0x5bd1e995u);
    Wander wander(seed + 17, int(kRate / 18));
    std::vector<std::array<OnePole, 16>> poles(l.filters.size());
    std::vector<Resonator> formants(l.formants.size());
    std::vector<float> formantGain(l.formants.size());
    float phase = 0;
    HalfBand halfBand;
    const bool stepped = !l.noise && (l.wave == Layer::Saw || l.wave == Layer::Square);
    for (std::size_t i = 0; i < n && first + i < out.size(); ++i) {
        float t = float(i) / kRate;
        float u = l.duration > 0 ? t / l.duration : 0;
        float s;
        if (l.noise) {
            s = l.color == Layer::White ? noise.white() : l.color == Layer::Pink ? noise.pink() : noise.brownian();
        } else {
            float f;
            if (!l.contour.empty()) {
                // Between two points the pitch glides evenly in musical steps.
                std::size_t k = 1;
                while (k + 1 < l.contour.size() && l.contour[k].first < t) ++k;
                // Here k is the first point not earlier than t, or the last point, so the pair
                // encloses t where it can. The clamp below holds the end pitches outside the
                // points. Between (0 s, 200 Hz) and (1 s, 400 Hz), the pitch at 0.5 s is 200 *
                // sqrt(2), about 283 Hz.
                auto [t0, f0] = l.contour[k - 1];
                auto [t1, f1] = l.contour[k];
                float w = std::clamp((t - t0) / (t1 - t0), 0.0f, 1.0f);
                f = f0 * std::pow(f1 / f0, w);
            } else {
                // From 100 to 400 Hz, halfway through the layer the exponential sweep is at 200 Hz
                // and the linear one at 250.
                f = l.expSweep ? l.freq * std::pow(l.freqEnd / l.freq, u) : l.freq + (l.freqEnd - l.freq) * u;
            }
            f *= pitch;
            if (l.vibratoDepth > 0) f *= 1.0f + l.vibratoDepth * std::sin(kTwoPi * l.vibratoRate * t);
            if (l.jitter > 0) f *= 1.0f + l.jitter * wander.next();
            // Capped at half a cycle per sample, the Nyquist limit, however far pitch steps and
            // vibrato push the frequency.
            float dt = std::min(0.5f, f / kRate);
            if (stepped) {
                const float half = phase + 0.5f * dt;
                // The second sample lies half a step further on and may cross the end of the
                // cycle, so its phase is wrapped before use.
                s = halfBand.push(wave(l.wave, phase, 0.5f * dt, l.harmonics), wave(l.wave, half - std::floor(half), 0.5f * dt, l.harmonics));
            } else {
                s = wave(l.wave, phase, dt, l.harmonics);
            }
            if (l.breath > 0) {
                // Air through the glottis: noise pulsed with each cycle, loudest as it opens.
                float pulse = 0.5f + 0.5f * std::cos(kTwoPi * phase);
                s = (1 - l.breath) * s + l.breath * 1.6f * breathNoise.white() * (0.25f + 0.75f * pulse);
            }
            // The phase is accumulated rather than computed from f * t, because f changes from
            // sample to sample and a product would make the wave jump. Wrapping keeps it in the
            // range wave() expects.
            phase += dt;
            phase -= std::floor(phase);
        }
        if (!formants.empty()) {
            // Retuned every 32 samples, about 0.7 ms: often enough for a smooth glide without
            // paying for sines and powers on each sample. The first sample always tunes, so no
            // resonator runs with its zero coefficients.
            if (i % 32 == 0)
                for (std::size_t k = 0; k < formants.size(); ++k) {
                    const Formant &a = l.formants[k], &b = l.formantsEnd[k];
                    formants[k].tune(a.freq + (b.freq - a.freq) * u, a.width + (b.width - a.width) * u);
                    formantGain[k] = std::pow(10.0f, (a.gainDb + (b.gainDb - a.gainDb) * u) / 20);
                }
            float sum = 0;
            for (std::size_t k = 0; k < formants.size(); ++k) sum += formantGain[k] * formants[k](s);
            // The resonators work side by side on the same input and their sum replaces the
            // source, so nothing of the raw sound gets past the formants.
            s = 2.0f * sum;
        }
        for (std::size_t k = 0; k < l.filters.size(); ++k) {
            const Filter& f = l.filters[k];
            auto& p = poles[k];
            for (int o = 0; o < f.order; ++o) {
                if (f.kind == Filter::Lowpass) {
                    s = p[o].low(s, f.cutoff + (f.cutoffEnd - f.cutoff) * u);
                } else if (f.kind == Filter::Highpass) {
                    // A high-pass is the input minus its low-passed part. Each stage has its own
                    // pole, since sharing one would mix the memory of different stages.
                    s = s - p[o].low(s, f.cutoff + (f.cutoffEnd - f.cutoff) * u);
                } else {
                    float hp = s - p[o].low(s, f.low);
                    // The band-pass keeps its high-pass poles in 0 to 7 and its low-pass poles in
                    // 8 to 15, one of each per stage.
                    s = p[8 + o].low(hp, f.high);
                }
            }
        }
        // The division keeps an input of 1 at 1, so more drive adds colour and body but does not
        // raise the peak. At drive 3, 0.5 becomes about 0.91. It comes before the envelope so that
        // a fading sound keeps its distortion.
        if (l.drive > 0) s = std::tanh(l.drive * s) / std::tanh(l.drive);
        float a = l.envelope.at(t, l.duration) * gain;
        // Only ever lowers the gain, between 1 and 1 - depth. Depth 0.4 swings from 0.6 to 1 and
        // starts at 0.8, the middle.
        if (l.tremoloDepth > 0) a *= 1.0f - l.tremoloDepth * (0.5f + 0.5f * std::sin(kTwoPi * l.tremoloRate * t));
        out[first + i] += s * a;
    }
}

// Second-order high-pass at 20 Hz: no clip keeps a DC offset or sub-sonic drift.
void removeDc(std::vector<float>& x) {
    // Done in double: with a corner this far below the sample rate the coefficients lie very close
    // to -2 and 1, and the feedback would magnify the rounding of floats.
    const double w = kTwoPi * 20.0 / kRate, c = std::cos(w), alpha = std::sin(w) / std::numbers::sqrt2, a0 = 1 + alpha;
    const double b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& v : x) {
        double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = float(y);
    }
}

// The level's own echo: reflections off distant hills or tree lines, each spread over a
// stretch of time as a far slope answers from many distances (a rumble, not a copy), then a
// diffuse tail (four damped combs and two all-passes) that the echoes feed as well, so the
// sound rolls away instead of stopping between echoes.
void addEcho(std::vector<float>& x, const SoundMix::Space& space) {
    float lastEcho = 0;
    // Each echo is smeared from its delay to twice that, so room is made for the doubled time plus
    // the tail.
    for (auto& e : space.echoes) lastEcho = std::max(lastEcho, e.delay * 2.0f);
    std::size_t dry = x.size();
    x.resize(dry + std::size_t((lastEcho + space.tail) * kRate), 0.0f);
    std::vector<float> echoes(x.size(), 0.0f), wet(x.size(), 0.0f);
    constexpr int kTaps = 9;
    for (auto& e : space.echoes) {
        const float g = std::pow(10.0f, e.gainDb / 20);
        for (int t = 0; t < kTaps; ++t) {
            // Taps from the delay to twice it: the first the strongest, later ones duller.
            const float at = e.delay * (1 + float(t) / kTaps) + 0.004f * float((t * 7919) % 5);
            const std::size_t d = std::size_t(at * kRate);
            // The nine squared tap gains add up to about 1.13 times g squared, so before damping
            // the smeared echo carries roughly the energy of one clean copy at the echo's gain.
            const float tg = g * std::sqrt(2.0f / kTaps) * (1 - 0.6f * float(t) / kTaps);
            // Each later tap is duller: with damping 2000 the first is cut at 2000 Hz and the
            // ninth at 2000 / 3, about 667 Hz. Two poles in a row make the slope steeper.
            const float cutoff = space.damping / (1 + 0.25f * float(t));
            OnePole lp, lp2;
            for (std::size_t i = 0; i < dry && i + d < echoes.size(); ++i) echoes[i + d] += tg * lp2.low(lp.low(x[i], cutoff), cutoff);
        }
    }
    // Delay lengths in samples. They differ so that the loops do not repeat in step and ring as a
    // single pitch.
    static constexpr int kComb[4] = {1557, 1617, 1491, 1422}, kAll[2] = {225, 556};
    float tailGain = std::pow(10.0f, space.tailGainDb / 20) * 0.25f;
    for (int c = 0; c < 4; ++c) {
        std::vector<float> line(std::size_t(kComb[c]), 0.0f);
        // Chosen so that a loop falls by 60 dB in `tail` seconds: for 1557 samples (0.035 s) and a
        // tail of 1 s it is about 0.78 per round. The damping in the loop makes the treble die
        // sooner.
        float feedback = std::pow(10.0f, -3.0f * float(kComb[c]) / kRate / std::max(0.05f, space.tail));
        OnePole damp;
        std::size_t at = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            float y = line[at];
            float in = (i < dry ? x[i] : 0.0f) + 0.7f * echoes[i];
            line[at] = in + feedback * damp.low(y, space.damping * 2);
            at = (at + 1) % line.size();
            wet[i] += tailGain * y;
        }
    }
    for (int a = 0; a < 2; ++a) {
        std::vector<float> line(std::size_t(kAll[a]), 0.0f);
        std::size_t at = 0;
        // Only the tail part is diffused; the distinct echoes stay distinct enough.
        for (std::size_t i = 0; i < x.size(); ++i) {
            float b = line[at];
            float in = wet[i];
            line[at] = in + 0.5f * b;
            // An all-pass: it smears the tail in time without colouring it. It reads the value
            // just stored in `line`, so the two statements must stay in this order.
            wet[i] = b - 0.5f * line[at];
            at = (at + 1) % line.size();
        }
    }
    float peak = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] += wet[i] + echoes[i];
        peak = std::max(peak, std::abs(x[i]));
    }
    // The tail ends where it has faded 70 dB under the peak (no seconds of zeros after it); a
    // last 80 ms ramp makes the cut inaudible.
    std::size_t end = x.size();
    // About 70 dB under the peak. For a silent clip it is 0, no sample is below it and nothing is
    // trimmed. Trimming never goes back into the dry part.
    const float floor = peak * 3.2e-4f;
    while (end > dry && std::abs(x[end - 1]) < floor) --end;
    end = std::min(x.size(), end + std::size_t(0.08f * kRate));
    x.resize(end);
    std::size_t fade = std::min(x.size(), std::size_t(0.08f * kRate));
    for (std::size_t i = 0; i < fade; ++i) x[x.size() - 1 - i] *= float(i) / float(fade);
}

// A soft knee above 0.8: a normalised clip never reaches full scale.
float softLimit(float x) {
    float a = std::abs(x);
    if (a <= 0.8f) return x;
    return std::copysign(0.8f + 0.19f * std::tanh((a - 0.8f) / 0.19f), x);
}

// Per take: a pitch, a timing factor per layer and a seed, all from the take's number.
std::vector<float> renderTake(const Recipe& rec, int take) {
    Noise dice(std::uint32_t(take) * 7777u + 99u);
    float takePitch = take == 0 ? 1.0f : 1.0f + rec.varyPitch * dice.white();
    std::size_t length = std::max<std::size_t>(1, std::size_t(std::lround(rec.length * kRate)));
    // A loop is rendered `fade` samples past its end to have something to fold over the head. Half
    // the length is the most it may take, so the folded head stays within the first half.
    std::size_t fade = rec.loop ? std::min(length / 2, std::size_t(rec.loopFade * kRate)) : 0;
    std::vector<float> buffer(length + fade, 0.0f);
    for (const Layer& base : rec.layers) {
        Layer l = base;
        if (take > 0 && rec.varyTiming > 0) {
            l.start = std::max(0.0f, l.start * (1 + rec.varyTiming * dice.white()));
            // The duration varies half as much as start and spacing. With timing at most 0.5, the
            // factors stay at 0.75 or more here and 0.5 or more for the spacing, so neither turns
            // negative.
            l.duration *= 1 + 0.5f * rec.varyTiming * dice.white();
            l.spacing *= 1 + rec.varyTiming * dice.white();
        }
        float gain = l.gain, pitch = takePitch;
        for (int r = 0; r < l.repeats; ++r) {
            std::size_t first = std::size_t(std::lround((l.start + float(r) * l.spacing) * kRate));
            // Repeats and takes get seeds of their own, so a repeated noise burst is not an exact
            // copy of the one before, yet comes out the same in each render.
            renderOnce(l, gain, pitch, l.seed + std::uint32_t(r) * 7919u + std::uint32_t(take) * 104729u, buffer, first);
            gain *= l.gainStep;
            pitch *= l.pitchStep;
        }
    }
    // Must come before the seam and the edge fades: the filter has memory and would disturb ends
    // that were already matched or silenced.
    removeDc(buffer);
    // A loop's tail is folded over its head so the seam does not click.
    for (std::size_t i = 0; i < fade; ++i) {
        float w = float(i) / float(fade);
        // At i = 0 the head is wholly the sample that followed the end, so going from the last
        // sample back to the first is as smooth as playing on. If the layers stop at the clip's
        // length there is next to nothing to fold, and the head simply fades in.
        buffer[i] = buffer[i] * w + buffer[length + i] * (1 - w);
    }
    buffer.resize(length);
    // Loops are left out because fades at the ends would make a dip at each turn.
    if (!rec.loop) {
        // Half a millisecond in and two out: a one-shot starts and ends on silence.
        std::size_t in = std::min(length, std::size_t(0.0005f * kRate)), out = std::min(length, std::size_t(0.002f * kRate));
        for (std::size_t i = 0; i < in; ++i) buffer[i] *= float(i) / float(in);
        for (std::size_t i = 0; i < out; ++i) buffer[length - 1 - i] *= float(i) / float(out);
    }
    return buffer;
}

}  // namespace

// Fills `mix` while reading, so after a false return it can hold the part read before the fault.
// Entries already in it stay unless the table names them again. "categories" is required, "spaces"
// may be missing.
bool readSoundMix(const nlohmann::json& j, std::string_view fileLabel, SoundMix& mix, std::string& error) {
    try {
        if (!j.is_object()) throw RecipeError("", "the mix table is an object with \"categories\"");
        Reader r(j, "");
        mix.referenceDb = r.number("reference", -14, -60, 0);
        mix.masterDb = r.number("master", 0, -24, 12);
        if (!j.contains("categories") || !j.at("categories").is_object() || j.at("categories").empty())
            throw RecipeError("categories", "expected an object of categories");
        for (auto& [name, value] : j.at("categories").items()) {
            std::string path = "categories." + name;
            if (!value.is_object()) throw RecipeError(path, "expected {\"gain\", \"bus\"}");
            Reader c(value, path);
            SoundMix::Category cat;
            cat.gainDb = c.number("gain", 0, -60, 12);
            cat.reach = c.number("reach", 0, 0, 5000);
            std::string bus = c.text("bus", "effects", {"effects", "music"});
            cat.bus = bus == "music" ? AudioBus::Music : AudioBus::Effects;
            mix.categories[name] = cat;
        }
        if (j.contains("spaces")) {
            Reader spaces = r.object("spaces");
            for (auto& [name, value] : j.at("spaces").items()) {
                std::string path = "spaces." + name;
                if (!value.is_object()) throw RecipeError(path, "expected {\"echoes\", \"tail\", ...}");
                Reader sp(value, path);
                SoundMix::Space space;
                space.tail = sp.number("tail", 1, 0.05f, 10);
                space.tailGainDb = sp.number("tailGain", -20, -80, 0);
                space.damping = sp.number("damping", 2000, 100, 16000);
                if (value.contains("echoes")) {
                    const auto& echoes = value.at("echoes");
                    if (!echoes.is_array()) throw RecipeError(path + ".echoes", "expected a list of {\"delay\", \"gain\"}");
                    for (std::size_t i = 0; i < echoes.size(); ++i) {
                        std::string at = path + ".echoes[" + std::to_string(i) + "]";
                        if (!echoes[i].is_object()) throw RecipeError(at, "expected {\"delay\", \"gain\"}");
                        Reader e(echoes[i], at);
                        space.echoes.push_back({e.required("delay", 0.001f, 5), e.number("gain", -12, -80, 0)});
                    }
                }
                mix.spaces[name] = space;
            }
        }
        return true;
    } catch (const RecipeError& e) {
        error = std::string(fileLabel) + ": " + (e.where.empty() ? "" : e.where + ": ") + e.what();
    } catch (const nlohmann::json::exception& e) {
        error = std::string(fileLabel) + ": " + e.what();
    }
    return false;
}

// Parses the recipe even when the samples come from a cache, since bus, reach, events and rests
// are taken from it and from the mix table.
std::shared_ptr<SoundClip> renderSoundRecipe(const nlohmann::json& recipe, std::string_view fileLabel, std::string& error,
                                             const SoundMix* mix, std::string_view space,
                                             std::vector<std::vector<float>>* rendered) {
    Recipe rec;
    try {
        rec = readRecipe(recipe, mix);
    } catch (const RecipeError& e) {
        error = std::string(fileLabel) + ": " + (e.where.empty() ? "" : e.where + ": ") + e.what();
        return nullptr;
    } catch (const nlohmann::json::exception& e) {
        error = std::string(fileLabel) + ": " + e.what();
        return nullptr;
    }
    auto clip = std::make_shared<SoundClip>();
    clip->loopable = rec.loop;
    clip->category = rec.category;
    clip->playPitch = rec.playPitch;
    clip->restMin = rec.restMin;
    clip->restMax = rec.restMax;
    clip->events = rec.events;
    const SoundMix::Category* category = nullptr;
    if (mix && !rec.category.empty()) {
        category = &mix->categories.at(rec.category);
        clip->bus = category->bus;
        clip->reach = category->reach;
    }
    const SoundMix::Space* echo = nullptr;
    if (rec.echo && mix) {
        auto it = mix->spaces.find(std::string(space));
        // An unlisted space falls back to the first by name, as the map is sorted. If the table
        // lists none, the clip stays dry and its space stays empty.
        if (it == mix->spaces.end()) it = mix->spaces.begin();
        if (it != mix->spaces.end()) {
            echo = &it->second;
            clip->space = it->first;
        }
    }
    // Used only when the number of takes matches; otherwise all are rendered. The takes are moved
    // out, so the caller's vectors no longer hold the samples afterwards. They already contain
    // echo, loudness and limiting, which are skipped for them.
    const bool reuse = rendered && rendered->size() == std::size_t(rec.takes);
    for (int take = 0; take < rec.takes; ++take) {
        if (reuse) {
            std::vector<float>& done = (*rendered)[std::size_t(take)];
            if (take == 0) clip->samples = std::move(done);
            else clip->takes.push_back(std::move(done));
            continue;
        }
        std::vector<float> buffer = renderTake(rec, take);
        // Comes before the measurement, so the loudness that is matched includes the echo.
        if (echo) addEcho(buffer, *echo);
        float scale = rec.gain;
        if (category) {
            // Loudness by intent: every take of a category lands on the same short-window
            // loudness, then the recipe's own level moves it.
            float loudness = measureSound(buffer, SoundClip::kSampleRate).loudness;
            // With reference -14, category -6, level 0 and a measured -26, the take is raised by 6
            // dB, about twice. A practically silent take is left alone, as it would ask for a huge
            // gain. The recipe's "gain" still multiplies on top.
            if (loudness > -100) scale *= std::pow(10.0f, (mix->referenceDb + category->gainDb + rec.levelDb - loudness) / 20);
        }
        // Limited last, after all gains are known, so even a strongly raised take stays under full
        // scale.
        for (float& s : buffer) s = softLimit(s * scale);
        if (take == 0) clip->samples = std::move(buffer);
        else clip->takes.push_back(std::move(buffer));
    }
    return clip;
}

}  // namespace ws
