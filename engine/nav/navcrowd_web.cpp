// The browser's navigation backend: npm's @recast-navigation (Recast/Detour compiled to
// WebAssembly) through recast_bridge.js. Meshes come baked by wildscope-navbake from the same
// geometry and settings as the desktop's; the crowd's state is read back in bulk once per
// frame, so the agents' queries cost no call into the other module.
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

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/nav/navscene.h"

extern "C" {
// Mesh numbers above 0 are valid handles. ws_nav_import and ws_nav_build return 0 or less when
// they give none, and build() below then asks ws_nav_error for the reason, except for a built mesh
// of 0, which means nothing walkable.
int ws_nav_available();
// The caller owns the returned text and releases it with std::free; null is allowed for and
// replaced by a fallback text in the log.
char* ws_nav_error();
int ws_nav_import(const unsigned char* data, int size, const float* config);
// The counts are of points, triangles and water areas, not of array elements: 24 floats of
// vertices are passed as 8.
int ws_nav_build(const float* vertices, int vertexCount, const int* triangles, int triangleCount, const float* waters,
                 int waterCount, const float* config);
void ws_nav_free(int mesh);
int ws_nav_nearest(int mesh, const float* point, const float* halfExtents, int swims, float* out);
int ws_nav_add_agent(int mesh, const float* position, const float* params);
void ws_nav_remove_agent(int mesh, int index);
void ws_nav_set_params(int mesh, int index, const float* params);
int ws_nav_request_target(int mesh, int index, int ref, const float* position);
void ws_nav_reset_target(int mesh, int index);
// Fills ten floats per entry of indices, in the same order; NavCrowd::update unpacks them.
void ws_nav_update(int mesh, float dt, const int* indices, int count, float* out);
float ws_nav_path_distance(int mesh, int index);
}

namespace ws {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kCrowdCapacity = 512;
// Meshes baked by wildscope-navbake, packed with the content: <folder>/<scene>.navmesh.
constexpr const char* kBakedMeshFolder = "/navmeshes";

// Detour's agent and target states.
enum : int { kAgentInvalid = 0 };
// target() reports a state other than these three as Pending.
enum : int { kTargetNone = 0, kTargetFailed = 1, kTargetValid = 2 };
// Detour's update flags: turns, avoidance, separation, sight and topology optimisation; a
// plain agent (far from the player's view) keeps its corridor and separation only, with the
// desktop's ranges.
constexpr float kDetailedFlags = 1 | 2 | 4 | 8 | 16, kPlainFlags = 1 | 4 | 16;
// Multiples of the agent's radius: a radius of 0.5 looks 6 units around in detail and 2 when
// plain.
constexpr float kDetailedQueryRadii = 12, kPlainQueryRadii = 4;
constexpr int kParamCount = 9;

// A solid box as its six faces, each wound so that its normal points out of the box; the top
// is walkable where it is flat enough, as the desktop's column fill makes it.
void addBoxTriangles(const NavBox& box, std::vector<float>& v, std::vector<int>& t) {
    // Corners are appended behind whatever vertices are there already, so the triangle indices
    // have to start from this offset.
    int base = int(v.size() / 3);
    for (int i = 0; i < 8; ++i) {
        vec3 p = box.center;
        // Bit a of the corner number picks the side along axis a: corner 5, binary 101, lies on
        // the plus side of axes 0 and 2 and the minus side of axis 1.
        for (int a = 0; a < 3; ++a) p += box.axes[a] * box.halfExtents[a] * ((i >> a) & 1 ? 1.0f : -1.0f);
        v.insert(v.end(), {p.x, p.y, p.z});
    }
    auto corner = [&](int i) { return vec3(v[std::size_t(base + i) * 3], v[std::size_t(base + i) * 3 + 1], v[std::size_t(base + i) * 3 + 2]); };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            int u = (axis + 1) % 3, w = (axis + 2) % 3;
            int q[4];
            for (int k = 0; k < 4; ++k) {
                // For k from 0 to 3 the pair (bu, bw) runs (0,0), (1,0), (1,1), (0,1), a walk
                // round the rim of the face, so q[0]-q[2] is a diagonal that can split it.
                int bu = (k == 1 || k == 2) ? 1 : 0, bw = k >= 2 ? 1 : 0;
                q[k] = (side << axis) | (bu << u) | (bw << w);
            }
            vec3 outward = box.axes[axis] * (side ? 1.0f : -1.0f);
            vec3 n = glm::cross(corner(q[1]) - corner(q[0]), corner(q[2]) - corner(q[0]));
            // Exchanging the two corners off the diagonal reverses the winding and keeps the same
            // split. Testing the normal rather than the side also handles a mirrored box, whose
            // axes are left-handed because of a negative scale.
            if (glm::dot(n, outward) < 0) std::swap(q[1], q[3]);
            t.insert(t.end(), {base + q[0], base + q[1], base + q[2], base + q[0], base + q[2], base + q[3]});
        }
}

// radius, height, acceleration, top speed, collision range, path optimisation range,
// separation, update flags, query filter (0 land, 1 swimmer).
struct BridgeParams {
    float v[kParamCount];
};
// Everything travels as float, the flags too: 31 for a detailed agent and 21 for a plain one, both
// exact in a float. The order must stay that of the list above, since the bridge receives a bare
// array.
BridgeParams bridgeParams(const NavAgentParams& a) {
    return {{a.radius, a.height, a.maxAcceleration, a.maxSpeed, a.radius * (a.detailed ? kDetailedQueryRadii : kPlainQueryRadii),
             a.radius * 30, 2, a.detailed ? kDetailedFlags : kPlainFlags, a.swims ? 1.0f : 0.0f}};
}

// One agent as last read back from the crowd (or as we last told it).
struct AgentState {
    vec3 position{0}, velocity{0};
    int state = kAgentInvalid;
    int targetState = kTargetNone;
    float cornerDistance = 0;
    // When false, cornerDistance covers just part of the way, and NavMeshAgent::remainingDistance
    // asks pathDistance instead.
    bool cornersReachEnd = true;
    NavPolyRef targetRef = 0;
    // What the crowd was last given, kept so that setParams can skip calls that would change
    // nothing.
    BridgeParams sent{};
};

}  // namespace

// The queries below read state instead of calling the module, so whatever changes an agent there
// must also be written here or wait for the next update.
struct NavCrowd::Impl {
    int mesh = 0;  // the bridge's mesh number
    std::vector<AgentState> state;  // by crowd index
    std::vector<float> readBack;

    // Clearing state invalidates every crowd index still held, so agents must be taken out first,
    // as Navigation::rebuild does. Resetting mesh to 0 makes a second call harmless to the module.
    void free() {
        if (mesh > 0) ws_nav_free(mesh);
        mesh = 0;
        state.clear();
    }
};

NavCrowd::NavCrowd() : impl_(std::make_unique<Impl>()) {}
NavCrowd::~NavCrowd() { impl_->free(); }

// Tries the baked mesh first and builds from the scene's geometry otherwise. Expects no mesh to be
// held, which Navigation::buildInto ensures with dropMesh. Failure is not returned: mesh stays 0
// and hasMesh() tells.
void NavCrowd::build(Scene& scene, const NavSettings& s, Engine& engine, NavStats& stats) {
    Log& log = engine.log();
    if (!ws_nav_available()) {
        log.info("navigation: scene '{}' has no navigation mesh: the recast-navigation module did not load", scene.name());
        return;
    }
    // Sizes the agent needs are rounded up and the climb it can manage is rounded down, so voxels
    // never promise more than the settings: radius 0.5 on cells of 0.2 gives 3 cells, climb 0.5 on
    // heights of 0.2 gives 2.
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
    std::string bytes;
    // With an error code a failed lookup counts as a missing file instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(baked, ec)) {
        std::ifstream in(baked, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // 'MSET', version 1 and at least one tile.
        std::int32_t head[3] = {0, 0, 0};
        // A file shorter than the header leaves the zeros in place and so fails the check below.
        if (bytes.size() >= sizeof head) std::memcpy(head, bytes.data(), sizeof head);
        if (head[0] == ('M' << 24 | 'S' << 16 | 'E' << 8 | 'T') && head[1] == 1 && head[2] > 0) {
            int mesh = ws_nav_import(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), config);
            if (mesh > 0) {
                ++stats.cacheReads;
                impl_->mesh = mesh;
                return;
            }
            char* error = ws_nav_error();
            log.info("navigation: {} is refused ({}); building the mesh of scene '{}'", baked.string(), error ? error : "?",
                     scene.name());
            std::free(error);
        } else {
            log.info("navigation: {} is not a navigation mesh; building the mesh of scene '{}'", baked.string(), scene.name());
        }
        // Reached by a refused import and by a bad header alike; a missing file is not counted.
        // Both go on to build.
        ++stats.cacheRejected;
    }

    NavGeometry geometry = gatherNavGeometry(scene);
    if (geometry.empty()) return;
    for (const NavBox& box : geometry.boxes) addBoxTriangles(box, geometry.vertices, geometry.triangles);
    std::vector<float> waters;
    for (const NavWater& w : geometry.waters) waters.insert(waters.end(), {w.lo.x, w.lo.y, w.hi.x, w.hi.y, w.level});

    auto begin = std::chrono::steady_clock::now();
    int mesh = ws_nav_build(geometry.vertices.data(), int(geometry.vertices.size() / 3), geometry.triangles.data(),
                            int(geometry.triangles.size() / 3), waters.data(), int(geometry.waters.size()), config);
    ++stats.meshesBuilt;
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
    log.info("navigation: built the mesh of scene '{}' ({:.0f} ms)", scene.name(),
             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    impl_->mesh = mesh;
}

void NavCrowd::dropMesh() { impl_->free(); }

bool NavCrowd::hasMesh() const { return impl_->mesh > 0; }

// A result of 0 means no polygon, which findNearest takes as a miss. Going through an unsigned
// type keeps a reference with its top bit set from being sign-extended if NavPolyRef is wider.
NavPolyRef NavCrowd::nearest(vec3 point, vec3 halfExtents, bool swims, vec3& out) const {
    if (impl_->mesh <= 0) return 0;
    return std::uint32_t(ws_nav_nearest(impl_->mesh, &point.x, &halfExtents.x, swims ? 1 : 0, &out.x));
}

int NavCrowd::add(vec3 at, const NavAgentParams& params, std::vector<NavMeshAgent*>&, const NavMeshAgent& agent, Log& log) {
    Impl& m = *impl_;
    BridgeParams p = bridgeParams(params);
    int idx = ws_nav_add_agent(m.mesh, &at.x, p.v);
    if (idx < 0) {
        log.info("navigation: '{}' finds the crowd full ({} agents)", agent.object().path(), kCrowdCapacity);
        return -1;
    }
    // Crowd indices need not arrive in step with the vector's size: index 5 with 3 entries grows
    // it to 6, the gap holding defaults.
    if (m.state.size() <= std::size_t(idx)) m.state.resize(std::size_t(idx) + 1);
    AgentState& s = m.state[std::size_t(idx)];
    // remove() leaves its entry behind, so a reused index would otherwise start with the former
    // agent's target and velocity.
    s = AgentState{};
    s.position = at;
    // Any value but kAgentInvalid makes onMesh() true at once, before the first read-back.
    s.state = 1;
    s.sent = p;
    return idx;
}

void NavCrowd::remove(int index) {
    if (impl_->mesh > 0) ws_nav_remove_agent(impl_->mesh, index);
}

// Nothing is left to do here: releaseAgents and rebuild both remove their agents one by one before
// calling it.
void NavCrowd::dropAgents() {}

void NavCrowd::setParams(int index, const NavAgentParams& params) {
    BridgeParams want = bridgeParams(params);
    AgentState& s = impl_->state[std::size_t(index)];
    // Navigation::frameStep calls this for each placed agent every step, so unchanged values must
    // not cost a call into the module.
    if (!std::equal(want.v, want.v + kParamCount, s.sent.v)) {
        ws_nav_set_params(impl_->mesh, index, want.v);
        s.sent = want;
    }
}

bool NavCrowd::requestTarget(int index, NavPolyRef ref, vec3 at) {
    // On refusal the stored target stays as it was, so the agent's earlier state still reads
    // correctly.
    if (!ws_nav_request_target(impl_->mesh, index, int(std::uint32_t(ref)), &at.x)) return false;
    AgentState& s = impl_->state[std::size_t(index)];
    s.targetState = -1;  // requesting, until the next read-back
    s.targetRef = ref;
    return true;
}

void NavCrowd::resetTarget(int index) {
    ws_nav_reset_target(impl_->mesh, index);
    // Written at once so that target() gives None within the same step; targetRef stays stale,
    // which setDestination allows for by also checking that a target is being followed.
    impl_->state[std::size_t(index)].targetState = kTargetNone;
}

NavTarget NavCrowd::target(int index) const {
    int s = impl_->state[std::size_t(index)].targetState;
    if (s == kTargetValid) return NavTarget::Valid;
    if (s == kTargetNone) return NavTarget::None;
    return s == kTargetFailed ? NavTarget::Failed : NavTarget::Pending;
}

NavPolyRef NavCrowd::targetRef(int index) const { return impl_->state[std::size_t(index)].targetRef; }
vec3 NavCrowd::position(int index) const { return impl_->state[std::size_t(index)].position; }
vec3 NavCrowd::velocity(int index) const { return impl_->state[std::size_t(index)].velocity; }
bool NavCrowd::onMesh(int index) const { return impl_->state[std::size_t(index)].state != kAgentInvalid; }

bool NavCrowd::cornerDistance(int index, float& distance) const {
    const AgentState& s = impl_->state[std::size_t(index)];
    distance = s.cornerDistance;
    return s.cornersReachEnd;
}

float NavCrowd::pathDistance(int index) const {
    // Unlike the other queries this one does call the module, which answers with a negative number
    // when it has no distance.
    float d = ws_nav_path_distance(impl_->mesh, index);
    return d < 0 ? kInfinity : d;
}

void NavCrowd::update(float dt, const std::vector<int>& indices) {
    Impl& m = *impl_;
    // Ten floats an agent: position, velocity, agent state, target state, corner distance, and
    // whether the corners reach the end. The third agent's block starts at 20. The stride must
    // match what the bridge writes.
    m.readBack.resize(indices.size() * 10);
    ws_nav_update(m.mesh, dt, indices.data(), int(indices.size()), m.readBack.data());
    for (std::size_t k = 0; k < indices.size(); ++k) {
        const float* r = &m.readBack[k * 10];
        // Each index must have come from add(), which sized state for it; agents left out of
        // indices keep their previous values.
        AgentState& s = m.state[std::size_t(indices[k])];
        s.position = vec3(r[0], r[1], r[2]);
        s.velocity = vec3(r[3], r[4], r[5]);
        s.state = int(r[6]);
        s.targetState = int(r[7]);
        s.cornerDistance = r[8];
        s.cornersReachEnd = r[9] != 0;
    }
}

}  // namespace ws
