#include "hunter/shot.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/fx/particles.h"
#include "engine/physics/physics.h"
#include "hunter/buttons.h"
#include "hunter/health.h"

namespace ws {

namespace {

const GunHitRow kGunHits[] = {
    {"Gunhit", false, {"deathSound"}, {{"Enemy", 0}}, true},
    {"GunHit2", false, {"deathSound", "deathSound2"}, {{"Enemy", 0}, {"EnemyStag", 1}}, false},
    {"GunHitBoar", false, {"boarDeathSound"}, {{"Enemy", 0}}, false},
    {"GunHitLvl1", false, {"deathSound"}, {{"Enemy", 0}}, false},
    {"GunHitLvl10", false, {"boarDeathSound", "crocDeathSound"}, {{"Enemy", 0}, {"Croc", 1}}, false},
    {"GunHitLionLvl6", true, {"deathSound", "deathSoundLion"}, {{"Enemy", 0}, {"Lion", 1}, {"EnemyStag", 0}}, false},
    {"GunHitLvl7", true, {"deathSound", "deathSoundBear"}, {{"Bear", 1}, {"EnemyStag", 0}}, false},
    {"GunHitLvl8", true, {"deathSoundElephant", "deathSoundLion"}, {{"Lion", 1}, {"Elephant", 0}}, false},
    {"GunHitLvl9", true, {"deathSoundWolf"}, {{"Wolf", 0}}, false},
    {"GunHitLvlC1", true, {"deathSound", "deathSoundElephant", "deathSoundFox"}, {{"Rhino", 0}, {"Elephant", 1}, {"Fox", 2}}, false},
    {"GunHitRhino", true, {"deathSound"}, {{"Rhino", 0}}, false},
};

constexpr float kEffectLifetime = 1;

}  // namespace

void GunHit::describe(Describe<GunHit>& d, const GunHitRow& row) {
    d.field("range", &GunHit::range).field("fpscam", &GunHit::fpscam).field("bloodFx", &GunHit::bloodFx);
    std::size_t i = 0;
    for (std::string_view sound : row.sounds) d.arrayItem(std::string(sound), &GunHit::hitSounds, i++);
    d.field("maxAmmo", &GunHit::maxAmmo)
        .field("currentAmmo", &GunHit::currentAmmo)
        .field("FireButton", &GunHit::FireButton)
        .field("ReloadButton", &GunHit::ReloadButton)
        .field("impactEffect", &GunHit::impactEffect)
        .field("muzzleFlash", &GunHit::muzzleFlash);
}

void GunHit::update() {
    if (!row_.pollEachStep) poll();
}

void GunHit::fixedUpdate() {
    if (row_.pollEachStep) poll();
}

void GunHit::poll() {
    if (FireButton && FireButton->Pressed && currentAmmo > 0 && time() > nextSound) {
        currentAmmo -= 1;
        nextSound = time() + soundRate;
        shoot();
    }
    if (ReloadButton && ReloadButton->Pressed) currentAmmo = maxAmmo;
}

bool GunHit::accepts(std::string_view tag) const {
    for (const AcceptedTag& accepted : row_.accepted)
        if (accepted.tag == tag) return true;
    return false;
}

void GunHit::shoot() {
    report_ = ShotReport{report_.serial + 1};
    if (muzzleFlash) muzzleFlash->play();
    if (!fpscam) return;
    RaycastHit hit;
    if (!raycast(scene(), fpscam->transform.position(), fpscam->transform.forward(), hit, range)) return;
    report_.struck = true;
    report_.distance = hit.distance;
    report_.point = hit.point;
    report_.normal = hit.normal;
    quat alongNormal = lookRotation(hit.normal, vec3(0, 1, 0));
    for (const AcceptedTag& accepted : row_.accepted) {
        if (hit.object->tag != accepted.tag) continue;
        if (auto& sound = hitSounds[std::size_t(accepted.sound)]) sound->play();
        auto* animal = static_cast<EnemyScript*>(hit.object->getComponentNamed("EnemyScript"));
        if (animal) {
            if (row_.keepsLastHit) enemyScript = animal;
            animal->health -= 1.0f;
            if (animal->slider) animal->slider->setValue(animal->slider->value - 1);
            // A heavier rifle carried into the level takes more (hunter/loadout.h).
            if (extraDamage > 0) {
                animal->health -= extraDamage;
                if (animal->slider) animal->slider->setValue(animal->slider->value - extraDamage);
            }
            log(formatFloat(animal->health));
            report_.damaged = true;
            report_.killed = animal->health <= 0;
            report_.animal = &animal->object();
        }
        if (bloodFx) scene().destroy(scene().instantiate(*bloodFx, hit.point, alongNormal), kEffectLifetime);
        break;
    }
    if (impactEffect) scene().destroy(scene().instantiate(*impactEffect, hit.point, alongNormal), kEffectLifetime);
}

void registerShots(Registry& registry) { registry.addFamily<GunHit, GunHitRow>("GunHit", std::span<const GunHitRow>(kGunHits)); }

}  // namespace ws
