// Scene dressing: billboards that face along the camera, a slowly turning sky, and the
// rifle sounds on the F and R keys.
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class Registry;
class AudioSource;

// Keeps its object's forward axis parallel to the camera's, wherever the object stands.
class Billboard : public Component {
public:
    Ref<GameObject> Cam;
    static void describe(Describe<Billboard>& d);
    void lateUpdate() override;
};

// Turns the scene's sky with the game clock.
class SkyBoxMovmnt : public Component {
public:
    float rotateSpeed = 1.2f;
    static void describe(Describe<SkyBoxMovmnt>& d);
    void update() override;
};

// F plays the shot, R the reload; the two share one gate, at most one sound per 2 seconds.
class soundsclip : public Component {
public:
    Ref<AudioSource> gunshot;
    Ref<AudioSource> reload;
    static void describe(Describe<soundsclip>& d);
    void update() override;

private:
    // Plays `source` when the gate is open, and closes it for soundRate seconds.
    void playGated(const Ref<AudioSource>& source);
    float soundRate = 2;
    float nextSound = 0;
};

void registerDressing(Registry& registry);

}  // namespace ws
