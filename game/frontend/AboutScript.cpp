/*
 * Registers the required panel, which both operations dereference without a test, and the names
 * that open and close it.
 */
#include "game/frontend/AboutScript.h"

namespace toni {

void AboutScript::declare(TypeBuilder<AboutScript>& t) {
    t.field("panel", &AboutScript::panel)
        .required()
        .operation("open_action", &AboutScript::open_action)
        .operation("close_action", &AboutScript::close_action);
}

} // namespace toni
