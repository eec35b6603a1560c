/*
 * Follows a hunt's bonus objectives from its start to their payment and sums them up on a later
 * screen. BonusObjectives::start() makes a tracker for the level; update() measures the animals'
 * speeds, then passes the tracker new shots, the time used and the win, in that order, and show()
 * redraws the texts when something changed. lateUpdate() hands the tracker to keepBonuses() once
 * the win's outcome screen is requested. BonusSummary works from the prefs alone and needs no
 * tracker.
 */
#include "flow/bonus_hunt.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/save/prefs.h"
#include "engine/ui/catalogue.h"
#include "flow/countdown.h"
#include "flow/kill_counter.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "hunter/species.h"
#include "progress/levels.h"

namespace ws {

namespace {

void setText(Ref<Text>& t, const std::string& text) {
    // Text that is already right is not assigned again, and an empty reference is skipped.
    if (t && t->text != text) t->text = text;
}

void setActive(Ref<GameObject>& o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// A predator is an animal with a chase component; its charge range is the one the level set.
bool predatorRange(const GameObject& animal, float& range) {
    const Component* chase = animal.getComponentOfFamily("FollowScript");
    if (!chase) return false;
    range = 0;
    // The field is read by name through reflection, printed and parsed back, so the chase class
    // need not be known here. The range stays 0 if the field is absent or its text does not start
    // with a number.
    if (const FieldInfo* f = chase->classInfo().field("EnemyDistRun")) {
        const std::string text = f->print(*chase);
        std::from_chars(text.data(), text.data() + text.size(), range);
    }
    return true;
}

}  // namespace

void BonusObjectives::describe(Describe<BonusObjectives>& d) {
    d.field("cardText", &BonusObjectives::cardText)
        .field("pauseText", &BonusObjectives::pauseText)
        .field("banner", &BonusObjectives::banner)
        .field("bannerText", &BonusObjectives::bannerText)
        .field("bannerSeconds", &BonusObjectives::bannerSeconds)
        .field("trophyScale", &BonusObjectives::trophyScale)
        .field("met", &BonusObjectives::met)
        .field("failed", &BonusObjectives::failed)
        .field("paid", &BonusObjectives::paid);
}

void BonusObjectives::start() {
    setActive(banner, false);
    parts_.find(scene());
    // Without a kill counter there is no level to look up. tracker_ then stays null, which makes
    // update() and lateUpdate() return at once.
    if (!parts_.counter) {
        setText(cardText, "");
        setText(pauseText, "");
        return;
    }
    levelId_ = std::string(parts_.counter->levelInfo().id);
    tracker_ = std::make_unique<BonusTracker>(bonusesOf(levelId_));
    // The state last drawn for each objective, which lets show() raise the banner only on the
    // change to Met.
    shown_.assign(tracker_->objectives().size(), BonusState::Open);
    for (EnemyScript* animal : scene().allComponentsOf<EnemyScript>()) {
        GameObject& o = animal->object();
        // Starting from the animal's present position keeps the first measured speed from being a
        // jump from the origin.
        watched_.push_back({&o, o.transform.position(), 0});
        for (const BonusObjective& b : tracker_->objectives())
            if (b.kind == BonusKind::Trophy && o.name == b.animal) o.transform.setLocalScale(o.transform.localScale() * trophyScale);
    }
    show();
}

void BonusObjectives::watchAnimals() {
    const float dt = engine().deltaTime();
    for (Watched& w : watched_) {
        GameObject* o = w.animal.get();
        if (!o) continue;
        const vec3 now = o->transform.position();
        // A stopped clock would divide by zero, so the last speed is kept instead. Height is
        // ignored: 0.3 m over the ground in 0.02 s is 15 m/s.
        if (dt > 0) {
            const vec3 moved = now - w.last;
            w.speed = std::sqrt(moved.x * moved.x + moved.z * moved.z) / dt;
        }
        w.last = now;
    }
}

void BonusObjectives::update() {
    if (!tracker_) return;
    // Runs before onShot(), which copies these speeds into the shot.
    watchAnimals();
    if (GunHit* gun = parts_.gun.get(); gun && gun->lastShot().serial != seenSerial_) {
        seenSerial_ = gun->lastShot().serial;
        onShot();
    }
    const Countdown* clock = parts_.clock.get();
    // Time used, not time left: a startingTime of 300 with currentTime at 180 gives 120. Without a
    // clock it is 0.
    const float used = clock ? clock->startingTime - clock->currentTime : 0;
    tracker_->elapsed(used);
    // Comes after the shot, so the kill that wins the hunt is already counted for the objectives.
    // won_ lets this happen once.
    if (!won_ && parts_.counter && parts_.counter->kills >= parts_.counter->killTarget()) {
        won_ = true;
        tracker_->won(used);
    }
    if (tracker_->changed()) show();
    // The banner's time is unscaled, but a time scale of 0 takes it down early.
    if (banner && banner->activeSelf() && (engine().unscaledTime() >= bannerUntil_ || engine().timeScale() == 0)) banner->setActive(false);
}

void BonusObjectives::onShot() {
    // update() has just checked the gun, so it is used directly here. Without an animal in the
    // report, the species, name, speed and predator fields keep their defaults.
    const ShotReport& report = parts_.gun->lastShot();
    BonusShot s;
    s.hit = report.damaged;
    s.killed = report.killed;
    s.distance = report.distance;
    if (GameObject* animal = report.animal.get()) {
        s.species = speciesOf(*animal);
        s.animal = animal->name;
        for (const Watched& w : watched_)
            if (w.animal.get() == animal) s.speed = w.speed;
        s.predator = predatorRange(*animal, s.chargeRange);
    }
    tracker_->shot(s);
}

void BonusObjectives::show() {
    // Every line is a text of the catalogue on its own (a goal, a state with its cash), so each
    // is translated whole.
    std::string goals, pause;
    // Both counts and both texts are rebuilt from nothing on each call, so calling this again adds
    // nothing twice.
    met = failed = 0;
    const auto objectives = tracker_->objectives();
    for (std::size_t i = 0; i < objectives.size(); ++i) {
        const BonusObjective& o = objectives[i];
        const BonusState state = tracker_->state(i);
        const std::string goal = bonusGoal(o);
        // Looked up by level and position in the list, so reordering a level's objectives would
        // match old earnings to the wrong ones.
        const bool earned = bonusEarned(engine().prefs(), levelId_, int(i));
        goals += (goals.empty() ? "" : "\n") + goal;
        // The state with what the objective pays, or that it was earned in an earlier hunt.
        std::string standing;
        if (earned) standing = N_("EARNED BEFORE");
        else if (state == BonusState::Met) standing = fmt::format(N_("MET  +{}"), o.cash);
        else if (state == BonusState::Failed) standing = fmt::format(N_("FAILED  +{}"), o.cash);
        else standing = fmt::format(N_("OPEN  +{}"), o.cash);
        pause += "\n" + goal + "\n" + standing;
        met += state == BonusState::Met ? 1 : 0;
        failed += state == BonusState::Failed ? 1 : 0;
        // shown_ still holds the previous state here; it is updated at the end of the pass, so a
        // met objective is announced once.
        if (state == BonusState::Met && shown_[i] != BonusState::Met && bannerText) {
            bannerText->text = std::string(N_("BONUS MET")) + "\n" + goal;
            setActive(banner, true);
            bannerUntil_ = engine().unscaledTime() + bannerSeconds;
        }
        shown_[i] = state;
    }
    setText(cardText, goals);
    // Each entry in pause begins with a line break, which puts the heading on a line of its own.
    // With no objectives the heading is left out too.
    setText(pauseText, pause.empty() ? "" : N_("BONUS OBJECTIVES") + pause);
}

void BonusObjectives::lateUpdate() {
    // After the sequences of this frame, as the hunt's figures: only a win whose screen is the
    // outcome keeps its objectives and pays.
    if (!won_ || kept_ || !tracker_ || !parts_.counter) return;
    if (engine().requestedScene() != parts_.counter->levelInfo().levelComplete) return;
    // Set before paying, so later frames that still request the outcome scene do not pay again.
    kept_ = true;
    paid = keepBonuses(engine().prefs(), levelId_, *tracker_);
    log(fmt::format("bonus objectives: {} of {} met, {} cash", tracker_->metCount(), tracker_->objectives().size(), paid));
}

void BonusSummary::describe(Describe<BonusSummary>& d) { d.field("levelId", &BonusSummary::levelId).field("label", &BonusSummary::label); }

void BonusSummary::start() {
    if (!label) return;
    // Beside the screen's hunt summary, it shows the same level's hunt.
    if (levelId.empty())
        if (auto* summary = object().getComponent<HuntSummary>()) levelId = summary->levelId;
    const auto objectives = bonusesOf(levelId);
    bool found = false;
    // Called only to learn whether the level has a last hunt; the returned record is not used.
    lastHunt(engine().prefs(), levelId, found);
    if (!found || objectives.empty() || !engine().prefs().hasKey(kLastBonusMetKey)) {
        label->text = "";
        return;
    }
    // One line under the hunt's figures; the pause panel had the objectives in full.
    const std::int32_t bits = engine().prefs().getInt(kLastBonusMetKey, 0);
    std::string met;
    // Bit i stands for objective i: a stored 5 (binary 101) names the first and the third.
    for (std::size_t i = 0; i < objectives.size(); ++i)
        if ((bits >> i) & 1) met += (met.empty() ? "" : ", ") + std::string(bonusName(objectives[i].kind));
    // A negative stored amount becomes 0, and the line then leaves the cash out.
    const std::int32_t pay = std::max(0, int(engine().prefs().getInt(kLastBonusCashKey, 0)));
    std::string text = met.empty()  ? std::string(N_("NO BONUS MET"))
                       : pay > 0     ? fmt::format(N_("BONUS MET: {}  +{} CASH"), met, pay)
                                     : fmt::format(N_("BONUS MET: {}"), met);
    label->text = text;
}

void registerBonusObjectives(Registry& registry) {
    registry.add<BonusObjectives>("BonusObjectives");
    registry.add<BonusSummary>("BonusSummary");
}

}  // namespace ws
