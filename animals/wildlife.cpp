#include "animals/wildlife.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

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
#include "engine/physics/physics.h"
#include "hunter/buttons.h"
#include "hunter/foliage.h"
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
};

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
    static constexpr const char* kPoints[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    if (strength <= 0) return "STILL AIR";
    const float from = std::fmod(direction + 180.0f + 360.0f * 4, 360.0f);
    return fmt::format(N_("WIND {} {:.0f} m/s"), kPoints[int(std::lround(from / 45.0f)) % 8], strength);
}

Wind* Wind::of(Scene& scene) {
    auto all = scene.allComponentsOf<Wind>();
    return all.empty() ? nullptr : all.front();
}

void WindIndicator::describe(Describe<WindIndicator>& d) {
    d.field("view", &WindIndicator::view).field("label", &WindIndicator::label);
}

void WindIndicator::start() {
    wind_ = Wind::of(scene());
    if (!label) label = object().getComponent<Text>();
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
        .field("noticed", &Wildlife::noticed)
        .field("fled", &Wildlife::fled)
        .field("herds", &Wildlife::herds);
}

float Wildlife::random(float lo, float hi) {
    return lo + (hi - lo) * float(rng_() - rng_.min()) / float(rng_.max() - rng_.min());
}

void Wildlife::start() {
    rng_.seed(std::uint32_t(seed) * 2654435761u + 1);
    auto players = scene().findAllWithTag("Player");
    const std::filesystem::path sounds = engine().config().contentDir / "sounds";
    auto add = [&](Component& part, float& range, GameObject* player, bool predator) {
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
        if (std::filesystem::exists(sounds / (species + "_alarm.json"))) a.call = species + "_alarm";
        else if (species == "boar") a.call = "boar_grunt";
        else if (predator) a.call = PredatorWarning::callOf(species);
        a.until = engine().timeAsDouble() + random(0.5f, 4);
        a.mood = random(0, 1) < 0.6f ? Mood::Graze : Mood::Look;
        a.nextSense = engine().timeAsDouble() + kSenseInterval * float(animals_.size() % 8) / 8;
        animals_.push_back(std::move(a));
    };
    for (Flee* f : scene().allComponentsOf<Flee>()) add(*f, f->EnemyDistRun, f->Player.get(), false);
    for (FollowScript* p : scene().allComponentsOf<FollowScript>()) add(*p, p->EnemyDistRun, p->Player.get(), true);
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

    // Smell: down the wind's plume from him, or close by in still air.
    const Wind* w = wind_.get();
    if (w && w->strength > 0) {
        const vec3 fromHim = d > 0.01f ? vec3(me.x - hunter.x, 0, me.z - hunter.z) / d : vec3(0);
        const float carry = std::clamp(w->strength / 4.0f, 0.4f, 1.3f);
        if (glm::dot(fromHim, w->blowing()) > kScentCone && d < s.smell * carry) return Sense::Smell;
    } else if (d < kStillAirSmell) {
        return Sense::Smell;
    }

    // Sight: a cone, shorter for a still or crouching hunter and for a head down in the
    // grass; the level's fog and dark shorten it; hills, trees and leaves cut it.
    float reach = s.sight * (running ? 1.0f : moving ? (h_.stalking ? 0.3f : 0.68f) : (h_.stalking ? 0.2f : 0.28f));
    if (a.mood == Mood::Graze) reach *= 0.75f;
    if (a.mood == Mood::Alert) reach *= 1.6f;  // staring at where it heard or glimpsed him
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
        if (a.herd != first.herd || !a.object || a.mood == Mood::Flee || a.mood == Mood::Busy || a.mood == Mood::Alert) continue;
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

    if (a.mood == Mood::Flee) {
        if (now < a.until) {
            // Keep him inside its flight range until it has run far enough.
            a.writtenRange = std::max(a.baseRange, std::sqrt(d2) + fleeMargin);
            *a.range = a.writtenRange;
        } else {
            if (*a.range == a.writtenRange) *a.range = a.baseRange;
            a.mood = Mood::Look;
            a.until = now + random(1.5f, 3);
            a.turnRate = random(-40, 40);
            if (a.leader == index) a.home = me;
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
        if (a.mood == Mood::Busy) {
            a.mood = Mood::Look;
            a.until = now + random(1, 2);
            if (a.leader == index) a.home = me;
        }
        if (a.mood == Mood::Flee) return;
    }
    agent->speed = std::min(walkSpeed, a.baseSpeed);
    a.led = true;

    // The shot: prey in earshot runs at once.
    if (!a.predator && seenShot_ < 0 && d2 < shotEarshot * shotEarshot) {
        flee(index, now);
        return;
    }
    if (sensing && a.senses && now >= a.nextSense) {
        a.nextSense = now + kSenseInterval;
        a.sensedInRow = sense(a, me) != Sense::None ? a.sensedInRow + 1 : 0;
        if (a.mood == Mood::Alert && a.sensedInRow > 0) a.sensedWhileAlert = true;
        if (a.mood != Mood::Alert && a.sensedInRow >= 2) alert(index, now);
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
    case Mood::Flee:
    case Mood::Busy: break;
    }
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
