/*
 * Keeps a local player profile on disk and signs it in, answering callers through a queue. The
 * sign-in itself runs inside the asking call and sets the name, id and code there; only the answer
 * waits for frameStep. initializeInstance comes first and activate second: authenticateLocalUser
 * needs both, authenticate just the first. gameServices adds the local service when the engine has
 * none, so another service has to be installed before anyone asks for it.
 */
#include "menu/game_services.h"

#include "engine/content/json_reader.h"
#include "engine/platform/platform.h"
#include "engine/save/user_file.h"

#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace ws {

namespace {

constexpr std::string_view kProfileFileName = "player_profile.json";
constexpr std::string_view kDefaultPlayerName = "Hunter";

// Each digit is its own draw from 0 to 15, four bits, so the 16 digits of an id span 64 bits and
// the 32 of a server code 128.
std::string randomHex(int digits) {
    std::random_device device;
    std::uniform_int_distribution<int> nibble(0, 15);
    std::string out;
    for (int i = 0; i < digits; ++i) out += "0123456789abcdef"[nibble(device)];
    return out;
}

}  // namespace

std::string_view signInStatusName(SignInStatus status) {
    switch (status) {
        case SignInStatus::Success: return "success";
        case SignInStatus::UiSignInRequired: return "sign-in prompt required";
        case SignInStatus::DeveloperError: return "developer error";
        case SignInStatus::NetworkError: return "network error";
        case SignInStatus::InternalError: return "internal error";
        case SignInStatus::Canceled: return "cancelled";
        case SignInStatus::AlreadyInProgress: return "already in progress";
        case SignInStatus::Failed: return "failed";
        case SignInStatus::NotAuthenticated: return "not authenticated";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown status";
}

ClientConfigurationBuilder& ClientConfigurationBuilder::requestServerAuthCode(bool forceRefresh) {
    config_.requestServerAuthCode = true;
    config_.forceRefresh = forceRefresh;
    return *this;
}

void GameServices::frameStep(float) {
    // Answers may ask again; those wait for the next frame.
    delivering_.swap(answers_);
    // An answer that calls answerLater pushes onto answers_, not onto the vector being walked,
    // whose iterators a push could invalidate.
    for (auto& answer : delivering_) answer();
    delivering_.clear();
}

LocalGameServices::LocalGameServices(Engine& engine) : engine_(engine) {}

// Empty when the engine has no data folder; signIn reports that as Failed.
std::filesystem::path LocalGameServices::profileFile() const {
    const auto& dir = engine_.config().dataDir;
    return dir.empty() ? std::filesystem::path() : dir / kProfileFileName;
}

void LocalGameServices::debug(std::string_view line) {
    if (debugLog_) engine_.log().line(std::string(kLogPrefix) + std::string(line));
}

// A second call replaces the configuration but leaves a signed-in player signed in. The new
// settings are read at the next sign-in.
void LocalGameServices::initializeInstance(const ClientConfiguration& config) {
    config_ = config;
    initialized_ = true;
    debug(config.requestServerAuthCode ? "initialised, with a server authentication code" : "initialised");
}

// Refused before initialisation, and then authenticateLocalUser goes on answering false.
void LocalGameServices::activate() {
    if (!initialized_) {
        engine_.log().line(std::string(kLogPrefix) + "activate() before initializeInstance(): not activated");
        return;
    }
    active_ = true;
    debug("active as the social platform");
}

void LocalGameServices::authenticateLocalUser(SocialAnswer answer) {
    if (!active_) {
        answerLater([answer = std::move(answer)] { answer(false, "no social platform is active"); });
        return;
    }
    // This path may always prompt, so a missing profile is created here however often a prompt was
    // used before.
    Outcome outcome = signIn(SignInInteractivity::CanPromptAlways);
    // Joins status and detail, as in "failed: no data folder to keep the player profile in", and
    // stays empty on success.
    std::string error;
    if (outcome.status != SignInStatus::Success)
        error = std::string(signInStatusName(outcome.status)) + (outcome.error.empty() ? "" : ": " + outcome.error);
    const bool ok = outcome.status == SignInStatus::Success;
    // The closure owns the error text and the callback gets a view of it, so a callback that wants
    // the text after it returns must copy it.
    answerLater([answer = std::move(answer), ok, error = std::move(error)] { answer(ok, error); });
}

void LocalGameServices::authenticate(SignInInteractivity mode, SignInAnswer answer) {
    // The answer when initializeInstance has not run; no sign-in is tried then. Callers of this
    // path get the status alone, and the detail goes to the debug log.
    SignInStatus status = SignInStatus::DeveloperError;
    if (initialized_) status = signIn(mode).status;
    else engine_.log().line(std::string(kLogPrefix) + "authenticate() before initializeInstance()");
    answerLater([answer = std::move(answer), status] { answer(status); });
}

// The order of the cases matters: a signed-in player is never read again, a file already there is
// used whatever the mode, and the mode counts only when a profile would have to be created.
LocalGameServices::Outcome LocalGameServices::signIn(SignInInteractivity mode) {
    Outcome outcome{SignInStatus::Success, {}};
    const std::filesystem::path file = profileFile();
    std::error_code ec;
    if (signedIn_) {
        // Already in: nothing to ask again.
    } else if (file.empty()) {
        outcome = {SignInStatus::Failed, "no data folder to keep the player profile in"};
    } else if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        // symlink_status does not follow links, so a link whose target is gone also lands here and
        // is read, not taken for a missing profile.
        outcome = readProfile(file);
        // A damaged profile would fail every start: it is kept aside and a new one made.
        if (outcome.status == SignInStatus::InternalError && engine_.savesAllowed()) {
            std::string why;
            // An empty path means the file could not be moved. The read error then stands and no
            // new profile is written over the old one.
            const std::filesystem::path aside = moveAside(file, why);
            if (!aside.empty()) {
                engine_.log().warning("sign-in: {}; it is kept as {} and a new profile is made", outcome.error, aside.string());
                outcome = createProfile(file);
            }
        }
    } else if (mode == SignInInteractivity::NoPrompt || (mode == SignInInteractivity::CanPromptOnce && prompted_)) {
        outcome = {SignInStatus::UiSignInRequired, "no player profile yet, and this sign-in may not prompt"};
    } else {
        // Set before the attempt, so a creation that fails still uses up the single prompt of
        // CanPromptOnce.
        prompted_ = true;
        outcome = createProfile(file);
    }
    signedIn_ = outcome.status == SignInStatus::Success;
    if (signedIn_) {
        // Also reached by a player who was already in, so each successful call draws a new code,
        // or empties it when none is configured.
        serverAuthCode_ = config_.requestServerAuthCode ? randomHex(32) : "";
        debug(fmt::format("signed in local player '{}' ({})", playerName_, playerId_));
    } else {
        debug(fmt::format("sign-in {}: {}", signInStatusName(outcome.status), outcome.error));
    }
    return outcome;
}

// Every failure is an InternalError, the status on which signIn moves the file aside. The player's
// fields are set after the last check, so a bad profile changes neither. An empty name is
// accepted, an empty id is not.
LocalGameServices::Outcome LocalGameServices::readProfile(const std::filesystem::path& file) {
    std::string content, error;
    if (!readTextFile(file, content, error, kMaxUserFileBytes))
        return {SignInStatus::InternalError, fmt::format("player profile {} {}", file.string(), error)};
    JsonRead read = readJson(content);
    const nlohmann::json& profile = read.value;
    if (!read.ok || !profile.is_object())
        return {SignInStatus::InternalError, fmt::format("player profile {} is not a JSON object", file.string())};
    // Points into the parsed document, so the result is good only while `read` lives; null when
    // the key is absent or its value is not a string.
    auto text = [&](const char* key) -> const std::string* {
        auto it = profile.find(key);
        return it != profile.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const std::string* id = text("id");
    const std::string* name = text("name");
    if (!id || !name || id->empty())
        return {SignInStatus::InternalError, fmt::format("player profile {}: needs a text \"id\" and \"name\"", file.string())};
    playerId_ = *id;
    playerName_ = *name;
    return {SignInStatus::Success, {}};
}

// Does not look for an existing file; signIn calls it only when it found none or has moved the old
// one aside. If the write fails, the player's id and name stay as they were.
LocalGameServices::Outcome LocalGameServices::createProfile(const std::filesystem::path& file) {
    nlohmann::json profile = {{"id", "local-" + randomHex(16)}, {"name", kDefaultPlayerName}};
    // Written beside and renamed, so a crash never leaves half a profile; a game that may not
    // save keeps it for this run only.
    std::string error;
    if (engine_.savesAllowed() && !writeFileAtomically(file, profile.dump(2) + "\n", error))
        return {SignInStatus::Failed, fmt::format("cannot write player profile {}: {}", file.string(), error)};
    playerId_ = profile["id"].get<std::string>();
    playerName_ = profile["name"].get<std::string>();
    return {SignInStatus::Success, {}};
}

// The reference is to a service the engine owns. The first call settles which one is used for the
// rest of the run.
GameServices& gameServices(Engine& engine) {
    if (auto* services = engine.subsystem<GameServices>()) return *services;
    engine.addSubsystem(std::make_unique<LocalGameServices>(engine));
    return *engine.subsystem<GameServices>();
}

// Takes ownership either way: a service that is turned down is destroyed on return.
bool installGameServices(Engine& engine, std::unique_ptr<GameServices> services) {
    if (engine.subsystem<GameServices>()) return false;
    engine.addSubsystem(std::move(services));
    return true;
}

}  // namespace ws
