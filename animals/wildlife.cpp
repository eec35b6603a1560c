#include "animals/wildlife.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "animals/predator.h"
#include "animals/prey.h"
#include "animals/roaming.h"
#include "animals/threats.h"
#include "animals/voices.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "hunter/buttons.h"
#include "hunter/foliage.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "hunter/sight.h"
#include "hunter/species.h"
#include "hunter/stalk.h"
#include "engine/ui/catalogue.h"

namespace ws {

namespace {

constexpr float kSenseInterval = 0.25f;  // seconds between two looks, listens and sniffs
constexpr float kStillAirSmell = 12;     // no wind: scent only close by, all round
constexpr float kScentCone = 0.82f;      // cos of the half-angle of the scent's plume, about 35 degrees
constexpr float kRunningAbove = 8.5f;    // metres a second: faster than any walk is a run
constexpr float kMovingAbove = 0.4f;

// Prey first; a species not listed senses like a deer.
constexpr Senses kSenses[] = {
    // species   sight hearing smell cone
    {"zebra", 100, 80, 80, 300},
    {"stag", 95, 90, 100, 300},
    {"boar", 65, 85, 110, 290},
    {"deer", 95, 85, 100, 300},
    // The hunters: a lion watches the open, a wolf follows its nose.
    {"lion", 85, 70, 90, 240},
    {"wolf", 75, 95, 140, 260},
};

bool huntsAsPredator(std::string_view species) { return species == "lion" || species == "wolf"; }

vec3 onCircle(vec3 centre, float angle, float radius) {
    return centre + vec3(std::sin(angle), 0, std::cos(angle)) * radius;
}

float flat2(vec3 a, vec3 b) {
    const float x = a.x - b.x, z = a.z - b.z;
    return x * x + z * z;
}

float yawOf(vec3 forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }

void turnToward(Transform& t, float heading, float maxStep) {
    const float current = yawOf(t.forward());
    float delta = std::fmod(heading - current + 540.0f, 360.0f) - 180.0f;
    delta = std::clamp(delta, -maxStep, maxStep);
    t.setRotation(glm::angleAxis(glm::radians(current + delta), vec3(0, 1, 0)));
}

void playIfLed(Wildlife::Animal& a, std::string_view clip) {
    // Without a path its own component shows its idle clip every step; two clips taking
    // turns would restart each other, so the living clips wait for a path.
    NavMeshAgent* agent = a.agent.get();
    Animation* anim = a.anim.get();
    if (agent && anim && agent->hasPath()) anim->play(clip);
}

}  // namespace

// --- wind -------------------------------------------------------------------------------------

void Wind::describe(Describe<Wind>& d) { d.field("direction", &Wind::direction).field("strength", &Wind::strength); }

vec3 Wind::blowing() const {
    const float r = glm::radians(direction);
    return vec3(std::sin(r), 0, std::cos(r));
}

std::string Wind::describeFrom() const {
    static constexpr const char* kPoints[] = {N_("N"), N_("NE"), N_("E"), N_("SE"), N_("S"), N_("SW"), N_("W"), N_("NW")};
    if (strength <= 0) return N_("STILL AIR");
    const float from = std::fmod(direction + 180.0f + 360.0f * 4, 360.0f);
    return fmt::format(N_("WIND {} {:.0f} m/s"), kPoints[int(std::lround(from / 45.0f)) % 8], strength);
}

Wind* Wind::of(Scene& scene) {
    auto all = scene.allComponentsOf<Wind>();
    return all.empty() ? nullptr : all.front();
}

void WindIndicator::describe(Describe<WindIndicator>& d) {
    d.field("view", &WindIndicator::view).field("label", &WindIndicator::label).field("briefing", &WindIndicator::briefing);
}

void WindIndicator::start() {
    wind_ = Wind::of(scene());
    if (!label) label = object().getComponent<Text>();
    if (Text* card = briefing.get()) card->text = wind_ ? wind_->describeFrom() : "";
    if (!wind_) object().setActive(false);  // a level without wind shows no mark
}

// Where it comes from relative to his view: in his face his scent goes behind him.
void WindIndicator::update() {
    Wind* w = wind_.get();
    Text* t = label.get();
    if (!w || !t) return;
    const float yaw = view ? yawOf(view->transform.forward()) : 0;
    const float rel = std::fmod(w->direction - yaw + 360.0f * 4, 360.0f);
    const int side = w->strength <= 0 ? 4 : int(std::lround(rel / 90.0f)) % 4;
    if (side == shownArrow_) return;
    shownArrow_ = side;
    static constexpr const char* kSides[] = {N_("AT YOUR BACK"), N_("FROM THE LEFT"), N_("IN YOUR FACE"), N_("FROM THE RIGHT"), ""};
    t->text = side == 4 ? w->describeFrom() : fmt::format("{}\n{}", w->describeFrom(), kSides[side]);
}

// --- senses -----------------------------------------------------------------------------------

const Senses& sensesOf(std::string_view species) {
    for (const Senses& s : kSenses)
        if (s.species == species) return s;
    return kSenses[3];
}

void Wildlife::describe(Describe<Wildlife>& d) {
    d.field("seed", &Wildlife::seed)
        .field("walkSpeed", &Wildlife::walkSpeed)
        .field("roam", &Wildlife::roam)
        .field("predatorRoam", &Wildlife::predatorRoam)
        .field("herdRadius", &Wildlife::herdRadius)
        .field("keepTogether", &Wildlife::keepTogether)
        .field("alertSeconds", &Wildlife::alertSeconds)
        .field("fleeSeconds", &Wildlife::fleeSeconds)
        .field("fleeMargin", &Wildlife::fleeMargin)
        .field("shotEarshot", &Wildlife::shotEarshot)
        .field("sensing", &Wildlife::sensing)
        .field("hunting", &Wildlife::hunting)
        .field("stalkSpeed", &Wildlife::stalkSpeed)
        .field("holdOff", &Wildlife::holdOff)
        .field("circleSeconds", &Wildlife::circleSeconds)
        .field("packGap", &Wildlife::packGap)
        .field("packRadius", &Wildlife::packRadius)
        .field("loseSeconds", &Wildlife::loseSeconds)
        .field("preyReach", &Wildlife::preyReach)
        .field("huntRoam", &Wildlife::huntRoam)
        .field("rushRange", &Wildlife::rushRange)
        .field("rushSeconds", &Wildlife::rushSeconds)
        .field("restSeconds", &Wildlife::restSeconds)
        .field("wary", &Wildlife::wary)
        .field("bedding", &Wildlife::bedding)
        .field("bedAfter", &Wildlife::bedAfter)
        .field("bedSearch", &Wildlife::bedSearch)
        .field("rouseWalking", &Wildlife::rouseWalking)
        .field("bedded", &Wildlife::bedded)
        .field("roused", &Wildlife::roused)
        .field("stalks", &Wildlife::stalks)
        .field("closings", &Wildlife::closings)
        .field("hunts", &Wildlife::hunts)
        .field("bolted", &Wildlife::bolted)
        .field("noticed", &Wildlife::noticed)
        .field("fled", &Wildlife::fled)
        .field("herds", &Wildlife::herds);
}

float Wildlife::random(float lo, float hi) {
    return lo + (hi - lo) * float(rng_() - rng_.min()) / float(rng_.max() - rng_.min());
}

std::string Wildlife::alarmCallOf(const GameObject& animal, bool predator) const {
    const std::string species = speciesOf(animal);
    if (std::filesystem::exists(engine().config().contentDir / "sounds" / (species + "_alarm.json"))) return species + "_alarm";
    if (species == "boar") return "boar_grunt";
    if (predator) return PredatorWarning::callOf(species);
    return {};
}

void Wildlife::recipesPlayed(std::vector<std::string>& names) const {
    for (Flee* f : scene().allComponentsOf<Flee>()) names.push_back(alarmCallOf(f->object(), false));
    for (FollowScript* p : scene().allComponentsOf<FollowScript>()) names.push_back(alarmCallOf(p->object(), true));
}

void Wildlife::start() {
    rng_.seed(std::uint32_t(seed) * 2654435761u + 1);
    auto players = scene().findAllWithTag("Player");
    auto add = [&](Component& part, float& range, GameObject* player, bool predator, std::string_view fleeClip) {
        GameObject& o = part.object();
        if (o.getComponent<Ways>()) return;  // walked by the fire button instead
        auto* agent = o.getComponent<NavMeshAgent>();
        if (!agent) return;
        if (!hunter_ && player) hunter_ = player;
        Animal a;
        a.object = &o;
        a.agent = agent;
        a.anim = o.getComponent<Animation>();
        a.part = &part;
        a.range = &range;
        a.baseRange = range;
        a.baseSpeed = agent->speed;
        a.predator = predator;
        a.home = o.transform.position();
        const std::string species = speciesOf(o);
        if (!predator) a.senses = &sensesOf(species);
        a.fleeClip = fleeClip;
        if (predator && hunting && huntsAsPredator(species)) {
            a.hunter = true;
            a.senses = &sensesOf(species);
            a.hungryAt = engine().timeAsDouble() + random(10, 40);
        }
        a.call = alarmCallOf(o, predator);
        if (auto* health = o.getComponent<EnemyScript>()) {
            a.health = health;
            a.fullHealth = health->health;
        }
        if (auto* box = o.getComponent<BoxCollider>()) {
            a.box = box;
            a.boxCentre = box->center();
        }
        a.until = engine().timeAsDouble() + random(0.5f, 4);
        a.mood = random(0, 1) < 0.6f ? Mood::Graze : Mood::Look;
        a.nextSense = engine().timeAsDouble() + kSenseInterval * float(animals_.size() % 8) / 8;
        animals_.push_back(std::move(a));
    };
    for (Flee* f : scene().allComponentsOf<Flee>()) add(*f, f->EnemyDistRun, f->Player.get(), false, f->fleeClip());
    for (FollowScript* p : scene().allComponentsOf<FollowScript>()) add(*p, p->EnemyDistRun, p->Player.get(), true, "run");
    if (!hunter_ && !players.empty()) hunter_ = players.front();
    if (hunter_) {
        stalk_ = hunter_->getComponent<Stalk>();
        h_.position = h_.previous = hunter_->transform.position();
    }
    auto guns = scene().allComponentsOf<GunHit>();
    if (!guns.empty()) gun_ = guns.front();
    wind_ = Wind::of(scene());
    sceneSight_ = sightRange(scene(), false);

    // Herds: prey of one kind that start near each other follow the first of them.
    for (std::size_t i = 0; i < animals_.size(); ++i) {
        Animal& a = animals_[i];
        if (a.herd >= 0) continue;
        a.herd = herds++;
        a.leader = int(i);
        if (a.predator) continue;
        const std::string species = speciesOf(*a.object);
        for (std::size_t j = i + 1; j < animals_.size(); ++j) {
            Animal& b = animals_[j];
            if (b.herd >= 0 || b.predator || speciesOf(*b.object) != species) continue;
            if (flat2(a.home, b.home) > herdRadius * herdRadius) continue;
            b.herd = a.herd;
            b.leader = int(i);
        }
    }
    // Packs: wolves near each other hunt together; a lion hunts alone.
    for (std::size_t i = 0; i < animals_.size(); ++i) {
        Animal& a = animals_[i];
        if (!a.hunter || a.pack >= 0) continue;
        a.pack = int(packClosedAt_.size());
        packClosedAt_.push_back(-1e9);
        if (speciesOf(*a.object) != "wolf") continue;
        for (std::size_t j = i + 1; j < animals_.size(); ++j) {
            Animal& b = animals_[j];
            if (b.hunter && b.pack < 0 && speciesOf(*b.object) == "wolf" && flat2(a.home, b.home) < packRadius * packRadius)
                b.pack = a.pack;
        }
    }
}

const Wildlife::Animal* Wildlife::find(const GameObject& animal) const {
    for (const Animal& a : animals_)
        if (a.object.get() == &animal) return &a;
    return nullptr;
}

Wildlife::Sense Wildlife::senses(const GameObject& animal) const {
    const Animal* a = find(animal);
    return a && a->senses ? sense(*a, animal.transform.position()) : Sense::None;
}

// Smell: down the wind's plume from him, or close by in still air.
bool Wildlife::smells(vec3 me, float d, float reach) const {
    const vec3 hunter = h_.position;
    const Wind* w = wind_.get();
    if (w && w->strength > 0) {
        const vec3 fromHim = d > 0.01f ? vec3(me.x - hunter.x, 0, me.z - hunter.z) / d : vec3(0);
        const float carry = std::clamp(w->strength / 4.0f, 0.4f, 1.3f);
        return glm::dot(fromHim, w->blowing()) > kScentCone && d < reach * carry;
    }
    return d < kStillAirSmell;
}

Wildlife::Sense Wildlife::sense(const Animal& a, vec3 me) const {
    if (!hunter_ || !a.senses) return Sense::None;
    const Senses& s = *a.senses;
    const vec3 hunter = h_.position;
    const float d = std::sqrt(flat2(me, hunter));
    const bool moving = h_.speed > kMovingAbove;
    const bool running = h_.speed > kRunningAbove && !h_.stalking;

    // Hearing: feet on the ground, and the rifle being worked.
    float noise = running ? 1.0f : moving ? (h_.stalking ? 0.07f : 0.42f) : 0.0f;
    if (h_.reloading) noise = std::max(noise, 0.3f);
    if (d < s.hearing * noise) return Sense::Hearing;

    if (smells(me, d, s.smell)) return Sense::Smell;

    // Sight: a cone, shorter for a still or crouching hunter and for a head down in the
    // grass; the level's fog and dark shorten it; hills, trees and leaves cut it.
    float reach = s.sight * (running ? 1.0f : moving ? (h_.stalking ? 0.3f : 0.68f) : (h_.stalking ? 0.2f : 0.28f));
    if (a.mood == Mood::Graze) reach *= 0.75f;
    if (a.mood == Mood::Alert) reach *= 1.6f;  // staring at where it heard or glimpsed him
    if (a.mood == Mood::Stalk || a.mood == Mood::Close) reach = std::max(reach * 2, s.sight * 0.75f);  // its eyes on him
    reach = std::min(reach, sceneSight_ * 1.15f);
    if (d >= reach) return Sense::None;
    const vec3 look = a.object->transform.forward();
    const vec3 toHim = d > 0.01f ? vec3(hunter.x - me.x, 0, hunter.z - me.z) / d : vec3(0, 0, 1);
    if (glm::dot(vec3(look.x, 0, look.z), toHim) < std::cos(glm::radians(s.coneDegrees * 0.5f))) return Sense::None;
    const vec3 hisEye = hunter + vec3(0, h_.stalking ? 1.0f : 1.6f, 0);
    const vec3 myEye = me + vec3(0, 1.2f, 0);
    const vec3 ray = myEye - hisEye;
    const float length = glm::length(ray);
    RaycastHit hit;
    Scene& sc = const_cast<Wildlife*>(this)->scene();
    if (length > 0.01f && raycast(sc, hisEye, ray / length, hit, length, kDefaultRaycastLayers, false)) {
        bool animal = false;
        for (GameObject* o = hit.object; o && !animal; o = o->parent()) animal = o == a.object.get();
        if (!animal) return Sense::None;
    }
    if (d >= reach * foliageClearance(sc, hisEye, myEye)) return Sense::None;
    return Sense::Sight;
}

// --- living -------------------------------------------------------------------------------------

void Wildlife::hold(Animal& a) {
    NavMeshAgent* agent = a.agent.get();
    if (!agent) return;
    // A stopped agent keeps its path, so its own component does not take it for idle.
    if (!agent->hasPath() && !agent->pathPending()) {
        const Transform& t = a.object->transform;
        agent->isStopped = false;
        agent->setDestination(t.position() + t.forward() * 4.0f);
    }
    agent->isStopped = true;
}

void Wildlife::walkTo(Animal& a, vec3 target) {
    NavMeshAgent* agent = a.agent.get();
    if (!agent) return;
    agent->speed = std::min(walkSpeed, a.baseSpeed);
    agent->isStopped = false;
    agent->setDestination(target);
}

void Wildlife::alert(int index, double now) {
    Animal& first = animals_[std::size_t(index)];
    for (Animal& a : animals_) {
        if (a.herd != first.herd || !a.object || a.mood == Mood::Flee || a.mood == Mood::Busy || a.mood == Mood::Alert ||
            a.mood == Mood::Bed)
            continue;
        if (&a != &first && flat2(a.object->transform.position(), first.object->transform.position()) > herdRadius * herdRadius) continue;
        a.mood = Mood::Alert;
        a.until = now + alertSeconds + random(-0.3f, 0.3f);
        a.steppedAway = 0;
        a.sensedWhileAlert = false;
        a.nextSense = now + kSenseInterval;
        hold(a);
        noticed += 1;
    }
    if (auto* sounds = first.object->getComponent<AnimalSounds>()) {
        sounds->alarm();
    } else if (!first.call.empty()) {
        AudioSource* voice = nullptr;
        if (GameObject* c = first.object->findChild("Call")) voice = c->getComponent<AudioSource>();
        if (!voice) voice = first.object->getComponent<AudioSource>();
        if (voice) {
            voice->clip = first.call;
            voice->play();
        }
    }
}

void Wildlife::flee(int index, double now) {
    const int herd = animals_[std::size_t(index)].herd;
    for (Animal& a : animals_) {
        if (a.herd != herd || !a.object || a.mood == Mood::Flee) continue;
        a.mood = Mood::Flee;
        a.until = now + fleeSeconds;
        fled += 1;
    }
}

void Wildlife::live(Animal& a, int index, double now, float dt) {
    GameObject* o = a.object.get();
    NavMeshAgent* agent = a.agent.get();
    if (!o || !agent || !a.part || !a.range) return;
    Transform& t = o->transform;
    const vec3 me = t.position();
    const float d2 = flat2(me, h_.position);

    if (a.lying && a.mood != Mood::Bed) getUp(a);
    // Hurt, wherever the shot came from: it runs, and its herd with it.
    if (!a.predator && !a.wounded && a.health && a.health->health < a.fullHealth) {
        a.wounded = true;
        a.woundedAt = me;
        flee(index, now);
    }
    if (a.mood == Mood::Flee) {
        if (now < a.until) {
            // Keep him inside its flight range until it has run far enough.
            a.writtenRange = std::max(a.baseRange, std::sqrt(d2) + fleeMargin);
            *a.range = a.writtenRange;
        } else {
            if (*a.range == a.writtenRange) *a.range = a.baseRange;
            if (!settleWounded(a, me, now)) {
                a.mood = Mood::Look;
                a.until = now + random(1.5f, 3);
                a.turnRate = random(-40, 40);
                if (a.leader == index) a.home = me;
            }
        }
    }
    // Within the range its own flight or chase drives it, at its own pace.
    if (d2 < *a.range * *a.range) {
        if (a.led) {
            agent->isStopped = false;
            agent->speed = a.baseSpeed;
            a.led = false;
        }
        if (a.mood != Mood::Flee) a.mood = Mood::Busy;
        return;
    }
    if (a.mood == Mood::Busy || a.mood == Mood::Flee) {
        if (a.mood == Mood::Busy && !settleWounded(a, me, now)) {
            a.mood = Mood::Look;
            a.until = now + random(1, 2);
            if (a.leader == index) a.home = me;
        }
        if (a.mood == Mood::Flee) return;
    }
    agent->speed = std::min(walkSpeed, a.baseSpeed);
    a.led = true;

    if (a.hunter) {
        if (huntLife(a, index, now)) return;
    } else {
        // The shot: prey in earshot runs at once.
        if (!a.predator && seenShot_ < 0 && d2 < shotEarshot * shotEarshot) {
            flee(index, now);
            return;
        }
        const bool tick = now >= a.nextSense;
        if (a.mood == Mood::Bed) {
            if (tick) a.nextSense = now + kSenseInterval;
            if (tick && sensing && a.lying && rouses(a, me, d2)) {
                getUp(a);
                a.woundedAt = me;
                a.ranOn = false;
                a.mood = Mood::Flee;
                a.until = now + fleeSeconds;
                fled += 1;
                return;
            }
        } else if (sensing && a.senses && tick) {
            a.nextSense = now + kSenseInterval;
            a.sensedInRow = sense(a, me) != Sense::None ? a.sensedInRow + 1 : 0;
            if (a.mood == Mood::Alert && a.sensedInRow > 0) a.sensedWhileAlert = true;
            if (a.mood != Mood::Alert && a.mood != Mood::Bolt && a.sensedInRow >= 2) alert(index, now);
            if (hunting && !a.predator && a.mood != Mood::Bolt) {
                // A predator on the hunt is seen coming; one lying up is left to lie.
                for (std::size_t k = 0; k < animals_.size(); ++k) {
                    const Animal& p = animals_[k];
                    if (!p.hunter || !p.object) continue;
                    const float reach = p.mood == Mood::Rush ? wary * 1.5f
                                      : p.mood == Mood::Hunt || p.mood == Mood::Stalk || p.mood == Mood::Close ? wary * 0.7f
                                                                                                              : 0;
                    if (reach > 0 && flat2(me, p.object->transform.position()) < reach * reach) {
                        boltFrom(index, int(k), now);
                        break;
                    }
                }
            }
        }
        if (a.mood == Mood::Bolt) {
            const Animal* p = a.fleeingFrom >= 0 ? &animals_[std::size_t(a.fleeingFrom)] : nullptr;
            if (now >= a.until || !p || !p->object) {
                a.mood = Mood::Look;
                a.until = now + random(1.5f, 3);
                a.turnRate = random(-40, 40);
                if (a.leader == index) a.home = me;
                hold(a);
            } else {
                agent->speed = a.baseSpeed;
                if (tick || !agent->hasPath()) {
                    vec3 away = me - p->object->transform.position();
                    away.y = 0;
                    const float len = std::max(0.01f, glm::length(away));
                    agent->isStopped = false;
                    agent->setDestination(me + away / len * 30.0f);
                }
                playIfLed(a, a.fleeClip);
                return;
            }
        }
    }

    const Animal& leader = animals_[std::size_t(std::max(0, a.leader))];
    const bool follower = a.leader != index && leader.object;
    switch (a.mood) {
    case Mood::Alert: {
        // Head up toward him; after a moment a few steps away; then it decides.
        const vec3 toHim = h_.position - me;
        if (a.steppedAway == 0) turnToward(t, yawOf(toHim), 200 * dt);
        playIfLed(a, a.steppedAway == 0 ? "idleStand" : "amble");
        if (a.steppedAway == 0 && now > a.until - alertSeconds * 0.45f) {
            a.steppedAway = now;
            const float len = std::max(0.01f, std::sqrt(flat2(me, h_.position)));
            walkTo(a, me - vec3(toHim.x, 0, toHim.z) / len * 4.0f);
        }
        if (now >= a.until) {
            if (a.sensedWhileAlert) {
                flee(index, now);
            } else {
                hold(a);
                a.mood = Mood::Look;
                a.until = now + random(2, 4);
                a.turnRate = random(-30, 30);
            }
        }
        break;
    }
    case Mood::Graze:
        hold(a);
        playIfLed(a, "idleEat");
        if (now >= a.until) {
            a.mood = Mood::Look;
            a.until = now + random(1.5f, 3.5f);
            a.turnRate = random(-45, 45);
        }
        break;
    case Mood::Look:
        hold(a);
        playIfLed(a, "idleLookAround");
        turnToward(t, yawOf(t.forward()) + a.turnRate, std::abs(a.turnRate) * dt);
        if (now >= a.until) {
            const float strayed = follower ? flat2(me, leader.object->transform.position()) : 0;
            if (strayed > keepTogether * keepTogether * 2.2f || random(0, 1) < 0.55f) {
                vec3 target;
                if (follower) {
                    const float r = random(0.3f, 1) * keepTogether, ang = random(0, 6.2832f);
                    target = leader.object->transform.position() + vec3(std::sin(ang) * r, 0, std::cos(ang) * r);
                } else {
                    const float r = random(0.3f, 1) * (a.predator ? predatorRoam : roam), ang = random(0, 6.2832f);
                    target = a.home + vec3(std::sin(ang) * r, 0, std::cos(ang) * r);
                }
                walkTo(a, target);
                a.mood = Mood::Walk;
                a.until = now + 15;
            } else {
                a.mood = Mood::Graze;
                a.until = now + random(3, 7);
            }
        }
        break;
    case Mood::Bed:
        if (!a.lying) {
            playIfLed(a, "amble");
            if (now >= a.until || agent->remainingDistance() < agent->stoppingDistance + 0.3f) lieDown(a);
        } else {
            hold(a);
            playIfLed(a, "bed");
        }
        break;
    case Mood::Walk: {
        playIfLed(a, "amble");
        const float left = agent->remainingDistance();
        if (now >= a.until || left < agent->stoppingDistance + 1.5f) {
            hold(a);
            a.mood = Mood::Graze;
            a.until = now + random(3, 7);
        }
        break;
    }
    default: break;
    }
}

// --- wounded prey that bed down -----------------------------------------------------------------

bool Wildlife::settleWounded(Animal& a, vec3 me, double now) {
    if (!bedding || !a.wounded || a.predator) return false;
    // Not far enough from where it was hurt: it runs on once more before it lies down anyway.
    if (flat2(me, a.woundedAt) < bedAfter * bedAfter && !a.ranOn) {
        a.ranOn = true;
        a.mood = Mood::Flee;
        a.until = now + fleeSeconds;
        return true;
    }
    a.mood = Mood::Bed;
    a.lying = false;
    const vec3 bed = bedSpot(a, me);
    // Onto the spot itself, not its stopping distance short of it.
    const float stop = a.agent ? a.agent->stoppingDistance : 0;
    walkTo(a, flat2(bed, me) > 0.01f ? bed + glm::normalize(vec3(bed.x - me.x, 0, bed.z - me.z)) * stop : bed);
    a.until = now + std::sqrt(flat2(me, bed)) / std::max(0.1f, std::min(walkSpeed, a.baseSpeed)) + 3;
    return true;
}

// Somewhere near, not back toward him, that a hill, a rock, a trunk or leaves hide from his
// eye; where it stands when there is no such place.
vec3 Wildlife::bedSpot(const Animal& a, vec3 me) {
    Scene& sc = scene();
    const Navigation* nav = engine().subsystem<Navigation>();
    const vec3 eye = h_.position + vec3(0, 1.6f, 0);
    const float fromHim2 = flat2(me, h_.position);
    vec3 best = me;
    float bestD2 = std::numeric_limits<float>::max();
    for (float share : {0.35f, 0.65f, 1.0f}) {
        for (int k = 0; k < 12; ++k) {
            const float angle = float(k) * 0.5236f;
            vec3 spot = me + vec3(std::sin(angle), 0, std::cos(angle)) * (bedSearch * share);
            if (nav && !nav->samplePosition(sc, spot, 2, spot)) continue;
            if (flat2(spot, h_.position) < fromHim2 - 25) continue;
            // Hidden along its whole length, not only at one point of it.
            vec3 across = glm::normalize(vec3(spot.z - eye.z, 0, eye.x - spot.x) + vec3(1e-4f, 0, 0));
            bool hidden = true;
            for (float side : {-1.0f, 0.0f, 1.0f}) {
                const vec3 back = spot + vec3(0, 0.5f, 0) + across * side;
                const vec3 ray = back - eye;
                const float length = glm::length(ray);
                RaycastHit hit;
                const bool blocked = length > 0.5f && raycast(sc, eye, ray / length, hit, length - 0.3f, kDefaultRaycastLayers, false) &&
                                     hit.object != a.object.get();
                if (!blocked && !foliageHides(sc, eye, back)) hidden = false;
                if (!hidden) break;
            }
            const float d2 = flat2(spot, me);
            if (hidden && d2 < bestD2) best = spot, bestD2 = d2;
        }
        if (bestD2 < std::numeric_limits<float>::max()) break;
    }
    return best;
}

void Wildlife::lieDown(Animal& a) {
    hold(a);
    a.lying = true;
    bedded += 1;
    // Its back is about half as high lying down: a shot over it goes over.
    if (BoxCollider* box = a.box.get()) box->setCenter(a.boxCentre - vec3(0, box->size.y * 0.5f, 0));
}

void Wildlife::getUp(Animal& a) {
    if (a.lying) roused += 1;
    a.lying = false;
    if (BoxCollider* box = a.box.get()) box->setCenter(a.boxCentre);
}

// Lying tight it trusts its ears and nose more than its eyes: feet coming on, a rifle worked
// near it, his scent down the wind.
bool Wildlife::rouses(const Animal& a, vec3 me, float d2) const {
    if (!hunter_ || !a.senses) return false;
    const Senses& s = *a.senses;
    const bool moving = h_.speed > kMovingAbove;
    const bool running = h_.speed > kRunningAbove && !h_.stalking;
    if (running && d2 < s.hearing * s.hearing) return true;
    if (moving && !h_.stalking && d2 < rouseWalking * rouseWalking) return true;
    if (h_.reloading && d2 < s.hearing * s.hearing * 0.09f) return true;
    return smells(me, std::sqrt(d2), s.smell * 0.5f);
}

// --- predators that hunt ------------------------------------------------------------------------

void Wildlife::stalkHunter(int index, double now) {
    const int pack = animals_[std::size_t(index)].pack;
    float side = 1;
    for (Animal& a : animals_) {
        if (!a.hunter || a.pack != pack || !a.object) continue;
        if (a.mood == Mood::Stalk || a.mood == Mood::Close || a.mood == Mood::Busy) continue;
        a.mood = Mood::Stalk;
        a.until = 1e18;  // set once it reaches the ring round him
        a.sensedAt = now;
        a.seenAt = h_.position;
        a.side = side;
        side = -side;  // a pack spreads round him
        a.quarry = -1;
        stalks += 1;
    }
}

bool Wildlife::closerOfPackDue(const Animal& a, double now) const {
    if (now - packClosedAt_[std::size_t(a.pack)] < packGap) return false;
    for (const Animal& b : animals_)
        if (&b != &a && b.pack == a.pack && b.object && (b.mood == Mood::Close || b.mood == Mood::Busy)) return false;
    return true;
}

void Wildlife::boltFrom(int prey, int predator, double now) {
    const Animal& first = animals_[std::size_t(prey)];
    for (Animal& a : animals_) {
        if (a.herd != first.herd || !a.object || a.predator) continue;
        if (a.mood == Mood::Flee || a.mood == Mood::Busy || a.mood == Mood::Bolt || a.mood == Mood::Bed) continue;
        if (&a != &first && flat2(a.object->transform.position(), first.object->transform.position()) > herdRadius * herdRadius) continue;
        a.mood = Mood::Bolt;
        a.until = now + 6;
        a.fleeingFrom = predator;
        bolted += 1;
    }
}

// The predator's own life beyond its charge range; true when this frame's moves are done.
bool Wildlife::huntLife(Animal& a, int index, double now) {
    NavMeshAgent* agent = a.agent.get();
    Transform& t = a.object->transform;
    const vec3 me = t.position();
    const vec3 him = h_.position;
    const bool tick = now >= a.nextSense;
    if (tick) a.nextSense = now + kSenseInterval;
    const bool onHim = a.mood == Mood::Stalk || a.mood == Mood::Close;
    auto goTo = [&](vec3 target, float speed) {
        agent->speed = std::min(speed, a.baseSpeed);
        agent->isStopped = false;
        agent->setDestination(target);
    };
    auto rest = [&](float hungerShare) {
        a.quarry = -1;
        a.hungryAt = now + restSeconds * (hungerShare + random(0, 0.6f));
        walkTo(a, a.home);
        a.mood = Mood::Walk;
        a.until = now + std::sqrt(flat2(a.object->transform.position(), a.home)) / walkSpeed + 5;
    };

    if (!onHim && sensing) {
        // A shot not far off, or his scent, his feet or the sight of him, and it comes to see.
        const bool heardShot = seenShot_ < 0 && flat2(me, him) < shotEarshot * shotEarshot * 0.36f;
        if (tick) a.sensedInRow = sense(a, me) != Sense::None ? a.sensedInRow + 1 : 0;
        if (heardShot || a.sensedInRow >= 2) stalkHunter(index, now);
    }

    switch (a.mood) {
    case Mood::Stalk:
    case Mood::Close: {
        if (tick) {
            // What one of a pack senses, the pack knows.
            if (sensing && (seenShot_ < 0 || sense(a, me) != Sense::None))
                for (Animal& b : animals_)
                    if (b.pack == a.pack && (b.mood == Mood::Stalk || b.mood == Mood::Close)) b.sensedAt = now, b.seenAt = him;
            const float ring = a.baseRange + holdOff;
            // It goes to where it last sensed him; there, sensing nothing for a while, it gives up.
            if (flat2(me, a.seenAt) > (ring + 6) * (ring + 6)) a.sensedAt = std::max(a.sensedAt, now - kSenseInterval);
            if (now - a.sensedAt > loseSeconds) {
                rest(0.3f);
                return true;
            }
            vec3 from = me - a.seenAt;
            from.y = 0;
            const float d = std::max(0.01f, glm::length(from));
            const float angle = std::atan2(from.x, from.z);
            if (a.mood == Mood::Close) {
                goTo(a.seenAt, stalkSpeed * 1.7f);
            } else if (d > ring + 4) {
                goTo(onCircle(a.seenAt, angle + a.side * 0.3f, ring), stalkSpeed);
            } else {
                // On the ring: round him, a second and a half ahead, till it is time to close.
                if (a.until > 1e17) a.until = now + circleSeconds * random(0.8f, 1.2f);
                goTo(onCircle(a.seenAt, angle + a.side * stalkSpeed * 1.5f / ring, ring), stalkSpeed);
                if (now >= a.until && closerOfPackDue(a, now)) {
                    a.mood = Mood::Close;
                    packClosedAt_[std::size_t(a.pack)] = now;
                    closings += 1;
                }
            }
        }
        agent->speed = std::min(a.mood == Mood::Close ? stalkSpeed * 1.7f : stalkSpeed, a.baseSpeed);
        playIfLed(a, "amble");
        return true;
    }
    case Mood::Hunt:
    case Mood::Rush: {
        const Animal* q = a.quarry >= 0 ? &animals_[std::size_t(a.quarry)] : nullptr;
        if (!q || !q->object || now >= a.until || flat2(me, a.home) > (huntRoam + 20) * (huntRoam + 20)) {
            rest(1);
            return true;
        }
        const vec3 prey = q->object->transform.position();
        if (a.mood == Mood::Hunt && flat2(me, prey) < rushRange * rushRange) {
            a.mood = Mood::Rush;
            a.until = now + rushSeconds;
        }
        if (tick || !agent->hasPath()) goTo(prey, a.mood == Mood::Rush ? a.baseSpeed : stalkSpeed);
        agent->speed = std::min(a.mood == Mood::Rush ? a.baseSpeed : stalkSpeed, a.baseSpeed);
        playIfLed(a, a.mood == Mood::Rush ? "run" : "amble");
        return true;
    }
    default: break;
    }

    // Lying up: now and then it goes after the nearest prey within reach of its lair.
    if (tick && now >= a.hungryAt && (a.mood == Mood::Look || a.mood == Mood::Graze)) {
        int best = -1;
        float bestD2 = preyReach * preyReach;
        for (std::size_t j = 0; j < animals_.size(); ++j) {
            const Animal& b = animals_[j];
            if (b.predator || !b.object || b.mood == Mood::Flee || b.mood == Mood::Bolt || b.mood == Mood::Busy || b.mood == Mood::Bed)
                continue;
            const vec3 at = b.object->transform.position();
            const float dd = flat2(me, at);
            if (dd < bestD2 && flat2(a.home, at) < huntRoam * huntRoam) best = int(j), bestD2 = dd;
        }
        if (best >= 0) {
            a.mood = Mood::Hunt;
            a.quarry = best;
            a.until = now + 40;
            hunts += 1;
            return true;
        }
        a.hungryAt = now + random(5, 10);
    }
    return false;
}

void Wildlife::update() {
    const double now = engine().timeAsDouble();
    const float dt = engine().deltaTime();
    if (GameObject* h = hunter_.get()) {
        h_.previous = h_.position;
        h_.position = h->transform.position();
        if (dt > 0) {
            const float moved = std::sqrt(flat2(h_.position, h_.previous)) / dt;
            // A jump of tens of metres in a frame is a teleport, not a gait.
            if (moved < 30) h_.speed = moved;
        }
        h_.stalking = stalk_ && stalk_->stalking;
        h_.reloading = false;
        if (GunHit* g = gun_.get()) h_.reloading = g->ReloadButton && g->ReloadButton->Pressed;
    }
    // A shot since the last frame: marked by a negative count for this frame's pass.
    int serial = 0;
    if (GunHit* g = gun_.get()) serial = g->lastShot().serial;
    const bool shot = serial != std::abs(seenShot_) && serial > 0;
    if (shot) seenShot_ = -serial;
    for (std::size_t i = 0; i < animals_.size(); ++i) live(animals_[i], int(i), now, dt);
    if (seenShot_ < 0) seenShot_ = -seenShot_;
}

void registerWildlife(Registry& registry) {
    registry.add<Wind>("Wind");
    registry.add<WindIndicator>("WindIndicator");
    registry.add<Wildlife>("Wildlife");
}

}  // namespace ws
