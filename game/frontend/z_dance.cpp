/*
 * Steps four animators through a fixed list of dances in unison. next_dance and prev_dance move
 * the shared index dance_nu and pass it to update_animator, which sets the animators and the label
 * from that one number, so they stay in agreement. The credits run separately, as a sequence begun
 * by start.
 */
#include "game/frontend/z_dance.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/graphic.h"

#include <string>

namespace toni {
namespace {

// Derived from the table: seven names give 6, so the wrap-around follows the list's length.
constexpr int k_last_dance = static_cast<int>(z_dance::k_dances.size()) - 1;

void set_label(SceneObject& object, std::string_view text) {
    object.get_component<Text>()->set_text(text);
}

} // namespace

void z_dance::declare(TypeBuilder<z_dance>& t) {
    t.field("chara1", &z_dance::chara1)
        .required()
        .field("chara2", &z_dance::chara2)
        .required()
        .field("chara3", &z_dance::chara3)
        .required()
        .field("chara4", &z_dance::chara4)
        .required()
        .field("Dancetxt", &z_dance::Dancetxt)
        .required()
        .field("music_credit", &z_dance::music_credit)
        .required()
        .operation("next_dance", &z_dance::next_dance)
        .operation("prev_dance", &z_dance::prev_dance);
}

void z_dance::start() {
    anim1 = chara1->get_component<Animator>();
    anim2 = chara2->get_component<Animator>();
    anim3 = chara3->get_component<Animator>();
    anim4 = chara4->get_component<Animator>();
    start_sequence(show_music_credit());
}

void z_dance::next_dance() {
    // From 6 the next index would be 7, past the last dance, so it wraps to 0.
    dance_nu = dance_nu + 1 > k_last_dance ? 0 : dance_nu + 1;
    update_animator(dance_nu);
}

void z_dance::prev_dance() {
    // From 0 the step back gives -1, which wraps to 6.
    dance_nu = dance_nu - 1 < 0 ? k_last_dance : dance_nu - 1;
    update_animator(dance_nu);
}

void z_dance::update_animator(int n) {
    anim1->set_int("dance", n);
    anim2->set_int("dance", n);
    anim3->set_int("dance", n);
    anim4->set_int("dance", n);
    log_debug("Dance:" + std::to_string(n));
    setText(n);
}

void z_dance::setText(int n) {
    // n indexes the table unchecked and must be 0 to 6, the range both step methods keep.
    set_label(*Dancetxt, "Dance : " + std::string(k_dances[static_cast<size_t>(n)]));
}

Sequence z_dance::show_music_credit() {
    set_label(*music_credit, k_music_credit);
    co_await wait_seconds(2.0f);
    set_label(*music_credit, k_game_credit);
    co_await wait_seconds(15.0f);
    set_label(*music_credit, "");
}

} // namespace toni
