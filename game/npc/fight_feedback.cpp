#include "game/npc/fight_feedback.h"

#include "platform/audio/sound_cue.h"
#include "platform/core/feedback.h"
#include "platform/core/scene_object.h"

namespace toni {
namespace {

constexpr double k_hurt_gap = 0.6;     // seconds between two answers to a steady drain
constexpr double k_punch_gap = 0.4;    // seconds between two answers to one punch
constexpr float k_chest_height = 1.2f; // metres above a character's feet

} // namespace

void player_hurt_feedback(World& world, SceneObject& player) {
    if (post_feedback(world, FeedbackKind::hurt, player.position(), Vec3(0.0f), {}, k_hurt_gap))
        play_cue(player, "hurt");
}

void punch_feedback(World& world, SceneObject& soldier) {
    const Vec3 at = soldier.position() + Vec3(0.0f, k_chest_height, 0.0f);
    if (post_feedback(world, FeedbackKind::punch, at, Vec3(0.0f), soldier, k_punch_gap))
        play_cue(soldier, "punch_hit");
}

} // namespace toni
