/*
 * Runs the sounds, counter text and animation that go with the rifle. FireEvent() and
 * ReloadEvent() change the count, while update() shows it and answers a held button with the alarm
 * or the empty click. The two events share nextSound, so each holds off the other for soundRate
 * seconds.
 */
#include "hunter/rifle.h"

#include <string>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "hunter/buttons.h"

namespace ws {

namespace {
constexpr FiringRow kFirings[] = {{"Firing", "Zebraflee"}, {"FiringLvl5", "Boarflee"}};
}

void Firing::describe(Describe<Firing>& d, const FiringRow& row) {
    // The row names the alarm's field: "Firing" reads Zebraflee and "FiringLvl5" reads Boarflee,
    // both into preyAlarm.
    d.field("maxAmmo", &Firing::maxAmmo)
        .field("currentAmmo", &Firing::currentAmmo)
        .field(std::string(row.preyAlarmField), &Firing::preyAlarm)
        .field("gunshot", &Firing::gunshot)
        .field("reloadsound", &Firing::reloadsound)
        .field("emptyClick", &Firing::emptyClick)
        .field("FireButton", &Firing::FireButton)
        .field("ammoDisplay", &Firing::ammoDisplay);
    d.handler("FireEvent", &Firing::FireEvent).handler("ReloadEvent", &Firing::ReloadEvent);
}

void Firing::start() {
    currentAmmo = maxAmmo;
    anim = object().getComponent<Animator>();
}

void Firing::update() {
    if (ammoDisplay) ammoDisplay->text = std::to_string(currentAmmo);
    // Firing never takes the count below 0, so this refill stays dormant and an empty magazine
    // waits for a reload (which keeps the empty click audible).
    if (currentAmmo < 0 && time() > nextReloadAmmo) {
        currentAmmo = maxAmmo;
        nextReloadAmmo = time() + AmmoReloadTime;
        if (anim) anim->play("reload");
    }
    bool firePressed = FireButton && FireButton->Pressed;
    if (firePressed && preyAlarm) preyAlarm->play();
    // nextClick spaces the clicks of a held button: after one at 10.0 s the next comes later than
    // 10.8 s.
    if (currentAmmo <= 0 && time() > nextClick && firePressed && fire) {
        nextClick = time() + clickRate;
        if (emptyClick) emptyClick->play();
    }
}

void Firing::FireEvent() {
    if (fire && time() > nextFire && time() > nextSound && currentAmmo > 0) {
        currentAmmo -= 1;
        nextSound = time() + soundRate;
        if (gunshot) gunshot->play();
        nextFire = time() + fireRate;
        if (anim) {
            anim->setBool("firing", fire);
            anim->setTrigger("scopeFireT");
        }
        return;
    }
    // A refused shot, whether too early or out of rounds, is what clears the flag that a
    // successful shot set.
    if (anim) anim->setBool("firing", false);
}

void Firing::ReloadEvent() {
    // After a reload the shared 2 s sound gate outlasts the 1 s reloadRate, so nextSound decides
    // when the next one may start.
    if (!(reload && time() > nextReload && time() > nextSound)) return;
    currentAmmo = maxAmmo;
    nextSound = time() + soundRate;
    if (reloadsound) reloadsound->play();
    nextReload = time() + reloadRate;
    if (anim) anim->setTrigger("reloadingT");
}

void registerRifle(Registry& registry) { registry.addFamily<Firing, FiringRow>("Firing", kFirings); }

}  // namespace ws
