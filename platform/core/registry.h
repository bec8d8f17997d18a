#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

namespace toni {

// The value kinds a designer can set on a component in a scene file.
enum class FieldKind {
    boolean,
    integer,
    real,
    text,
    vec3,
    color,
    layer_mask,
    object_ref,     // Ref<SceneObject>: a scene object, or a template ({"template": name})
    component_ref,  // Ref<T>: the first T on the referenced object
    object_refs,    // std::vector<Ref<SceneObject>>
    component_refs, // std::vector<Ref<T>>
    texts,          // std::vector<std::string>
    reals,          // std::vector<float>
    integers,       // std::vector<int>
    vec3s,          // std::vector<Vec3>
};

// Type-erased access to a Ref<T> or std::vector<Ref<T>> member.
struct ComponentRefAccess {
    const char* type_name = "";
    Component* (*pick)(SceneObject&) = nullptr; // first component of the field's class
    size_t (*size)(void* member) = nullptr;
    void (*resize)(void* member, size_t n) = nullptr;
    Component* (*get)(void* member, size_t i) = nullptr;
    void (*set)(void* member, size_t i, Component* c) = nullptr;
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::function<void*(Component&)> address;
    // Sets the field of the first component (a fresh copy) from the second's.
    std::function<void(Component& to, const Component& from)> copy;
    ComponentRefAccess refs; // component_ref(s) only
    size_t min_count = 0;    // lists: the scene must give at least this many (nulls not allowed)
    bool required = false;   // references: the scene must set it
};

// What a button, toggle or animation event passes to an operation.
using OperationArg = std::variant<std::monostate, bool, int, float, std::string>;

struct OperationInfo {
    std::string name;
    std::function<void(Component&, const OperationArg&)> call;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> is_instance;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Members beyond the editor fields that a copy keeps (see TypeBuilder::carry).
    std::vector<std::function<void(Component& to, const Component& from)>> carried;
    // Checks a scene's set-up beyond single fields (child orders of referenced objects); an
    // empty result is fine, anything else refuses the scene with that message.
    std::vector<std::function<std::string(const Component&)>> checks;
    // Checks of what a component names outside the scene (files it loads): they need no scene
    // field, so they run in templates as well, when the file is loaded.
    std::vector<std::function<std::string(const Component&)>> file_checks;

    const FieldInfo* field(const std::string& n) const;
    const OperationInfo* operation(const std::string& n) const;
};

namespace detail {
template <class T>
struct RefTarget;
template <class T>
struct RefTarget<Ref<T>> {
    using type = T;
};
template <class M>
struct Kind;
template <>
struct Kind<bool> {
    static constexpr FieldKind value = FieldKind::boolean;
};
template <>
struct Kind<int> {
    static constexpr FieldKind value = FieldKind::integer;
};
template <>
struct Kind<float> {
    static constexpr FieldKind value = FieldKind::real;
};
template <>
struct Kind<std::string> {
    static constexpr FieldKind value = FieldKind::text;
};
template <>
struct Kind<Vec3> {
    static constexpr FieldKind value = FieldKind::vec3;
};
template <>
struct Kind<Color> {
    static constexpr FieldKind value = FieldKind::color;
};
template <>
struct Kind<LayerMask> {
    static constexpr FieldKind value = FieldKind::layer_mask;
};
template <>
struct Kind<Ref<SceneObject>> {
    static constexpr FieldKind value = FieldKind::object_ref;
};
template <>
struct Kind<std::vector<Ref<SceneObject>>> {
    static constexpr FieldKind value = FieldKind::object_refs;
};
template <>
struct Kind<std::vector<std::string>> {
    static constexpr FieldKind value = FieldKind::texts;
};
template <>
struct Kind<std::vector<float>> {
    static constexpr FieldKind value = FieldKind::reals;
};
template <>
struct Kind<std::vector<int>> {
    static constexpr FieldKind value = FieldKind::integers;
};
template <>
struct Kind<std::vector<Vec3>> {
    static constexpr FieldKind value = FieldKind::vec3s;
};
template <class T>
struct Kind<Ref<T>> {
    static constexpr FieldKind value = FieldKind::component_ref;
};
template <class T>
struct Kind<std::vector<Ref<T>>> {
    static constexpr FieldKind value = FieldKind::component_refs;
};

template <class T>
ComponentRefAccess single_ref_access(const char* type_name) {
    ComponentRefAccess a;
    a.type_name = type_name;
    a.pick = [](SceneObject& o) -> Component* { return o.get_component<T>(); };
    a.size = [](void*) -> size_t { return 1; };
    a.resize = [](void*, size_t) {};
    a.get = [](void* m, size_t) -> Component* { return static_cast<Ref<T>*>(m)->get(); };
    a.set = [](void* m, size_t, Component* c) {
        *static_cast<Ref<T>*>(m) = Ref<T>(dynamic_cast<T*>(c));
    };
    return a;
}
template <class T>
ComponentRefAccess list_ref_access(const char* type_name) {
    ComponentRefAccess a;
    a.type_name = type_name;
    a.pick = [](SceneObject& o) -> Component* { return o.get_component<T>(); };
    a.size = [](void* m) -> size_t { return static_cast<std::vector<Ref<T>>*>(m)->size(); };
    a.resize = [](void* m, size_t n) { static_cast<std::vector<Ref<T>>*>(m)->resize(n); };
    a.get = [](void* m, size_t i) -> Component* {
        return (*static_cast<std::vector<Ref<T>>*>(m))[i].get();
    };
    a.set = [](void* m, size_t i, Component* c) {
        (*static_cast<std::vector<Ref<T>>*>(m))[i] = Ref<T>(dynamic_cast<T*>(c));
    };
    return a;
}
} // namespace detail

// Declares one component class's editor fields and button-bound operations.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M>
    TypeBuilder& field(const char* name, M T::*member, size_t min_count = 0) {
        FieldInfo f;
        f.name = name;
        f.kind = detail::Kind<M>::value;
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        f.copy = [member](Component& to, const Component& from) {
            static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
        };
        f.min_count = min_count;
        if constexpr (detail::Kind<M>::value == FieldKind::component_ref)
            f.refs = detail::single_ref_access<typename detail::RefTarget<M>::type>(name);
        if constexpr (detail::Kind<M>::value == FieldKind::component_refs)
            f.refs =
                detail::list_ref_access<typename detail::RefTarget<typename M::value_type>::type>(
                    name);
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // The last declared reference field must be set by the scene.
    TypeBuilder& required() {
        info_.fields.back().required = true;
        return *this;
    }

    // A member that is no editor field but that a copy keeps: state the object was given before
    // it was copied (a resolved controller or clip, a body's velocity).
    template <class M>
    TypeBuilder& carry(M T::*member) {
        info_.carried.push_back([member](Component& to, const Component& from) {
            static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
        });
        return *this;
    }
    // The same, for state that must be read through the original (a live body's velocity).
    TypeBuilder& carry(void (*copy)(T& to, const T& from)) {
        info_.carried.push_back([copy](Component& to, const Component& from) {
            copy(static_cast<T&>(to), static_cast<const T&>(from));
        });
        return *this;
    }

    // A check run once the scene's fields are all set (see TypeInfo::checks).
    TypeBuilder& check(std::function<std::string(const T&)> fn) {
        info_.checks.push_back(
            [fn = std::move(fn)](const Component& c) { return fn(static_cast<const T&>(c)); });
        return *this;
    }

    // A check run when a scene or template file is loaded (see TypeInfo::file_checks).
    TypeBuilder& file_check(std::function<std::string(const T&)> fn) {
        info_.file_checks.push_back(
            [fn = std::move(fn)](const Component& c) { return fn(static_cast<const T&>(c)); });
        return *this;
    }

    TypeBuilder& operation(const char* name, void (T::*method)()) {
        info_.operations.push_back({name, [method](Component& c, const OperationArg&) {
                                        (static_cast<T&>(c).*method)();
                                    }});
        return *this;
    }
    template <class A>
    TypeBuilder& operation(const char* name, void (T::*method)(A)) {
        using Arg = std::decay_t<A>;
        info_.operations.push_back({name, [method](Component& c, const OperationArg& arg) {
                                        Arg value{};
                                        if (auto* v = std::get_if<Arg>(&arg)) value = *v;
                                        (static_cast<T&>(c).*method)(value);
                                    }});
        return *this;
    }

private:
    TypeInfo& info_;
};

// Every component class a scene file can name.
class Registry {
public:
    static Registry& shared();

    // T must be default-constructible; T::declare(TypeBuilder<T>&) lists its fields when it has
    // one. A copy of a T (instantiate, templates placed in a scene) is a fresh T given the
    // declared fields and carried members of the original, nothing else.
    template <class T>
    void add(const std::string& name) {
        if (types_.count(name)) return;
        TypeInfo info;
        info.name = name;
        info.create = []() -> std::unique_ptr<Component> {
            auto c = std::make_unique<T>();
            c->frame_hooks_ = frame_hooks_of<T>();
            return c;
        };
        info.is_instance = [](const Component& c) { return typeid(c) == typeid(T); };
        TypeBuilder<T> builder(info);
        if constexpr (requires { T::declare(builder); }) T::declare(builder);
        types_.emplace(name, std::move(info));
    }

    const TypeInfo* find(const std::string& name) const;
    // The registered type of a component instance (its exact class).
    const TypeInfo* type_of(const Component& c) const;

private:
    std::map<std::string, TypeInfo> types_;
};

} // namespace toni
