// Wounded animals: a hurt animal leaves drops of blood along its way that fade after a while;
// a wounded prey animal runs, lies down out of the hunter's sight, stays down while he is far
// and quiet, gets up when he comes on carelessly or makes a noise, and can be stalked and
// finished in its bed. A charging predator is not held by any of it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animals/blood_trail.h"
#include "animals/wildlife.h"
#include "engine/anim/animation.h"
#include "engine/physics/physics.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/shot.h"
#include "hunter/vital_zones.h"
#include "hunter/stalk.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::flatDistance;
using test::World;

// A field 80 m wide and 260 m long, the hunter at its south end with a rifle whose sight is
// the child "Eye"; the wind blows across it (east), so his scent reaches nothing up the field.
std::string field(std::string_view objects, float hunterZ, std::string_view trail = R"({"class": "BloodTrail"})") {
    return fmt::format(R"({{"objects": [
      {{"name": "Ground", "components": [{{"class": "Terrain", "size": [80, 5, 260], "resolution": 81, "hilliness": 0}},
                                       {{"class": "TerrainCollider"}}]}},
      {{"name": "Fire", "components": [{{"class": "FixedButton"}}]}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [40, 0, {}], "components": [{{"class": "CharacterController"}},
        {{"class": "Stalk"}}, {{"class": "GunHit2", "fpscam": "Hunter/Eye", "FireButton": "Fire"}}],
        "children": [{{"name": "Eye", "position": [0, 1.6, 0]}}]}},
      {}
      {{"name": "Level", "components": [{}, {{"class": "Wildlife", "seed": 4}}, {{"class": "Wind", "direction": 90, "strength": 3}}]}}]}})",
                       hunterZ, objects, trail);
}

std::string zebra(std::string_view name, vec3 at, float yaw = 90) {
    return fmt::format(R"({{"prefab": "animal_zebra", "name": "{}", "position": [{}, 0, {}], "rotation": [0, {}, 0],
        "add": [{{"path": "", "components": [{{"class": "EnemyFlee", "Player": "/Hunter", "EnemyDistRun": 24, "Multiplier": 1}}]}}]}},)",
                       name, at.x, at.z, yaw);
}

// Boulders along the way the zebra runs, so that there is cover to lie behind.
std::string boulders() {
    std::string out;
    for (int i = 0; i < 6; ++i)
        out += fmt::format(R"({{"name": "Boulder{}", "position": [{}, 1.2, {}], "scale": [3, 2.4, 3],
            "components": [{{"class": "BoxCollider"}}, {{"class": "MeshRenderer", "mesh": "box"}}]}},)",
                           i, i % 2 ? 36 : 44, 150 + i * 14);
    return out;
}

// Turns the rifle's sight onto a point and fires one shot.
void shootAt(World& w, vec3 target) {
    GameObject& eye = w.object("Hunter/Eye");
    eye.transform.setRotation(lookRotation(glm::normalize(target - eye.transform.position()), vec3(0, 1, 0)));
    w.get<FixedButton>("Fire").Pressed = true;
    w.frames(1);
    w.get<FixedButton>("Fire").Pressed = false;
    w.frames(1);
}

// The zebra's rump: the body, well behind the heart, the lungs and the legs.
vec3 rumpOf(const GameObject& animal) {
    return animal.transform.position() + animal.transform.forward() * -0.75f + vec3(0, 1.1f, 0);
}

std::vector<const GameObject*> dropsOf(World& w) {
    std::vector<const GameObject*> out;
    for (GameObject* o : w.object("Level").children())
        if (o->name == "BloodDrop" && o->activeInHierarchy()) out.push_back(o);
    return out;
}

TEST(BloodTrail, AWoundedAnimalBleedsAlongItsWayAndTheDropsFade) {
    World w;
    w.load(field(zebra("Hurt", {40, 0, 120}) + zebra("Whole", {46, 0, 124}), 85,
                 R"({"class": "BloodTrail", "seconds": 30, "fadeSeconds": 10})"));
    w.frames(5);
    auto& trail = w.get<BloodTrail>("Level");
    EXPECT_EQ(trail.drops, 0);
    shootAt(w, rumpOf(w.object("Hurt")));
    ASSERT_LT(w.get<EnemyScript>("Hurt").health, 3.0f) << "the shot struck";
    std::vector<vec3> path;
    for (int f = 0; f < 60 * 6; ++f) {
        path.push_back(w.object("Hurt").transform.position());
        w.frames(1);
    }
    const float ran = flatDistance(path.front(), path.back());
    ASSERT_GT(ran, 25.0f) << "it ran";
    const auto drops = dropsOf(w);
    EXPECT_EQ(int(drops.size()), trail.drops);
    // Four at the spot where it was struck, then one every metre and a half or so; none from
    // the zebra that was not hit, though it ran beside it.
    EXPECT_GE(trail.drops, 4 + int(ran / 2.2f));
    EXPECT_LE(trail.drops, 4 + int(ran / 0.8f));
    for (const GameObject* d : drops) {
        float nearest = 1e9f;
        for (vec3 p : path) nearest = std::min(nearest, flatDistance(p, d->transform.position()));
        EXPECT_LT(nearest, 0.8f) << "a drop lies where the hurt animal went";
        EXPECT_LT(std::abs(d->transform.position().y), 0.2f) << "on the ground";
    }
    // Lying, then shrinking away, then gone; the pool is used again by the next wound.
    const vec3 first = drops.front()->transform.localScale();
    w.seconds(26);
    EXPECT_LT(drops.front()->transform.localScale().x, first.x * 0.6f);
    w.seconds(6);
    for (const GameObject* d : drops) EXPECT_FALSE(d->activeInHierarchy());
}

TEST(BloodTrail, ThePoolIsUsedRoundAndTheOldestDropsGoFirst) {
    World w;
    w.load(field(zebra("Hurt", {40, 0, 60}), 10, R"({"class": "BloodTrail", "poolSize": 12})"));
    w.frames(3);
    w.get<EnemyScript>("Hurt").health = 1;  // badly hurt: it bleeds every 1.2 m
    GameObject& zebra = w.object("Hurt");
    for (int i = 0; i < 40; ++i) {
        zebra.transform.setPosition(vec3(40, 0, 60 + float(i)));
        w.frames(1);
    }
    auto& trail = w.get<BloodTrail>("Level");
    EXPECT_EQ(trail.drops, 12);
    ASSERT_EQ(dropsOf(w).size(), 12u);
    // A drop every 2 m of its 1 m steps: the newest twelve from z 76 on; the splash where it
    // was hurt and the first drops are gone.
    for (const GameObject* d : dropsOf(w)) EXPECT_GT(d->transform.position().z, 75.0f) << "only the newest are left";
}

TEST(BloodTrail, AnAnimalThatCameLaterBleedsOnceAShotHurtsIt) {
    World w;
    w.load(field(zebra("First", {20, 0, 200}), 85));
    w.frames(3);
    GameObject& later = w.scene().instantiate(w.object("First"), vec3(40, 0, 120), glm::angleAxis(glm::radians(90.0f), vec3(0, 1, 0)));
    later.name = "Later";
    w.frames(3);
    shootAt(w, rumpOf(later));
    ASSERT_LT(w.get<EnemyScript>("Later").health, 3.0f);
    w.frames(1);
    EXPECT_EQ(w.get<BloodTrail>("Level").drops, 4) << "the splash where it was struck";
    for (int i = 1; i <= 10; ++i) {
        later.transform.setPosition(vec3(40, 0, 120 + float(i)));
        w.frames(1);
    }
    EXPECT_GE(w.get<BloodTrail>("Level").drops, 4 + 5) << "and a drop every 1.6 m of its way";
}

// Where the hurt zebra lies: in the field with boulders, struck from 35 m.
struct Bedded {
    World w;
    Wildlife* life = nullptr;
    vec3 bed{0};
    bool down = false;
};

void woundAndLetBed(Bedded& b) {
    b.w.load(field(zebra("Hurt", {40, 0, 120}) + boulders(), 85));
    b.w.frames(5);
    b.life = &b.w.get<Wildlife>("Level");
    shootAt(b.w, rumpOf(b.w.object("Hurt")));
    b.down = test::stepUntil(b.w, [&] { return b.life->bedded > 0; }, 60);
    b.w.seconds(2);
    b.bed = b.w.object("Hurt").transform.position();
}

TEST(Bedding, AWoundedAnimalRunsThenLiesDownOutOfSightAndStaysDownWhileHeIsStill) {
    Bedded b;
    woundAndLetBed(b);
    ASSERT_TRUE(b.down);
    GameObject& zebra = b.w.object("Hurt");
    EXPECT_GT(flatDistance(b.bed, {40, 0, 120}), 40.0f) << "it ran some way first";
    EXPECT_EQ(b.w.get<Animation>("Hurt").currentClip(), "bed");
    // Out of his sight: the line from his eye to its back meets a boulder.
    const vec3 eye = b.w.object("Hunter/Eye").transform.position(), back = b.bed + vec3(0, 0.5f, 0);
    RaycastHit hit;
    ASSERT_TRUE(raycast(b.w.scene(), eye, glm::normalize(back - eye), hit, glm::length(back - eye)));
    EXPECT_EQ(hit.object->name.substr(0, 7), "Boulder");
    // Its collider lies low with it: a shot at its back strikes it, one where a standing
    // zebra's back would be goes over.
    for (float height : {0.5f, 1.3f}) {
        const bool struck = raycast(b.w.scene(), b.bed + vec3(0, height, -2), vec3(0, 0, 1), hit, 4) && hit.object == &zebra;
        EXPECT_EQ(struck, height < 1) << height;
    }
    b.w.seconds(30);
    EXPECT_EQ(b.life->roused, 0);
    EXPECT_LT(flatDistance(zebra.transform.position(), b.bed), 0.5f) << "stays down while he is far and quiet";
}

TEST(Bedding, ABeddedAnimalGetsUpWhenHeComesOnCarelesslyOrMakesANoiseAndCanBeStalked) {
    enum class Approach { Stalk, Walk, Run, Shot };
    struct Case {
        const char* what;
        Approach how;
        float rousedFarther;  // it gets up while he is farther than this
        float rousedNearer;   // ... and nearer than this (0: it stays down until he is at 30 m)
    } cases[] = {
        {"stalking", Approach::Stalk, 0, 0},
        {"walking", Approach::Walk, 25, 41},
        {"running", Approach::Run, 60, 82},
        {"a missed shot", Approach::Shot, 0, 1e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bedded b;
        woundAndLetBed(b);
        ASSERT_TRUE(b.down);
        GameObject& hunter = b.w.object("Hunter");
        GameObject& zebra = b.w.object("Hurt");
        if (c.how == Approach::Shot) {
            shootAt(b.w, hunter.transform.position() + vec3(0, 30, 40));
            b.w.frames(2);
            EXPECT_EQ(b.life->roused, 1);
            continue;
        }
        if (c.how == Approach::Stalk) b.w.get<Stalk>("Hunter").Toggle();
        const float pace = c.how == Approach::Run ? 11.5f : c.how == Approach::Walk ? 7.5f : 2.5f;
        float rousedAt = 0;
        // Straight at it up the field, past the boulders' side.
        hunter.transform.setPosition(vec3(20, 0, hunter.transform.position().z));
        while (flatDistance(hunter.transform.position(), zebra.transform.position()) > 30) {
            vec3 to = zebra.transform.position() - hunter.transform.position();
            to.y = 0;
            hunter.transform.setPosition(hunter.transform.position() + glm::normalize(to) * pace * World::kFrame);
            b.w.frames(1);
            if (b.life->roused > 0) {
                rousedAt = flatDistance(hunter.transform.position(), zebra.transform.position());
                break;
            }
        }
        if (c.rousedNearer == 0) {
            EXPECT_EQ(b.life->roused, 0) << "a stalker comes within 30 m of it lying";
            // And finishes it with a shot at the heart, low in its chest as it lies, once he has
            // crept round the boulder that hides it.
            const vec4 zone = b.w.get<VitalZones>("Hurt").heart;
            const vec3 heart = vec3(b.w.get<Model>("Hurt").part("body")->transform.localToWorld() * vec4(vec3(zone), 1));
            auto inView = [&] {
                const vec3 eye = b.w.object("Hunter/Eye").transform.position();
                RaycastHit hit;
                return raycast(b.w.scene(), eye, glm::normalize(heart - eye), hit, 60) && hit.object == &zebra;
            };
            for (int f = 0; f < 60 * 12 && !inView(); ++f) {
                const vec3 to = zebra.transform.position() - hunter.transform.position();
                hunter.transform.setPosition(hunter.transform.position() + glm::normalize(vec3(to.z, 0, -to.x)) * pace * World::kFrame);
                b.w.frames(1);
            }
            ASSERT_TRUE(inView());
            EXPECT_EQ(b.life->roused, 0);
            shootAt(b.w, heart);
            b.w.frames(3);
            EXPECT_TRUE(isVital(b.w.get<GunHit>("Hunter").lastShot().zone));
            EXPECT_FALSE(b.w.scene().find("Hurt")) << "killed in its bed";
            continue;
        }
        EXPECT_GT(rousedAt, c.rousedFarther);
        EXPECT_LT(rousedAt, c.rousedNearer);
        b.w.seconds(2);
        EXPECT_GT(flatDistance(zebra.transform.position(), b.bed), 5.0f) << "up and running";
        EXPECT_NE(b.w.get<Animation>("Hurt").currentClip(), "bed");
    }
}

TEST(Bedding, AWoundedPredatorChargesAsBeforeAndBleeds) {
    World w;
    w.load(field(R"({"prefab": "animal_lion", "name": "Lion", "position": [40, 0, 110], "rotation": [0, 180, 0],
        "add": [{"path": "", "components": [{"class": "FollowScriptLion", "Player": "/Hunter", "EnemyDistRun": 28}]}]},)",
                 90));
    w.frames(3);
    w.get<EnemyScript>("Lion").health = 1;
    const float start = flatDistance(w.object("Lion").transform.position(), w.object("Hunter").transform.position());
    w.seconds(2);
    EXPECT_LT(flatDistance(w.object("Lion").transform.position(), w.object("Hunter").transform.position()), start - 6);
    EXPECT_EQ(w.get<Wildlife>("Level").bedded, 0);
    EXPECT_GT(w.get<BloodTrail>("Level").drops, 4) << "a hurt predator bleeds too";
}

}  // namespace
}  // namespace ws
