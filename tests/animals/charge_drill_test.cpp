// The charge drill: every predator as the shipped levels place it (its prefab, the level's
// health, charge range and rifle), on open flat ground with the level's warning, wounded
// charge and stagger switched on. The hunter walks in. One who stops and fires as soon as
// the warning comes stops the charge with good shots, even after one miss; one who stands
// when it charges and keeps hitting stops it too, narrowly; one who turns and runs, or walks
// in blind, is reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "animals/predator.h"
#include "animals/threats.h"
#include "engine/core/math.h"
#include "engine/nav/navigation.h"
#include "flow/hunt_outcome.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::flatDistance;
using test::World;

struct Predator {
    std::string levels;  // where it stands, e.g. "6Level, 11Level"
    std::string prefab, member, gun;
    float health = 0, range = 0;
    bool stagger = false;  // the level rocks a hit predator and makes its charge commit
};

json readJson(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// Each distinct predator of the shipped levels: prefab, health and range.
std::vector<Predator> shippedPredators() {
    const fs::path content = WS_CONTENT_DIR;
    std::map<std::tuple<std::string, float, float>, Predator> found;
    for (const auto& entry : fs::directory_iterator(content / "scenes")) {
        const std::string scene = entry.path().stem().string();
        if (scene.find("Level") == std::string::npos || scene.find("Complete") != std::string::npos) continue;
        const json doc = readJson(entry.path());
        std::string gun;
        bool stagger = false;
        std::vector<Predator> here;
        std::function<void(const json&)> walk = [&](const json& objects) {
            for (const json& o : objects) {
                std::vector<json> comps = o.value("components", json::array());
                for (const json& a : o.value("add", json::array()))
                    if (a.value("path", "") == "")
                        for (const json& c : a.value("components", json::array())) comps.push_back(c);
                for (const json& c : comps) {
                    const std::string cls = c.value("class", "");
                    if (cls.rfind("GunHit", 0) == 0) gun = cls;
                    if (cls == "ChargeStagger") stagger = true;
                    if (cls.rfind("FollowScript", 0) != 0) continue;
                    Predator p{scene, o.value("prefab", ""), cls, "", 0, c.value("EnemyDistRun", 25.0f)};
                    const json prefab = readJson(content / "prefabs" / (p.prefab + ".json"));
                    for (const json& pc : prefab["components"])
                        if (pc.value("class", "") == "EnemyScript") p.health = pc.value("health", 15.0f);
                    if (o.contains("overrides") && o["overrides"].contains("") && o["overrides"][""].contains("EnemyScript"))
                        p.health = o["overrides"][""]["EnemyScript"].value("health", p.health);
                    here.push_back(p);
                }
                if (o.contains("children")) walk(o["children"]);
            }
        };
        walk(doc["objects"]);
        for (Predator& p : here) {
            p.gun = gun;
            p.stagger = stagger;
            auto [it, fresh] = found.try_emplace({p.prefab, p.health, p.range}, p);
            if (!fresh && it->second.levels.find(scene) == std::string::npos) it->second.levels += ", " + scene;
        }
    }
    std::vector<Predator> out;
    for (auto& [key, p] : found) out.push_back(p);
    return out;
}

enum class Plan { FireAtWarning, MissOnceAtWarning, FireWhenItCharges, RunFromTheCharge, WalkInBlind };

struct Drill {
    bool stopped = false;  // killed before it reached him
    bool reached = false;  // its touch ended the level
    float warnedAt = -1;   // metres between them at the warning
    float chargedAt = -1;  // ... when it began to run at him
    float leftAtKill = -1; // ... when the last shot killed it
    float chargeSeconds = -1;  // from the start of its run to its touch
    float speed = 0;
    int shots = 0;
};

constexpr float kStart = 5;          // the hunter's start, metres up the field
constexpr float kCarefulPace = 3;    // a hunter stalking
constexpr float kWalkingPace = 7.5;  // the hunter's full walking speed
constexpr float kRunningPace = 11.5;  // ... and running
constexpr float kReactAtWarning = 1.0f;  // hear it, stop, scope in
constexpr float kReactToCharge = 0.3f;
constexpr float kBlindFireRange = 15;  // the walker in blind fires once it is this close

// The drill counts the hits a charge takes, so every hit is a body hit: no vital zone to end it
// in one shot (a heart, lung or head shot kills anything).
constexpr const char* kBodyHitsOnly =
    R"("VitalZones": {"head": [0, 0, 0, 0], "heart": [0, 0, 0, 0], "lungs": [0, 0, 0, 0], "leg": [0, 0]})";

Drill run(const Predator& p, Plan plan) {
    const float z = kStart + p.range + 25 + 15;  // beyond the warning
    World w;
    w.load(fmt::format(R"({{"objects": [
      {{"name": "Ground", "position": [0, 0, -400], "components": [{{"class": "Terrain", "size": [40, 5, {}], "resolution": 81, "hilliness": 0}},
                                       {{"class": "TerrainCollider"}}]}},
      {{"name": "Carcass", "active": false}},
      {{"name": "Fire", "components": [{{"class": "FixedButton"}}]}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [20, 0, {}], "components": [{{"class": "CharacterController"}},
        {{"class": "{}", "fpscam": "Hunter/Cam", "FireButton": "Fire", "maxAmmo": 20}}], "children": [{{"name": "Cam", "position": [0, 1.6, 0]}}]}},
      {{"prefab": "{}", "name": "Predator", "position": [20, 0, {}], "rotation": [0, 180, 0],
        "overrides": {{"": {{"EnemyScript": {{"health": {}, "Deadbody": "/Carcass"}}, {}}}}},
        "add": [{{"path": "", "components": [{{"class": "{}", "Player": "/Hunter", "EnemyDistRun": {}}}]}}]}},
      {{"name": "Threats", "components": [{{"class": "PredatorWarning"}}, {{"class": "WoundedCharge"}}{}]}}]}})",
                       z + 420, kStart, p.gun, p.prefab, z, p.health, kBodyHitsOnly, p.member, p.range,
                       p.stagger ? R"(, {"class": "ChargeStagger"})" : ""));
    w.frames(2);
    GameObject& hunter = w.object("Hunter");
    GameObject& cam = w.object("Hunter/Cam");
    Ref<GameObject> predator = &w.object("Predator");
    auto& warning = w.get<PredatorWarning>("Threats");
    auto& chase = static_cast<FollowScript&>(w.get("Predator", p.member));
    auto& gun = static_cast<GunHit&>(w.get("Hunter", p.gun));
    auto& fire = w.get<FixedButton>("Fire");
    Drill d;
    d.speed = w.get<NavMeshAgent>("Predator").speed;
    const vec3 home = predator->transform.position();
    double t = 0, fireFrom = -1, chargeStart = -1;
    bool walking = true, running = false;
    auto gap = [&] { return flatDistance(hunter.transform.position(), predator->transform.position()); };
    while (t < 60) {
        const float pace = plan == Plan::WalkInBlind ? kWalkingPace : kCarefulPace;
        if (walking) hunter.transform.setPosition(hunter.transform.position() + vec3(0, 0, pace * World::kFrame));
        if (running) hunter.transform.setPosition(hunter.transform.position() - vec3(0, 0, kRunningPace * World::kFrame));
        if (d.warnedAt < 0 && warning.warnings > 0) {
            d.warnedAt = gap();
            if (plan == Plan::FireAtWarning || plan == Plan::MissOnceAtWarning) walking = false, fireFrom = t + kReactAtWarning;
        }
        if (chargeStart < 0 && flatDistance(predator->transform.position(), home) > 0.2f) {
            chargeStart = t;
            d.chargedAt = gap();
            if (plan == Plan::FireWhenItCharges) walking = false, fireFrom = t + kReactToCharge;
            if (plan == Plan::RunFromTheCharge) walking = false, running = true;
        }
        if (plan == Plan::WalkInBlind && fireFrom < 0 && gap() < kBlindFireRange) fireFrom = t;
        if (fireFrom >= 0 && t >= fireFrom) {
            // Good shots: the middle of its body, every time (the one miss goes over its back).
            const bool miss = plan == Plan::MissOnceAtWarning && gun.lastShot().serial == 0;
            const vec3 body = predator->transform.position() + vec3(0, miss ? 6.0f : 0.5f, 0);
            cam.transform.setRotation(lookRotation(body - cam.transform.position()));
            fire.Pressed = true;
        }
        const float before = gap();
        w.frames(1);
        t += World::kFrame;
        d.shots = gun.lastShot().serial;
        if (!predator) {
            d.stopped = true;
            d.leftAtKill = before;
            break;
        }
        if (chase.pendingAttacks() > 0 || huntOutcome(w.scene()) == HuntOutcome::Lost) {
            d.reached = true;
            if (chargeStart >= 0) d.chargeSeconds = float(t - chargeStart);
            break;
        }
    }
    return d;
}

TEST(ChargeDrill, SteadyShootingStopsEveryPredatorRunningOrWalkingInBlindDoesNot) {
    const std::vector<Predator> predators = shippedPredators();
    ASSERT_GE(predators.size(), 7u) << "lion, bear, wolf, rhino, elephant, crocodile and fox";
    for (const Predator& p : predators) {
        SCOPED_TRACE(fmt::format("{} in {} (health {}, range {} m)", p.prefab, p.levels, p.health, p.range));
        const Drill atWarning = run(p, Plan::FireAtWarning);
        EXPECT_TRUE(atWarning.stopped);
        EXPECT_EQ(atWarning.shots, int(p.health));
        // A person's shots come slower than the drill's: the last one leaves a second of its run.
        EXPECT_GT(atWarning.leftAtKill, 15.0f) << "metres to spare at the kill";
        if (!p.stagger) {
            // Crocodiles keep the plain charge: slower than a running hunter, stopped only from afar.
            EXPECT_TRUE(run(p, Plan::WalkInBlind).reached);
            fmt::print("{:<15} {:<28} health {} speed {:.1f} range {:>2.0f} m | warned at {:>4.1f} m, {:>4.1f} m left at the kill "
                       "| plain charge, no stagger\n",
                       p.prefab, p.levels, p.health, atWarning.speed, p.range, atWarning.warnedAt, atWarning.leftAtKill);
            continue;
        }
        EXPECT_GT(atWarning.speed, kRunningPace) << "a charge outruns a running hunter";
        const Drill missed = run(p, Plan::MissOnceAtWarning);
        EXPECT_TRUE(missed.stopped) << "one miss does not decide";
        EXPECT_EQ(missed.shots, int(p.health) + 1);
        const Drill atCharge = run(p, Plan::FireWhenItCharges);
        EXPECT_TRUE(atCharge.stopped) << "a hunter who stands and keeps hitting stops the charge";
        const Drill running = run(p, Plan::RunFromTheCharge);
        EXPECT_TRUE(running.reached) << "running away does not";
        const Drill blind = run(p, Plan::WalkInBlind);
        EXPECT_TRUE(blind.reached);
        EXPECT_FALSE(blind.stopped);
        // The figures for the balance notes.
        fmt::print("{:<15} {:<28} health {} speed {:.1f} range {:>2.0f} m | warned at {:>4.1f} m, {:>4.1f} m left at the kill, "
                   "{:>4.1f} m after one miss | stands at the charge from {:>4.1f} m: {:>4.1f} m left | running away: caught in {:.1f} s\n",
                   p.prefab, p.levels, p.health, atWarning.speed, p.range, atWarning.warnedAt, atWarning.leftAtKill,
                   missed.leftAtKill, atCharge.chargedAt, atCharge.leftAtKill, running.chargeSeconds);
    }
}

}  // namespace
}  // namespace ws
