// Eyes that shine back in the night vision's light: a tapetum behind an animal's eyes throws
// the light back toward the lamp, so with the night vision on an animal looking toward the
// hunter shows two bright points in the dark. A level switches it on by carrying `EyeShine`.
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;

class EyeShine : public Component {
public:
    static void describe(Describe<EyeShine>& d);
    Ref<GameObject> light;  // the night vision's light; the level's EnableNightVision's when empty
    float reach = 140;      // metres the light carries
    float glow = 3;         // the shine's size over the eye's
    Color color{1, 0, 1, 1};  // the night-vision pass's marker for eyeshine, which it flares

    int shining = 0;  // animals whose eyes shine this frame, for tests

    void start() override;
    void update() override;

private:
    struct Eyes {
        Ref<GameObject> animal;
        Ref<GameObject> left, right;
        bool on = false;
    };
    std::vector<Eyes> eyes_;
    Ref<GameObject> hunter_;
};

void registerEyeShine(class Registry& registry);

}  // namespace ws
