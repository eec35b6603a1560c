// Scene files and prefabs: JSON under content/ turned into staged scenes.
//
// A build runs in two phases. The first creates every object and component (prefab
// instances included) and notes each field value with the place it came from; the second
// reads the values, so a reference may name an object that comes later in the file.
#include "engine/content/scenefile.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/content/json_reader.h"
#include "engine/core/engine.h"
#include "engine/world/mesh_renderer.h"
#include "engine/core/reflect.h"
#include "engine/world/scatter.h"
#include "engine/core/scene.h"
#include "engine/world/terrain.h"
#include "engine/platform/platform.h"

namespace ws {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kCatalogueLabel = "content/scenes/catalog.json";

// The label used in messages, with forward slashes whatever the platform. The file itself is
// opened through the configured contentDir, so a change of folder has to be made here and where
// the path is built.
std::string sceneLabel(std::string_view name) { return "content/scenes/" + std::string(name) + ".json"; }
std::string prefabLabel(std::string_view name) { return "content/prefabs/" + std::string(name) + ".json"; }

// Names become file names: keep them inside their folder.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    // Walks the parts between slashes. "ui/screen" gives "ui" and "screen", then start is 10, past
    // the size of 9, and the loop ends. The test is `<=` so that a trailing slash counts: "ui/"
    // leaves start at 3, equal to the size, and the empty last part is refused.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// A FIFO or a link to /dev/zero in a content file's place is refused, not waited on or read
// until the memory runs out.
bool readFile(const fs::path& path, std::string& out) {
    // The reason for a failure is dropped here; callers learn just that nothing was read and
    // report the file as absent in their own words.
    std::string error;
    return readTextFile(path, out, error);
}

// A parsed content file that remembers where each object and each key began, so that errors
// found after parsing can still point at a line.
struct Document {
    // Kept for as long as the tree, since the offsets in `at` index into it and position() counts
    // lines in it.
    std::string text;
    // Must be neither copied nor changed after parsing: `at` is keyed by the address of each
    // object's storage, and pending fields hold pointers to values inside the tree.
    json root;
    JsonPositions at;

    static constexpr std::size_t npos = std::string::npos;
    // Finds the most exact offset known: the member's name if `key` is given and present, else the
    // start of the object, else npos. Arrays, texts and numbers are not recorded, so they give
    // npos and the message goes without a line.
    std::size_t offsetOf(const json& j, std::string_view key = {}) const {
        const void* obj = j.is_object() ? j.get_ptr<const json::object_t*>() : nullptr;
        if (!obj) return npos;
        if (!key.empty()) {
            auto k = at.keyAt.find({obj, std::string(key)});
            if (k != at.keyAt.end()) return k->second;
        }
        // Also reached when the key is absent from the object. A complaint about a missing "name"
        // thus points at the object that lacks it.
        auto o = at.objectAt.find(obj);
        return o == at.objectAt.end() ? npos : o->second;
    }
    std::string position(std::size_t offset) const {
        if (offset == npos || offset >= text.size()) return "";
        return describe(placeOf(text, offset));
    }
};

// The text is moved into the document before parsing, so the recorded offsets refer to the stored
// copy. On failure `error` holds the first problem, and the document is of no further use to the
// callers.
bool parseDocument(std::string text, Document& doc, std::string& error) {
    doc.text = std::move(text);
    return parseContentJson(doc.text, doc.root, error, &doc.at);
}

// Why an object cannot have this name, or empty when it can.
std::string nameProblem(const std::string& name) {
    if (name.find('/') != std::string::npos) return "a name cannot hold '/': paths use it between names";
    // A NUL would cut the name short wherever it is passed on as C text (logs, the driver, paths).
    if (name.find('\0') != std::string::npos) return "a name cannot hold a NUL character";
    // Anything else passes, an empty name included.
    return {};
}

// Either side may be empty: the root of a prefab file has no place of its own, so its name is
// reported at "name" and not at " > name". Otherwise "objects[3]" and "components[0]" give
// "objects[3] > components[0]".
std::string joinPlace(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + " > " + b;
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string fieldList(const ClassInfo& info) {
    if (info.fields.empty()) return "it has no fields";
    std::string s = "its fields: ";
    for (std::size_t i = 0; i < info.fields.size(); ++i) s += (i ? ", " : "") + info.fields[i].name;
    return s;
}

// Which file a piece of content came from, and how references inside it are resolved.
struct Source {
    // Null where the content was made in memory and not read from a file, as in buildPrefabAlone;
    // messages then carry no line and column.
    const Document* doc = nullptr;
    std::string file;
    std::string via;             // "in content/scenes/1Level.json: objects[3] \"Hunter\"" for prefab content
    GameObject* base = nullptr;  // instance root for prefab content; null: paths are from the scene root
    bool baseIsNextRoot = false; // the next object built becomes `base` (the root of a prefab file)
    // Names of the prefabs now being built, outermost first. It is copied along with the Source,
    // so two siblings may use the same prefab while a prefab inside itself is still detected.
    std::vector<std::string> prefabChain;
};

// One field value waiting for the second phase. The pointers go into the component, the class
// description and the parsed tree, so the Document behind `value` must stay alive and in place
// until readFields has passed this entry.
struct PendingField {
    Component* component;
    const FieldInfo* field;
    const json* value;
    std::string file, place, via;
    GameObject* base;
    const Document* doc;
    std::size_t offset;
};

struct PrefabDoc {
    enum State { Ok, Missing, Broken };
    Document doc;
    // Starts as Missing, so a file that cannot be read needs no further step; a parse sets it to
    // Ok or Broken.
    State state = Missing;
};

const std::set<std::string, std::less<>> kObjectKeys = {"name", "tag", "layer", "active", "position",
                                                         "rotation", "scale", "components", "children"};
// "components" and "children" are absent on purpose of the format: those come from the prefab
// file, and an instance changes them through "overrides" and "add".
const std::set<std::string, std::less<>> kInstanceKeys = {"prefab", "name", "tag", "layer", "active", "position",
                                                           "rotation", "scale", "overrides", "add"};
const std::set<std::string, std::less<>> kAddKeys = {"path", "components", "children"};

// Where in a field's value its reader's message points: "item 2: unknown key 'cuont'" is the
// 'cuont' of the third element, not the field's first line.
std::size_t placeInValue(const Document& doc, const json& value, std::string_view message, std::size_t fieldAt) {
    // Follows the "item N: " prefixes down into nested arrays, then looks for a quoted key. For
    // "item 2: unknown key 'cuont'", index becomes 2, `at` the third element and `found` its
    // start; the rest of the message then moves `found` on to the key itself.
    const json* at = &value;
    std::size_t found = fieldAt;
    while (message.starts_with("item ")) {
        std::size_t end = message.find(": ");
        std::size_t index = 0;
        auto [p, ec] = std::from_chars(message.data() + 5, message.data() + std::min(end, message.size()), index);
        // A message that merely looks like a prefix, or an index the value does not have, ends the
        // descent; the best offset found so far stands.
        if (ec != std::errc() || end == std::string_view::npos || !at->is_array() || index >= at->size()) break;
        at = &(*at)[index];
        // An element that is not an object has no recorded offset, so the place of what encloses
        // it is kept.
        if (std::size_t o = doc.offsetOf(*at); o != Document::npos) found = o;
        message.remove_prefix(end + 2);
    }
    // The key has to exist in the value. A message about a key that is missing leaves `found` at
    // the enclosing object.
    if (std::size_t k = message.find("key '"); k != std::string_view::npos && at->is_object()) {
        std::string_view rest = message.substr(k + 5);
        std::string key(rest.substr(0, rest.find('\'')));
        if (at->contains(key))
            if (std::size_t o = doc.offsetOf(*at, key); o != Document::npos) found = o;
    }
    return found;
}

// Holds the state of one build. Call buildScene or buildPrefabAlone first, then readFields, then
// expandScatters, which needs the scatter rules already read. Faults are gathered in the caller's
// list and work goes on where it can, so one run reports many of them. The engine, the scene, the
// list and the document given to buildScene must outlive these calls.
class Builder {
public:
    Builder(Engine& engine, Scene& scene, std::vector<std::string>& errors, bool standalone)
        : engine_(engine), scene_(scene), errors_(errors), standalone_(standalone) {}

    // "<file>: <place>: <message> (line L, column C; in <the file that instances this prefab>)"
    void error(const std::string& file, const std::string& place, const std::string& via, const std::string& message,
               const Document* doc = nullptr, std::size_t offset = Document::npos) {
        std::string line = file + ": ";
        if (!place.empty()) line += place + ": ";
        line += message;
        std::string where = doc ? doc->position(offset) : "";
        if (!via.empty()) where += (where.empty() ? "" : "; ") + via;
        if (!where.empty()) line += " (" + where + ")";
        errors_.push_back(std::move(line));
    }
    // `at` is the object the fault is in, `key` the member of it, when there is one.
    void error(const Source& src, const std::string& place, const std::string& message, const json* at = nullptr,
               std::string_view key = {}) {
        error(src.file, place, src.via, message, src.doc, at && src.doc ? src.doc->offsetOf(*at, key) : Document::npos);
    }

    void buildScene(const Document& doc, const std::string& file) {
        const json& root = doc.root;
        Source src;
        src.doc = &doc;
        src.file = file;
        if (!root.is_object()) {
            error(src, "", "a scene file is an object {\"settings\": {...}, \"objects\": [...]}, got " + describeJson(root));
            return;
        }
        // An unknown key is reported without ending the build, so the faults in the objects below
        // still come out in the same run.
        for (auto& [key, value] : root.items()) {
            if (key == "settings") {
                if (value.is_object()) scene_.settings = value;
                else error(src, "settings", "expected an object, got " + describeJson(value), &root, key);
            } else if (key != "objects" && key != "world") {
                error(src, "", "unknown key '" + key + "' (a scene file has \"settings\", \"world\" and \"objects\")", &root, key);
            }
        }
        // Runs after the loop because the file's own settings must be in place first: borrowWorld
        // fills in just those that are not there. The borrowed objects are created ahead of this
        // file's own.
        if (auto world = root.find("world"); world != root.end()) borrowWorld(*world, root, src);
        auto objects = root.find("objects");
        if (objects == root.end()) return;
        if (!objects->is_array()) {
            error(src, "objects", "expected an array, got " + describeJson(*objects), &root, "objects");
            return;
        }
        for (std::size_t i = 0; i < objects->size(); ++i)
            buildObject((*objects)[i], nullptr, src, "objects[" + std::to_string(i) + "]" + nameSuffix((*objects)[i]));
    }

    // "world": {"scene": "6Level", "objects": ["Terrain", "Dressing"]}: the outcome screens of a
    // level stand in its world. The named root objects of that scene are built here as they
    // are there, and its sky, light, fog and navigation settings are taken where this file
    // sets none (the same geometry and settings share the level's navigation cache).
    void borrowWorld(const json& world, const json& root, const Source& src) {
        // Without `at`, the message points at the "world" key of the root; with it, at the given
        // key inside the world object.
        auto fail = [&](const std::string& message, const json* at = nullptr, std::string_view key = {}) {
            error(src, "world", message, at ? at : &root, at ? key : std::string_view("world"));
        };
        if (!world.is_object()) return fail("expected {\"scene\": name, \"objects\": [names]}, got " + describeJson(world));
        for (auto& [key, value] : world.items())
            if (key != "scene" && key != "objects") return fail("unknown key '" + key + "' (scene, objects)", &world, key);
        auto name = world.find("scene");
        auto names = world.find("objects");
        // The name goes into a file path below, so its form is checked before anything is opened.
        if (name == world.end() || !name->is_string() || !safeName(name->get_ref<const std::string&>()))
            return fail("\"scene\": expected the name of a scene", &world, "scene");
        if (names == world.end() || !names->is_array()) return fail("\"objects\": expected an array of root object names", &world, "objects");
        const std::string& scene = name->get_ref<const std::string&>();
        std::string text;
        if (!readFile(engine_.config().contentDir / "scenes" / (scene + ".json"), text))
            return fail("no scene file " + sceneLabel(scene), &world, "scene");
        // On the heap so that its address holds while `borrowed_` grows; the fields noted for the
        // borrowed objects point into it.
        auto doc = std::make_unique<Document>();
        std::string parseError;
        if (!parseDocument(std::move(text), *doc, parseError)) return fail(sceneLabel(scene) + ": " + parseError, &world, "scene");
        const json& other = doc->root;
        // Each setting is taken whole or not at all. A file with its own "fog" keeps that object
        // as it is, even if the other scene's "fog" has more keys in it.
        if (auto settings = other.find("settings"); settings != other.end() && settings->is_object())
            for (const char* key : {"sky", "light", "fog", "navigation"})
                if (!scene_.settings.contains(key) && settings->contains(key)) scene_.settings[key] = (*settings)[key];
        // `base` stays null, so paths inside the borrowed objects are looked up in the scene being
        // built. An object they refer to has to be borrowed as well or exist here under the same
        // path.
        Source from;
        from.doc = doc.get();
        from.file = sceneLabel(scene);
        from.via = "the world of " + src.file;
        auto objects = other.find("objects");
        for (std::size_t i = 0; i < names->size(); ++i) {
            const json& wanted = (*names)[i];
            if (!wanted.is_string()) {
                fail("\"objects\"[" + std::to_string(i) + "]: expected a name, got " + describeJson(wanted), &world, "objects");
                continue;
            }
            // The match is on the "name" written at a root entry of the other file, and the first
            // match wins. A prefab instance that leaves its name to the prefab file is not found,
            // nor is an object which that scene borrows through a "world" of its own.
            const json* found = nullptr;
            std::size_t at = 0;
            if (objects != other.end() && objects->is_array())
                for (std::size_t k = 0; k < objects->size() && !found; ++k)
                    if ((*objects)[k].is_object() && (*objects)[k].value("name", "") == wanted.get_ref<const std::string&>()) found = &(*objects)[k], at = k;
            if (!found) {
                fail("scene '" + scene + "' has no root object '" + wanted.get<std::string>() + "'", &world, "objects");
                continue;
            }
            // Uses the index in the other file, not the one in the list of names, so the message
            // leads to the entry that holds the fault.
            buildObject(*found, nullptr, from, "objects[" + std::to_string(at) + "]" + nameSuffix(*found));
        }
        // Keeps the tree alive for readFields. The early returns above come before the first
        // object is built, so dropping the document there leaves no pending field pointing into
        // it.
        borrowed_.push_back(std::move(doc));
    }

    // One prefab on its own, as `checkContent` validates it.
    void buildPrefabAlone(const std::string& name) {
        // The source has no document, as the instance is made up here. It holds just the prefab's
        // name, so no pending field can point into this local value once it is gone.
        Source src;
        src.file = prefabLabel(name);
        json instance = {{"prefab", name}};
        buildInstance(instance, nullptr, src, "", /*alone=*/true);
    }

    // Reads the values noted since the last call.
    void readFields() {
        // `readUpTo_` remembers how far reading has come, so a later call reads just what was
        // noted in between. expandScatters relies on this to read the fields of new instances
        // without reading the scene's a second time.
        FieldContext ctx;
        ctx.engine = &engine_;
        for (; readUpTo_ < pending_.size(); ++readUpTo_) {
            PendingField& p = pending_[readUpTo_];
            if (standalone_ && isReference(*p.field) && mentionsAbsolutePath(*p.value)) continue;  // only a scene can supply them
            GameObject* base = p.base;
            // Set anew for each field, because prefab content resolves its paths from its own
            // instance root and scene content from the scene root.
            ctx.resolve = [this, base](std::string_view path) { return resolve(base, path); };
            try {
                p.field->read(*p.component, *p.value, ctx);
            } catch (const std::exception& e) {
                // The fault is recorded and the loop goes on, so one bad value does not hide those
                // after it. The exception's text also serves to narrow the place down inside the
                // value.
                error(p.file, p.place, p.via, e.what(), p.doc, p.doc ? placeInValue(*p.doc, *p.value, e.what(), p.offset) : p.offset);
            }
        }
    }

    // Each Scatter's rules become prefab instances under its object, built like hand-placed
    // ones; their fields are read at once, and a rule's tint multiplies their colours.
    void expandScatters() {
        // The list is taken once, before anything is built, so a Scatter that arrives inside a
        // scattered prefab is not expanded in turn.
        std::vector<Scatter*> scatters = scene_.allComponentsOf<Scatter>();
        if (scatters.empty()) return;
        std::vector<Terrain*> terrains = scene_.allComponentsOf<Terrain>();
        // Where a scene has several terrains, the first one serves for all scatters. It is built
        // beforehand if need be, since place() is given it below.
        Terrain* terrain = terrains.empty() ? nullptr : terrains.front();
        if (terrain && !terrain->built()) terrain->build();
        // Counts instances by base name across all scatters of the scene: two scatters that both
        // place "Rock" go on counting and do not both start at Rock1.
        std::map<std::string, int> numbers;
        struct Tinted {
            GameObject* root;
            Color tint;
        };
        // Tints are collected and applied at the very end. Applied earlier, they would be
        // overwritten when the prefab's own colour is read, and would be carried into copies made
        // from the first instance.
        std::vector<Tinted> tinted;
        for (Scatter* scatter : scatters) {
            // Entries stay in `pending_` after they are read, so the one for "rules" still tells
            // which file, place and document the rules came from.
            auto origin = std::find_if(pending_.begin(), pending_.end(), [&](const PendingField& p) {
                return p.component == scatter && p.field->name == "rules";
            });
            if (origin == pending_.end()) continue;  // no rules
            // A copy and not a reference: building instances below appends to `pending_`, which
            // may move its elements.
            const PendingField at = *origin;
            Source src;
            src.doc = at.doc;
            src.file = at.file;
            src.via = at.via;
            src.base = at.base;
            // Each rule is judged once, before placing, so a bad rule gives one message and not
            // one for each instance it would have made. Its placements are skipped in the loop
            // below.
            std::vector<bool> usable(scatter->rules.size(), true);
            for (std::size_t i = 0; i < scatter->rules.size(); ++i) {
                const std::string& name = scatter->rules[i].prefab;
                std::string place = at.place + " rules[" + std::to_string(i) + "]";
                const PrefabDoc* doc = safeName(name) ? prefab(name) : nullptr;
                if (!doc || doc->state == PrefabDoc::Missing) {
                    error(at.file, place, at.via, "unknown prefab '" + name + "' (no file " + prefabLabel(name) + ")", at.doc, at.offset);
                    usable[i] = false;
                } else if (doc->state == PrefabDoc::Broken) {
                    // Needs no message: prefab() reported the parse error when it read the file.
                    usable[i] = false;
                } else if (scatter->rules[i].region.kind == ScatterRegion::All && !terrain) {
                    error(at.file, place, at.via, "region \"all\" needs a Terrain in the scene", at.doc, at.offset);
                    usable[i] = false;
                }
            }
            GameObject& holder = scatter->object();
            // The first instance of each prefab is built from its file; the rest are copies of it
            // made before it is placed or tinted, which is the same objects, components and
            // values at a fraction of the cost (a level scatters thousands).
            struct First {
                // Null when the first instance had faults or came out inactive; further instances
                // are then built from the file too.
                GameObject* root = nullptr;
                // Rotation and scale of the root as the prefab gives them, recorded before the
                // first placement changes them.
                quat rotation{1, 0, 0, 0};
                vec3 scale{1};
            };
            // Kept per Scatter, so each one builds its own first instance of a prefab under its
            // own object.
            std::map<std::string, First, std::less<>> firsts;
            for (const Scatter::Placement& pl : scatter->place(terrain)) {
                if (!usable[std::size_t(pl.rule)]) continue;
                const ScatterRule& rule = scatter->rules[std::size_t(pl.rule)];
                std::string base = rule.name;
                if (base.empty()) {
                    // The last part of the prefab's name with a capital: for "trees/pine" rfind
                    // gives 5, the rest from 6 is "pine", the base "Pine" and the first instance
                    // "Pine1". Without a slash rfind gives npos, and adding 1 wraps to 0, so the
                    // whole name is used.
                    base = rule.prefab.substr(rule.prefab.rfind('/') + 1);
                    if (!base.empty()) base[0] = char(std::toupper(static_cast<unsigned char>(base[0])));
                }
                std::string name = base + std::to_string(++numbers[base]);
                // The turn about the vertical axis is multiplied on the left, so it is applied
                // after the rotation the prefab's root already has.
                const quat yaw = glm::angleAxis(glm::radians(pl.yaw), vec3(0, 1, 0));
                GameObject* root = nullptr;
                auto first = firsts.find(rule.prefab);
                if (first != firsts.end() && first->second.root && scatterCopies_) {
                    root = &scene_.instantiate(*first->second.root, pl.position, yaw * first->second.rotation, &holder);
                    root->name = std::move(name);
                    // Set from the recorded scale and not multiplied onto the copy's, because the
                    // first instance was scaled after it was built. With a prefab scale of 2, a
                    // first placement of 1.5 makes it 3; a second of 0.5 must give 1, not 1.5.
                    root->transform.localScale = first->second.scale * pl.scale;
                } else {
                    // Holds texts for the prefab and the name and no overrides, so the pending
                    // fields point into the cached prefab and not into this local value.
                    json instance = {{"prefab", rule.prefab}, {"name", std::move(name)}};
                    const std::size_t errorsBefore = errors_.size();
                    root = buildInstance(instance, &holder, src, at.place + " rules[" + std::to_string(pl.rule) + "]", false);
                    if (!root) continue;
                    if (first == firsts.end()) {
                        // Copied only when it came out whole: a faulty prefab reports its faults
                        // for every instance, as before.
                        readFields();
                        // Stored even when the root stays null, so the choice between copying and
                        // building is made once for the prefab within this Scatter.
                        First f;
                        if (errors_.size() == errorsBefore && root->activeSelf())
                            f = {root, root->transform.localRotation, root->transform.localScale};
                        firsts.emplace(rule.prefab, f);
                    }
                    // Follows the recording above: these three lines change the very transform
                    // that the later copies start from.
                    root->transform.setPosition(pl.position);
                    root->transform.setRotation(yaw * root->transform.localRotation);
                    root->transform.localScale *= pl.scale;
                }
                if (rule.tinted) tinted.push_back({root, pl.tint});
            }
        }
        // Reads the fields of the instances that were not read on the spot. It has to come before
        // the tints, which multiply the colours already read.
        readFields();
        for (const Tinted& t : tinted) tint(*t.root, t.tint);
    }

private:
    // Helps to find an entry by more than its index: ` "Hunter"` for a named one, ` (prefab
    // props/crate)` for an unnamed instance, nothing otherwise. The leading space is part of the
    // result.
    static std::string nameSuffix(const json& j) {
        if (!j.is_object()) return "";
        auto n = j.find("name");
        if (n != j.end() && n->is_string()) return " " + inQuotes(n->get<std::string>());
        auto p = j.find("prefab");
        if (p != j.end() && p->is_string()) return " (prefab " + p->get<std::string>() + ")";
        return "";
    }

    // Goes by the text of the type: "object", "component X" or an array of either. The 9 is the
    // length of "array of ".
    static bool isReference(const FieldInfo& f) {
        std::string_view t = f.typeName;
        if (t.starts_with("array of ")) t.remove_prefix(9);
        return t == "object" || t.starts_with("component ");
    }
    // Looks into nested arrays as well. A single absolute path is enough for readFields to skip
    // the whole value in a standalone check.
    static bool mentionsAbsolutePath(const json& v) {
        if (v.is_string()) return !v.get_ref<const std::string&>().empty() && v.get_ref<const std::string&>()[0] == '/';
        if (v.is_array())
            return std::any_of(v.begin(), v.end(), [](const json& item) { return mentionsAbsolutePath(item); });
        return false;
    }

    // Paths written in a prefab are relative to its instance root ("" is the root itself);
    // "/A/B" and every path in a scene file start at the scene root.
    GameObject* resolve(GameObject* base, std::string_view path) const {
        // The slash is taken off, so "/A/B" is looked up as "A/B", just as a scene file's "A/B"
        // is.
        if (!path.empty() && path.front() == '/') return scene_.findByPath(path.substr(1));
        if (base) return path.empty() ? base : base->findChild(path);
        // An empty path in scene content stands for no object, whereas in prefab content it is the
        // instance root.
        return path.empty() ? nullptr : scene_.findByPath(path);
    }

    // Creates one object with its components and children, and returns null if it could not be
    // created. `src` is taken by value: a base set here reaches this object's components and
    // children but not the caller, which is why buildInstance sets its own.
    GameObject* buildObject(const json& j, GameObject* parent, Source src, const std::string& place) {
        if (!j.is_object()) {
            error(src, place, "expected an object, got " + describeJson(j));
            return nullptr;
        }
        if (j.contains("prefab")) return buildInstance(j, parent, src, place, false);

        for (auto& [key, value] : j.items())
            if (!kObjectKeys.count(key))
                error(src, place, "unknown key '" + key + "'" +
                                      (key == "overrides" || key == "add" ? " (only a prefab instance has it)" : ""), &j, key);
        auto name = j.find("name");
        if (name == j.end() || !name->is_string()) {
            error(src, place, name == j.end() ? "an object needs a \"name\"" : "name: expected a text, got " + describeJson(*name), &j, "name");
            return nullptr;
        }

        // A bad name is reported and the object still built, so that the faults inside it come to
        // light too. The scene is not handed out in that case, as finish() drops it on any error.
        if (std::string problem = nameProblem(name->get_ref<const std::string&>()); !problem.empty())
            error(src, joinPlace(place, "name"), problem, &j, "name");

        GameObject& obj = scene_.createObject(name->get<std::string>(), parent);
        // Must precede the components, because noteField copies the base into each pending field.
        if (src.baseIsNextRoot) {
            src.base = &obj;
            src.baseIsNextRoot = false;
        }
        applyObjectKeys(j, obj, src, place);

        if (auto comps = j.find("components"); comps != j.end()) {
            if (!comps->is_array()) error(src, joinPlace(place, "components"), "expected an array, got " + describeJson(*comps), &j, "components");
            else
                for (std::size_t i = 0; i < comps->size(); ++i)
                    buildComponent((*comps)[i], obj, src, joinPlace(place, "components[" + std::to_string(i) + "]"));
        }
        if (auto kids = j.find("children"); kids != j.end()) {
            if (!kids->is_array()) error(src, joinPlace(place, "children"), "expected an array, got " + describeJson(*kids), &j, "children");
            else
                for (std::size_t i = 0; i < kids->size(); ++i)
                    buildObject((*kids)[i], &obj, src,
                                joinPlace(place, "children[" + std::to_string(i) + "]" + nameSuffix((*kids)[i])));
        }
        return &obj;
    }

    // Tag, layer, active flag and transform; shared by objects and instances.
    void applyObjectKeys(const json& j, GameObject& obj, const Source& src, const std::string& place) {
        // Keys that are absent leave the object as it is. On an instance that means the prefab's
        // value stays, and a key that is present replaces it without combining: a prefab scale of
        // 2 with an instance scale of 3 gives 3, not 6.
        FieldContext none;
        auto bad = [&](const char* key, const std::string& message) { error(src, joinPlace(place, key), message, &j, key); };
        if (auto v = j.find("tag"); v != j.end()) {
            if (v->is_string()) obj.tag = v->get<std::string>();
            else bad("tag", "expected a text, got " + describeJson(*v));
        }
        if (auto v = j.find("layer"); v != j.end()) {
            // A number written as 3.0 is not an integer to the parser and is refused. One too
            // large for long long wraps on conversion: 18446744073709551615 becomes -1 and fails
            // the lower bound.
            if (v->is_number_integer() && v->get<long long>() >= 0 && v->get<long long>() <= 31) obj.setLayer(v->get<int>());
            else bad("layer", "expected an integer 0..31, got " + describeJson(*v));
        }
        if (auto v = j.find("active"); v != j.end()) {
            if (v->is_boolean()) obj.setActive(v->get<bool>());
            else bad("active", "expected true or false, got " + describeJson(*v));
        }
        // The transform is read at once, not deferred, as it holds no references. Each key has its
        // own handler, so a bad position does not keep rotation and scale from being checked.
        try {
            if (auto v = j.find("position"); v != j.end()) FieldTraits<vec3>::read(obj.transform.localPosition, *v, none);
        } catch (const FieldError& e) {
            bad("position", e.what());
        }
        try {
            if (auto v = j.find("rotation"); v != j.end()) {
                // Read into a local first, so the object's rotation is set just when the whole
                // value could be read.
                vec3 euler;
                FieldTraits<vec3>::read(euler, *v, none);
                obj.transform.setLocalEulerAngles(euler);
            }
        } catch (const FieldError& e) {
            bad("rotation", e.what());
        }
        if (auto v = j.find("scale"); v != j.end()) {
            // A single number scales the three axes alike: 2 gives (2, 2, 2).
            if (v->is_number()) {
                try {
                    obj.transform.localScale = vec3(jsonFloat(*v, "a number"));
                } catch (const FieldError& e) {
                    bad("scale", e.what());
                }
            } else {
                try {
                    FieldTraits<vec3>::read(obj.transform.localScale, *v, none);
                } catch (const FieldError&) {
                    // Worded here and not taken from the exception, since the message has to name
                    // both accepted forms.
                    bad("scale", "expected [x, y, z] or a number, got " + describeJson(*v));
                }
            }
        }
    }

    // Adds the component at once but just notes its fields. When they are read, the components of
    // the whole file exist, so a field may refer to one that is written further down.
    void buildComponent(const json& j, GameObject& obj, const Source& src, const std::string& place) {
        if (!j.is_object()) {
            error(src, place, "expected an object {\"class\": ...}, got " + describeJson(j), &j);
            return;
        }
        auto cls = j.find("class");
        if (cls == j.end() || !cls->is_string()) {
            error(src, place, cls == j.end() ? "a component needs a \"class\"" : "class: expected a text, got " + describeJson(*cls), &j, "class");
            return;
        }
        const std::string& className = cls->get_ref<const std::string&>();
        const ClassInfo* info = engine_.registry().find(className);
        if (!info) {
            error(src, place, "unknown class '" + className + "'", &j, "class");
            return;
        }
        Component& component = obj.addComponent(*info);
        // The parser keeps members sorted by name, so fields are noted, and later read, in that
        // order and not as written. A field's reader cannot count on a field written above it
        // having been read.
        for (auto& [key, value] : j.items()) {
            if (key == "class") continue;
            noteField(component, *info, j, key, value, src, place + " " + info->name + "." + key);
        }
    }

    // "enabled" switches the component itself unless the class describes a field of that name.
    void noteField(Component& component, const ClassInfo& info, const json& holder, const std::string& key,
                   const json& value, const Source& src, const std::string& place) {
        // A described field named "enabled" wins over the switch. The switch takes effect right
        // here, without a pending entry; an instance's override comes after the prefab's own value
        // and so has the last word.
        const FieldInfo* field = info.field(key);
        if (!field && key == "enabled") {
            if (value.is_boolean()) component.setEnabled(value.get<bool>());
            else error(src, place, "expected true or false, got " + describeJson(value), &holder, key);
            return;
        }
        if (!field) {
            error(src, place, info.name + " has no field '" + key + "'; " + fieldList(info), &holder, key);
            return;
        }
        // A later value (an instance's override) replaces the earlier one, so a prefab's own
        // value is not read, nor its faults reported, where an instance sets the field anew.
        std::size_t offset = src.doc ? src.doc->offsetOf(holder, key) : Document::npos;
        PendingField entry{&component, field, &value, src.file, place, src.via, src.base, src.doc, offset};
        // Maps the component and field to their entry. Replacing in place keeps the position in
        // the reading order. An entry that readFields has already passed would not be read again,
        // so overrides must be noted before it runs.
        auto [it, fresh] = pendingIndex_.try_emplace({&component, field}, pending_.size());
        if (fresh) pending_.push_back(std::move(entry));
        else pending_[it->second] = std::move(entry);
    }

    // Reads a prefab file once per Builder and caches the outcome, failures included, so a parse
    // error is reported once however many instances there are. The name must have passed safeName,
    // as it goes into a path. The document is held by pointer, so the result stays valid as the
    // map grows.
    const PrefabDoc* prefab(const std::string& name) {
        auto it = prefabs_.find(name);
        if (it != prefabs_.end()) return it->second.get();
        auto doc = std::make_unique<PrefabDoc>();
        std::string text;
        if (readFile(engine_.config().contentDir / "prefabs" / (name + ".json"), text)) {
            std::string parseError;
            if (parseDocument(std::move(text), doc->doc, parseError)) {
                doc->state = PrefabDoc::Ok;
            } else {
                doc->state = PrefabDoc::Broken;
                error(prefabLabel(name), "", "", parseError);
            }
        }
        return prefabs_.emplace(name, std::move(doc)).first->second.get();
    }

    // Builds the prefab's content, then lays the instance's own keys over it: name, tag and
    // transform, overrides, additions. Additions come last, so "overrides" cannot address what the
    // same instance adds. Callers make sure that "prefab" is present, since at() throws otherwise.
    GameObject* buildInstance(const json& j, GameObject* parent, Source src, const std::string& place, bool alone) {
        for (auto& [key, value] : j.items())
            if (!kInstanceKeys.count(key))
                error(src, place, "unknown key '" + key + "' in a prefab instance" +
                                      (key == "children" || key == "components" ? " (\"add\" adds them)" : ""), &j, key);
        const json& nameJson = j.at("prefab");
        if (!nameJson.is_string() || !safeName(nameJson.get_ref<const std::string&>())) {
            error(src, joinPlace(place, "prefab"), "expected a prefab name, got " + describeJson(nameJson), &j, "prefab");
            return nullptr;
        }
        const std::string& name = nameJson.get_ref<const std::string&>();
        // If prefab "a" holds "b" and "b" holds "a", the chain is a, b when "a" comes up again.
        // The message reads "prefab cycle: a > b > a" and the recursion ends here.
        if (std::find(src.prefabChain.begin(), src.prefabChain.end(), name) != src.prefabChain.end()) {
            std::string chain;
            for (auto& p : src.prefabChain) chain += p + " > ";
            error(src, place, "prefab cycle: " + chain + name, &j, "prefab");
            return nullptr;
        }
        const PrefabDoc* doc = prefab(name);
        if (doc->state == PrefabDoc::Missing) {
            error(src, place, "unknown prefab '" + name + "' (no file " + prefabLabel(name) + ")", &j, "prefab");
            return nullptr;
        }
        if (doc->state == PrefabDoc::Broken) return nullptr;  // its parse error was reported when it was read

        // Faults inside the prefab name the prefab's file, with a trail back to whoever uses it.
        // The trail runs from the inside out, as in "in content/prefabs/b.json: children[0], in
        // content/scenes/1Level.json: objects[3]".
        Source inner;
        inner.doc = &doc->doc;
        inner.file = prefabLabel(name);
        if (!alone) {
            inner.via = "in " + src.file + (place.empty() ? "" : ": " + place);
            if (!src.via.empty()) inner.via += ", " + src.via;
        }
        inner.baseIsNextRoot = true;
        inner.prefabChain = src.prefabChain;
        inner.prefabChain.push_back(name);

        GameObject* root = buildObject(doc->doc.root, parent, inner, "");
        if (!root) return nullptr;
        // Applies when the root of a prefab file is itself an instance of another prefab. The
        // outer prefab's base is then the object just built, and it must be set before the
        // overrides and additions below take the base over.
        if (src.baseIsNextRoot) {
            src.base = root;
            src.baseIsNextRoot = false;
        }
        if (auto v = j.find("name"); v != j.end()) {
            if (!v->is_string()) error(src, joinPlace(place, "name"), "expected a text, got " + describeJson(*v), &j, "name");
            else if (std::string problem = nameProblem(v->get_ref<const std::string&>()); !problem.empty())
                error(src, joinPlace(place, "name"), problem, &j, "name");
            else root->name = v->get<std::string>();
        }
        applyObjectKeys(j, *root, src, place);
        if (auto ov = j.find("overrides"); ov != j.end()) applyOverrides(*ov, *root, src, joinPlace(place, "overrides"));
        if (auto add = j.find("add"); add != j.end()) applyAdditions(*add, *root, src, joinPlace(place, "add"));
        return root;
    }

    // Multiplies each channel through the whole subtree: a red of 0.5 with a tint of 0.8 gives
    // 0.4. As it builds on the present colour, it must run once per instance and after the fields
    // are read.
    static void tint(GameObject& object, Color by) {
        for (auto& c : object.components())
            if (auto* mr = dynamic_cast<MeshRenderer*>(c.get()))
                mr->color = Color(mr->color.r * by.r, mr->color.g * by.g, mr->color.b * by.b, mr->color.a * by.a);
        for (GameObject* child : object.children()) tint(*child, by);
    }

    GameObject* findInInstance(GameObject& root, const std::string& path) const {
        return path.empty() ? &root : root.findChild(path);
    }

    // Goes down three levels, from path to class to field. A fault at one level is reported and
    // that branch skipped, while the others are still applied. Reference paths in the values
    // resolve as in the file that holds the instance, not from the instance's root.
    void applyOverrides(const json& overrides, GameObject& root, const Source& src, const std::string& place) {
        if (!overrides.is_object()) {
            error(src, place, "expected an object {\"Child/Path\": {\"Class\": {\"field\": value}}}, got " + describeJson(overrides));
            return;
        }
        for (auto& [path, classes] : overrides.items()) {
            std::string here = place + " " + inQuotes(path);
            GameObject* target = findInInstance(root, path);
            if (!target) {
                error(src, here, "no object '" + path + "' in the instance of " + root.name, &overrides, path);
                continue;
            }
            if (!classes.is_object()) {
                error(src, here, "expected an object {\"Class\": {\"field\": value}}, got " + describeJson(classes), &overrides, path);
                continue;
            }
            for (auto& [className, fields] : classes.items()) {
                const ClassInfo* info = engine_.registry().find(className);
                if (!info) {
                    error(src, here, "unknown class '" + className + "'", &classes, className);
                    continue;
                }
                // A class is addressed by name alone, so an override reaches the one component
                // this lookup gives, even if the object has two of the class.
                Component* component = target->getComponentOfClass(*info);
                if (!component) {
                    error(src, here, "object '" + target->path() + "' has no " + className, &classes, className);
                    continue;
                }
                if (!fields.is_object()) {
                    error(src, here + " " + className, "expected an object {\"field\": value}, got " + describeJson(fields), &classes,
                          className);
                    continue;
                }
                // Notes the value under the same component and field as the prefab's own, which it
                // thereby replaces before either is read.
                for (auto& [key, value] : fields.items())
                    noteField(*component, *info, fields, key, value, src, here + " " + info->name + "." + key);
            }
        }
    }

    void applyAdditions(const json& additions, GameObject& root, const Source& src, const std::string& place) {
        if (!additions.is_array()) {
            error(src, place, "expected an array of {\"path\", \"components\", \"children\"}, got " + describeJson(additions));
            return;
        }
        // Entries are handled in order and each path is looked up when its turn comes, so a later
        // entry may name an object that an earlier one added.
        for (std::size_t i = 0; i < additions.size(); ++i) {
            const json& a = additions[i];
            std::string here = place + "[" + std::to_string(i) + "]";
            if (!a.is_object()) {
                error(src, here, "expected an object, got " + describeJson(a));
                continue;
            }
            for (auto& [key, value] : a.items())
                if (!kAddKeys.count(key)) error(src, here, "unknown key '" + key + "'", &a, key);
            // Stays empty when "path" is absent, which makes the instance root the target.
            std::string path;
            if (auto p = a.find("path"); p != a.end()) {
                if (!p->is_string()) {
                    error(src, joinPlace(here, "path"), "expected a text, got " + describeJson(*p), &a, "path");
                    continue;
                }
                path = p->get<std::string>();
            }
            GameObject* target = findInInstance(root, path);
            if (!target) {
                error(src, here, "no object '" + path + "' in the instance of " + root.name, &a, "path");
                continue;
            }
            if (auto comps = a.find("components"); comps != a.end()) {
                if (!comps->is_array())
                    error(src, joinPlace(here, "components"), "expected an array, got " + describeJson(*comps), &a, "components");
                else
                    for (std::size_t c = 0; c < comps->size(); ++c)
                        buildComponent((*comps)[c], *target, src, joinPlace(here, "components[" + std::to_string(c) + "]"));
            }
            if (auto kids = a.find("children"); kids != a.end()) {
                if (!kids->is_array())
                    error(src, joinPlace(here, "children"), "expected an array, got " + describeJson(*kids), &a, "children");
                else
                    for (std::size_t c = 0; c < kids->size(); ++c)
                        buildObject((*kids)[c], target, src,
                                    joinPlace(here, "children[" + std::to_string(c) + "]" + nameSuffix((*kids)[c])));
            }
        }
    }

public:
    // Has to be set before expandScatters. When false, each scattered instance is built from the
    // prefab document and none is copied.
    bool scatterCopies_ = true;

private:
    Engine& engine_;
    Scene& scene_;
    // Belongs to the caller, who reads it after the build; expandScatters also compares its size
    // to tell whether an instance came out without faults.
    std::vector<std::string>& errors_;
    // Set when a prefab is checked outside any scene. References by absolute path are then left
    // unread, as there is no scene to find them in.
    bool standalone_;
    // Grows but does not shrink: `pendingIndex_` holds positions in it, and expandScatters
    // searches entries that have long been read.
    std::vector<PendingField> pending_;
    std::size_t readUpTo_ = 0;
    std::vector<std::unique_ptr<Document>> borrowed_;  // worlds taken from other scenes
    std::map<std::pair<const Component*, const FieldInfo*>, std::size_t> pendingIndex_;
    // Owns the parsed trees that pending fields point into, so entries stay for the life of the
    // Builder.
    std::map<std::string, std::unique_ptr<PrefabDoc>> prefabs_;
};

// A build is whole or nothing: with even one error the scene is dropped and just the messages are
// returned. The list is tested before it is moved away.
SceneBuild finish(std::unique_ptr<Scene> scene, std::vector<std::string> errors) {
    SceneBuild build;
    if (errors.empty()) build.scene = std::move(scene);
    build.errors = std::move(errors);
    return build;
}

// A folder that does not exist gives an empty list, not an error. The order in which a directory
// is walked is unspecified, so the files are sorted to keep reports the same from run to run.
std::vector<fs::path> jsonFilesUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// "ui/screen" for <dir>/ui/screen.json.
std::string nameUnder(const fs::path& dir, const fs::path& file) {
    fs::path rel = fs::relative(file, dir);
    rel.replace_extension();
    // Forward slashes on each platform, so that the name can be compared with those in the
    // catalogue.
    return rel.generic_string();
}

}  // namespace

SceneBuild buildSceneFromText(Engine& engine, std::string_view sceneName, std::string_view jsonText,
                              std::string_view fileLabel, bool copyScattered) {
    std::vector<std::string> errors;
    std::string file(fileLabel);
    // Declared ahead of the Builder, whose pending fields point into it.
    Document doc;
    std::string parseError;
    if (!parseDocument(std::string(jsonText), doc, parseError)) {
        errors.push_back(file + ": " + parseError);
        return finish(nullptr, std::move(errors));
    }
    // The order below is fixed: the objects must exist before references to them can be read, and
    // the scatter rules must be read before they can be expanded.
    auto scene = std::make_unique<Scene>(engine, std::string(sceneName));
    Builder builder(engine, *scene, errors, false);
    builder.scatterCopies_ = copyScattered;
    builder.buildScene(doc, file);
    builder.readFields();
    builder.expandScatters();
    return finish(std::move(scene), std::move(errors));
}

// The form of the name is checked before a path is made from it. A refused name and an unreadable
// file give the same message.
SceneBuild buildSceneFromFile(Engine& engine, std::string_view sceneName, bool copyScattered) {
    std::string label = sceneLabel(sceneName);
    std::string text;
    if (!safeName(sceneName) || !readFile(engine.config().contentDir / "scenes" / (std::string(sceneName) + ".json"), text))
        return finish(nullptr, {"no scene file " + label});
    return buildSceneFromText(engine, sceneName, text, label, copyScattered);
}

// Returns the entries that are usable even when others are faulty; faults go to `errors`, which
// may be null for a caller that wants just the names.
std::vector<std::string> readCatalogue(const Engine& engine, std::vector<std::string>* errors) {
    std::vector<std::string> names;
    auto fail = [&](const std::string& message) {
        if (errors) errors->push_back(std::string(kCatalogueLabel) + ": " + message);
    };
    std::string text;
    if (!readFile(engine.config().contentDir / "scenes" / "catalog.json", text)) {
        fail("missing: it lists every scene name the game may load");
        return names;
    }
    Document doc;
    std::string parseError;
    if (!parseDocument(std::move(text), doc, parseError)) {
        fail(parseError);
        return names;
    }
    const json& root = doc.root;
    if (!root.is_array()) {
        fail("expected an array of scene names, got " + describeJson(root));
        return names;
    }
    std::set<std::string> seen;
    for (std::size_t i = 0; i < root.size(); ++i) {
        const json& item = root[i];
        std::string place = "[" + std::to_string(i) + "]: ";
        if (!item.is_string() || !safeName(item.get_ref<const std::string&>())) {
            fail(place + "expected a scene name, got " + describeJson(item));
            continue;
        }
        const std::string& name = item.get_ref<const std::string&>();
        // The first mention of a name is kept; a repeat is reported and left out of the result.
        if (!seen.insert(name).second) {
            fail(place + "scene '" + name + "' is listed twice");
            continue;
        }
        names.push_back(name);
    }
    return names;
}

namespace {

// The settings only a running scene reads (its look, sound, physics layers, navigation), as the
// subsystems that read them judge them: each fault of the file's own settings once, at its key.
// A borrowed world's settings are judged in the file that holds them.
void checkSceneSettings(Engine& engine, const fs::path& file, const std::string& label, std::vector<std::string>& errors) {
    std::string text;
    Document doc;
    std::string parseError;
    // Returns without a word, as checkContent builds the same file first and has those errors from
    // there. The file is read anew because a built scene's settings may include ones borrowed from
    // another.
    if (!readFile(file, text) || !parseDocument(std::move(text), doc, parseError) || !doc.root.is_object()) return;
    auto settings = doc.root.find("settings");
    if (settings == doc.root.end() || !settings->is_object()) return;
    std::vector<SettingsProblem> problems;
    for (const auto& subsystem : engine.subsystems()) subsystem->checkSceneSettings(*settings, problems);
    for (const SettingsProblem& p : problems) {
        // Points at the setting's key, or at the start of "settings" when the key is not in the
        // file.
        const std::string where = doc.position(doc.offsetOf(*settings, p.key));
        errors.push_back(label + ": " + p.message + (where.empty() ? "" : " (" + where + ")"));
    }
}

}  // namespace

// Builds each scene and prefab just to collect the errors, and compares the scene files with the
// catalogue in both directions. A scene file that is not listed is an error; a listed name without
// a file goes into missingScenes instead.
ContentCheck checkContent(Engine& engine) {
    ContentCheck check;
    std::vector<std::string> catalogue = readCatalogue(engine, &check.errors);
    std::set<std::string, std::less<>> listed(catalogue.begin(), catalogue.end());

    const fs::path scenesDir = engine.config().contentDir / "scenes";
    std::set<std::string> withFile;
    for (const fs::path& file : jsonFilesUnder(scenesDir)) {
        std::string name = nameUnder(scenesDir, file);
        // The catalogue lies in the same folder as the scenes but is not one.
        if (name == "catalog") continue;
        withFile.insert(name);
        if (!listed.count(name))
            check.errors.push_back(sceneLabel(name) + ": scene '" + name + "' is not in the catalogue " + kCatalogueLabel);
        SceneBuild build = buildSceneFromFile(engine, name);
        check.errors.insert(check.errors.end(), build.errors.begin(), build.errors.end());
        checkSceneSettings(engine, file, sceneLabel(name), check.errors);
    }

    const fs::path prefabsDir = engine.config().contentDir / "prefabs";
    for (const fs::path& file : jsonFilesUnder(prefabsDir)) {
        // A fresh scene and Builder for each prefab, so that nothing left by one can affect the
        // check of the next.
        Scene scene(engine, "prefab check");
        std::vector<std::string> errors;
        Builder builder(engine, scene, errors, /*standalone=*/true);
        builder.buildPrefabAlone(nameUnder(prefabsDir, file));
        builder.readFields();
        builder.expandScatters();
        check.errors.insert(check.errors.end(), errors.begin(), errors.end());
    }

    for (const auto& info : engine.registry().all())
        for (const std::string& name : info->sceneNames)
            if (!listed.count(name))
                check.errors.push_back("class " + info->name + " loads scene '" + name + "', which is not in the catalogue " +
                                       kCatalogueLabel);

    for (const std::string& name : catalogue)
        if (!withFile.count(name)) check.missingScenes.push_back(name);
    for (const std::string& e : engine.actionLoadErrors()) check.errors.push_back(e);
    for (const auto& subsystem : engine.subsystems()) subsystem->checkContent(check.errors);

    // A level's fault is its own: the outcome scenes that stand in its world repeat it.
    std::set<std::string, std::less<>> seen;
    for (std::string& e : check.errors) {
        if (auto w = e.find("; the world of "); w != std::string::npos) e.erase(w, e.find(')', w) - w);
        else if (auto w2 = e.find(" (the world of "); w2 != std::string::npos) e.erase(w2, e.find(')', w2) + 1 - w2);
    }
    // Keeps the first of equal messages and the order of the rest. This also folds the parse error
    // of one broken prefab, which comes up again for each scene that uses it.
    std::erase_if(check.errors, [&](const std::string& e) { return !seen.insert(e).second; });
    return check;
}

namespace {

// Gives the engine its way to load scenes without the engine knowing the file format; it holds no
// state and passes each call on to the functions above.
class FileSceneReader : public SceneReader {
public:
    SceneBuild fromFile(Engine& engine, std::string_view sceneName) override { return buildSceneFromFile(engine, sceneName); }
    SceneBuild fromText(Engine& engine, std::string_view sceneName, std::string_view jsonText, std::string_view fileLabel) override {
        return buildSceneFromText(engine, sceneName, jsonText, fileLabel);
    }
    std::vector<std::string> catalogue(const Engine& engine, std::vector<std::string>& errors) override {
        return readCatalogue(engine, &errors);
    }
};

}  // namespace

Module contentModule() {
    Module m;
    m.name = "content";
    // Nothing is set until this is called with an engine, which then takes ownership of the
    // reader.
    m.install = [](Engine& engine) { engine.setSceneReader(std::make_unique<FileSceneReader>()); };
    return m;
}

}  // namespace ws
