// Shot resolution: while the fire button is held and rounds are left, at most one shot every
// 2 s, each resolved at once by one ray from the hunter's camera. Members differ in when they
// poll (frame or fixed step) and in which tags they accept, each with its hit sound.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

#include "engine/core/component.h"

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

    void start() override { currentAmmo = maxAmmo; }
    void update() override;
    void fixedUpdate() override;

    // The animal hit last (the member that keeps it).
    EnemyScript* lastHit() const { return enemyScript.get(); }

private:
    void poll();
    void shoot();

    const GunHitRow& row_;
    static constexpr float soundRate = 2;
    float nextSound = 0;
    Ref<EnemyScript> enemyScript;
};

void registerShots(class Registry& registry);

}  // namespace ws
