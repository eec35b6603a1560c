// Captions of the sounds that matter: what was heard and from where, shown when the player
// asks for them or cannot hear the game.
#include <gtest/gtest.h>

#include "animals/threats.h"
#include "animals/voices.h"
#include "engine/audio/audio.h"
#include "engine/ui/catalogue.h"
#include "engine/ui/ui.h"
#include "hunter/captions.h"
#include "tests/animals/fixture.h"

namespace ws {
namespace {

using test::World;

// The hunter in the middle of the field looking north (+z), a lion (charge range 10) out of
// his view to the west, the level's warning call on the HUD, and three caption lines.
std::string field(vec3 lion) {
    return test::flatLevel(fmt::format(R"(
      {{"name": "Banner", "active": false, "components": [{{"class": "AudioSource"}}], "children": [
        {{"name": "Text", "components": [{{"class": "RectTransform"}}, {{"class": "Text"}}]}}]}},
      {{"name": "Hunter", "tag": "Player", "layer": 8, "position": [30, 0, 30], "components": [{{"class": "CharacterController"}}],
        "children": [{{"name": "Cam", "position": [0, 1, 0], "components": [{{"class": "AudioListener"}}]}}]}},
      {{"name": "Lion", "tag": "Lion", "position": [{}, 0, {}], "components": [
        {{"class": "Rigidbody"}}, {{"class": "BoxCollider", "size": [1, 2, 2], "center": [0, 1, 0]}},
        {{"class": "NavMeshAgent", "speed": 0}}, {{"class": "Model", "model": "lion"}}, {{"class": "Animation"}},
        {{"class": "EnemyScript", "health": 3}}, {{"class": "FollowScriptLionLvl6", "Player": "Hunter", "EnemyDistRun": 10}}]}},
      {{"name": "Zebra", "position": [30, 0, 58], "children": [
        {{"name": "AlarmSound", "components": [{{"class": "AudioSource", "clip": "zebra_bark", "spatial": true}}]}}],
        "components": [{{"class": "Model", "model": "zebra"}}]}},
      {{"name": "Threats", "components": [{{"class": "PredatorWarning", "banner": "Banner", "bannerText": "Banner/Text", "sound": "Banner", "margin": 15}}]}},
      {{"name": "Ear", "components": [{{"class": "SoundCaptions", "lines": "Captions"}}]}},
      {{"name": "Captions", "components": [{{"class": "RectTransform"}}], "children": [
        {{"name": "Line0", "components": [{{"class": "RectTransform"}}, {{"class": "Text"}}]}},
        {{"name": "Line1", "components": [{{"class": "RectTransform"}}, {{"class": "Text"}}]}},
        {{"name": "Line2", "components": [{{"class": "RectTransform"}}, {{"class": "Text"}}]}}]}})",
                                       lion.x, lion.z));
}

void set(World& w, const char* key, const char* value) {
    std::string error;
    ASSERT_TRUE(w.engine().settings().set(key, value, error)) << error;
}

// The lines shown, oldest first.
std::vector<std::string> shownLines(World& w) {
    std::vector<std::string> out;
    if (!w.object("Captions").activeSelf()) return out;
    for (GameObject* row : w.object("Captions").children())
        if (row->activeSelf()) out.push_back(row->getComponent<Text>()->text);
    return out;
}

// The warning call is played on the HUD, not at the lion, yet its caption says where the lion
// is, and follows as the hunter turns.
TEST(SoundCaptions, ACallFromOutOfViewSaysItsSide) {
    World w;
    w.load(field(vec3(8, 0, 30)));  // 22 m west: within 10 + 15 of the lion, beside him
    set(w, "audio.captions", "on");
    w.frames(3);
    ASSERT_EQ(w.get<PredatorWarning>("Threats").warnings, 1);
    EXPECT_EQ(shownLines(w), std::vector<std::string>{"lion roar, left, near"});
    w.object("Hunter").transform.setRotation(glm::angleAxis(glm::radians(180.0f), vec3(0, 1, 0)));  // facing south
    w.frames(1);
    EXPECT_EQ(shownLines(w), std::vector<std::string>{"lion roar, right, near"});
    w.object("Hunter").transform.setRotation(glm::angleAxis(glm::radians(90.0f), vec3(0, 1, 0)));
    w.frames(1);
    const std::string turned = shownLines(w).at(0);
    EXPECT_TRUE(turned == "lion roar, ahead, near" || turned == "lion roar, behind, near") << turned;
    w.seconds(4.5f);  // the call is long over
    EXPECT_TRUE(shownLines(w).empty());
}

// On by default for a player who has turned the sound off; otherwise as the setting says.
TEST(SoundCaptions, ShownWhenAskedForOrWhenTheSoundIsOff) {
    struct Case {
        const char* captions;
        const char* master;
        const char* effects;
        bool shown;
    } cases[] = {{"auto", "1", "1", false}, {"auto", "0", "1", true}, {"auto", "1", "0", true},
                 {"on", "1", "1", true},    {"off", "0", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("captions {}, master {}, effects {}", c.captions, c.master, c.effects));
        World w;
        w.load(field(vec3(8, 0, 30)));
        set(w, "audio.captions", c.captions);
        set(w, "audio.master", c.master);
        set(w, "audio.effects", c.effects);
        w.frames(3);
        EXPECT_EQ(shownLines(w).size(), c.shown ? 1u : 0u);
    }
}

// A sound too far off to be heard has no caption; nearer it has one, heard again it keeps its
// one line, and another sound takes a line of its own below it.
TEST(SoundCaptions, OnlyWhatCanBeHeardAndEachThingOnce) {
    World w;
    w.load(field(vec3(58, 0, 10)));  // the lion 34 m off to the right and behind: no warning
    set(w, "audio.captions", "on");
    w.frames(2);
    auto& alarm = w.get<AudioSource>("Zebra/AlarmSound");
    GameObject& hunter = w.object("Hunter");
    hunter.transform.setPosition(vec3(30, 0, -250));  // 308 m: beyond the animal category's 220 m
    w.frames(1);
    alarm.play();
    w.frames(1);
    EXPECT_TRUE(shownLines(w).empty());
    hunter.transform.setPosition(vec3(30, 0, 30));
    w.frames(1);
    alarm.play();
    w.frames(1);
    alarm.play();
    w.frames(1);
    EXPECT_EQ(shownLines(w), std::vector<std::string>{"zebra alarm call, ahead, near"});
    auto& roar = w.object("Lion").addComponent<AudioSource>();
    roar.clip = "lion_roar";
    roar.spatial = true;
    roar.play();
    w.frames(1);
    EXPECT_EQ(shownLines(w), (std::vector<std::string>{"zebra alarm call, ahead, near", "lion roar, right, near"}));
}

// Every caption the shipped table can make reads in each shipped language, part by part.
TEST(SoundCaptions, EveryLineIsTranslated) {
    World w;
    const CaptionTable& table = w.engine().subsystem<Audio>()->captionTable();
    ASSERT_GT(table.texts.size(), 10u);
    for (const char* language : {"de", "es", "fr"}) {
        SCOPED_TRACE(language);
        Catalogue catalogue;
        std::string error;
        ASSERT_TRUE(catalogue.load(w.engine().config().contentDir / "locale" / (std::string(language) + ".po"), error)) << error;
        for (const auto& [clip, texts] : table.texts)
            for (const auto& [maker, caption] : texts)
                for (vec3 to : {vec3(0, 0, 10), vec3(-80, 0, 0), vec3(0, 0, -10), vec3(80, 0, 0)}) {
                    const std::string line = SoundCaptions::lineFor(caption, true, vec3(0, 0, 1), vec3(1, 0, 0), to, 40);
                    EXPECT_TRUE(catalogue.translates(caption)) << caption;
                    const std::string shown(catalogue.translate(line));
                    EXPECT_NE(shown.find(std::string(catalogue.translate(caption))), std::string::npos) << line << " -> " << shown;
                }
        if (std::string(language) == "de")
            EXPECT_EQ(catalogue.translate("lion roar, left, far"), "Löwengebrüll, links, weit");
    }
}

}  // namespace
}  // namespace ws
