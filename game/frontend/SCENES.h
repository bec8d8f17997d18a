#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace toni {

// The scene navigation buttons: operation sceneN loads build index N, scenemenu the main menu.
// A scene change made here stores nothing.
class SCENES : public Behaviour {
public:
    static void declare(TypeBuilder<SCENES>& t);

    void scene1() { load(1); }
    void scene2() { load(2); }
    void scene3() { load(3); }
    void scene4() { load(4); }
    void scene5() { load(5); }
    void scene6() { load(6); }
    void scene7() { load(7); }
    void scene8() { load(8); }
    void scene9() { load(9); }
    void scene10() { load(10); }
    void scene11() { load(11); }
    void scene12() { load(12); }
    void scene13() { load(13); }
    void scene14() { load(14); }
    void scenemenu();

private:
    void load(int build_index);
};

} // namespace toni
