// Small components that react to trigger contacts, to the hunter's own movement or to time:
// warning zones, the zebra freeze, the end of a slow motion, doors and footsteps.
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;
class CharacterController;
class Image;

// Shows a warning picture for a while after each contact: each contact's sequence hides it
// when its time is up, so the banner never outlasts the first contact by more than that.
class WarningImage {
public:
    static constexpr float kShowSeconds = 8;
    Sequence show(Ref<Image> image);
};

// Warns of a lion near the hunter's path, and silences its chase once the lion is gone.
class LionSoundOnTrigger : public Component {
public:
    static void describe(Describe<LionSoundOnTrigger>& d);

    Ref<AudioSource> nearbyLionSound;
    Ref<Image> LionWarningImage;
    Ref<AudioSource> chaseSound;
    Ref<GameObject> Lion;

    void update() override;
    void onTriggerEnter(Collider& other) override;
    Sequence ShowRandomImage() { return warning_.show(LionWarningImage); }

private:
    WarningImage warning_;
};

// The wolf's warning zone: the picture only, no sound.
class WolfTriggerWarning : public Component {
public:
    static void describe(Describe<WolfTriggerWarning>& d);

    Ref<Image> WolfWarningImage;
    Ref<AudioSource> WolfchaseSound;
    Ref<GameObject> Wolf;

    void update() override;
    void onTriggerEnter(Collider& other) override;
    Sequence ShowRandomImage() { return warning_.show(WolfWarningImage); }

private:
    WarningImage warning_;
};

// Freezes the zebra's clip where it is when an animal tagged "Enemy" walks in.
class LookOnTrigger : public Component {
public:
    static void describe(Describe<LookOnTrigger>& d);
    Ref<GameObject> Zebra;
    void onTriggerEnter(Collider& other) override;
};

// Brings the game back to normal speed one scaled second after it starts.
class RhinoChaseOff : public Component {
public:
    void start() override { startSequence(TimeScalenrml()); }
    Sequence TimeScalenrml();
};

// Opens once, when the hunter walks into the door's trigger volume.
class Doors : public Component {
public:
    void onTriggerEnter(Collider& other) override;
};

// The hunter's footsteps: start when he walks faster than 2 m/s on the ground, stop when he
// stands still on it; anything in between keeps the sound as it is. While they play, their
// cadence follows his speed: the loop of steps plays faster when he runs.
class FootSteps : public Component {
public:
    static constexpr float kWalkingSpeed = 2;
    // The speed the footstep loop is recorded at, and the range of its rate.
    static constexpr float kCadenceSpeed = 7.5f;
    static constexpr float kSlowestCadence = 0.7f, kFastestCadence = 1.4f;
    static float cadence(float speed);
    static void describe(Describe<FootSteps>& d);

    Ref<CharacterController> cc;
    Ref<AudioSource> footstepssound;

    void start() override;
    void fixedUpdate() override;
};

void registerTriggers(class Registry& registry);

}  // namespace ws
