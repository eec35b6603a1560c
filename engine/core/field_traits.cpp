/*
 * Turns JSON values into the typed values that settable fields hold, and the plain text of a
 * command into JSON of the same kind. Readers throw FieldError with a shortened copy of the
 * offending value, so a caller such as the array reader in the header can prefix its own context.
 * References resolve in two steps: a path becomes an object through the context's callback, then a
 * component is picked from that object by type. When a tree is copied, component references are
 * moved across by position instead.
 */
#include "engine/core/field_traits.h"

#include <cctype>
#include <charconv>
#include <cxxabi.h>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/core/component.h"

namespace ws {

// Counts bytes: a dump of 49 or more keeps its first 45 and gains "...", so the result never
// exceeds 48.
std::string describeJson(const nlohmann::json& v) {
    std::string s = v.dump();
    constexpr std::size_t kMax = 48;
    if (s.size() > kMax) s = s.substr(0, kMax - 3) + "...";
    return s;
}

float jsonFloat(const nlohmann::json& v, const char* what) {
    if (!v.is_number()) throw FieldError(std::string("expected ") + what + ", got " + describeJson(v));
    double d = v.get<double>();
    // Tested while still a double, since narrowing an out-of-range value is undefined. The negated
    // form also rejects NaN, for which every ordered comparison is false.
    if (!(std::fabs(d) <= double(std::numeric_limits<float>::max())))
        throw FieldError("number out of range for a float: " + describeJson(v));
    return float(d);
}

std::string componentTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter. On failure the
    // raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop namespaces: content knows classes by their short names.
    if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
    return name;
}

GameObject* resolveObjectPath(const nlohmann::json& v, FieldContext& ctx) {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) throw FieldError("expected an object path or null, got " + describeJson(v));
    auto path = v.get<std::string>();
    // A context without a resolver counts as finding nothing, so any path then throws; only JSON
    // null gives an empty reference.
    GameObject* o = ctx.resolve ? ctx.resolve(path) : nullptr;
    if (!o) throw FieldError("no object '" + path + "'");
    return o;
}

std::string objectPathOf(const GameObject* object) { return object ? object->path() : "none"; }

Component* findComponentOf(const GameObject& object, const std::type_info& type, bool (*isA)(const Component*)) {
    // The exact class first, so that a field typed by a base prefers the precise match.
    for (auto& c : object.components())
        if (typeid(*c) == type) return c.get();
    // No exact match, so the first component in order that derives from the type is taken.
    for (auto& c : object.components())
        if (isA(c.get())) return c.get();
    return nullptr;
}

Component* remapComponent(Component& component, const RemapFn& fn) {
    GameObject& owner = component.object();
    GameObject* copy = fn(&owner);
    if (!copy || copy == &owner) return &component;
    // The component at the same place on the copy: copies are built component for component.
    auto& from = owner.components();
    // A component at index 2 maps to index 2 of the copy. Callers static_cast the result to the
    // field's type, so both lists must hold the same classes in the same order. If the copy's list
    // is too short, the original is returned.
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i].get() == &component && i < copy->components().size()) return copy->components()[i].get();
    return &component;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// `out` is assigned only after the whole value has parsed, so a refused colour leaves the field as
// it was.
void FieldTraits<Color>::read(Color& out, const nlohmann::json& v, FieldContext&) {
    const std::string expected = "expected a colour [r, g, b], [r, g, b, a] or \"#rrggbb(aa)\", got " + describeJson(v);
    if (v.is_array()) {
        if (v.size() != 3 && v.size() != 4) throw FieldError(expected);
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) throw FieldError(expected);
            c[i] = jsonFloat(v[i], "a colour [r, g, b]");
        }
        out = Color(c[0], c[1], c[2], c[3]);
        return;
    }
    if (v.is_string()) {
        auto s = v.get<std::string>();
        if (s.size() != 7 && s.size() != 9) throw FieldError(expected);
        if (s[0] != '#') throw FieldError(expected);
        float c[4] = {1, 1, 1, 1};
        // Pair i starts at character 1 + 2i, giving three pairs for length 7 and four for 9;
        // without the fourth, alpha stays 1. "#ff8000" becomes 1, 128/255, 0, 1.
        for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
            int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
            if (hi < 0 || lo < 0) throw FieldError(expected);
            c[i] = float(hi * 16 + lo) / 255.0f;
        }
        out = Color(c[0], c[1], c[2], c[3]);
        return;
    }
    throw FieldError(expected);
}

namespace {

// The casts matter because isspace is undefined for negative char values, which non-ASCII bytes
// can be.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A whole number stays an integer so that int fields take it; anything else numeric is a double.
bool parseNumber(std::string_view s, nlohmann::json& out) {
    if (s.empty()) return false;
    std::int64_t i = 0;
    auto [pi, ei] = std::from_chars(s.data(), s.data() + s.size(), i);
    // from_chars stops at the first character it cannot use, so the end pointer must reach the end
    // of the text. "3.5" stops at the point and goes on to the double attempt, as does an integer
    // too large for 64 bits.
    if (ei == std::errc() && pi == s.data() + s.size()) {
        out = i;
        return true;
    }
    double d = 0;
    auto [pd, ed] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ed == std::errc() && pd == s.data() + s.size()) {
        out = d;
        return true;
    }
    return false;
}

}  // namespace

nlohmann::json jsonFromText(std::string_view text) {
    std::string_view t = trim(text);
    if (t == "true") return true;
    if (t == "false") return false;
    if (t == "none") return nullptr;
    nlohmann::json number;
    if (parseNumber(t, number)) return number;
    if (t.find(',') != std::string_view::npos) {
        nlohmann::json items = nlohmann::json::array();
        std::string_view rest = t;
        while (true) {
            auto comma = rest.find(',');
            nlohmann::json item;
            // One item that is not a number, even an empty one as in "1,,2", makes the whole
            // trimmed text a string.
            if (!parseNumber(trim(rest.substr(0, comma)), item)) return std::string(t);
            items.push_back(item);
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
        return items;
    }
    return std::string(t);
}

}  // namespace ws
