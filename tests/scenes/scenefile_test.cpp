// Scene files, prefabs and the content check, on fixture content written to a temporary folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scenefile.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The smallest component a scene file can carry: a single integer. Tests give it different ids to
// tell copies apart, such as 5 on T1/Eye and 9 on T2/Eye, and use it as the thing a component
// reference resolves to.
class FxMarker : public Component {
public:
    int id = 0;
    static void describe(Describe<FxMarker>& d) { d.field("id", &FxMarker::id); }
};

// Has a field of each kind the tests feed the loader: integer, float, flag, text, vector, colour,
// object reference, component reference and a list of references. The number, flag and text
// defaults differ from what ObjectsAndEveryFieldKindAreRead writes, so a field that was skipped
// fails there.
class FxProbe : public Component {
public:
    int count = 0;
    float speed = 0;
    bool armed = false;
    std::string label;
    vec3 offset{0, 0, 0};
    Color tint;
    Ref<GameObject> target;
    Ref<FxMarker> marker;
    std::vector<Ref<GameObject>> points;
    // Left out of describe(), so content has no key for it. It turns true when awake() runs, which
    // lets a test see whether the hook was called.
    bool awoke = false;

    // The strings are the keys a component's JSON may use, each tied to the member that takes the
    // value. Their order counts too: the error for an unknown field lists them, and a case below
    // expects "count, speed, armed" in that sequence.
    static void describe(Describe<FxProbe>& d) {
        d.field("count", &FxProbe::count)
            .field("speed", &FxProbe::speed)
            .field("armed", &FxProbe::armed)
            .field("label", &FxProbe::label)
            .field("offset", &FxProbe::offset)
            .field("tint", &FxProbe::tint)
            .field("target", &FxProbe::target)
            .field("marker", &FxProbe::marker)
            .field("points", &FxProbe::points);
    }
    void awake() override { awoke = true; }
};

// A class that names a scene it loads, for the catalogue check.
class FxLoader : public Component {
public:
    // Declares scene names and loads nothing. ContentCheckReportsCatalogueFaults needs both kinds:
    // 1Level is in its catalogue but has no file, while Secret Level is not in the catalogue.
    static void describe(Describe<FxLoader>& d) { d.loads("1Level").loads("Secret Level"); }
};

// Gives each test its own engine over its own temporary folder, so files written by one test are
// not seen by the next. A test writes fixtures with write() or prefab(), then builds a scene from
// text with build() when it expects errors or with good() when it expects none.
class ScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("ws_scenes_" + std::to_string(rd()));
        fs::create_directories(root_ / "content" / "scenes");
        fs::create_directories(root_ / "content" / "prefabs");
        fs::create_directories(root_ / "data");
        engine_ = std::make_unique<Engine>(EngineConfig{root_ / "content", root_ / "data", true});
        // Content refers to classes by these strings, and a name the registry does not hold ends
        // as an "unknown class" error. Both classes therefore have to be added before the first
        // build.
        engine_->registry().add<FxMarker>("FxMarker");
        engine_->registry().add<FxProbe>("FxProbe");
    }
    void TearDown() override {
        // The engine is destroyed first, while its content and data folders still exist.
        engine_.reset();
        // With an error_code the removal reports failure in ec instead of throwing, so a leftover
        // folder does not fail the test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void write(const std::string& relative, const std::string& text) {
        fs::path p = root_ / "content" / relative;
        // Needed for names with a subfolder: prefab("ui/squad", ...) ends up in
        // content/prefabs/ui/squad.json, and ui is not made by SetUp().
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the engine reads it.
        std::ofstream(p) << text;
    }
    void prefab(const std::string& name, const std::string& text) { write("prefabs/" + name + ".json", text); }

    // "t.json" is not a file on disk but the label for the text, and errors about the scene itself
    // start with it. On failure the result has a null scene and its errors filled in.
    SceneBuild build(const std::string& json) { return buildSceneFromText(*engine_, "Fixture", json, "t.json"); }
    // A scene that must build; fails the test with its errors otherwise.
    std::unique_ptr<Scene> good(const std::string& json) {
        SceneBuild b = build(json);
        // ADD_FAILURE does not stop the test, so the full list of errors is printed. The scene
        // returned afterwards may be null, which is why callers follow with ASSERT_TRUE.
        for (auto& e : b.errors) ADD_FAILURE() << e;
        return std::move(b.scene);
    }

    fs::path root_;
    std::unique_ptr<Engine> engine_;
};

// Throws instead of using ASSERT macros, because those need a function returning void. GoogleTest
// turns the exception into a failure of the running test, and the message names the path. The
// reference is good only while the scene keeps the component.
template <class T>
T& comp(Scene& scene, std::string_view path) {
    GameObject* o = scene.findByPath(path);
    if (!o) throw std::runtime_error("no object " + std::string(path));
    T* c = o->getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + std::string(path));
    return *c;
}

// Probe comes first and refers to Later and Later/Inner, which are read after it, so references
// can be resolved only once the objects exist. Scale is given both as one number, where 2 means
// (2, 2, 2), and as a list of three.
TEST_F(ScenesTest, ObjectsAndEveryFieldKindAreRead) {
    auto scene = good(R"({
      "settings": {"fog": {"density": 0.1}},
      "objects": [
        {"name": "Probe", "tag": "Player", "layer": 5, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
         "components": [{"class": "FxProbe", "count": 3, "speed": 2.5, "armed": true, "label": "Hi",
                         "offset": [1, -2, 0.5], "tint": [1, 0, 0.5], "target": "Later/Inner",
                         "marker": "Later", "points": ["Later", null, "Later/Inner"]}]},
        {"name": "Later", "active": false, "scale": [1, 2, 3],
         "components": [{"class": "FxMarker", "id": 4, "enabled": false}],
         "children": [{"name": "Inner"}]}
      ]})");
    ASSERT_TRUE(scene);
    // Building only stages the scene. Nothing has started it, which the awoke check further down
    // confirms from the component's side.
    EXPECT_FALSE(scene->running());
    EXPECT_EQ(scene->settings["fog"]["density"], 0.1);

    GameObject& probeObj = *scene->findByPath("Probe");
    EXPECT_EQ(probeObj.tag, "Player");
    EXPECT_EQ(probeObj.layer(), 5);
    EXPECT_EQ(probeObj.transform.localPosition, vec3(1, 2, 3));
    // The angle is read back through a conversion to Euler angles, so it is compared within a
    // thousandth and not exactly.
    EXPECT_NEAR(probeObj.transform.localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(probeObj.transform.localScale, vec3(2));
    GameObject& later = *scene->findByPath("Later");
    // Being inactive, or having a disabled component, does not hide an object from findByPath() or
    // from references: Later is both, and marker and points still resolve to it.
    EXPECT_FALSE(later.activeSelf());
    EXPECT_EQ(later.transform.localScale, vec3(1, 2, 3));
    EXPECT_FALSE(later.getComponent<FxMarker>()->enabled());

    auto& p = comp<FxProbe>(*scene, "Probe");
    EXPECT_FALSE(p.awoke) << "a staged scene runs no hooks";
    EXPECT_EQ(p.count, 3);
    EXPECT_FLOAT_EQ(p.speed, 2.5f);
    EXPECT_TRUE(p.armed);
    EXPECT_EQ(p.label, "Hi");
    EXPECT_EQ(p.offset, vec3(1, -2, 0.5f));
    // Three numbers were given for the colour, and alpha comes out as 1.
    EXPECT_EQ(p.tint, Color(1, 0, 0.5f, 1));
    // Forward references: everything named comes after the probe in the file.
    EXPECT_EQ(p.target.get(), scene->findByPath("Later/Inner"));
    EXPECT_EQ(p.marker.get(), later.getComponent<FxMarker>());
    // The null in the middle keeps its slot. Dropping it would leave two items and shift
    // Later/Inner to index 1.
    ASSERT_EQ(p.points.size(), 3u);
    EXPECT_EQ(p.points[0].get(), &later);
    EXPECT_EQ(p.points[1].get(), nullptr);
    EXPECT_EQ(p.points[2].get(), scene->findByPath("Later/Inner"));
}

// The same relative path means different objects in different places, because it is resolved from
// the root of the file that wrote it. Eye in the turret prefab becomes T1/Eye in one instance and
// T2/Eye in the other, while a leading slash, as in /World/Goal, starts at the scene's root.
TEST_F(ScenesTest, PrefabInstancesResolveTheirOwnChildrenAndTakeOverrides) {
    prefab("turret", R"({"name": "Turret", "components": [
        {"class": "FxProbe", "count": 1, "target": "Eye", "marker": "Eye", "points": ["Eye", "", "/World/Goal"]}],
      "children": [{"name": "Eye", "components": [{"class": "FxMarker", "id": 5}]}]})");
    // A prefab made of two turret instances. The override on Right is written in this file, so its
    // Left is looked up from the squad's root and not inside the turret.
    prefab("ui/squad", R"({"name": "Squad", "components": [{"class": "FxProbe", "target": "Left/Eye"}],
      "children": [{"prefab": "turret", "name": "Left"},
                   {"prefab": "turret", "name": "Right", "overrides": {"": {"FxProbe": {"target": "Left"}}}}]})");
    // Its own value dangles outside a scene with a HUD; the instance that sets it anew is fine.
    prefab("scope", R"({"name": "Scope", "components": [{"class": "FxProbe", "target": "/HUD/Missing"}]})");
    // Overrides are keyed by child path, then class, then field, and change fields that are
    // already there. T1 uses add instead, which puts a new component on the instance.
    auto scene = good(R"({"objects": [
        {"prefab": "scope", "name": "Sc", "overrides": {"": {"FxProbe": {"target": "World"}}}},
        {"prefab": "turret", "name": "T1", "position": [1, 2, 3], "add": [{"path": "", "components": [{"class": "FxMarker", "id": 3}]}]},
        {"prefab": "turret", "name": "T2", "tag": "Enemy",
         "overrides": {"": {"FxProbe": {"count": 7, "label": "second"}}, "Eye": {"FxMarker": {"id": 9}}}},
        {"prefab": "ui/squad", "name": "S"},
        {"name": "Watcher", "components": [{"class": "FxProbe", "target": "T2/Eye", "marker": "S/Right/Eye"}]},
        {"name": "World", "children": [{"name": "Goal"}]}
      ]})");
    ASSERT_TRUE(scene);

    GameObject& t1 = *scene->findByPath("T1");
    EXPECT_EQ(t1.transform.localPosition, vec3(1, 2, 3));
    auto& p1 = comp<FxProbe>(*scene, "T1");
    auto& p2 = comp<FxProbe>(*scene, "T2");
    EXPECT_EQ(p1.target.get(), scene->findByPath("T1/Eye"));
    EXPECT_EQ(p2.target.get(), scene->findByPath("T2/Eye"));
    EXPECT_EQ(p1.marker.get(), &comp<FxMarker>(*scene, "T1/Eye"));
    ASSERT_EQ(p1.points.size(), 3u);
    // A path can also lead to the instance's own root, here T1 itself.
    EXPECT_EQ(p1.points[1].get(), &t1);
    EXPECT_EQ(p1.points[2].get(), scene->findByPath("World/Goal"));
    // This is the added marker on T1's root. The one on its Eye came with the prefab and keeps id
    // 5, as checked below.
    EXPECT_EQ(t1.getComponent<FxMarker>()->id, 3);

    // T1 still has the prefab's count of 1 although T2 overrode it with 7, so an override changes
    // one instance and not the prefab they share.
    EXPECT_EQ(p1.count, 1);
    EXPECT_EQ(p2.count, 7);
    EXPECT_EQ(p2.label, "second");
    EXPECT_EQ(scene->findByPath("T2")->tag, "Enemy");
    EXPECT_EQ(comp<FxMarker>(*scene, "T1/Eye").id, 5);
    EXPECT_EQ(comp<FxMarker>(*scene, "T2/Eye").id, 9);

    EXPECT_EQ(comp<FxProbe>(*scene, "S").target.get(), scene->findByPath("S/Left/Eye"));
    // S/Right points at its sibling S/Left, the squad's override. S/Left has no override, so its
    // target is still the turret's own Eye, found below S/Left.
    EXPECT_EQ(comp<FxProbe>(*scene, "S/Right").target.get(), scene->findByPath("S/Left"));
    EXPECT_EQ(comp<FxProbe>(*scene, "S/Left").target.get(), scene->findByPath("S/Left/Eye"));
    EXPECT_EQ(comp<FxProbe>(*scene, "Sc").target.get(), scene->findByPath("World"));
    auto& w = comp<FxProbe>(*scene, "Watcher");
    EXPECT_EQ(w.target.get(), scene->findByPath("T2/Eye"));
    // From the scene, a path can run through nested instances: S is the squad, Right a turret
    // inside it and Eye a child of that turret.
    EXPECT_EQ(w.marker.get(), &comp<FxMarker>(*scene, "S/Right/Eye"));
}

// One piece of broken content and what its error must say. The substrings have to occur together
// in a single line, so the place and the reason cannot come from two different errors.
struct BrokenCase {
    const char* what;
    std::string json;
    std::vector<std::string> expected;  // substrings of one error line
};

TEST_F(ScenesTest, BrokenContentNamesFilePlaceAndFault) {
    // Each of the two prefabs holds an instance of the other. Starting from loopA, the loader
    // meets loopA again below loopB, and the error spells out that chain.
    prefab("loopA", R"({"name": "A", "children": [{"prefab": "loopB"}]})");
    prefab("loopB", R"({"name": "B", "children": [{"prefab": "loopA", "name": "Again"}]})");
    // Lens names no child of Eye, so an instance that leaves target alone also gets the dangling
    // reference error. The expected column 53 is where the key "target" begins in this text, so
    // changing anything before it moves the number.
    prefab("eye", R"({"name": "Eye", "components": [{"class": "FxProbe", "target": "Lens"}]})");
    prefab("cracked", "{\"name\": \"C\",\n \"tag\": }");
    prefab("deep", "{\"name\": \"D\",\n \"position\": " + std::string(300, '[') + std::string(300, ']') + "}");
    // Builds balanced text: nested("[", "]", 3) gives [[[]]]. The brackets match, so depth is the
    // only thing wrong with it. The pair used for children opens an object and an array, so each
    // repeat adds two levels.
    auto nested = [](const std::string& open, const std::string& close, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += open;
        for (int i = 0; i < n; ++i) s += close;
        return s;
    };

    // Raw strings stay on one line; the cases that check a line number use ordinary strings with
    // \n to place the mistake. The range cases sit just or far past a limit: a float ends near
    // 3.4e38, so -1e39 is out, and 1e30 is beyond the roughly 9.2e18 of a signed 64-bit integer.
    const std::vector<BrokenCase> cases = {
        {"unknown class", R"({"objects": [{"name": "HUD", "children": [{"name": "Timer", "components": [{"class": "Nope"}]}]}]})",
         {"t.json: objects[0] \"HUD\" > children[0] \"Timer\" > components[0]: unknown class 'Nope'"}},
        {"unknown field", R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"class": "FxMarker"}, {"class": "FxProbe", "speeed": 1}]}]})",
         {"t.json: objects[1] \"B\" > components[1] FxProbe.speeed: ", "no field 'speeed'", "count, speed, armed"}},
        {"wrong type", "{\"objects\": [\n  {\"name\": \"A\", \"components\": [\n    {\"class\": \"FxProbe\",\n     \"count\": \"three\"}]}]}",
         {"t.json: objects[0] \"A\" > components[0] FxProbe.count: expected an integer", "(line 4, column 6)"}},
        {"wrong vector", R"({"objects": [{"name": "A", "components": [{"class": "FxProbe", "offset": [1, 2]}]}]})",
         {"components[0] FxProbe.offset: expected [x, y, z]"}},
        {"dangling reference", R"({"objects": [{"name": "HUD", "components": [{"class": "FxProbe", "target": "HUD/Label"}]}]})",
         {"t.json: objects[0] \"HUD\" > components[0] FxProbe.target: ", "HUD/Label"}},
        {"dangling item", R"({"objects": [{"name": "A", "components": [{"class": "FxProbe", "points": ["A", "Zip"]}]}]})",
         {"FxProbe.points: item 1", "Zip"}},
        {"component reference to an object without it", R"({"objects": [{"name": "A", "components": [{"class": "FxProbe", "marker": "A"}]}]})",
         {"FxProbe.marker: ", "has no FxMarker"}},
        {"bad JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", {"t.json: ", "line 2"}},
        {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", {"t.json: objects[0] \"A\": unknown key 'colour'"}},
        {"slash in a name", R"({"objects": [{"name": "A/B"}]})", {"t.json: objects[0] \"A/B\" > name: ", "'/'"}},
        {"missing name", R"({"objects": [{"tag": "x"}]})", {"t.json: objects[0]: ", "\"name\""}},
        {"bad layer", R"({"objects": [{"name": "A", "layer": 40}]})", {"objects[0] \"A\" > layer: ", "0..31"}},
        {"unknown prefab", R"({"objects": [{"prefab": "ghost"}]})", {"t.json: objects[0] (prefab ghost): unknown prefab 'ghost'", "content/prefabs/ghost.json"}},
        {"prefab cycle", R"({"objects": [{"prefab": "loopA", "name": "L"}]})", {"prefab cycle: loopA > loopB > loopA"}},
        {"dangling reference inside a prefab", R"({"objects": [{"prefab": "eye", "name": "E1"}]})",
         {"content/prefabs/eye.json: components[0] FxProbe.target: ", "Lens", "(line 1, column 53; in t.json: objects[0] \"E1\")"}},
        {"override of a missing child", R"({"objects": [{"prefab": "eye", "name": "E", "overrides": {"Iris": {"FxProbe": {"count": 1}}}}]})",
         {"t.json: objects[0] \"E\" > overrides \"Iris\": no object 'Iris'"}},
        {"override with a wrong type", R"({"objects": [{"prefab": "eye", "name": "E", "overrides": {"": {"FxProbe": {"target": null, "armed": 1}}}}]})",
         {"t.json: objects[0] \"E\" > overrides \"\" FxProbe.armed: expected true or false"}},
        {"override of a class the object lacks", R"({"objects": [{"prefab": "eye", "name": "E", "overrides": {"": {"FxMarker": {"id": 1}}}}]})",
         {"overrides \"\": ", "has no FxMarker"}},
        {"broken prefab file", R"({"objects": [{"prefab": "cracked"}]})", {"content/prefabs/cracked.json: ", "line 2"}},
        {"unknown instance key", R"({"objects": [{"prefab": "eye", "name": "E", "children": []}]})", {"unknown key 'children' in a prefab instance"}},
        {"settings not an object", R"({"settings": 3, "objects": []})", {"t.json: settings: expected an object"}},
        {"20000 nested children",
         "{\"objects\": [" + nested(R"({"name": "A", "children": [)", "]}", 20000) + "]}",
         {"t.json: nested deeper than 256 levels at line 1, column "}},
        {"100000 nested arrays in a position",
         "{\"objects\": [\n{\"name\": \"A\", \"position\": " + nested("[", "]", 100000) + "}]}",
         {"t.json: nested deeper than 256 levels at line 2, column "}},
        {"100000 nested arrays in the settings", "{\"settings\": {\"sky\": " + nested("[", "]", 100000) + "}, \"objects\": []}",
         {"t.json: nested deeper than 256 levels"}},
        {"nested too deep in a prefab", R"({"objects": [{"prefab": "deep"}]})",
         {"content/prefabs/deep.json: nested deeper than 256 levels at line 2"}},
        {"position beyond a float", R"({"objects": [{"name": "A", "position": [0, 1e300, 0]}]})",
         {"t.json: objects[0] \"A\" > position: number out of range for a float: 1e+300", "(line 1, column "}},
        {"float field beyond a float", R"({"objects": [{"name": "A", "components": [{"class": "FxProbe", "speed": -1e39}]}]})",
         {"FxProbe.speed: number out of range for a float"}},
        {"integer field beyond 64 bits", R"({"objects": [{"name": "A", "components": [{"class": "FxProbe", "count": 1e30}]}]})",
         {"FxProbe.count: integer out of range"}},
        {"colour beyond a float", R"({"objects": [{"name": "A", "components": [{"class": "FxProbe", "tint": [1, 1e300, 1]}]}]})",
         {"FxProbe.tint: number out of range for a float"}},
        {"NUL in a name", R"({"objects": [{"name": "A\u0000B"}]})", {"> name: a name cannot hold a NUL character"}},
        {"NUL in an instance name", R"({"objects": [{"prefab": "eye", "name": "E\u0000"}]})",
         {"> name: a name cannot hold a NUL character"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneBuild b = build(c.json);
        // One error is enough to withhold the whole scene; no partly built one is handed out.
        EXPECT_EQ(b.scene, nullptr);
        // Looks for one error that contains all the expected substrings. Further errors are
        // allowed, and an empty error list gives false, so a silent failure is caught too.
        bool found = std::any_of(b.errors.begin(), b.errors.end(), [&](const std::string& e) {
            return std::all_of(c.expected.begin(), c.expected.end(), [&](const std::string& s) { return e.find(s) != std::string::npos; });
        });
        std::string all;
        for (auto& e : b.errors) all += "\n  " + e;
        EXPECT_TRUE(found) << "errors:" << all;
    }
}

// Errors come in passes over the whole text, not object by object. The unknown class on A and the
// unknown field on B are found first; A's count of 1.5, which is not an integer, and its dangling
// target follow.
TEST_F(ScenesTest, EveryErrorIsCollected) {
    SceneBuild b = build(R"({"objects": [
        {"name": "A", "components": [{"class": "Nope"}, {"class": "FxProbe", "count": 1.5, "target": "Gone"}]},
        {"name": "B", "components": [{"class": "FxMarker", "idd": 1}]}]})");
    EXPECT_EQ(b.scene, nullptr);
    // An ASSERT, because the lines below index the list up to 3.
    ASSERT_EQ(b.errors.size(), 4u);
    EXPECT_THAT(b.errors[0], HasSubstr("components[0]: unknown class 'Nope'"));
    EXPECT_THAT(b.errors[1], HasSubstr("objects[1] \"B\" > components[0] FxMarker.idd"));  // structure errors first
    EXPECT_THAT(b.errors[2], HasSubstr("FxProbe.count"));
    EXPECT_THAT(b.errors[3], HasSubstr("FxProbe.target"));
}

TEST_F(ScenesTest, SceneFilesAreReadFromTheContentFolder) {
    write("scenes/Main Menu.json", R"({"objects": [{"name": "Menu", "components": [{"class": "FxMarker", "id": 2}]}]})");
    SceneBuild b = buildSceneFromFile(*engine_, "Main Menu");
    // The message picks errors[0] only if there is one, since the list could be empty even with a
    // null scene.
    ASSERT_TRUE(b.scene) << (b.errors.empty() ? "" : b.errors[0]);
    EXPECT_EQ(b.scene->name(), "Main Menu");
    EXPECT_EQ(comp<FxMarker>(*b.scene, "Menu").id, 2);

    SceneBuild missing = buildSceneFromFile(*engine_, "Nowhere");
    EXPECT_EQ(missing.scene, nullptr);
    // A file that does not exist gives a single error with the path it was expected at, written
    // from the content folder and not as a full path on disk.
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0], "no scene file content/scenes/Nowhere.json");
    EXPECT_EQ(buildSceneFromFile(*engine_, "../data/x").scene, nullptr);
}

TEST_F(ScenesTest, ContentCheckReportsCatalogueFaults) {
    // No scene or prefab here uses FxLoader, so the error about Secret Level can only come from
    // walking the registered classes and the names they declare.
    engine_->registry().add<FxLoader>("FxLoader");
    // Sets up one catalogue entry for each outcome: Main Menu has a good file, 1Level has none and
    // 2Level has a broken one. Sandbox.json below is the reverse, a file the catalogue does not
    // list.
    write("scenes/catalog.json", R"(["Main Menu", "1Level", "2Level"])");
    write("scenes/Main Menu.json", R"({"objects": [{"name": "Menu"}]})");
    write("scenes/2Level.json", R"({"objects": [{"name": "X", "components": [{"class": "FxProbe", "count": false}]}]})");
    write("scenes/Sandbox.json", R"({"objects": []})");
    prefab("lonely", R"({"name": "L", "components": [{"class": "FxProbe", "target": "Nope", "marker": "/HUD/Marker"}]})");

    ContentCheck check = checkContent(*engine_);
    EXPECT_FALSE(check.ok());
    EXPECT_THAT(check.missingScenes, ::testing::ElementsAre("1Level"));
    // True if a single error contains all the parts, the same matching rule as for the broken
    // cases above.
    auto has = [&](std::vector<std::string> parts) {
        return std::any_of(check.errors.begin(), check.errors.end(), [&](const std::string& e) {
            return std::all_of(parts.begin(), parts.end(), [&](const std::string& s) { return e.find(s) != std::string::npos; });
        });
    };
    EXPECT_TRUE(has({"content/scenes/Sandbox.json", "not in the catalogue"}));
    EXPECT_TRUE(has({"content/scenes/2Level.json: objects[0] \"X\" > components[0] FxProbe.count"}));
    EXPECT_TRUE(has({"FxLoader", "Secret Level", "not in the catalogue"}));
    EXPECT_FALSE(has({"FxLoader", "'1Level'"})) << "a catalogue name without a file is only missing";
    EXPECT_TRUE(has({"content/prefabs/lonely.json: components[0] FxProbe.target", "Nope"}));
    // An absolute path in a prefab can only be checked in a scene that holds it.
    EXPECT_FALSE(has({"/HUD/Marker"}));
    std::string all;
    for (auto& e : check.errors) all += "\n  " + e;
    // The total catches extra or repeated errors that the searches above would miss. The four are
    // Sandbox, 2Level, Secret Level and the lonely prefab's target.
    EXPECT_EQ(check.errors.size(), 4u) << all;
}

TEST_F(ScenesTest, CatalogueFaultsAreErrors) {
    std::vector<std::string> errors;
    EXPECT_TRUE(readCatalogue(*engine_, &errors).empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("content/scenes/catalog.json"));

    write("scenes/catalog.json", R"(["Main Menu", 3, "Main Menu", "1Level"])");
    // Cleared so that the count below covers only the second read.
    errors.clear();
    // Bad entries are dropped one by one and the rest keep their order. The 3 at index 1 is not a
    // string, and the second Main Menu is a repeat, so two names are left from four entries.
    EXPECT_THAT(readCatalogue(*engine_, &errors), ::testing::ElementsAre("Main Menu", "1Level"));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("[1]"));
    EXPECT_THAT(errors[1], HasSubstr("listed twice"));
}

TEST(ShippedCatalogue, ListsEveryLevelAndOutcomeScene) {
    Engine engine(EngineConfig{WS_CONTENT_DIR, {}, true});
    std::vector<std::string> errors;
    std::vector<std::string> names = readCatalogue(engine, &errors);
    EXPECT_TRUE(errors.empty());
    std::vector<std::string> expected = {"Main Menu", "LevelC1", "LevelComplete", "LevelCompleteLC1", "TimeOver",
                                         "TimeOverLC1", "GameOverL3", "GameOverLC1"};
    // The loops add 15 levels, 28 level-complete and time-over scenes for levels 2 to 15, and 10
    // game-over scenes for levels 6 to 15. With the 8 names above that makes 61.
    for (int n = 1; n <= 15; ++n) expected.push_back(std::to_string(n) + "Level");
    for (int n = 2; n <= 15; ++n) {
        expected.push_back("LevelCompleteL" + std::to_string(n));
        expected.push_back("TimeOverL" + std::to_string(n));
    }
    for (int n = 6; n <= 15; ++n) expected.push_back("GameOverL" + std::to_string(n));
    // The order is free but the set is exact: a catalogue name that is not expected fails as
    // surely as one that is absent, so adding a scene means extending this list.
    EXPECT_THAT(names, ::testing::UnorderedElementsAreArray(expected));
}

}  // namespace
}  // namespace ws
