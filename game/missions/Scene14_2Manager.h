#pragma once

#include "game/missions/LevelManager.h"

namespace toni {

// The second mission scene's level manager: the shared missions with smaller counts and no
// civilians. It takes the player's animator from the player instead of the editor.
class Scene14_2Manager : public LevelManager {
public:
    Scene14_2Manager() : LevelManager("Making better performance on Android") {}

    static void declare(TypeBuilder<Scene14_2Manager>& t);

protected:
    std::span<const CountBand> inventory_count_table() const override;
    std::span<const CountBand> soldier_count_table() const override;
    void start_extra_step() override;
};

} // namespace toni
