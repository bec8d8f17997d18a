/*
 * Enters the UI component types in the shared registry. Scene-bound listeners look their component
 * types up by these same names, so renaming one breaks the bindings that use it.
 */
#include "platform/ui/register_ui_types.h"

#include "platform/core/registry.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/right_to_left_mirror.h"
#include "platform/ui/selectable.h"

namespace toni {

void register_ui_types() {
    Registry& r = Registry::shared();
    r.add<RectTransform>("RectTransform");
    r.add<Image>("Image");
    r.add<Panel>("Panel");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<Toggle>("Toggle");
    r.add<ArabicText>("ArabicText");
    r.add<RightToLeftMirror>("RightToLeftMirror");
}

} // namespace toni
