// Prey: flight components that run straight away from the hunter while he is within range,
// and gait switchers that only change which clip an animal plays.
#pragma once

#include <string_view>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class Animation;
class NavMeshAgent;

struct FleeRow {
    std::string_view name;
    std::string_view fleeClip;
    std::string_view idleClip;  // while the agent has no path
};

// `BoarFlee`, `StagFlee`, `EnemyFlee`: the predator's chase turned around.
class Flee : public Component {
public:
    explicit Flee(const FleeRow& row) : row_(row) {}
    static void describe(Describe<Flee>& d);

    Ref<GameObject> Player;
    Ref<NavMeshAgent> _agent;
    float EnemyDistRun = 25;
    Ref<Animation> anim;
    int Multiplier = 1;  // the destination lies this many hunter distances beyond the animal

    void start() override;
    void fixedUpdate() override;
    std::string_view fleeClip() const { return row_.fleeClip; }

private:
    void play(std::string_view clip);
    const FleeRow& row_;
};

struct GaitRow {
    std::string_view name;
    std::string_view gaitClip;
    std::string_view restClip;  // empty: entering the trigger volume does nothing
};

// `RunBoar`, `RunStag`, ...: `Run` starts the running gait; some rest when something enters
// their trigger volume. What moves the animal is another component.
class Gait : public Component {
public:
    explicit Gait(const GaitRow& row) : row_(row) {}
    static void describe(Describe<Gait>& d);

    Ref<Animation> myAnimationComponent;

    void Run();
    void onTriggerEnter(Collider& other) override;

private:
    void play(std::string_view clip);
    const GaitRow& row_;
};

void registerPrey(class Registry& registry);

}  // namespace ws
