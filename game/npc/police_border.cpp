/*
 * Makes a pair of soldiers talk at a player who walks into their trigger. One sequence sets both
 * animators talking, has a random retort shown in the log label and returns the soldiers to idle
 * after dur_talking. A single flag spans the whole exchange, so entries made during it are
 * ignored.
 */
#include "game/npc/police_border.h"

#include "game/shared/log_panel.h"
#include "game/state/settings_keys.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"

namespace toni {

// Paired by index with the Arabic table below: one draw picks the same position in both, so an
// entry added or moved here needs the same change there.
const std::array<std::string, police_border::k_retorts> police_border::k_retorts_en = {
    "Go go !",
    "It's closed",
    "I will crash your ....",
    "i want to puch that face",
    "out out",
    "your mother calls you , go!",
};

const std::array<std::string, police_border::k_retorts> police_border::k_retorts_ar = {
    "غور ياض من هنا",
    "الطريق مغلق علشان السيد مدير الامن معدى",
    "لو قربت خطوة كمان هبعتلك الامين دمبلوش .. يا دمبلوش ",
    "ايه الاشكال ديه على الصبح",
    "انطر يالا من هنا. مسمعتش عن النقيب فلنكوش رئيس مباحث سان اندريس ... ",
    "شخلل علشان تعدى وكلك نظر",
};

void police_border::declare(TypeBuilder<police_border>& t) {
    t.field("Soldier1", &police_border::Soldier1)
        .required()
        .field("Soldier2", &police_border::Soldier2)
        .required()
        .field("dur_talking", &police_border::dur_talking)
        .field("txt_Log", &police_border::txt_Log)
        .required();
}

void police_border::start() {
    log_debug("Start Script " + object().name());
    // Either soldier may lack an animator; the loops in co_trigger skip a null one and still move
    // the other.
    anim1 = Soldier1 ? Soldier1->get_component<Animator>() : nullptr;
    anim2 = Soldier2 ? Soldier2->get_component<Animator>() : nullptr;
}

void police_border::on_trigger_enter(Collider& other) {
    if (!other.object().compare_tag("Player") || still_playing_anim) return;
    still_playing_anim = true;
    start_sequence(co_trigger());
}

Sequence police_border::co_trigger() {
    for (Animator* a : {anim1.get(), anim2.get()})
        if (a) a->set_bool("talk", true);
    // The upper bound is left out, so the draw is a valid index into both tables. The message runs
    // as its own sequence beside the wait below, with the same duration.
    random_msj(random_range(0, k_retorts));
    co_await wait_seconds(dur_talking);
    // "idle" stays set: the controllers let "talk" win over it.
    for (Animator* a : {anim1.get(), anim2.get()}) {
        if (!a) continue;
        a->set_bool("talk", false);
        a->set_bool("idle", true);
    }
    still_playing_anim = false;
}

// rd must lie between 0 and k_retorts - 1. It is not checked, and a negative value would turn into
// a huge index in the cast.
std::string police_border::random_msj(int rd) {
    const auto i = static_cast<size_t>(rd);
    start_sequence(Write_Log(k_retorts_en[i], k_retorts_ar[i], dur_talking));
    return k_retorts_en[i];
}

// The texts are taken by value, so moving them on leaves the tables intact. The stored language is
// read at the call, before the message sequence runs.
Sequence police_border::Write_Log(std::string msj_en, std::string msj_ar, float display_seconds) {
    return log_panel_message(txt_Log, stored_language_is_arabic(k_language_at_checkpoint),
                             std::move(msj_en), std::move(msj_ar), display_seconds,
                             LogPanelEnd::hide_label);
}

} // namespace toni
