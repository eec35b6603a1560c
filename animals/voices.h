// What an animal sounds like beyond the call its predator or flight component plays: the
// charge of a predator running at the hunter, and the alarm, hoofbeats, grazing and hurt
// sounds of prey. Each sound is a child object of the animal with its own sound source:
// "ChargeSound", "AlarmSound", "Hoofbeats", "GrazeSound", "HurtSound" (any may be missing).
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;
class EnemyScript;
class Flee;
class FollowScript;

class AnimalSounds : public Component {
public:
    static void describe(Describe<AnimalSounds>& d);

    float trotSpeed = 2.5f;   // m/s: faster than this, hooves are heard
    float alarmGap = 8;       // seconds: an alarm call is not repeated sooner
    float grazeRange = 40;    // m: the hunter farther than this and the animal still, it grazes
    int alarms = 0;           // alarm calls so far (read by tests and the captions)

    // The alarm call or snort, now (at most once every `alarmGap` seconds). The animal's
    // behaviour calls it when it notices the hunter; a flight that starts calls it too.
    void alarm();

    void start() override;
    void update() override;
    void onDisable() override;

private:
    AudioSource* child(const char* name) const;
    void stopAll();

    Ref<AudioSource> charge_, alarm_, hooves_, graze_, hurt_;
    FollowScript* predator_ = nullptr;
    Flee* prey_ = nullptr;
    EnemyScript* health_ = nullptr;
    float lastHealth_ = 0;
    vec3 last_{0};
    bool placed_ = false;
    float speed_ = 0;  // smoothed ground speed, m/s
    double lastAlarm_ = -1e9;
    bool fleeing_ = false;
};

void registerAnimalSounds(class Registry& registry);

}  // namespace ws
