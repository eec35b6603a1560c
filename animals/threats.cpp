/*
 * Turns distance, health and gunfire in a level into warnings, charges and flight, through four
 * components. Their start methods list the scene's animals with the ranges, health and pace found
 * then, so they must run before anything alters those values, and animals added afterwards are not
 * watched. What links them is EnemyDistRun: WoundedCharge and ChargeStagger write a predator's,
 * PredatorWarning reads it to tell a charge, and StartleOnShot widens the prey's for a while.
 * Entries stay listed when an animal is gone, so the updates test their references before use.
 */
#include "animals/threats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "animals/predator.h"
#include "animals/prey.h"
#include "animals/triggers.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "progress/hunt_record.h"
#include "hunter/species.h"
#include "engine/ui/catalogue.h"

namespace ws {

namespace {

float squaredDistance(vec3 a, vec3 b) {
    const vec3 d = a - b;
    return glm::dot(d, d);
}

}  // namespace

// --- warnings -----------------------------------------------------------------------------

void PredatorWarning::describe(Describe<PredatorWarning>& d) {
    d.field("banner", &PredatorWarning::banner)
        .field("bannerText", &PredatorWarning::bannerText)
        .field("sound", &PredatorWarning::sound)
        .field("margin", &PredatorWarning::margin)
        .field("marks", &PredatorWarning::marks)
        .field("bannerSeconds", &PredatorWarning::bannerSeconds)
        .field("ring", &PredatorWarning::ring)
        .field("warnings", &PredatorWarning::warnings);
}

std::string PredatorWarning::callOf(const std::string& species) {
    if (species == "lion") return "lion_roar";
    if (species == "bear") return "bear_roar";
    if (species == "wolf") return "wolf_howl";
    if (species == "elephant") return "elephant_trumpet";
    if (species == "rhino") return "rhino_snort";
    if (species == "croc") return "croc_hiss";
    if (species == "fox") return "fox_bark";
    return "warning";
}

void PredatorWarning::start() {
    // Cleared at the start so that a number from an earlier hunt does not remain when no predator
    // strikes; update writes the new one.
    engine().prefs().setInt(std::string(kKilledByKey), 0);
    if (banner) banner->setActive(false);
    for (LionSoundOnTrigger* t : scene().allComponentsOf<LionSoundOnTrigger>())
        if (Image* i = t->LionWarningImage.get()) pictures_.push_back(&i->object());
    for (WolfTriggerWarning* t : scene().allComponentsOf<WolfTriggerWarning>())
        if (Image* i = t->WolfWarningImage.get()) pictures_.push_back(&i->object());
    for (FollowScript* p : scene().allComponentsOf<FollowScript>()) {
        const std::string species = speciesOf(p->object());
        // Only the displayed name becomes crocodile; callOf still gets the short key, since it
        // matches "croc".
        const std::string named = withArticle(species == "croc" ? "crocodile" : species);
        // The range is kept as a positive copy, so the warning distance stays put when a wound or
        // a charge later widens EnemyDistRun.
        watched_.push_back({p, std::abs(p->EnemyDistRun), false, fmt::format(N_("{} IS NEAR"), named),
                            fmt::format(N_("{} IS CHARGING"), named), callOf(species)});
    }
    if (marks)
        for (GameObject* mark : marks->children()) mark->setActive(false);
}

bool PredatorWarning::pictureShown() const {
    for (const Ref<GameObject>& p : pictures_)
        if (p && p->activeSelf()) return true;
    return false;
}

void PredatorWarning::update() {
    const double now = engine().unscaledTime();
    const bool picture = pictureShown();
    // The nearest charging predator holds the banner for as long as it charges.
    const Watched* charger = nullptr;
    float chargerD2 = 0;
    // Holds pointers into watched_, which stay valid because that list does not grow after start;
    // refilled on each update.
    shown_.clear();
    for (const Watched& w : watched_) {
        const FollowScript* p = w.predator.get();
        if (!p || !p->Player || !p->object().activeInHierarchy()) continue;
        const float d2 = squaredDistance(p->transform().position(), p->Player->transform.position());
        // Uses the live EnemyDistRun, not w.range, so a wounded predator far outside its level
        // range counts as charging too.
        const bool charging = d2 < p->EnemyDistRun * p->EnemyDistRun;
        if (charging && (!charger || d2 < chargerD2)) charger = &w, chargerD2 = d2;
        // warned still holds the last update's answer here, as the warning loop runs further down;
        // a newly warned predator that is not charging gets its mark one update later.
        if (charging || w.warned) shown_.push_back(&w);
    }
    if (charger) {
        if (bannerText && bannerText->text != charger->charging) bannerText->text = charger->charging;
        named_ = charger->predator;
        if (banner && !banner->activeSelf()) banner->setActive(true);
        hideAt_ = now + 1;  // a moment longer once the charge ends
    } else if (banner && banner->activeSelf() && (now >= hideAt_ || picture || !named_)) {
        // Reached only without a charger, so a level picture can take down a plain warning but not
        // a charge's banner. A vanished predator takes it down at once, before hideAt_.
        banner->setActive(false);
    }
    placeMarks(shown_);
    if (!struck_)
        for (const Watched& w : watched_)
            if (const FollowScript* p = w.predator.get(); p && p->pendingAttacks() > 0) {
                // Latched, so the first attack found decides the recorded species and later ones
                // cannot overwrite it.
                struck_ = true;
                engine().prefs().setInt(std::string(kKilledByKey), speciesNumber(speciesOf(p->object())));
                break;
            }
    for (Watched& w : watched_) {
        FollowScript* p = w.predator.get();
        if (!p || !p->Player) continue;
        const float d2 = squaredDistance(p->transform().position(), p->Player->transform.position());
        const float warnAt = w.range + margin;
        if (!w.warned && d2 < warnAt * warnAt) {
            // Set before the checks below: an approach that a picture or a charge already
            // announces still counts as warned, and is not announced late when that ends.
            w.warned = true;
            warnings += 1;
            if (picture || charger) continue;  // the level's own picture, or a charge, says it already
            if (bannerText) bannerText->text = w.message;
            named_ = w.predator;
            if (banner) banner->setActive(true);
            hideAt_ = now + bannerSeconds;
            if (AudioSource* s = sound.get()) {
                s->clip = w.call;
                s->origin = &p->object();  // its caption says where the predator is
                s->play();
            }
        } else if (w.warned && d2 > (warnAt + 15) * (warnAt + 15)) {
            // The extra 15 keeps him from being warned over and over at the edge: with a range of
            // 20 and a margin of 25 he is warned inside 45 and cleared beyond 60.
            w.warned = false;  // he backed off; warn him again next time
        }
    }
}

void PredatorWarning::placeMarks(const std::vector<const Watched*>& shown) {
    if (!marks) return;
    GameObject* hunter = nullptr;
    for (const Watched* w : shown)
        if (FollowScript* p = w->predator.get()) hunter = p->Player.get();
    const auto& slots = marks->children();
    std::size_t used = 0;
    if (hunter) {
        // The ring in the marks' own units: the screen over the canvas's scale.
        auto* rect = marks->getComponent<RectTransform>();
        Canvas* canvas = rect ? rect->canvas() : nullptr;
        // The floor of 0.001 prevents a division by zero. A 1920 by 1080 screen at scale 2 gives
        // 960 by 540 units, so with ring.x at 0.8 a predator directly to the right is marked 384
        // units from the middle.
        const vec2 screen = engine().input().screenSize() / (canvas ? std::max(canvas->scaleFactor(), 1e-3f) : 1.0f);
        const vec3 f = hunter->transform.forward(), r = hunter->transform.right();
        for (const Watched* w : shown) {
            if (used >= slots.size()) break;
            const vec3 to = w->predator->transform().position() - hunter->transform.position();
            // Clockwise from straight ahead, as the player turns toward it: behind is at the bottom.
            const float bearing = std::atan2(to.x * r.x + to.z * r.z, to.x * f.x + to.z * f.z);
            GameObject* mark = slots[used++];
            if (auto* mr = mark->getComponent<RectTransform>())
                mr->position = vec2(std::sin(bearing) * ring.x * screen.x, std::cos(bearing) * ring.y * screen.y) * 0.5f;
            if (!mark->activeSelf()) mark->setActive(true);
        }
    }
    // used carries on from the loop above, so marks not taken this time are hidden; with no hunter
    // that is the whole ring.
    for (; used < slots.size(); ++used)
        if (slots[used]->activeSelf()) slots[used]->setActive(false);
}

// --- wounded predators charge --------------------------------------------------------------

void WoundedCharge::describe(Describe<WoundedCharge>& d) {
    d.field("chargeRange", &WoundedCharge::chargeRange).field("charging", &WoundedCharge::charging);
}

void WoundedCharge::start() {
    for (FollowScript* p : scene().allComponentsOf<FollowScript>()) {
        auto* health = static_cast<EnemyScript*>(p->object().getComponentNamed("EnemyScript"));
        watched_.push_back({p, health, health ? health->health : 0, false});
    }
}

void WoundedCharge::update() {
    for (Watched& w : watched_) {
        if (w.charging || !w.predator || !w.health) continue;
        if (w.health->health < w.fullHealth) {
            // Latched, so a predator is counted once and its range is widened once; regaining
            // health does not call the charge off.
            w.charging = true;
            charging += 1;
            w.predator->EnemyDistRun = chargeRange;
        }
    }
}

// --- a hit rocks a charging predator --------------------------------------------------------

void ChargeStagger::describe(Describe<ChargeStagger>& d) {
    d.field("staggerSeconds", &ChargeStagger::staggerSeconds)
        .field("slowSeconds", &ChargeStagger::slowSeconds)
        .field("slowShare", &ChargeStagger::slowShare)
        .field("commitMargin", &ChargeStagger::commitMargin)
        .field("staggers", &ChargeStagger::staggers);
}

void ChargeStagger::start() {
    for (FollowScript* p : scene().allComponentsOf<FollowScript>()) {
        auto* health = static_cast<EnemyScript*>(p->object().getComponentNamed("EnemyScript"));
        auto* agent = p->object().getComponent<NavMeshAgent>();
        if (!health || !agent) continue;
        // The pace stored here is what update restores after a stagger. A time of -1 means none is
        // running.
        watched_.push_back({p, health, agent, health->health, agent->speed, -1, -1, std::abs(p->EnemyDistRun), false});
    }
}

void ChargeStagger::update() {
    const double now = engine().timeAsDouble();
    for (Watched& w : watched_) {
        NavMeshAgent* agent = w.agent.get();
        EnemyScript* health = w.health.get();
        FollowScript* p = w.predator.get();
        if (!agent || !health || !p) continue;
        if (p->Player) {
            const float d2 = squaredDistance(p->transform().position(), p->Player->transform.position());
            // Two thresholds keep the charge from flickering: with a range of 20 and a margin of
            // 20 it begins inside 20 and ends beyond 40.
            const float committedRange = w.range + commitMargin;
            if (!w.committed && d2 < w.range * w.range) {
                w.committed = true;
                // The larger value wins, so a range of 10000 already given by WoundedCharge is not
                // cut down to 40.
                p->EnemyDistRun = std::max(p->EnemyDistRun, committedRange);
                agent->autoBraking = false;  // a charge runs through him, it does not pull up short
            } else if (w.committed && d2 > committedRange * committedRange) {
                w.committed = false;
                agent->autoBraking = true;
                // Only the widened range set above is taken back; both sides come from the same
                // sum, so the exact comparison works. A wound's 10000 differs and stays.
                if (p->EnemyDistRun == committedRange) p->EnemyDistRun = w.range;
            }
        }
        // lastHealth follows health down but not up. A hit during a stagger starts both periods
        // afresh: one at 10 s means standing until 11.4 and slow until 12.4.
        if (health->health < w.lastHealth) {
            w.lastHealth = health->health;
            staggers += 1;
            w.stoodUntil = now + staggerSeconds;
            w.slowUntil = w.stoodUntil + slowSeconds;
        }
        // Held every frame: whatever else sets its pace, a rocked animal stands.
        if (now < w.stoodUntil) {
            agent->speed = 0;
        } else if (w.slowUntil >= 0) {
            agent->speed = now < w.slowUntil ? w.speed * slowShare : w.speed;
            // Full pace is written one last time, then -1 leaves the speed to other code.
            if (now >= w.slowUntil) w.slowUntil = -1;
        }
    }
}

// --- prey startles at a shot -----------------------------------------------------------------

void StartleOnShot::describe(Describe<StartleOnShot>& d) {
    d.field("earshot", &StartleOnShot::earshot)
        .field("herdRadius", &StartleOnShot::herdRadius)
        .field("seconds", &StartleOnShot::seconds)
        .field("startled", &StartleOnShot::startled);
}

void StartleOnShot::start() {
    for (Flee* f : scene().allComponentsOf<Flee>()) watched_.push_back({f, f->EnemyDistRun, -1});
    auto guns = scene().allComponentsOf<GunHit>();
    if (!guns.empty()) gun_ = guns.front();
}

void StartleOnShot::startle(vec3 hunter) {
    startled = 0;
    const double until = engine().timeAsDouble() + seconds;
    auto run = [&](Watched& w) {
        // Counts an animal once per shot, and puts off the end of a startle still running from an
        // earlier one.
        if (w.until < until) {
            w.until = until;
            startled += 1;
        }
        // Far enough that the flight step keeps running from him for the whole startle.
        const float d = std::sqrt(squaredDistance(w.prey->transform().position(), hunter));
        // For a hunter 60 away, with a range of 30, herdRadius 25 and earshot 70, this is the
        // largest of 30, 85 and 70, so 85.
        w.prey->EnemyDistRun = std::max({w.range, d + herdRadius, earshot});
    };
    for (Watched& w : watched_)
        if (w.prey && w.prey->Player && squaredDistance(w.prey->transform().position(), hunter) < earshot * earshot) run(w);
    // The herd follows the ones that bolt.
    for (Watched& w : watched_) {
        if (!w.prey || w.until >= until) continue;
        // An animal that joined earlier in this loop also counts as running, so the fright can
        // pass along a spread-out herd beyond earshot.
        for (const Watched& other : watched_)
            if (other.prey && other.until >= until &&
                squaredDistance(w.prey->transform().position(), other.prey->transform().position()) < herdRadius * herdRadius) {
                run(w);
                break;
            }
    }
}

void StartleOnShot::update() {
    // A changed serial means a new shot; several between two updates cause one startle.
    if (GunHit* gun = gun_.get(); gun && gun->lastShot().serial != seenSerial_) {
        seenSerial_ = gun->lastShot().serial;
        startle(gun->transform().position());
    }
    const double now = engine().timeAsDouble();
    for (Watched& w : watched_)
        if (w.until >= 0 && now >= w.until && w.prey) {
            // Back to -1, so the range is restored once and then left alone until the next
            // startle.
            w.until = -1;
            w.prey->EnemyDistRun = w.range;
        }
}

void registerThreats(Registry& registry) {
    registry.add<PredatorWarning>("PredatorWarning");
    registry.add<WoundedCharge>("WoundedCharge");
    registry.add<StartleOnShot>("StartleOnShot");
    registry.add<ChargeStagger>("ChargeStagger");
}

}  // namespace ws
