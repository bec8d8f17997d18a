#pragma once

namespace toni {

class World;

// The UI in the language the player chose: in Arabic it reads right to left and its labels show
// the string table's Arabic (see UiSystem::set_right_to_left); in English, as written.
void show_ui_in_language(World& world, bool arabic);

} // namespace toni
