// What a player has done over all his hunts, kept beside the progress in keys of their own:
// the free hunt's best score per world, the records (kills per species, shots, hits, the
// longest shot, time played) and the achievements. A damaged entry reads as nothing done and
// loses nothing else.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

class Prefs;
struct LevelInfo;

// --- free hunt ---------------------------------------------------------------------------

// The world being hunted freely: its place in the level catalogue plus one, set by the menu
// as it starts one and cleared when the menu opens again (so a restart from the pause panel
// hunts freely again, and the campaign's levels are never changed by it).
inline constexpr std::string_view kFreeHuntKey = "free.world";
inline constexpr float kFreeHuntSeconds = 300;

int catalogueIndexOf(std::string_view levelId);  // -1 when not in the catalogue
// "free.best.6": the best score of a free hunt in level 6's world.
std::string freeBestKey(std::string_view levelId);
int freeBest(const Prefs& prefs, std::string_view levelId);
// Keeps `score` as the world's best when it is higher, in one save; true when it was.
bool keepFreeBest(Prefs& prefs, std::string_view levelId, int score);

// What a kill scores: the species' points, more the farther the shot (a tenth more every
// 10 m beyond 20 m) and half again for a clean kill, one hit that took all its health.
int speciesPoints(std::string_view species);
int killScore(std::string_view species, float distance, bool cleanKill);

// Whether a world may be hunted freely: its level is open in the level select.
bool worldOpen(const Prefs& prefs, const LevelInfo& level);

// --- records -----------------------------------------------------------------------------

struct Records {
    int shots = 0;
    int hits = 0;
    int longest = 0;  // whole metres, the longest shot that hit
    int seconds = 0;  // time played in hunts
    int accuracyPercent() const { return shots > 0 ? (hits * 100 + shots / 2) / shots : 0; }
};
Records records(const Prefs& prefs);
int killsOf(const Prefs& prefs, std::string_view species);
// One shot of any hunt: counted, and a kill counted for its species.
void countShot(Prefs& prefs, bool hit, float distance, std::string_view killedSpecies);
void countSeconds(Prefs& prefs, int seconds);
// The stars of the levels won, and all there are (three a level).
int campaignStars(const Prefs& prefs);
int campaignStarsTotal();

// --- achievements --------------------------------------------------------------------------

struct Achievement {
    std::string_view id;    // "ach.ID" in the save
    std::string_view name;  // shown
    std::string_view what;  // how it is earned, shown
};
std::span<const Achievement> achievements();
std::string achievementKey(const Achievement& a);
bool earned(const Prefs& prefs, const Achievement& a);
// Looks at the records, stars, trophies, rifles and free-hunt scores and marks what has been
// earned since; returns how many were new, and puts their places in achievements() into
// `fresh` when given. The level of the last won hunt counts as won from its screen on, before
// its stars are kept. Saves nothing itself.
int awardAchievements(Prefs& prefs, std::vector<int>* fresh = nullptr);

}  // namespace ws
