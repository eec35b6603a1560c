/*
 * Starts the game-services sign-in and shows its progress. Two components each set up the
 * services, activate them and then ask to authenticate, one reporting to the log and the other to
 * a text label. The answers arrive through callbacks, so these must not rely on the component that
 * asked. A third component polls the local services for a player name and shows it.
 */
#include "menu/sign_in.h"

#include <fmt/format.h>

#include <string>

#include "menu/game_services.h"
#include "engine/ui/catalogue.h"

namespace ws {

void PlayService::awake() {
    GameServices& services = gameServices(engine());
    services.initializeInstance(ClientConfigurationBuilder().build());
    services.setDebugLogEnabled(true);
    services.activate();
    // The answer comes in a later frame; the engine outlives the services that deliver it.
    Log& log = engine().log();
    services.authenticateLocalUser([&log](bool success, std::string_view error) {
        if (success) {
            log.line("Login Success");
        } else {
            log.line("Login Failed");
            log.line("Error:" + std::string(error));
        }
    });
}

void PlayGameServices::describe(Describe<PlayGameServices>& d) { d.field("debugtext", &PlayGameServices::debugtext); }

void PlayGameServices::awake() { Initialize(); }

void PlayGameServices::Initialize() {
    GameServices& services = gameServices(engine());
    services.initializeInstance(ClientConfigurationBuilder().requestServerAuthCode(false).build());
    services.activate();
    if (debugtext) debugtext->text = N_("PlayGames Initialized");
    // Asked for last, after the services are set up and active; the answer later replaces the text
    // set just above.
    PlayerSignIn();
}

void PlayGameServices::PlayerSignIn() {
    // The label may be gone with its scene by the time the answer arrives.
    gameServices(engine()).authenticate(SignInInteractivity::CanPromptOnce, [label = debugtext](SignInStatus status) {
        if (!label) return;
        // Every status other than Success gets the same message.
        label->text = status == SignInStatus::Success ? N_("Signed in successfully using playgames") : N_("Sign in not successful");
    });
}

void SignedInPlayer::describe(Describe<SignedInPlayer>& d) { d.field("label", &SignedInPlayer::label); }

void SignedInPlayer::update() {
    auto* services = engine().subsystem<LocalGameServices>();
    // Waits until there is a name, then writes the label only when that name differs from the one
    // shown. If the name becomes empty again, the old text stays.
    if (!label || !services || services->playerName().empty() || services->playerName() == shown_) return;
    shown_ = services->playerName();
    label->text = fmt::format(N_("Signed in as {}"), shown_);
}

void registerSignIn(Registry& registry) {
    registry.add<SignedInPlayer>("SignedInPlayer");
    registry.add<PlayService>("PlayService");
    registry.add<PlayGameServices>("PlayGameServices");
}

}  // namespace ws
