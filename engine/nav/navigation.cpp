// NavMeshAgent and Navigation over either backend's NavCrowd (navscene.h): the agent's rules
// (replanning, arrival, braking, turning toward its motion) are written once here.
#include "engine/nav/navigation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/world/terrain.h"
#include "engine/nav/navscene.h"
#include "engine/physics/physics.h"

namespace ws {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Closer than this to the end of its path an agent has arrived (crowd steering eases in
// asymptotically and never quite reaches the point).
constexpr float kArriveTolerance = 0.05f;
// Off-mesh points are searched for in growing boxes; beyond the last one nothing is near.
constexpr float kSearchSteps[] = {1, 4, 16, 50};
constexpr float kFarthestSearch = kSearchSteps[std::size(kSearchSteps) - 1];
// A new destination that moved less than this share of the way still to go keeps the path:
// chasers and fleers set one every step, and a small shift is not worth a new search.
constexpr float kReplanShare = 0.1f;
// Within this of the focus an agent steers in full detail whichever way the player looks;
// at the usual field of view an animal there is about 25 pixels long on a 720-line screen.
constexpr float kDetailRange = 40;
// An agent leaves full detail only this much farther out than it enters it: no flicker at the edge.
constexpr float kDetailHysteresis = 1.15f;

bool following(NavTarget t) { return t == NavTarget::Valid || t == NavTarget::Pending; }

float wrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

}  // namespace

NavAgentParams navAgentParams(const NavMeshAgent& a, float maxSpeed, bool detailed) {
    NavAgentParams p;
    p.radius = std::max(0.05f, a.radius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = std::max(0.0f, maxSpeed);
    p.swims = a.swims;
    p.detailed = detailed;
    return p;
}

// ---------------------------------------------------------------- the scene's data

void NavSceneData::releaseAgents() {
    for (NavMeshAgent* a : agents) {
        if (a->index_ >= 0) crowd.remove(a->index_);
        a->nav_ = nullptr;
        a->index_ = -1;
        a->listSlot_ = -1;
    }
    agents.clear();
    crowd.dropAgents();
    inCrowd = 0;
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

bool NavSceneData::findNearest(vec3 point, float maxExtent, NavPolyRef& ref, vec3& out, bool swims) const {
    for (float step : kSearchSteps) {
        float h = std::min(step, maxExtent);
        vec3 extents(h, std::max(h, settings.agentHeight), h);
        // Detour picks among polygons whose bounds touch the box, so the point it gives may lie outside.
        ref = crowd.nearest(point, extents, swims, out);
        if (ref && std::abs(out.x - point.x) <= h && std::abs(out.z - point.z) <= h && std::abs(out.y - point.y) <= extents.y)
            return true;
        if (h >= maxExtent) break;
    }
    ref = 0;
    return false;
}

// On a terrain the surface is known exactly, so agents stand on it rather than on the voxels.
vec3 NavSceneData::onGround(vec3 navPoint) const { return standOnTerrain(terrains, navPoint, settings); }

bool NavSceneData::place(NavMeshAgent& a, vec3 position, Log& log) {
    if (!crowd.hasMesh()) {
        if (!warnedNoMesh)
            log.info("navigation: '{}' has a NavMeshAgent but scene '{}' has no navigation mesh", a.object().path(),
                     a.scene().name());
        warnedNoMesh = true;
        return false;
    }
    NavPolyRef ref = 0;
    vec3 at;
    if (!findNearest(position, kFarthestSearch, ref, at, a.swims)) {
        log.info("navigation: '{}' is too far from the navigation mesh to be placed on it", a.object().path());
        return false;
    }
    int idx = crowd.add(at, navAgentParams(a, a.isStopped ? 0 : a.speed * a.speedShare, a.detailed_), agents, a, log);
    if (idx < 0) return false;
    a.index_ = idx;
    ++inCrowd;
    a.transform().setPosition(onGround(at) + vec3(0, a.baseOffset, 0));
    return true;
}

void NavSceneData::unplace(NavMeshAgent& a) {
    if (a.index_ >= 0) {
        crowd.remove(a.index_);
        --inCrowd;
    }
    a.index_ = -1;
}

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
    if (!nav_ || index_ < 0) return false;
    const NavCrowd& crowd = nav_->crowd;
    const NavTarget state = crowd.target(index_);
    // Measured to the point asked for, not to where it met the mesh: an animal that fled to
    // the edge of the level is close to its mesh point but far from what it runs from.
    if (hasDestination_ && (following(state) || state == NavTarget::None)) {
        vec3 moved = target - requested_;
        vec3 left = requested_ - crowd.position(index_);
        if (glm::dot(moved, moved) <= kReplanShare * kReplanShare * glm::dot(left, left)) return true;
    }
    // Likewise a point next to one that had no mesh near it: a flight toward the far side of
    // the level's edge asks again every step.
    if (hasUnreachable_) {
        vec3 moved = target - unreachable_;
        vec3 left = unreachable_ - crowd.position(index_);
        if (glm::dot(moved, moved) <= kReplanShare * kReplanShare * glm::dot(left, left)) return false;
    }
    NavPolyRef ref = 0;
    vec3 at;
    if (!nav_->findNearest(target, kFarthestSearch, ref, at, swims)) {
        unreachable_ = target;
        hasUnreachable_ = true;
        return false;
    }
    hasUnreachable_ = false;
    // The same point again (a chase standing still) keeps the path instead of planning anew.
    if (hasDestination_ && at == destination_ && ref == crowd.targetRef(index_) && following(state)) return true;
    if (!nav_->crowd.requestTarget(index_, ref, at)) return false;
    requested_ = target;
    destination_ = at;
    hasDestination_ = true;
    arrivedRemaining_ = 0;
    return true;
}

bool NavMeshAgent::hasPath() const {
    if (!nav_ || index_ < 0) return false;
    NavTarget t = nav_->crowd.target(index_);
    return t == NavTarget::Valid || (t == NavTarget::Pending && following_);
}

bool NavMeshAgent::pathPending() const { return nav_ && index_ >= 0 && nav_->crowd.target(index_) == NavTarget::Pending; }

float NavMeshAgent::remainingDistance() const {
    if (!nav_ || index_ < 0) return kInfinity;
    switch (nav_->crowd.target(index_)) {
        case NavTarget::None:
            return arrivedRemaining_;
        case NavTarget::Valid: {
            float d = 0;
            return nav_->crowd.cornerDistance(index_, d) ? d : nav_->crowd.pathDistance(index_);
        }
        default:
            return kInfinity;
    }
}

vec3 NavMeshAgent::destination() const {
    if (hasDestination_) return nav_ ? nav_->onGround(destination_) : destination_;
    if (nav_ && index_ >= 0) return nav_->onGround(nav_->crowd.position(index_));
    return transform().position() - vec3(0, baseOffset, 0);
}

vec3 NavMeshAgent::velocity() const {
    if (!nav_ || index_ < 0) return vec3(0);
    return nav_->crowd.velocity(index_);
}

void NavMeshAgent::resetPath() {
    if (nav_ && index_ >= 0) nav_->crowd.resetTarget(index_);
    hasDestination_ = false;
    following_ = false;
    arrivedRemaining_ = 0;
}

bool NavMeshAgent::warp(vec3 position) {
    if (!nav_ || !nav_->crowd.hasMesh()) return false;
    NavPolyRef ref = 0;
    vec3 at;
    if (!nav_->findNearest(position - vec3(0, baseOffset, 0), kFarthestSearch, ref, at, swims)) return false;
    nav_->unplace(*this);
    resetPath();
    return nav_->place(*this, at, engine().log());
}

bool NavMeshAgent::isOnNavMesh() const { return nav_ && index_ >= 0 && nav_->crowd.onMesh(index_); }

// ---------------------------------------------------------------- the subsystem

Navigation::Navigation(Engine& engine) : engine_(engine) {}
Navigation::~Navigation() = default;

void Navigation::checkSceneSettings(const nlohmann::json& settings, std::vector<SettingsProblem>& problems) {
    std::vector<std::string> found;
    readNavSettings(settings, "", found);
    for (std::string& f : found) problems.push_back({"navigation", std::move(f)});
}

void Navigation::readSettings(const Scene& scene, NavSceneData& d) {
    if (d.settingsRead) return;
    std::vector<std::string> problems;
    d.settings = readNavSettings(scene.settings, fmt::format("scene '{}'", scene.name()), problems);
    for (auto& p : problems) engine_.log().line("navigation: " + p);
    d.settingsRead = true;
}

void Navigation::buildInto(Scene& scene, NavSceneData& d) {
    readSettings(scene, d);
    d.built = true;
    d.crowd.dropMesh();
    d.crowd.build(scene, d.settings, engine_, stats_);
}

void Navigation::ensureMesh(Scene& scene, NavSceneData& d) {
    if (!d.built) {
        buildInto(scene, d);
        d.terrainsFound = false;
    }
    if (!d.terrainsFound) {
        d.terrains.clear();
        for (Terrain* t : scene.allComponentsOf<Terrain>()) d.terrains.emplace_back(t);
        d.terrainsFound = true;
    }
}

namespace {

// A scene without agents (the main menu's world) is not kept waiting for a mesh nothing walks:
// it is built the first time an agent or a query asks for it.
bool hasAgents(const Scene& scene) { return !scene.allComponentsOf<NavMeshAgent>().empty(); }

}  // namespace

void Navigation::prepareScene(Scene& staged) {
    NavSceneData& d = staged.data<NavSceneData>();
    readSettings(staged, d);  // what is wrong with them is said as the scene loads, built or not
    if (hasAgents(staged)) buildInto(staged, d);
}

void Navigation::sceneStarted(Scene& scene) {
    NavSceneData& d = scene.data<NavSceneData>();
    readSettings(scene, d);
    if (hasAgents(scene)) ensureMesh(scene, d);
}

// The queries build a mesh left for later: what they answer does not depend on when.
NavSceneData& Navigation::builtData(const Scene& scene) const {
    Scene& s = const_cast<Scene&>(scene);
    NavSceneData& d = s.data<NavSceneData>();
    if (!d.built) const_cast<Navigation*>(this)->ensureMesh(s, d);
    return d;
}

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
    d.crowd.dropAgents();
    d.inCrowd = 0;
    d.built = false;
    ensureMesh(scene, d);
    for (auto& [a, hadDestination] : carried) {
        a->following_ = false;
        a->hasUnreachable_ = false;  // the new mesh may reach it
        if (d.place(*a, a->transform().position() - vec3(0, a->baseOffset, 0), engine_.log()) && hadDestination) {
            a->hasDestination_ = false;
            a->setDestination(a->destination_);
        }
    }
    return d.crowd.hasMesh();
}

bool Navigation::hasNavMesh(const Scene& scene) const { return builtData(scene).crowd.hasMesh(); }

bool Navigation::samplePosition(const Scene& scene, vec3 point, float maxDistance, vec3& hit) const {
    NavSceneData* d = &builtData(scene);
    NavPolyRef ref = 0;
    if (!d->findNearest(point, maxDistance, ref, hit)) return false;
    hit = d->onGround(hit);
    return true;
}

void Navigation::addFocus(const NavFocus& view) {
    if (focusCount_ >= kMaxFocus) return;
    // The cone with a margin for an agent's own size and a quick turn, wider for one leaving.
    auto cone = [&](float reach) { return std::cos(glm::radians(std::min(180.0f, view.halfViewDegrees * reach + 10.0f))); };
    focus_[std::size_t(focusCount_++)] = {view, cone(1.0f), cone(kDetailHysteresis)};
}

bool Navigation::wantsDetail(const NavMeshAgent& a, vec3 at) const {
    if (focusCount_ == 0) return true;
    const float reach = a.detailed_ ? kDetailHysteresis : 1.0f;
    const float near = kDetailRange * reach;
    for (int i = 0; i < focusCount_; ++i) {
        const View& view = focus_[std::size_t(i)];
        const vec3 to = at - view.focus.eye;
        const float d2 = glm::dot(to, to);
        if (d2 <= near * near) return true;
        const float far = near * std::max(1.0f, view.focus.magnification);
        if (d2 > far * far) continue;
        const float cone = a.detailed_ ? view.cosLeave : view.cosEnter;
        if (glm::dot(to, view.focus.forward) >= cone * std::sqrt(d2)) return true;
    }
    return false;
}

void Navigation::frameStep(float) {
    Scene* scene = engine_.scene();
    if (!scene) return;
    auto* d = scene->findData<NavSceneData>();
    if (!d || !d->crowd.hasMesh() || d->inCrowd == 0) return;
    float dt = engine_.deltaTime();
    if (dt <= 0) return;
    NavCrowd& crowd = d->crowd;

    // Field changes apply from this step; braking lowers the top speed toward the stop.
    d->indices.clear();
    for (NavMeshAgent* a : d->agents) {
        if (a->index_ < 0) continue;
        d->indices.push_back(a->index_);
        a->detailed_ = wantsDetail(*a, crowd.position(a->index_));
        float top = a->isStopped ? 0 : std::max(0.0f, a->speed * a->speedShare);
        float remaining = 0;
        if (a->autoBraking && crowd.target(a->index_) == NavTarget::Valid && crowd.cornerDistance(a->index_, remaining)) {
            float stopAt = std::max(0.0f, a->stoppingDistance - kArriveTolerance);
            top = std::min(top, std::sqrt(2 * std::max(0.0f, a->acceleration) * std::max(0.0f, remaining - stopAt)));
        }
        crowd.setParams(a->index_, navAgentParams(*a, top, a->detailed_));
    }

    crowd.update(dt, d->indices);

    for (NavMeshAgent* a : d->agents) {
        if (a->index_ < 0) continue;
        NavTarget target = crowd.target(a->index_);
        if (target == NavTarget::Valid) {
            a->following_ = true;
            float remaining = 0;
            if (crowd.cornerDistance(a->index_, remaining) && remaining <= std::max(a->stoppingDistance, kArriveTolerance)) {
                a->arrivedRemaining_ = remaining;
                a->following_ = false;
                crowd.resetTarget(a->index_);
            }
        } else if (target == NavTarget::Failed) {
            a->following_ = false;
        }

        Transform& t = a->transform();
        t.setPosition(d->onGround(crowd.position(a->index_)) + vec3(0, a->baseOffset, 0));
        vec3 v = crowd.velocity(a->index_);
        vec3 flat(v.x, 0, v.z);
        if (glm::dot(flat, flat) > 1e-4f) {
            vec3 f = t.forward();
            float current = glm::degrees(std::atan2(f.x, f.z));
            float heading = glm::degrees(std::atan2(flat.x, flat.z));
            float step = std::max(0.0f, a->angularSpeed) * dt;
            float yaw = current + std::clamp(wrapDegrees(heading - current), -step, step);
            t.setRotation(glm::angleAxis(glm::radians(yaw), vec3(0, 1, 0)));
        }
    }
}

Module navigationModule() {
    Module m;
    m.name = "navigation";
    m.needs = {physicsModule()};  // the walkable ground is baked from the colliders
    m.registerClasses = [](Registry& r) { r.add<NavMeshAgent>("NavMeshAgent"); };
    m.install = [](Engine& engine) { engine.addSubsystem(std::make_unique<Navigation>(engine)); };
    return m;
}

}  // namespace ws
