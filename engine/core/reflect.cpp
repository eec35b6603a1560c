/*
 * Stores the registered component classes and finds them by name or C++ type. classes_ owns the
 * records; both maps hold raw pointers to them, which stay valid as the vector grows because each
 * record is its own heap allocation.
 */
#include "engine/core/reflect.h"

namespace ws {

const FieldInfo* ClassInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const HandlerInfo* ClassInfo::handler(std::string_view n) const {
    for (auto& h : handlers)
        if (h.name == n) return &h;
    return nullptr;
}

ClassInfo& Registry::insert(std::unique_ptr<ClassInfo> info) {
    if (auto it = byName_.find(info->name); it != byName_.end()) {
        // Registering the same class twice (two set-up paths) is harmless; two classes under one name is not.
        if (it->second->type == info->type) return *it->second;
        throw std::logic_error("two classes registered under the name '" + info->name + "'");
    }
    ClassInfo* raw = info.get();
    raw->index = classes_.size();
    classes_.push_back(std::move(info));
    byName_.emplace(raw->name, raw);
    // emplace() keeps an existing entry, so for a family sharing one C++ type the first member
    // registered stays the answer.
    byType_.emplace(raw->type, raw);
    return *raw;
}

const ClassInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const ClassInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

}  // namespace ws
