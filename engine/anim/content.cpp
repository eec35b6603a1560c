// Model and controller files, and pose sampling.
#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/core/field_traits.h"

namespace ws {

namespace {

// Thrown by the helpers below and caught in parseWith, so reading stops at the first error and a
// half-filled definition never gets out. `where` is the path inside the JSON, such as
// clips[0].tracks[2].part, and is empty when the complaint is about the whole document.
struct ContentError : std::runtime_error {
    std::string where;
    ContentError(std::string w, const std::string& what) : std::runtime_error(what), where(std::move(w)) {}
};

// Returns a reference into `j`, so the caller's JSON must outlive it. Testing is_object first
// turns a list or number in the object's place into a message with a path.
const nlohmann::json& member(const nlohmann::json& j, const char* key, const std::string& where) {
    if (!j.is_object() || !j.contains(key)) throw ContentError(where, std::string("missing \"") + key + "\"");
    return j.at(key);
}

std::string text(const nlohmann::json& j, const char* key, const std::string& where) {
    const auto& v = member(j, key, where);
    if (!v.is_string()) throw ContentError(where + "." + key, "expected a text, got " + v.dump());
    return v.get<std::string>();
}

// An absent key gives the fallback, but a present one of the wrong type throws, null included, so
// a default never hides a bad value.
float number(const nlohmann::json& j, const char* key, float fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    const auto& v = j.at(key);
    if (!v.is_number()) throw ContentError(where + "." + key, "expected a number, got " + v.dump());
    return v.get<float>();
}

bool boolean(const nlohmann::json& j, const char* key, bool fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    const auto& v = j.at(key);
    if (!v.is_boolean()) throw ContentError(where + "." + key, "expected true or false, got " + v.dump());
    return v.get<bool>();
}

// The size is tested before the elements because reading past the end of a const JSON list is
// undefined. Both [1, 2] and [1, 2, 3, 4] are refused.
vec3 vector3(const nlohmann::json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        throw ContentError(where, "expected [x, y, z], got " + v.dump());
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

vec3 vector3(const nlohmann::json& j, const char* key, vec3 fallback, const std::string& where) {
    return j.contains(key) ? vector3(j.at(key), where + "." + key) : fallback;
}

const nlohmann::json& array(const nlohmann::json& j, const char* key, const std::string& where) {
    const auto& v = member(j, key, where);
    if (!v.is_array()) throw ContentError(where.empty() ? key : where + "." + key, "expected a list");
    return v;
}

// Builds the paths used in messages: at("", "clips", 0) gives "clips[0]", and at("clips[0]",
// "tracks", 2) gives "clips[0].tracks[2]".
std::string at(const std::string& base, const char* key, std::size_t i) {
    return (base.empty() ? "" : base + ".") + key + "[" + std::to_string(i) + "]";
}

// The unknown-mesh message in parseModelInto repeats these names by hand, so a new mesh has to be
// added in both places.
const char* kMeshes[] = {"box", "sphere", "capsule", "cylinder", "cone", "plane"};

// Parts are read before clips because each track stores its part as an index into m.parts. Those
// indices stay valid since parts are only appended here, never moved or removed.
void parseModelInto(ModelDef& m, const nlohmann::json& j) {
    if (!j.is_object()) throw ContentError("", "a model is an object with \"parts\" and \"clips\"");
    const auto& parts = array(j, "parts", "");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string where = at("", "parts", i);
        const auto& p = parts[i];
        PartDef part;
        part.name = text(p, "name", where);
        for (auto& other : m.parts)
            if (other.name == part.name) throw ContentError(where, "a second part named '" + part.name + "'");
        if (p.contains("parent") && !p.at("parent").is_null()) {
            std::string parent = text(p, "parent", where);
            if (!parent.empty()) {
                // Only parts already read are searched, and the current one is not among them yet.
                // So a part cannot be its own parent, cycles cannot form, and a parent's index is
                // always lower than its child's.
                auto it = std::find_if(m.parts.begin(), m.parts.end(), [&](const PartDef& d) { return d.name == parent; });
                if (it == m.parts.end()) throw ContentError(where + ".parent", "no earlier part named '" + parent + "'");
                part.parent = int(it - m.parts.begin());
            }
        }
        if (p.contains("shape")) {
            if (p.contains("mesh")) throw ContentError(where, "a part has a \"mesh\" or a \"shape\", not both");
            try {
                part.shape = parseShape(p.at("shape"));
            } catch (const ShapeError& e) {
                throw ContentError(where + ".shape" + (e.where.empty() ? "" : "." + e.where), e.what());
            }
            // White is the starting colour of a shape; this has to come before "color" is read
            // below, or it would overwrite the file's choice.
            part.color = Color(1, 1, 1, 1);
        }
        if (p.contains("mesh")) {
            part.mesh = text(p, "mesh", where);
            if (part.mesh == "none") part.mesh.clear();
            // rfind from position 0 tests for the prefix alone; whatever follows "model:" is
            // accepted unchecked here. The empty name left by "none" is accepted too.
            bool known = part.mesh.empty() || part.mesh.rfind("model:", 0) == 0;
            for (auto* k : kMeshes) known = known || part.mesh == k;
            if (!known) throw ContentError(where + ".mesh", "unknown mesh '" + part.mesh + "' (box, sphere, capsule, cylinder, cone, plane)");
        }
        part.position = vector3(p, "position", vec3(0), where);
        part.rotation = quatFromEuler(vector3(p, "rotation", vec3(0), where));
        part.scale = vector3(p, "scale", vec3(1), where);
        part.offset = vector3(p, "offset", vec3(0), where);
        if (p.contains("color")) {
            FieldContext ctx;
            try {
                FieldTraits<Color>::read(part.color, p.at("color"), ctx);
            } catch (const FieldError& e) {
                throw ContentError(where + ".color", e.what());
            }
        }
        m.parts.push_back(std::move(part));
    }
    const auto& clips = array(j, "clips", "");
    for (std::size_t i = 0; i < clips.size(); ++i) {
        std::string where = at("", "clips", i);
        const auto& c = clips[i];
        ClipDef clip;
        clip.name = text(c, "name", where);
        // The clip being read joins m.clips only at the end of the loop body, so this finds
        // earlier clips and never itself.
        if (m.clipIndex(clip.name) >= 0) throw ContentError(where, "a second clip named '" + clip.name + "'");
        clip.length = number(c, "length", 1, where);
        // sampleClip uses the length as the divisor of fmod, where 0 would give NaN.
        if (!(clip.length > 0)) throw ContentError(where + ".length", "a clip's length must be above 0");
        clip.loop = boolean(c, "loop", true, where);
        const auto& tracks = array(c, "tracks", where);
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            std::string tw = at(where, "tracks", t);
            const auto& tj = tracks[t];
            TrackDef track;
            std::string part = text(tj, "part", tw);
            auto it = std::find_if(m.parts.begin(), m.parts.end(), [&](const PartDef& d) { return d.name == part; });
            if (it == m.parts.end()) throw ContentError(tw + ".part", "no part named '" + part + "'");
            track.part = int(it - m.parts.begin());
            std::string prop = text(tj, "property", tw);
            if (prop == "rotation") track.property = TrackProperty::Rotation;
            else if (prop == "position") track.property = TrackProperty::Position;
            else if (prop == "scale") track.property = TrackProperty::Scale;
            else throw ContentError(tw + ".property", "unknown property '" + prop + "' (rotation, position, scale)");
            const auto& keys = array(tj, "keys", tw);
            // sampleClip takes the first or last key without asking whether there is one, so an
            // empty track must not get past this point.
            if (keys.empty()) throw ContentError(tw + ".keys", "a track needs at least one key");
            for (std::size_t k = 0; k < keys.size(); ++k) {
                std::string kw = at(tw, "keys", k);
                const auto& kj = keys[k];
                if (!kj.is_array() || kj.size() != 2 || !kj[0].is_number())
                    throw ContentError(kw, "expected [time, [x, y, z]], got " + kj.dump());
                KeyDef key;
                key.time = kj[0].get<float>();
                key.value = vector3(kj[1], kw);
                // Filled whatever the property is; sampleClip reads `rotation` for rotation tracks
                // and `value` for the other two.
                key.rotation = quatFromEuler(key.value);
                // The binary search in sampleClip needs this order. Equal times are allowed and
                // make a jump: with keys at 0, 0.5, 0.5 and 1, the pose blends towards the second
                // key up to 0.5 and starts from the third just after it.
                if (!track.keys.empty() && key.time < track.keys.back().time)
                    throw ContentError(kw, "keys must be in time order");
                // The small allowance absorbs float rounding at the clip's end: with a length of
                // 1, a key at 1.00005 passes and one at 1.001 does not.
                if (key.time < 0 || key.time > clip.length + 1e-4f)
                    throw ContentError(kw, "key time outside the clip's 0 .. " + formatFloat(clip.length));
                track.keys.push_back(key);
            }
            // Successive Euler keys may land on opposite quaternion hemispheres; keep the short way.
            for (std::size_t k = 1; k < track.keys.size(); ++k)
                if (glm::dot(track.keys[k - 1].rotation, track.keys[k].rotation) < 0)
                    track.keys[k].rotation = -track.keys[k].rotation;
            clip.tracks.push_back(std::move(track));
        }
        m.clips.push_back(std::move(clip));
    }
}

ParameterType parameterType(const nlohmann::json& v, const std::string& where) {
    if (v.is_string() && v.get<std::string>() == "bool") return ParameterType::Bool;
    if (v.is_string() && v.get<std::string>() == "trigger") return ParameterType::Trigger;
    throw ContentError(where, "unknown parameter type " + v.dump() + " (bool, trigger)");
}

// Parameters come first, then each layer's states, then its transitions, because transitions turn
// both kinds of name into indices. States are looked up in their own layer, so a transition cannot
// lead into another one.
void parseControllerInto(ControllerDef& c, const nlohmann::json& j) {
    if (!j.is_object()) throw ContentError("", "a controller is an object with \"parameters\" and \"layers\"");
    if (j.contains("parameters")) {
        const auto& ps = j.at("parameters");
        if (!ps.is_object()) throw ContentError("parameters", "expected an object of name: type");
        // nlohmann::json keeps object keys sorted, so parameter indices follow the names' order
        // and not the order in the file.
        for (auto it = ps.begin(); it != ps.end(); ++it)
            c.parameters.push_back({it.key(), parameterType(it.value(), "parameters." + it.key())});
    }
    const auto& layers = array(j, "layers", "");
    if (layers.empty()) throw ContentError("layers", "a controller needs at least one layer");
    for (std::size_t l = 0; l < layers.size(); ++l) {
        std::string where = at("", "layers", l);
        const auto& lj = layers[l];
        LayerDef layer;
        const auto& states = array(lj, "states", where);
        if (states.empty()) throw ContentError(where + ".states", "a layer needs at least one state");
        for (std::size_t s = 0; s < states.size(); ++s) {
            std::string sw = at(where, "states", s);
            StateDef st;
            st.name = text(states[s], "name", sw);
            if (layer.stateIndex(st.name) >= 0) throw ContentError(sw, "a second state named '" + st.name + "'");
            if (states[s].contains("clip")) st.clip = text(states[s], "clip", sw);
            st.speed = number(states[s], "speed", 1, sw);
            // The key's presence is tested separately so that a state without "loop" keeps the
            // default of st.loop instead of being forced to 1.
            if (states[s].contains("loop")) st.loop = boolean(states[s], "loop", true, sw) ? 1 : 0;
            layer.states.push_back(std::move(st));
        }
        // The check for empty states above is what makes states[0] exist here.
        std::string def = lj.contains("default") ? text(lj, "default", where) : layer.states[0].name;
        layer.defaultState = layer.stateIndex(def);
        if (layer.defaultState < 0) throw ContentError(where + ".default", "no state named '" + def + "'");
        if (lj.contains("transitions")) {
            const auto& ts = array(lj, "transitions", where);
            for (std::size_t t = 0; t < ts.size(); ++t) {
                std::string tw = at(where, "transitions", t);
                const auto& tj = ts[t];
                TransitionDef tr;
                std::string from = text(tj, "from", tw);
                // "any" leaves tr.from at its default and is tested before the lookup, so a state
                // that is itself named "any" cannot be picked out as a source.
                if (from != "any") {
                    tr.from = layer.stateIndex(from);
                    if (tr.from < 0) throw ContentError(tw + ".from", "no state named '" + from + "'");
                }
                std::string to = text(tj, "to", tw);
                tr.to = layer.stateIndex(to);
                if (tr.to < 0) throw ContentError(tw + ".to", "no state named '" + to + "'");
                if (tj.contains("when")) {
                    const auto& w = tj.at("when");
                    if (!w.is_object()) throw ContentError(tw + ".when", "expected an object of flag: true/false");
                    for (auto it = w.begin(); it != w.end(); ++it) {
                        // Both the name and the type must fit: a trigger under "when" is refused,
                        // as is a bool under "trigger".
                        int p = c.parameterIndex(it.key());
                        if (p < 0 || c.parameters[p].type != ParameterType::Bool)
                            throw ContentError(tw + ".when." + it.key(), "no bool parameter named '" + it.key() + "'");
                        if (!it.value().is_boolean()) throw ContentError(tw + ".when." + it.key(), "expected true or false");
                        tr.when.push_back({p, it.value().get<bool>()});
                    }
                }
                if (tj.contains("trigger")) {
                    std::string trig = text(tj, "trigger", tw);
                    tr.trigger = c.parameterIndex(trig);
                    if (tr.trigger < 0 || c.parameters[tr.trigger].type != ParameterType::Trigger)
                        throw ContentError(tw + ".trigger", "no trigger parameter named '" + trig + "'");
                }
                // A negative exit time means there is none, which is how the check below reads it;
                // a negative number in the file counts the same way.
                tr.exitTime = number(tj, "exitTime", -1, tw);
                tr.duration = std::max(0.0f, number(tj, "duration", 0, tw));
                // An empty "when" object counts as no condition, so it does not satisfy this on
                // its own.
                if (tr.when.empty() && tr.trigger < 0 && tr.exitTime < 0)
                    throw ContentError(tw, "a transition needs \"when\", \"trigger\" or \"exitTime\"");
                layer.transitions.push_back(std::move(tr));
            }
        }
        c.layers.push_back(std::move(layer));
    }
}

// Runs `fill` on a fresh definition and returns null if it throws, with `error` reading like
// "file: clips[0].length: a clip's length must be above 0". On success `error` is left untouched.
// Exceptions other than the two caught kinds pass through to the caller.
template <class T, class F>
std::shared_ptr<T> parseWith(F&& fill, const nlohmann::json& j, std::string_view name, std::string_view fileLabel,
                             std::string& error) {
    auto def = std::make_shared<T>();
    def->name = name;
    def->file = fileLabel;
    try {
        fill(*def, j);
    } catch (const ContentError& e) {
        error = std::string(fileLabel) + ": " + (e.where.empty() ? "" : e.where + ": ") + e.what();
        return nullptr;
    } catch (const nlohmann::json::exception& e) {
        error = std::string(fileLabel) + ": " + e.what();
        return nullptr;
    }
    return def;
}

}  // namespace

// Returns the first exact match or -1. parseModelInto also calls this on a model still being
// filled, to catch duplicate names.
int ModelDef::clipIndex(std::string_view clip) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == clip) return int(i);
    return -1;
}

int LayerDef::stateIndex(std::string_view state) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == state) return int(i);
    return -1;
}

int ControllerDef::parameterIndex(std::string_view parameter) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameter) return int(i);
    return -1;
}

std::shared_ptr<ModelDef> parseModel(const nlohmann::json& j, std::string_view name, std::string_view fileLabel,
                                     std::string& error) {
    return parseWith<ModelDef>(parseModelInto, j, name, fileLabel, error);
}

std::shared_ptr<ControllerDef> parseController(const nlohmann::json& j, std::string_view name,
                                               std::string_view fileLabel, std::string& error) {
    return parseWith<ControllerDef>(parseControllerInto, j, name, fileLabel, error);
}

// Sizes the pose and gives it the parts' resting places. Scale starts at 1 and not at part.scale,
// so a pose's scale is kept apart from the part's own.
void bindPose(const ModelDef& model, Pose& out) {
    out.resize(model.parts.size());
    for (std::size_t i = 0; i < model.parts.size(); ++i)
        out[i] = {model.parts[i].position, model.parts[i].rotation, vec3(1)};
}

// Overwrites just the properties that have tracks and leaves the rest of the pose alone. The pose
// must already have an entry for each part, as bindPose gives it.
void sampleClip(const ClipDef& clip, float time, Pose& pose) {
    float t = time;
    if (clip.loop) {
        // fmod keeps the sign of `time`, hence the correction: with a length of 2, a time of 5
        // gives 1 and -0.5 gives 1.5. A time of exactly 2 gives 0, so a looped clip shows its
        // start again there.
        t = std::fmod(time, clip.length);
        if (t < 0) t += clip.length;
    } else {
        t = std::clamp(time, 0.0f, clip.length);
    }
    for (const TrackDef& track : clip.tracks) {
        const auto& keys = track.keys;
        // First key at or after t; the keys of a clip are few, so a binary search is enough.
        auto it = std::lower_bound(keys.begin(), keys.end(), t, [](const KeyDef& k, float v) { return k.time < v; });
        const KeyDef* a;
        const KeyDef* b;
        // Outside the keys both pointers meet on the nearest one, so its value is held. A looping
        // clip therefore does not blend from its last key back to its first.
        if (it == keys.begin()) a = b = &keys.front();
        else if (it == keys.end()) a = b = &keys.back();
        else {
            b = &*it;
            a = &*(it - 1);
        }
        // Between two keys a->time < t <= b->time, so the span is 0 only when a and b are the same
        // key. For keys at 1 and 3 and t = 1.5, w is 0.25.
        float span = b->time - a->time;
        float w = span > 0 ? (t - a->time) / span : 0.0f;
        PartPose& p = pose[std::size_t(track.part)];
        switch (track.property) {
            case TrackProperty::Position: p.position = glm::mix(a->value, b->value, w); break;
            case TrackProperty::Scale: p.scale = glm::mix(a->value, b->value, w); break;
            case TrackProperty::Rotation: p.rotation = glm::slerp(a->rotation, b->rotation, w); break;
        }
    }
}

// Weight 0 gives a and weight 1 gives b. The loop runs over a's parts, so b must have at least as
// many.
void blendPoses(const Pose& a, const Pose& b, float weight, Pose& out) {
    out.resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        quat rb = b[i].rotation;
        // q and -q are the same rotation; flipping one when the dot product is negative makes the
        // blend take the shorter arc.
        if (glm::dot(a[i].rotation, rb) < 0) rb = -rb;
        out[i].position = glm::mix(a[i].position, b[i].position, weight);
        out[i].rotation = glm::normalize(glm::slerp(a[i].rotation, rb, weight));
        out[i].scale = glm::mix(a[i].scale, b[i].scale, weight);
    }
}

}  // namespace ws
