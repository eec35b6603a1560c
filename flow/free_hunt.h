// The free hunt: five minutes in an open world with no kill target, no bonus objectives and no
// predators, prey coming in phases, each kill scoring by its species, the shot's distance and
// a clean kill (progress/records.h); the best score of each world is kept. It sits in every
// level's HUD and wakes only when the menu started the level's world as a free hunt; then it
// stands the level's own kill counter and countdown aside for the hunt's length.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "flow/hunt.h"

namespace ws {

template <class T>
class Describe;

class FreeHunt : public Component {
public:
    static void describe(Describe<FreeHunt>& d);
    Ref<Text> scoreCaption;  // the kill counter's caption becomes "SCORE"
    Ref<Text> scoreText;
    Ref<Text> scoreTarget;   // the counter's "/ 2", empty: a free hunt has no target
    Ref<Text> killText;      // the kill's message gains its points: "ZEBRA DOWN  60 m  +168"
    Ref<Text> clockText;
    Ref<Text> cardTitle;
    Ref<Text> cardQuarry;
    Ref<Text> cardClock;
    Ref<Text> cardDanger;
    Ref<Text> pauseText;        // the pause panel's words on the hunt
    Ref<GameObject> cardBonus;  // the bonus objectives' lines, not part of a free hunt
    Ref<GameObject> resultPanel;
    Ref<Text> resultText;
    Ref<GameObject> pauseButton;  // hidden behind the result: resuming would set the world going again
    float seconds = 300;
    float phaseSeconds = 100;  // a new wave of prey this often
    int maxAlive = 12;
    float spawnDistance = 60;  // never nearer the hunter than this

    // Run time, for the driver and tests.
    bool active = false;
    int score = 0;
    int kills = 0;
    float timeLeft = 0;
    int phase = 0;
    bool over = false;

    void start() override;
    void update() override;

    void Again();     // the result panel's buttons
    void MainMenu();

private:
    void onShot();
    void spawnWave();
    void finish();
    void showCard();

    HuntParts parts_;
    std::string levelId_;
    std::string scene_;
    std::vector<Ref<GameObject>> templates_;
    std::vector<vec3> spawnPoints_;
    std::unordered_map<const GameObject*, int> hitsTaken_;
    int seenSerial_ = 0;
    bool cardShown_ = false;
};

void registerFreeHunt(class Registry& registry);

}  // namespace ws
