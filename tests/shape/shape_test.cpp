// Smooth shapes: the distance field, the surface-net mesher, the disk cache, the library and
// the models whose parts carry shapes, on the real engine run headless.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/world/mesh_renderer.h"
#include "engine/shape/library.h"
#include "engine/shape/shape.h"
#include "engine/world/world.h"
#include "engine/ui/ui.h"
#include "engine/content/scenefile.h"

namespace ws {
namespace {

namespace fs = std::filesystem;

// Takes the description as JSON text. A broken one makes parseShape() throw ShapeError, which
// fails any test that does not catch it.
std::shared_ptr<ShapeDef> shape(const char* text) { return parseShape(nlohmann::json::parse(text)); }

// Every edge of a closed surface belongs to exactly two triangles.
bool watertight(const ShapeMesh& m) {
    // Edges are keyed by vertex index, so the check also needs neighbouring triangles to share
    // vertices. Two vertices at the same position but with different indices would leave their
    // edges counted once.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    // Adding 2 on the left avoids subtracting from an unsigned size, which would wrap round for an
    // empty mesh.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            // The remainder closes the triangle: indices 4, 7, 2 give the edges 4-7, 7-2 and 2-4.
            std::uint32_t a = m.indices[t + e], b = m.indices[t + (e + 1) % 3];
            // Two neighbours usually run along their common edge in opposite directions. Putting
            // the smaller index first makes 4-7 and 7-4 the same key.
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    // all_of is true for an empty range, so a mesh without triangles has to be turned down
    // separately.
    return !edges.empty() && std::all_of(edges.begin(), edges.end(), [](auto& e) { return e.second == 2; });
}

// The sphere sits at x = 1 and not at the origin, so a mesher that ignored the part's position
// would fail on both the vertices and the bounds.
TEST(Shape, SphereMeshesClosedOnItsSurfaceWithOutwardNormals) {
    auto s = shape(R"({"cell": 0.05, "color": "#ff0000", "parts": [{"ellipsoid": [0.5, 0.5, 0.5], "at": [1, 0, 0]}]})");
    ShapeMesh m;
    meshShape(*s, m);
    ASSERT_GT(m.vertices.size(), 200u);
    EXPECT_TRUE(watertight(m));
    for (const ShapeVertex& v : m.vertices) {
        vec3 r = v.position - vec3(1, 0, 0);
        // The tolerance is half of the 0.05 cell.
        ASSERT_NEAR(glm::length(r), 0.5f, 0.025f);
        // A dot product of 0.95 allows about 18 degrees between the normal and the true radial
        // direction. A normal pointing inwards would give a value near -1.
        ASSERT_GT(glm::dot(v.normal, glm::normalize(r)), 0.95f);
        ASSERT_NEAR(v.color.r, 1, 1e-4f);
    }
    EXPECT_NEAR(m.boundsCentre.x, 1, 0.03f);
    EXPECT_NEAR(m.boundsRadius, 0.5f, 0.03f);
}

// The spheres have radius 0.3 and centres 0.7 apart, so a gap of 0.1 lies between them at the
// origin. A blend of 0.3 has to bridge it, and a blend of 0 has to leave it open.
TEST(Shape, SmoothUnionFillsTheWaistAndCrispPartsKeepTheirColour) {
    // The %s takes the blend value, so the two shapes differ in nothing else. The text is used as
    // a printf format and must not gain another percent sign.
    const char* two = R"({"blend": %s, "parts": [
        {"ellipsoid": [0.3, 0.3, 0.3], "at": [-0.35, 0, 0], "color": "#ff0000"},
        {"ellipsoid": [0.3, 0.3, 0.3], "at": [0.35, 0, 0], "color": "#0000ff"}]})";
    char soft[512], hard[512];
    std::snprintf(soft, sizeof soft, two, "0.3");
    std::snprintf(hard, sizeof hard, two, "0");
    auto s = shape(soft), h = shape(hard);
    // Above the gap between the spheres the blended surface is there, the crisp one is not.
    EXPECT_LT(shapeDistance(*s, vec3(0, 0.1f, 0)), 0);
    // The point is about 0.364 from either centre, so it lies 0.064 outside both crisp spheres.
    EXPECT_GT(shapeDistance(*h, vec3(0, 0.1f, 0)), 0);
    // Far from the join each keeps its colour; in the waist they mix.
    EXPECT_NEAR(shapeColor(*s, vec3(-0.6f, 0, 0)).r, 1, 0.01f);
    EXPECT_NEAR(shapeColor(*s, vec3(0.6f, 0, 0)).b, 1, 0.01f);
    // The origin is equally far from both centres, so red and blue each contribute about half.
    Color mid = shapeColor(*s, vec3(0, 0, 0));
    EXPECT_NEAR(mid.r, 0.5f, 0.05f);
    EXPECT_NEAR(mid.b, 0.5f, 0.05f);
    // Without a blend the nearer part decides the colour alone. At x = -0.01 the red centre is
    // 0.34 away and the blue one 0.36, so the result is compared exactly.
    EXPECT_EQ(shapeColor(*h, vec3(-0.01f, 0, 0)), Color(1, 0, 0, 1));
    EXPECT_EQ(shapeColor(*h, vec3(0.01f, 0, 0)), Color(0, 0, 1, 1));
}

TEST(Shape, MirrorCutPatternsAndTaperedCones) {
    // The box sizes are half extents, which is why x = 0.5 is still well inside. The cut is 0.3
    // long in z against the box's 0.2, so it goes right through.
    auto s = shape(R"({"blend": 0, "color": "#ffffff", "parts": [
        {"box": [1, 0.2, 0.2], "round": 0.05, "pattern": {"stripes": "#000000", "across": [1, 0, 0], "spacing": 0.2, "width": 0.5}},
        {"ellipsoid": [0.1, 0.1, 0.1], "at": [0.6, 0.3, 0], "rotation": [0, 30, 0], "mirror": true},
        {"ellipsoid": [0.1, 0.1, 0.3], "at": [0, 0, 0], "cut": true},
        {"cone": [0.2, 0.05], "from": [0, 0, 1], "to": [0, 0, 2], "pattern": {"fade": "#ff0000", "along": [0, 0, 1], "from": 1.7, "to": 1.9}}]})");
    // The mirrored ellipsoid is turned by 30 degrees, so its copy has to mirror the rotation and
    // not just the position. The sample points lie off its centre, where a copy turned the wrong
    // way would give another distance.
    for (vec3 p : {vec3(0.6f, 0.3f, 0.05f), vec3(0.65f, 0.35f, -0.04f)})
        EXPECT_FLOAT_EQ(shapeDistance(*s, p), shapeDistance(*s, vec3(-p.x, p.y, p.z))) << "the mirrored copy";
    EXPECT_GT(shapeDistance(*s, vec3(0, 0, 0)), 0) << "the cut carves the box's middle";
    EXPECT_LT(shapeDistance(*s, vec3(0.5f, 0, 0)), 0);
    // Stripes every 0.2 m along x: black in the first half of each period, white in the second.
    EXPECT_EQ(shapeColor(*s, vec3(0.45f, 0.2f, 0)), Color(0, 0, 0, 1));
    // Divided by the spacing of 0.2, x = 0.45 gives 2.25 and x = 0.55 gives 2.75. The fractions
    // 0.25 and 0.75 fall on either side of the width 0.5.
    EXPECT_EQ(shapeColor(*s, vec3(0.55f, 0.2f, 0)), Color(1, 1, 1, 1));
    // The cone narrows from 0.2 to 0.05, and its tip fades to red.
    EXPECT_LT(shapeDistance(*s, vec3(0.18f, 0, 1.05f)), 0);
    // The radius is about 0.19 at z = 1.05 and about 0.06 at z = 1.95, so 0.18 is inside near the
    // wide end and 0.1 is outside near the tip. Swapped radii would fail both checks.
    EXPECT_GT(shapeDistance(*s, vec3(0.1f, 0, 1.95f)), 0);
    // Green tells white from red, as red is 1 in both. z = 1.99 is past the fade's end at 1.9, so
    // no green is left; z = 1.1 is before its start at 1.7, so the white is untouched.
    EXPECT_NEAR(shapeColor(*s, vec3(0, 0.05f, 1.99f)).g, 0, 1e-3f);
    EXPECT_NEAR(shapeColor(*s, vec3(0, 0.2f, 1.1f)).g, 1, 1e-3f);
}

TEST(Shape, BrokenDescriptionsNameThePlace) {
    // where is compared as a whole and message only as a part of the text. The path leads to the
    // key at fault, such as parts[0].pattern.across, or stops at the part or list if the mistake
    // concerns the whole of it.
    struct Case {
        const char* text;
        const char* where;
        const char* message;
    } cases[] = {
        {R"({"parts": []})", "parts", "at least one part"},
        {R"({"parts": [{"at": [0, 0, 0]}]})", "parts[0]", "needs one of"},
        {R"({"parts": [{"ellipsoid": [1, 1, 1], "box": [1, 1, 1]}]})", "parts[0]", "not several"},
        {R"({"parts": [{"ellipsoid": [1, 0, 1]}]})", "parts[0].ellipsoid", "above 0"},
        {R"({"parts": [{"ellipsoid": [1, 1, 1]}, {"cone": [0.1], "from": [0, 0, 0], "to": [0, 1, 0]}]})", "parts[1].cone", "expected [radius at from"},
        {R"({"parts": [{"capsule": 0.1, "from": [0, 0, 0]}]})", "parts[0]", "needs \"from\" and \"to\""},
        {R"({"parts": [{"ellipsoid": [1, 1, 1], "colour": "#fff"}]})", "parts[0].colour", "unknown key"},
        {R"({"parts": [{"ellipsoid": [1, 1, 1], "color": "red"}]})", "parts[0].color", ""},
        {R"({"parts": [{"ellipsoid": [1, 1, 1], "pattern": {"dots": "#000"}}]})", "parts[0].pattern", "\"stripes\" or \"fade\""},
        {R"({"parts": [{"ellipsoid": [1, 1, 1], "pattern": {"stripes": "#000000", "across": [0, 0, 0]}}]})", "parts[0].pattern.across", "[0, 0, 0]"},
        {R"({"parts": [{"ellipsoid": [1, 1, 1], "fur": [0.1, 0]}]})", "parts[0].fur", "size above 0"},
        {R"({"parts": [{"ellipsoid": [1, 1, 1], "cut": true}]})", "parts", "not a cut"},
        {R"({"blend": 0.1, "parts": [{"ellipsoid": [1, 1, 1]}], "scale": 2})", "scale", "unknown key"},
    };
    for (auto& c : cases) {
        try {
            shape(c.text);
            // Reached only if the description was accepted, which is the failure here. An
            // exception of another type is not caught below and fails the test as well.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ShapeError& e) {
            EXPECT_EQ(e.where, c.where) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The key picks the cache file, as the cache test below shows. If a change from 1 to 1.01 left it
// the same, the old mesh would be read back for the new shape.
TEST(Shape, KeyFollowsTheDescription) {
    auto a = shape(R"({"parts": [{"ellipsoid": [1, 1, 1]}]})");
    auto b = shape(R"({"parts": [{"ellipsoid": [1, 1, 1]}]})");
    auto c = shape(R"({"parts": [{"ellipsoid": [1, 1, 1.01]}]})");
    EXPECT_EQ(a->key, b->key);
    EXPECT_NE(a->key, c->key);
}

// ---------------------------------------------------------------- cache and library

class ShapeWorld {
public:
    // Sets up the folder and its fixtures but no engine; start() makes that, so a test can add its
    // own files in between.
    ShapeWorld() {
        static int counter = 0;
        // The process id separates test runs going on at the same time, and the counter separates
        // several worlds within one process.
        root_ = fs::temp_directory_path() / ("ws-shape-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root_ / "content" / "meshes");
        fs::create_directories(root_ / "content" / "models");
        write("meshes/pebble.json", R"({"cell": 0.04, "parts": [{"ellipsoid": [0.4, 0.2, 0.3], "color": "#808080"}]})");
        // The two legs have the same shape and differ only in position, which the sharing test
        // relies on. The tag part uses the named mesh "box" and has no shape of its own.
        write("models/critter.json", R"({"parts": [
            {"name": "body", "position": [0, 0.5, 0], "shape": {"parts": [{"ellipsoid": [0.3, 0.2, 0.4]}]}},
            {"name": "legL", "parent": "body", "position": [0.1, 0, 0], "shape": {"parts": [{"capsule": 0.05, "from": [0, 0, 0], "to": [0, -0.45, 0]}]}},
            {"name": "legR", "parent": "body", "position": [-0.1, 0, 0], "shape": {"parts": [{"capsule": 0.05, "from": [0, 0, 0], "to": [0, -0.45, 0]}]}},
            {"name": "tag", "parent": "body", "mesh": "box", "scale": [0.1, 0.1, 0.1]}],
            "clips": []})");
    }
    ~ShapeWorld() {
        engine_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Creates no folders, so file has to lie in meshes or models, the two the constructor makes.
    void write(const std::string& file, const std::string& text) { std::ofstream(root_ / "content" / file) << text; }
    // Stands in for starting the program again: the engine is new, so its statistics and log begin
    // afresh, but the data folder with the mesh cache stays. Meshes a test still holds remain
    // usable, while references to the old engine or its library do not.
    Engine& start() {
        // The old engine is gone before the new one is made, so the two never work on the same
        // data folder together.
        engine_.reset();
        EngineConfig config;
        config.contentDir = root_ / "content";
        config.dataDir = root_ / "data";
        engine_ = std::make_unique<Engine>(config);
        engine_->addModule(contentModule());
        // Some tests provoke errors on purpose. They are still kept in the log, where linesWith()
        // finds them, but do not clutter the test output.
        engine_->log().setEchoToStderr(false);
        engine_->addModule(worldModule());
        engine_->addModule(uiModule());
        engine_->addModule(animationModule());
        return *engine_;
    }
    // Looks the library up in the current engine on each call. A reference kept from before a
    // start() would dangle.
    ShapeLibrary& library() { return *engine_->subsystem<ShapeLibrary>(); }
    // Counts matching lines since the last start(), so a result of 1 shows that a message was
    // logged and not repeated.
    int linesWith(const std::string& text) const {
        auto& lines = engine_->log().lines();
        return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    fs::path root_;
    std::unique_ptr<Engine> engine_;
};

// Goes through three starts on one data folder: the first builds the mesh and stores it, the
// second reads it without building, and the third finds the file damaged and has to arrive at the
// same mesh again.
TEST(ShapeCache, WarmProcessReadsTheMeshAndADamagedFileIsMeshedAgain) {
    ShapeWorld w;
    w.start();
    auto cold = w.library().mesh("pebble");
    ASSERT_TRUE(cold);
    EXPECT_EQ(w.library().stats().built, 1);
    // Compares pointers, so an equal mesh built a second time would not pass.
    EXPECT_EQ(w.library().mesh("pebble"), cold) << "built once per process";

    w.start();
    auto warm = w.library().mesh("pebble");
    ASSERT_TRUE(warm);
    EXPECT_EQ(w.library().stats().built, 0);
    EXPECT_EQ(w.library().stats().cacheReads, 1);
    ASSERT_EQ(warm->indices, cold->indices);
    ASSERT_EQ(warm->vertices.size(), cold->vertices.size());
    EXPECT_EQ(warm->vertices.back().position, cold->vertices.back().position);

    fs::path file = shapeCacheFile(w.root_ / "data" / "meshcache", w.library().shape("pebble")->key);
    std::string bytes;
    {
        // The inner block closes the reader before the same file is opened for writing.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // XOR with a value other than zero is bound to change the byte. The length stays the same, so
    // it is up to the checksum to notice.
    bytes[bytes.size() / 2] ^= 0x5a;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    w.start();
    auto again = w.library().mesh("pebble");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->indices, cold->indices);
    EXPECT_EQ(w.library().stats().cacheRejected, 1);
    EXPECT_EQ(w.linesWith("is damaged (checksum mismatch)"), 1);

    // Four bytes are too few for a mesh file, so this is reported as a length error and not as a
    // checksum mismatch. The loader is called directly here, without the library.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "WSSH";
    ShapeMesh m;
    std::string error;
    EXPECT_FALSE(loadShapeMesh(file, 1, m, error));
    EXPECT_NE(error.find("too short"), std::string::npos) << error;
}

// The second argument widens the cell. Each width is a mesh of its own, so the three requests
// count as three builds, and after a restart as three cache reads.
TEST(ShapeCache, CoarserFormsAreTheirOwnMeshesAndCacheFiles) {
    ShapeWorld w;
    w.start();
    auto full = w.library().mesh("pebble");
    auto twice = w.library().mesh("pebble", 2), thrice = w.library().mesh("pebble", 3);
    ASSERT_TRUE(full && twice && thrice);
    EXPECT_NE(twice, full);
    // Cells two and three times as wide: about a quarter and a ninth of the triangles.
    EXPECT_LT(twice->indices.size() * 3, full->indices.size());
    // The limits are looser than the ideal ratios: under a third where a quarter is expected, and
    // under a sixth where a ninth is.
    EXPECT_LT(thrice->indices.size() * 6, full->indices.size());
    EXPECT_GT(thrice->indices.size(), 0u);
    EXPECT_NEAR(twice->boundsRadius, full->boundsRadius, 0.1f * full->boundsRadius);
    EXPECT_EQ(w.library().stats().built, 3);

    w.start();
    // Fetches the full mesh and both coarser forms in one call, which the three cache reads below
    // show.
    w.library().prepareForms("pebble");
    EXPECT_EQ(w.library().stats().built, 0) << "every form read back from the cache";
    EXPECT_EQ(w.library().stats().cacheReads, 3);
    EXPECT_EQ(w.library().mesh("pebble", 2)->indices, twice->indices);
}

TEST(ShapeLibrary, MissingAndBrokenMeshesAreLoggedOnceWithTheirFile) {
    ShapeWorld w;
    w.write("meshes/cracked.json", R"({"parts": [{"ellipsoid": [1, 1]}]})");
    w.start();
    EXPECT_FALSE(w.library().mesh("cracked"));
    // Asked for twice on purpose. Both calls give a null mesh, but the error may be logged only
    // once.
    EXPECT_FALSE(w.library().mesh("cracked"));
    EXPECT_FALSE(w.library().mesh("nothing"));
    EXPECT_EQ(w.linesWith("cracked.json: parts[0].ellipsoid: expected [x, y, z]"), 1);
    EXPECT_EQ(w.linesWith("no such mesh ('model:nothing')"), 1);
}

TEST(ShapedModel, PartsDrawTheirGeneratedMeshesAndIdenticalShapesShareOne) {
    ShapeWorld w;
    Engine& e = w.start();
    ASSERT_TRUE(e.loadSceneFromText("Fixture", R"({"objects": [{"name": "Critter", "components": [{"class": "Model", "model": "critter"}]}]})"));
    e.step(1.0f / 60.0f);
    GameObject* body = e.scene()->find("Critter/body");
    ASSERT_TRUE(body);
    auto* skin = body->child("mesh")->getComponent<MeshRenderer>();
    ASSERT_TRUE(skin);
    // A shaped part's renderer gets a mesh name made of "model:", the model and the part. The
    // library takes the same name without the prefix, as in critter/legL below.
    EXPECT_EQ(skin->mesh, "model:critter/body");
    EXPECT_EQ(skin->color, Color(1, 1, 1, 1)) << "the coat is in the vertex colours";
    // The size is already in the generated vertices, so the mesh object is not scaled. Any other
    // scale would apply it twice.
    EXPECT_EQ(body->child("mesh")->transform.localScale, vec3(1));
    EXPECT_EQ(e.scene()->find("Critter/body/tag/mesh")->getComponent<MeshRenderer>()->mesh, "box");
    auto left = w.library().mesh("critter/legL"), right = w.library().mesh("critter/legR");
    ASSERT_TRUE(left);
    EXPECT_EQ(left, right);
    // One build serves both legs. The body is not in the count, so giving its renderer a mesh name
    // has not built that mesh.
    EXPECT_EQ(w.library().stats().built, 1);
    // The leg hangs from its hip 0.45 m and ends in a round cap.
    float lowest = 1;
    for (auto& v : left->vertices) lowest = std::min(lowest, v.position.y);
    // The capsule's lower end is at -0.45 and its radius is 0.05, so the cap reaches down to -0.5.
    EXPECT_NEAR(lowest, -0.5f, 0.02f);
}

TEST(ShapedModel, BrokenShapeInAModelNamesFileAndPlace) {
    std::string error;
    auto j = nlohmann::json::parse(R"({"parts": [{"name": "body", "shape": {"parts": [{"ellipsoid": [1, 1, 1]}, {"cone": [0, 1], "from": [0, 0, 0], "to": [1, 0, 0]}]}}], "clips": []})");
    EXPECT_FALSE(parseModel(j, "m", "models/m.json", error));
    // The place is put together from two levels: parts[0] is the model's part, and
    // shape.parts[1].cone[0] is the path within its shape. The first radius is the one that is 0.
    EXPECT_EQ(error, "models/m.json: parts[0].shape.parts[1].cone[0]: expected a size above 0, got 0");
    j = nlohmann::json::parse(R"({"parts": [{"name": "body", "mesh": "box", "shape": {"parts": [{"ellipsoid": [1, 1, 1]}]}}], "clips": []})");
    EXPECT_FALSE(parseModel(j, "m", "models/m.json", error));
    EXPECT_NE(error.find("parts[0]: a part has a \"mesh\" or a \"shape\", not both"), std::string::npos) << error;
}

TEST(ShapedModel, ContentCheckReadsModelsAndMeshes) {
    ShapeWorld w;
    w.write("meshes/cracked.json", R"({"parts": [{"box": [1, 1, 1], "round": "soft"}]})");
    w.write("models/torn.json", R"({"parts": [{"name": "a", "shape": {"parts": []}}], "clips": []})");
    Engine& e = w.start();
    std::vector<std::string> errors;
    checkModelContent(e, errors);
    // The good fixtures pebble and critter are read as well and add nothing, so exactly the two
    // broken files remain. Models are reported before meshes, and the indices below depend on it.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("models/torn.json: parts[0].shape.parts: a shape needs a list"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("meshes/cracked.json: parts[0].round: expected a number"), std::string::npos) << errors[1];
}

// ---------------------------------------------------------------- shipped content

TEST(ShippedShapes, EveryModelAndMeshReadsAndAnimalsStandOnTheirFeet) {
    EngineConfig config;
    config.contentDir = WS_CONTENT_DIR;
    Engine e(config);
    e.addModule(contentModule());
    e.log().setEchoToStderr(false);
    e.addModule(worldModule());
    e.addModule(uiModule());
    e.addModule(animationModule());
    std::vector<std::string> errors;
    checkModelContent(e, errors);
    // Makes each error a failure of its own and goes on, so one run lists all the broken files.
    for (auto& error : errors) ADD_FAILURE() << error;

    auto* anims = e.subsystem<AnimationSystem>();
    auto* shapes = e.subsystem<ShapeLibrary>();
    for (const char* name : {"lion", "zebra", "elephant", "rhino", "stag", "boar", "bear", "wolf", "fox", "croc"}) {
        auto model = anims->model(name);
        ASSERT_TRUE(model) << name;
        // The bind pose's lowest point, through the joints: the feet, on the model's origin.
        float lowest = 1e9f;
        std::size_t triangles = 0;
        std::vector<mat4> world(model->parts.size());
        // Works out where each joint lies in the model. It reads the parent's matrix from world,
        // so a parent has to stand before its children in parts.
        for (std::size_t i = 0; i < model->parts.size(); ++i) {
            const PartDef& p = model->parts[i];
            mat4 local = glm::translate(mat4(1), p.position) * glm::mat4_cast(p.rotation);
            world[i] = p.parent < 0 ? local : world[std::size_t(p.parent)] * local;
            // Comes after world[i] is set, because a part without a shape is still a joint that
            // its children build on.
            if (!p.shape) continue;
            auto mesh = shapes->mesh(std::string(name) + "/" + p.name);
            ASSERT_TRUE(mesh && !mesh->indices.empty()) << name << "/" << p.name;
            triangles += mesh->indices.size() / 3;
            // Vertices are relative to their own part, so the joint matrix lifts them into the
            // model; the 1 in vec4 lets the translation count. In the critter fixture the same sum
            // is 0.5 for the body and -0.5 for the leg's end, which puts the foot at 0.
            for (auto& v : mesh->vertices) lowest = std::min(lowest, (world[i] * vec4(v.position, 1)).y);
        }
        EXPECT_NEAR(lowest, 0, 0.03f) << name << ": the feet are on the ground";
        EXPECT_LT(triangles, 40000u) << name << ": a low-poly body";
    }
    // The first-person rifle and arms: every shaped part has a surface.
    auto rifle = anims->model("rifle");
    ASSERT_TRUE(rifle);
    int shaped = 0;
    for (const PartDef& p : rifle->parts) {
        if (!p.shape) continue;
        ++shaped;
        auto mesh = shapes->mesh("rifle/" + p.name);
        EXPECT_TRUE(mesh && !mesh->indices.empty()) << "rifle/" << p.name;
    }
    // Without a minimum, a rifle whose parts carry no shapes would skip the whole loop and pass.
    EXPECT_GE(shaped, 5);
}

}  // namespace
}  // namespace ws
