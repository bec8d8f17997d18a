#pragma once

namespace toni {

// Makes the UI components known to scene files: RectTransform, Image, Panel, Text, Button,
// Toggle and ArabicText.
void register_ui_types();

} // namespace toni
