#include "game/shared/log_panel.h"

#include "game/state/GameManager.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "platform/ui/string_table.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace toni {

Sequence log_panel_message(Ref<SceneObject> txt_Log, bool arabic, std::string msj_en,
                           std::string msj_ar, float display_seconds, LogPanelEnd end) {
    SceneObject& label = *txt_Log;
    if (!label.active_self()) label.set_active(true);
    if (arabic) {
        // A message given with no Arabic of its own shows the string table's, when it has one.
        if (msj_ar.empty()) StringTable::shared().arabic(msj_en, msj_ar);
        label_shaping(label).set_source_text(msj_ar);
    } else {
        Text& text = label_text(label);
        text.set_text(msj_en);
        text.set_right_to_left(false); // plain reading order, whatever was shaped into it before
    }
    co_await wait_seconds(display_seconds);
    if (!txt_Log) co_return; // a label destroyed meanwhile is left alone
    if (end == LogPanelEnd::hide_label)
        txt_Log->set_active(false);
    else
        label_text(*txt_Log).set_text("");
}

bool stored_language_is_arabic(const StringKey& key) {
    return is_arabic(GameManager::Get_Registered_string_from_Pref(std::string(key.name),
                                                                  std::string(key.absent)));
}

Text& label_text(SceneObject& label) {
    if (auto* text = label.get_component<Text>()) return *text;
    throw std::runtime_error("'" + label.name() + "' has no text label");
}

ArabicText& label_shaping(SceneObject& label) {
    if (auto* shaping = label.get_component<ArabicText>()) return *shaping;
    throw std::runtime_error("'" + label.name() + "' has no Arabic shaping component");
}

std::string health_text(float health) {
    // A stored value out of int's range, or not a number, has no integer part to convert.
    constexpr float k_two_to_31 = 2147483648.0f;
    if (std::isnan(health)) return "0";
    if (health >= k_two_to_31) return std::to_string(std::numeric_limits<int>::max());
    if (health < -k_two_to_31) return std::to_string(std::numeric_limits<int>::min());
    return std::to_string(static_cast<int>(health));
}

} // namespace toni
