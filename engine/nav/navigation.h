// Navigation: a navigation mesh per scene, built from its static geometry while the scene
// loads (or read back from the on-disk cache), and agents that walk it in a crowd.
//
// Scene settings "navigation" tune the build: {"agentRadius": 0.5, "agentHeight": 2,
// "maxClimb": 0.4, "maxSlope": 40, "cellSize": 0.3, "cellHeight": 0.2, "tileSize": 64}.
// Terrains and static, non-trigger box, sphere and capsule colliders are the geometry; objects
// under a Rigidbody are not. The ground under Water is for agents that swim. Meshes are cached as <cache folder>/navcache/<key>.bin.
#pragma once

#include <array>
#include <atomic>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace ws {

template <class T>
class Describe;

struct NavSceneData;
class Navigation;
class NavCrowd;

// Walks its object over the scene's navigation mesh. The crowd owns the position: the object
// is placed at the agent (plus baseOffset) every frame and turned toward its motion.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;          // metres per second
    float angularSpeed = 120;    // degrees per second
    float acceleration = 8;      // metres per second squared
    float stoppingDistance = 0;  // arrive this close to the destination
    float radius = 0.5f;
    float height = 2;
    bool autoBraking = true;  // slow down to stop at the stopping distance
    float baseOffset = 0;     // the object's origin above the mesh
    bool isStopped = false;   // keeps the path but holds still
    bool swims = false;       // may cross the ground under Water (crocodiles); others keep to land
    // The share of `speed` the agent reaches, whoever sets `speed` (a wounded leg slows every gait).
    float speedShare = 1;
    static void describe(Describe<NavMeshAgent>& d);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Heads for the point on the mesh nearest to `target` (a partial path ends at the nearest
    // reachable point). False, and nothing changes, when no mesh is near the target or the
    // agent is not on the mesh. While a path is followed, or after the agent arrived, a target
    // within a tenth of the straight-line distance to the last one asked for keeps that path or
    // that stop (true, no new search): a chase or flight that sets its destination every step
    // replans only as the gap closes or the target really moves. A target that close to the
    // last one with no mesh near it is refused the same way, without a search.
    bool setDestination(vec3 target);
    // A path is being followed; it stays true while a new destination's path is computed.
    bool hasPath() const;
    bool pathPending() const;
    // Along the path to the destination; infinity while it is unknown (pending, failed, off the
    // mesh); 0 before any destination and after resetPath; after arrival, what was left.
    float remainingDistance() const;
    vec3 destination() const;  // the resolved destination; the agent's position when none
    vec3 velocity() const;
    void resetPath();
    // Moves the agent to the mesh point nearest `position` at once; drops the path.
    bool warp(vec3 position);
    bool isOnNavMesh() const;

private:
    friend class Navigation;
    friend struct NavSceneData;
    friend class NavCrowd;
    NavSceneData* nav_ = nullptr;
    int index_ = -1;      // in the crowd, -1 when not on the mesh
    int listSlot_ = -1;   // in the scene's agent list
    vec3 destination_{0};  // on the mesh
    vec3 requested_{0};    // as asked for, before it was put on the mesh
    bool hasDestination_ = false;
    vec3 unreachable_{0};  // the last point asked for with no mesh near it
    bool hasUnreachable_ = false;
    bool following_ = false;  // has had a path since the last destination change
    float arrivedRemaining_ = 0;
    bool detailed_ = true;  // steers with the crowd's full avoidance (see Navigation::setFocus)
};

// A view the player sees the scene through (the screen's camera, a scope's). Crowd agents near
// its eye, or magnified in it, steer with the crowd's full velocity sampling; the rest, too
// small on the screen for it to show, keep their paths, speeds and stops but only push apart
// from their neighbours, which costs a fraction.
struct NavFocus {
    vec3 eye{0};
    vec3 forward{0, 0, 1};
    float halfViewDegrees = 60;  // across the wider side of the view
    float magnification = 1;     // the usual field of view over the one in use (a scope zooms)
};

struct NavStats {
    std::atomic<int> meshesBuilt{0};
    std::atomic<int> cacheReads{0};
    std::atomic<int> cacheRejected{0};  // damaged or unreadable cache files
};

class Navigation : public Subsystem {
public:
    explicit Navigation(Engine& engine);
    ~Navigation() override;
    const char* name() const override { return "navigation"; }

    void prepareScene(Scene& staged) override;
    void sceneStarted(Scene& scene) override;
    void sceneEnding(Scene& scene) override;
    void frameStep(float dt) override;
    void checkSceneSettings(const nlohmann::json& settings, std::vector<SettingsProblem>& problems) override;

    // Builds the scene's mesh again from its current geometry (through the cache) and puts its
    // agents back on it; for scenes whose static geometry changed after they started.
    bool rebuild(Scene& scene);
    bool hasNavMesh(const Scene& scene) const;
    // The mesh point nearest to `point` within `maxDistance` (per axis).
    bool samplePosition(const Scene& scene, vec3 point, float maxDistance, vec3& hit) const;
    const NavStats& stats() const { return stats_; }
    // Set every frame by whoever knows the player's views; without one every agent is detailed.
    static constexpr int kMaxFocus = 4;
    void clearFocus() { focusCount_ = 0; }
    void addFocus(const NavFocus& view);
    // Whether the agent steered with full detail in the last frame step.
    static bool detailed(const NavMeshAgent& agent) { return agent.detailed_; }
    Engine& engine() const { return engine_; }

private:
    friend class NavMeshAgent;
    void ensureMesh(Scene& scene, NavSceneData& data);
    NavSceneData& builtData(const Scene& scene) const;
    void readSettings(const Scene& scene, NavSceneData& data);
    void buildInto(Scene& scene, NavSceneData& data);
    void attach(NavMeshAgent& agent);
    void detach(NavMeshAgent& agent);

    bool wantsDetail(const NavMeshAgent& agent, vec3 at) const;

    Engine& engine_;
    NavStats stats_;
    struct View {
        NavFocus focus;
        float cosEnter = 0, cosLeave = 0;  // the view's cone, for agents entering and leaving detail
    };
    std::array<View, kMaxFocus> focus_{};
    int focusCount_ = 0;
};

// The navigation module: NavMeshAgent and the navigation subsystem.
Module navigationModule();

}  // namespace ws
