/*
 * Polls health every frame and swaps a dead animal for its carcass; the slider is only filled once
 * at the start, so later changes to health do not reach it from here.
 */
#include "hunter/health.h"

#include "engine/core/engine.h"

namespace ws {

namespace {
constexpr EnemyScriptRow kEnemyScripts[] = {{"EnemyScript"}, {"EnemyScriptLvl5"}, {"RhinoDeathScript"}};
}

void EnemyScript::describe(Describe<EnemyScript>& d) {
    d.field("Deadbody", &EnemyScript::Deadbody).field("health", &EnemyScript::health).field("slider", &EnemyScript::slider);
}

void EnemyScript::start() {
    if (!slider) return;
    slider->maxValue = health;
    slider->setValue(health);
}

void EnemyScript::update() {
    if (health <= 0) Dead();
}

void EnemyScript::Dead() {
    // Health stays at or below zero, so another call before the removal happens would leave a
    // second carcass.
    if (object().pendingDestroy()) return;
    if (Deadbody) scene().instantiate(*Deadbody, transform().position(), transform().rotation());
    scene().destroy(object());
}

void OffWhenEnemyDead::describe(Describe<OffWhenEnemyDead>& d) { d.field("enemy", &OffWhenEnemyDead::enemy); }

void OffWhenEnemyDead::update() {
    // An enemy that was never assigned also reads as gone, so the object is then removed on its
    // first update.
    if (!enemy) scene().destroy(object());
}

void registerHealth(Registry& registry) {
    registry.addFamily<EnemyScript, EnemyScriptRow>("EnemyScript", kEnemyScripts);
    registry.add<OffWhenEnemyDead>("OffWhenEnemyDead");
}

}  // namespace ws
