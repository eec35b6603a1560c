// The shipped sounds as a player hears them: the recipes through the mix table, and the real
// level-6 scene mixed by the loopback device.
#include <algorithm>
#include <cmath>
#include <map>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "animals/footing.h"
#include "animals/predator.h"
#include "animals/voices.h"
#include "app/setup.h"
#include "engine/nav/navigation.h"
#include "hunter/health.h"
#include "engine/audio/analysis.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
// Sample offsets below are fractions of this rate, so kRate / 20 is 50 ms of a clip and kRate * 6
// / 10 is the sample at 0.6 s.
constexpr int kRate = SoundClip::kSampleRate;

// A table that readSoundMix refuses is recorded as a failure but still returned, so a broken
// mix.json usually shows up first as this message and then as failures in the test that asked for
// it. Text that is not JSON throws from parse and ends the test there.
SoundMix shippedMix() {
    std::ifstream in(fs::path(WS_CONTENT_DIR) / "sounds" / "mix.json");
    SoundMix mix;
    std::string error;
    EXPECT_TRUE(readSoundMix(nlohmann::json::parse(in), "mix.json", mix, error)) << error;
    return mix;
}

// The recipe is rendered through the mix table, so category, loudness and echoes are those of the
// game. The space chooses the surroundings to render for. On failure the error is recorded and a
// null pointer comes back, so callers that go on to read the clip assert it first.
std::shared_ptr<SoundClip> shipped(const std::string& name, const SoundMix& mix, std::string_view space = "plains") {
    std::ifstream in(fs::path(WS_CONTENT_DIR) / "sounds" / (name + ".json"));
    std::string error;
    auto clip = renderSoundRecipe(nlohmann::json::parse(in), name, error, &mix, space);
    EXPECT_TRUE(clip) << error;
    return clip;
}

// Unlike shipped(), this expects nothing itself: a refused recipe gives null and its message goes
// to errorOut, because several tests want the refusal. Without a mix the recipe is rendered with
// no table at all.
std::shared_ptr<SoundClip> render(const std::string& text, const SoundMix* mix = nullptr, std::string* errorOut = nullptr) {
    std::string error;
    auto clip = renderSoundRecipe(nlohmann::json::parse(text), "test.json", error, mix);
    if (errorOut) *errorOut = error;
    return clip;
}

// Power of one frequency over the whole clip (Goertzel).
double power(const std::vector<float>& x, double freq) {
    // w is the phase the frequency turns per sample, and the recursion needs only the last two
    // states, so a single frequency costs one pass and no transform.
    double w = 2 * std::numbers::pi * freq / kRate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (float v : x) {
        double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Dividing by the squared length makes slices of different lengths comparable: a steady sine
    // of amplitude A at this frequency gives about A * A / 4 however long it lasts. An empty slice
    // would give 0 / 0.
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(x.size() * x.size());
}

// The tests that compare takes read take 0 and take 1 of each of these, so a call added here needs
// a recipe with at least two takes. It also joins the search for the loudest call that the gunshot
// is measured against.
const char* kAnimalCalls[] = {"lion_roar", "bear_roar", "wolf_howl", "elephant_trumpet", "rhino_snort", "boar_grunt", "croc_bite"};

// Walks the directory rather than a list, so a newly added recipe is covered without touching the
// test.
TEST(SoundDesign, EveryShippedTakeHasNoDcAndNeverReachesFullScale) {
    SoundMix mix = shippedMix();
    int recipes = 0;
    for (auto& e : fs::directory_iterator(fs::path(WS_CONTENT_DIR) / "sounds")) {
        // mix.json lies among the recipes but is the table itself and would not render as a sound.
        if (e.path().extension() != ".json" || e.path().stem() == "mix") continue;
        ++recipes;
        auto clip = shipped(e.path().stem().string(), mix);
        ASSERT_TRUE(clip);
        EXPECT_FALSE(clip->category.empty()) << e.path() << " has no category in the mix table";
        for (int t = 0; t < clip->takeCount(); ++t) {
            // Each take is measured alone, since one faulty take would be diluted in a measurement
            // of all of them. The peak has a floor of 0.02 as well as a ceiling, which catches a
            // take that renders to almost nothing.
            SoundMeasure m = measureSound(clip->take(t), kRate);
            EXPECT_LT(std::abs(m.dc), 1e-3f) << e.path() << " take " << t;
            EXPECT_LT(m.peak, 0.99f) << e.path() << " take " << t;
            EXPECT_GT(m.peak, 0.02f) << e.path() << " take " << t;
        }
    }
    // An empty or wrong content directory would let the loop pass without checking anything; at
    // least 16 recipes must have been seen.
    EXPECT_GT(recipes, 15);
}

// Compares measured loudness and not peaks, because a short crack and a long roar with equal peaks
// are not equally loud to a listener.
TEST(SoundDesign, LoudnessFollowsIntentNotPeaks) {
    SoundMix mix = shippedMix();
    auto loud = [&](const char* name) { return measureSound(shipped(name, mix)->samples, kRate).loudness; };
    float shot = loud("gunshot");
    // Starts far below any real call, so the first one measured replaces it.
    float loudestCall = -120;
    for (auto* name : kAnimalCalls) loudestCall = std::max(loudestCall, loud(name));
    // The tolerance lets the gap lie between 4.5 and 7.5 dB. Raising one animal above the rest
    // narrows the gap for all, since only the loudest call counts.
    EXPECT_NEAR(shot - loudestCall, 6.0f, 1.5f) << "the shot stands about 6 dB above the nearest animal call";
    for (auto* name : {"reload", "empty_click", "animal_hit", "boar_hit", "player_scream", "warning", "button_click",
                       "footstep_grass", "birds_ambience", "wind_ambience", "level_complete_jingle", "game_over_sting"})
        EXPECT_LT(loud(name), shot) << name << " is louder than the shot";
    // Every take of a call lands on the same loudness, whatever its layers' own gains.
    auto lion = shipped("lion_roar", mix);
    // The reference is the loudest of all the calls, not the lion's own first take, so this also
    // requires the lion to sit within half a decibel of the loudest animal.
    for (int t = 1; t < lion->takeCount(); ++t) EXPECT_NEAR(measureSound(lion->take(t), kRate).loudness, loudestCall, 0.5f);
}

// A small speaker gives back little of the low end, so a sound whose energy lies almost wholly
// below 300 Hz would nearly vanish on it.
TEST(SoundDesign, KeySoundsKeepAThirdOfTheirEnergyAbove300HzForPhoneSpeakers) {
    SoundMix mix = shippedMix();
    // The calls are copied so that the other sounds a player must not miss can be added without
    // changing the shared list.
    std::vector<std::string> key(std::begin(kAnimalCalls), std::end(kAnimalCalls));
    for (auto* name : {"gunshot", "reload", "animal_hit", "boar_hit", "warning", "player_scream"}) key.push_back(name);
    for (auto& name : key) {
        auto clip = shipped(name, mix);
        for (int t = 0; t < clip->takeCount(); ++t)
            EXPECT_GE(measureSound(clip->take(t), kRate).above300Hz, 1.0f / 3) << name << " take " << t;
    }
}

TEST(SoundDesign, TakesDifferAndTheShotEchoesAsLongAsItsLevel) {
    SoundMix mix = shippedMix();
    for (auto* name : kAnimalCalls) {
        auto clip = shipped(name, mix);
        // An assertion, because the next line reads take 1.
        ASSERT_GE(clip->takeCount(), 2) << name;
        EXPECT_NE(clip->take(0), clip->take(1)) << name;
        EXPECT_GT(clip->playPitch + float(clip->takeCount() > 1), 0) << name;
    }
    // One recipe rendered twice, with only the space differing, so a difference in length comes
    // from the surroundings and not from the shot.
    auto plains = shipped("gunshot", mix, "plains"), forest = shipped("gunshot", mix, "forest");
    EXPECT_GT(plains->seconds(), forest->seconds() + 1.0f) << "open plains carry a longer echo than a forest";
    // A real tail: well after the crack the shot is still heard, 15 to 50 dB down.
    for (auto* clip : {plains.get(), forest.get()}) {
        // The slice runs from 0.6 s to 1.1 s, so both renders must last at least 1.1 s. Starting
        // at 0.6 s leaves the crack out and measures the echo alone.
        std::vector<float> late(clip->samples.begin() + kRate * 6 / 10, clip->samples.begin() + kRate * 11 / 10);
        // A positive drop means the tail is quieter than the whole shot. Under 15 dB the echo
        // would rival the crack, and over 50 dB it would hardly be heard.
        float drop = measureSound(clip->samples, kRate).loudness - measureSound(late, kRate).loudness;
        EXPECT_GT(drop, 15) << clip->space;
        EXPECT_LT(drop, 50) << clip->space;
    }
}

// A coarse spectral shape: the share of power in half-octave bands from 100 Hz to 6.4 kHz, in dB.
std::vector<double> bands(const std::vector<float>& x) {
    // The result is compared index by index in distance(), so every call has to walk the same
    // bands in the same order.
    std::vector<double> out;
    double total = 0;
    // Multiplying by the square root of two gives centres of 100, 141, 200, 283 Hz and so on, two
    // to the octave.
    for (double f = 100; f <= 6400; f *= std::numbers::sqrt2) {
        double p = 0;
        // Seven probes from 0.85 to 1.15 of the centre are summed, for example 85 to 115 Hz in the
        // first band, so that a partial slightly off the centre is still counted. The bound of
        // 1.16 keeps the last probe from being lost to rounding.
        for (double k = 0.85; k <= 1.16; k += 0.05) p += power(x, f * k);
        out.push_back(p);
        total += p;
    }
    // Taking each band as a share of the total removes overall loudness and leaves the colour of
    // the sound. The small term keeps the logarithm finite: a band with no power reads -120 dB.
    for (double& b : out) b = 10 * std::log10(b / total + 1e-12);
    return out;
}

// The root mean square of the differences, in decibels: two shapes that differ by 3 dB in every
// band are 3 apart. Both must come from bands(), since the length of the first is used for both.
double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(d / double(a.size()));
}

TEST(SoundDesign, EveryAnimalHasAVoiceOfItsOwn) {
    // Two takes of one animal sound closer to each other than to any other animal.
    SoundMix mix = shippedMix();
    // Take 0 is first and take 1 is second, in the order of kAnimalCalls, which the failure
    // message relies on.
    std::vector<std::pair<std::vector<double>, std::vector<double>>> voices;
    for (auto* name : kAnimalCalls) {
        auto clip = shipped(name, mix);
        voices.emplace_back(bands(clip->take(0)), bands(clip->take(1)));
    }
    for (std::size_t a = 0; a < voices.size(); ++a)
        for (std::size_t b = 0; b < voices.size(); ++b) {
            // Both orders of a pair are tested, because the limit is the spread between the two
            // takes of a. Lion against bear uses the lion's spread, and bear against lion uses the
            // bear's.
            if (a == b) continue;
            EXPECT_GT(distance(voices[a].first, voices[b].first), distance(voices[a].first, voices[a].second))
                << kAnimalCalls[a] << " sounds as much like " << kAnimalCalls[b] << " as like itself";
        }
}

// Each species' own call, as the prefabs play it.
const std::pair<const char*, const char*> kSpeciesCalls[] = {
    {"lion", "lion_roar"},   {"bear", "bear_roar"},     {"wolf", "wolf_howl"}, {"elephant", "elephant_trumpet"},
    {"rhino", "rhino_snort"}, {"boar", "boar_grunt"},   {"croc", "croc_call"}, {"fox", "fox_bark"},
    {"zebra", "zebra_bark"}, {"stag", "stag_bark"},
};

// Two limits leave a gap between them: takes of one call stay under 20 from its reference, while
// different species are at least 40 apart.
TEST(SoundDesign, EverySpeciesIsTellableByEarFromEveryOther) {
    SoundMix mix = shippedMix();
    std::vector<Mfcc> voice;
    for (auto& [species, call] : kSpeciesCalls) {
        auto clip = shipped(call, mix);
        // Leaving the test here also keeps voice in step with kSpeciesCalls, whose names are
        // looked up by the same index in the second loop.
        ASSERT_TRUE(clip) << species;
        voice.push_back(meanMfcc(clip->samples, kRate));
        // Takes are the same animal: much closer to each other than to any other.
        for (int t = 1; t < clip->takeCount(); ++t)
            EXPECT_LT(mfccDistance(voice.back(), meanMfcc(clip->take(t), kRate)), 20) << call << " take " << t;
    }
    // b starts after a, so each pair is measured once and no voice is compared with itself.
    for (std::size_t a = 0; a < voice.size(); ++a)
        for (std::size_t b = a + 1; b < voice.size(); ++b)
            EXPECT_GE(mfccDistance(voice[a], voice[b]), 40)
                << kSpeciesCalls[a].first << " and " << kSpeciesCalls[b].first << " sound alike";
}

// The loops a level's background sounds object plays, and how bright its light is.
struct Place {
    // The name of the scene file without its extension, used in the failure messages.
    std::string level;
    std::vector<std::string> loops;
    // A scene that gives no light colour counts as full daylight.
    float light = 1;
};
// Reads the scene files as plain JSON and starts no engine, so it sees what is written in them and
// nothing a script might change later.
std::vector<Place> places() {
    std::vector<Place> out;
    for (auto& e : fs::directory_iterator(fs::path(WS_CONTENT_DIR) / "scenes")) {
        const std::string name = e.path().stem().string();
        // A name such as 6Level is taken, while a scene with Complete in its name is not a place
        // to play in and is skipped.
        if (name.find("Level") == std::string::npos || name.find("Complete") != std::string::npos) continue;
        std::ifstream in(e.path());
        // The arguments mean no callback, throw on a syntax error, and ignore comments.
        nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, true);
        Place p{name, {}, 1};
        // Indexing a missing settings member inserts a null, and contains() on a null is false, so
        // such a scene keeps the default light.
        if (scene["settings"].contains("light")) {
            const auto& c = scene["settings"]["light"]["color"];
            // The brightest channel stands for the light. A colour of 0.1, 0.2, 0.35 gives 0.35,
            // which the ambience test below treats as night.
            p.light = std::max({c[0].get<float>(), c[1].get<float>(), c[2].get<float>()});
        }
        // Only looping sources on the children of BGSounds are taken; a source on BGSounds itself
        // or one that plays once is passed over.
        for (auto& o : scene["objects"]) {
            if (o.value("name", "") != "BGSounds") continue;
            for (auto& child : o["children"])
                for (auto& c : child["components"])
                    if (c.value("class", "") == "AudioSource" && c.value("loop", false)) p.loops.push_back(c["clip"]);
        }
        out.push_back(p);
    }
    return out;
}

TEST(SoundDesign, EveryPlaceHasABedOfItsOwnAndNightHasNoDayBirds) {
    SoundMix mix = shippedMix();
    // Keyed by the loop's name, so a loop used in several levels counts once and is never compared
    // with itself.
    std::map<std::string, Mfcc> beds;
    for (const Place& p : places()) {
        ASSERT_FALSE(p.loops.empty()) << p.level << " has no ambience";
        for (const std::string& loop : p.loops) {
            auto clip = shipped(loop, mix);
            ASSERT_TRUE(clip) << p.level << ": " << loop;
            // The wind is left out because it may lie under several places; it would not tell one
            // from another.
            if (loop != "wind_ambience") beds.emplace(loop, meanMfcc(clip->samples, kRate));
            // Night is judged by the light in the scene and not by the level's name. The chirps
            // are looked for among the clip's events, so a bird that is part of a longer loop is
            // found too.
            if (p.light < 0.4f)
                for (const SoundEvent& e : clip->events) EXPECT_NE(e.clip, "bird_chirp") << p.level << " is at night: " << loop;
        }
    }
    // Ten different loops must remain besides the wind. Levels that reused each other's beds would
    // pass the comparison below and fail here.
    EXPECT_GE(beds.size(), 10u) << "the places share their beds";
    for (auto a = beds.begin(); a != beds.end(); ++a)
        for (auto b = std::next(a); b != beds.end(); ++b)
            EXPECT_GE(mfccDistance(a->second, b->second), 12) << a->first << " and " << b->first << " sound alike";
}

TEST(SoundDesign, FootfallsHaveABodyAndNoHiss) {
    SoundMix mix = shippedMix();
    for (const char* ground : {"grass", "dry", "mud", "gravel", "snow", "water"}) {
        // The name is built from the ground, so every ground in the list needs a footstep recipe
        // of that name.
        auto clip = shipped(std::string("footstep_") + ground, mix);
        ASSERT_TRUE(clip) << ground;
        EXPECT_LT(shareAbove(clip->samples, kRate, 8000), 0.15f) << ground;
        // One minus the share above 300 Hz is the share below it: more than a tenth of the energy
        // has to be low.
        EXPECT_GT(1 - shareAbove(clip->samples, kRate, 300), 0.1f) << ground << " has no body";
    }
}

TEST(SoundDesign, TheShotRollsAwayOverThePlainsWithoutGapsOrDeadSilence) {
    SoundMix mix = shippedMix();
    auto shot = shipped("gunshot", mix, "plains");
    for (int t = 0; t < shot->takeCount(); ++t) {
        const auto& x = shot->take(t);
        // A window of 50 ms, 20 to the second, which is why a window's index divided by 20 is its
        // time in the message.
        const std::size_t w = kRate / 20;
        std::vector<float> level;
        // Stops at the last whole window; a shorter remainder is dropped, as its level would not
        // compare with the others.
        for (std::size_t i = 0; i + w <= x.size(); i += w) {
            double e = 0;
            for (std::size_t k = i; k < i + w; ++k) e += double(x[k]) * x[k];
            // The mean square of the window in decibels. The added term turns pure silence into
            // -200 dB where the logarithm of zero would be infinite.
            level.push_back(float(10 * std::log10(e / double(w) + 1e-20)));
        }
        // Levels are judged against the loudest window of the same take, so changing the gain of
        // the shot in the mix does not move the limits.
        const float loudest = *std::max_element(level.begin(), level.end());
        // From the crack to the last echo (1.7 s) the plain rumbles: the distinct echoes rise
        // out of a roll, not out of near silence (the gaps were 45 to 58 dB down).
        for (std::size_t i = 6; i < std::min<std::size_t>(level.size(), 38); ++i)
            EXPECT_GT(level[i] - loudest, -44) << "take " << t << ": a gap at " << float(i) / 20 << " s";
        // It ends where it has faded: its last half second is not silence.
        EXPECT_GT(level[level.size() - 10] - loudest, -80) << "take " << t;
    }
}

TEST(SoundDesign, TheHowlHasNoHoleInItsBody) {
    SoundMix mix = shippedMix();
    auto howl = shipped("wolf_howl", mix);
    for (int t = 0; t < howl->takeCount(); ++t) {
        const auto& x = howl->take(t);
        // 50 ms windows from the end of the rise to the start of the fall.
        std::vector<float> level;
        // Starts 0.2 s in and stops 0.7 s before the end, so the natural rise and fall are not
        // taken for holes. The subtraction is unsigned, so the howl must be longer than 0.7 s.
        for (std::size_t i = kRate / 5; i + kRate / 20 < x.size() - kRate * 7 / 10; i += kRate / 20) {
            double e = 0;
            for (std::size_t k = i; k < i + kRate / 20; ++k) e += double(x[k]) * x[k];
            level.push_back(float(10 * std::log10(e / (kRate / 20) + 1e-12)));
        }
        // Only a fall counts: dropping from -20 to -27 dB between neighbouring windows fails,
        // while rising by as much passes.
        for (std::size_t i = 1; i < level.size(); ++i) EXPECT_LT(level[i - 1] - level[i], 6.0f) << "take " << t << " window " << i;
    }
}

TEST(Synthesiser, APitchContourGlidesThroughItsPoints) {
    auto clip = render(R"({"layers": [{"type": "tone", "contour": [[0, 300], [0.5, 1200], [1, 300]], "duration": 1,
        "envelope": {"attack": 0, "release": 0}}]})");
    ASSERT_TRUE(clip);
    // The 100 ms around the top of the contour, where the pitch stays close to 1200 Hz. A slice of
    // the whole clip would contain every pitch of the glide.
    std::vector<float> middle(clip->samples.begin() + kRate * 45 / 100, clip->samples.begin() + kRate * 55 / 100);
    std::vector<float> start(clip->samples.begin(), clip->samples.begin() + kRate / 20);
    // A factor of 20 in power is 13 dB, enough to show that the tone has moved from one pitch to
    // the other and does not sound both.
    EXPECT_GT(power(middle, 1180), 20 * power(middle, 300));
    EXPECT_GT(power(start, 305), 20 * power(start, 1200));
    std::string error;
    // Two points at time 0 leave no span to glide over, so the recipe is refused and the message
    // names the second point.
    EXPECT_FALSE(render(R"({"layers": [{"type": "tone", "contour": [[0, 300], [0, 400]], "duration": 1}]})", nullptr, &error));
    EXPECT_NE(error.find("layers[0].contour[1]: the times must rise from 0"), std::string::npos) << error;
}

TEST(Synthesiser, SawAndSquareAreBandLimited) {
    // A 4.7 kHz wave's 10th partial (47 kHz) would fold back to 2.9 kHz; a 3 kHz saw's 8th and
    // 9th (24 and 27 kHz) to 20.1 and 17.1 kHz, just under the Nyquist frequency.
    struct Case {
        const char* wave;
        // alias is the frequency where a folded partial would appear, and atMostDb the highest
        // level allowed there relative to the fundamental.
        double freq, alias, atMostDb;
    } cases[] = {{"saw", 4700, 2900, -45}, {"square", 4700, 2900, -45}, {"saw", 3000, 20100, -42}, {"saw", 3000, 17100, -42}};
    for (auto& c : cases) {
        // The recipe is put together as text so that the wave and the frequency pass through the
        // same parser as a file's would.
        std::string text = std::string(R"({"layers": [{"type": "tone", "wave": ")") + c.wave + R"(", "freq": )" +
                           std::to_string(c.freq) + R"(, "duration": 0.5, "envelope": {"attack": 0.05, "release": 0.05}}]})";
        auto clip = render(text);
        ASSERT_TRUE(clip);
        double alias = power(clip->samples, c.alias), fundamental = power(clip->samples, c.freq);
        // The ratio makes the limit independent of the clip's gain. At -45 dB the alias may hold
        // about 1/30000 of the fundamental's power.
        EXPECT_LT(10 * std::log10(alias / fundamental), c.atMostDb) << c.wave << " at " << c.freq << " Hz, alias at " << c.alias;
    }
}

TEST(Synthesiser, FormantsResonateWhereAskedAndGlide) {
    auto clip = render(R"({"layers": [{"type": "noise", "duration": 1, "envelope": {"attack": 0, "release": 0},
        "formants": [{"freq": 600, "width": 80}], "formantsEnd": [{"freq": 2400, "width": 200}]}]})");
    ASSERT_TRUE(clip);
    // A fifth of a second at each end, where the resonance is still near its start or already near
    // its goal.
    std::vector<float> head(clip->samples.begin(), clip->samples.begin() + kRate / 5);
    std::vector<float> tail(clip->samples.end() - kRate / 5, clip->samples.end());
    // Noise has a ragged spectrum, so one frequency could be high or low by chance. Nine probes 10
    // Hz apart are summed, from 660 to 740 Hz for a centre of 700.
    auto band = [](const std::vector<float>& x, double f) {
        double p = 0;
        for (double d = -40; d <= 40; d += 10) p += power(x, f + d);
        return p;
    };
    // The probes sit slightly inside the ends of the glide, 700 for 600 and 2300 for 2400, because
    // the resonance is already moving during the slice.
    EXPECT_GT(band(head, 700), 10 * band(head, 2400)) << "the start resonates low";
    EXPECT_GT(band(tail, 2300), 10 * band(tail, 700)) << "the end has glided up";
    // A vowel shorthand and a broken one.
    EXPECT_TRUE(render(R"({"layers": [{"type": "tone", "wave": "saw", "freq": 120, "duration": 0.2, "breath": 0.4, "formants": "a", "formantsEnd": "u"}]})"));
    std::string error;
    // An unknown letter must refuse the recipe and name the layer, and not fall back to a tone
    // without formants.
    EXPECT_FALSE(render(R"({"layers": [{"type": "tone", "freq": 120, "duration": 0.2, "formants": "y"}]})", nullptr, &error));
    EXPECT_NE(error.find("layers[0].formants: unknown vowel 'y'"), std::string::npos) << error;
}

TEST(Synthesiser, TheMixTableAndCategoriesReportTheirErrors) {
    struct Case {
        const char* table;
        const char* message;
    } cases[] = {
        {R"({"categories": {}})", "mix.json: categories: expected an object of categories"},
        {R"({"categories": {"weapon": {"gain": 40}}})", "mix.json: categories.weapon.gain: value 40 is outside"},
        {R"({"categories": {"weapon": {"bus": "drums"}}})", "mix.json: categories.weapon.bus: unknown value 'drums'"},
        {R"({"categories": {"weapon": {}}, "spaces": {"cave": {"echoes": [{"gain": -3}]}}})",
         "mix.json: spaces.cave.echoes[0].delay: missing"},
    };
    for (auto& c : cases) {
        // A new table for each case, so nothing read from one broken input can affect the next.
        SoundMix mix;
        std::string error;
        EXPECT_FALSE(readSoundMix(nlohmann::json::parse(c.table), "mix.json", mix, error)) << c.table;
        // Matched as a part of the message, so a case may give only the beginning and leave the
        // exact range or list of choices free to change.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    SoundMix mix = shippedMix();
    std::string error;
    // The name differs from a real category by one letter. It must be refused with the valid names
    // listed, as a typing error would otherwise leave a sound unmixed.
    EXPECT_FALSE(render(R"({"category": "weapons", "layers": [{"type": "noise", "duration": 0.1}]})", &mix, &error));
    EXPECT_NE(error.find("test.json: category: unknown category 'weapons' (expected one of ambience, animal"), std::string::npos) << error;
    auto music = render(R"({"category": "music", "layers": [{"type": "noise", "duration": 0.5}]})", &mix);
    ASSERT_TRUE(music);
    EXPECT_EQ(music->bus, AudioBus::Music);
    // The level a category aims for is the table's reference plus the category's gain, and the
    // rendered noise has to land within half a decibel of it.
    EXPECT_NEAR(measureSound(music->samples, kRate).loudness, mix.referenceDb + mix.categories["music"].gainDb, 0.5f);
}

// ---------------------------------------------------------------- the real level, mixed

class Level6 {
public:
    // Loads a scene into an engine of its own and records what it mixes. The default is the level
    // most mix tests use.
    explicit Level6(const char* scene = "6Level") {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for levels within one process.
        data_ = fs::temp_directory_path() / ("ws-level6-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        EngineConfig config;
        config.contentDir = WS_CONTENT_DIR;
        config.dataDir = data_;
        engine = makeEngine(config, false);
        engine->log().setEchoToStderr(false);
        // An expectation, since the fatal assertions of the test library cannot be used in a
        // constructor.
        EXPECT_TRUE(engine->loadSceneNow(scene));
        // Installed after the scene has loaded, so pcm begins with the first step a test takes. n
        // counts frames, and each holds a left and a right sample, hence 2 * n. The sink holds
        // this object's address, so a Level6 must stay where it was made.
        audio().setMixSink([this](const float* p, int n) { pcm.insert(pcm.end(), p, p + 2 * n); });
    }
    // The order matters: the sink goes first because it writes into pcm, then the engine, and only
    // then the data directory it was using. The error code version of remove_all keeps a failed
    // removal from throwing out of the destructor.
    ~Level6() {
        audio().setMixSink(nullptr);
        engine.reset();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    Audio& audio() { return *engine->subsystem<Audio>(); }
    // The path must name an object that carries an AudioSource, as a reference is returned.
    AudioSource& source(const char* path) {
        GameObject* o = engine->scene()->find(path);
        EXPECT_TRUE(o) << path;
        return *o->getComponent<AudioSource>();
    }
    AudioSource& firstWithClip(const char* clip) {
        for (auto* s : engine->scene()->allComponentsOf<AudioSource>())
            if (s->clip == clip) return *s;
        ADD_FAILURE() << "no source plays " << clip;
        // A reference has to be returned even after the failure is recorded, so the first source
        // in the scene stands in. The scene needs at least one.
        return *engine->scene()->allComponentsOf<AudioSource>().front();
    }
    // Advances the game in fixed steps of a sixtieth, without waiting for real time. A part of a
    // step is dropped: 0.5 s is 30 steps.
    void seconds(float s) {
        for (int i = 0; i < int(s * 60); ++i) engine->step(1.0f / 60);
    }
    std::unique_ptr<Engine> engine;
    // Interleaved left and right samples, growing with every step until a test clears it.
    std::vector<float> pcm;

private:
    fs::path data_;
};

// Builds the loudest moment that play is likely to give and inspects the recorded samples one by
// one.
TEST(LevelMix, AScriptedLevel6EncounterNeverClips) {
    Level6 level;
    level.seconds(0.5f);  // the ambience is playing from the start
    GameObject* hunter = level.engine->scene()->find("Hunter");
    ASSERT_TRUE(hunter);
    // Both lions close by, roaring, the warning roar, and the shot on top.
    for (const char* lion : {"/Animals/Lion1", "/Animals/Lion2"}) {
        // An offset of 3 and 4 puts each lion 5 units from the hunter, so distance takes little
        // off the roars.
        level.engine->scene()->find(lion)->transform.setPosition(hunter->transform.position() + vec3(3, 0, 4));
        level.source(lion).play();
        level.source((std::string(lion) + "/AttackSound").c_str()).play();
    }
    level.source("/Sounds/LionNear").play();
    level.seconds(0.2f);
    // Fired 0.2 s after the roars begin, so the crack lands on a mix that is already full.
    level.firstWithClip("gunshot").play();
    level.seconds(3);
    // The steps add up to 3.7 s. Less than 3 s of stereo would mean the sink had missed part of
    // the encounter.
    ASSERT_GT(level.pcm.size(), std::size_t(2 * kRate * 3));
    SoundMeasure left = measureChannel(level.pcm, 2, 0, kRate), right = measureChannel(level.pcm, 2, 1, kRate);
    // Play is loud and the output limiter guards it: a peak may touch full scale, but it is
    // never held there (a clipped wave stays flat at the top for samples on end).
    int longest = 0, over = 0;
    for (int c = 0; c < 2; ++c) {
        int flat = 0;
        // Walks one channel at a time, because neighbouring values in pcm belong to different ears
        // and would break up a flat run.
        for (std::size_t i = std::size_t(c); i < level.pcm.size(); i += 2) {
            const bool top = std::abs(level.pcm[i]) >= 0.999f;
            over += top;
            // One sample below the top ends the run, so longest is the longest unbroken stretch at
            // full scale in either channel.
            flat = top ? flat + 1 : 0;
            longest = std::max(longest, flat);
        }
    }
    EXPECT_LE(longest, 2) << "the mix clipped";
    // At most one sample in ten thousand may touch the top: for 3.7 s of stereo that is about 32
    // of some 326000.
    EXPECT_LT(over, int(level.pcm.size() / 10000)) << "the limiter held the mix at full scale";
    EXPECT_LE(std::max(left.peak, right.peak), 1.0f);
    EXPECT_GT(std::max(left.peak, right.peak), 0.1f) << "the encounter is heard";
    EXPECT_LT(std::abs(left.dc), 1e-3f);
}

// Null stands for a missing child as well as for a child without a source.
AudioSource* childSource(GameObject& o, const char* name) {
    GameObject* c = o.child(name);
    return c ? c->getComponent<AudioSource>() : nullptr;
}

TEST(LevelSounds, APredatorsChargeIsHeardUntilItsTouchHoldsTheWorld) {
    Level6 level;
    level.seconds(0.5f);
    GameObject* hunter = level.engine->scene()->find("Hunter");
    GameObject* lion = level.engine->scene()->find("/Animals/Lion1");
    ASSERT_TRUE(hunter && lion);
    AudioSource* charge = childSource(*lion, "ChargeSound");
    ASSERT_TRUE(charge);
    EXPECT_FALSE(charge->isPlaying()) << "far off it only calls";
    // The lion is set down 14 units away: close enough to charge, yet far enough that 0.3 s of
    // running should not bring it to the touch.
    ASSERT_TRUE(lion->getComponent<NavMeshAgent>()->warp(hunter->transform.position() + vec3(0, 0, 14)));
    level.seconds(0.3f);
    EXPECT_TRUE(charge->isPlaying()) << "running at him it growls, pants and pounds";
    // The touch's slow motion: the charge and the hunter's own steps fall silent.
    level.engine->setTimeScale(FollowScript::kSlowMotion);
    level.seconds(0.1f);
    EXPECT_FALSE(charge->isPlaying());
    auto* footing = hunter->getComponent<Footing>();
    ASSERT_TRUE(footing);
    // The hunter's steps are silenced through the volume, while the charge is checked by whether
    // it plays at all.
    EXPECT_EQ(hunter->getComponent<AudioSource>()->volume, 0.0f);
    level.engine->setTimeScale(1);
    level.seconds(0.1f);
    // The silence must belong to the slow motion alone: with the time scale back at 1 the steps
    // return.
    EXPECT_GT(hunter->getComponent<AudioSource>()->volume, 0.0f);
}

TEST(LevelSounds, PreyCallTheAlarmAndAreHeardRunningAndHurt) {
    Level6 level("4Level");
    level.seconds(0.5f);
    GameObject* hunter = level.engine->scene()->find("Hunter");
    ASSERT_TRUE(hunter);
    AnimalSounds* prey = nullptr;
    // Prey is recognised by having a Hoofbeats child, so the test does not depend on the name of
    // any animal in the level.
    for (AnimalSounds* a : level.engine->scene()->allComponentsOf<AnimalSounds>())
        if (a->object().child("Hoofbeats")) prey = a;
    ASSERT_TRUE(prey) << "level 4 has prey";
    GameObject& animal = prey->object();
    ASSERT_TRUE(animal.getComponent<NavMeshAgent>()->warp(hunter->transform.position() + vec3(0, 0, 8)));
    bool heardHooves = false;
    // Waits up to 120 steps, two seconds, and stops at the first hoofbeat, since the moment the
    // animal bolts depends on its own behaviour.
    for (int i = 0; i < 120 && !heardHooves; ++i) {
        level.engine->step(1.0f / 60);
        heardHooves = childSource(animal, "Hoofbeats")->isPlaying();
    }
    EXPECT_TRUE(heardHooves) << "a fleeing animal's hooves are heard";
    // An exact count, because an alarm raised on every step of the flight would also be heard but
    // would be wrong.
    EXPECT_EQ(prey->alarms, 1) << "it called the alarm once as it bolted";
    auto* health = animal.getComponent<EnemyScript>();
    ASSERT_TRUE(health);
    // Health is lowered directly, with no shot fired, so the cry has to come from the drop in
    // health itself.
    health->health -= 1;
    level.seconds(0.05f);
    EXPECT_TRUE(childSource(animal, "HurtSound")->isPlaying());
    EXPECT_EQ(level.engine->scene()->find("Hunter")->getComponent<Footing>()->current, "dry") << "level 4's ground";
}

TEST(LevelMix, PlayIsAsLoudAsPortableListeningExpects) {
    Level6 level;
    // Long enough to gather a good number of short-term readings from ordinary play, with nothing
    // scripted.
    level.seconds(12);
    // The median ignores a few very loud or quiet moments. The function needs its namespace here
    // because the variable of the same name already hides it.
    const float median = ws::median(shortTermLoudness(level.pcm, 2, kRate));
    EXPECT_GT(median, -21) << "short-term loudness of play, LUFS";
    EXPECT_LT(median, -15);
}

TEST(LevelMix, TheAmbienceSitsWellBelowTheShot) {
    Level6 level;
    level.seconds(2);
    float ambience = measureChannel(level.pcm, 2, 0, kRate).loudness;
    // The two seconds of ambience are thrown away, so the second measurement covers only the half
    // second that begins with the shot.
    level.pcm.clear();
    level.firstWithClip("gunshot").play();
    level.seconds(0.5f);
    float shot = measureChannel(level.pcm, 2, 0, kRate).loudness;
    // Louder play brings the bed of the place up; the shot still stands well clear of it.
    EXPECT_GE(shot - ambience, 8.0f);
    // The upper limit keeps the ambience audible: turning it down far enough would satisfy the
    // lower one on its own.
    EXPECT_LE(shot - ambience, 22.0f);
}

}  // namespace
}  // namespace ws
