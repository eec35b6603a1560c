// What makes a level's animals readable and fair, switched on per level by placing these on
// a level object: predators announce themselves before they are close enough to charge, a
// wounded predator charges from any distance, and prey that hears a shot runs with its herd.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;
class FollowScript;
class Flee;
class GunHit;

// A growl and a banner ("A BEAR IS NEAR") when the hunter comes within `margin` metres of a
// predator's charge range; again only after he has backed well away. While a level's own
// warning picture is up, the banner stays down and the call is not doubled. Once a predator
// charges, the banner names it ("A FOX IS CHARGING", the nearest when several do) and stays
// up until the charge ends, picture or not. Each warned or charging predator has a mark on a
// ring round the middle of the screen, toward where it is (at the bottom: behind him), so a
// player who cannot hear the call sees where it comes from.
class PredatorWarning : public Component, public PlaysRecipes {
public:
    static void describe(Describe<PredatorWarning>& d);
    Ref<GameObject> banner;
    Ref<Text> bannerText;
    Ref<AudioSource> sound;  // its clip is set to the species' call before it plays
    Ref<GameObject> marks;   // its children are the marks, one a predator at a time
    float margin = 25;
    float bannerSeconds = 4;
    vec2 ring{0.8f, 0.42f};  // the marks' ring, as fractions of half the screen's width and height

    int warnings = 0;  // how many have been given, for tests and bots

    void start() override;
    void update() override;
    void recipesPlayed(std::vector<std::string>& names) const override;

    // The call of a species: "lion" -> "lion_roar".
    static std::string callOf(const std::string& species);

private:
    struct Watched {
        Ref<FollowScript> predator;
        float range = 0;  // as the level set it, before any wound widened it
        bool warned = false;
        std::string message, charging, call;
    };
    bool pictureShown() const;
    void placeMarks(const std::vector<const Watched*>& shown);
    std::vector<const Watched*> shown_;  // the warned or charging ones this frame
    std::vector<Watched> watched_;
    std::vector<Ref<GameObject>> pictures_;  // the level's warning pictures
    Ref<FollowScript> named_;  // the predator the banner is about; gone, the banner goes too
    bool struck_ = false;
    double hideAt_ = 0;
};

// A predator that has lost health chases the hunter wherever he is. An unhurt one keeps its
// range.
class WoundedCharge : public Component {
public:
    static void describe(Describe<WoundedCharge>& d);
    float chargeRange = 10000;
    int charging = 0;  // predators charging because of a wound

    void start() override;
    void update() override;

private:
    struct Watched {
        Ref<FollowScript> predator;
        Ref<class EnemyScript> health;
        float fullHealth = 0;
        bool charging = false;
    };
    std::vector<Watched> watched_;
};

// A charge is a fight: a predator that has begun its charge keeps at it until the hunter is
// `commitMargin` beyond its range, and it runs faster than he does, so walking away does not
// save him. A hit rocks it: it stands for `staggerSeconds`, then comes on at `slowShare` of
// its pace for `slowSeconds` more, so steady shooting stops it and one miss is not the end.
class ChargeStagger : public Component {
public:
    static void describe(Describe<ChargeStagger>& d);
    float staggerSeconds = 1.4f;
    float slowSeconds = 1.0f;
    float slowShare = 0.4f;
    float commitMargin = 20;
    int staggers = 0;  // hits that rocked a predator, for tests

    void start() override;
    void update() override;

private:
    struct Watched {
        Ref<FollowScript> predator;
        Ref<class EnemyScript> health;
        Ref<class NavMeshAgent> agent;
        float lastHealth = 0, speed = 0;
        double stoodUntil = -1, slowUntil = -1;
        float range = 0;         // as the level set it
        bool committed = false;
    };
    std::vector<Watched> watched_;
};

// Prey within `earshot` of the hunter when he fires runs from him for `seconds`, and so does
// prey within `herdRadius` of one that runs.
class StartleOnShot : public Component {
public:
    static void describe(Describe<StartleOnShot>& d);
    float earshot = 70;
    float herdRadius = 25;
    float seconds = 6;
    int startled = 0;  // animals startled by the last shot

    void start() override;
    void update() override;

private:
    struct Watched {
        Ref<Flee> prey;
        float range = 0;
        double until = -1;
    };
    void startle(vec3 hunter);
    std::vector<Watched> watched_;
    Ref<GunHit> gun_;
    int seenSerial_ = 0;
};

void registerThreats(class Registry& registry);

}  // namespace ws
