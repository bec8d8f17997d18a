#pragma once

namespace toni {

class SceneObject;
class World;

// The sight and sound of a fight in a soldier's reach, answered at most a few times a second
// however often the reach reports it: the player losing health (a flash and a groan on the
// player), and the player's punch landing on `soldier`.
void player_hurt_feedback(World& world, SceneObject& player);
void punch_feedback(World& world, SceneObject& soldier);

} // namespace toni
