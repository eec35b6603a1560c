// The main menu's records: the statistics page (shots, hits, accuracy, the longest shot, time
// played, stars, kills per species, the best free-hunt score of each world) and the
// achievements with their pictures, earned ones bright and the rest dim behind a lock; and the
// free hunt's starter, which picks one of the open worlds.
//
// RecordsPage's children by name: Captions and Values (the figures), Species and Kills, Worlds
// and Bests, and Badges/Badge0..7 (each with Picture, Lock, Name and What).
// FreeHuntMenu's: World, Best.
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class Registry;
struct LevelInfo;

class RecordsPage : public Component {
public:
    static void describe(Describe<RecordsPage>& d);
    void onEnable() override;
    int earnedCount = 0;  // for the driver and tests
};

class FreeHuntMenu : public Component {
public:
    static void describe(Describe<FreeHuntMenu>& d);
    void onEnable() override;

    void Previous();
    void Next();
    void StartHunt();

    int selected = 0;  // among the open worlds

private:
    void show();
    std::vector<const LevelInfo*> open_;
};

// Every free hunt comes back to the main menu, so the menu forgets the world being hunted
// freely as it opens: from here on the levels are the campaign's again.
class ForgetFreeHunt : public Component {
public:
    static void describe(Describe<ForgetFreeHunt>& d);
    void start() override;
};

void registerRecordsPage(Registry& registry);

}  // namespace ws
