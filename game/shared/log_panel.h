#pragma once

#include "game/state/settings_keys.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/core/sequence.h"

#include <string>
#include <string_view>

namespace toni {

class ArabicText;
class Text;

// How a log panel message leaves the label when its time is up.
enum class LogPanelEnd {
    hide_label, // the label is deactivated (level managers, police checkpoint)
    empty_text, // the label's text is emptied and it stays active (item bag, pickups)
};

// The log panel message on the label `txt_Log` (a text label with an Arabic shaping
// component): activates the label if it is inactive; when `arabic`, hands `msj_ar` (or, when
// it is empty, the string table's Arabic for `msj_en`) to the shaping component, otherwise
// writes `msj_en` straight into the label; waits
// `display_seconds` of game time; then ends as `end` says. Every writer starts it on itself,
// so it is the writer's, not the label's: an inactive label neither stops nor blocks it.
// Messages are never queued: each one ends the label its own way when its own time is up.
Sequence log_panel_message(Ref<SceneObject> txt_Log, bool arabic, std::string msj_en,
                           std::string msj_ar, float display_seconds, LogPanelEnd end);

// Every text is chosen by comparing a language code with "AR"; anything else is English.
inline bool is_arabic(std::string_view language_code) {
    return language_code == "AR";
}
// The rule of the writers that read the stored language at each message, with the absent
// value of `key`.
bool stored_language_is_arabic(const StringKey& key);

// The label and the shaping component on a label object. A label without them is a scene
// fault: the call throws, naming the object, and the hook or sequence reports it.
Text& label_text(SceneObject& label);
ArabicText& label_shaping(SceneObject& label);
// A health value as the labels show it: its integer part, truncated towards zero; beyond int's
// range the nearest int, and "0" for not a number.
std::string health_text(float health);

} // namespace toni
