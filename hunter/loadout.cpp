/*
 * Fits a level's shot, rifle, sway and zoom components to the rifle being carried. awake finds the
 * components, reads the carried rifle from the preferences and applies its figures; NextRifle
 * stores another owned rifle there and applies again. Figures are applied as changes from those
 * set last, so figures_ must keep describing what the components hold now. For a rifle with a
 * reload time, update works a second button that the shot reads in place of the real one.
 */
#include "hunter/loadout.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"
#include "hunter/aim_sway.h"
#include "hunter/buttons.h"
#include "hunter/rifle.h"
#include "hunter/shot.h"

namespace ws {

void Loadout::describe(Describe<Loadout>& d) {
    d.field("zoomSlider", &Loadout::zoomSlider).field("reloadButton", &Loadout::reloadButton).field("label", &Loadout::label)
        .field("pauseLabel", &Loadout::pauseLabel);
    d.field("rounds", &Loadout::rounds).field("loaded", &Loadout::loaded);
    d.handler("NextRifle", &Loadout::NextRifle);
}

// Takes the first component of each type in the scene. A part that was not found stays null, and
// the code below skips it.
void Loadout::findParts() {
    if (!gun_)
        for (GunHit* g : scene().allComponentsOf<GunHit>()) {
            gun_ = g;
            break;
        }
    if (!firing_)
        for (Firing* f : scene().allComponentsOf<Firing>()) {
            firing_ = f;
            break;
        }
    if (!sway_)
        for (AimSway* s : scene().allComponentsOf<AimSway>()) {
            sway_ = s;
            break;
        }
}

void Loadout::awake() {
    findParts();
    weapon_ = &carried(engine().prefs());
    apply();
}

void Loadout::apply() {
    // The level's own values are those of the light rifle.
    const WeaponFigures from = applied_ ? figures_ : baseFigures(weapons().front());
    // Read before the flag is set: it tells a later switch from the first application.
    const bool again = applied_;
    applied_ = true;
    figures_ = figuresOf(engine().prefs(), *weapon_);
    // Each figure moves the level's value by the change from the rifle carried so far, so the
    // light rifle keeps every level exactly as it was built.
    if (GunHit* gun = gun_.get()) {
        // A change of rounds is added and a change of range is a ratio. With figures going from 3
        // to 5 rounds, a level built with 4 gets 6; the magazine never drops below one.
        gun->maxAmmo = std::max(1, gun->maxAmmo + figures_.rounds - from.rounds);
        gun->currentAmmo = gun->maxAmmo;
        gun->range = gun->range * figures_.range / from.range;
        // The shot takes one point by itself, so a damage figure of 3 leaves 2 extra.
        gun->extraDamage = figures_.damage - 1;
    }
    // Firing counts its rounds apart from the shot, so it gets the same change and a full magazine
    // too.
    if (Firing* firing = firing_.get()) {
        firing->maxAmmo = std::max(1, firing->maxAmmo + figures_.rounds - from.rounds);
        firing->currentAmmo = firing->maxAmmo;
    }
    if (AimSway* sway = sway_.get()) sway->rifleShare = figures_.sway;
    if (Slider* zoom = zoomSlider.get()) {
        zoom->minValue = zoom->minValue * figures_.scopeWide / from.scopeWide;
        zoom->maxValue = zoom->maxValue * figures_.scopeNarrow / from.scopeNarrow;
        if (again) zoom->setValue(zoom->value);
    }
    // A reload time: the shot's reload button becomes one the loadout presses when it is up.
    GunHit* gun = gun_.get();
    FixedButton* real = reloadButton.get();
    HoldEvents* hold = real ? real->object().getComponent<HoldEvents>() : nullptr;
    const bool timed = figures_.reloadSeconds > 0 && gun && real;
    // Created at the first rifle that needs it, then reused by later switches.
    if (timed && !timedReload_) {
        GameObject& o = scene().createObject("TimedReload", &object());
        timedReload_ = &o.addComponent<FixedButton>();
    }
    if (gun && real) gun->ReloadButton = timed ? timedReload_.get() : real;
    // The hold binding would reload without waiting for the time, so it is off while the loadout
    // does the timing.
    if (hold) hold->setEnabled(!timed);
    // Time held with the previous rifle must not count toward this one.
    reloadHeld_ = 0;
    const std::string carried = fmt::format(fmt::runtime(kLoadoutCaption), weapon_->name);
    if (Text* text = label.get()) text->text = carried;
    if (Text* text = pauseLabel.get()) text->text = carried;
}

void Loadout::update() {
    if (GunHit* gun = gun_.get()) {
        rounds = gun->maxAmmo;
        loaded = gun->currentAmmo;
    }
    FixedButton* timed = timedReload_.get();
    FixedButton* real = reloadButton.get();
    if (!timed || !real || figures_.reloadSeconds <= 0) return;
    // Letting go starts the count afresh, so the hold has to be unbroken.
    reloadHeld_ = real->Pressed ? reloadHeld_ + deltaTime() : 0;
    timed->Pressed = real->Pressed && reloadHeld_ >= figures_.reloadSeconds;
    // What the reload button's own hold binding does, once the time is up.
    if (timed->Pressed && firing_) firing_->ReloadEvent();
}

void Loadout::NextRifle() {
    const auto all = weapons();
    std::size_t at = 0;
    while (at < all.size() && all[at].id != weapon_->id) ++at;
    // Walks the list once round from the current rifle: with four rifles and the third carried, it
    // tries the fourth, first, second and then the third itself, which ends the search with
    // nothing changed. The check compares addresses, so the entries of weapons() must stay in
    // place.
    for (std::size_t step = 1; step <= all.size(); ++step) {
        const WeaponInfo& next = all[(at + step) % all.size()];
        if (!owns(engine().prefs(), next)) continue;
        if (&next == weapon_) return;
        carry(engine().prefs(), next);
        weapon_ = &next;
        apply();
        return;
    }
}

void registerLoadout(Registry& registry) { registry.add<Loadout>("Loadout"); }

}  // namespace ws
