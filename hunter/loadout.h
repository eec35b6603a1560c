// The rifle the hunter carries into a level: the figures of the one chosen in the gun shop
// (progress/arsenal.h) set on the level's own shot, rifle and scope components before they
// start. The light rifle's figures are the levels' own, so carrying it changes nothing.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "progress/arsenal.h"

namespace ws {

template <class T>
class Describe;
class AimSway;
class Firing;
class FixedButton;
class GunHit;
class Slider;
class Text;

class Loadout : public Component {
public:
    Ref<Slider> zoomSlider;
    Ref<FixedButton> reloadButton;
    Ref<Text> label;       // "RIFLE: LIGHT RIFLE" on the briefing card
    Ref<Text> pauseLabel;  // the same on the pause panel
    // Run time, for the HUD and the driver: the magazine and the rounds in it.
    int rounds = 0;
    int loaded = 0;
    static void describe(Describe<Loadout>& d);

    void awake() override;
    void update() override;

    // The briefing card's button: carries the next owned rifle, from now on and in later levels.
    void NextRifle();

    const WeaponInfo& weapon() const { return *weapon_; }
    const WeaponFigures& figures() const { return figures_; }

private:
    void apply();
    void findParts();

    const WeaponInfo* weapon_ = nullptr;
    WeaponFigures figures_;
    Ref<GunHit> gun_;
    Ref<Firing> firing_;
    Ref<AimSway> sway_;
    // A rifle with a reload time refills once reload has been held that long: the shot reads a
    // button of the loadout's own, pressed when the time is up.
    Ref<FixedButton> timedReload_;
    float reloadHeld_ = 0;
    bool applied_ = false;
};

void registerLoadout(class Registry& registry);

}  // namespace ws
