#include "animals/voices.h"

#include <algorithm>
#include <cmath>

#include "animals/predator.h"
#include "animals/prey.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "hunter/health.h"

namespace ws {

void AnimalSounds::describe(Describe<AnimalSounds>& d) {
    d.field("trotSpeed", &AnimalSounds::trotSpeed)
        .field("alarmGap", &AnimalSounds::alarmGap)
        .field("grazeRange", &AnimalSounds::grazeRange)
        .field("alarms", &AnimalSounds::alarms);
    d.handler("Alarm", &AnimalSounds::alarm);
}

AudioSource* AnimalSounds::child(const char* name) const {
    GameObject* o = object().child(name);
    return o ? o->getComponent<AudioSource>() : nullptr;
}

void AnimalSounds::start() {
    charge_ = child("ChargeSound");
    alarm_ = child("AlarmSound");
    hooves_ = child("Hoofbeats");
    graze_ = child("GrazeSound");
    hurt_ = child("HurtSound");
    predator_ = object().getComponent<FollowScript>();
    prey_ = object().getComponent<Flee>();
    health_ = object().getComponent<EnemyScript>();
    if (health_) lastHealth_ = health_->health;
}

void AnimalSounds::alarm() {
    const double now = engine().unscaledTime();
    if (now - lastAlarm_ < alarmGap) return;
    lastAlarm_ = now;
    alarms += 1;
    if (AudioSource* s = alarm_.get()) s->play();
}

void AnimalSounds::stopAll() {
    for (auto* r : {&charge_, &hooves_, &graze_})
        if (AudioSource* s = r->get(); s && s->isPlaying()) s->stop();
}

void AnimalSounds::onDisable() { stopAll(); }

// Plays a loop while `on`, and only starts or stops it when that changes.
static void hold(AudioSource* s, bool on) {
    if (!s) return;
    if (on && !s->isPlaying() && !s->isPaused()) s->play();
    else if (!on && (s->isPlaying() || s->isPaused())) s->stop();
}

void AnimalSounds::update() {
    const float scale = engine().timeScale();
    // The pause menu holds the world still: its sounds wait with it.
    for (auto* r : {&charge_, &hooves_, &graze_}) {
        AudioSource* s = r->get();
        if (!s) continue;
        if (scale == 0 && s->isPlaying()) s->pause();
        else if (scale > 0 && s->isPaused()) s->unPause();
    }
    if (scale == 0) return;
    const float dt = engine().deltaTime();
    const vec3 here = transform().position();
    if (placed_ && dt > 0) {
        vec3 step = here - last_;
        step.y = 0;
        const float v = glm::length(step) / dt;
        speed_ += (std::min(v, 40.0f) - speed_) * std::min(1.0f, dt * 5);
    }
    last_ = here;
    placed_ = true;

    if (health_ && health_->health < lastHealth_) {
        if (AudioSource* s = hurt_.get()) s->play();
    }
    if (health_) lastHealth_ = health_->health;

    GameObject* hunter = predator_ ? predator_->Player.get() : prey_ ? prey_->Player.get() : nullptr;
    const float toHunter = hunter ? glm::length(here - hunter->transform.position()) : 1e9f;

    if (predator_) {
        // The charge: growl, panting and footfalls while it runs at him; the touch's slow
        // motion belongs to the attack sound and the scream.
        const float range = std::abs(predator_->EnemyDistRun);
        hold(charge_.get(), toHunter < range && scale >= 1 && predator_->pendingAttacks() == 0);
    }
    const bool running = speed_ > trotSpeed;
    if (prey_) {
        const bool fleeing = running && toHunter < std::abs(prey_->EnemyDistRun) + 10;
        if (fleeing && !fleeing_) alarm();
        fleeing_ = fleeing;
    }
    if (AudioSource* s = hooves_.get()) {
        hold(s, running);
        if (running) s->pitch = std::clamp(std::sqrt(speed_ / 6.0f), 0.7f, 1.4f);
    }
    // Grazing: tearing grass and chewing, now and then, while it stands undisturbed. The
    // recipe's own pauses space the bites.
    hold(graze_.get(), !running && speed_ < 0.5f && toHunter > grazeRange);
}

void registerAnimalSounds(Registry& registry) { registry.add<AnimalSounds>("AnimalSounds"); }

}  // namespace ws
