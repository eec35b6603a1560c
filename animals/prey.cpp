/*
 * Moves prey away from the hunter and switches gaits. Flee measures the distance to Player on each
 * physics step, sends its agent to a point on the far side of the animal and plays the idle clip
 * while there is no path. Gait plays one clip on Run and, for some rows, another on trigger entry.
 */
#include "animals/prey.h"

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"

namespace ws {

namespace {

constexpr FleeRow kFlee[] = {
    {"BoarFlee", "run", "idle1"},
    {"StagFlee", "run", "idle1"},
    {"EnemyFlee", "galop", "idleLookAround"},
};

// RunBoar, RunStag and RunwithoutNavmesh have a rest clip; the empty string in the other rows
// makes onTriggerEnter do nothing.
constexpr GaitRow kGaits[] = {
    {"RunBoar", "run", "idle1"},    {"RunElephant", "amble", ""}, {"RunLion", "run", ""},
    {"RunRhino", "run", ""},        {"RunStag", "run", "idle1"},  {"RunWolf", "run", ""},
    {"RunwithoutNavmesh", "galop", "idleLookAround"},
};

}  // namespace

void Flee::describe(Describe<Flee>& d) {
    d.field("Player", &Flee::Player)
        .field("_agent", &Flee::_agent)
        .field("EnemyDistRun", &Flee::EnemyDistRun)
        .field("anim", &Flee::anim)
        .field("Multiplier", &Flee::Multiplier);
}

void Flee::start() {
    anim = object().getComponent<Animation>();
    _agent = object().getComponent<NavMeshAgent>();
}

void Flee::play(std::string_view clip) {
    if (Animation* a = anim.get()) a->play(clip);
}

void Flee::fixedUpdate() {
    NavMeshAgent* agent = _agent.get();
    if (GameObject* hunter = Player.get()) {
        const vec3 me = transform().position();
        // Points from the hunter to the animal. With him at x = 0, the animal at x = 10 and
        // Multiplier 1, the goal is x = 20; with 2 it is 30. Worked out again on each step in
        // range, it keeps moving ahead.
        const vec3 away = me - hunter->transform.position();
        if (glm::dot(away, away) < EnemyDistRun * EnemyDistRun) {
            play(row_.fleeClip);
            // Off the mesh is fine: the agent heads for the nearest reachable point.
            if (agent) agent->setDestination(me + away * float(Multiplier));
        }
    }
    if (!agent || !agent->hasPath()) play(row_.idleClip);
}

void Gait::describe(Describe<Gait>& d) {
    d.field("myAnimationComponent", &Gait::myAnimationComponent);
    d.handler("Run", &Gait::Run);
}

// Looked up on every call: the scene may have replaced the clip player since the last one.
void Gait::play(std::string_view clip) {
    myAnimationComponent = object().getComponent<Animation>();
    if (Animation* a = myAnimationComponent.get()) a->play(clip);
}

void Gait::Run() { play(row_.gaitClip); }

void Gait::onTriggerEnter(Collider&) {
    if (!row_.restClip.empty()) play(row_.restClip);
}

void registerPrey(Registry& registry) {
    registry.addFamily<Flee, FleeRow>("Flee", kFlee);
    registry.addFamily<Gait, GaitRow>("Run", kGaits);
}

}  // namespace ws
