/*
 * Keeps a player's lifetime counts and free-hunt scores as integers in Prefs and derives the
 * achievements from them and from other saved progress. The counters are read through count, which
 * floors damage at zero, and raised through add, which stops at the top of the int range.
 * awardAchievements asks reached about each mark not yet earned and writes it, so a mark stays
 * even if its condition later stops holding. Only keepFreeBest calls save; after the other writers
 * that is left to the caller.
 */
#include "progress/records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "engine/save/prefs.h"
#include "engine/ui/catalogue.h"
#include "progress/arsenal.h"
#include "progress/bonus.h"
#include "progress/hunt_record.h"
#include "progress/levels.h"
#include "progress/progress.h"

namespace ws {

namespace {

constexpr std::string_view kShots = "rec.shots";
constexpr std::string_view kHits = "rec.hits";
constexpr std::string_view kLongest = "rec.longest";
constexpr std::string_view kSeconds = "rec.seconds";

// A count in the save: a damaged (negative) one reads as nothing.
int count(const Prefs& prefs, std::string_view key) { return std::max(0, int(prefs.getInt(key, 0))); }

// Adds without wrapping: a count near the top of the range stays there.
void add(Prefs& prefs, std::string_view key, int amount) {
    // The sum is taken in 64 bits because 2147483647 + 1 does not fit an int; INT32_MAX is stored
    // instead. A damaged -5 counts as 0, so adding 1 also repairs it to 1.
    const std::int64_t sum = std::int64_t(count(prefs, key)) + amount;
    prefs.setInt(key, std::int32_t(std::min<std::int64_t>(sum, INT32_MAX)));
}

// A key made on the stack: the achievements are looked over after every shot, and a key
// longer than a short string ("rec.kills.elephant") would cost an allocation each time.
class KeyText {
public:
    KeyText(std::string_view prefix, std::string_view name) : size_(prefix.size() + name.size()) {
        if (size_ > sizeof text_) {
            long_ = std::string(prefix) + std::string(name);  // a modder's very long name
            return;
        }
        std::copy_n(prefix.data(), prefix.size(), text_);
        std::copy_n(name.data(), name.size(), text_ + prefix.size());
    }
    // The view points into this object, so it is good only while the KeyText lives: passing a
    // temporary straight to a call works, keeping the view past that statement does not. Exactly
    // 64 characters still fit, since the length is kept and no terminator is stored.
    operator std::string_view() const { return size_ > sizeof text_ ? std::string_view(long_) : std::string_view(text_, size_); }

private:
    char text_[64];
    std::size_t size_;
    std::string long_;
};

KeyText killsKey(std::string_view species) { return {"rec.kills.", species}; }

// A row's place is the number awardAchievements puts into fresh, and its id is part of the save
// key, so a changed id loses marks already earned. Each id also needs a branch in reached, which
// answers false for one it does not know.
constexpr Achievement kAchievements[] = {
    {"first_kill", N_("FIRST BLOOD"), N_("YOUR FIRST KILL")},
    {"marksman", N_("MARKSMAN"), N_("A HIT FROM 150 m")},
    {"predators", N_("PREDATOR HUNTER"), N_("EVERY PREDATOR")},
    {"campaign", N_("CAMPAIGN WON"), N_("EVERY LEVEL WON")},
    {"trophies", N_("TROPHY ROOM"), N_("EVERY TROPHY TAKEN")},
    {"bonus", N_("OVERACHIEVER"), N_("TEN BONUS STARS")},
    {"free_hunt", N_("FREE SPIRIT"), N_("1000 IN A FREE HUNT")},
    {"gunsmith", N_("GUNSMITH"), N_("EVERY RIFLE OWNED")},
};

constexpr std::string_view kPredators[] = {"lion", "bear", "elephant", "wolf", "croc", "rhino", "fox"};

bool reached(const Prefs& prefs, std::string_view id) {
    if (id == "first_kill") {
        for (std::string_view s : {"boar", "stag", "zebra", "lion", "bear", "elephant", "wolf", "croc", "rhino", "fox"})
            if (killsOf(prefs, s) > 0) return true;
        return false;
    }
    if (id == "marksman") return records(prefs).longest >= 150;
    if (id == "predators")
        return std::all_of(std::begin(kPredators), std::end(kPredators), [&](std::string_view s) { return killsOf(prefs, s) > 0; });
    if (id == "campaign") {
        for (const LevelInfo& l : levels()) {
            bool wonJustNow = false;  // on its level-complete screen, its stars not yet kept
            if (bestStars(prefs, l.id) > 0) continue;
            // lastHunt sets the flag only when the stored hunt was of this level. One hunt is
            // stored, so a second level without stars still fails the campaign.
            lastHunt(prefs, l.id, wonJustNow);
            if (!wonJustNow) return false;
        }
        return true;
    }
    if (id == "trophies") {
        // i counts all of a level's objectives, not just its trophies, because that place is what
        // bonusEarned is asked about.
        for (const LevelBonuses& l : levelBonuses())
            for (std::size_t i = 0; i < l.objectives.size(); ++i)
                if (l.objectives[i].kind == BonusKind::Trophy && !bonusEarned(prefs, l.levelId, int(i))) return false;
        return true;
    }
    if (id == "bonus") return bonusStarsEarned(prefs) >= 10;
    if (id == "free_hunt") {
        for (const LevelInfo& l : levels())
            if (freeBest(prefs, l.id) >= 1000) return true;
        return false;
    }
    if (id == "gunsmith") {
        for (const WeaponInfo& w : weapons())
            if (!owns(prefs, w)) return false;
        return true;
    }
    return false;
}

}  // namespace

int catalogueIndexOf(std::string_view levelId) {
    int i = 0;
    for (const LevelInfo& l : levels()) {
        if (l.id == levelId) return i;
        ++i;
    }
    return -1;
}

std::string freeBestKey(std::string_view levelId) { return fmt::format("free.best.{}", levelId); }

// The prefix must spell the same key as freeBestKey, which keepFreeBest writes under, or a stored
// best would not be read back.
int freeBest(const Prefs& prefs, std::string_view levelId) { return count(prefs, KeyText("free.best.", levelId)); }

bool keepFreeBest(Prefs& prefs, std::string_view levelId, int score) {
    // An equal score changes nothing, and as freeBest is at least 0, a score of 0 is never stored.
    if (score <= freeBest(prefs, levelId)) return false;
    prefs.setInt(freeBestKey(levelId), score);
    prefs.save();
    return true;
}

int speciesPoints(std::string_view species) {
    struct Points {
        std::string_view species;
        int points;
    };
    // Harder to reach or to stop is worth more; prey that bolts at a shot more than prey that stands.
    constexpr Points kPoints[] = {{"boar", 100}, {"zebra", 120}, {"stag", 150}, {"fox", 150}, {"wolf", 200},
                                  {"croc", 250}, {"lion", 300}, {"bear", 300}, {"rhino", 350}, {"elephant", 400}};
    for (const Points& p : kPoints)
        if (p.species == species) return p.points;
    return 100;
}

int killScore(std::string_view species, float distance, bool cleanKill) {
    // Up to 20 m the factor stays 1. A clean lion kill at 70 m gives 300 * 1.5 * 1.5 = 675.
    const float reach = 1.0f + std::max(0.0f, distance - 20.0f) / 100.0f;
    return int(std::lround(float(speciesPoints(species)) * reach * (cleanKill ? 1.5f : 1.0f)));
}

// i counts the levels of the same chapter standing before this one, which makes it the button
// index levelOpen expects. A main level with five before it needs a levelAt of 7; the first
// chapter C level needs a chapterCAt of 2, so it is shut at the default of 1.
bool worldOpen(const Prefs& prefs, const LevelInfo& level) {
    if (level.id.starts_with("C")) {
        int i = 0;
        for (const LevelInfo& l : levels()) {
            if (l.id == level.id) return levelOpen(i, chapterCAt(prefs));
            if (l.id.starts_with("C")) ++i;
        }
        return false;
    }
    int i = 0;
    for (const LevelInfo& l : levels()) {
        if (l.id == level.id) return levelOpen(i, levelAt(prefs));
        if (!l.id.starts_with("C")) ++i;
    }
    return false;
}

Records records(const Prefs& prefs) {
    Records r;
    r.shots = count(prefs, kShots);
    // Capped at the shots so that a damaged save cannot show more than 100% accuracy.
    r.hits = std::min(count(prefs, kHits), r.shots);
    r.longest = count(prefs, kLongest);
    r.seconds = count(prefs, kSeconds);
    return r;
}

int killsOf(const Prefs& prefs, std::string_view species) { return count(prefs, killsKey(species)); }

void countShot(Prefs& prefs, bool hit, float distance, std::string_view killedSpecies) {
    add(prefs, kShots, 1);
    if (hit) {
        add(prefs, kHits, 1);
        // Rounded before comparing, so a hit at 149.5 m is kept as 150 and meets the marksman
        // mark.
        const int metres = int(std::lround(distance));
        if (metres > count(prefs, kLongest)) prefs.setInt(kLongest, metres);
    }
    if (!killedSpecies.empty()) add(prefs, killsKey(killedSpecies), 1);
}

void countSeconds(Prefs& prefs, int seconds) {
    if (seconds > 0) add(prefs, kSeconds, seconds);
}

int campaignStars(const Prefs& prefs) {
    int n = 0;
    // bestStars stays within 0 to 3, so the sum cannot pass campaignStarsTotal.
    for (const LevelInfo& l : levels()) n += bestStars(prefs, l.id);
    return n;
}

int campaignStarsTotal() { return 3 * int(levels().size()); }

std::span<const Achievement> achievements() { return kAchievements; }

std::string achievementKey(const Achievement& a) { return fmt::format("ach.{}", a.id); }

bool earned(const Prefs& prefs, const Achievement& a) { return prefs.getInt(achievementKey(a), 0) == 1; }

int awardAchievements(Prefs& prefs, std::vector<int>* fresh) {
    int count = 0;
    for (std::size_t i = 0; i < std::size(kAchievements); ++i)
        if (const Achievement& a = kAchievements[i]; !earned(prefs, a) && reached(prefs, a.id)) {
            prefs.setInt(achievementKey(a), 1);
            if (fresh) fresh->push_back(int(i));
            ++count;
        }
    return count;
}

}  // namespace ws
