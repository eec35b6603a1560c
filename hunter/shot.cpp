/*
 * Turns a held fire button into shots and settles what each one did. Depending on the member's
 * row, either update or fixedUpdate calls poll, which spends a round and calls shoot. shoot casts
 * a ray from the camera, casts again if wind bends the path, then damages an animal with an
 * accepted tag and fills in the ShotReport. Health, the animal's slider and the report change
 * together there, so a new kind of damage has to touch them all.
 */
#include "hunter/shot.h"

#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/fx/particles.h"
#include "engine/physics/physics.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/species.h"

namespace ws {

namespace {

// The number beside a tag is a position in the same row's sound list: in GunHitLvlC1 a Fox has 2
// and plays deathSoundFox. It must stay below 3, the size of hitSounds. Components keep a
// reference to their row, so the table must outlive them.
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
    // Sound names fill hitSounds in row order, which is what makes the indices in the accepted
    // tags line up.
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
    // A shot at 10 s blocks the next until just after 12 s, however often the button is pressed.
    // An empty magazine neither fires nor restarts the wait.
    if (FireButton && FireButton->Pressed && currentAmmo > 0 && time() > nextSound) {
        currentAmmo -= 1;
        nextSound = time() + soundRate;
        shoot();
    }
    // Refills at once and in full on each poll that sees the button down. A reload time therefore
    // has to come from the button itself.
    if (ReloadButton && ReloadButton->Pressed) currentAmmo = maxAmmo;
}

bool GunHit::accepts(std::string_view tag) const {
    for (const AcceptedTag& accepted : row_.accepted)
        if (accepted.tag == tag) return true;
    return false;
}

vec3 GunHit::drifted(vec3 direction, float distance) const {
    // Only the part of the wind square to the shot counts, which needs a direction of unit length.
    // A crosswind of 5 m/s at 200 m shifts the shot by 5 * 0.02 * 2 * 2 = 0.4 m.
    const vec3 across = wind - direction * glm::dot(wind, direction);
    const float hundreds = distance / 100;
    return glm::normalize(direction * distance + across * (kDriftAt100m * hundreds * hundreds));
}

void GunHit::shoot() {
    // Starts a clean report under the next serial, so even a miss can be told from the shot before
    // it.
    report_ = ShotReport{report_.serial + 1};
    if (muzzleFlash) muzzleFlash->play();
    if (!fpscam) return;
    const vec3 origin = fpscam->transform.position();
    vec3 direction = fpscam->transform.forward();
    RaycastHit hit;
    if (!raycast(scene(), origin, direction, hit, range)) return;
    // The wind carries the bullet off the line of sight: cast again along where it really goes.
    if (wind != vec3(0)) {
        direction = drifted(direction, hit.distance);
        // The first cast only supplies the distance for the drift. The bent ray may miss what the
        // straight one met, and then the shot counts as a miss.
        if (!raycast(scene(), origin, direction, hit, range)) return;
    }
    report_.struck = true;
    report_.distance = hit.distance;
    report_.point = hit.point;
    report_.normal = hit.normal;
    quat alongNormal = lookRotation(hit.normal, vec3(0, 1, 0));
    for (const AcceptedTag& accepted : row_.accepted) {
        // The first matching tag settles the hit, and the break below ends the search, so one shot
        // damages at most one animal.
        if (hit.object->tag != accepted.tag) continue;
        if (auto& sound = hitSounds[std::size_t(accepted.sound)]) sound->play();
        // Found by name and cast unchecked: whatever is registered as "EnemyScript" must really be
        // one.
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
            // Beside the point every hit takes: where it struck decides how clean it was.
            report_.zone = Zone::Body;
            if (auto* zones = hit.object->getComponent<VitalZones>()) {
                report_.zone = zones->zoneAlong(origin, direction);
                zones->struck(report_.zone);
                // A vital hit takes whatever health is left. From 5 health with 1 extra damage, 3
                // remain here; the slider drops by those 3 before health is zeroed, since the
                // amount is read from health.
                if (isVital(report_.zone) && animal->health > 0) {
                    if (animal->slider) animal->slider->setValue(animal->slider->value - animal->health);
                    animal->health = 0;
                }
            }
            // For the kill card's side view: where the shot crossed the animal's middle, or
            // where it entered when it came nearly along the animal (head on, from behind).
            const mat4 toAnimal = glm::inverse(hit.object->transform.localToWorld());
            // The 1 makes the origin move with the animal's position; the 0 keeps the direction
            // free of it.
            const vec3 from = vec3(toAnimal * vec4(origin, 1)), along = vec3(toAnimal * vec4(direction, 0));
            report_.pointOnAnimal = vec3(toAnimal * vec4(hit.point, 1));
            // The middle is the plane x = 0 in the animal's frame. From x = 10 with a sideways
            // step of -0.5, the shot crosses it 20 steps along. The crossing must lie ahead of the
            // camera.
            if (std::abs(along.x) > 0.25f * glm::length(along) && -from.x / along.x > 0)
                report_.pointOnAnimal = from + along * (-from.x / along.x);
            report_.species = speciesOf(*hit.object);
            log(formatFloat(animal->health));
            report_.damaged = true;
            report_.killed = animal->health <= 0;
            report_.animal = &animal->object();
        }
        if (bloodFx) scene().destroy(scene().instantiate(*bloodFx, hit.point, alongNormal), kEffectLifetime);
        break;
    }
    // Reached for whatever the ray struck, so an animal gets this effect as well as the blood.
    if (impactEffect) scene().destroy(scene().instantiate(*impactEffect, hit.point, alongNormal), kEffectLifetime);
}

void registerShots(Registry& registry) { registry.addFamily<GunHit, GunHitRow>("GunHit", std::span<const GunHitRow>(kGunHits)); }

}  // namespace ws
