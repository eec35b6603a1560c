// Navigation in the browser: the same NavMeshAgent and Navigation as the desktop, over npm's
// @recast-navigation (Recast/Detour compiled to WebAssembly) through recast_bridge.js. Meshes
// are built from the same geometry and settings; the crowd's state is read back in bulk once
// per frame, so the agents' queries cost no call into the other module.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/terrain.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navmesh.h"

extern "C" {
int ws_nav_available();
// The returned text belongs to the caller, who releases it with std::free. It may be null, so
// callers print a fallback instead.
char* ws_nav_error();
int ws_nav_import(const unsigned char* data, int size, const float* config);
// A positive result is the new mesh's number, zero means that nothing in the geometry can be
// walked on, and a negative one means that the build failed and ws_nav_error has the text.
int ws_nav_build(const float* vertices, int vertexCount, const int* triangles, int triangleCount, const float* config);
void ws_nav_free(int mesh);
// The result is the polygon's reference, zero when nothing is found; it goes with the point in
// `out` when a target is requested.
int ws_nav_nearest(int mesh, const float* point, const float* halfExtents, float* out);
int ws_nav_add_agent(int mesh, const float* position, const float* params);
void ws_nav_remove_agent(int mesh, int index);
void ws_nav_set_params(int mesh, int index, const float* params);
int ws_nav_request_target(int mesh, int index, int ref, const float* position);
void ws_nav_reset_target(int mesh, int index);
// Writes ten floats into `out` for each entry of `indices`, in the same order; frameStep unpacks
// them.
void ws_nav_update(int mesh, float dt, const int* indices, int count, float* out);
float ws_nav_path_distance(int mesh, int index);
}

namespace ws {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kArriveTolerance = 0.05f;
// Half-widths, in metres, of the boxes findNearest tries in turn: a point near the mesh is settled
// by a small query, and a far one costs up to four.
constexpr float kSearchSteps[] = {1, 4, 16, 50};
constexpr int kCrowdCapacity = 512;
// Meshes baked by wildscope-navbake, packed with the content: <folder>/<scene>.navmesh.
constexpr const char* kBakedMeshFolder = "/navmeshes";

// Detour's agent and target states.
enum : int { kAgentInvalid = 0 };
enum : int { kTargetNone = 0, kTargetFailed = 1, kTargetValid = 2, kTargetRequesting = 3, kTargetWaitQueue = 4, kTargetWaitPath = 5 };
// DT_CROWD_ANTICIPATE_TURNS | OBSTACLE_AVOIDANCE | SEPARATION | OPTIMIZE_VIS | OPTIMIZE_TOPO
constexpr float kUpdateFlags = 1 | 2 | 4 | 8 | 16;

// The three states between asking for a path and having one. None, failed and valid do not count
// as pending.
bool pending(int state) { return state == kTargetRequesting || state == kTargetWaitQueue || state == kTargetWaitPath; }

// Brings an angle into [-180, 180), so that a turn takes the short way round: 350 becomes 530,
// then 170, then -10. fmod keeps the sign of its input, hence the correction for negative results:
// -190 gives -10, then 350, then 170.
float wrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

// A solid box as its six faces, each wound so that its normal points out of the box; the top
// is walkable where it is flat enough, as the desktop's column fill makes it.
void addBoxTriangles(const NavBox& box, std::vector<float>& v, std::vector<int>& t) {
    // Indices continue after the vertices already in `v`, so boxes can be appended to a list that
    // holds other geometry.
    int base = int(v.size() / 3);
    for (int i = 0; i < 8; ++i) {
        vec3 p = box.center;
        // Bit a of the corner number picks the side along axis a: corner 5 (binary 101) lies on
        // the positive side of axes 0 and 2 and the negative side of axis 1. The face loop below
        // builds its corner numbers from the same bits.
        for (int a = 0; a < 3; ++a) p += box.axes[a] * box.halfExtents[a] * ((i >> a) & 1 ? 1.0f : -1.0f);
        v.insert(v.end(), {p.x, p.y, p.z});
    }
    auto corner = [&](int i) { return vec3(v[std::size_t(base + i) * 3], v[std::size_t(base + i) * 3 + 1], v[std::size_t(base + i) * 3 + 2]); };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            int u = (axis + 1) % 3, w = (axis + 2) % 3;
            int q[4];
            for (int k = 0; k < 4; ++k) {
                // Steps k around the rim of the face rather than across it: (0,0), (1,0), (1,1),
                // (0,1) in u and w. For axis 0 on the positive side that gives corners 1, 3, 7, 5.
                int bu = (k == 1 || k == 2) ? 1 : 0, bw = k >= 2 ? 1 : 0;
                q[k] = (side << axis) | (bu << u) | (bw << w);
            }
            vec3 outward = box.axes[axis] * (side ? 1.0f : -1.0f);
            vec3 n = glm::cross(corner(q[1]) - corner(q[0]), corner(q[2]) - corner(q[0]));
            // The same walk round the rim faces outward on one side and inward on the opposite
            // one, and mirrored axes flip both, so the winding is tested rather than assumed.
            // Swapping the second and fourth corners reverses it and keeps the diagonal both
            // triangles share: 0, 2, 6, 4 becomes 0, 4, 6, 2.
            if (glm::dot(n, outward) < 0) std::swap(q[1], q[3]);
            t.insert(t.end(), {base + q[0], base + q[1], base + q[2], base + q[0], base + q[2], base + q[3]});
        }
}

// The copy of one crowd agent that the queries read. It is refreshed by the bulk read in
// frameStep; between frames, setDestination and resetPath change the target state here themselves,
// so that a query made right after them already sees the change.
struct AgentState {
    vec3 position{0}, velocity{0};
    int state = kAgentInvalid;
    int targetState = kTargetNone;
    float cornerDistance = 0;
    // True when cornerDistance covers the whole way to the target. When false it is a part of the
    // way, and is used neither for braking nor for arrival.
    bool cornersReachEnd = true;
    int targetRef = 0;
    // paramsOf clamps these four to zero or more, so the initial -1 matches no real value.
    float sent[4] = {-1, -1, -1, -1};  // radius, height, acceleration, top speed last given to the crowd
};

}  // namespace

// The navigation state of one scene. An agent in `agents` points back here through nav_ and knows
// its place through listSlot_; its index_ is a separate number, given by the crowd, that selects
// its entry in `state`. An agent can be listed with index_ -1 when it could not be placed.
struct NavSceneData : SceneData {
    NavSettings settings;
    int mesh = 0;  // the bridge's mesh number
    // Set once a build was tried, whether or not it gave a mesh; `mesh` > 0 tells whether there is
    // one.
    bool built = false;
    // Listed agents that have a crowd index; frameStep skips the whole update at zero.
    int inCrowd = 0;
    std::vector<NavMeshAgent*> agents;
    std::vector<AgentState> state;  // by crowd index
    bool warnedNoMesh = false;
    std::vector<Ref<Terrain>> terrains;
    bool terrainsFound = false;
    // Scratch for the bulk read of the crowd.
    std::vector<int> indices;
    std::vector<float> readBack;

    ~NavSceneData() override {
        // Agents go first: removing them from the crowd needs the mesh number that freeMesh
        // clears.
        releaseAgents();
        freeMesh();
    }

    void freeMesh() {
        if (mesh > 0) ws_nav_free(mesh);
        mesh = 0;
    }

    void releaseOne(NavMeshAgent& a);

    // Cuts every listed agent loose, so that a later onDisable or onDestroy finds nav_ null and
    // does not reach into this data. The mesh itself stays.
    void releaseAgents() {
        for (NavMeshAgent* a : agents) {
            if (a->index_ >= 0 && mesh > 0) ws_nav_remove_agent(mesh, a->index_);
            a->nav_ = nullptr;
            a->index_ = -1;
            a->listSlot_ = -1;
        }
        agents.clear();
        inCrowd = 0;
    }

    // Requires index_ >= 0; callers check it first.
    AgentState& of(const NavMeshAgent& a) { return state[std::size_t(a.index_)]; }

    // Finds the mesh point nearest to `point` by widening the box step by step, clipped to
    // maxExtent: with 10 the half-widths are 1, 4 and 10. `ref` and `out` are meaningful only when
    // this returns true.
    bool findNearest(vec3 point, float maxExtent, int& ref, vec3& out) const {
        if (mesh <= 0) return false;
        for (float step : kSearchSteps) {
            float h = std::min(step, maxExtent);
            // Vertically the box reaches at least one agent height, so a point held well above the
            // floor is still matched by the narrow first steps.
            vec3 extents(h, std::max(h, settings.agentHeight), h);
            ref = ws_nav_nearest(mesh, &point.x, &extents.x, &out.x);
            // The point returned may lie outside the box that was asked for; such an answer is
            // dropped and the next larger box is tried.
            if (ref && std::abs(out.x - point.x) <= h && std::abs(out.z - point.z) <= h && std::abs(out.y - point.y) <= extents.y)
                return true;
            if (h >= maxExtent) break;
        }
        ref = 0;
        return false;
    }

    // On a terrain the surface is known exactly, so agents stand on it rather than on the voxels.
    vec3 onGround(vec3 navPoint) const { return standOnTerrain(terrains, navPoint, settings); }

    struct Params {
        float v[8];
    };
    // Builds the eight values the crowd takes for an agent, with floors for radius and height.
    // Everything after the fourth is constant or follows from the radius (0.5 gives 6 and 15),
    // which is why comparing the first four with `sent` is enough to notice a change.
    static Params paramsOf(const NavMeshAgent& a, float maxSpeed) {
        float radius = std::max(0.05f, a.radius);
        return {{radius, std::max(0.1f, a.height), std::max(0.0f, a.acceleration), std::max(0.0f, maxSpeed), radius * 12,
                 radius * 30, 2, kUpdateFlags}};
    }

    // Adds the agent to the crowd at the mesh point nearest `position`, which is the agent's foot
    // point, without baseOffset. The agent must not have a crowd index already, or the old one
    // would be lost. On failure index_ is left as it was and the agent stays in the list, so
    // rebuild or warp can place it later.
    bool place(NavMeshAgent& a, vec3 position, Log& log) {
        if (mesh <= 0) {
            if (!warnedNoMesh)
                log.info("navigation: '{}' has a NavMeshAgent but scene '{}' has no navigation mesh", a.object().path(),
                         a.scene().name());
            warnedNoMesh = true;
            return false;
        }
        int ref = 0;
        vec3 at;
        if (!findNearest(position, kSearchSteps[std::size(kSearchSteps) - 1], ref, at)) {
            log.info("navigation: '{}' is too far from the navigation mesh to be placed on it", a.object().path());
            return false;
        }
        // A stopped agent gets a top speed of zero instead of losing its target, so its path
        // survives the stop.
        Params params = paramsOf(a, a.isStopped ? 0 : a.speed);
        int idx = ws_nav_add_agent(mesh, &at.x, params.v);
        if (idx < 0) {
            log.info("navigation: '{}' finds the crowd full ({} agents)", a.object().path(), kCrowdCapacity);
            return false;
        }
        a.index_ = idx;
        if (state.size() <= std::size_t(idx)) state.resize(std::size_t(idx) + 1);
        AgentState& s = state[std::size_t(idx)];
        // The crowd may hand out an index that was used before; the reset keeps the former agent's
        // target and velocity from showing up in this one.
        s = AgentState{};
        s.position = at;
        s.state = 1;
        std::copy(params.v, params.v + 4, s.sent);
        ++inCrowd;
        // The object stands on the terrain's surface while s.position keeps the point on the mesh,
        // the coordinates the crowd works in.
        a.transform().setPosition(onGround(at) + vec3(0, a.baseOffset, 0));
        return true;
    }

    // Takes the agent out of the crowd but leaves it in the list with nav_ set, ready for place.
    // Calling it on an agent without an index does nothing to the crowd or the count.
    void unplace(NavMeshAgent& a) {
        if (a.index_ >= 0 && mesh > 0) {
            ws_nav_remove_agent(mesh, a.index_);
            --inCrowd;
        }
        a.index_ = -1;
    }
};

// ---------------------------------------------------------------- the agent

void NavMeshAgent::describe(Describe<NavMeshAgent>& d) {
    d.field("speed", &NavMeshAgent::speed)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("autoBraking", &NavMeshAgent::autoBraking)
        .field("baseOffset", &NavMeshAgent::baseOffset)
        .field("isStopped", &NavMeshAgent::isStopped);
}

void NavMeshAgent::onEnable() {
    // Without a Navigation subsystem nav_ stays null, and the agent's queries answer as they do
    // off the mesh.
    if (auto* nav = engine().subsystem<Navigation>()) nav->attach(*this);
}

void NavMeshAgent::onDisable() {
    if (nav_) nav_->releaseOne(*this);
}

void NavMeshAgent::onDestroy() {
    if (nav_) nav_->releaseOne(*this);
}

bool NavMeshAgent::setDestination(vec3 target) {
    if (!nav_ || index_ < 0) return false;
    int ref = 0;
    vec3 at;
    if (!nav_->findNearest(target, kSearchSteps[std::size(kSearchSteps) - 1], ref, at)) return false;
    AgentState& s = nav_->of(*this);
    // The same point on the same polygon, with its path valid or on the way, needs no new search.
    // Exact equality is enough here, since asking again for an unchanged target resolves to the
    // same point.
    if (hasDestination_ && at == destination_ && ref == s.targetRef && (s.targetState == kTargetValid || pending(s.targetState)))
        return true;
    if (!ws_nav_request_target(nav_->mesh, index_, ref, &at.x)) return false;
    // Marked here because the crowd's own state is not read until the next frame step; pathPending
    // is true at once. following_ is left alone, so hasPath stays true while an agent already
    // under way gets its new path.
    s.targetState = kTargetRequesting;
    s.targetRef = ref;
    destination_ = at;
    hasDestination_ = true;
    arrivedRemaining_ = 0;
    return true;
}

bool NavMeshAgent::hasPath() const {
    if (!nav_ || index_ < 0) return false;
    int state = nav_->of(*this).targetState;
    return state == kTargetValid || (pending(state) && following_);
}

bool NavMeshAgent::pathPending() const {
    if (!nav_ || index_ < 0) return false;
    return pending(nav_->of(*this).targetState);
}

// Most calls are answered from the last bulk read. The bridge is asked when a valid path runs on
// beyond the corners that were read back, and a negative answer there counts as unknown.
float NavMeshAgent::remainingDistance() const {
    if (!nav_ || index_ < 0) return kInfinity;
    const AgentState& s = nav_->of(*this);
    switch (s.targetState) {
        case kTargetNone:
            return arrivedRemaining_;
        case kTargetValid: {
            if (s.cornersReachEnd) return s.cornerDistance;
            float d = ws_nav_path_distance(nav_->mesh, index_);
            return d < 0 ? kInfinity : d;
        }
        default:
            return kInfinity;
    }
}

// Without a destination this is the point the agent stands on; off the mesh it is worked out from
// the object's position, with baseOffset taken off again.
vec3 NavMeshAgent::destination() const {
    if (hasDestination_) return nav_ ? nav_->onGround(destination_) : destination_;
    if (nav_ && index_ >= 0) return nav_->onGround(nav_->of(*this).position);
    return transform().position() - vec3(0, baseOffset, 0);
}

vec3 NavMeshAgent::velocity() const {
    if (!nav_ || index_ < 0) return vec3(0);
    return nav_->of(*this).velocity;
}

void NavMeshAgent::resetPath() {
    if (nav_ && index_ >= 0) {
        ws_nav_reset_target(nav_->mesh, index_);
        nav_->of(*this).targetState = kTargetNone;
    }
    hasDestination_ = false;
    following_ = false;
    arrivedRemaining_ = 0;
}

bool NavMeshAgent::warp(vec3 position) {
    if (!nav_ || nav_->mesh <= 0) return false;
    int ref = 0;
    vec3 at;
    // The search comes before the agent is taken out of the crowd, so a position with no mesh near
    // it returns false and leaves the agent and its path as they were.
    if (!nav_->findNearest(position - vec3(0, baseOffset, 0), kSearchSteps[std::size(kSearchSteps) - 1], ref, at)) return false;
    nav_->unplace(*this);
    // index_ is already -1 here, so this clears the agent's own flags without a call to the
    // bridge; the target went with the crowd agent.
    resetPath();
    return nav_->place(*this, at, engine().log());
}

bool NavMeshAgent::isOnNavMesh() const { return nav_ && index_ >= 0 && nav_->of(*this).state != kAgentInvalid; }

// ---------------------------------------------------------------- the subsystem

Navigation::Navigation(Engine& engine) : engine_(engine) {}
Navigation::~Navigation() = default;

// Replaces the scene's mesh: a baked file is tried first, then a build from the geometry. The old
// mesh is freed at the start, so agents must be out of its crowd by then, as rebuild sees to, and
// each early return without a new mesh leaves d.mesh at zero.
void Navigation::buildInto(Scene& scene, NavSceneData& d) {
    Log& log = engine_.log();
    std::vector<std::string> problems;
    d.settings = readNavSettings(scene.settings, fmt::format("scene '{}'", scene.name()), problems);
    for (auto& p : problems) log.line("navigation: " + p);
    // Set before the outcome is known, so that a scene without a usable mesh is not built again
    // each time an agent attaches.
    d.built = true;
    d.freeMesh();

    if (!ws_nav_available()) {
        log.info("navigation: scene '{}' has no navigation mesh: the recast-navigation module did not load", scene.name());
        return;
    }
    const NavSettings& s = d.settings;
    // Recast counts in whole cells: a radius of 0.5 over cells of 0.3 is 1.67, rounded up to 2 so
    // that agents keep clear of walls. Below, height is rounded up as well and climb down, both to
    // the cautious side: 2 over 0.2 gives 10 cells, 0.4 over 0.2 gives 2.
    float walkableRadius = std::ceil(s.agentRadius / s.cellSize);
    // The desktop build's voxel settings, in Recast's units; the crowd's size last.
    float config[16] = {
        s.cellSize,
        s.cellHeight,
        s.maxSlope,
        std::ceil(s.agentHeight / s.cellHeight),
        std::floor(s.maxClimb / s.cellHeight),
        walkableRadius,
        std::floor(s.edgeMaxLength / s.cellSize),
        s.edgeMaxError,
        std::floor(s.regionMinSize * s.regionMinSize),
        std::floor(s.regionMergeSize * s.regionMergeSize),
        s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance,
        s.cellHeight * s.detailSampleMaxError,
        float(s.tileSize),
        walkableRadius + 3,
        std::max(1.0f, s.agentRadius * 2),
        float(kCrowdCapacity),
    };

    std::filesystem::path baked = std::filesystem::path(kBakedMeshFolder) / (scene.name() + ".navmesh");
    std::string bytes, readError;
    std::error_code ec;
    if (std::filesystem::exists(baked, ec)) {
        std::ifstream in(baked, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // 'MSET', version 1 and at least one tile.
        std::int32_t head[3] = {0, 0, 0};
        // A file shorter than the header leaves the zeros in place and fails the check below.
        if (bytes.size() >= sizeof head) std::memcpy(head, bytes.data(), sizeof head);
        if (head[0] == ('M' << 24 | 'S' << 16 | 'E' << 8 | 'T') && head[1] == 1 && head[2] > 0) {
            int mesh = ws_nav_import(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), config);
            if (mesh > 0) {
                ++stats_.cacheReads;
                d.mesh = mesh;
                return;
            }
            char* error = ws_nav_error();
            log.info("navigation: {} is refused ({}); building the mesh of scene '{}'", baked.string(), error ? error : "?",
                     scene.name());
            std::free(error);
        } else {
            log.info("navigation: {} is not a navigation mesh; building the mesh of scene '{}'", baked.string(), scene.name());
        }
        // Reached both for a file with the wrong header and for one the import refused; a missing
        // file is not counted. Either way the mesh is built from geometry next.
        ++stats_.cacheRejected;
    }

    NavGeometry geometry = gatherNavGeometry(scene);
    // A scene with nothing to stand on is left without a mesh, and counts neither as a build nor
    // as a failure.
    if (geometry.empty()) return;
    // The bridge takes triangles alone, so boxes join the same vertex and index lists before the
    // build.
    for (const NavBox& box : geometry.boxes) addBoxTriangles(box, geometry.vertices, geometry.triangles);

    auto begin = std::chrono::steady_clock::now();
    int mesh = ws_nav_build(geometry.vertices.data(), int(geometry.vertices.size() / 3), geometry.triangles.data(),
                            int(geometry.triangles.size() / 3), config);
    ++stats_.meshesBuilt;
    if (mesh < 0) {
        char* error = ws_nav_error();
        log.info("navigation: scene '{}': {}", scene.name(), error ? error : "the mesh could not be built");
        std::free(error);
        return;
    }
    if (mesh == 0) {
        log.info("navigation: scene '{}' has no surface an agent can walk on", scene.name());
        return;
    }
    log.info("navigation: built the mesh of scene '{}' ({:.0f} ms)", scene.name(), std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    d.mesh = mesh;
}

// Builds on first need, then collects the terrains that onGround uses. The two have separate flags
// because prepareScene builds the mesh without collecting terrains; a new build makes the terrains
// be collected again.
void Navigation::ensureMesh(Scene& scene, NavSceneData& d) {
    if (!d.built) {
        buildInto(scene, d);
        d.terrainsFound = false;
    }
    if (!d.terrainsFound) {
        d.terrains.clear();
        for (Terrain* t : scene.componentsOf<Terrain>()) d.terrains.emplace_back(t);
        d.terrainsFound = true;
    }
}

// Builds while the scene is still staged, so that sceneStarted and the first agents find the work
// done.
void Navigation::prepareScene(Scene& staged) { buildInto(staged, staged.data<NavSceneData>()); }

void Navigation::sceneStarted(Scene& scene) { ensureMesh(scene, scene.data<NavSceneData>()); }

void Navigation::sceneEnding(Scene& scene) {
    // findData, unlike data, is checked for null here: a scene without navigation data has no
    // agents to release.
    if (auto* d = scene.findData<NavSceneData>()) d->releaseAgents();
}

void Navigation::attach(NavMeshAgent& agent) {
    if (agent.nav_) return;
    Scene& scene = agent.scene();
    NavSceneData& d = scene.data<NavSceneData>();
    ensureMesh(scene, d);
    agent.nav_ = &d;
    agent.listSlot_ = int(d.agents.size());
    // The agent joins the list before it is placed, and stays there even if placing fails, so that
    // a later rebuild reaches it.
    d.agents.push_back(&agent);
    d.place(agent, agent.transform().position() - vec3(0, agent.baseOffset, 0), engine_.log());
}

// Removes the agent from the crowd and the list in constant time: the last agent moves into the
// freed slot and learns its new number. For the last agent itself this is a self-assignment, which
// is why its own listSlot_ is cleared afterwards.
void NavSceneData::releaseOne(NavMeshAgent& a) {
    unplace(a);
    int slot = a.listSlot_;
    if (slot >= 0 && slot < int(agents.size()) && agents[std::size_t(slot)] == &a) {
        agents[std::size_t(slot)] = agents.back();
        agents[std::size_t(slot)]->listSlot_ = slot;
        agents.pop_back();
    }
    a.nav_ = nullptr;
    a.listSlot_ = -1;
}

bool Navigation::rebuild(Scene& scene) {
    NavSceneData& d = scene.data<NavSceneData>();
    struct Carried {
        NavMeshAgent* agent;
        bool hadDestination;
    };
    std::vector<Carried> carried;
    for (NavMeshAgent* a : d.agents) {
        carried.push_back({a, a->hasDestination_});
        // Crowd indices belong to the old mesh, so agents leave it before ensureMesh frees it.
        d.unplace(*a);
    }
    d.inCrowd = 0;
    d.built = false;
    ensureMesh(scene, d);
    for (auto& [a, hadDestination] : carried) {
        a->following_ = false;
        if (d.place(*a, a->transform().position() - vec3(0, a->baseOffset, 0), engine_.log()) && hadDestination) {
            // The old destination is put on the new mesh by a fresh request. Clearing the flag
            // first means that an agent whose request fails ends up with no destination instead of
            // a stale one.
            a->hasDestination_ = false;
            a->setDestination(a->destination_);
        }
    }
    return d.mesh > 0;
}

bool Navigation::hasNavMesh(const Scene& scene) const {
    auto* d = scene.findData<NavSceneData>();
    return d && d->mesh > 0;
}

bool Navigation::samplePosition(const Scene& scene, vec3 point, float maxDistance, vec3& hit) const {
    auto* d = scene.findData<NavSceneData>();
    int ref = 0;
    if (!d || !d->findNearest(point, maxDistance, ref, hit)) return false;
    hit = d->onGround(hit);
    return true;
}

void Navigation::frameStep(float) {
    Scene* scene = engine_.scene();
    if (!scene) return;
    auto* d = scene->findData<NavSceneData>();
    if (!d || d->mesh <= 0 || d->inCrowd == 0) return;
    // The step length comes from the engine, not from the argument; a paused frame with zero time
    // leaves crowd and objects untouched.
    float dt = engine_.deltaTime();
    if (dt <= 0) return;

    // Field changes apply from this step; braking lowers the top speed toward the stop.
    d->indices.clear();
    // Collects the crowd indices and sends changed parameters. The loop after the update must
    // visit the same agents in the same order, with the same skip, because results are matched by
    // position alone.
    for (NavMeshAgent* a : d->agents) {
        if (a->index_ < 0) continue;
        d->indices.push_back(a->index_);
        AgentState& s = d->of(*a);
        float top = a->isStopped ? 0 : std::max(0.0f, a->speed);
        if (a->autoBraking && s.targetState == kTargetValid && s.cornersReachEnd) {
            float stopAt = std::max(0.0f, a->stoppingDistance - kArriveTolerance);
            // The highest speed from which the agent can still stop in the distance left, v =
            // sqrt(2 * a * d). With acceleration 8, 1 m left gives 4 m/s, above the default speed
            // of 3.5, and 0.25 m left gives 2. stopAt lies 0.05 short of the stopping distance, so
            // the agent still moves as it crosses the arrival limit instead of creeping toward it.
            top = std::min(top, std::sqrt(2 * std::max(0.0f, a->acceleration) * std::max(0.0f, s.cornerDistance - stopAt)));
        }
        NavSceneData::Params want = NavSceneData::paramsOf(*a, top);
        if (!std::equal(want.v, want.v + 4, s.sent)) {
            ws_nav_set_params(d->mesh, a->index_, want.v);
            std::copy(want.v, want.v + 4, s.sent);
        }
    }

    d->readBack.resize(d->indices.size() * 10);
    ws_nav_update(d->mesh, dt, d->indices.data(), int(d->indices.size()), d->readBack.data());

    std::size_t k = 0;
    for (NavMeshAgent* a : d->agents) {
        if (a->index_ < 0) continue;
        const float* r = &d->readBack[k++ * 10];
        AgentState& s = d->of(*a);
        s.position = vec3(r[0], r[1], r[2]);
        s.velocity = vec3(r[3], r[4], r[5]);
        s.state = int(r[6]);
        s.targetState = int(r[7]);
        s.cornerDistance = r[8];
        s.cornersReachEnd = r[9] != 0;
        if (s.targetState == kTargetValid) {
            a->following_ = true;
            if (s.cornersReachEnd && s.cornerDistance <= std::max(a->stoppingDistance, kArriveTolerance)) {
                // Arrival: the distance left is kept for remainingDistance and the crowd's target
                // is dropped. hasDestination_ stays set, so destination() still reports where the
                // agent went.
                a->arrivedRemaining_ = s.cornerDistance;
                a->following_ = false;
                ws_nav_reset_target(d->mesh, a->index_);
                s.targetState = kTargetNone;
            }
        } else if (s.targetState == kTargetFailed) {
            a->following_ = false;
        }

        Transform& t = a->transform();
        t.setPosition(d->onGround(s.position) + vec3(0, a->baseOffset, 0));
        vec3 flat(s.velocity.x, 0, s.velocity.z);
        // Below 0.01 m/s the direction of motion is mostly noise, so the object keeps its facing.
        if (glm::dot(flat, flat) > 1e-4f) {
            vec3 f = t.forward();
            float current = glm::degrees(std::atan2(f.x, f.z));
            float target = glm::degrees(std::atan2(flat.x, flat.z));
            float step = std::max(0.0f, a->angularSpeed) * dt;
            // Turns by at most one step the short way round. At 120 degrees per second and 1/60 s
            // the step is 2 degrees; facing 170 with a target of -170, the difference of -340
            // wraps to 20 and the yaw becomes 172.
            float yaw = current + std::clamp(wrapDegrees(target - current), -step, step);
            // The rotation is rebuilt from yaw alone, so a moving agent loses any pitch or roll
            // its object had.
            t.setRotation(glm::angleAxis(glm::radians(yaw), vec3(0, 1, 0)));
        }
    }
}

void installNavigation(Engine& engine) {
    engine.registry().add<NavMeshAgent>("NavMeshAgent");
    engine.addSubsystem(std::make_unique<Navigation>(engine));
}

}  // namespace ws
