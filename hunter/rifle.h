// The rifle's presentation: the rounds counter, the gunshot, reload, empty-click and prey
// alarm sounds, and the rifle model's state-machine flags and triggers. It does not resolve
// shots; its rounds count is its own.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Animator;
class AudioSource;
class FixedButton;

struct FiringRow {
    std::string_view name;
    std::string_view preyAlarmField;  // "Zebraflee" or "Boarflee"
};

class Firing : public Component {
public:
    explicit Firing(const FiringRow&) {}
    static void describe(Describe<Firing>& d, const FiringRow& row);

    int maxAmmo = 3;
    int currentAmmo = 3;
    Ref<AudioSource> preyAlarm;
    Ref<AudioSource> gunshot;
    Ref<AudioSource> reloadsound;
    Ref<AudioSource> emptyClick;
    Ref<FixedButton> FireButton;
    Ref<Text> ammoDisplay;

    void start() override;
    void update() override;
    void FireEvent();
    void ReloadEvent();

private:
    Ref<Animator> anim;
    static constexpr float fireRate = 2;
    float nextFire = 0;
    bool fire = true;
    static constexpr float reloadRate = 1;
    float nextReload = 0;
    bool reload = true;
    static constexpr float AmmoReloadTime = 0.1f;
    float nextReloadAmmo = 0;
    static constexpr float soundRate = 2;
    float nextSound = 0;
    static constexpr float clickRate = 0.8f;
    float nextClick = 0;
};

void registerRifle(class Registry& registry);

}  // namespace ws
