/*
 * Looks up registered component types, and the fields and operations within them, by name; a
 * missing name gives null.
 */
#include "platform/core/registry.h"

namespace toni {

const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(const std::string& n) const {
    for (auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

Registry& Registry::shared() {
    static Registry registry;
    return registry;
}

const TypeInfo* Registry::find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

// Compares exact classes in name order, so an unregistered subclass of a registered type gives
// null.
const TypeInfo* Registry::type_of(const Component& c) const {
    for (auto& [name, info] : types_)
        if (info.is_instance(c)) return &info;
    return nullptr;
}

} // namespace toni
