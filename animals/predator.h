// Predators: ignore the hunter while he is far away, run at him over the navigation mesh once
// he is within range, and end the level when they touch him. One class, one row per member;
// members differ in clips, the names and presence of their sound fields and the game-over scene.
#pragma once

#include <array>
#include <utility>
#include <string_view>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class Animation;
class AudioSource;
class NavMeshAgent;

// What a field after `anim` holds, so members can name and order their fields freely.
enum class PredatorField { None, ChaseSound, ScratchImage, Scream, Background, AfroMusic, AttackSound };

struct FollowScriptRow {
    std::string_view name;
    std::array<std::pair<PredatorField, std::string_view>, 6> fields;  // declaration order; None ends
    std::string_view chaseClip;
    std::string_view idleClip;    // while the agent has no path
    std::string_view attackClip;  // empty: the touch plays no clip
    float attackedWait;           // scaled seconds from the touch to the scratch overlay
    std::string_view level;       // catalogue id; its game-over scene follows the touch
    bool bearEnding;  // freeze the clock, silence, load, then play AfroMusic
};

class FollowScript : public Component {
public:
    static constexpr float kSlowMotion = 0.2f;
    static constexpr float kGameOverDelay = 1;  // scaled seconds, five real ones in slow motion

    explicit FollowScript(const FollowScriptRow& row) : row_(row) {}
    static void describe(Describe<FollowScript>& d, const FollowScriptRow& row);

    Ref<GameObject> Player;
    Ref<NavMeshAgent> _agent;
    float EnemyDistRun = 25;
    Ref<Animation> anim;
    Ref<GameObject> AttckdScratchImage;

    // The member's sound in a role; null when the member has no such field or the scene left it empty.
    AudioSource* sound(PredatorField role) const;
    std::string_view gameOverScene() const;
    // Touches whose game-over load is still to come.
    int pendingAttacks() const { return pending_; }

    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onDisable() override;
    void onDestroy() override;

    Sequence Attacked();
    Sequence PopgameOverPanel();

private:
    static constexpr std::size_t kSounds = 7;
    void play(std::string_view clip);
    void abandonAttacks();

    const FollowScriptRow& row_;
    std::array<Ref<AudioSource>, kSounds> sounds_;  // indexed by PredatorField
    int pending_ = 0;
};

void registerPredators(class Registry& registry);

}  // namespace ws
