#include "flow/free_hunt.h"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/reflect.h"
#include "engine/save/prefs.h"
#include "engine/ui/catalogue.h"
#include "flow/bonus_hunt.h"
#include "flow/countdown.h"
#include "flow/kill_counter.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "hunter/species.h"
#include "progress/briefings.h"
#include "progress/levels.h"
#include "progress/records.h"

namespace ws {

namespace {

void setText(Ref<Text>& t, const std::string& text) {
    if (t && t->text != text) t->text = text;
}

void setActive(Ref<GameObject>& o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// The animals the level's shots are resolved on (their look-alikes take none).
bool isAnimal(const EnemyScript& e) { return e.classInfo().name == "EnemyScript"; }

}  // namespace

void FreeHunt::describe(Describe<FreeHunt>& d) {
    d.field("scoreCaption", &FreeHunt::scoreCaption)
        .field("scoreText", &FreeHunt::scoreText)
        .field("scoreTarget", &FreeHunt::scoreTarget)
        .field("killText", &FreeHunt::killText)
        .field("clockText", &FreeHunt::clockText)
        .field("cardTitle", &FreeHunt::cardTitle)
        .field("cardQuarry", &FreeHunt::cardQuarry)
        .field("cardClock", &FreeHunt::cardClock)
        .field("cardDanger", &FreeHunt::cardDanger)
        .field("pauseText", &FreeHunt::pauseText)
        .field("cardBonus", &FreeHunt::cardBonus)
        .field("resultPanel", &FreeHunt::resultPanel)
        .field("resultText", &FreeHunt::resultText)
        .field("pauseButton", &FreeHunt::pauseButton)
        .field("seconds", &FreeHunt::seconds)
        .field("phaseSeconds", &FreeHunt::phaseSeconds)
        .field("maxAlive", &FreeHunt::maxAlive)
        .field("spawnDistance", &FreeHunt::spawnDistance)
        .field("active", &FreeHunt::active)
        .field("score", &FreeHunt::score)
        .field("kills", &FreeHunt::kills)
        .field("timeLeft", &FreeHunt::timeLeft)
        .field("phase", &FreeHunt::phase)
        .field("over", &FreeHunt::over);
    d.handler("Again", &FreeHunt::Again).handler("MainMenu", &FreeHunt::MainMenu);
}

void FreeHunt::start() {
    setActive(resultPanel, false);
    parts_.find(scene());
    if (!parts_.counter) return;
    const LevelInfo& level = parts_.counter->levelInfo();
    if (engine().prefs().getInt(kFreeHuntKey, 0) != catalogueIndexOf(level.id) + 1) return;
    active = true;
    levelId_ = std::string(level.id);
    scene_ = std::string(level.playScene);
    timeLeft = seconds;
    // The level's own rules stand aside: no target to reach, no clock of its own, no objectives.
    parts_.counter->setEnabled(false);
    if (Countdown* clock = parts_.clock.get()) clock->setEnabled(false);
    for (BonusObjectives* b : scene().allComponentsOf<BonusObjectives>()) b->setEnabled(false);
    setActive(cardBonus, false);
    // Predators leave; each kind of prey the level has becomes a template for the waves, and
    // every animal's place a spot where one may come in.
    for (EnemyScript* animal : scene().allComponentsOf<EnemyScript>()) {
        if (!isAnimal(*animal)) continue;
        GameObject& o = animal->object();
        spawnPoints_.push_back(o.transform.position());
        if (o.getComponentOfFamily("FollowScript")) {
            scene().destroy(o);
            continue;
        }
        GameObject& copy = scene().instantiate(o, o.transform.position(), o.transform.rotation());
        copy.setActive(false);
        // A newcomer has no floating bar of its own; the scope's bar still shows its health.
        if (auto* health = copy.getComponent<EnemyScript>()) health->slider = nullptr;
        templates_.push_back(&copy);
    }
    // The card pictures what the hunt holds: the prey, not the predators that left.
    std::set<std::string> kinds;
    for (Ref<GameObject>& t : templates_) kinds.insert(speciesOf(*t));
    for (HuntBriefing* card : scene().allComponentsOf<HuntBriefing>()) card->picture({kinds.begin(), kinds.end()});
    log(fmt::format("free hunt in the world of level {}: {} kinds of prey, {} s", levelId_, templates_.size(), seconds));
}

void FreeHunt::showCard() {
    cardShown_ = true;
    const Briefing words = briefing(levelId_);
    // The world's name alone on the title, which has no room for more in every language; the
    // line below the clock says it is a free hunt.
    const std::string title = upper(std::string(words.title));
    const std::string quarry = N_("FARTHER, CLEANER KILLS SCORE MORE");
    const std::string best = fmt::format(N_("FREE HUNT  BEST {}"), freeBest(engine().prefs(), levelId_));
    setText(cardTitle, title);
    setText(cardQuarry, quarry);
    setText(cardClock, fmt::format(N_("TIME {}"), formatWhole(seconds) + " s"));
    setText(cardDanger, best);
    setText(pauseText, best + "\n" + title + "\n" + quarry);
    setText(scoreCaption, N_("SCORE"));
    setText(scoreTarget, "");
}

void FreeHunt::update() {
    if (!active || over) return;
    if (!cardShown_) showCard();
    if (GunHit* gun = parts_.gun.get(); gun && gun->lastShot().serial != seenSerial_) {
        seenSerial_ = gun->lastShot().serial;
        onShot();
    }
    timeLeft = std::max(0.0f, timeLeft - engine().deltaTime());
    setText(clockText, formatWhole(timeLeft));
    setText(scoreText, std::to_string(score));
    const int due = std::min(int((seconds - timeLeft) / std::max(1.0f, phaseSeconds)), 1000);
    while (phase < due) {
        ++phase;
        spawnWave();
    }
    if (timeLeft <= 0) finish();
}

void FreeHunt::onShot() {
    const ShotReport& shot = parts_.gun->lastShot();
    GameObject* animal = shot.animal.get();
    if (!shot.damaged || !animal) return;
    const int hits = ++hitsTaken_[animal];
    if (!shot.killed) return;
    hitsTaken_.erase(animal);
    kills += 1;
    const int points = killScore(speciesOf(*animal), shot.distance, hits == 1);
    score += points;
    setText(killText, fmt::format(N_("{} DOWN  {} m  +{}"), upper(speciesOf(*animal)), int(std::lround(shot.distance)), points));
}

void FreeHunt::spawnWave() {
    if (templates_.empty() || spawnPoints_.empty()) return;
    int alive = 0;
    for (EnemyScript* e : scene().allComponentsOf<EnemyScript>())
        if (isAnimal(*e) && e->object().activeInHierarchy() && e->health > 0) ++alive;
    const vec3 hunter = parts_.gun ? parts_.gun->object().transform.position() : vec3(0);
    const float far2 = spawnDistance * spawnDistance;
    // Each wave brings one more of every kind than the last, at the spots far from the hunter.
    int spot = phase;
    for (int round = 0; round < phase; ++round)
        for (Ref<GameObject>& t : templates_) {
            if (alive >= maxAlive || !t) return;
            for (std::size_t tries = 0; tries < spawnPoints_.size(); ++tries) {
                const vec3 at = spawnPoints_[std::size_t(spot++) % spawnPoints_.size()];
                const vec3 d = at - hunter;
                if (d.x * d.x + d.z * d.z < far2) continue;
                scene().instantiate(*t, at, t->transform.rotation());
                ++alive;
                break;
            }
        }
}

void FreeHunt::finish() {
    over = true;
    const int before = freeBest(engine().prefs(), levelId_);
    const bool best = keepFreeBest(engine().prefs(), levelId_, score);
    std::string text = std::string(N_("FREE HUNT OVER")) + "\n" + fmt::format(N_("SCORE {}"), score) + "\n" +
                       (best ? std::string(N_("A NEW BEST!")) : fmt::format(N_("BEST {}"), before));
    setText(resultText, text);
    setActive(resultPanel, true);
    // The hunt stands still behind its result, as behind the pause panel, with the mouse free;
    // the result is the way out, so there is no pause panel to resume from.
    setActive(pauseButton, false);
    engine().setTimeScale(0);
    engine().input().setPointerCaptured(false);
    log(fmt::format("free hunt over: {} kills, score {}{}", kills, score, best ? ", a new best" : ""));
}

void FreeHunt::Again() {
    engine().setTimeScale(1);
    engine().loadScene(scene_);
}

void FreeHunt::MainMenu() {
    engine().setTimeScale(1);
    engine().prefs().deleteKey(kFreeHuntKey);
    engine().loadScene(kMainMenuScene);
}

void registerFreeHunt(Registry& registry) { registry.add<FreeHunt>("FreeHunt"); }

}  // namespace ws
