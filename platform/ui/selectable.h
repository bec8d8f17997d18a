#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/ui/listeners.h"

#include <string>
#include <string_view>
#include <vector>

namespace toni {

class UiSystem;

// The text form of an operation's argument in a scene file: "" none, true/false a bool, an
// integer literal an int, a literal with a point or an exponent (1.0, 2e3) a float, anything
// else a string; quotes make a string of what is inside them ("\"7\"" is the string 7).
OperationArg parse_operation_argument(std::string_view text);

// A control that takes taps: a button or a toggle. Taps reach it only while its object is
// active, the component enabled and the control interactable.
//
// Listeners bound in the scene file are parallel lists: entry i calls operation
// `<prefix>_operations[i]` of the first component of type `<prefix>_components[i]` on
// object `<prefix>_objects[i]`. They run before the listeners code adds, in list order.
class Selectable : public Component {
public:
    bool interactable() const { return interactable_; }
    void set_interactable(bool on) { interactable_ = on; }
    bool takes_taps() const { return interactable_ && is_active_and_enabled(); }

    // One line for each scene-bound listener that cannot be called; empty when all can.
    std::vector<std::string> binding_problems() const;

protected:
    Selectable() = default;

    template <class T>
    static void declare_selectable(TypeBuilder<T>& type, const std::string& prefix) {
        type.template field<bool>("interactable", &Selectable::interactable_)
            .template field<std::vector<Ref<SceneObject>>>((prefix + "_objects").c_str(),
                                                           &Selectable::bound_objects_)
            .template field<std::vector<std::string>>((prefix + "_components").c_str(),
                                                      &Selectable::bound_components_)
            .template field<std::vector<std::string>>((prefix + "_operations").c_str(),
                                                      &Selectable::bound_operations_);
    }

    // Calls the scene-bound operations in order. Entry i gets (*arguments)[i] when there is
    // one, otherwise `value`. A listener that cannot be called writes one error line.
    void call_bound(const char* event, const std::vector<std::string>* arguments,
                    const OperationArg& value);

    virtual const char* type_name() const = 0;

private:
    friend class UiSystem;

    // What a tap does, delivered in the UI phase.
    virtual void on_tap() = 0;

    struct Target {
        Component* component = nullptr;
        const OperationInfo* operation = nullptr;
    };
    // The target of entry i, or the reason there is none.
    Target resolve(size_t i, std::string* problem) const;
    std::string where() const;
    size_t bound_count() const; // the longest of the three lists

    bool interactable_ = true;                    // "interactable"
    std::vector<Ref<SceneObject>> bound_objects_; // "<prefix>_objects"
    std::vector<std::string> bound_components_;   // "<prefix>_components", registered type names
    std::vector<std::string> bound_operations_;   // "<prefix>_operations"
};

// A tap queues a click; the UI phase of the frame calls the scene-bound operations
// ("on_click_objects", "on_click_components", "on_click_operations", and the optional
// "on_click_arguments" in the text form of parse_operation_argument), then the code listeners.
class Button : public Selectable {
public:
    Button() = default;
    static void declare(TypeBuilder<Button>& type);

    Listeners<>& on_click() { return on_click_; }

private:
    const char* type_name() const override { return "Button"; }
    void on_tap() override;

    std::vector<std::string> bound_arguments_; // "on_click_arguments", one per entry or none
    Listeners<> on_click_;
};

// An on/off switch. Setting it to a different value stores the value and calls every
// value-changed listener at once with it: the scene-bound operations ("on_change_objects",
// "on_change_components", "on_change_operations"; each gets the new value), then the code
// listeners. The same value does nothing. A tap flips it in the UI phase.
class Toggle : public Selectable {
public:
    Toggle() = default;
    static void declare(TypeBuilder<Toggle>& type);

    bool is_on() const { return is_on_; }
    void set_is_on(bool on);
    Listeners<bool>& on_value_changed() { return on_value_changed_; }

    // The object drawn only while the toggle is on (its check mark); may be unset.
    SceneObject* graphic() const { return graphic_.get(); }
    void set_graphic(SceneObject* object) { graphic_ = object; }

private:
    const char* type_name() const override { return "Toggle"; }
    void on_tap() override { set_is_on(!is_on_); }

    bool is_on_ = true;        // "is_on"
    Ref<SceneObject> graphic_; // "graphic"
    Listeners<bool> on_value_changed_;
};

} // namespace toni
