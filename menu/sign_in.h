// Game-services sign-in at the menu's creation: one component through the social layer,
// reporting to the developer log, one through the package itself, reporting on a label.
// Nothing in the game depends on the outcome.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Registry;

class PlayService : public Component {
public:
    void awake() override;
};

class PlayGameServices : public Component {
public:
    Ref<Text> debugtext;
    static void describe(Describe<PlayGameServices>& d);
    void awake() override;

private:
    void Initialize();
    void PlayerSignIn();
};

// The footer's "Signed in as NAME": the local game-services profile's name, once signed in.
class SignedInPlayer : public Component {
public:
    Ref<Text> label;
    static void describe(Describe<SignedInPlayer>& d);
    void update() override;

private:
    std::string shown_;
};

void registerSignIn(Registry& registry);

}  // namespace ws
