// Game-services sign-in (the local profile service and the outcome messages), the links and exit.
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "menu/game_services.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

// Both sign-in components sit on one object and share the engine's service. PlayGameServices
// writes its outcome into the Text of the object named by debugtext, while PlayService reports its
// outcome only in the log.
constexpr const char* kSignInMenu = R"({"objects": [
  {"name": "Status", "components": [{"class": "Text"}]},
  {"name": "Services", "components": [{"class": "PlayService"}, {"class": "PlayGameServices", "debugtext": "Status"}]}]})";

// Log lines written after `from`, leaving out the service's own debug lines.
std::vector<std::string> gameLines(World& w, std::size_t from) {
    std::vector<std::string> out;
    const auto& lines = w.engine().log().lines();
    // Callers take `from` as the log size just before the load, so lines written while the world
    // was set up are not counted.
    for (std::size_t i = from; i < lines.size(); ++i)
        if (!lines[i].starts_with(LocalGameServices::kLogPrefix)) out.push_back(lines[i]);
    return out;
}

// The service queues its answers and the next frame delivers them, so the same text is checked on
// both sides of a single frame.
TEST(SignIn, LocalProfileSignsInOnTheNextFrame) {
    World w;
    std::size_t before = w.engine().log().lines().size();
    w.load(kSignInMenu);
    EXPECT_EQ(w.get<Text>("Status").text, "PlayGames Initialized");  // until the service answers
    EXPECT_TRUE(gameLines(w, before).empty());
    w.frames(1);
    EXPECT_EQ(w.get<Text>("Status").text, "Signed in successfully using playgames");
    EXPECT_EQ(gameLines(w, before), std::vector<std::string>{"Login Success"});

    // gameServices returns the interface. The cast reaches the members that only the local service
    // has, and gives null if another service is installed.
    auto* local = dynamic_cast<LocalGameServices*>(&gameServices(w.engine()));
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->signedIn());
    EXPECT_EQ(local->serverAuthCode().size(), 32u);  // the package component asked for one
    std::ifstream profile(local->profileFile());
    auto json = nlohmann::json::parse(profile);
    EXPECT_EQ(json["id"], local->playerId());

    // The same profile signs in again on the next run.
    World again;
    // The copy must be in place before the load, because loading the menu starts the sign-in.
    // copy_file throws if the target exists, so this also relies on the second world starting
    // without a profile.
    std::filesystem::copy_file(local->profileFile(), again.dataDir() / "player_profile.json");
    again.load(kSignInMenu);
    again.frames(1);
    EXPECT_EQ(dynamic_cast<LocalGameServices&>(gameServices(again.engine())).playerId(), local->playerId());
}

// A damaged profile would fail every start: it is kept aside, one line says so, and the player
// signs in with a new one.
TEST(SignIn, DamagedProfileIsKeptAsideAndANewOneSignsIn) {
    // Each text is damaged in a different way. The fourth has a good id and balanced brackets, but
    // its name is 100000 nested arrays instead of text. In the last, the byte 0xFF can never occur
    // in UTF-8.
    const std::string cases[] = {
        "{\"id\": ",                                                              // cut short
        "[\"local-1\", \"Hunter\"]",                                               // not an object
        "{\"id\": NaN, \"name\": \"Hunter\"}",                                      // no text id
        "{\"id\": \"local-1\", \"name\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
        "{\"id\": \"local-\xff\", \"name\": \"Hunter\"}",                             // not UTF-8
    };
    for (const std::string& damage : cases) {
        // Cutting the trace to 40 characters keeps the deeply nested case from printing 200000
        // brackets.
        SCOPED_TRACE(damage.substr(0, 40));
        World w;
        const std::filesystem::path file = w.dataDir() / "player_profile.json";
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before the load reads it.
        std::ofstream(file) << damage;
        std::size_t before = w.engine().log().lines().size();
        w.load(kSignInMenu);
        w.frames(2);
        EXPECT_EQ(w.get<Text>("Status").text, "Signed in successfully using playgames");
        auto lines = gameLines(w, before);
        // This has to be an ASSERT, since the checks below index both lines.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(lines[0].starts_with("sign-in: player profile ")) << lines[0];
        EXPECT_NE(lines[0].find(".damaged-"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "Login Success");
        std::size_t kept = 0;
        for (const auto& entry : std::filesystem::directory_iterator(w.dataDir()))
            if (entry.path().filename().string().starts_with("player_profile.json.damaged-")) {
                ++kept;
                std::ifstream in(entry.path(), std::ios::binary);
                // The file set aside must hold the damaged bytes unchanged, hence the binary read
                // and the comparison with the whole text.
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damage);
            }
        EXPECT_EQ(kept, 1u);
        // A missing id would read as null and fail the check, while malformed JSON would throw
        // from parse.
        EXPECT_TRUE(nlohmann::json::parse(std::ifstream(file))["id"].is_string()) << "the new profile is whole";
    }
}

TEST(SignIn, LocalServiceRefusesOutOfOrderCallsAndSilentPrompts) {
    World w;
    auto& services = gameServices(w.engine());
    std::vector<SignInStatus> answers;
    auto record = [&](SignInStatus s) { answers.push_back(s); };
    // This call comes before initializeInstance and is answered with DeveloperError, although the
    // service is initialized by the time the answer arrives. The outcome is therefore settled at
    // the call, not at delivery.
    services.authenticate(SignInInteractivity::CanPromptOnce, record);
    // It starts as true so that a callback that never runs fails the test as well.
    bool socialOk = true;
    std::string socialError;
    services.authenticateLocalUser([&](bool ok, std::string_view e) { socialOk = ok, socialError = e; });
    EXPECT_TRUE(answers.empty());  // never inside the call
    services.initializeInstance(ClientConfigurationBuilder().build());
    services.authenticate(SignInInteractivity::NoPrompt, record);  // no profile, may not prompt
    // This prompting call creates the profile, which is why the same NoPrompt request is refused
    // before it and succeeds after it.
    services.authenticate(SignInInteractivity::CanPromptOnce, record);
    services.authenticate(SignInInteractivity::NoPrompt, record);  // the profile exists now
    w.frames(1);
    EXPECT_EQ(answers, (std::vector<SignInStatus>{SignInStatus::DeveloperError, SignInStatus::UiSignInRequired,
                                                 SignInStatus::Success, SignInStatus::Success}));
    EXPECT_FALSE(socialOk);
    EXPECT_EQ(socialError, "no social platform is active");
}

// A platform package whose answers the test chooses.
class ScriptedServices : public GameServices {
public:
    // Read when the answer is delivered, not when it is asked for, so a test may set it at any
    // time before the next frame.
    SignInStatus status = SignInStatus::Success;
    bool socialSuccess = true;
    std::string socialError;
    int initialized = 0, activated = 0;
    bool debugLog = false;
    ClientConfiguration config;

    void initializeInstance(const ClientConfiguration& c) override { config = c, ++initialized; }
    void setDebugLogEnabled(bool enabled) override { debugLog = enabled; }
    void activate() override { ++activated; }
    void authenticateLocalUser(SocialAnswer answer) override {
        // The callback is captured by value because it outlives this call; the outcome is read
        // through `this` at delivery.
        answerLater([this, answer] { answer(socialSuccess, socialError); });
    }
    void authenticate(SignInInteractivity mode, SignInAnswer answer) override {
        // Checked inside the fake, so a component asking with another mode fails whichever test
        // loaded it.
        EXPECT_EQ(mode, SignInInteractivity::CanPromptOnce);
        answerLater([this, answer] { answer(status); });
    }
};

TEST(SignIn, EveryStatusButSuccessShowsNotSuccessful) {
    for (int code = 0; code <= 8; ++code) {
        SCOPED_TRACE(code);
        World w;
        auto owned = std::make_unique<ScriptedServices>();
        // The reference is taken before ownership moves to the engine. Moving the unique_ptr
        // leaves the object where it is, so the reference stays valid while the world lives.
        ScriptedServices& services = *owned;
        services.status = SignInStatus(code);
        ASSERT_TRUE(installGameServices(w.engine(), std::move(owned)));
        w.load(R"({"objects": [{"name": "Status", "components": [{"class": "Text"}]},
          {"name": "Services", "components": [{"class": "PlayGameServices", "debugtext": "Status"}]}]})");
        // No frame has run yet, so these checks also show that the component configures and
        // activates the service during the load.
        EXPECT_TRUE(services.config.requestServerAuthCode);
        EXPECT_FALSE(services.config.forceRefresh);
        EXPECT_EQ(services.activated, 1);
        EXPECT_EQ(w.get<Text>("Status").text, "PlayGames Initialized");
        w.frames(1);
        EXPECT_EQ(w.get<Text>("Status").text, code == 0 ? "Signed in successfully using playgames" : "Sign in not successful");
    }
}

TEST(SignIn, SocialFailureLogsTwoLinesWithTheErrorRightAfterTheColon) {
    for (const char* error : {"", "network unreachable"}) {
        World w;
        auto owned = std::make_unique<ScriptedServices>();
        ScriptedServices& services = *owned;
        services.socialSuccess = false;
        services.socialError = error;
        installGameServices(w.engine(), std::move(owned));
        std::size_t before = w.engine().log().lines().size();
        w.load(R"({"objects": [{"name": "Services", "components": [{"class": "PlayService"}]}]})");
        EXPECT_FALSE(services.config.requestServerAuthCode);
        EXPECT_TRUE(services.debugLog);
        w.frames(1);
        // An empty error must give exactly "Error:" with no trailing space, and the other case
        // "Error:network unreachable".
        EXPECT_EQ(gameLines(w, before), (std::vector<std::string>{"Login Failed", std::string("Error:") + error}));
    }
}

TEST(SignIn, AnswerAfterTheMenuIsGoneTouchesNothing) {
    World w;
    auto owned = std::make_unique<ScriptedServices>();
    installGameServices(w.engine(), std::move(owned));
    w.load(R"({"objects": [{"name": "Status", "components": [{"class": "Text"}]},
      {"name": "Services", "components": [{"class": "PlayGameServices", "debugtext": "Status"}]}]})");
    // No frame runs between the two loads, so the first menu's answer is still pending when its
    // component and Status text are replaced. The next frame then has to cope with it.
    w.load(R"({"objects": []})", "Other");
    w.frames(1);
    EXPECT_EQ(w.sceneName(), "Other");
}

TEST(Links, OnlyWebAddressesAreOpenedAndExitQuits) {
    // The fourth entry lacks the colon after its scheme, so beginning with the right letters is
    // not enough; the last is well formed but not a web address.
    for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "HTTP//example.com", "ftp://example.com"}) {
        SCOPED_TRACE(url);
        World w;
        // Doubled braces are literal braces to fmt, and {0} puts the same address into both
        // components.
        w.load(fmt::format(R"({{"objects": [{{"name": "Links", "components": [
          {{"class": "OpenPrivacyPolicyURL", "url": "{0}"}}, {{"class": "OpenRateUs", "url": "{0}"}}]}}]}})", url));
        for (auto [cls, handler] : {std::pair{"OpenPrivacyPolicyURL", "Privacy"}, std::pair{"OpenRateUs", "RateUs"}}) {
            // Measured again for each handler, so each one must write exactly one line of its own.
            std::size_t before = w.engine().log().lines().size();
            Component& c = w.get("Links", cls);
            c.classInfo().handler(handler)->invoke(c, 0);
            ASSERT_EQ(w.engine().log().lines().size(), before + 1);
            EXPECT_TRUE(w.engine().log().lines().back().starts_with(fmt::format("refusing to open '{}'", url)));
        }
        EXPECT_FALSE(w.engine().quitRequested());
    }
    World w;
    w.load(R"({"objects": [{"name": "Exit", "components": [{"class": "ExitApp"}]}]})");
    Component& exit = w.get("Exit", "ExitApp");
    // Exit only raises a request on the engine, so the test carries on and can read it.
    exit.classInfo().handler("Exit")->invoke(exit, 0);
    EXPECT_TRUE(w.engine().quitRequested());
}

}  // namespace
}  // namespace ws
