/*
 * Reads JSON scene and template files into trees of SceneObjects. build_scene_file and
 * TemplateLibrary::get each parse a document, build its objects through a SceneFileLoader, then
 * call apply_fields, which sets and checks the fields of the queued components. Placing or
 * referring to a template calls get, which uses a separate loader for each file it reads. Finished
 * objects pass from the loader to the world or the library; a SceneError before that leaves them
 * with the loader, which frees them. A separate build table maps scene names to files in the
 * scenes folder.
 */
#include "platform/core/scene_file.h"

#include "platform/core/assets.h"
#include "platform/core/behaviour.h"
#include "platform/core/copy.h"
#include "platform/core/json_fault.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <unordered_map>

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
    std::error_code error;
    // Opening a folder as a stream can succeed on some systems, so it is refused first. The
    // error_code overload makes a missing path answer false instead of throwing; the open below
    // then reports it.
    if (std::filesystem::is_directory(path, error))
        throw SceneError(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneError(path + ": cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    try {
        return json::parse(text);
    } catch (const json::exception&) {
        // The exception only signals the failure: the text is scanned again for the place and the
        // reason. fault.byte counts from 1, and 0 is taken as the start of the text.
        const JsonFault fault = find_json_fault(text);
        throw SceneError(path + ": not valid JSON at " +
                         line_and_column(text, fault.byte > 0 ? fault.byte - 1 : 0) + " (" +
                         fault.what + ")");
    }
}

} // namespace

// How deep objects may nest in one file, and templates within templates. Far past what a scene
// needs; a deeper file is refused before it costs time and memory.
constexpr int k_max_nesting = 256;
constexpr std::size_t k_max_template_chain = 16;

// Builds objects from scene and template files in two passes: first every object and
// component, then the fields, so that references may point anywhere in the file. Where things
// are in the file is made into text only for a message.
class SceneFileLoader {
public:
    // With for_template set, objects are flagged as templates, references start at the template's
    // root instead of the scene's roots, and required references and scene checks are skipped.
    SceneFileLoader(World& world, std::string file, bool for_template)
        : world_(world), file_(std::move(file)), for_template_(for_template) {}

    // Every object built, owned here until the caller takes them.
    std::vector<std::unique_ptr<SceneObject>> owned;
    std::vector<SceneObject*> roots;

    void build_roots(const json& objects) {
        if (!objects.is_array()) fail("", "'objects' must be an array");
        for (size_t i = 0; i < objects.size(); ++i)
            roots.push_back(&build(objects[i], nullptr, {nullptr, i, false}, 1));
    }

    SceneObject& build_template_root(const json& object) {
        return build(object, nullptr, {nullptr, 0, true}, 1);
    }

    void apply_fields() {
        // Entries run in queue order, so when two overrides set the same field the later one wins.
        // Loading a template on the way uses another loader with its own pending_, so this vector
        // does not grow under p.
        for (auto& p : pending_) set_fields(p);
        // Checks look at other objects' fields and children: only once everything is set. A
        // template's scene fields are set where it is placed, so its checks run there, on the
        // placed copy's override. File checks need nothing from the scene: they run everywhere.
        for (auto& p : pending_) {
            if (!for_template_) run_checks(p, p.type->checks);
            run_checks(p, p.type->file_checks);
        }
    }

private:
    struct PendingComponent {
        Component* component;
        const TypeInfo* type;
        // Points into the caller's parsed document, which must stay alive and unchanged until
        // apply_fields has run.
        const json* spec;
        SceneObject* object;
        SceneObject* scope_root; // where relative references resolve (a template's root)
        bool is_override;
    };

    // An object's place before it exists: a root's index, or its parent and index there.
    struct Place {
        const SceneObject* parent;
        size_t index;
        bool template_root;
    };

    // A field of a pending component, with the entry of an array field when `index` >= 0.
    struct FieldAt {
        const PendingComponent* p;
        std::string_view field;
        long index = -1;
        FieldAt entry(size_t i) const { return {p, field, static_cast<long>(i)}; }
    };

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw SceneError(file_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    // Climbs the parents and puts each name in front: handle inside door inside house reads object
    // 'house/door/handle'.
    static std::string describe(const SceneObject& o) {
        std::string path = o.name();
        for (const SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
        return "object '" + path + "'";
    }
    static std::string text(const Place& at) {
        if (at.template_root) return "template";
        const std::string index = "[" + std::to_string(at.index) + "]";
        return at.parent ? describe(*at.parent) + ": children" + index : "objects" + index;
    }
    static std::string text(const PendingComponent& p) {
        return describe(*p.object) + (p.is_override ? ": override '" : ": component '") +
               p.type->name + "'";
    }
    // Builds on the texts above, for example: object 'door': component 'Lock': field 'keys'[1].
    // The index counts from 0 and is left out when negative.
    static std::string text(const FieldAt& at) {
        return text(*at.p) + ": field '" + std::string(at.field) + "'" +
               (at.index >= 0 ? "[" + std::to_string(at.index) + "]" : "");
    }

    // References in a template resolve from its root; in a scene, from the scene's roots.
    SceneObject* scope() const { return for_template_ ? template_root_ : nullptr; }

    // The first object made for a template file becomes template_root_, so a parent has to be made
    // before its children. Ownership goes to owned at once; the links between parent and child own
    // nothing, and children keep the order in which they are made.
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

    // Leaves out untouched when it returns false. Whole numbers count as well as fractions, so [1,
    // 0, 2.5] is accepted.
    static bool read_vec3(const json& v, Vec3& out) {
        if (!v.is_array() || v.size() != 3 ||
            !std::all_of(v.begin(), v.end(), [](auto& x) { return x.is_number(); }))
            return false;
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        return true;
    }

    // `where` makes the text of the place for a message.
    template <typename Where>
    int read_layer(const json& v, const Where& where) const {
        // Only whole numbers enter here: 3.0 is parsed as a float and falls through to the last
        // refusal. An unsigned value above INT64_MAX turns negative in the conversion and fails
        // the l < 0 test.
        if (v.is_number_integer()) {
            const int64_t l = v.get<int64_t>();
            if (l < 0 || l >= k_layer_count) fail(where(), "layer " + v.dump() + " is not 0..31");
            return static_cast<int>(l);
        }
        if (v.is_string()) {
            const int l = LayerTable::shared().index_of(v.get<std::string>());
            if (l < 0) fail(where(), "no layer named '" + v.get<std::string>() + "'");
            return l;
        }
        fail(where(), "a layer is a name or a number");
    }

    // A property that is absent leaves the object's value alone. That matters for a placed copy,
    // which then keeps whatever pose copy_hierarchy gave it.
    void read_transform(SceneObject& o, const json& spec) {
        const auto read = [&](const char* field, Vec3& out) {
            const auto it = spec.find(field);
            if (it != spec.end() && !read_vec3(*it, out))
                fail(describe(o), std::string("field '") + field + "': expected [x, y, z]");
        };
        read("position", o.local_position_);
        Vec3 rotation;
        // Without this test a default Vec3 would be turned into a rotation and replace the one the
        // object already has.
        if (spec.contains("rotation")) {
            read("rotation", rotation);
            o.local_rotation_ = euler(rotation);
        }
        read("scale", o.local_scale_);
    }

    // Roots start at depth 1, so level 256 passes and level 257 is refused. build calls this
    // before it makes the object.
    void check_nesting(const Place& at, int depth) const {
        if (depth > k_max_nesting)
            fail(text(at),
                 "objects nest more than " + std::to_string(k_max_nesting) + " levels deep");
    }

    SceneObject& build(const json& spec, SceneObject* parent, const Place& at, int depth) {
        check_nesting(at, depth);
        if (!spec.is_object()) fail(text(at), "an object must be a JSON object");
        if (spec.contains("template")) return place_template(spec, parent, at);
        if (!spec.contains("name") || !spec["name"].is_string())
            fail(text(at), "every object needs a \"name\" string");
        // Made before the other properties are read, so that the messages below can name the
        // object by its path.
        SceneObject& o = make(spec["name"].get<std::string>(), parent);
        static const char* known[] = {"name",     "tag",   "layer",      "active",  "position",
                                      "rotation", "scale", "components", "children"};
        for (auto& [key, value] : spec.items())
            if (std::find(std::begin(known), std::end(known), key) == std::end(known))
                fail(describe(o), "unknown property '" + key + "'");
        if (spec.contains("tag")) {
            if (!spec["tag"].is_string()) fail(describe(o), "field 'tag': expected a string");
            o.tag_ = spec["tag"].get<std::string>();
        }
        if (spec.contains("layer"))
            o.layer_ = read_layer(spec["layer"], [&] { return describe(o) + ": field 'layer'"; });
        if (spec.contains("active")) {
            if (!spec["active"].is_boolean())
                fail(describe(o), "field 'active': expected true or false");
            o.active_self_ = spec["active"].get<bool>();
        }
        read_transform(o, spec);
        if (spec.contains("components")) {
            const json& list = spec["components"];
            if (!list.is_array()) fail(describe(o), "'components' must be an array");
            for (const json& c : list) add_component(o, c);
        }
        if (spec.contains("children")) {
            const json& list = spec["children"];
            if (!list.is_array()) fail(describe(o), "'children' must be an array");
            for (size_t i = 0; i < list.size(); ++i) build(list[i], &o, {&o, i, false}, depth + 1);
        }
        return o;
    }

    void add_component(SceneObject& o, const json& c) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            fail(describe(o), "every component needs a \"type\" string");
        const std::string& type_name = c["type"].get_ref<const std::string&>();
        const TypeInfo* type = Registry::shared().find(type_name);
        if (!type) fail(describe(o), "unknown component type '" + type_name + "'");
        auto component = type->create();
        // The raw pointer is taken before the move below and stays valid, because moving a
        // unique_ptr does not move the component. behaviours_ holds a second, non-owning pointer
        // to it.
        Component* raw = component.get();
        raw->object_ = &o;
        if (auto* b = dynamic_cast<Behaviour*>(raw)) o.behaviours_.push_back(b);
        o.components_.push_back(std::move(component));
        // scope() is null in a scene; in a template it is the root, which make has set before any
        // component is added.
        pending_.push_back({raw, type, &c, &o, scope(), false});
    }

    // A copy of a template placed in this file, with its own name, pose and field values.
    SceneObject& place_template(const json& spec, SceneObject* parent, const Place& where) {
        if (!spec["template"].is_string()) fail(text(where), "'template' must name a template");
        const std::string name = spec["template"].get<std::string>();
        SceneObject* proto = nullptr;
        try {
            // May read the template's file through a loader of its own, which comes back to
            // place_template for templates inside it. A SceneError is caught and thrown again with
            // this placement in front, so the message shows where the failing template was used.
            proto = &world_.templates().get(name);
        } catch (const SceneError& e) {
            fail(text(where), std::string("template '") + name + "': " + e.what());
        }
        // Copies are made through make, so they belong to this loader and are flagged as templates
        // only if this file is one.
        SceneObject& copy = copy_hierarchy(
            *proto, parent,
            [this](const std::string& n, SceneObject* p) -> SceneObject& { return make(n, p); });
        static const char* known[] = {"template", "name",     "tag",   "layer",    "active",
                                      "position", "rotation", "scale", "overrides"};
        for (auto& [key, value] : spec.items())
            if (std::find(std::begin(known), std::end(known), key) == std::end(known))
                fail(text(where), "unknown property '" + key + "'");
        // The copy's place once it has its name.
        const auto at = [&] { return describe(copy); };
        if (spec.contains("name")) {
            if (!spec["name"].is_string()) fail(at(), "field 'name': expected a string");
            copy.name_ = spec["name"].get<std::string>();
        }
        if (spec.contains("tag")) {
            if (!spec["tag"].is_string()) fail(at(), "field 'tag': expected a string");
            copy.tag_ = spec["tag"].get<std::string>();
        }
        if (spec.contains("layer")) copy.layer_ = read_layer(spec["layer"], at);
        if (spec.contains("active")) {
            if (!spec["active"].is_boolean()) fail(at(), "field 'active': expected true or false");
            copy.active_self_ = spec["active"].get<bool>();
        }
        read_transform(copy, spec);
        if (spec.contains("overrides")) {
            const json& list = spec["overrides"];
            if (!list.is_array()) fail(at(), "'overrides' must be an array");
            for (const json& ov : list) {
                if (!ov.is_object() || !ov.contains("type") || !ov["type"].is_string())
                    fail(at(), "an override needs a \"type\" string");
                if (ov.contains("path") && !ov["path"].is_string())
                    fail(at(), "an override's \"path\" is a string");
                SceneObject* target = &copy;
                if (ov.contains("path")) target = copy.find_child(ov["path"].get<std::string>());
                if (!target)
                    fail(at(), "override path '" + ov["path"].get<std::string>() + "' not found");
                const std::string& type_name = ov["type"].get_ref<const std::string&>();
                const TypeInfo* type = Registry::shared().find(type_name);
                if (!type) fail(describe(*target), "unknown component type '" + type_name + "'");
                Component* found = nullptr;
                // is_instance compares the exact class, so a component of a derived class is
                // passed over. With two components of one type on the object, the first is taken.
                for (auto& c : target->components_)
                    if (type->is_instance(*c)) {
                        found = c.get();
                        break;
                    }
                if (!found)
                    fail(describe(*target), "has no component '" + type_name + "' to override");
                // Overridden references resolve in this file, not in the placed template.
                pending_.push_back({found, type, &ov, target, scope(), true});
            }
        }
        return copy;
    }

    // ---- references

    SceneObject* resolve_path(const std::string& path, SceneObject* scope) {
        // In a template "." means the root itself, and other paths are looked up from it.
        if (scope) return path == "." ? scope : scope->find_child(path);
        // In a scene: a path from a root object, the first root of that name that has it.
        if (roots_by_name_.empty())
            for (SceneObject* r : roots) roots_by_name_[r->name_].push_back(r);
        const size_t slash = path.find('/');
        // For door/handle the slash is at 4, so door selects the roots, and handle, from position
        // 5, is searched below each. With no slash, npos makes substr take the whole path.
        const auto found = roots_by_name_.find(std::string_view(path).substr(0, slash));
        if (found == roots_by_name_.end()) return nullptr;
        for (SceneObject* r : found->second) {
            if (slash == std::string::npos) return r;
            if (SceneObject* child = r->find_child(std::string_view(path).substr(slash + 1)))
                return child;
        }
        return nullptr;
    }

    SceneObject* read_object_ref(const json& v, const FieldAt& at) {
        if (v.is_null()) return nullptr;
        if (v.is_object() && v.contains("template") && v["template"].is_string()) {
            try {
                // The field then refers to the library's template itself, not to a copy placed in
                // this file.
                return &world_.templates().get(v["template"].get<std::string>());
            } catch (const SceneError& e) {
                fail(text(at), e.what());
            }
        }
        if (!v.is_string())
            fail(text(at), "a reference is an object path, {\"template\": name} or null");
        SceneObject* o = resolve_path(v.get<std::string>(), at.p->scope_root);
        if (!o) fail(text(at), "no object '" + v.get<std::string>() + "'");
        return o;
    }

    void set_fields(const PendingComponent& p) {
        const json& spec = *p.spec;
        for (auto& [key, value] : spec.items()) {
            if (key == "type" || key == "path") continue;
            if (key == "enabled") {
                if (!value.is_boolean()) fail(text(p), "field 'enabled': expected true or false");
                p.component->enabled_ = value.get<bool>();
                continue;
            }
            const FieldInfo* f = p.type->field(key);
            if (!f) fail(text(p), "unknown field '" + key + "'");
            set_field(*f, value, {&p, key});
        }
        // Runs over all declared fields, not just those in spec, so a required one that was left
        // out is caught. For an override, the values already in the copy count too.
        for (const FieldInfo& f : p.type->fields) check_field(p, f);
    }

    template <typename Checks>
    void run_checks(const PendingComponent& p, const Checks& checks) const {
        for (auto& check : checks)
            if (std::string problem = check(*p.component); !problem.empty()) fail(text(p), problem);
    }

    void check_field(const PendingComponent& p, const FieldInfo& f) {
        void* m = f.address(*p.component);
        const FieldAt at{&p, f.name};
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
                fail(text(at), "must be set");
            return;
        case FieldKind::component_ref:
            if (f.required && !for_template_ && !f.refs.get(m, 0)) fail(text(at), "must be set");
            return;
        default:
            return;
        }
        // Applies to templates as well as scenes. For a reference list with min_count 2, one entry
        // fails here and ["a", null] fails the next test; with min_count 0, nulls are let through.
        if (count < f.min_count)
            fail(text(at), "needs at least " + std::to_string(f.min_count) + " entries, has " +
                               std::to_string(count));
        if (f.min_count > 0 && has_null) fail(text(at), "has an empty entry");
    }

    Component* read_component_ref(const json& v, const FieldInfo& f, const FieldAt& at) {
        SceneObject* o = read_object_ref(v, at);
        if (!o) return nullptr;
        // Works for an object anywhere in the file, because the components were attached in the
        // first pass. pick returns the first one of the field's class.
        Component* c = f.refs.pick(*o);
        if (!c) fail(text(at), "object '" + o->name() + "' has no component of the field's type");
        return c;
    }

    // A whole number that fits an int, or a refusal.
    int read_int(const json& v, const FieldAt& at) const {
        if (!v.is_number_integer()) fail(text(at), "expected an integer");
        // The clamp keeps large unsigned values out of range: 18446744073709551615 converted
        // straight to int64_t would be -1 and pass the test below; as INT64_MAX it is refused.
        const int64_t n =
            v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX ? INT64_MAX : v.get<int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) fail(text(at), v.dump() + " is not a 32-bit integer");
        return static_cast<int>(n);
    }

    void set_field(const FieldInfo& f, const json& v, const FieldAt& at) {
        // The pointer has lost its type. kind was derived from the member's type in
        // TypeBuilder::field, so each cast below must name the type that detail::Kind pairs with
        // that kind. A new kind needs a case here and, for lists, one in check_field.
        void* m = f.address(*at.p->component);
        // Throws through fail, so a case does not go on to read a value of the wrong JSON type.
        auto bad = [&](const std::string& what) { fail(text(at), what); };
        auto need_array = [&] {
            if (!v.is_array()) bad("expected an array");
        };
        switch (f.kind) {
        case FieldKind::boolean:
            if (!v.is_boolean()) bad("expected true or false");
            *static_cast<bool*>(m) = v.get<bool>();
            break;
        case FieldKind::integer:
            *static_cast<int*>(m) = read_int(v, at);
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
            if (!read_vec3(v, *static_cast<Vec3*>(m))) bad("expected [x, y, z]");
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
            if (v.is_number_integer()) {
                // Parsed numbers without a minus sign are stored as unsigned, so
                // 18446744073709551615 is refused here rather than read as -1. The one negative
                // allowed, -1, converts to 4294967295, with all 32 bits set.
                const bool fits = v.is_number_unsigned()
                                      ? v.get<uint64_t>() <= UINT32_MAX
                                      : v.get<int64_t>() >= -1 && v.get<int64_t>() <= UINT32_MAX;
                if (!fits) bad("a layer mask is 0 to 4294967295 (or -1 for every layer)");
                mask.bits = static_cast<uint32_t>(v.get<int64_t>());
            } else {
                need_array();
                // Each entry sets the bit of its layer: layer 0 stands for 1 and layer 3 for 8. An
                // entry may be a name or a number, and a repeated one changes nothing.
                for (size_t i = 0; i < v.size(); ++i)
                    mask.bits |= 1u << read_layer(v[i], [&] { return text(at.entry(i)); });
            }
            *static_cast<LayerMask*>(m) = mask;
            break;
        }
        case FieldKind::object_ref:
            *static_cast<Ref<SceneObject>*>(m) = Ref<SceneObject>(read_object_ref(v, at));
            break;
        case FieldKind::component_ref:
            f.refs.set(m, 0, read_component_ref(v, f, at));
            break;
        case FieldKind::object_refs: {
            need_array();
            auto& out = *static_cast<std::vector<Ref<SceneObject>>*>(m);
            // The member may hold defaults or values copied from a template; the JSON list
            // replaces them whole instead of adding to them.
            out.clear();
            for (size_t i = 0; i < v.size(); ++i)
                out.emplace_back(read_object_ref(v[i], at.entry(i)));
            break;
        }
        case FieldKind::component_refs: {
            need_array();
            f.refs.resize(m, v.size());
            for (size_t i = 0; i < v.size(); ++i)
                f.refs.set(m, i, read_component_ref(v[i], f, at.entry(i)));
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
            for (size_t i = 0; i < v.size(); ++i) out.push_back(read_int(v[i], at.entry(i)));
            break;
        }
        case FieldKind::vec3s: {
            need_array();
            auto& out = *static_cast<std::vector<Vec3>*>(m);
            out.clear();
            for (auto& x : v) {
                Vec3 value;
                if (!read_vec3(x, value)) bad("expected [x, y, z]");
                out.push_back(value);
            }
            break;
        }
        }
    }

    World& world_;
    std::string file_;
    bool for_template_;
    std::vector<PendingComponent> pending_;
    SceneObject* template_root_ = nullptr;
    // Keys are views into the roots' name_ strings, so no root may be renamed or freed while this
    // is in use. It is filled at the first scene lookup, which comes in the second pass, when
    // roots is complete.
    std::unordered_map<std::string_view, std::vector<SceneObject*>> roots_by_name_;
};

// ---- templates

TemplateLibrary::~TemplateLibrary() = default;

// Destroys the template objects, so references handed out by get are dead afterwards, and the next
// get reads the file again.
void TemplateLibrary::clear() {
    roots_.clear();
    objects_.clear();
}

SceneObject& TemplateLibrary::get(const std::string& name) {
    if (auto it = roots_.find(name); it != roots_.end()) return *it->second;
    // Only letters, digits, _ and - are accepted, so ui/door and door.json are refused. The cast
    // is needed because isalnum is undefined for negative char values.
    const bool safe = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    const std::string path = asset_path("templates/" + name + ".json");
    if (!safe) throw SceneError("template name '" + name + "' is not a plain name");
    // loading_ lists the templates being read right now, outermost first. If a places b and b
    // places a, the second request for a finds it there, which ends what would be endless
    // recursion.
    if (std::find(loading_.begin(), loading_.end(), name) != loading_.end())
        throw SceneError(path + ": the template contains itself");
    if (loading_.size() >= k_max_template_chain)
        throw SceneError(path + ": templates are placed within templates more than " +
                         std::to_string(k_max_template_chain) + " deep");
    loading_.push_back(name);
    // Takes the name off again on every way out, including a throw; otherwise a template that
    // failed once would be reported as containing itself at the next try.
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{loading_};

    const json doc = read_json(path);
    SceneFileLoader loader(world_, path, true);
    if (!doc.is_object()) throw SceneError(path + ": a template is one object");
    SceneObject& root = loader.build_template_root(doc);
    // The name is still in loading_ here, so a field that refers to this very template is refused
    // as well.
    loader.apply_fields();
    // Reached only when fields and checks have passed, so a template that failed is not recorded
    // and its file is read afresh next time. root stays valid, because moving a unique_ptr leaves
    // the object in place.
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
        // A file in the scenes folder or below it, never outside.
        const std::filesystem::path file = value.get<std::string>();
        // Every part of the path is tested: levels/one.json passes, while ../one.json,
        // levels/../one.json and levels/ (its last part is empty) are refused.
        const bool inside =
            !file.empty() && file.is_relative() &&
            std::none_of(file.begin(), file.end(), [](const std::filesystem::path& part) {
                return part == ".." || part.empty();
            });
        if (!inside)
            throw SceneError(path + ": scene '" + key + "': '" + file.string() +
                             "' is not a file inside the scenes folder");
        table.files[key] = value.get<std::string>();
    }
    return table;
}

const BuildTable& BuildTable::shared() {
    // Read again when the assets folder changes (tests switch to their fixtures).
    static BuildTable table;
    static std::string loaded_from;
    // loaded_from changes only after load has succeeded, so after a failure the next call tries
    // again. The returned reference stays the same object, whose contents change with the folder.
    if (loaded_from != assets_dir()) {
        table = load(asset_path("build_table.json"));
        loaded_from = assets_dir();
    }
    return table;
}

// An index is looked up as text, like a name, so "0" has to be a key in the table. An unknown key
// gives an empty string, not an error.
std::string BuildTable::file_for(std::string_view name_or_index) const {
    auto it = files.find(std::string(name_or_index));
    return it == files.end() ? std::string{} : asset_path("scenes/" + it->second);
}

std::vector<std::string> BuildTable::entries() const {
    std::vector<std::string> out;
    for (auto& [k, v] : files) out.push_back(k);
    // Sorted as text, so "10" comes before "2".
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
    // The world receives objects only when the whole file has been built and checked; if anything
    // above throws, the loader frees them. The pointers are copied out first, since the loader
    // ends with this function.
    std::vector<SceneObject*> roots = loader.roots;
    for (auto& o : loader.owned) world.take_object(std::move(o));
    return roots;
}

} // namespace toni
