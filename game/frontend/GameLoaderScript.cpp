/*
 * Registers two object references and the operations that activate them; both are required because
 * the operations dereference them without a test.
 */
#include "game/frontend/GameLoaderScript.h"

namespace toni {

void GameLoaderScript::declare(TypeBuilder<GameLoaderScript>& t) {
    t.field("Toni", &GameLoaderScript::Toni)
        .required()
        .field("Gate", &GameLoaderScript::Gate)
        .required()
        .operation("Load_Toni", &GameLoaderScript::Load_Toni)
        .operation("Load_Gate", &GameLoaderScript::Load_Gate);
}

} // namespace toni
