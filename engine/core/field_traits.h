// How each kind of settable field is read from scene content, printed and copied.
// A subsystem with a field type of its own specialises FieldTraits for it.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/format.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace ws {

class Engine;
class GameObject;
class Component;

// A field value that content cannot supply: the message says what was expected.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What reading a field may need: turning an object path into an object.
struct FieldContext {
    Engine* engine = nullptr;
    // Resolves a path written in content; nullptr when nothing is there.
    std::function<GameObject*(std::string_view path)> resolve;
};

// Maps an object of a copied tree's original to its copy (or returns it unchanged).
using RemapFn = std::function<GameObject*(GameObject*)>;

std::string describeJson(const nlohmann::json& v);  // short form for error messages
// A JSON number as a finite float; throws FieldError ("expected <what>, got ...") for anything
// else, and for a number a float cannot hold (1e300 would become infinity).
float jsonFloat(const nlohmann::json& v, const char* what);
std::string componentTypeName(const std::type_info& type);  // "Text" for ws::Text
GameObject* resolveObjectPath(const nlohmann::json& v, FieldContext& ctx);  // null -> nullptr; throws when dangling
std::string objectPathOf(const GameObject* object);  // "none" for nullptr
Component* findComponentOf(const GameObject& object, const std::type_info& type, bool (*isA)(const Component*));
// The component at the same place on the object `fn` maps its owner to (itself when unmapped).
Component* remapComponent(Component& component, const RemapFn& fn);

template <class T, class Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<int> {
    static std::string typeName() { return "int"; }
    static void read(int& out, const nlohmann::json& v, FieldContext&) {
        if (!v.is_number()) throw FieldError("expected an integer, got " + describeJson(v));
        double d = v.get<double>();
        // Range first: converting a double beyond 64 bits to an integer is undefined.
        if (!(d >= INT32_MIN && d <= INT32_MAX)) throw FieldError("integer out of range: " + describeJson(v));
        if (d != static_cast<double>(static_cast<std::int64_t>(d))) throw FieldError("expected an integer, got " + describeJson(v));
        out = static_cast<int>(d);
    }
    static std::string print(int v) { return std::to_string(v); }
    static void remap(int&, const RemapFn&) {}
};

template <>
struct FieldTraits<float> {
    static std::string typeName() { return "float"; }
    static void read(float& out, const nlohmann::json& v, FieldContext&) {
        out = jsonFloat(v, "a number");
    }
    static std::string print(float v) { return formatFloat(v); }
    static void remap(float&, const RemapFn&) {}
};

template <>
struct FieldTraits<bool> {
    static std::string typeName() { return "bool"; }
    static void read(bool& out, const nlohmann::json& v, FieldContext&) {
        if (!v.is_boolean()) throw FieldError("expected true or false, got " + describeJson(v));
        out = v.get<bool>();
    }
    static std::string print(bool v) { return v ? "true" : "false"; }
    static void remap(bool&, const RemapFn&) {}
};

template <>
struct FieldTraits<std::string> {
    static std::string typeName() { return "text"; }
    static void read(std::string& out, const nlohmann::json& v, FieldContext&) {
        if (!v.is_string()) throw FieldError("expected a text, got " + describeJson(v));
        out = v.get<std::string>();
    }
    static std::string print(const std::string& v) { return v; }
    static void remap(std::string&, const RemapFn&) {}
};

template <int N>
inline void readFloats(float* out, const nlohmann::json& v, const char* what) {
    if (!v.is_array() || v.size() != N) throw FieldError(std::string("expected ") + what + ", got " + describeJson(v));
    for (int i = 0; i < N; ++i) {
        if (!v[i].is_number()) throw FieldError(std::string("expected ") + what + ", got " + describeJson(v));
        out[i] = jsonFloat(v[i], what);
    }
}

template <>
struct FieldTraits<vec2> {
    static std::string typeName() { return "vec2"; }
    static void read(vec2& out, const nlohmann::json& v, FieldContext&) { readFloats<2>(&out.x, v, "[x, y]"); }
    static std::string print(vec2 v) { return formatFloat(v.x) + "," + formatFloat(v.y); }
    static void remap(vec2&, const RemapFn&) {}
};

template <>
struct FieldTraits<vec3> {
    static std::string typeName() { return "vec3"; }
    static void read(vec3& out, const nlohmann::json& v, FieldContext&) { readFloats<3>(&out.x, v, "[x, y, z]"); }
    static std::string print(vec3 v) { return formatFloat(v.x) + "," + formatFloat(v.y) + "," + formatFloat(v.z); }
    static void remap(vec3&, const RemapFn&) {}
};

template <>
struct FieldTraits<vec4> {
    static std::string typeName() { return "vec4"; }
    static void read(vec4& out, const nlohmann::json& v, FieldContext&) { readFloats<4>(&out.x, v, "[x, y, z, w]"); }
    static std::string print(vec4 v) {
        return formatFloat(v.x) + "," + formatFloat(v.y) + "," + formatFloat(v.z) + "," + formatFloat(v.w);
    }
    static void remap(vec4&, const RemapFn&) {}
};

template <>
struct FieldTraits<Color> {
    static std::string typeName() { return "color"; }
    // [r, g, b], [r, g, b, a] on a 0..1 scale, or "#rrggbb" / "#rrggbbaa".
    static void read(Color& out, const nlohmann::json& v, FieldContext&);
    static std::string print(Color c) {
        return formatFloat(c.r) + "," + formatFloat(c.g) + "," + formatFloat(c.b) + "," + formatFloat(c.a);
    }
    static void remap(Color&, const RemapFn&) {}
};

template <>
struct FieldTraits<Ref<GameObject>> {
    static std::string typeName() { return "object"; }
    static void read(Ref<GameObject>& out, const nlohmann::json& v, FieldContext& ctx) { out = resolveObjectPath(v, ctx); }
    static std::string print(const Ref<GameObject>& r) { return objectPathOf(r.get()); }
    static void remap(Ref<GameObject>& r, const RemapFn& fn) {
        if (r) r = fn(r.get());
    }
};

// A reference to a component: content names the object, the field takes its component of T.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string typeName() { return "component " + componentTypeName(typeid(T)); }
    static void read(Ref<T>& out, const nlohmann::json& v, FieldContext& ctx) {
        GameObject* o = resolveObjectPath(v, ctx);
        if (!o) {
            out = nullptr;
            return;
        }
        auto* c = findComponentOf(*o, typeid(T), [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
        if (!c) throw FieldError("object '" + objectPathOf(o) + "' has no " + componentTypeName(typeid(T)));
        out = static_cast<T*>(c);
    }
    static std::string print(const Ref<T>& r) { return r ? objectPathOf(&ownerOf(*r)) : "none"; }
    static void remap(Ref<T>& r, const RemapFn& fn) {
        if (r) r = static_cast<T*>(remapComponent(*r.get(), fn));
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static std::string typeName() { return "array of " + FieldTraits<T>::typeName(); }
    static void read(std::vector<T>& out, const nlohmann::json& v, FieldContext& ctx) {
        if (!v.is_array()) throw FieldError("expected an array, got " + describeJson(v));
        std::vector<T> items(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            try {
                FieldTraits<T>::read(items[i], v[i], ctx);
            } catch (const FieldError& e) {
                throw FieldError("item " + std::to_string(i) + ": " + e.what());
            }
        }
        out = std::move(items);
    }
    static std::string print(const std::vector<T>& items) {
        std::string s = "[";
        for (std::size_t i = 0; i < items.size(); ++i) s += (i ? " " : "") + FieldTraits<T>::print(items[i]);
        return s + "]";
    }
    static void remap(std::vector<T>& items, const RemapFn& fn) {
        for (auto& item : items) FieldTraits<T>::remap(item, fn);
    }
};

// Builds a content value from the text of a command ("3", "true", "1,2,3", "HUD/Label").
nlohmann::json jsonFromText(std::string_view text);

}  // namespace ws
