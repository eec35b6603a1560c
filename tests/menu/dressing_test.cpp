// Scene dressing: billboards along the camera, the turning sky, the gated rifle sounds.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/render/render.h"
#include "menu/dressing.h"
#include "tests/support/world.h"

namespace ws {
namespace {

using test::World;

TEST(Billboard, ForwardFollowsTheCameraWhereverTheObjectStands) {
    struct Case {
        glm::vec3 cameraEuler, cameraPosition, boardPosition;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, -10}, {0, 1, 0}},
        {{10, 135, 0}, {5, 2, 5}, {-40, 0, 3}},
        {{-30, 270, 15}, {0, 0, 0}, {0, 50, 0}},  // camera rolled: the board stays upright
        {{0, 60, 0}, {3, 1, 0}, {3, 1, 0}},       // at the camera's own spot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("camera {},{},{}", c.cameraEuler.x, c.cameraEuler.y, c.cameraEuler.z));
        World w;
        w.load(fmt::format(R"({{"objects": [
          {{"name": "Cam", "position": [{},{},{}], "rotation": [{},{},{}], "components": [{{"class": "Camera"}}]}},
          {{"name": "Board", "position": [{},{},{}], "rotation": [0, 0, 40], "components": [{{"class": "Billboard", "Cam": "Cam"}}]}}]}})",
                           c.cameraPosition.x, c.cameraPosition.y, c.cameraPosition.z, c.cameraEuler.x, c.cameraEuler.y,
                           c.cameraEuler.z, c.boardPosition.x, c.boardPosition.y, c.boardPosition.z));
        w.frames(1);
        Transform& board = w.object("Board").transform;
        vec3 camForward = w.object("Cam").transform.forward();
        EXPECT_GT(glm::dot(board.forward(), camForward), 0.9999f);
        EXPECT_NEAR(glm::dot(board.right(), vec3(0, 1, 0)), 0, 1e-4f);  // world up as up
        EXPECT_NEAR(glm::distance(board.position(), c.boardPosition), 0, 1e-4f);
    }
}

TEST(Billboard, FollowsACameraMovedDuringTheFrame) {
    // The turn happens after every per-frame update, so it sees where the camera ended up.
    World w;
    w.load(R"({"objects": [
      {"name": "Board", "components": [{"class": "Billboard", "Cam": "Cam"}]},
      {"name": "Cam", "components": [{"class": "Camera"}, {"class": "SkyBoxMovmnt"}]}]})");
    w.frames(1);
    w.object("Cam").transform.setEulerAngles({0, 90, 0});
    w.frames(1);
    EXPECT_GT(glm::dot(w.object("Board").transform.forward(), vec3(1, 0, 0)), 0.9999f);
}

TEST(SkyBoxMovmnt, RotationIsSpeedTimesTheScaledClock) {
    World w;
    w.load(R"({"settings": {"sky": {"_Rotation": 40}}, "objects": [{"name": "Sky", "components": [{"class": "SkyBoxMovmnt"}]}]})");
    w.seconds(10);
    Material* sky = skyMaterial(w.scene());
    ASSERT_NE(sky, nullptr);
    EXPECT_NEAR(sky->getFloat("_Rotation"), 12, 0.03f);
    EXPECT_NEAR(sky->getFloat("_Rotation"), 1.2f * w.engine().time(), 1e-4f);
    w.engine().setTimeScale(0);
    float frozen = sky->getFloat("_Rotation");
    w.seconds(2);
    EXPECT_FLOAT_EQ(sky->getFloat("_Rotation"), frozen);
    w.engine().setTimeScale(1);
    w.get<SkyBoxMovmnt>("Sky").rotateSpeed = -3;
    w.frames(1);
    EXPECT_NEAR(sky->getFloat("_Rotation"), -3 * w.engine().time(), 1e-3f);
}

// Frames in which each source started from the beginning, over `count` frames.
struct Plays {
    std::vector<float> gunshot, reload;  // game clock of each play
};
void watch(World& w, int count, Plays& plays) {
    auto& shot = w.get<AudioSource>("Shot");
    auto& reload = w.get<AudioSource>("Reload");
    for (int i = 0; i < count; ++i) {
        w.frames(1);
        // A play this frame restarted the clip; the mixer has advanced it by one frame at most.
        if (shot.isPlaying() && shot.playbackTime() < 1.5f * World::kFrame) plays.gunshot.push_back(w.engine().time());
        if (reload.isPlaying() && reload.playbackTime() < 1.5f * World::kFrame) plays.reload.push_back(w.engine().time());
    }
}

TEST(Soundsclip, OneSoundEveryTwoSecondsAndTheShotComesFirst) {
    World w;
    w.load(R"({"objects": [
      {"name": "Shot", "components": [{"class": "AudioSource", "clip": "gunshot"}]},
      {"name": "Reload", "components": [{"class": "AudioSource", "clip": "reload"}]},
      {"name": "Keys", "components": [{"class": "soundsclip", "gunshot": "Shot", "reload": "Reload"}]}]})");
    Input& input = w.engine().input();
    input.setKey(Key::F, true);
    input.setKey(Key::R, true);
    Plays plays;
    watch(w, 60 * 5, plays);  // 5 s with both held
    ASSERT_EQ(plays.gunshot.size(), 3u);
    EXPECT_TRUE(plays.reload.empty());
    // Each in the first frame whose clock is past the gate the one before set.
    auto firstFramePast = [](float previous, float at) {
        EXPECT_GT(at, previous + 2);
        EXPECT_LE(at - World::kFrame, previous + 2 + 1e-4f);
    };
    firstFramePast(plays.gunshot[0], plays.gunshot[1]);
    firstFramePast(plays.gunshot[1], plays.gunshot[2]);
    const float lastShot = plays.gunshot[2];

    input.setKey(Key::F, false);
    plays = {};
    watch(w, 60 * 5, plays);  // R alone, from 5 s to 10 s
    ASSERT_EQ(plays.reload.size(), 2u);
    EXPECT_TRUE(plays.gunshot.empty());
    firstFramePast(lastShot, plays.reload[0]);
    firstFramePast(plays.reload[0], plays.reload[1]);
}

}  // namespace
}  // namespace ws
