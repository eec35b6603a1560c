// Game-services accounts: the interface the sign-in components call, shaped like a phone
// platform's game-services package, and the local service this build ships. The local
// service "signs in" a player profile kept in the data folder: no account, no network, no
// secrets. A platform port installs its own GameServices before the first scene starts.
//
// Answers never arrive inside the call that asked: they are delivered on the game thread in
// a later frame, as a real package's would be.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

namespace ws {

// How far a sign-in may go to get the player in.
enum class SignInInteractivity { NoPrompt = 0, CanPromptAlways = 1, CanPromptOnce = 2 };

enum class SignInStatus {
    Success = 0,
    UiSignInRequired = 1,
    DeveloperError = 2,
    NetworkError = 3,
    InternalError = 4,
    Canceled = 5,
    AlreadyInProgress = 6,
    Failed = 7,
    NotAuthenticated = 8,
};
std::string_view signInStatusName(SignInStatus status);

struct ClientConfiguration {
    bool requestServerAuthCode = false;
    bool forceRefresh = false;
};

class ClientConfigurationBuilder {
public:
    ClientConfigurationBuilder& requestServerAuthCode(bool forceRefresh);
    ClientConfiguration build() const { return config_; }

private:
    ClientConfiguration config_;
};

class GameServices : public Subsystem {
public:
    using SocialAnswer = std::function<void(bool success, std::string_view error)>;
    using SignInAnswer = std::function<void(SignInStatus status)>;

    const char* name() const override { return "game services"; }

    // Precedes every other call.
    virtual void initializeInstance(const ClientConfiguration& config) = 0;
    virtual void setDebugLogEnabled(bool enabled) = 0;
    // Makes this the engine's social platform; follows initialisation.
    virtual void activate() = 0;
    // The social layer's sign-in of the local user, through the active platform.
    virtual void authenticateLocalUser(SocialAnswer answer) = 0;
    // The package's own sign-in.
    virtual void authenticate(SignInInteractivity mode, SignInAnswer answer) = 0;

    // Delivers the answers queued before this frame.
    void frameStep(float dt) override;

protected:
    void answerLater(std::function<void()> answer) { answers_.push_back(std::move(answer)); }

private:
    std::vector<std::function<void()>> answers_, delivering_;
};

// Signs in the player profile `<data folder>/player_profile.json`, creating it at the first
// sign-in that may prompt.
class LocalGameServices : public GameServices {
public:
    explicit LocalGameServices(Engine& engine);

    void initializeInstance(const ClientConfiguration& config) override;
    void setDebugLogEnabled(bool enabled) override { debugLog_ = enabled; }
    void activate() override;
    void authenticateLocalUser(SocialAnswer answer) override;
    void authenticate(SignInInteractivity mode, SignInAnswer answer) override;

    bool signedIn() const { return signedIn_; }
    const std::string& playerName() const { return playerName_; }
    const std::string& playerId() const { return playerId_; }
    // A fresh one-time code after each sign-in when the configuration asked for one.
    const std::string& serverAuthCode() const { return serverAuthCode_; }
    std::filesystem::path profileFile() const;

    static constexpr std::string_view kLogPrefix = "GameServices: ";

private:
    struct Outcome {
        SignInStatus status;
        std::string error;
    };
    Outcome signIn(SignInInteractivity mode);
    Outcome readProfile(const std::filesystem::path& file);
    Outcome createProfile(const std::filesystem::path& file);
    void debug(std::string_view line);

    Engine& engine_;
    ClientConfiguration config_;
    bool initialized_ = false;
    bool active_ = false;
    bool debugLog_ = false;
    bool prompted_ = false;
    bool signedIn_ = false;
    std::string playerName_, playerId_, serverAuthCode_;
};

// The engine's game services: the installed one, else the local service (added on first use).
GameServices& gameServices(Engine& engine);
// Installs `services` unless the engine already has one; false when it had.
bool installGameServices(Engine& engine, std::unique_ptr<GameServices> services);

}  // namespace ws
