// Animals that live between the moments the hunter makes them act: they graze with their heads
// down, look up, turn and drift a few metres; a herd moves as a loose group round its leader.
// They sense the hunter (sight, hearing, smell on the wind), stand alert, call and step away
// before they flee, and the herd flees with them. A level switches this on by carrying
// `Wildlife` (and a `Wind`) on one of its objects; the flight and chase of each animal remain
// those of its own flight or chase component, which this only feeds.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Animation;
class BoxCollider;
class EnemyScript;
class AudioSource;
class NavMeshAgent;
class GunHit;
class Stalk;

// The level's wind: where it blows toward and how hard. It carries the hunter's scent to the
// animals downwind of him.
class Wind : public Component {
public:
    static void describe(Describe<Wind>& d);
    float direction = 0;  // degrees of yaw it blows toward: 0 north (+z), 90 east (+x)
    float strength = 3;   // metres per second; 0 is still air

    vec3 blowing() const;  // unit, horizontal
    // "WIND NE 3 m/s": where it comes from, as a hunter says it.
    std::string describeFrom() const;
    static Wind* of(Scene& scene);
};

// A small HUD mark of the wind relative to the hunter's view: an arrow showing where it blows
// and its strength; the briefing card says where it comes from.
class WindIndicator : public Component {
public:
    static void describe(Describe<WindIndicator>& d);
    Ref<GameObject> view;  // the hunter's camera; its yaw turns the arrow
    Ref<Text> label;
    Ref<Text> briefing;    // the briefing card's wind, set once: where it comes from
    void start() override;
    void update() override;

private:
    Ref<Wind> wind_;
    int shownArrow_ = -1;
};

// How well a species senses a hunter in open daylight, in metres.
struct Senses {
    std::string_view species;
    float sight;      // a running hunter in plain view
    float hearing;    // his running feet
    float smell;      // his scent straight down a moderate wind
    float coneDegrees;  // the whole field of view; behind it the animal is blind
};

const Senses& sensesOf(std::string_view species);

class Wildlife : public Component, public PlaysRecipes {
public:
    static void describe(Describe<Wildlife>& d);

    int seed = 1;
    float walkSpeed = 1.3f;       // grazing drift
    float roam = 10;              // a leader drifts this far round where the herd began
    float predatorRoam = 5;       // predators keep nearer their lair
    float herdRadius = 60;        // animals of a kind this close at the start form one herd
    float keepTogether = 9;       // followers drift within this of their leader
    float alertSeconds = 2.5f;
    float fleeSeconds = 8;
    float fleeMargin = 45;        // a fleeing animal keeps running till it is this much farther
    float shotEarshot = 150;
    bool sensing = true;  // off: they live but sense nothing (set pieces, drills)

    // Lions and wolves hunt: they stalk prey near their lair, and a hunter they sense in the
    // open is stalked, circled beyond the charge range and then closed on, so that the player
    // sees it coming. Wolves within `packRadius` of each other hunt as one pack and close on
    // him one at a time. Prey flee a hunting predator that comes within `wary` metres.
    bool hunting = false;
    float stalkSpeed = 3;       // the creep of a stalking predator
    float holdOff = 10;         // it circles this far beyond its charge range
    float circleSeconds = 8;    // ... this long before it closes in
    float packGap = 6;          // seconds between two wolves of a pack closing in
    float packRadius = 100;
    float loseSeconds = 12;     // a stalker that senses nothing this long gives up
    float preyReach = 70;       // it stalks prey this near, within `huntRoam` of its lair
    float huntRoam = 60;
    float rushRange = 28;       // from this near it rushes its prey at full pace ...
    float rushSeconds = 2.5f;      // ... for this long
    float restSeconds = 45;     // between two hunts of prey (a random share more)
    float wary = 32;            // prey bolt from a hunting predator this near

    // A wounded prey animal runs on, then beds down: once it has gone `bedAfter` metres from
    // where it was hurt it lies down where the hunter cannot see it if there is such a place
    // within `bedSearch` metres, and stays down while he is far and quiet. It gets up and runs
    // again when he comes within `rouseWalking` metres on his feet (within its flight range
    // when he stalks), runs within its hearing, reloads or shoots near it, or it smells him.
    // Predators never bed: a wounded one hunts and charges as before.
    bool bedding = true;
    float bedAfter = 40;
    float bedSearch = 14;
    float rouseWalking = 40;

    // For tests and bots.
    int noticed = 0;   // animals that have sensed the hunter
    int fled = 0;      // animals sent running
    int herds = 0;
    int stalks = 0;     // predators that began to stalk the hunter
    int closings = 0;   // ... and closed in on him
    int hunts = 0;      // stalks of prey begun
    int bolted = 0;     // prey that ran from a predator
    int bedded = 0;     // wounded prey that lay down ...
    int roused = 0;     // ... and got up again

    // Stalk and Close: a predator after the hunter; Hunt and Rush: after prey; Bolt: prey
    // running from a predator.
    enum class Mood : std::uint8_t { Graze, Look, Walk, Alert, Flee, Busy, Stalk, Close, Hunt, Rush, Bolt, Bed };
    struct Animal {
        Ref<GameObject> object;
        Ref<NavMeshAgent> agent;
        Ref<Animation> anim;
        Ref<Component> part;  // its flight or chase component, whose range this reads and widens
        float* range = nullptr;  // that component's EnemyDistRun
        float baseRange = 0, baseSpeed = 0, writtenRange = -1;
        const Senses* senses = nullptr;
        std::string call;
        bool predator = false;
        int herd = -1, leader = -1;  // index of its herd's leader; its own index for a leader
        Mood mood = Mood::Look;
        double until = 0, nextSense = 0, steppedAway = 0;
        int sensedInRow = 0;
        bool sensedWhileAlert = false;
        bool led = false;  // its agent's pace and stop are ours, to be handed back within range  // it saw, heard or smelt him again while it stood alert
        float turnRate = 0;  // degrees a second while it looks round
        vec3 home{0};
        std::string fleeClip;
        bool hunter = false;   // a lion or a wolf: it stalks
        int pack = -1;         // wolves hunting together share it
        int quarry = -1;       // the prey it hunts
        float side = 1;        // which way it circles
        double sensedAt = 0;   // the last time it sensed the hunter while stalking him
        vec3 seenAt{0};        // ... and where he was
        double hungryAt = 0;   // when it next hunts prey
        int fleeingFrom = -1;  // the predator a bolting prey runs from
        Ref<EnemyScript> health;
        float fullHealth = 0;
        bool wounded = false;
        vec3 woundedAt{0};     // where it was first hurt
        bool ranOn = false;    // wounded, it has run on once already instead of bedding
        bool lying = false;    // in its bed (Mood::Bed on the way there too)
        Ref<BoxCollider> box;  // lowered with the body while it lies
        vec3 boxCentre{0};
    };

    // Whether the animal on `object` senses the hunter now, and by what; tests and the figures.
    enum class Sense : std::uint8_t { None, Sight, Hearing, Smell };
    Sense senses(const GameObject& animal) const;
    const std::vector<Animal>& animals() const { return animals_; }
    const Animal* find(const GameObject& animal) const;

    void start() override;
    void update() override;
    void recipesPlayed(std::vector<std::string>& names) const override;

private:
    // The call an animal gives when it takes fright; empty: none.
    std::string alarmCallOf(const GameObject& animal, bool predator) const;
    struct HunterState {
        vec3 position{0}, previous{0};
        float speed = 0;  // metres a second on the ground
        bool stalking = false, reloading = false, valid = false;
    };
    Sense sense(const Animal& a, vec3 me) const;
    bool smells(vec3 me, float distance, float reach) const;
    void live(Animal& a, int index, double now, float dt);
    void alert(int index, double now);
    void flee(int index, double now);
    void walkTo(Animal& a, vec3 target);
    void hold(Animal& a);
    float random(float lo, float hi);
    bool huntLife(Animal& a, int index, double now);
    void stalkHunter(int index, double now);
    void boltFrom(int prey, int predator, double now);
    bool closerOfPackDue(const Animal& a, double now) const;
    // Runs on or goes to bed when a wounded animal would settle; false when it is not wounded.
    bool settleWounded(Animal& a, vec3 me, double now);
    vec3 bedSpot(const Animal& a, vec3 me);
    void lieDown(Animal& a);
    void getUp(Animal& a);
    bool rouses(const Animal& a, vec3 me, float d2) const;

    std::vector<Animal> animals_;
    Ref<GameObject> hunter_;
    Ref<Stalk> stalk_;
    Ref<GunHit> gun_;
    Ref<Wind> wind_;
    HunterState h_;
    int seenShot_ = 0;
    float sceneSight_ = 150;
    std::vector<double> packClosedAt_;  // when a wolf of the pack last closed in
    std::minstd_rand rng_;
};

void registerWildlife(class Registry& registry);

}  // namespace ws
