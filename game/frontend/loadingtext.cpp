/*
 * Advances a fill bar each frame and writes the result to two labels, the percentage and a phase
 * text chosen from it.
 */
#include "game/frontend/loadingtext.h"

#include "game/frontend/loading_fill.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <charconv>
#include <string_view>

namespace toni {

void loadingtext::declare(TypeBuilder<loadingtext>& t) {
    t.field("speed", &loadingtext::speed)
        .field("text", &loadingtext::text)
        .required()
        .field("textNormal", &loadingtext::textNormal)
        .required();
}

void loadingtext::start() {
    rect_ = object().get_component<RectTransform>();
    image_ = rect_->object().get_component<Image>();
    image_->set_fill_amount(0.0f);
}

void loadingtext::update() {
    if (step_loading_fill(*image_, speed, world().delta_time())) {
        text->set_text("0%");
        return;
    }
    // Truncates, so a fill of 0.339 shows 33 and the ranges below meet without gaps. At 0 no range
    // matches and the phase label keeps its earlier text.
    const int percent = static_cast<int>(image_->fill_amount() * 100.0f);
    if (percent >= 1 && percent <= 33)
        textNormal->set_text("Loading...");
    else if (percent >= 34 && percent <= 67)
        textNormal->set_text("Downloading...");
    else if (percent >= 68)
        textNormal->set_text("Please wait...");
    char label[8];
    // One byte is held back for the percent sign; the longest label, 100%, takes four. The view
    // carries the length, so no terminator is needed.
    char* end = std::to_chars(label, label + sizeof(label) - 1, percent).ptr;
    *end++ = '%';
    text->set_text(std::string_view(label, static_cast<size_t>(end - label)));
}

} // namespace toni
