// Reflection: each component class says, in one static describe(), which fields a scene may
// set and which handlers a control may call. Families of per-level classes are one C++ class
// plus a table of members; each member is registered under its own name.
//
//   static void describe(Describe<Countdown>& d) {
//       d.field("startingTime", &Countdown::startingTime).field("label", &Countdown::label);
//       d.handler("Restart", &Countdown::restart);
//   }
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/field_traits.h"

namespace ws {

struct FieldInfo {
    std::string name;
    std::string typeName;  // "int", "float", "object", "component Text", "array of object", ...
    std::function<void(Component&, const nlohmann::json&, FieldContext&)> read;  // throws FieldError
    std::function<std::string(const Component&)> print;
    std::function<void(Component& to, const Component& from)> copy;
    std::function<void(Component&, const RemapFn&)> remap;  // re-point references into a copied tree
};

struct HandlerInfo {
    std::string name;
    bool takesFloat = false;
    std::function<void(Component&, float)> invoke;
};

struct ClassInfo {
    std::string name;
    std::string family;  // the family's stem, empty for a plain class
    std::type_index type = typeid(void);
    unsigned hooks = 0;
    std::function<std::unique_ptr<Component>()> create;
    // Brings a destroyed component of this class back to the state create() gives, keeping the
    // buffers it grew, so that an object whose components all have it is kept for the next copy
    // of its template (the effects a shot makes twice a second); none for most classes.
    void (*recycle)(Component&) = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;
    std::vector<std::string> sceneNames;  // scenes this class loads; checked against the catalogue
    std::size_t index = 0;                // its place in the registry, for per-class lists

    const FieldInfo* field(std::string_view n) const;
    const HandlerInfo* handler(std::string_view n) const;
};

template <class T>
class Describe {
public:
    explicit Describe(ClassInfo& info) : info_(info) {}

    template <class M>
    Describe& field(std::string name, M member) {
        using F = typename MemberType<M>::type;
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = FieldTraits<F>::typeName();
        f.read = [member](Component& c, const nlohmann::json& v, FieldContext& ctx) {
            FieldTraits<F>::read(static_cast<T&>(c).*member, v, ctx);
        };
        f.print = [member](const Component& c) { return FieldTraits<F>::print(static_cast<const T&>(c).*member); };
        f.copy = [member](Component& to, const Component& from) {
            static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
        };
        f.remap = [member](Component& c, const RemapFn& fn) { FieldTraits<F>::remap(static_cast<T&>(c).*member, fn); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class B>
    Describe& handler(std::string name, void (B::*fn)()) {
        info_.handlers.push_back({std::move(name), false, [fn](Component& c, float) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class B>
    Describe& handler(std::string name, void (B::*fn)(float)) {
        info_.handlers.push_back({std::move(name), true, [fn](Component& c, float v) { (static_cast<T&>(c).*fn)(v); }});
        return *this;
    }
    // One element of an array member, described under its own name (families whose members
    // have different subsets of like fields).
    template <class F, std::size_t N, class C>
    Describe& arrayItem(std::string name, std::array<F, N> C::*member, std::size_t index) {
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = FieldTraits<F>::typeName();
        f.read = [member, index](Component& c, const nlohmann::json& v, FieldContext& ctx) {
            FieldTraits<F>::read((static_cast<T&>(c).*member)[index], v, ctx);
        };
        f.print = [member, index](const Component& c) { return FieldTraits<F>::print((static_cast<const T&>(c).*member)[index]); };
        f.copy = [member, index](Component& to, const Component& from) {
            (static_cast<T&>(to).*member)[index] = (static_cast<const T&>(from).*member)[index];
        };
        f.remap = [member, index](Component& c, const RemapFn& fn) { FieldTraits<F>::remap((static_cast<T&>(c).*member)[index], fn); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A scene name the class loads, so that content checks can find names missing from the catalogue.
    Describe& loads(std::string_view sceneName) {
        info_.sceneNames.emplace_back(sceneName);
        return *this;
    }

private:
    template <class M>
    struct MemberType;
    template <class F, class C>
    struct MemberType<F C::*> {
        using type = F;
    };
    ClassInfo& info_;
};

class Registry {
public:
    // Registers T under `name`; T::describe(Describe<T>&) lists its fields and handlers.
    template <class T>
    ClassInfo& add(std::string name) {
        auto info = makeInfo<T>(std::move(name), {});
        info->create = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (requires(Describe<T>& d) { T::describe(d); }) {
            Describe<T> d(*info);
            T::describe(d);
        }
        return insert(std::move(info));
    }

    // Registers every row of a family table under the row's `name`. T is built from its row
    // (T(const Row&)); T::describe(Describe<T>&, const Row&) may describe per-member fields.
    template <class T, class Row>
    void addFamily(std::string_view stem, std::span<const Row> rows) {
        for (const Row& row : rows) {
            auto info = makeInfo<T>(std::string(row.name), std::string(stem));
            const Row* r = &row;
            info->create = [r] { return std::unique_ptr<Component>(new T(*r)); };
            Describe<T> d(*info);
            if constexpr (requires { T::describe(d, row); }) T::describe(d, row);
            else T::describe(d);
            insert(std::move(info));
        }
    }

    const ClassInfo* find(std::string_view name) const;
    // The first class registered for the C++ type T (for a family, its first member).
    const ClassInfo* find(std::type_index type) const;
    template <class T>
    const ClassInfo& of() const {
        auto* info = find(typeid(T));
        if (!info) throw std::logic_error(std::string("class not registered: ") + typeid(T).name());
        return *info;
    }
    const std::vector<std::unique_ptr<ClassInfo>>& all() const { return classes_; }

private:
    template <class T>
    std::unique_ptr<ClassInfo> makeInfo(std::string name, std::string family) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from ws::Component");
        auto info = std::make_unique<ClassInfo>();
        info->name = std::move(name);
        info->family = std::move(family);
        info->type = typeid(T);
        info->hooks = hooksOf<T>();
        return info;
    }
    ClassInfo& insert(std::unique_ptr<ClassInfo> info);

    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::unordered_map<std::string, ClassInfo*> byName_;
    std::unordered_map<std::type_index, ClassInfo*> byType_;
};

}  // namespace ws
