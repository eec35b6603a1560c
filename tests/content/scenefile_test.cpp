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

#include "engine/content/json_reader.h"
#include "engine/core/engine.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/scatter.h"
#include "engine/content/scenefile.h"
#include "engine/world/terrain.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"

namespace ws {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A component with a single field, small enough to act as a tag. Scenes use its presence to test
// component references, and its id to tell which instance or override a value came from.
class FxMarker : public Component {
public:
    int id = 0;
    static void describe(Describe<FxMarker>& d) { d.field("id", &FxMarker::id); }
};

// Holds one field of each kind the tests feed through the reader: integer, float, bool, string,
// vector, colour, object reference, component reference and a list of references. A new kind of
// field needs a member here, a line in describe() and a value in ObjectsAndEveryFieldKindAreRead.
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
    // Left out of describe(), so it is not one of the fields a scene file can name; awake() is
    // what sets it. That makes it a reliable sign of whether hooks ran.
    bool awoke = false;

    static void describe(Describe<FxProbe>& d) {
        // The order of these calls matters to one test: the message for a misspelt field is
        // expected to contain "count, speed, armed", so moving or renaming the first three breaks
        // that case.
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
    static void describe(Describe<FxLoader>& d) { d.loads("1Level").loads("Secret Level"); }
};

// Gives each test its own engine over an empty content folder. Tests write their scenes and
// prefabs after the engine exists, so they rely on content being looked up when a scene is built
// and not when the engine is constructed.
class ScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random suffix keeps test processes that run side by side from sharing, and then
        // deleting, one another's folder.
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("ws_scenes_" + std::to_string(rd()));
        fs::create_directories(root_ / "content" / "scenes");
        fs::create_directories(root_ / "content" / "prefabs");
        fs::create_directories(root_ / "data");
        engine_ = std::make_unique<Engine>(EngineConfig{root_ / "content", root_ / "data", true});
        engine_->addModule(contentModule());
        // These strings are what "class" in the JSON refers to, so registration has to come before
        // the first build. FxLoader is not registered here, because the scenes it names would add
        // catalogue errors to other checks.
        engine_->registry().add<FxMarker>("FxMarker");
        engine_->registry().add<FxProbe>("FxProbe");
    }
    void TearDown() override {
        // The engine goes first, while the folders it was configured with still exist. The
        // error_code overload keeps a failed deletion from throwing out of TearDown and failing a
        // test that passed.
        engine_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Takes a path relative to the content folder and makes missing parents, which is how a prefab
    // named "ui/squad" gets its subfolder. The temporary stream closes at the end of its
    // statement, so the text is complete on disk when this returns.
    void write(const std::string& relative, const std::string& text) {
        fs::path p = root_ / "content" / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    void prefab(const std::string& name, const std::string& text) { write("prefabs/" + name + ".json", text); }

    // The text is not written to disk; "t.json" is just the label that error messages start with,
    // and the broken-content cases match on it.
    SceneBuild build(const std::string& json) { return buildSceneFromText(*engine_, "Fixture", json, "t.json"); }
    // A scene that must build; fails the test with its errors otherwise.
    std::unique_ptr<Scene> good(const std::string& json) {
        // ADD_FAILURE records a failure but lets the test run on, so a null scene can still be
        // returned. A test that goes on to dereference the result should stop with ASSERT_TRUE
        // first.
        SceneBuild b = build(json);
        for (auto& e : b.errors) ADD_FAILURE() << e;
        return std::move(b.scene);
    }

    fs::path root_;
    std::unique_ptr<Engine> engine_;
};

// Finds a component by object path and throws when the object or the component is absent.
// GoogleTest reports the exception as a failure of that test, so callers can use the reference
// inline without a null check.
template <class T>
T& comp(Scene& scene, std::string_view path) {
    GameObject* o = scene.findByPath(path);
    if (!o) throw std::runtime_error("no object " + std::string(path));
    T* c = o->getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + std::string(path));
    return *c;
}

TEST_F(ScenesTest, ObjectsAndEveryFieldKindAreRead) {
    // The probe is placed first and refers to "Later" and "Later/Inner", which the reader has not
    // met at that point. References therefore have to be resolved after the objects have been
    // created.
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
    EXPECT_FALSE(scene->running());
    // Compared with a double on purpose: 0.1 rounded to a float and widened again is about
    // 0.1000000015, so this would fail if settings were narrowed on the way in.
    EXPECT_EQ(scene->settings["fog"]["density"], 0.1);

    GameObject& probeObj = *scene->findByPath("Probe");
    EXPECT_EQ(probeObj.tag, "Player");
    EXPECT_EQ(probeObj.layer(), 5);
    EXPECT_EQ(probeObj.transform.localPosition(), vec3(1, 2, 3));
    EXPECT_NEAR(probeObj.transform.localEulerAngles().y, 90, 1e-3);
    // A single number for scale is spread over the three axes, so 2 becomes (2, 2, 2), while
    // "Later" gives its axes one by one.
    EXPECT_EQ(probeObj.transform.localScale(), vec3(2));
    GameObject& later = *scene->findByPath("Later");
    // An object's "active" and a component's "enabled" are separate switches, so the test turns
    // both off on "Later" and reads them back separately.
    EXPECT_FALSE(later.activeSelf());
    EXPECT_EQ(later.transform.localScale(), vec3(1, 2, 3));
    EXPECT_FALSE(later.getComponent<FxMarker>()->enabled());

    auto& p = comp<FxProbe>(*scene, "Probe");
    EXPECT_FALSE(p.awoke) << "a staged scene runs no hooks";
    EXPECT_EQ(p.count, 3);
    EXPECT_FLOAT_EQ(p.speed, 2.5f);
    EXPECT_TRUE(p.armed);
    EXPECT_EQ(p.label, "Hi");
    EXPECT_EQ(p.offset, vec3(1, -2, 0.5f));
    // The file gives three numbers, and the missing alpha is filled in as 1.
    EXPECT_EQ(p.tint, Color(1, 0, 0.5f, 1));
    // Forward references: everything named comes after the probe in the file.
    EXPECT_EQ(p.target.get(), scene->findByPath("Later/Inner"));
    // The path names an object, and the field's type picks the FxMarker on it. The lookup works
    // although that object is inactive and its marker disabled.
    EXPECT_EQ(p.marker.get(), later.getComponent<FxMarker>());
    ASSERT_EQ(p.points.size(), 3u);
    EXPECT_EQ(p.points[0].get(), &later);
    // A null entry keeps its slot in the list, so the entries after it do not shift: three items
    // in the file give three in the vector.
    EXPECT_EQ(p.points[1].get(), nullptr);
    EXPECT_EQ(p.points[2].get(), scene->findByPath("Later/Inner"));
}

TEST_F(ScenesTest, PrefabInstancesResolveTheirOwnChildrenAndTakeOverrides) {
    // "Eye" is looked up inside the instance, so T1 and T2 each find their own. The leading slash
    // in "/World/Goal" starts from the scene's root instead, which lets a prefab point at
    // something it does not contain.
    prefab("turret", R"({"name": "Turret", "components": [
        {"class": "FxProbe", "count": 1, "target": "Eye", "marker": "Eye", "points": ["Eye", "", "/World/Goal"]}],
      "children": [{"name": "Eye", "components": [{"class": "FxMarker", "id": 5}]}]})");
    // A prefab made of prefabs. The override on "Right" names "Left", which exists in the squad
    // but not in the turret, so an override's path has to be resolved in the file that writes it
    // and not in the prefab it changes.
    prefab("ui/squad", R"({"name": "Squad", "components": [{"class": "FxProbe", "target": "Left/Eye"}],
      "children": [{"prefab": "turret", "name": "Left"},
                   {"prefab": "turret", "name": "Right", "overrides": {"": {"FxProbe": {"target": "Left"}}}}]})");
    // Its own value dangles outside a scene with a HUD; the instance that sets it anew is fine.
    prefab("scope", R"({"name": "Scope", "components": [{"class": "FxProbe", "target": "/HUD/Missing"}]})");
    // The order is deliberate: "Sc" and "Watcher" both refer to objects that come later or sit
    // inside instances, so paths have to see the scene with its prefabs already expanded.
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
    EXPECT_EQ(t1.transform.localPosition(), vec3(1, 2, 3));
    auto& p1 = comp<FxProbe>(*scene, "T1");
    auto& p2 = comp<FxProbe>(*scene, "T2");
    EXPECT_EQ(p1.target.get(), scene->findByPath("T1/Eye"));
    EXPECT_EQ(p2.target.get(), scene->findByPath("T2/Eye"));
    // T1 also gets a marker of its own through "add", with id 3. The reference still finds the one
    // on T1/Eye with id 5, because it follows the path and does not take the nearest marker.
    EXPECT_EQ(p1.marker.get(), &comp<FxMarker>(*scene, "T1/Eye"));
    ASSERT_EQ(p1.points.size(), 3u);
    EXPECT_EQ(p1.points[1].get(), &t1);
    EXPECT_EQ(p1.points[2].get(), scene->findByPath("World/Goal"));
    EXPECT_EQ(t1.getComponent<FxMarker>()->id, 3);

    EXPECT_EQ(p1.count, 1);
    // T2 overrides count and label alone, and its target above still resolves to T2/Eye: fields
    // that an override does not mention keep the prefab's value. T1 keeps count 1, so overriding
    // one instance leaves the other unchanged.
    EXPECT_EQ(p2.count, 7);
    EXPECT_EQ(p2.label, "second");
    EXPECT_EQ(scene->findByPath("T2")->tag, "Enemy");
    EXPECT_EQ(comp<FxMarker>(*scene, "T1/Eye").id, 5);
    EXPECT_EQ(comp<FxMarker>(*scene, "T2/Eye").id, 9);

    EXPECT_EQ(comp<FxProbe>(*scene, "S").target.get(), scene->findByPath("S/Left/Eye"));
    // Right's target was overridden with "Left" and lands on its sibling, while Left keeps the
    // turret's "Eye" and finds S/Left/Eye. The same prefab field thus resolves in two different
    // scopes.
    EXPECT_EQ(comp<FxProbe>(*scene, "S/Right").target.get(), scene->findByPath("S/Left"));
    EXPECT_EQ(comp<FxProbe>(*scene, "S/Left").target.get(), scene->findByPath("S/Left/Eye"));
    EXPECT_EQ(comp<FxProbe>(*scene, "Sc").target.get(), scene->findByPath("World"));
    auto& w = comp<FxProbe>(*scene, "Watcher");
    EXPECT_EQ(w.target.get(), scene->findByPath("T2/Eye"));
    EXPECT_EQ(w.marker.get(), &comp<FxMarker>(*scene, "S/Right/Eye"));
}

// One faulty scene and the fragments its error must contain. Fragments are used in place of whole
// messages so that wording between them can change without touching the table.
struct BrokenCase {
    const char* what;
    std::string json;
    std::vector<std::string> expected;  // substrings of one error line
};

// Runs a table of faulty scenes through one engine. An error is expected to carry the file, the
// path down to the object, the component and field, and the fault; a new check in the reader
// belongs here as a new row.
TEST_F(ScenesTest, BrokenContentNamesFilePlaceAndFault) {
    prefab("loopA", R"({"name": "A", "children": [{"prefab": "loopB"}]})");
    prefab("loopB", R"({"name": "B", "children": [{"prefab": "loopA", "name": "Again"}]})");
    prefab("eye", R"({"name": "Eye", "components": [{"class": "FxProbe", "target": "Lens"}]})");
    prefab("cracked", "{\"name\": \"C\",\n \"tag\": }");
    prefab("deep", "{\"name\": \"D\",\n \"position\": " + std::string(300, '[') + std::string(300, ']') + "}");
    // Repeats the opening text n times and then the closing text n times, so nested("[", "]", 3)
    // gives "[[[]]]". The large cases would exhaust the stack of a reader that recursed without a
    // limit.
    auto nested = [](const std::string& open, const std::string& close, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += open;
        for (int i = 0; i < n; ++i) s += close;
        return s;
    };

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
        // One fault is enough to withhold the whole scene; a caller gets no half-built one.
        EXPECT_EQ(b.scene, nullptr);
        // The fragments have to occur together in a single error. Matching them across several
        // errors would let a row pass when the place is in one message and the fault in another.
        // Further errors beside the matching one are allowed.
        bool found = std::any_of(b.errors.begin(), b.errors.end(), [&](const std::string& e) {
            return std::all_of(c.expected.begin(), c.expected.end(), [&](const std::string& s) { return e.find(s) != std::string::npos; });
        });
        // Joined for the failure output, so a failing row shows what was reported instead.
        std::string all;
        for (auto& e : b.errors) all += "\n  " + e;
        EXPECT_TRUE(found) << "errors:" << all;
    }
}

// Models, animators and sound recipes go through the same reader: too deep, a number beyond
// double range or broken syntax is an error with its place, never an exception or a crash.
TEST(ContentJson, RefusesWhatWouldOverflowWithItsPlace) {
    // These cases call parseContentJson directly and need neither an engine nor a folder, which is
    // why the test stands outside the fixture.
    struct Case {
        const char* what;
        std::string text;
        const char* says;  // empty: the text reads
    };
    // The limit is tested from both sides: 256 nested arrays read, while 257 inside an object do
    // not. The 300 brackets in a string would break the limit if characters were counted without
    // regard to quoting. A double ends near 1.8e308, so 1e400 and 7e775 cannot be held.
    const Case cases[] = {
        {"nested too deep", "{\n\"parts\": " + std::string(257, '[') + std::string(257, ']') + "}",
         "nested deeper than 256 levels at line 2, column "},
        {"just deep enough", std::string(256, '[') + std::string(256, ']'), ""},
        {"brackets in strings and comments do not count", "// [[[[\n{\"a\": \"" + std::string(300, '[') + "\"} /* {{{ */", ""},
        {"beyond double range", R"({"duration": 1e400})", "number overflow"},
        {"bare huge number", "7e775", "number overflow"},
        {"broken syntax", "{\n\"a\": }", "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json out;
        std::string error;
        // The return value and the error text are checked against the same column, so a reader
        // that reported success and still left the expected message would fail here.
        EXPECT_EQ(parseContentJson(c.text, out, error), *c.says == 0);
        EXPECT_THAT(error, HasSubstr(c.says));
    }
}

// Pins both the number and the order of errors. Unknown classes and fields are found in a first
// pass over all objects, and values and references in a later one. So B's "idd" comes second,
// ahead of A's count, although A stands first in the file.
TEST_F(ScenesTest, EveryErrorIsCollected) {
    SceneBuild b = build(R"({"objects": [
        {"name": "A", "components": [{"class": "Nope"}, {"class": "FxProbe", "count": 1.5, "target": "Gone"}]},
        {"name": "B", "components": [{"class": "FxMarker", "idd": 1}]}]})");
    EXPECT_EQ(b.scene, nullptr);
    ASSERT_EQ(b.errors.size(), 4u);
    EXPECT_THAT(b.errors[0], HasSubstr("components[0]: unknown class 'Nope'"));
    EXPECT_THAT(b.errors[1], HasSubstr("objects[1] \"B\" > components[0] FxMarker.idd"));  // structure errors first
    EXPECT_THAT(b.errors[2], HasSubstr("FxProbe.count"));
    EXPECT_THAT(b.errors[3], HasSubstr("FxProbe.target"));
}

TEST_F(ScenesTest, SceneFilesAreReadFromTheContentFolder) {
    write("scenes/Main Menu.json", R"({"objects": [{"name": "Menu", "components": [{"class": "FxMarker", "id": 2}]}]})");
    // The scene is asked for by name, without folder or extension, and the built scene carries
    // that same name. The space in it must survive the trip to the file system.
    SceneBuild b = buildSceneFromFile(*engine_, "Main Menu");
    ASSERT_TRUE(b.scene) << (b.errors.empty() ? "" : b.errors[0]);
    EXPECT_EQ(b.scene->name(), "Main Menu");
    EXPECT_EQ(comp<FxMarker>(*b.scene, "Menu").id, 2);

    SceneBuild missing = buildSceneFromFile(*engine_, "Nowhere");
    EXPECT_EQ(missing.scene, nullptr);
    // A missing file gives exactly one error, and the message names the path that was tried, so
    // the author can see where the file was expected.
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0], "no scene file content/scenes/Nowhere.json");
    EXPECT_EQ(buildSceneFromFile(*engine_, "../data/x").scene, nullptr);
}

// Sets up one fault of each sort and checks that it is reported once. The catalogue lists three
// scenes: Main Menu is fine, 1Level has no file and 2Level has a bad field. Sandbox has a file but
// no catalogue entry.
TEST_F(ScenesTest, ContentCheckReportsCatalogueFaults) {
    // No scene holds an FxLoader. Registering it is enough, because the check reads the scene
    // names that classes declare in describe().
    engine_->registry().add<FxLoader>("FxLoader");
    write("scenes/catalog.json", R"(["Main Menu", "1Level", "2Level"])");
    write("scenes/Main Menu.json", R"({"objects": [{"name": "Menu"}]})");
    write("scenes/2Level.json", R"({"objects": [{"name": "X", "components": [{"class": "FxProbe", "count": false}]}]})");
    write("scenes/Sandbox.json", R"({"objects": []})");
    // Two dangling references of different kinds: "Nope" is relative to the prefab and can be
    // judged from this file alone, while "/HUD/Marker" depends on the scene around it.
    prefab("lonely", R"({"name": "L", "components": [{"class": "FxProbe", "target": "Nope", "marker": "/HUD/Marker"}]})");

    ContentCheck check = checkContent(*engine_);
    EXPECT_FALSE(check.ok());
    // A catalogue entry without a file goes into its own list and not among the errors.
    EXPECT_THAT(check.missingScenes, ::testing::ElementsAre("1Level"));
    // True when a single error contains all the given parts. It is used for absence too, so a part
    // passed to EXPECT_FALSE should be specific enough not to occur in an unrelated message.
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
    // The exact count catches errors that the searches above would not notice. The four are
    // Sandbox, the count in 2Level, "Secret Level" from FxLoader, and "Nope" in the lonely prefab.
    EXPECT_EQ(check.errors.size(), 4u) << all;
}

TEST_F(ScenesTest, CatalogueFaultsAreErrors) {
    std::vector<std::string> errors;
    // No catalogue has been written yet. That is an error naming the file, and the list comes back
    // empty.
    EXPECT_TRUE(readCatalogue(*engine_, &errors).empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("content/scenes/catalog.json"));

    // Has one entry that is not a string and one repeat. Both are reported, yet the usable names
    // are still returned in file order, with the first "Main Menu" kept. The index in "[1]" counts
    // from 0 and points at the 3.
    write("scenes/catalog.json", R"(["Main Menu", 3, "Main Menu", "1Level"])");
    errors.clear();
    EXPECT_THAT(readCatalogue(*engine_, &errors), ::testing::ElementsAre("Main Menu", "1Level"));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("[1]"));
    EXPECT_THAT(errors[1], HasSubstr("listed twice"));
}


// ---------------------------------------------------------------- scatter

class ScatterTest : public ScenesTest {
protected:
    // The base SetUp has to run first, because it creates engine_. Terrain, Scatter, MeshRenderer
    // and GroundSnap are not registered by the tests themselves, so the modules must be added
    // before a scene that uses them is built.
    void SetUp() override {
        ScenesTest::SetUp();
        engine_->addModule(worldModule());
        engine_->addModule(uiModule());
        // The marker's id 7 on the root shows that a placed piece is a full prefab instance. The
        // grey on the child, not on the root, lets the tint test check that colours are changed
        // further down.
        prefab("stone", R"({"name": "Stone", "components": [{"class": "FxMarker", "id": 7}],
            "children": [{"name": "Body", "components": [{"class": "MeshRenderer", "color": [0.5, 0.5, 0.5, 1]}]}]})");
    }
    // A 100 m terrain from (-50, -50) with a Scatter holding `rules`.
    static std::string level(const std::string& rules, const std::string& scatterExtra = "") {
        // Several tests depend on this exact layout. The rules stand on the third line, which
        // BadRules expects in its messages. The first line is 13 characters, which the outcome
        // screen test cuts off. Extra text is spliced in right after the seed, so it must begin
        // with its own comma.
        return R"({"objects": [
            {"name": "Ground", "position": [-50, 0, -50], "components": [{"class": "Terrain", "size": [100, 10, 100], "seed": 3, "hilliness": 0.8, "flatCenter": 0.2}]},
            {"name": "Dressing", "components": [{"class": "Scatter", "seed": 5)" + scatterExtra + R"(, "rules": [)" + rules + R"(]}]}]})";
    }
    // The pieces are the children of the object that holds the Scatter, listed in the order they
    // were placed; the tests index and compare them by that order.
    static std::vector<GameObject*> placed(Scene& scene) { return scene.findByPath("Dressing")->children(); }
};

TEST_F(ScatterTest, SameSeedSamePlacesAndEveryRuleHoldsForEveryInstance) {
    const std::string rules = R"({"prefab": "stone", "count": 40, "region": {"circle": [10, 5, 30], "inner": 5},
        "keepOut": [[20, 5, 8]], "height": [0, 6], "slope": [0, 25], "scale": [0.5, 2], "yaw": [10, 20], "spacing": 3})";
    // Two separate scenes from the same text. Nothing but the seed and the rules links them, so
    // equal positions show that placement takes nothing from earlier builds.
    auto a = good(level(rules));
    auto b = good(level(rules));
    ASSERT_TRUE(a && b);
    auto& terrain = comp<Terrain>(*a, "Ground");
    std::vector<GameObject*> items = placed(*a);
    ASSERT_GT(items.size(), 20u);  // the limits leave room for most of them
    // Checked with ASSERT because the loop indexes b's pieces with a's index.
    ASSERT_EQ(items.size(), placed(*b).size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        GameObject& o = *items[i];
        vec3 p = o.transform.position();
        SCOPED_TRACE(o.name);
        // The numbers run from 1 without gaps, so spots that were rejected do not use one up.
        EXPECT_EQ(o.name, "Stone" + std::to_string(i + 1));
        EXPECT_EQ(p, placed(*b)[i]->transform.position());
        EXPECT_EQ(o.getComponent<FxMarker>()->id, 7);  // a real instance of the prefab
        // Distances are measured on the ground plane, leaving height out, as the region and the
        // keep-out circles are given in x and z. The region is a ring around (10, 5) between 5 and
        // 30 m.
        float d = glm::length(vec2(p.x - 10, p.z - 5));
        EXPECT_LE(d, 30);
        EXPECT_GE(d, 5);
        EXPECT_GE(glm::length(vec2(p.x - 20, p.z - 5)), 8);
        // heightAt takes world x and z, although the terrain object itself stands at (-50, 0,
        // -50).
        EXPECT_NEAR(p.y, terrain.heightAt(p.x, p.z), 1e-3);
        EXPECT_LE(p.y, 6);
        // The y of a unit normal is the cosine of the slope: about 0.906 at 25 degrees, and 1 on
        // level ground. The extra 0.01 absorbs rounding in the acos.
        EXPECT_LE(glm::degrees(std::acos(terrain.normalAt(p.x, p.z).y)), 25.01f);
        float s = o.transform.localScale().x;
        EXPECT_TRUE(s >= 0.5f && s <= 2) << s;
        float yaw = o.transform.localEulerAngles().y;
        EXPECT_TRUE(yaw >= 9.99f && yaw <= 20.01f) << yaw;
        // Compares each piece with those placed before it, which covers every pair once. Height is
        // left out here too, so two pieces on a steep slope are judged by their distance on the
        // map.
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_GE(glm::distance(vec2(p.x, p.z), vec2(items[k]->transform.position().x, items[k]->transform.position().z)), 3 - 1e-3);
    }
    // Replaces the nine characters of the first "seed": 5 in the text. The terrain's seed comes
    // earlier but is 3, so the Scatter's is the one that changes; giving the terrain seed 5 would
    // make this change the ground instead.
    auto other = good(level(rules).replace(level(rules).find("\"seed\": 5"), 9, "\"seed\": 6"));
    EXPECT_NE(placed(*other)[0]->transform.position(), items[0]->transform.position());
}

TEST_F(ScatterTest, RegionsDensityClustersAndTint) {
    // Each row pairs a rule with an independent test of where its pieces may stand, written out as
    // geometry and not taken from the region code.
    struct Case {
        const char* rule;
        std::function<bool(vec3)> inside;
        int expected;  // -1: only check the places
    };
    // The path region is 10 m wide, so it reaches 5 m either side, with 2 m left free along the
    // middle. The clamp finds the nearest point on the line: for (43, 4) that is (40, 0), 3 and 4
    // m away, so d is 5 and the point is just inside. Densities are rounded to whole pieces: pi
    // times 30 squared is about 2827 m², or 0.283 ha, which at 10 per hectare gives 3.
    std::vector<Case> cases = {
        {R"({"prefab": "stone", "count": 30, "region": {"polygon": [[0, 0], [40, 0], [0, 40]]}})",
         [](vec3 p) { return p.x >= 0 && p.z >= 0 && p.x + p.z <= 40; }, 30},
        {R"({"prefab": "stone", "count": 30, "region": {"path": [[-40, 0], [40, 0]], "width": 10, "inner": 2}})",
         [](vec3 p) {
             float d = glm::length(vec2(p.x - std::clamp(p.x, -40.0f, 40.0f), p.z));  // round at the ends
             return d <= 5 && d >= 2;
         }, 30},
        // 2 per hectare over the whole 1 ha terrain; 10 per hectare over a circle of about 0.28 ha.
        {R"({"prefab": "stone", "perHectare": 2})", [](vec3) { return true; }, 2},
        {R"({"prefab": "stone", "perHectare": 10, "region": {"circle": [0, 0, 30]}})", [](vec3 p) { return glm::length(vec2(p.x, p.z)) <= 30; }, 3},
        {R"({"prefab": "stone", "count": 0})", [](vec3) { return true; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        auto scene = good(level(c.rule));
        ASSERT_TRUE(scene);
        EXPECT_EQ(int(placed(*scene).size()), c.expected);
        for (GameObject* o : placed(*scene)) EXPECT_TRUE(c.inside(o->transform.position())) << o->name;
    }

    // Clusters: everything within the clump radius of one of the two centres.
    auto clumps = good(level(R"({"prefab": "stone", "name": "Reed", "count": 60, "cluster": {"count": 2, "radius": 4}})"));
    // The true centres are not exposed, so the first piece found in a clump stands in for one. Two
    // pieces within 4 m of a centre can be 8 m apart, which is why the reach below is 8.01 and not
    // 4.
    std::vector<vec2> centres;
    for (GameObject* o : placed(*clumps)) {
        // Finding the text at position 0 means the name starts with it: the rule's "name" replaces
        // the prefab's own.
        EXPECT_EQ(o->name.rfind("Reed", 0), 0u);
        vec2 p(o->transform.position().x, o->transform.position().z);
        bool near = false;
        for (vec2 c : centres) near |= glm::distance(c, p) <= 8.01f;
        if (!near) centres.push_back(p);
    }
    EXPECT_EQ(placed(*clumps).size(), 60u);
    // At most two and not exactly two, because randomly chosen centres may lie close enough for
    // their clumps to merge.
    EXPECT_LE(centres.size(), 2u);

    // The tint multiplies the prefab's colours, between the two ends of its range.
    auto tinted = good(level(R"({"prefab": "stone", "count": 10, "tint": [[1, 0.5, 0], [1, 1, 0]]})"));
    // The prefab's body is 0.5 in each channel. Red is multiplied by 1 and stays 0.5, green by 0.5
    // to 1 and ends between 0.25 and 0.5, and blue by 0 and vanishes.
    for (GameObject* o : placed(*tinted)) {
        Color c = o->findChild("Body")->getComponent<MeshRenderer>()->color;
        EXPECT_FLOAT_EQ(c.r, 0.5f);
        EXPECT_TRUE(c.g >= 0.25f && c.g <= 0.5f) << c.g;
        EXPECT_FLOAT_EQ(c.b, 0);
    }

    // The scatter's own keep-out applies to all its rules.
    // Circles and lanes (a line of sight from a stand to a spawn).
    auto kept = good(level(R"({"prefab": "stone", "count": 80})", R"(, "keepOut": [[0, 0, 30], [-50, 40, 50, 40, 5]])"));
    // Keeps the loop below from passing on an empty or nearly empty scene.
    ASSERT_GT(placed(*kept).size(), 40u);
    // Three numbers are a circle, five a lane from one point to another with its half-width. This
    // lane runs along z = 40 over the full width of the terrain, so the distance in z alone is
    // enough to check it.
    for (GameObject* o : placed(*kept)) {
        vec3 p = o->transform.position();
        EXPECT_GE(glm::length(vec2(p.x, p.z)), 30);
        EXPECT_GE(std::abs(p.z - 40), 5);
    }
}

TEST_F(ScatterTest, LaidPiecesMeetEndToEndAlongTheLineTurnedAlongItWithGapsAtKeepOuts) {
    // A fence of two sides (40 m along +x, then 30 m along +z) with a gate kept out on the
    // second; and a kraal's ring of 20 m.
    auto fence = good(level(R"({"prefab": "stone", "lay": 4, "region": {"path": [[-40, 0], [0, 0], [0, 30]], "width": 2},
        "keepOut": [[0, 13.1, 1]]})"));
    ASSERT_TRUE(fence);
    auto& terrain = comp<Terrain>(*fence, "Ground");
    std::vector<GameObject*> pieces = placed(*fence);
    // The second side is 30 / 4 = 7.5, rounded to 8 pieces of 3.75 m. Their centres are at 1.875 +
    // 3.75 k, and k = 3 gives 13.125, just 0.025 m from the gate at 13.1. The neighbours at 9.375
    // and 16.875 are well outside its 1 m, so exactly one piece drops out.
    ASSERT_EQ(pieces.size(), 10u + 8u - 1u);  // 40 / 4 and 30 / 4 rounded, less the gate
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        vec3 p = pieces[i]->transform.position(), along = pieces[i]->transform.right();
        EXPECT_NEAR(p.y, terrain.heightAt(p.x, p.z), 1e-3);
        if (i < 10) {  // centres 4 m apart from 2 m in, each turned along +x
            EXPECT_NEAR(p.x, -38 + 4.0f * float(i), 1e-3);
            EXPECT_NEAR(p.z, 0, 1e-3);
            EXPECT_NEAR(along.x, 1, 1e-3);
        } else {  // 8 pieces of 3.75 m along +z, the fourth left out for the gate
            // Turns the index among the surviving pieces back into the position along the side.
            // Piece 12 is k = 2, and piece 13 is k = 4, since k = 3 was left out.
            std::size_t k = i - 10 + (i >= 13 ? 1 : 0);
            EXPECT_NEAR(p.x, 0, 1e-3);
            EXPECT_NEAR(p.z, 1.875f + 3.75f * float(k), 1e-3);
            // The absolute value accepts a piece turned either way round, as long as it lies along
            // the line.
            EXPECT_NEAR(std::abs(along.z), 1, 1e-3);
        }
    }
    auto kraal = good(level(R"({"prefab": "stone", "lay": 4, "region": {"circle": [0, 0, 20]}})"));
    ASSERT_EQ(placed(*kraal).size(), 31u);  // a rim of 125.7 m in pieces of about 4 m
    for (GameObject* o : placed(*kraal)) {
        vec3 p = o->transform.position();
        vec2 out = glm::normalize(vec2(p.x, p.z));
        // Pieces are straight and the rim is round. With both ends on the circle, the middle of a
        // piece lies inside it at 20 cos(pi / 31), about 19.9 m; using the plain radius of 20
        // would miss the tolerance.
        EXPECT_NEAR(glm::length(vec2(p.x, p.z)), 20 * std::cos(3.14159265f / 31), 1e-2);
        // A piece's right axis at a right angle to the outward direction means that it follows the
        // rim.
        EXPECT_NEAR(glm::dot(out, vec2(o->transform.right().x, o->transform.right().z)), 0, 1e-3);  // along the rim
    }
}

TEST_F(ScatterTest, ALeaningChildRestsBothEndsOnTheSlopeAndLeavesItsPieceUpright) {
    // Fence pieces laid over the hills: each piece stands upright on the ground at its middle
    // (where its collider is); its wires lean so that both of their ends touch the ground.
    prefab("wire", R"({"name": "Wire", "components": [{"class": "GroundSnap"}],
        "children": [{"name": "Strands", "components": [{"class": "GroundSnap", "span": 4, "offset": 0.25}]}]})");
    // Loaded through the engine, unlike the scenes from good(), which are only staged and run no
    // hooks. The pieces are scaled by 1.2 so that the test also covers a snap under a scaled
    // parent.
    ASSERT_TRUE(engine_->loadSceneFromText("Fence", level(R"({"prefab": "wire", "lay": 4, "scale": [1.2, 1.2], "region": {"path": [[-45, -30], [45, 20]], "width": 1}})")));
    Scene* fence = engine_->scene();
    auto& terrain = comp<Terrain>(*fence, "Ground");
    float steepest = 0;
    for (GameObject* piece : placed(*fence)) {
        SCOPED_TRACE(piece->name);
        GameObject& strands = *piece->findChild("Strands");
        // An up axis whose dot product with the vertical is 1 means no tilt, so the lean of the
        // strands must not have spread to the piece that holds them.
        EXPECT_NEAR(glm::dot(piece->transform.up(), vec3(0, 1, 0)), 1, 1e-5);
        // A span of 4 puts the ends at -2 and 2 in the strands' own space. transformPoint applies
        // the scale, so they are about 2.4 m out in the world. The offset is still expected as
        // 0.25 m; scaled to 0.3 it would fall outside the 0.03 tolerance.
        for (float end : {-2.0f, 2.0f}) {
            vec3 p = strands.transform.transformPoint(vec3(end, 0, 0));
            EXPECT_NEAR(p.y, terrain.heightAt(p.x, p.z) + 0.25f, 0.03f) << end;
        }
        EXPECT_NEAR(strands.transform.forward().y, 0, 1e-4);  // leans along the line, never across it
        steepest = std::max(steepest, std::abs(strands.transform.right().y));
    }
    // On flat ground the checks above would hold without any lean, so this makes sure that at
    // least one piece really tilts.
    EXPECT_GT(steepest, 0.05f);  // the line does cross slopes
}

TEST_F(ScatterTest, ClearingsCutPiecesOutWithoutMovingTheRest) {
    // The two rules differ in "inClearings", so one scene shows both behaviours: trees give way to
    // a clearing and grass does not.
    const std::string trees = R"({"prefab": "stone", "name": "Tree", "count": 80, "spacing": 3}, {"prefab": "stone", "name": "Grass", "count": 40, "inClearings": true})";
    auto forest = good(level(trees));
    // The same rules and seed as the forest, with the clearings as the sole difference, so a
    // change in position can come from nothing else.
    auto cleared = good(level(trees, R"(, "clearings": [[0, 0, 20], [-50, 40, 50, 40, 4]])"));
    ASSERT_TRUE(forest && cleared);
    auto where = [](GameObject* o) { return o->transform.position(); };
    // The expected result is worked out from the untouched forest by dropping the trees that stand
    // in a clearing. It is then compared with what the second scene actually placed.
    std::vector<vec3> kept, grass;
    for (GameObject* o : placed(*forest)) {
        vec3 p = where(o);
        // Mirrors the two clearings, a circle of 20 m and a lane 4 m either side of z = 40. A
        // change to the clearings in the scene text has to be made here as well.
        bool open = glm::length(vec2(p.x, p.z)) < 20 || std::abs(p.z - 40) < 4;
        if (o->name.rfind("Grass", 0) == 0) grass.push_back(p);
        else if (!open) kept.push_back(p);
    }
    std::vector<vec3> trees2, grass2;
    for (GameObject* o : placed(*cleared)) (o->name.rfind("Grass", 0) == 0 ? grass2 : trees2).push_back(where(o));
    ASSERT_LT(kept.size(), 75u);  // the clearings took some
    // Compares exact positions in order, so a tree that was moved, redrawn or merely reordered
    // would fail.
    EXPECT_EQ(trees2, kept);      // the others stand where they stood, none placed elsewhere
    EXPECT_EQ(grass2, grass);     // ground cover stays in the clearings
}

TEST_F(ScatterTest, BadRulesNameTheRuleAndTheFault) {
    struct Case {
        const char* rule;
        const char* message;
    };
    std::vector<Case> cases = {
        {R"({"count": 3})", "needs \"prefab\""},
        {R"({"prefab": "stone"})", "one of \"count\", \"perHectare\" or \"lay\""},
        {R"({"prefab": "stone", "count": 3, "perHectare": 2})", "one of \"count\", \"perHectare\" or \"lay\""},
        {R"({"prefab": "stone", "lay": 4, "count": 3, "region": {"circle": [0, 0, 9]}})", "lay: the line's length decides"},
        {R"({"prefab": "stone", "lay": 0, "region": {"circle": [0, 0, 9]}})", "lay: expected the metres between pieces"},
        {R"({"prefab": "stone", "lay": 4})", "lay: needs a region with a line"},
        {R"({"prefab": "stone", "count": 3, "inClearings": 1})", "inClearings: expected true or false"},
        {R"({"prefab": "stone", "count": -1})", "count: expected a whole number"},
        {R"({"prefab": "stone", "count": 3, "cout": 2})", "unknown key 'cout'"},
        {R"({"prefab": "stone", "count": 3, "height": [5, 1]})", "height: the minimum 5 is above the maximum 1"},
        {R"({"prefab": "stone", "count": 3, "slope": [0, 95]})", "is outside 0 .. 90"},
        {R"({"prefab": "stone", "count": 3, "region": {"polygon": [[0, 0], [1, 1]]}})", "region: polygon: needs at least 3 points"},
        {R"({"prefab": "stone", "count": 3, "region": {"path": [[0, 0], [1, 1]]}})", "needs a \"width\""},
        {R"({"prefab": "stone", "count": 3, "region": {"circle": [0, 0]}})", "circle: expected [x, z, radius]"},
        {R"({"prefab": "stone", "count": 3, "region": "everywhere"})", "region: expected \"all\""},
        {R"({"prefab": "stone", "count": 3, "tint": [1, 1, 1]})", "tint: expected [colour, colour]"},
        {R"({"prefab": "stone", "count": 3, "cluster": {"radius": 3}})", "cluster: needs \"count\""},
        {R"({"prefab": "stone", "count": 3, "keepOut": [[1, 2]]})", "keepOut"},
        {R"({"prefab": "brick", "count": 3})", "rules[1]: unknown prefab 'brick' (no file content/prefabs/brick.json)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // The bad rule is put behind a valid one, so that a message which names the rule has to
        // count: the unknown prefab is reported at rules[1], not at rules[0].
        SceneBuild b = build(level(std::string(R"({"prefab": "stone", "count": 1}, )") + c.rule));
        EXPECT_FALSE(b.scene);
        // Exactly one error: a bad rule must not set off follow-up errors, and the valid rule in
        // front of it must not be blamed.
        ASSERT_EQ(b.errors.size(), 1u);
        EXPECT_THAT(b.errors[0], HasSubstr("t.json: objects[1] \"Dressing\" > components[0] Scatter.rules"));
        EXPECT_THAT(b.errors[0], HasSubstr(c.message));
        EXPECT_THAT(b.errors[0], HasSubstr("line 3"));
    }
    // Without a terrain a rule over "all" has no ground to stand on.
    SceneBuild bare = build(R"({"objects": [{"name": "D", "components": [{"class": "Scatter", "rules": [{"prefab": "stone", "count": 2}]}]}]})");
    // The scene has no Ground object. The rule itself is well formed, so the fault shows up only
    // when the region is matched with the scene.
    ASSERT_EQ(bare.errors.size(), 1u);
    EXPECT_THAT(bare.errors[0], HasSubstr("region \"all\" needs a Terrain"));
}

TEST_F(ScatterTest, OutcomeScreensBorrowTheirLevelsWorld) {
    // Builds a level that has settings by joining two texts. substr(13) drops the opening
    // {"objects": [ from level(), and what remains still brings the closing brackets for the array
    // and the object.
    write("scenes/Meadow.json", R"({"settings": {"sky": {"top": [0, 0, 1, 1]}, "fog": {"start": 5, "end": 9}, "navigation": {"agentRadius": 1}},
        "objects": [)" + level(R"({"prefab": "stone", "count": 4})").substr(13));
    auto screen = good(R"({"settings": {"fog": {"start": 1, "end": 2}}, "world": {"scene": "Meadow", "objects": ["Ground", "Dressing"]},
        "objects": [{"name": "UI"}]})");
    ASSERT_TRUE(screen);
    auto roots = screen->roots();
    // Two borrowed roots and one of the screen's own, with the borrowed ones in front in the order
    // they were asked for.
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0]->name, "Ground");
    // The borrowed Scatter places its four pieces in the new scene. Its rule covers "all" and
    // needs a terrain, so Ground has to be borrowed along with Dressing.
    EXPECT_EQ(placed(*screen).size(), 4u);
    // Sky and navigation are missing from the screen's own settings and come from Meadow. Fog is
    // in both, and there the screen's value is kept.
    EXPECT_EQ(screen->settings["sky"]["top"][2], 1);
    EXPECT_EQ(screen->settings["fog"]["start"], 1);  // its own setting wins
    EXPECT_EQ(screen->settings["navigation"]["agentRadius"], 1);

    // Borrowing looks at root objects by name, and the error is placed under "world" in the
    // borrowing file, where the wrong name was written.
    SceneBuild missing = build(R"({"world": {"scene": "Meadow", "objects": ["Lake"]}, "objects": []})");
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_THAT(missing.errors[0], HasSubstr("t.json: world: scene 'Meadow' has no root object 'Lake'"));
    SceneBuild nowhere = build(R"({"world": {"scene": "Moon", "objects": []}, "objects": []})");
    ASSERT_EQ(nowhere.errors.size(), 1u);
    EXPECT_THAT(nowhere.errors[0], HasSubstr("no scene file content/scenes/Moon.json"));
}

// Reads the real content folder and not a fixture, so adding or removing a scene in the shipped
// catalogue means changing the list here too.
TEST(ShippedCatalogue, ListsEveryLevelAndOutcomeScene) {
    Engine engine(EngineConfig{WS_CONTENT_DIR, {}, true});
    engine.addModule(contentModule());
    std::vector<std::string> errors;
    std::vector<std::string> names = readCatalogue(engine, &errors);
    EXPECT_TRUE(errors.empty());
    std::vector<std::string> expected = {"Main Menu", "LevelC1", "LevelComplete", "LevelCompleteLC1", "TimeOver",
                                         "TimeOverLC1", "GameOverL3", "GameOverLC1"};
    // The loops add 15 levels, 14 pairs of outcome screens for 2 to 15, and 10 game over screens
    // for 6 to 15. With the 8 names above that makes 61.
    for (int n = 1; n <= 15; ++n) expected.push_back(std::to_string(n) + "Level");
    for (int n = 2; n <= 15; ++n) {
        expected.push_back("LevelCompleteL" + std::to_string(n));
        expected.push_back("TimeOverL" + std::to_string(n));
    }
    for (int n = 6; n <= 15; ++n) expected.push_back("GameOverL" + std::to_string(n));
    // The order in the catalogue is free, but a missing, extra or repeated name fails.
    EXPECT_THAT(names, ::testing::UnorderedElementsAreArray(expected));
}

}  // namespace
}  // namespace ws
