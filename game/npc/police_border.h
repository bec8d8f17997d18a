#pragma once

#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"

#include <array>
#include <string>

namespace toni {

class Collider;

// The police checkpoint on a closed road. The player entering its trigger makes both policemen
// talk for dur_talking seconds while the log panel shows one of six retorts drawn at random, in
// the stored language; entries during a retort are ignored. It neither moves nor stops anyone.
class police_border : public Behaviour {
public:
    Ref<SceneObject> Soldier1;       // the first policeman (editor)
    Ref<SceneObject> Soldier2;       // the second policeman (editor)
    float dur_talking = 10;          // seconds the policemen talk and the retort stays up
    Ref<Animator> anim1;             // Soldier1's, parameters "talk" and "idle"
    Ref<Animator> anim2;             // Soldier2's
    Ref<SceneObject> txt_Log;        // the log label, with its Arabic shaping component (editor)
    bool still_playing_anim = false; // a retort is running

    static constexpr int k_retorts = 6;
    // Entry i of one goes with entry i of the other; they do not always say the same thing.
    static const std::array<std::string, k_retorts> k_retorts_en;
    static const std::array<std::string, k_retorts> k_retorts_ar;

    static void declare(TypeBuilder<police_border>& t);

    void start() override;
    void on_trigger_enter(Collider& other) override;

    Sequence co_trigger();
    // Starts the message for retort `rd` (0..5); returns its English text.
    std::string random_msj(int rd);
    // The checkpoint's message: the stored "Language" is read each time, and only "AR" is
    // Arabic (nothing stored reads as "BI", so English).
    Sequence Write_Log(std::string msj_en, std::string msj_ar, float display_seconds);
};

} // namespace toni
