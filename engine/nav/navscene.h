// One scene's navigation state, shared by both backends: the agents, the terrain the agents
// stand on, and the crowd. NavCrowd is the only part a backend supplies (Detour on the desktop,
// npm's WebAssembly Recast in the browser); everything around it is navigation.cpp.
//
// Engine-internal: gameplay code uses navigation.h only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/world/terrain.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navmesh.h"

namespace ws {

class Engine;
class Log;

using NavPolyRef = std::uint64_t;  // 0: no polygon

// Where an agent's move request stands.
enum class NavTarget { None, Failed, Valid, Pending };

// What the crowd is told about one agent.
struct NavAgentParams {
    float radius = 0.5f;
    float height = 2;
    float maxAcceleration = 8;
    float maxSpeed = 3.5f;
    bool swims = false;  // may cross polygons flagged kNavSwimFlag
    bool detailed = true;  // full velocity sampling; otherwise separation and collisions only
};

// A scene's mesh, its point queries and the crowd walking it. Crowd indices are stable while
// an agent stays in the crowd, except that add() may renumber the agents it is given.
class NavCrowd {
public:
    NavCrowd();
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Builds (or reads) the scene's mesh; afterwards hasMesh() says whether one exists. Logs why not.
    void build(Scene& scene, const NavSettings& settings, Engine& engine, NavStats& stats);
    void dropMesh();
    bool hasMesh() const;

    // The polygon nearest `point` whose bounds touch the box of `halfExtents`, and the nearest
    // point on it; 0 when none. Land agents see only kNavWalkFlag polygons.
    NavPolyRef nearest(vec3 point, vec3 halfExtents, bool swims, vec3& out) const;

    // The agent's crowd index, -1 when the crowd cannot take it (logged). A crowd that must grow
    // to take it renumbers `agents` (their index_).
    int add(vec3 at, const NavAgentParams& params, std::vector<NavMeshAgent*>& agents, const NavMeshAgent& agent, Log& log);
    void remove(int index);
    void dropAgents();  // every agent is gone; the crowd may be freed
    // Applies only what changed since the last call.
    void setParams(int index, const NavAgentParams& params);

    bool requestTarget(int index, NavPolyRef ref, vec3 at);
    void resetTarget(int index);
    NavTarget target(int index) const;
    NavPolyRef targetRef(int index) const;
    vec3 position(int index) const;
    vec3 velocity(int index) const;
    bool onMesh(int index) const;
    // Distance along the corners the crowd keeps; true when the path's end is among them, so
    // it is the whole remaining distance.
    bool cornerDistance(int index, float& distance) const;
    // The whole remaining distance along the path; infinity when no path is found.
    float pathDistance(int index) const;

    // One crowd step; `indices` are every agent in the crowd.
    void update(float dt, const std::vector<int>& indices);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct NavSceneData : SceneData {
    NavSettings settings;
    NavCrowd crowd;
    bool built = false;  // a build or cache read has been done, successful or not
    bool settingsRead = false;  // and their problems logged, once
    int inCrowd = 0;
    std::vector<NavMeshAgent*> agents;
    bool warnedNoMesh = false;
    std::vector<Ref<Terrain>> terrains;
    bool terrainsFound = false;
    std::vector<int> indices;  // scratch: the crowd indices of a frame step

    ~NavSceneData() override { releaseAgents(); }

    void releaseOne(NavMeshAgent& a);
    void releaseAgents();
    // The mesh point nearest `point`, searched in growing boxes up to `maxExtent` across.
    bool findNearest(vec3 point, float maxExtent, NavPolyRef& ref, vec3& out, bool swims = true) const;
    vec3 onGround(vec3 navPoint) const;
    // Puts the agent into the crowd at the mesh point nearest `position`.
    bool place(NavMeshAgent& a, vec3 position, Log& log);
    void unplace(NavMeshAgent& a);
};

// The crowd's view of an agent with the given top speed.
NavAgentParams navAgentParams(const NavMeshAgent& a, float maxSpeed, bool detailed = true);

}  // namespace ws
