#pragma once

#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"

#include <array>
#include <string_view>

namespace toni {

// The dance showcase: four dancers dance together; Next and Previous step through seven dances
// with wrap-around, a label names the dance, and a credits label runs once when the scene opens.
class z_dance : public Behaviour {
public:
    static constexpr std::array<std::string_view, 7> k_dances{
        "Hip Hop", "Belly Dance", "Floor", "Salsa", "Gangnam", "Samba", "Ymca"};
    // The music is made by the game itself.
    static constexpr std::string_view k_music_credit = "Music: the game's own, synthesised";
    static constexpr std::string_view k_game_credit = "Game By Quillmoor";

    // ---- editor fields
    Ref<SceneObject> chara1, chara2, chara3, chara4; // dancers; Animator with int "dance"
    Ref<SceneObject> Dancetxt;     // its label names the dance; reads dance 0 at load
    Ref<SceneObject> music_credit; // its label runs the credits; empty at load

    static void declare(TypeBuilder<z_dance>& t);

    void start() override;

    void next_dance();
    void prev_dance();
    // Sets "dance" to n on the four dancers, writes "Dance:<n>" and names the dance.
    void update_animator(int dance_nu);
    void setText(int dance_nu);
    // The music credit for 2 s, the game's credit for 15 s, then nothing.
    Sequence show_music_credit();

    int dance() const { return dance_nu; }

private:
    Ref<Animator> anim1, anim2, anim3, anim4;
    int dance_nu = 0; // the current dance, 0 to 6
};

} // namespace toni
