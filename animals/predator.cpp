/*
 * Drives the predators' chase and the ending of a level by their touch. Each fixed step compares
 * the distance to the hunter with the predator's range and steers the navigation agent at him. A
 * touch first claims the hunt as lost, then slows the clock and starts two sequences: one shows
 * the scratches, the other loads the game-over scene. The count of pending attacks links that
 * second sequence to the clean-up, which gives the claim and the clock back if the predator goes
 * before the load.
 */
#include "animals/predator.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "flow/hunt_outcome.h"
#include "progress/levels.h"

namespace ws {

namespace {

using F = PredatorField;

// After the fields come the chase, idle and attack clips, the wait before the scratches, the level
// id and the bear ending. FollowScriptBear thus chases with "run", idles with "4LegsRoar" and
// waits 0.2. Components keep a reference to their row, so the table must outlive them.
constexpr FollowScriptRow kPredators[] = {
    {"FollowScript",
     {{{F::ChaseSound, "RhinoChase"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AfroMusic, "AfroMusic"}, {F::AttackSound, "RhinoAttackdSound"}}},
     "run", "idleEat", "", 0.3f, "3", false},
    {"FollowScriptBear",
     {{{F::ChaseSound, "BearChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AfroMusic, "AfroMusic"}, {F::AttackSound, "BearAttackdSound"}}},
     "run", "4LegsRoar", "run", 0.2f, "7", true},
    {"FollowScriptBear2",
     {{{F::ChaseSound, "BearChaseSound1"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AfroMusic, "AfroMusic"}, {F::AttackSound, "BearAttackdSound"}}},
     "run", "4LegsRoar", "2LegsGetHit", 0.2f, "7", true},
    {"FollowScriptElephant",
     {{{F::ChaseSound, "ElephantChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "ElephantAttackdSound"}}},
     "amble", "idleLookAround", "amble", 0.2f, "8", false},
    {"FollowScriptElephantLC1",
     {{{F::ChaseSound, "ElephantChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::AttackSound, "ElephantAttackdSound"}}},
     "amble", "idleLookAround", "amble", 0.2f, "C1", false},
    {"FollowScriptFoxLC1",
     {{{F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"}, {F::AttackSound, "FoxAttackdSound"},
       {F::Background, "BGSound"}}},
     "run", "idle1", "run", 0.2f, "C1", false},
    {"FollowScriptLC1",
     {{{F::ChaseSound, "RhinoChase"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::AttackSound, "RhinoAttackdSound"}}},
     "run", "idleEat", "", 0.3f, "C1", false},
    {"FollowScriptLion",
     {{{F::ChaseSound, "LionChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "LionAttackdSound"}}},
     "run", "idle", "jumpAttack", 0.2f, "8", false},
    {"FollowScriptLionLvl6",
     {{{F::ChaseSound, "LionChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "LionAttackdSound"}}},
     "run", "idle", "jumpAttack", 0.2f, "6", false},
    {"FollowScriptLvl10",
     {{{F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"}, {F::Background, "BackgrndSounds"},
       {F::AttackSound, "crocAttackdSound"}}},
     "run", "idleStand", "biteHigh", 0.2f, "10", false},
    {"FollowScriptLvl10C2",
     {{{F::ChaseSound, "crocChaseSound2"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "crocAttackdSound"}}},
     "run", "idleStand", "biteHigh", 0.2f, "10", false},
    {"FollowScriptLvl10C3",
     {{{F::ChaseSound, "crocChaseSound3"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "crocAttackdSound"}}},
     "run", "idleStand", "biteHigh", 0.2f, "10", false},
    {"FollowScriptLvl10C4",
     {{{F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"}, {F::Background, "BackgrndSounds"},
       {F::AttackSound, "crocAttackdSound"}}},
     "run", "idleStand", "biteHigh", 0.2f, "10", false},
    {"FollowScriptWolf",
     {{{F::ChaseSound, "WolfChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "WolfAttackdSound"}}},
     "run", "idleLookAround", "runBite", 0.2f, "9", false},
    {"FollowScriptWolf2",
     {{{F::ChaseSound, "WolfChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "WolfAttackdSound"}}},
     "run", "idleLookAround", "runBite", 0.2f, "9", false},
    {"FollowScriptWolf3",
     {{{F::ChaseSound, "WolfChaseSound3"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "WolfAttackdSound"}}},
     "run", "idleLookAround", "runBite", 0.2f, "9", false},
    // Levels 11 to 15: one member each, for whichever predator the level puts there.
    {"FollowScriptL11",
     {{{F::ChaseSound, "ChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "AttackdSound"}}},
     "run", "idleLookAround", "jumpAttack", 0.2f, "11", false},
    {"FollowScriptL12",
     {{{F::ChaseSound, "ChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "AttackdSound"}}},
     "run", "idleLookAround", "jumpAttack", 0.2f, "12", false},
    {"FollowScriptL13",
     {{{F::ChaseSound, "ChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "AttackdSound"}}},
     "run", "idleLookAround", "jumpAttack", 0.2f, "13", false},
    {"FollowScriptL14",
     {{{F::ChaseSound, "ChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "AttackdSound"}}},
     "run", "idleLookAround", "jumpAttack", 0.2f, "14", false},
    {"FollowScriptL15",
     {{{F::ChaseSound, "ChaseSound"}, {F::ScratchImage, "AttckdScratchImage"}, {F::Scream, "PlayerScream"},
       {F::Background, "BackgrndSounds"}, {F::AttackSound, "AttackdSound"}}},
     "run", "idleLookAround", "jumpAttack", 0.2f, "15", false},
};

}  // namespace

void FollowScript::describe(Describe<FollowScript>& d, const FollowScriptRow& row) {
    d.field("Player", &FollowScript::Player)
        .field("_agent", &FollowScript::_agent)
        .field("EnemyDistRun", &FollowScript::EnemyDistRun)
        .field("anim", &FollowScript::anim);
    // Rows with fewer than six fields are filled up with None, which is zero, so the loop stops
    // there: FollowScriptElephant names five and ends at the sixth. The scratch image is a game
    // object and has its own member; the other roles index the sound array by their enum value.
    for (const auto& [role, name] : row.fields) {
        if (role == PredatorField::None) break;
        if (role == PredatorField::ScratchImage) d.field(std::string(name), &FollowScript::AttckdScratchImage);
        else d.arrayItem(std::string(name), &FollowScript::sounds_, std::size_t(role));
    }
    d.loads(level(row.level).gameOver);
}

std::string_view FollowScript::gameOverScene() const { return level(row_.level).gameOver; }

AudioSource* FollowScript::sound(PredatorField role) const { return sounds_[std::size_t(role)].get(); }

// Both references are taken from the predator's own object, replacing what the fields held before.
void FollowScript::start() {
    anim = object().getComponent<Animation>();
    _agent = object().getComponent<NavMeshAgent>();
}

void FollowScript::play(std::string_view clip) {
    if (Animation* a = anim.get()) a->play(clip);
}

void FollowScript::fixedUpdate() {
    NavMeshAgent* agent = _agent.get();
    if (GameObject* hunter = Player.get()) {
        const vec3 toMe = transform().position() - hunter->transform.position();
        // Squared distances save a square root: with the default range of 25 the limit is 625, so
        // a hunter 20 m off (400) is chased.
        const float s = glm::dot(toMe, toMe);
        const float range2 = EnemyDistRun * EnemyDistRun;
        if (s < range2) {
            play(row_.chaseClip);
            // Set again in each step, so the chase follows a moving hunter. Nothing clears it when
            // he gets out of range: the agent keeps its last destination.
            if (agent) agent->setDestination(hunter->transform.position());
        } else if (s > range2) {
            // Restarting it every step would only ever sound its first 20 ms.
            AudioSource* chase = sound(PredatorField::ChaseSound);
            if (chase && !chase->isPlaying()) chase->play();
        }
    }
    // Comes after the chase branch, so a predator in range whose agent has no path is asked for
    // the idle clip last.
    if (!agent || !agent->hasPath()) play(row_.idleClip);
}

void FollowScript::onTriggerEnter(Collider&) {
    // A won level stays won: a touch after the kill target was reached changes nothing.
    if (!claimHuntOutcome(scene(), HuntOutcome::Lost)) return;
    if (AudioSource* s = sound(PredatorField::AttackSound)) s->play();
    // The two rows with an empty attack clip keep whatever clip is playing.
    if (!row_.attackClip.empty()) play(row_.attackClip);
    startSequence(Attacked());
    engine().setTimeScale(kSlowMotion);
    // Counted before the sequence starts, because that sequence takes the count down again.
    ++pending_;
    startSequence(PopgameOverPanel());
}

Sequence FollowScript::Attacked() {
    // The wait runs on the slowed clock: 0.2 at a time scale of 0.2 lasts one real second, 0.3 one
    // and a half.
    co_await wait(row_.attackedWait);
    if (GameObject* scratch = AttckdScratchImage.get()) scratch->setActive(true);
    if (AudioSource* s = sound(PredatorField::Scream)) s->play();
    if (AudioSource* s = sound(PredatorField::ChaseSound)) s->stop();
    if (AudioSource* s = sound(PredatorField::Background)) s->stop();
}

Sequence FollowScript::PopgameOverPanel() {
    co_await wait(kGameOverDelay);
    // Lowered before the load, so that if this predator is then destroyed with the old scene,
    // abandonAttacks finds nothing pending and leaves the outcome and the clock alone.
    --pending_;
    if (row_.bearEnding) {
        // The bear ending leaves the clock stopped at 0; the other branch restores 1 so that the
        // slow motion does not carry over into the next scene.
        engine().setTimeScale(0);
        if (AudioSource* s = sound(PredatorField::Scream)) s->stop();
        if (AudioSource* s = sound(PredatorField::AttackSound)) s->stop();
        engine().loadScene(gameOverScene());
        if (AudioSource* s = sound(PredatorField::AfroMusic)) s->play();
    } else {
        engine().setTimeScale(1);
        engine().loadScene(gameOverScene());
    }
}

// A predator killed or switched off in the slow motion of its touch takes its game-over
// with it; the slow motion it started must not outlive it.
void FollowScript::abandonAttacks() {
    // Also makes a second call harmless, as when onDisable is followed by onDestroy.
    if (pending_ == 0) return;
    pending_ = 0;
    if (!scene().running()) return;
    // Another active predator with a pending attack still needs both the lost outcome and the slow
    // motion, so they stay.
    for (FollowScript* other : scene().allComponentsOf<FollowScript>())
        if (other != this && other->pending_ > 0 && other->object().activeInHierarchy()) return;
    // No attack will end the level now: it is open again for a win or another touch.
    reopenHuntOutcome(scene(), HuntOutcome::Lost);
    // Resets the clock just when it still holds the touch's own value, so a pause at 0 is not
    // undone.
    if (engine().timeScale() == kSlowMotion) engine().setTimeScale(1);
}

void FollowScript::onDisable() {
    // Switching off this component alone, on an object that stays active, leaves the attack
    // pending.
    if (object().pendingDestroy() || !object().activeInHierarchy()) abandonAttacks();
}

void FollowScript::onDestroy() { abandonAttacks(); }

// Registers the one class as a family, with a member for each row of the table.
void registerPredators(Registry& registry) { registry.addFamily<FollowScript, FollowScriptRow>("FollowScript", kPredators); }

}  // namespace ws
