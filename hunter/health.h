// An animal's health: checked every frame; at zero or below the animal is replaced by a copy
// of its carcass template, whose kill registration then counts the kill.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;

struct EnemyScriptRow {
    std::string_view name;
};

// `EnemyScript` and its look-alikes `EnemyScriptLvl5` and `RhinoDeathScript`: same fields and
// behaviour, but shots damage only the one registered as "EnemyScript".
class EnemyScript : public Component {
public:
    explicit EnemyScript(const EnemyScriptRow&) {}
    static void describe(Describe<EnemyScript>& d);

    Ref<GameObject> Deadbody;
    float health = 15;
    Ref<Slider> slider;

    void start() override;
    void update() override;

private:
    void Dead();
};

// Removes its own object once the watched animal is gone.
class OffWhenEnemyDead : public Component {
public:
    static void describe(Describe<OffWhenEnemyDead>& d);
    Ref<GameObject> enemy;
    void update() override;
};

void registerHealth(class Registry& registry);

}  // namespace ws
