#include "platform/core/scene_file.h"

#include "platform/core/assets.h"
#include "platform/core/behaviour.h"
#include "platform/core/copy.h"
#include "platform/core/json_fault.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace toni {

using nlohmann::json;

namespace {

std::string line_and_column(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

json read_json(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneError(path + ": cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    try {
        return json::parse(text);
    } catch (const json::exception&) {
        const JsonFault fault = find_json_fault(text);
        throw SceneError(path + ": not valid JSON at " +
                         line_and_column(text, fault.byte > 0 ? fault.byte - 1 : 0) + " (" +
                         fault.what + ")");
    }
}

} // namespace

// Builds objects from scene and template files in two passes: first every object and
// component, then the fields, so that references may point anywhere in the file.
class SceneFileLoader {
public:
    SceneFileLoader(World& world, std::string file, bool for_template)
        : world_(world), file_(std::move(file)), for_template_(for_template) {}

    // Every object built, owned here until the caller takes them.
    std::vector<std::unique_ptr<SceneObject>> owned;
    std::vector<SceneObject*> roots;

    void build_roots(const json& objects) {
        if (!objects.is_array()) fail("", "'objects' must be an array");
        for (size_t i = 0; i < objects.size(); ++i)
            roots.push_back(&build(objects[i], nullptr, "objects[" + std::to_string(i) + "]"));
    }

    SceneObject& build_template_root(const json& object) {
        return build(object, nullptr, "template");
    }

    void apply_fields() {
        for (auto& p : pending_) set_fields(p);
        // Checks look at other objects' fields and children: only once everything is set. A
        // template's scene fields are set where it is placed, so its checks run there, on the
        // placed copy's override.
        if (!for_template_)
            for (auto& p : pending_) run_checks(p);
    }

private:
    struct PendingComponent {
        Component* component;
        const TypeInfo* type;
        const json* spec;
        SceneObject* object;
        SceneObject* scope_root; // where relative references resolve (a template's root)
        std::string where;
    };

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw SceneError(file_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    static std::string describe(const SceneObject& o) {
        std::string path = o.name();
        for (const SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
        return "object '" + path + "'";
    }

    // References in a template resolve from its root; in a scene, from the scene's roots.
    SceneObject* scope() const { return for_template_ ? template_root_ : nullptr; }

    SceneObject& make(std::string name, SceneObject* parent) {
        owned.push_back(std::make_unique<SceneObject>(world_, std::move(name)));
        SceneObject& o = *owned.back();
        if (for_template_ && !template_root_) template_root_ = &o;
        o.is_template_ = for_template_;
        if (parent) {
            o.parent_ = parent;
            parent->children_.push_back(&o);
        }
        return o;
    }

    static Vec3 read_vec3(const json& v, const std::function<void(const std::string&)>& bad) {
        if (!v.is_array() || v.size() != 3 ||
            !std::all_of(v.begin(), v.end(), [](auto& x) { return x.is_number(); }))
            bad("expected [x, y, z]");
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    }

    int read_layer(const json& v, const std::string& where) const {
        if (v.is_number_integer()) {
            const int l = v.get<int>();
            if (l < 0 || l >= k_layer_count)
                fail(where, "layer " + std::to_string(l) + " is not 0..31");
            return l;
        }
        if (v.is_string()) {
            const int l = LayerTable::shared().index_of(v.get<std::string>());
            if (l < 0) fail(where, "no layer named '" + v.get<std::string>() + "'");
            return l;
        }
        fail(where, "a layer is a name or a number");
    }

    void read_transform(SceneObject& o, const json& spec, const std::string& where) {
        auto bad = [&](const std::string& field) {
            return [this, where, field](const std::string& what) {
                fail(where, "field '" + field + "': " + what);
            };
        };
        if (spec.contains("position"))
            o.local_position_ = read_vec3(spec["position"], bad("position"));
        if (spec.contains("rotation"))
            o.local_rotation_ = euler(read_vec3(spec["rotation"], bad("rotation")));
        if (spec.contains("scale")) o.local_scale_ = read_vec3(spec["scale"], bad("scale"));
    }

    SceneObject& build(const json& spec, SceneObject* parent, std::string where) {
        if (!spec.is_object()) fail(where, "an object must be a JSON object");
        if (spec.contains("template")) return place_template(spec, parent, where);
        if (!spec.contains("name") || !spec["name"].is_string())
            fail(where, "every object needs a \"name\" string");
        SceneObject& o = make(spec["name"].get<std::string>(), parent);
        where = describe(o);
        static const char* known[] = {"name",     "tag",   "layer",      "active",  "position",
                                      "rotation", "scale", "components", "children"};
        for (auto& [key, value] : spec.items())
            if (std::find(std::begin(known), std::end(known), key) == std::end(known))
                fail(where, "unknown property '" + key + "'");
        if (spec.contains("tag")) {
            if (!spec["tag"].is_string()) fail(where, "field 'tag': expected a string");
            o.tag_ = spec["tag"].get<std::string>();
        }
        if (spec.contains("layer")) o.layer_ = read_layer(spec["layer"], where + ": field 'layer'");
        if (spec.contains("active")) {
            if (!spec["active"].is_boolean()) fail(where, "field 'active': expected true or false");
            o.active_self_ = spec["active"].get<bool>();
        }
        read_transform(o, spec, where);
        if (spec.contains("components")) {
            const json& list = spec["components"];
            if (!list.is_array()) fail(where, "'components' must be an array");
            for (const json& c : list) add_component(o, c, where);
        }
        if (spec.contains("children")) {
            const json& list = spec["children"];
            if (!list.is_array()) fail(where, "'children' must be an array");
            for (size_t i = 0; i < list.size(); ++i)
                build(list[i], &o, where + ": children[" + std::to_string(i) + "]");
        }
        return o;
    }

    void add_component(SceneObject& o, const json& c, const std::string& where) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            fail(where, "every component needs a \"type\" string");
        const std::string type_name = c["type"].get<std::string>();
        const TypeInfo* type = Registry::shared().find(type_name);
        if (!type) fail(where, "unknown component type '" + type_name + "'");
        auto component = type->create();
        Component* raw = component.get();
        raw->object_ = &o;
        if (auto* b = dynamic_cast<Behaviour*>(raw)) o.behaviours_.push_back(b);
        o.components_.push_back(std::move(component));
        pending_.push_back({raw, type, &c, &o, scope(), where + ": component '" + type_name + "'"});
    }

    // A copy of a template placed in this file, with its own name, pose and field values.
    SceneObject& place_template(const json& spec, SceneObject* parent, const std::string& where) {
        if (!spec["template"].is_string()) fail(where, "'template' must name a template");
        const std::string name = spec["template"].get<std::string>();
        SceneObject* proto = nullptr;
        try {
            proto = &world_.templates().get(name);
        } catch (const SceneError& e) {
            fail(where, std::string("template '") + name + "': " + e.what());
        }
        SceneObject& copy = copy_hierarchy(
            *proto, parent,
            [this](const std::string& n, SceneObject* p) -> SceneObject& { return make(n, p); });
        const std::string at = describe(copy);
        static const char* known[] = {"template", "name",     "tag",   "layer",    "active",
                                      "position", "rotation", "scale", "overrides"};
        for (auto& [key, value] : spec.items())
            if (std::find(std::begin(known), std::end(known), key) == std::end(known))
                fail(where, "unknown property '" + key + "'");
        if (spec.contains("name")) {
            if (!spec["name"].is_string()) fail(at, "field 'name': expected a string");
            copy.name_ = spec["name"].get<std::string>();
        }
        if (spec.contains("tag")) {
            if (!spec["tag"].is_string()) fail(at, "field 'tag': expected a string");
            copy.tag_ = spec["tag"].get<std::string>();
        }
        if (spec.contains("layer")) copy.layer_ = read_layer(spec["layer"], at);
        if (spec.contains("active")) {
            if (!spec["active"].is_boolean()) fail(at, "field 'active': expected true or false");
            copy.active_self_ = spec["active"].get<bool>();
        }
        read_transform(copy, spec, at);
        if (spec.contains("overrides")) {
            const json& list = spec["overrides"];
            if (!list.is_array()) fail(describe(copy), "'overrides' must be an array");
            for (const json& ov : list) {
                if (!ov.is_object() || !ov.contains("type") || !ov["type"].is_string())
                    fail(describe(copy), "an override needs a \"type\" string");
                if (ov.contains("path") && !ov["path"].is_string())
                    fail(describe(copy), "an override's \"path\" is a string");
                SceneObject* target = &copy;
                if (ov.contains("path")) target = copy.find_child(ov["path"].get<std::string>());
                if (!target)
                    fail(describe(copy),
                         "override path '" + ov["path"].get<std::string>() + "' not found");
                const std::string type_name = ov["type"].get<std::string>();
                const TypeInfo* type = Registry::shared().find(type_name);
                if (!type) fail(describe(*target), "unknown component type '" + type_name + "'");
                Component* found = nullptr;
                for (auto& c : target->components_)
                    if (type->is_instance(*c)) {
                        found = c.get();
                        break;
                    }
                if (!found)
                    fail(describe(*target), "has no component '" + type_name + "' to override");
                // Overridden references resolve in this file, not in the placed template.
                pending_.push_back({found, type, &ov, target, scope(),
                                    describe(*target) + ": override '" + type_name + "'"});
            }
        }
        return copy;
    }

    // ---- references

    SceneObject* resolve_path(const std::string& path, SceneObject* scope) const {
        if (scope) return path == "." ? scope : scope->find_child(path);
        // In a scene: a path from a root object.
        const size_t slash = path.find('/');
        const std::string head = path.substr(0, slash);
        for (SceneObject* r : roots_so_far())
            if (r->name_ == head) {
                if (slash == std::string::npos) return r;
                if (SceneObject* found = r->find_child(path.substr(slash + 1))) return found;
            }
        return nullptr;
    }

    std::vector<SceneObject*> roots_so_far() const {
        std::vector<SceneObject*> out;
        for (auto& o : owned)
            if (!o->parent_) out.push_back(o.get());
        return out;
    }

    SceneObject* read_object_ref(const json& v, const PendingComponent& p,
                                 const std::string& where) {
        if (v.is_null()) return nullptr;
        if (v.is_object() && v.contains("template") && v["template"].is_string()) {
            try {
                return &world_.templates().get(v["template"].get<std::string>());
            } catch (const SceneError& e) {
                fail(where, e.what());
            }
        }
        if (!v.is_string())
            fail(where, "a reference is an object path, {\"template\": name} or null");
        SceneObject* o = resolve_path(v.get<std::string>(), p.scope_root);
        if (!o) fail(where, "no object '" + v.get<std::string>() + "'");
        return o;
    }

    void set_fields(const PendingComponent& p) {
        const json& spec = *p.spec;
        for (auto& [key, value] : spec.items()) {
            if (key == "type" || key == "path") continue;
            if (key == "enabled") {
                if (!value.is_boolean()) fail(p.where, "field 'enabled': expected true or false");
                p.component->enabled_ = value.get<bool>();
                continue;
            }
            const FieldInfo* f = p.type->field(key);
            if (!f) fail(p.where, "unknown field '" + key + "'");
            set_field(p, *f, value, p.where + ": field '" + key + "'");
        }
        for (const FieldInfo& f : p.type->fields) check_field(p, f);
    }

    void run_checks(const PendingComponent& p) const {
        for (auto& check : p.type->checks)
            if (std::string problem = check(*p.component); !problem.empty()) fail(p.where, problem);
    }

    void check_field(const PendingComponent& p, const FieldInfo& f) {
        void* m = f.address(*p.component);
        const std::string where = p.where + ": field '" + f.name + "'";
        size_t count = 0;
        bool has_null = false;
        switch (f.kind) {
        case FieldKind::object_refs: {
            auto& v = *static_cast<std::vector<Ref<SceneObject>>*>(m);
            count = v.size();
            has_null = std::any_of(v.begin(), v.end(), [](auto& r) { return !r; });
            break;
        }
        case FieldKind::component_refs:
            count = f.refs.size(m);
            for (size_t i = 0; i < count; ++i) has_null |= f.refs.get(m, i) == nullptr;
            break;
        case FieldKind::texts:
            count = static_cast<std::vector<std::string>*>(m)->size();
            break;
        case FieldKind::reals:
            count = static_cast<std::vector<float>*>(m)->size();
            break;
        case FieldKind::integers:
            count = static_cast<std::vector<int>*>(m)->size();
            break;
        case FieldKind::vec3s:
            count = static_cast<std::vector<Vec3>*>(m)->size();
            break;
        case FieldKind::object_ref:
            if (f.required && !for_template_ && !*static_cast<Ref<SceneObject>*>(m))
                fail(where, "must be set");
            return;
        case FieldKind::component_ref:
            if (f.required && !for_template_ && !f.refs.get(m, 0)) fail(where, "must be set");
            return;
        default:
            return;
        }
        if (count < f.min_count)
            fail(where, "needs at least " + std::to_string(f.min_count) + " entries, has " +
                            std::to_string(count));
        if (f.min_count > 0 && has_null) fail(where, "has an empty entry");
    }

    Component* read_component_ref(const json& v, const PendingComponent& p, const FieldInfo& f,
                                  const std::string& where) {
        SceneObject* o = read_object_ref(v, p, where);
        if (!o) return nullptr;
        Component* c = f.refs.pick(*o);
        if (!c) fail(where, "object '" + o->name() + "' has no component of the field's type");
        return c;
    }

    void set_field(const PendingComponent& p, const FieldInfo& f, const json& v,
                   const std::string& where) {
        void* m = f.address(*p.component);
        auto bad = [&](const std::string& what) { fail(where, what); };
        auto need_array = [&] {
            if (!v.is_array()) bad("expected an array");
        };
        switch (f.kind) {
        case FieldKind::boolean:
            if (!v.is_boolean()) bad("expected true or false");
            *static_cast<bool*>(m) = v.get<bool>();
            break;
        case FieldKind::integer:
            if (!v.is_number_integer()) bad("expected an integer");
            *static_cast<int*>(m) = v.get<int>();
            break;
        case FieldKind::real:
            if (!v.is_number()) bad("expected a number");
            *static_cast<float*>(m) = v.get<float>();
            break;
        case FieldKind::text:
            if (!v.is_string()) bad("expected a string");
            *static_cast<std::string*>(m) = v.get<std::string>();
            break;
        case FieldKind::vec3:
            *static_cast<Vec3*>(m) = read_vec3(v, bad);
            break;
        case FieldKind::color: {
            if (!v.is_array() || (v.size() != 3 && v.size() != 4))
                bad("expected [r, g, b] or [r, g, b, a]");
            for (auto& x : v)
                if (!x.is_number()) bad("expected numbers");
            *static_cast<Color*>(m) = Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                                            v.size() == 4 ? v[3].get<float>() : 1.0f);
            break;
        }
        case FieldKind::layer_mask: {
            LayerMask mask;
            if (v.is_number_unsigned() || v.is_number_integer()) {
                mask.bits = static_cast<uint32_t>(v.get<int64_t>());
            } else {
                need_array();
                for (auto& l : v) mask.bits |= 1u << read_layer(l, where);
            }
            *static_cast<LayerMask*>(m) = mask;
            break;
        }
        case FieldKind::object_ref:
            *static_cast<Ref<SceneObject>*>(m) = Ref<SceneObject>(read_object_ref(v, p, where));
            break;
        case FieldKind::component_ref:
            f.refs.set(m, 0, read_component_ref(v, p, f, where));
            break;
        case FieldKind::object_refs: {
            need_array();
            auto& out = *static_cast<std::vector<Ref<SceneObject>>*>(m);
            out.clear();
            for (size_t i = 0; i < v.size(); ++i)
                out.emplace_back(read_object_ref(v[i], p, where + "[" + std::to_string(i) + "]"));
            break;
        }
        case FieldKind::component_refs: {
            need_array();
            f.refs.resize(m, v.size());
            for (size_t i = 0; i < v.size(); ++i)
                f.refs.set(m, i,
                           read_component_ref(v[i], p, f, where + "[" + std::to_string(i) + "]"));
            break;
        }
        case FieldKind::texts: {
            need_array();
            auto& out = *static_cast<std::vector<std::string>*>(m);
            out.clear();
            for (auto& x : v) {
                if (!x.is_string()) bad("expected strings");
                out.push_back(x.get<std::string>());
            }
            break;
        }
        case FieldKind::reals: {
            need_array();
            auto& out = *static_cast<std::vector<float>*>(m);
            out.clear();
            for (auto& x : v) {
                if (!x.is_number()) bad("expected numbers");
                out.push_back(x.get<float>());
            }
            break;
        }
        case FieldKind::integers: {
            need_array();
            auto& out = *static_cast<std::vector<int>*>(m);
            out.clear();
            for (auto& x : v) {
                if (!x.is_number_integer()) bad("expected integers");
                out.push_back(x.get<int>());
            }
            break;
        }
        case FieldKind::vec3s: {
            need_array();
            auto& out = *static_cast<std::vector<Vec3>*>(m);
            out.clear();
            for (auto& x : v) out.push_back(read_vec3(x, bad));
            break;
        }
        }
    }

    World& world_;
    std::string file_;
    bool for_template_;
    std::vector<PendingComponent> pending_;
    SceneObject* template_root_ = nullptr;
};

// ---- templates

TemplateLibrary::~TemplateLibrary() = default;

void TemplateLibrary::clear() {
    roots_.clear();
    objects_.clear();
}

SceneObject& TemplateLibrary::get(const std::string& name) {
    if (auto it = roots_.find(name); it != roots_.end()) return *it->second;
    const bool safe = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    const std::string path = asset_path("templates/" + name + ".json");
    if (!safe) throw SceneError("template name '" + name + "' is not a plain name");
    if (std::find(loading_.begin(), loading_.end(), name) != loading_.end())
        throw SceneError(path + ": the template contains itself");
    loading_.push_back(name);
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{loading_};

    const json doc = read_json(path);
    SceneFileLoader loader(world_, path, true);
    if (!doc.is_object()) throw SceneError(path + ": a template is one object");
    SceneObject& root = loader.build_template_root(doc);
    loader.apply_fields();
    for (auto& o : loader.owned) objects_.push_back(std::move(o));
    roots_[name] = &root;
    return root;
}

// ---- build table

BuildTable BuildTable::load(const std::string& path) {
    const json doc = read_json(path);
    BuildTable table;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_object())
        throw SceneError(path + ": expected {\"scenes\": {name or index: file}}");
    for (auto& [key, value] : doc["scenes"].items()) {
        if (!value.is_string()) throw SceneError(path + ": scene '" + key + "' must name a file");
        table.files[key] = value.get<std::string>();
    }
    return table;
}

const BuildTable& BuildTable::shared() {
    // Read again when the assets folder changes (tests switch to their fixtures).
    static BuildTable table;
    static std::string loaded_from;
    if (loaded_from != assets_dir()) {
        table = load(asset_path("build_table.json"));
        loaded_from = assets_dir();
    }
    return table;
}

std::string BuildTable::file_for(std::string_view name_or_index) const {
    auto it = files.find(std::string(name_or_index));
    return it == files.end() ? std::string{} : asset_path("scenes/" + it->second);
}

std::vector<std::string> BuildTable::entries() const {
    std::vector<std::string> out;
    for (auto& [k, v] : files) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

// ---- scenes

std::vector<SceneObject*> build_scene_file(World& world, const std::string& path) {
    const json doc = read_json(path);
    if (!doc.is_object() || !doc.contains("objects"))
        throw SceneError(path + ": a scene is {\"objects\": [...]}");
    SceneFileLoader loader(world, path, false);
    loader.build_roots(doc["objects"]);
    loader.apply_fields();
    std::vector<SceneObject*> roots = loader.roots;
    for (auto& o : loader.owned) world.take_object(std::move(o));
    return roots;
}

} // namespace toni
