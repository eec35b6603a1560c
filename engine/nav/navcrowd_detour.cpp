// The desktop's navigation backend: Debian's Recast/Detour, meshes read from or written to the
// on-disk cache.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/nav/navscene.h"

namespace ws {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Capacity starts here and doubles in grow: 64, 128, 256.
constexpr int kFirstCrowdCapacity = 64;
// These are also the slots of the crowd's filter table that makeCrowd fills, so both places must
// agree.
constexpr unsigned char kLandFilter = 0, kSwimmerFilter = 1;  // crowd query filters
constexpr int kMaxStraightPath = 256;
constexpr int kQueryNodes = 2048;
// A detailed agent samples velocities against neighbours and walls within 12 radii and
// straightens its path by sight; a plain one keeps its corridor and only pushes apart from
// the neighbours it could touch.
constexpr float kDetailedQueryRadii = 12, kPlainQueryRadii = 4;
// Only these flags include obstacle avoidance and shortcuts by line of sight, the two things a
// plain agent goes without.
constexpr unsigned char kDetailedFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                                         DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
constexpr unsigned char kPlainFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;

// Detour objects come from its own allocator, so they must go back through its free functions, not
// delete.
struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// The states between asking for a target and having a path to it.
bool pending(unsigned char state) {
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

// Used both for adding and for updating an agent, so setParams compares like with like. With a
// radius of 0.5 a detailed agent looks 6 metres around itself, a plain one 2.
dtCrowdAgentParams detourParams(const NavAgentParams& a) {
    dtCrowdAgentParams p{};
    p.radius = a.radius;
    p.height = a.height;
    p.maxAcceleration = a.maxAcceleration;
    p.maxSpeed = a.maxSpeed;
    p.collisionQueryRange = p.radius * (a.detailed ? kDetailedQueryRadii : kPlainQueryRadii);
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = a.detailed ? kDetailedFlags : kPlainFlags;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = a.swims ? kSwimmerFilter : kLandFilter;
    return p;
}

}  // namespace

// Members are destroyed in reverse order, so the crowd and the query go before the mesh they point
// into.
struct NavCrowd::Impl {
    NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    float maxAgentRadius = 1;
    int capacity = 0;
    int count = 0;
    // Scratch for full-path distances.
    std::vector<float> straight = std::vector<float>(kMaxStraightPath * 3);

    // Needs an existing crowd and an index that add returned; neither is checked here.
    const dtCrowdAgent& agent(int index) const { return *crowd->getAgent(index); }

    std::unique_ptr<dtCrowd, CrowdDeleter> makeCrowd(int maxAgents) const {
        std::unique_ptr<dtCrowd, CrowdDeleter> c(dtAllocCrowd());
        if (!c || !c->init(maxAgents, maxAgentRadius, mesh.get())) return nullptr;
        // Fewer velocity samples than the default keep hundreds of agents cheap.
        dtObstacleAvoidanceParams oa = *c->getObstacleAvoidanceParams(0);
        // These settings give 2 rings of 5 directions plus the centre, 11 samples, over 2 passes:
        // at most 22 per agent and step.
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 2;
        c->setObstacleAvoidanceParams(0, &oa);
        c->getEditableFilter(kLandFilter)->setIncludeFlags(kNavWalkFlag);
        c->getEditableFilter(kSwimmerFilter)->setIncludeFlags(kNavWalkFlag | kNavSwimFlag);
        return c;
    }

    // A crowd twice the size, with every agent carried over where it stands.
    bool grow(std::vector<NavMeshAgent*>& agents) {
        int next = std::max(kFirstCrowdCapacity, capacity * 2);
        auto bigger = makeCrowd(next);
        if (!bigger) return false;
        for (NavMeshAgent* a : agents) {
            // The agent being added has no index yet. On the first growth no agent has one, so the
            // crowd that does not exist yet is never read.
            if (a->index_ < 0) continue;
            const dtCrowdAgent* old = crowd->getAgent(a->index_);
            int idx = bigger->addAgent(old->npos, &old->params);
            if (idx < 0) continue;
            dtVcopy(bigger->getEditableAgent(idx)->vel, old->vel);
            // Paths are not copied: the target is requested again and reads as Pending until the
            // new crowd has planned it.
            if (old->targetRef && (old->targetState == DT_CROWDAGENT_TARGET_VALID || pending(old->targetState)))
                bigger->requestMoveTarget(idx, old->targetRef, old->targetPos);
            a->index_ = idx;
        }
        // Only now may the old crowd go, since the loop reads its agents. Had makeCrowd failed, it
        // would still be in use.
        crowd = std::move(bigger);
        capacity = next;
        return true;
    }
};

NavCrowd::NavCrowd() : impl_(std::make_unique<Impl>()) {}
NavCrowd::~NavCrowd() = default;

// Expects dropMesh to have run, as a mesh left over would pass for one just loaded. With no
// geometry it returns without a mesh.
void NavCrowd::build(Scene& scene, const NavSettings& settings, Engine& engine, NavStats& stats) {
    Impl& m = *impl_;
    Log& log = engine.log();
    // Sizes the crowds that makeCrowd creates later: an agentRadius of 0.4 gives 1, and 0.6 gives
    // 1.2.
    m.maxAgentRadius = std::max(1.0f, settings.agentRadius * 2);
    NavGeometry geometry = gatherNavGeometry(scene);
    if (geometry.empty()) return;
    std::uint64_t key = navCacheKey(geometry, settings);
    const std::filesystem::path cacheDir = engine.cacheFolder();
    std::filesystem::path file;
    std::string error;
    // Without a cache folder the file path stays empty, which also skips the write further down.
    if (!cacheDir.empty()) {
        file = navCacheFile(cacheDir, key);
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
            m.mesh = loadNavMesh(file, key, error);
            if (m.mesh) {
                ++stats.cacheReads;
                log.info("navigation: read the mesh of scene '{}' from {}", scene.name(), file.string());
            } else {
                ++stats.cacheRejected;
                log.info("navigation: cache file {} is damaged ({}); rebuilding", file.string(), error);
            }
        }
    }

    if (!m.mesh) {
        auto begin = std::chrono::steady_clock::now();
        NavMeshPtr mesh = buildNavMesh(geometry, settings, error);
        if (!error.empty()) {
            log.info("navigation: scene '{}': {}", scene.name(), error);
            return;
        }
        ++stats.meshesBuilt;
        if (!mesh) {
            log.info("navigation: scene '{}' has no surface an agent can walk on", scene.name());
            return;
        }
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        int tiles = 0;
        // getMaxTiles counts slots, and a slot without a header is empty. The cast selects the
        // const getTile, as the other overload is private.
        for (int i = 0; i < mesh->getMaxTiles(); ++i)
            if (const dtMeshTile* t = static_cast<const dtNavMesh&>(*mesh).getTile(i); t && t->header) ++tiles;
        log.info("navigation: built the mesh of scene '{}' ({} tiles, {:.0f} ms)", scene.name(), tiles, ms);
        // A failed write costs only the cache entry; the mesh is still used.
        if (!file.empty() && !saveNavMesh(*mesh, key, file, error)) log.info("navigation: cannot write the mesh cache: {}", error);
        m.mesh = std::move(mesh);
    }

    m.query.reset(dtAllocNavMeshQuery());
    if (!m.query || dtStatusFailed(m.query->init(m.mesh.get(), kQueryNodes))) {
        // The mesh stays, so hasMesh remains true, but nearest then answers 0 and no agent can be
        // placed.
        m.query.reset();
        log.info("navigation: scene '{}': out of memory for mesh queries", scene.name());
    }
}

// The order matters: the crowd and the query hold pointers to the mesh.
void NavCrowd::dropMesh() {
    dropAgents();
    impl_->query.reset();
    impl_->mesh.reset();
}

bool NavCrowd::hasMesh() const { return impl_->mesh != nullptr; }

// Returns 0 when nothing lies in the box; out is meaningful only with a nonzero result. The filter
// matches the agent's crowd filter, so a land agent is not put on water.
NavPolyRef NavCrowd::nearest(vec3 point, vec3 halfExtents, bool swims, vec3& out) const {
    if (!impl_->query) return 0;
    dtQueryFilter filter;
    filter.setIncludeFlags(swims ? kNavWalkFlag | kNavSwimFlag : kNavWalkFlag);
    dtPolyRef ref = 0;
    if (dtStatusFailed(impl_->query->findNearestPoly(&point.x, &halfExtents.x, &filter, &ref, &out.x))) return 0;
    return ref;
}

// The 65th agent makes the crowd grow to 128, which can change the index of every agent in the
// list. Returns -1 when there is no room and growth fails.
int NavCrowd::add(vec3 at, const NavAgentParams& params, std::vector<NavMeshAgent*>& agents, const NavMeshAgent&, Log&) {
    Impl& m = *impl_;
    if ((!m.crowd || m.count >= m.capacity) && !m.grow(agents)) return -1;
    dtCrowdAgentParams p = detourParams(params);
    int idx = m.crowd->addAgent(&at.x, &p);
    if (idx >= 0) ++m.count;
    return idx;
}

void NavCrowd::remove(int index) {
    if (!impl_->crowd) return;
    impl_->crowd->removeAgent(index);
    --impl_->count;
}

// Leaves each agent's index_ as it was, so callers have to clear those themselves, as
// releaseAgents and rebuild do.
void NavCrowd::dropAgents() {
    impl_->crowd.reset();
    impl_->capacity = impl_->count = 0;
}

// Runs for each placed agent every step, so unchanged values are not sent. The fields not compared
// are constant or follow from the radius and the flags.
void NavCrowd::setParams(int index, const NavAgentParams& params) {
    dtCrowdAgentParams want = detourParams(params);
    const dtCrowdAgentParams& have = impl_->agent(index).params;
    if (want.maxSpeed != have.maxSpeed || want.maxAcceleration != have.maxAcceleration || want.radius != have.radius ||
        want.height != have.height || want.queryFilterType != have.queryFilterType || want.updateFlags != have.updateFlags)
        impl_->crowd->updateAgentParameters(index, &want);
}

bool NavCrowd::requestTarget(int index, NavPolyRef ref, vec3 at) {
    return impl_->crowd->requestMoveTarget(index, dtPolyRef(ref), &at.x);
}

void NavCrowd::resetTarget(int index) { impl_->crowd->resetMoveTarget(index); }

NavTarget NavCrowd::target(int index) const {
    unsigned char s = impl_->agent(index).targetState;
    if (s == DT_CROWDAGENT_TARGET_VALID) return NavTarget::Valid;
    if (pending(s)) return NavTarget::Pending;
    // Whatever is neither valid, pending nor empty counts as failed.
    return s == DT_CROWDAGENT_TARGET_NONE ? NavTarget::None : NavTarget::Failed;
}

NavPolyRef NavCrowd::targetRef(int index) const { return impl_->agent(index).targetRef; }
vec3 NavCrowd::position(int index) const { return toVec(impl_->agent(index).npos); }
vec3 NavCrowd::velocity(int index) const { return toVec(impl_->agent(index).vel); }
bool NavCrowd::onMesh(int index) const { return impl_->agent(index).state != DT_CROWDAGENT_STATE_INVALID; }

// Adds up the legs to the next few corners the crowd keeps: from (0,0,0) by (3,0,0) to (3,0,4) is
// 3 + 4 = 7. Returns false when those corners stop short of the target, so the distance covers
// only part of the way; remainingDistance then turns to pathDistance.
bool NavCrowd::cornerDistance(int index, float& distance) const {
    const dtCrowdAgent& ag = impl_->agent(index);
    distance = 0;
    if (ag.ncorners == 0) {
        // With no corners left the straight line to the target is the distance.
        distance = dtVdist(ag.npos, ag.corridor.getTarget());
        return true;
    }
    const float* prev = ag.npos;
    for (int i = 0; i < ag.ncorners; ++i) {
        distance += dtVdist(prev, &ag.cornerVerts[i * 3]);
        prev = &ag.cornerVerts[i * 3];
    }
    return (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
}

// Measures the whole corridor, at more cost than cornerDistance. It writes to the shared scratch
// buffer despite being const, so two calls must not overlap.
float NavCrowd::pathDistance(int index) const {
    Impl& m = *impl_;
    const dtCrowdAgent& ag = m.agent(index);
    int n = 0;
    if (!m.query || dtStatusFailed(m.query->findStraightPath(ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(),
                                                             ag.corridor.getPathCount(), m.straight.data(), nullptr, nullptr,
                                                             &n, kMaxStraightPath, 0)))
        return kInfinity;
    float d = 0;
    const float* prev = ag.npos;
    // The first point is the start of the path, so it adds next to nothing. A path with more than
    // 256 points is measured only that far.
    for (int i = 0; i < n; ++i) {
        d += dtVdist(prev, &m.straight[std::size_t(i) * 3]);
        prev = &m.straight[std::size_t(i) * 3];
    }
    return d;
}

// Detour steps every active agent itself, so the index list is not needed. There is no crowd until
// the first agent is added.
void NavCrowd::update(float dt, const std::vector<int>&) {
    if (impl_->crowd) impl_->crowd->update(dt, nullptr);
}

}  // namespace ws
