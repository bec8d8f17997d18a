/*
 * Passes the Quit operation on to the world as a quit request and does nothing else.
 */
#include "game/frontend/ApplicationManager.h"

#include "platform/core/world.h"

namespace toni {

void ApplicationManager::declare(TypeBuilder<ApplicationManager>& t) {
    t.operation("Quit", &ApplicationManager::Quit);
}

void ApplicationManager::Quit() {
    world().request_quit();
}

} // namespace toni
