/*
 * Duplicates a scene object tree in two passes that share one map from each original to its copy.
 * The first pass builds objects and components parent first and fills the map; the second walks
 * the finished copy and redirects its reference fields. The passes can't be merged, because a
 * field may refer to a sibling or child that has no copy yet.
 */
#include "platform/core/copy.h"

#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

#include <unordered_map>

namespace toni {

using Mapping = std::unordered_map<const Object*, Object*>;

class HierarchyCopier {
public:
    explicit HierarchyCopier(const MakeObject& make) : make_(make) {}

    SceneObject& copy(const SceneObject& source, SceneObject* parent) {
        SceneObject& out = make_(source.name_, parent);
        out.tag_ = source.tag_;
        out.layer_ = source.layer_;
        out.active_self_ = source.active_self_;
        out.local_position_ = source.local_position_;
        out.local_rotation_ = source.local_rotation_;
        out.local_scale_ = source.local_scale_;
        mapping_[&source] = &out;
        for (auto& c : source.components_) {
            const TypeInfo* type = Registry::shared().type_of(*c);
            if (!type) {
                // The rest of the object is still copied. The skipped component gets no map entry,
                // so references to it keep pointing at the original.
                log_error("copy of '" + source.name_ +
                          "' leaves out a component of an unregistered type");
                continue;
            }
            std::unique_ptr<Component> clone = type->create();
            clone->enabled_ = c->enabled_;
            for (const FieldInfo& f : type->fields) f.copy(*clone, *c);
            for (const auto& carry : type->carried) carry(*clone, *c);
            mapping_[c.get()] = clone.get();
            clone->object_ = &out;
            // The raw pointer is taken before the move below empties clone; the component itself
            // stays at the same address, owned by components_.
            if (auto* b = dynamic_cast<Behaviour*>(clone.get())) out.behaviours_.push_back(b);
            out.components_.push_back(std::move(clone));
        }
        for (auto* child : source.children_) copy(*child, &out);
        return out;
    }

    // Must be given the copy: it writes into the fields it visits, which at this point still hold
    // the original's references.
    void remap(SceneObject& object) const {
        for (auto& c : object.components_) {
            const TypeInfo* type = Registry::shared().type_of(*c);
            if (!type) continue;
            for (const FieldInfo& f : type->fields) remap_field(f, f.address(*c));
        }
        for (auto* child : object.children_) remap(*child);
    }

private:
    template <class T>
    T* mapped(T* original) const {
        // Null and targets outside the copied tree are not in the map and come back unchanged, so
        // a copy may share outside objects with its original.
        auto it = mapping_.find(original);
        return it == mapping_.end() ? original : static_cast<T*>(it->second);
    }

    void remap_field(const FieldInfo& f, void* m) const {
        switch (f.kind) {
        case FieldKind::object_ref: {
            auto& ref = *static_cast<Ref<SceneObject>*>(m);
            ref = Ref<SceneObject>(mapped(ref.get()));
            break;
        }
        case FieldKind::object_refs:
            for (auto& ref : *static_cast<std::vector<Ref<SceneObject>>*>(m))
                ref = Ref<SceneObject>(mapped(ref.get()));
            break;
        case FieldKind::component_ref:
        case FieldKind::component_refs:
            for (size_t i = 0, n = f.refs.size(m); i < n; ++i)
                f.refs.set(m, i, mapped(f.refs.get(m, i)));
            break;
        // Other field kinds hold nothing to redirect; the first pass already copied their values.
        default:
            break;
        }
    }

    // Held by reference, so the callable must outlive the copier, as it does within
    // copy_hierarchy.
    const MakeObject& make_;
    Mapping mapping_;
};

SceneObject& copy_hierarchy(const SceneObject& original, SceneObject* parent,
                            const MakeObject& make) {
    HierarchyCopier copier(make);
    SceneObject& root = copier.copy(original, parent);
    copier.remap(root);
    return root;
}

} // namespace toni
