/*
 * Binds the scene-file field names to the members and registers the type under the name scene
 * files use.
 */
#include "platform/core/appearance.h"

namespace toni {

void Appearance::declare(TypeBuilder<Appearance>& type) {
    type.field("model", &Appearance::model)
        .field("outfit", &Appearance::outfit)
        .field("color", &Appearance::color)
        .field("marker", &Appearance::marker)
        .field("spin", &Appearance::spin);
}

void register_appearance_type() {
    Registry::shared().add<Appearance>("Appearance");
}

} // namespace toni
