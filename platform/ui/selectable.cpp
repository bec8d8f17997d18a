/*
 * Turns taps and value changes into calls on the operations bound in a scene file, then on the
 * listeners added by code. Each bound entry is resolved from its object, component type and
 * operation name to a live component just before it is called. An entry that cannot be resolved,
 * or whose operation throws a standard exception, is logged and the next one still runs. The same
 * resolving step serves the check that lists broken bindings without calling them.
 */
#include "platform/ui/selectable.h"

#include "platform/core/log.h"

#include <algorithm>
#include <charconv>
#include <exception>

namespace toni {

namespace {

template <class N>
bool parse_number(std::string_view text, N& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars takes a minus sign but no plus, so a leading plus is skipped by hand.
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    // The number must use up the whole text: "12px" is refused here and ends up as a string.
    return ec == std::errc() && ptr == end;
}

std::string path_of(const SceneObject& o) {
    std::string path = o.name();
    for (const SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

} // namespace

OperationArg parse_operation_argument(std::string_view text) {
    if (text.empty()) return std::monostate{};
    if (text == "true") return true;
    if (text == "false") return false;
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return std::string(text.substr(1, text.size() - 2));
    // "7" becomes an int and "7.0" a float. A word such as "level" enters the float branch because
    // of its e, fails to parse and falls through to the string at the end, as does an integer too
    // large for int.
    if (text.find_first_of(".eE") == std::string_view::npos) {
        int i = 0;
        if (parse_number(text, i)) return i;
    } else {
        float f = 0;
        if (parse_number(text, f)) return f;
    }
    return std::string(text);
}

// ---- Selectable

size_t Selectable::bound_count() const {
    // Counting by the longest list means an entry missing from a shorter one is reported, not
    // silently dropped.
    return std::max({bound_objects_.size(), bound_components_.size(), bound_operations_.size()});
}

std::string Selectable::where() const {
    return std::string(type_name()) + " on '" + path_of(object()) + "'";
}

Selectable::Target Selectable::resolve(size_t i, std::string* problem) const {
    // Messages are built only for a listener that cannot be called.
    auto fail = [&](const std::string& what) {
        *problem = "listener " + std::to_string(i) + ": " + what;
        // A null component marks failure; both callers test for it before using the operation.
        return Target{};
    };
    if (i >= bound_objects_.size() || i >= bound_components_.size() ||
        i >= bound_operations_.size())
        return fail("needs an object, a component type and an operation (the lists have " +
                    std::to_string(bound_objects_.size()) + ", " +
                    std::to_string(bound_components_.size()) + " and " +
                    std::to_string(bound_operations_.size()) + " entries)");
    SceneObject* target = bound_objects_[i].get();
    if (!target) return fail("its object is not set or is gone");
    const TypeInfo* type = Registry::shared().find(bound_components_[i]);
    if (!type) return fail("unknown component type '" + bound_components_[i] + "'");
    const OperationInfo* op = type->operation(bound_operations_[i]);
    if (!op) return fail("'" + type->name + "' has no operation '" + bound_operations_[i] + "'");
    for (auto& c : target->components())
        if (type->is_instance(*c)) return {c.get(), op};
    return fail("object '" + path_of(*target) + "' has no '" + type->name + "'");
}

std::vector<std::string> Selectable::binding_problems() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < bound_count(); ++i) {
        std::string problem;
        if (!resolve(i, &problem).component) out.push_back(where() + ": " + problem);
    }
    return out;
}

void Selectable::call_bound(const char* event, const std::vector<std::string>* arguments,
                            const OperationArg& value) {
    for (size_t i = 0; i < bound_count(); ++i) {
        std::string problem;
        // Resolving inside the loop lets an entry see what earlier listeners changed, such as an
        // object that is now gone.
        const Target t = resolve(i, &problem);
        if (!t.component) {
            log_error(where() + ": " + problem);
            continue;
        }
        // An arguments list may be shorter than the bindings: with one argument and three entries,
        // entries 1 and 2 get the value passed in.
        const bool own = arguments && i < arguments->size();
        try {
            t.operation->call(*t.component,
                              own ? parse_operation_argument((*arguments)[i]) : value);
        } catch (const std::exception& e) {
            log_error(std::string(event) + " listener failed on '" + object().name() +
                      "': " + e.what());
        }
    }
}

// ---- Button

void Button::declare(TypeBuilder<Button>& type) {
    declare_selectable(type, "on_click");
    type.field("on_click_arguments", &Button::bound_arguments_);
}

void Button::on_tap() {
    // An entry without its own argument is called with none.
    call_bound("click", &bound_arguments_, std::monostate{});
    on_click_.call(object(), "click");
}

// ---- Toggle

void Toggle::declare(TypeBuilder<Toggle>& type) {
    declare_selectable(type, "on_change");
    type.field("is_on", &Toggle::is_on_).field("graphic", &Toggle::graphic_);
}

void Toggle::set_is_on(bool on) {
    if (on == is_on_) return;
    // The value is stored before the calls, so a listener that reads the toggle sees the new
    // state, and one that sets the same value again returns at once instead of recursing.
    is_on_ = on;
    call_bound("value changed", nullptr, on);
    on_value_changed_.call(object(), "value changed", on);
}

} // namespace toni
