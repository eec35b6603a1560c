// Particle systems, headless: bursts, streams, lifetimes, loops, and motion.
#include "engine/fx/particles.h"
#include "tests/render/render_world.h"

namespace ws {
namespace {

class Particles : public ::testing::Test {
protected:
    // `fields` is pasted straight after the class name, so it must be empty or begin with a comma.
    // Each call loads a new scene; don't use the reference from an earlier call after that.
    ParticleSystem& make(const std::string& fields, const std::string& rotation = "[0, 0, 0]") {
        world.load(R"({"objects": [{"name": "Fx", "position": [1, 2, 3], "rotation": )" + rotation +
                   R"(, "components": [{"class": "ParticleSystem")" + fields + "}]}]}");
        return *world.object("Fx").getComponent<ParticleSystem>();
    }
    // Time passes in whole frames of 1/60 s. Rounding keeps a product that lands just under a
    // whole number from losing a frame.
    void seconds(float s) { world.frames(int(std::lround(s * 60))); }
    test::RenderWorld world;
};

TEST_F(Particles, BurstLivesItsLifetimeAndPlayingLastsTheDuration) {
    ParticleSystem& fx = make("");  // defaults: burst 20, lifetime 0.6, duration 1
    EXPECT_EQ(fx.particleCount(), 20) << "played on creation";
    EXPECT_TRUE(fx.isPlaying());
    // The checks fall at 0.4, 0.7 and 1.05 s: before and after the lifetime of 0.6 ends, then
    // after the duration of 1.
    seconds(0.4f);
    EXPECT_EQ(fx.particleCount(), 20);
    seconds(0.3f);
    EXPECT_EQ(fx.particleCount(), 0) << "every particle dies within its lifetime";
    EXPECT_TRUE(fx.isPlaying()) << "still emitting until the duration ends";
    seconds(0.35f);
    EXPECT_FALSE(fx.isPlaying());

    fx.play();
    EXPECT_EQ(fx.particleCount(), 20) << "play restarts";
    fx.stop();
    EXPECT_TRUE(fx.isPlaying()) << "stopped, the live particles finish";
    // 0.7 s outlasts the lifetime but not the duration, so isPlaying can turn false here only
    // because stop ended the emission.
    seconds(0.7f);
    EXPECT_FALSE(fx.isPlaying());
}

TEST_F(Particles, RateEmitsPerSecondAndLoopRepeatsTheBurst) {
    // A lifetime of 5 s outlasts the test, so the live count equals the number emitted: 50 after 1
    // s, then 50 x 2 = 100 after 2.5 s, not 125.
    ParticleSystem& stream = make(R"(, "burst": 0, "rate": 50, "lifetime": 5, "duration": 2)");
    seconds(1);
    EXPECT_NEAR(stream.particleCount(), 50, 1);
    seconds(1.5f);
    EXPECT_NEAR(stream.particleCount(), 100, 1) << "emission ends with the duration";

    ParticleSystem& looping = make(R"(, "burst": 10, "loop": true, "duration": 0.5, "lifetime": 0.2)");
    seconds(0.3f);
    EXPECT_EQ(looping.particleCount(), 0);
    // At 0.55 s the second cycle, begun at 0.5, is 0.05 s old, so its ten particles are still
    // within their 0.2 s.
    seconds(0.25f);
    EXPECT_EQ(looping.particleCount(), 10) << "a new cycle bursts again";
    seconds(3);
    EXPECT_TRUE(looping.isPlaying());

    ParticleSystem& capped = make(R"(, "burst": 50, "maxParticles": 8)");
    EXPECT_EQ(capped.particleCount(), 8);
}

TEST_F(Particles, ParticlesLeaveInsideTheConeAndFall) {
    // Turned 90 degrees: forward is +X.
    ParticleSystem& fx = make(R"(, "burst": 200, "spread": 20, "speed": 4, "gravity": 10, "playOnAwake": true)", "[0, 90, 0]");
    // Read before any frame has run, so the particles are still at the emitter and gravity has not
    // yet changed their speeds.
    for (const Particle& p : fx.particles()) {
        EXPECT_EQ(p.position, vec3(1, 2, 3));
        float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 3.0f - 1e-3f);
        EXPECT_LE(speed, 4.0f + 1e-3f);
        // With forward along +X, velocity.x / speed is the cosine of the angle to the cone's axis.
        // The clamp matters because rounding can push the ratio past 1, where acos gives NaN.
        float angle = glm::degrees(std::acos(glm::clamp(p.velocity.x / speed, -1.0f, 1.0f)));
        EXPECT_LE(angle, 20.01f);
    }
    float before = fx.particles()[0].velocity.y;
    // Six frames are 0.1 s, so a gravity of 10 takes about 1 m/s off the vertical speed, twice the
    // margin checked below.
    world.frames(6);
    float minVy = 1e9f;
    for (const Particle& p : fx.particles()) minVy = std::min(minVy, p.velocity.y);
    EXPECT_LT(minVy, before - 0.5f) << "gravity pulls them down";
    EXPECT_LT(fx.sizeOf(fx.particles()[0]), fx.size) << "shrinking toward endSize";
    EXPECT_LT(fx.colorOf(fx.particles()[0]).a, 1.0f);
}

// A shot's effects are copies of templates destroyed a second later; the next copy of the same
// template takes a destroyed one's place. It is a new object all the same: references to the old
// one read as gone, and it has the template's values, pose and a burst of its own.
TEST_F(Particles, ADestroyedEffectCopyComesBackAsANewCopyOfItsTemplate) {
    // Both templates are inactive, yet a copy must come out active and playing.
    world.load(R"({"objects": [
      {"name": "Dust", "active": false, "position": [0, 0, 5], "components": [{"class": "ParticleSystem", "burst": 12, "lifetime": 0.5}]},
      {"name": "Mark", "active": false, "components": [{"class": "ParticleSystem", "burst": 3}], "children": [{"name": "Tip"}]}]})");
    Scene& scene = *world.engine().scene();
    GameObject& dust = *scene.findByPath("Dust");
    GameObject* first = &scene.instantiate(dust, vec3(1, 0, 0), quat(1, 0, 0, 0));
    const Ref<GameObject> old = first;
    ParticleSystem* fx = first->getComponent<ParticleSystem>();
    fx->burst = 99;  // a copy's own changes do not outlive it
    fx->stop();
    first->name = "Renamed";
    scene.destroy(*first, 1);
    seconds(1.1f);
    ASSERT_FALSE(old.get());

    GameObject& second = scene.instantiate(dust, vec3(4, 0, 0), quat(1, 0, 0, 0));
    // The address is the same as before, so a raw pointer cannot tell the two copies apart. A Ref
    // can: the old one stays empty while a new one to this address resolves.
    EXPECT_EQ(&second, first) << "the destroyed copy is made again";
    EXPECT_FALSE(old.get());
    EXPECT_EQ(Ref<GameObject>(&second).get(), &second);
    EXPECT_EQ(second.name, "Dust");
    EXPECT_TRUE(second.activeInHierarchy());
    EXPECT_NEAR(glm::distance(second.transform.position(), vec3(4, 0, 0)), 0, 1e-5);
    ParticleSystem& again = *second.getComponent<ParticleSystem>();
    EXPECT_EQ(again.burst, 12);
    // The earlier copy was stopped with burst 99, so 12 live particles show that both the values
    // and the playing state were set afresh.
    EXPECT_EQ(again.particleCount(), 12);
    EXPECT_TRUE(again.isEmitting());
    for (const Particle& p : again.particles()) EXPECT_LT(glm::distance(p.position, vec3(4, 0, 0)), 0.5f);
    GameObject& third = scene.instantiate(dust, vec3(0), quat(1, 0, 0, 0));
    EXPECT_NE(&third, &second) << "only destroyed copies come back";

    // A tree, or a template that has changed since its copy was made, is made fresh.
    GameObject* tree = &scene.instantiate(*scene.findByPath("Mark"), vec3(0), quat(1, 0, 0, 0));
    GameObject* changed = &third;
    scene.destroy(*tree);
    scene.destroy(*changed);
    // The template now has two components while the destroyed copy has one, so reusing that copy
    // would show in the count below. The checks look at structure, since a fresh object might get
    // an old address.
    dust.addComponent<ParticleSystem>();
    world.frames(1);
    GameObject& freshTree = scene.instantiate(*scene.findByPath("Mark"), vec3(0), quat(1, 0, 0, 0));
    EXPECT_NE(freshTree.child("Tip"), nullptr);
    GameObject& freshDust = scene.instantiate(dust, vec3(0), quat(1, 0, 0, 0));
    EXPECT_EQ(freshDust.components().size(), 2u);
    // 12 is the first system's burst; the one added above has the default of 20.
    EXPECT_EQ(freshDust.getComponent<ParticleSystem>()->particleCount(), 12);
}

TEST_F(Particles, WaitsForPlayAndStandsStillAtTimeScaleZero) {
    ParticleSystem& fx = make(R"(, "playOnAwake": false)");
    world.frames(2);
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_EQ(fx.particleCount(), 0);
    fx.play();
    // The burst has already happened when time stops. The 120 frames that follow would outlast the
    // 0.6 s lifetime if the particles still aged.
    world.engine().setTimeScale(0);
    seconds(2);
    EXPECT_EQ(fx.particleCount(), 20);
    EXPECT_EQ(fx.particles()[0].position, vec3(1, 2, 3));
}

}  // namespace
}  // namespace ws
