// Shot resolution: while the fire button is held and rounds are left, at most one shot every
// 2 s, each resolved at once by one ray from the hunter's camera. Members differ in when they
// poll (frame or fixed step) and in which tags they accept, each with its hit sound.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "hunter/vital_zones.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;
class ParticleSystem;
class FixedButton;
class EnemyScript;

struct AcceptedTag {
    std::string_view tag;
    int sound;  // index into the member's hit-sound fields
};

struct GunHitRow {
    std::string_view name;
    bool pollEachStep;
    std::initializer_list<std::string_view> sounds;  // field names, declaration order
    std::initializer_list<AcceptedTag> accepted;     // test order
    bool keepsLastHit;
};

// What the last shot did, for the hunter's feedback and the hunt's figures.
struct ShotReport {
    int serial = 0;         // shots fired so far in this scene
    bool struck = false;    // the ray met a collider
    bool damaged = false;   // an accepted animal lost a point
    bool killed = false;    // ... and that was its last
    float distance = 0;     // metres to where the ray stopped
    vec3 point{0};
    vec3 normal{0, 1, 0};
    Ref<GameObject> animal;  // the animal damaged
    Zone zone = Zone::None;  // where on it (VitalZones); Body for an animal without zones
    vec3 pointOnAnimal{0};   // the hit point in the animal's own frame, for the kill card
    std::string species;     // of the animal damaged, kept past its death
};

class GunHit : public Component {
public:
    explicit GunHit(const GunHitRow& row) : row_(row) {}
    static void describe(Describe<GunHit>& d, const GunHitRow& row);

    float range = 1000;
    Ref<GameObject> fpscam;
    Ref<GameObject> bloodFx;
    std::array<Ref<AudioSource>, 3> hitSounds;
    int maxAmmo = 3;
    int currentAmmo = 3;
    Ref<FixedButton> FireButton;
    Ref<FixedButton> ReloadButton;
    Ref<GameObject> impactEffect;
    Ref<ParticleSystem> muzzleFlash;
    // Health a hit takes beyond its one point: none for the level's own rifle, more for a
    // heavier one carried (set by the loadout, never by a scene).
    float extraDamage = 0;
    // The level's wind, metres per second where it blows (set from the level's wind, never by a
    // scene): it carries the bullet sideways, by a few centimetres at 100 m and growing with
    // the square of the distance.
    vec3 wind{0};
    static constexpr float kDriftAt100m = 0.02f;  // metres per metre a second of crosswind

    // Where a shot along `direction` that stops `distance` metres away lands, for the wind.
    vec3 drifted(vec3 direction, float distance) const;

    void start() override { currentAmmo = maxAmmo; }
    void update() override;
    void fixedUpdate() override;

    // The animal hit last (the member that keeps it).
    EnemyScript* lastHit() const { return enemyScript.get(); }
    const ShotReport& lastShot() const { return report_; }
    // Whether a shot at an animal with this tag damages it in this level.
    bool accepts(std::string_view tag) const;

private:
    void poll();
    void shoot();

    const GunHitRow& row_;
    static constexpr float soundRate = 2;
    float nextSound = 0;
    Ref<EnemyScript> enemyScript;
    ShotReport report_;
};

void registerShots(class Registry& registry);

}  // namespace ws
