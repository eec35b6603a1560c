#include "engine/nav/navigation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <fmt/format.h>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/terrain.h"
#include "engine/nav/navmesh.h"

namespace ws {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Closer than this to the end of its path an agent has arrived (crowd steering eases in
// asymptotically and never quite reaches the point).
constexpr float kArriveTolerance = 0.05f;
// Off-mesh points are searched for in growing boxes; beyond the last one nothing is near.
constexpr float kSearchSteps[] = {1, 4, 16, 50};
constexpr int kFirstCrowdCapacity = 64;
constexpr unsigned char kLandFilter = 0, kSwimmerFilter = 1;  // crowd query filters
constexpr int kMaxStraightPath = 256;
constexpr int kQueryNodes = 2048;
// A new destination that moved less than this share of the way still to go keeps the path:
// chasers and fleers set one every step, and a small shift is not worth a new search.
constexpr float kReplanShare = 0.1f;

struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

bool pending(unsigned char state) {
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

// Distance along the agent's corners; true when the path's end is among them, so the sum is
// the whole remaining distance.
bool cornerDistance(const dtCrowdAgent& ag, float& distance) {
    distance = 0;
    if (ag.ncorners == 0) {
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

float wrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

}  // namespace

// The navigation state of one scene: its mesh (built while the scene loads), a query for
// point look-ups and the crowd that moves its agents.
struct NavSceneData : SceneData {
    NavSettings settings;
    NavMeshPtr mesh;
    bool built = false;  // a build or cache read has been done, successful or not
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    int capacity = 0;
    int inCrowd = 0;
    std::vector<NavMeshAgent*> agents;
    bool warnedNoMesh = false;
    std::vector<Ref<Terrain>> terrains;
    bool terrainsFound = false;
    // Scratch for full-path distances.
    std::vector<float> straight = std::vector<float>(kMaxStraightPath * 3);

    ~NavSceneData() override { releaseAgents(); }

    void releaseOne(NavMeshAgent& a);

    void releaseAgents() {
        for (NavMeshAgent* a : agents) {
            a->nav_ = nullptr;
            a->index_ = -1;
            a->listSlot_ = -1;
        }
        agents.clear();
        crowd.reset();
        inCrowd = 0;
        capacity = 0;
    }

    // The mesh point nearest `point`, searched in growing boxes up to `maxExtent` across.
    bool findNearest(vec3 point, float maxExtent, dtPolyRef& ref, vec3& out, bool swims = true) const {
        if (!query) return false;
        dtQueryFilter filter;
        filter.setIncludeFlags(swims ? kNavWalkFlag | kNavSwimFlag : kNavWalkFlag);
        for (float step : kSearchSteps) {
            float h = std::min(step, maxExtent);
            float extents[3] = {h, std::max(h, settings.agentHeight), h};
            ref = 0;
            // Detour picks among polygons whose bounds touch the box, so the point it gives may lie outside.
            if (dtStatusSucceed(query->findNearestPoly(&point.x, extents, &filter, &ref, &out.x)) && ref &&
                std::abs(out.x - point.x) <= h && std::abs(out.z - point.z) <= h && std::abs(out.y - point.y) <= extents[1])
                return true;
            if (h >= maxExtent) break;
        }
        ref = 0;
        return false;
    }

    // On a terrain the surface is known exactly, so agents stand on it rather than on the voxels.
    vec3 onGround(vec3 navPoint) const { return standOnTerrain(terrains, navPoint, settings); }

    static dtCrowdAgentParams paramsOf(const NavMeshAgent& a, float maxSpeed) {
        dtCrowdAgentParams p{};
        p.radius = std::max(0.05f, a.radius);
        p.height = std::max(0.1f, a.height);
        p.maxAcceleration = std::max(0.0f, a.acceleration);
        p.maxSpeed = std::max(0.0f, maxSpeed);
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.separationWeight = 2;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType = 0;
        p.queryFilterType = a.swims ? kSwimmerFilter : kLandFilter;
        return p;
    }

    std::unique_ptr<dtCrowd, CrowdDeleter> makeCrowd(int maxAgents) const {
        std::unique_ptr<dtCrowd, CrowdDeleter> c(dtAllocCrowd());
        if (!c || !c->init(maxAgents, std::max(1.0f, settings.agentRadius * 2), mesh.get())) return nullptr;
        // Fewer velocity samples than the default keep hundreds of agents cheap.
        dtObstacleAvoidanceParams oa = *c->getObstacleAvoidanceParams(0);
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
    bool grow() {
        int next = std::max(kFirstCrowdCapacity, capacity * 2);
        auto bigger = makeCrowd(next);
        if (!bigger) return false;
        for (NavMeshAgent* a : agents) {
            if (a->index_ < 0) continue;
            const dtCrowdAgent* old = crowd->getAgent(a->index_);
            int idx = bigger->addAgent(old->npos, &old->params);
            if (idx < 0) continue;
            dtVcopy(bigger->getEditableAgent(idx)->vel, old->vel);
            if (old->targetRef && (old->targetState == DT_CROWDAGENT_TARGET_VALID || pending(old->targetState)))
                bigger->requestMoveTarget(idx, old->targetRef, old->targetPos);
            a->index_ = idx;
        }
        crowd = std::move(bigger);
        capacity = next;
        return true;
    }

    // Puts the agent into the crowd at the mesh point nearest `position`.
    bool place(NavMeshAgent& a, vec3 position, Log& log) {
        if (!mesh) {
            if (!warnedNoMesh)
                log.info("navigation: '{}' has a NavMeshAgent but scene '{}' has no navigation mesh", a.object().path(),
                         a.scene().name());
            warnedNoMesh = true;
            return false;
        }
        dtPolyRef ref = 0;
        vec3 at;
        if (!findNearest(position, kSearchSteps[std::size(kSearchSteps) - 1], ref, at, a.swims)) {
            log.info("navigation: '{}' is too far from the navigation mesh to be placed on it", a.object().path());
            return false;
        }
        if ((!crowd || inCrowd >= capacity) && !grow()) return false;
        dtCrowdAgentParams params = paramsOf(a, a.isStopped ? 0 : a.speed);
        int idx = crowd->addAgent(&at.x, &params);
        if (idx < 0) return false;
        a.index_ = idx;
        ++inCrowd;
        a.transform().setPosition(onGround(at) + vec3(0, a.baseOffset, 0));
        return true;
    }

    void unplace(NavMeshAgent& a) {
        if (a.index_ >= 0 && crowd) {
            crowd->removeAgent(a.index_);
            --inCrowd;
        }
        a.index_ = -1;
    }

    // Full remaining distance when the path's end lies beyond the corners the crowd keeps.
    float pathDistance(const dtCrowdAgent& ag) {
        int n = 0;
        if (!query || dtStatusFailed(query->findStraightPath(ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(),
                                                             ag.corridor.getPathCount(), straight.data(), nullptr, nullptr,
                                                             &n, kMaxStraightPath, 0)))
            return kInfinity;
        float d = 0;
        const float* prev = ag.npos;
        for (int i = 0; i < n; ++i) {
            d += dtVdist(prev, &straight[std::size_t(i) * 3]);
            prev = &straight[std::size_t(i) * 3];
        }
        return d;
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
        .field("isStopped", &NavMeshAgent::isStopped)
        .field("swims", &NavMeshAgent::swims);
}

void NavMeshAgent::onEnable() {
    if (auto* nav = engine().subsystem<Navigation>()) nav->attach(*this);
}

void NavMeshAgent::onDisable() {
    if (nav_) nav_->releaseOne(*this);
}

void NavMeshAgent::onDestroy() {
    if (nav_) nav_->releaseOne(*this);
}

bool NavMeshAgent::setDestination(vec3 target) {
    if (!nav_ || index_ < 0 || !nav_->crowd) return false;
    if (hasDestination_) {
        const dtCrowdAgent* ag = nav_->crowd->getAgent(index_);
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID || pending(ag->targetState)) {
            vec3 moved = target - requested_;
            vec3 left = destination_ - toVec(ag->npos);
            if (glm::dot(moved, moved) <= kReplanShare * kReplanShare * glm::dot(left, left)) return true;
        }
    }
    dtPolyRef ref = 0;
    vec3 at;
    if (!nav_->findNearest(target, kSearchSteps[std::size(kSearchSteps) - 1], ref, at, swims)) return false;
    const dtCrowdAgent* ag = nav_->crowd->getAgent(index_);
    // The same point again (a chase standing still) keeps the path instead of planning anew.
    if (hasDestination_ && at == destination_ && ref == ag->targetRef &&
        (ag->targetState == DT_CROWDAGENT_TARGET_VALID || pending(ag->targetState)))
        return true;
    if (!nav_->crowd->requestMoveTarget(index_, ref, &at.x)) return false;
    requested_ = target;
    destination_ = at;
    hasDestination_ = true;
    arrivedRemaining_ = 0;
    return true;
}

bool NavMeshAgent::hasPath() const {
    if (!nav_ || index_ < 0 || !nav_->crowd) return false;
    unsigned char state = nav_->crowd->getAgent(index_)->targetState;
    return state == DT_CROWDAGENT_TARGET_VALID || (pending(state) && following_);
}

bool NavMeshAgent::pathPending() const {
    if (!nav_ || index_ < 0 || !nav_->crowd) return false;
    return pending(nav_->crowd->getAgent(index_)->targetState);
}

float NavMeshAgent::remainingDistance() const {
    if (!nav_ || index_ < 0 || !nav_->crowd) return kInfinity;
    const dtCrowdAgent& ag = *nav_->crowd->getAgent(index_);
    switch (ag.targetState) {
        case DT_CROWDAGENT_TARGET_NONE:
            return arrivedRemaining_;
        case DT_CROWDAGENT_TARGET_VALID: {
            float d = 0;
            return cornerDistance(ag, d) ? d : nav_->pathDistance(ag);
        }
        default:
            return kInfinity;
    }
}

vec3 NavMeshAgent::destination() const {
    if (hasDestination_) return nav_ ? nav_->onGround(destination_) : destination_;
    if (nav_ && index_ >= 0 && nav_->crowd) return nav_->onGround(toVec(nav_->crowd->getAgent(index_)->npos));
    return transform().position() - vec3(0, baseOffset, 0);
}

vec3 NavMeshAgent::velocity() const {
    if (!nav_ || index_ < 0 || !nav_->crowd) return vec3(0);
    return toVec(nav_->crowd->getAgent(index_)->vel);
}

void NavMeshAgent::resetPath() {
    if (nav_ && index_ >= 0 && nav_->crowd) nav_->crowd->resetMoveTarget(index_);
    hasDestination_ = false;
    following_ = false;
    arrivedRemaining_ = 0;
}

bool NavMeshAgent::warp(vec3 position) {
    if (!nav_ || !nav_->mesh) return false;
    dtPolyRef ref = 0;
    vec3 at;
    if (!nav_->findNearest(position - vec3(0, baseOffset, 0), kSearchSteps[std::size(kSearchSteps) - 1], ref, at, swims))
        return false;
    nav_->unplace(*this);
    resetPath();
    return nav_->place(*this, at, engine().log());
}

bool NavMeshAgent::isOnNavMesh() const {
    return nav_ && index_ >= 0 && nav_->crowd && nav_->crowd->getAgent(index_)->state != DT_CROWDAGENT_STATE_INVALID;
}

// ---------------------------------------------------------------- the subsystem

Navigation::Navigation(Engine& engine) : engine_(engine) {}
Navigation::~Navigation() = default;

void Navigation::buildInto(Scene& scene, NavSceneData& d) {
    Log& log = engine_.log();
    std::vector<std::string> problems;
    d.settings = readNavSettings(scene.settings, fmt::format("scene '{}'", scene.name()), problems);
    for (auto& p : problems) log.line("navigation: " + p);
    d.built = true;
    d.mesh.reset();
    d.query.reset();

    NavGeometry geometry = gatherNavGeometry(scene);
    if (geometry.empty()) return;
    std::uint64_t key = navCacheKey(geometry, d.settings);
    const auto& dataDir = engine_.config().dataDir;
    std::filesystem::path file;
    std::string error;
    if (!dataDir.empty()) {
        file = navCacheFile(dataDir, key);
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
            if (NavMeshPtr cached = loadNavMesh(file, key, error)) {
                ++stats_.cacheReads;
                log.info("navigation: read the mesh of scene '{}' from {}", scene.name(), file.string());
                d.mesh = std::move(cached);
                return;
            }
            ++stats_.cacheRejected;
            log.info("navigation: cache file {} is damaged ({}); rebuilding", file.string(), error);
        }
    }

    auto begin = std::chrono::steady_clock::now();
    NavMeshPtr mesh = buildNavMesh(geometry, d.settings, error);
    if (!error.empty()) {
        log.info("navigation: scene '{}': {}", scene.name(), error);
        return;
    }
    ++stats_.meshesBuilt;
    if (!mesh) {
        log.info("navigation: scene '{}' has no surface an agent can walk on", scene.name());
        return;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    int tiles = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i)
        if (const dtMeshTile* t = static_cast<const dtNavMesh&>(*mesh).getTile(i); t && t->header) ++tiles;
    log.info("navigation: built the mesh of scene '{}' ({} tiles, {:.0f} ms)", scene.name(), tiles, ms);
    if (!file.empty() && !saveNavMesh(*mesh, key, file, error)) log.info("navigation: cannot write the mesh cache: {}", error);
    d.mesh = std::move(mesh);
}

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
    if (d.mesh && !d.query) {
        d.query.reset(dtAllocNavMeshQuery());
        if (!d.query || dtStatusFailed(d.query->init(d.mesh.get(), kQueryNodes))) {
            d.query.reset();
            engine_.log().info("navigation: scene '{}': out of memory for mesh queries", scene.name());
        }
    }
}

void Navigation::prepareScene(Scene& staged) { buildInto(staged, staged.data<NavSceneData>()); }

void Navigation::sceneStarted(Scene& scene) { ensureMesh(scene, scene.data<NavSceneData>()); }

void Navigation::sceneEnding(Scene& scene) {
    if (auto* d = scene.findData<NavSceneData>()) d->releaseAgents();
}

void Navigation::attach(NavMeshAgent& agent) {
    if (agent.nav_) return;
    Scene& scene = agent.scene();
    NavSceneData& d = scene.data<NavSceneData>();
    ensureMesh(scene, d);
    agent.nav_ = &d;
    agent.listSlot_ = int(d.agents.size());
    d.agents.push_back(&agent);
    d.place(agent, agent.transform().position() - vec3(0, agent.baseOffset, 0), engine_.log());
}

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
        d.unplace(*a);
    }
    d.crowd.reset();
    d.capacity = d.inCrowd = 0;
    d.built = false;
    ensureMesh(scene, d);
    for (auto& [a, hadDestination] : carried) {
        a->following_ = false;
        if (d.place(*a, a->transform().position() - vec3(0, a->baseOffset, 0), engine_.log()) && hadDestination) {
            a->hasDestination_ = false;
            a->setDestination(a->destination_);
        }
    }
    return d.mesh != nullptr;
}

bool Navigation::hasNavMesh(const Scene& scene) const {
    auto* d = scene.findData<NavSceneData>();
    return d && d->mesh;
}

bool Navigation::samplePosition(const Scene& scene, vec3 point, float maxDistance, vec3& hit) const {
    auto* d = scene.findData<NavSceneData>();
    dtPolyRef ref = 0;
    if (!d || !d->findNearest(point, maxDistance, ref, hit)) return false;
    hit = d->onGround(hit);
    return true;
}

void Navigation::frameStep(float) {
    Scene* scene = engine_.scene();
    if (!scene) return;
    auto* d = scene->findData<NavSceneData>();
    if (!d || !d->crowd || d->inCrowd == 0) return;
    float dt = engine_.deltaTime();
    if (dt <= 0) return;
    dtCrowd& crowd = *d->crowd;

    // Field changes apply from this step; braking lowers the top speed toward the stop.
    for (NavMeshAgent* a : d->agents) {
        if (a->index_ < 0) continue;
        const dtCrowdAgent& ag = *crowd.getAgent(a->index_);
        float top = a->isStopped ? 0 : std::max(0.0f, a->speed);
        float remaining = 0;
        if (a->autoBraking && ag.targetState == DT_CROWDAGENT_TARGET_VALID && cornerDistance(ag, remaining)) {
            float stopAt = std::max(0.0f, a->stoppingDistance - kArriveTolerance);
            top = std::min(top, std::sqrt(2 * std::max(0.0f, a->acceleration) * std::max(0.0f, remaining - stopAt)));
        }
        dtCrowdAgentParams want = NavSceneData::paramsOf(*a, top);
        const dtCrowdAgentParams& have = ag.params;
        if (want.maxSpeed != have.maxSpeed || want.maxAcceleration != have.maxAcceleration || want.radius != have.radius ||
            want.height != have.height)
            crowd.updateAgentParameters(a->index_, &want);
    }

    crowd.update(dt, nullptr);

    for (NavMeshAgent* a : d->agents) {
        if (a->index_ < 0) continue;
        const dtCrowdAgent& ag = *crowd.getAgent(a->index_);
        if (ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
            a->following_ = true;
            float remaining = 0;
            if (cornerDistance(ag, remaining) && remaining <= std::max(a->stoppingDistance, kArriveTolerance)) {
                a->arrivedRemaining_ = remaining;
                a->following_ = false;
                crowd.resetMoveTarget(a->index_);
            }
        } else if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
            a->following_ = false;
        }

        Transform& t = a->transform();
        t.setPosition(d->onGround(toVec(ag.npos)) + vec3(0, a->baseOffset, 0));
        vec3 flat(ag.vel[0], 0, ag.vel[2]);
        if (glm::dot(flat, flat) > 1e-4f) {
            vec3 f = t.forward();
            float current = glm::degrees(std::atan2(f.x, f.z));
            float target = glm::degrees(std::atan2(flat.x, flat.z));
            float step = std::max(0.0f, a->angularSpeed) * dt;
            float yaw = current + std::clamp(wrapDegrees(target - current), -step, step);
            t.setRotation(glm::angleAxis(glm::radians(yaw), vec3(0, 1, 0)));
        }
    }
}

void installNavigation(Engine& engine) {
    engine.registry().add<NavMeshAgent>("NavMeshAgent");
    engine.addSubsystem(std::make_unique<Navigation>(engine));
}

}  // namespace ws
