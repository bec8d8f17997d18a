/*
 * Runs the mission loop of a scene: restores the stored state, builds a mission from random draws,
 * and answers the base trigger and the player's death. The start hook, a completed mission and a
 * death all lead into load_mission, which clears the old mission if asked, builds the next, plays
 * the intro and opens play. Counts, health and money live in GameManager's statics, some of them
 * also in stored values, and the names of spawned objects are recorded both there and in this
 * object. The busy_ flag spans a load or a death and keeps the trigger and Player_Death from
 * starting another.
 */
#include "game/missions/LevelManager.h"

#include "game/inventory/inventory_bag.h"
#include "game/player/characterController.h"
#include "game/player/toni_animation.h"
#include "game/shared/log_panel.h"
#include "game/shared/ui_language.h"
#include "game/state/GameManager.h"
#include "game/state/game_state.h"
#include "game/state/settings_keys.h"
#include "platform/core/feedback.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <limits>
#include <stdexcept>

namespace toni {
namespace {

using GM = GameManager;

// The cap on the Arabic mission text's work: names visited plus comparisons made.
constexpr int k_arabic_text_steps = 60;

const char* const k_not_completed_en =
    "mission not completed you need to find the item please check the point on the map";
const char* const k_not_completed_ar = "المهمة لم تكتمل عليك استكمال البحث اتبع الخريطة";

// Turns a missing child into an error naming the panel and the index, where the callers would
// otherwise dereference null.
SceneObject& child_of(SceneObject& panel, int index) {
    if (SceneObject* c = panel.child(index)) return *c;
    throw std::runtime_error("'" + panel.name() + "' has no child " + std::to_string(index));
}

std::string key(const auto& k) {
    return std::string(k.name);
}

int stored_int(const IntKey& k) {
    return GM::registered_int(key(k), k.absent);
}

// Money stops at the largest int rather than wrapping round to a debt.
int add_money(int money, int amount) {
    // Comparing against the maximum less the amount avoids forming a sum that overflows, which is
    // undefined for int. For an amount of 100 the cap applies above 2147483547. The amount must
    // not be negative, or the subtraction itself would overflow.
    return money > std::numeric_limits<int>::max() - amount ? std::numeric_limits<int>::max()
                                                            : money + amount;
}

} // namespace

// ---- start-up

void LevelManager::start() {
    // Stored before start_extra_step, so the mission number read back further down is 1 unless
    // that step stores another.
    GM::Register_int_in_Pref(key(k_mission_number), 1);
    start_extra_step();
    loading_panel->set_active(true);
    GM::Player_Health = GM::Get_Registered_float_from_Pref(key(k_health), k_health.absent);
    GM::Player_Money = stored_int(k_money);
    GM::Player_is_Dead = false;
    GM::inventory_wanted_in_this_mission = stored_int(k_inventory_wanted_in_this_mission);
    list_inventory_names_on_scene = GM::Global_list_inventory_names_on_scene();
    list_soldier_names_on_scene = GM::Global_list_soldier_names_on_scene();
    list_soldier_if_still_searching = GM::Global_list_soldier_if_still_searching();
    Language_Code =
        GM::Get_Registered_string_from_Pref(key(k_language), std::string(k_language.absent));
    // English goes straight into the log label, so its shaping must not write over it.
    if (!is_arabic(Language_Code)) label_shaping(*txt_Log).set_enabled(false);
    show_ui_in_language(world(), is_arabic(Language_Code));
    // Arabic reads from the right: money and health go right, pause left (the top bar holds
    // the money label).
    if (is_arabic(Language_Code) && txt_money->parent()) mirror_horizontally(*txt_money->parent());
    GM::general_mission_number = stored_int(k_mission_number);
    // The labels show what was just read back, not the scene's initial texts.
    label_text(*txt_heart).set_text(health_text(GM::Player_Health));
    label_text(*txt_money).set_text(std::to_string(GM::Player_Money));
    // A level entered again in the same run starts with an empty bag.
    GM::inventory_collected_in_current_mission = 0;
    GM::Register_int_in_Pref(key(k_inventory_collected_in_current_mission), 0);
    GM::remove_my_invevtory_bag_by_name();
    // The first load clears nothing, and with the retry flag false it keeps the health read back
    // above.
    start_sequence(
        load_mission(loading_panel, level_panel, GM::general_mission_number, false, false));
}

// ---- mission loading

Sequence LevelManager::load_mission(Ref<SceneObject> Loading_Panel, Ref<SceneObject> Level_panel,
                                    int mission_nu, bool destroy_last_Level,
                                    bool is_Retrying_Level) {
    // Already true when a death leads here; for the start hook and a completed mission this line
    // is what sets it.
    busy_ = true;
    GM::GAME_STARTED = false;
    game_state.start_audio = false;
    // Player_Death is called while health is below 0, so a retry has to restore it before busy_
    // clears, or the next call would start the death again.
    if (is_Retrying_Level) {
        GM::Player_Health = 100;
        label_text(*txt_heart).set_text(health_text(GM::Player_Health));
    }
    if (destroy_last_Level) {
        GM::inventory_wanted_in_this_mission = 0;
        GM::inventory_collected_in_current_mission = 0;
        GM::Register_int_in_Pref(key(k_inventory_collected_in_current_mission), 0);
        GM::remove_my_invevtory_bag_by_name();
        // Both sequences run to their end before build_mission, because new copies can take the
        // same names and the lookup by name could hit one of them. The lists are emptied only
        // afterwards, since they say what to destroy.
        co_await run(Destroy_SceneObjects_by_name_list(list_soldier_names_on_scene));
        co_await run(Destroy_SceneObjects_by_name_list(list_inventory_names_on_scene));
        list_inventory_names_on_scene = {};
        list_soldier_names_on_scene = {};
        list_soldier_if_still_searching = {};
        GM::remove_list_inventory_names_on_scene();
        GM::remove_list_soldier_names_on_scene();
        GM::remove_list_soldier_if_still_searching();
        auto* bag = Player->get_component<inventory_bag>();
        if (!bag) throw std::runtime_error("'" + Player->name() + "' has no inventory_bag");
        bag->reset_inventory_panel();
    }

    // Built before the first wait, so the texts are in place when Level_panel appears a second
    // later.
    build_mission(*Level_panel, mission_nu);
    cinema_camera->set_active(true);
    walk_controller_panel->set_active(false);
    Analog->set_active(false);
    MainCam->set_active(false);
    co_await wait_seconds(1.0f);

    Loading_Panel->set_active(false);
    Level_panel->set_active(true);
    co_await wait_seconds(6.0f);

    // View and controls come back here, but GAME_STARTED and busy_ change only after one more
    // second, so the base and deaths stay ignored until then.
    MainCam->set_active(true);
    Analog->set_active(true);
    walk_controller_panel->set_active(true);
    cinema_camera->set_active(false);
    Level_panel->set_active(false);
    co_await wait_seconds(1.0f);

    GM::GAME_STARTED = true;
    game_state.start_audio = true;
    busy_ = false;
}

void LevelManager::build_mission(SceneObject& Level_panel, int mission_nu) {
    label_text(child_of(Level_panel, 0)).set_text("Mission " + std::to_string(mission_nu));

    // The items come before the texts because spawn_items fills the name list from which both
    // texts are composed.
    const int items = create_level_inventory_Count(mission_nu);
    GM::inventory_wanted_in_this_mission = items;
    spawn_items(items);

    // There are three cases: EN writes only child 1, an Arabic code only child 2, and any other
    // code both, so an unknown language still gets the English text.
    if (Language_Code == "EN") {
        label_text(child_of(Level_panel, 1)).set_text(get_mission_text_EN(mission_nu));
    } else {
        if (!is_arabic(Language_Code))
            label_text(child_of(Level_panel, 1)).set_text(get_mission_text_EN(mission_nu));
        label_shaping(child_of(Level_panel, 2)).set_source_text(get_mission_text_AR(mission_nu));
    }

    const int soldier_count = create_level_soldier_Count(mission_nu);
    GM::Register_int_in_Pref(key(k_soldier_nu_on_scene), soldier_count);
    // Spawning only appends, so these two lists are emptied first and end with one entry per
    // soldier at matching indexes.
    list_soldier_if_still_searching = {};
    list_soldier_names_on_scene = {};
    spawn_soldiers(soldier_count);

    spawn_after_soldiers();
    log_debug("READY");
}

std::string LevelManager::get_mission_text_EN(int /*mission_nu*/) const {
    std::string text = "Find ";
    // Each name brings its own separator, so A and B give "Find A , B , " and an empty list gives
    // "Find ".
    for (const std::string& name : list_inventory_names_on_scene) text += name + " , ";
    return text;
}

std::string LevelManager::get_mission_text_AR(int /*mission_nu*/) const {
    std::string text = "ابحث عن ";
    int steps = 0;
    for (const std::string& name : list_inventory_names_on_scene) {
        // The inner loop does not stop at a match, so with six catalogue entries a name costs 1 +
        // 6 = 7 steps. Eight names use 56; a ninth would get its visit and three comparisons
        // before the cap of 60 ends the text.
        if (steps >= k_arabic_text_steps) break;
        ++steps; // the visit
        for (const MissionItem& item : k_mission_items) {
            if (steps >= k_arabic_text_steps) break;
            ++steps; // the comparison
            if (name == item.english_name) {
                text += item.arabic_description;
                text += ' ';
            }
        }
    }
    return text;
}

// ---- spawning

namespace {

// Takes the last band whose first mission is not above mission_nu, so a table must be in ascending
// order. With bands {1, 1, 0} and {3, 2, 4}, mission 2 gives 1 without a draw, and mission 5 draws
// 2 or 3. A number below 1 is logged and gives 0, so nothing is spawned for it.
int count_from(std::span<const CountBand> table, int mission_nu) {
    if (mission_nu < 1) {
        log_error("error inventory_count || mission nu " + std::to_string(mission_nu));
        return 0;
    }
    const CountBand* band = &table.front(); // every table starts at mission 1
    for (const CountBand& b : table)
        if (b.first_mission <= mission_nu) band = &b;
    return band->high == 0 ? band->low : random_range(band->low, band->high);
}

} // namespace

int LevelManager::create_level_inventory_Count(int mission_nu) const {
    return count_from(inventory_count_table(), mission_nu);
}

int LevelManager::create_level_soldier_Count(int mission_nu) const {
    return count_from(soldier_count_table(), mission_nu);
}

std::vector<int> LevelManager::create_of_indexes_list(int ele_Count) {
    std::vector<int> list;
    for (int i = 0; i < ele_Count; ++i) list.push_back(i);
    return list;
}

std::vector<int> LevelManager::Randmize_int_list(std::vector<int>& inputList) {
    std::vector<int> result;
    result.reserve(inputList.size());
    while (!inputList.empty()) {
        // The upper bound is exclusive: with 3 elements left the draw is 0, 1 or 2. Erasing the
        // drawn element below keeps it from coming up twice.
        const int i = random_range(0, static_cast<int>(inputList.size()));
        result.push_back(inputList[static_cast<size_t>(i)]);
        inputList.erase(inputList.begin() + i);
    }
    return result;
}

SceneObject& LevelManager::spawn_copy(const Ref<SceneObject>& original,
                                      const Ref<SceneObject>& point) {
    Vec3 position = point->position();
    position.y = k_spawn_height;
    return world().instantiate(*original, position, original->rotation());
}

// Shuffles types and points separately and pairs them by position, so no type or point serves
// twice in a mission. The count must not exceed k_mission_item_count, the shorter of the two
// lists, because types[k] is read without a bounds check.
void LevelManager::spawn_items(int count) {
    std::vector<int> all_types = create_of_indexes_list(k_mission_item_count);
    const std::vector<int> types = Randmize_int_list(all_types);
    std::vector<int> all_points = create_of_indexes_list(k_item_points);
    const std::vector<int> points = Randmize_int_list(all_points);
    for (int k = 0; k < count; ++k) instantiate_inventory(types[k], points[k]);
}

// The same pairing as for items. Here the templates are the shorter list, 25 against 41 points, so
// 25 is the largest valid count. Distinct templates also matter for clearing, which destroys one
// object per listed name.
void LevelManager::spawn_soldiers(int count) {
    std::vector<int> all_types = create_of_indexes_list(k_soldier_templates);
    const std::vector<int> types = Randmize_int_list(all_types);
    std::vector<int> all_points = create_of_indexes_list(k_soldier_points);
    const std::vector<int> points = Randmize_int_list(all_points);
    for (int k = 0; k < count; ++k) instantiate_soldier(types[k], points[k]);
}

void LevelManager::instantiate_inventory(int inventory_type_nu, int pos_index) {
    SceneObject& copy =
        spawn_copy(inventory_objs[inventory_type_nu], inventory_points_trans[pos_index]);
    const std::string& name = inventory_names_in_game[inventory_type_nu];
    // The copy must carry exactly the name that is listed, because clearing finds it by that name.
    copy.set_name(name);
    list_inventory_names_on_scene.push_back(name);
    GM::add_to_list_inventory_names_on_scene(name);
    log_debug("instantiate  inventory name = " + name + " at point index " +
              std::to_string(pos_index));
}

void LevelManager::instantiate_soldier(int soldier_type_nu, int pos_index) {
    SceneObject& copy = spawn_copy(soldiers[soldier_type_nu], patrol_points_trans[pos_index]);
    const std::string& name = GM::soldier_names_in_game[soldier_type_nu];
    copy.set_name(name);
    list_soldier_names_on_scene.push_back(name);
    GM::add_to_list_soldier_names_on_scene(name);
    // Pushed together with the name, so one index means the same soldier in both lists.
    list_soldier_if_still_searching.push_back(true);
    GM::add_to_list_soldier_if_still_searching(true);
    log_debug("instantiate soldier index = " + std::to_string(soldier_type_nu) +
              " at point index " + std::to_string(pos_index));
}

// ---- clearing

Sequence LevelManager::Destroy_SceneObjects_by_name_list(std::vector<std::string> list) {
    for (const std::string& name : list)
        if (SceneObject* found = world().find(name)) world().destroy(*found);
    // Suspends briefly, so the caller resumes in a later step than the one that asked for the
    // destruction.
    co_await wait_seconds(0.01f);
}

// ---- completion at the base

void LevelManager::on_trigger_enter(Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    // While a mission loads both counts are 0, so an entry would pay again and skip a mission:
    // none counts until play has started again.
    if (busy_) return;
    log_debug("OnCollisionEnter");
    // With 3 wanted, 2 collected brings the message and 3 completes the mission; extra pickups do
    // no harm.
    if (GM::inventory_collected_in_current_mission < GM::inventory_wanted_in_this_mission) {
        log_debug("Display Log");
        start_sequence(Write_Log(k_not_completed_en, k_not_completed_ar, k_not_completed_seconds));
        return;
    }
    log_debug("mission completed");
    // The reward is added and stored before anything is shown, so it does not depend on a
    // FeedbackBoard being present.
    GM::Player_Money = add_money(GM::Player_Money, k_mission_reward);
    GM::Register_int_in_Pref(key(k_money), GM::Player_Money);
    label_text(*txt_money).set_text(std::to_string(GM::Player_Money));
    if (auto* board = world().system<FeedbackBoard>()) {
        const bool arabic = is_arabic(Language_Code);
        board->show_banner(std::string(mission_complete_text(arabic)) + " +" +
                               std::to_string(k_mission_reward),
                           arabic, k_banner_seconds);
    }
    loading_panel->set_active(true);
    Player->set_position(Respawn_point->position());
    // Raised before the call, which takes the number as an argument. The flags ask for the old
    // mission to be cleared and for health to be kept.
    ++GM::general_mission_number;
    start_sequence(
        load_mission(loading_panel, level_panel, GM::general_mission_number, true, false));
}

void LevelManager::late_update() {
    // Without a FeedbackBoard the guidance is skipped, as the completion banner is.
    if (auto* board = world().system<FeedbackBoard>()) guidance_.publish(*this, *board);
}

// ---- the player's death

void LevelManager::Player_Death() {
    // Soldiers call this every physics step while the player is in reach with health below 0;
    // the respawn clears Player_is_Dead before the retry restores health, so busy guards too.
    if (GM::Player_is_Dead || busy_) return;
    // Both flags are set here and not in the sequence, so a second soldier calling in the same
    // step is already turned away.
    GM::Player_is_Dead = true;
    busy_ = true;
    start_sequence(Player_Death_And_Reset_Level());
}

void LevelManager::set_player_parameter(const char* name, bool value) {
    if (Animator* a = Player_anim.get()) a->set_bool(name, value);
}

void LevelManager::set_player_death_mode(bool on) {
    // The guard scene's simple player has no sequencer: its controller takes the lock.
    if (auto* sequencer = Player ? Player->get_component<toni_animation>() : nullptr)
        sequencer->in_death_mode = on;
    else if (auto* simple = Player ? Player->get_component<characterController>() : nullptr)
        simple->in_death_mode = on;
    else
        log_error("'" + (Player ? Player->name() : std::string("Player")) +
                  "' has no toni_animation or characterController: movement is not locked "
                  "while it dies");
}

// With the default dur_die the waits add up to 0.01 + 2.96 + 0.01 + 0.01 = 2.99 s before the
// reload starts. busy_ stays set throughout and is cleared only by load_mission.
Sequence LevelManager::Player_Death_And_Reset_Level() {
    set_player_death_mode(true);
    // No animator or no clip reads as the empty name, so the hurt clip plays first; the death
    // goes on either way, or Player_is_Dead would stay set for good.
    const std::string clip = Player_anim ? Player_anim->current_clip_name() : std::string();
    if (clip != Player_Injury_clip_title && clip != Player_Die_clip_title)
        set_player_parameter("hurm", true);
    log_debug("Player Dead ||current clip:" + clip);
    // Gives the animator a moment with hurm set; without the wait it would be set and cleared
    // again in the same step.
    co_await wait_seconds(0.01f);

    set_player_parameter("die", true);
    set_player_parameter("hurm", false);
    log_debug("Die animation play");
    co_await wait_seconds(dur_die);

    log_debug("Die animation stop");
    loading_panel->set_active(true);
    set_player_parameter("respawn", true);
    Player->set_position(Respawn_point->position());
    GM::Player_is_Dead = false;
    co_await wait_seconds(0.01f);

    // die and respawn stay set over the wait above, then drop, so the next death begins with all
    // three bools false.
    set_player_parameter("die", false);
    set_player_parameter("respawn", false);
    set_player_death_mode(false);
    co_await wait_seconds(0.01f);

    log_debug("Reset_Level");
    // The mission number is unchanged, but counts, types and points are drawn again, so a retry
    // can differ from the attempt that failed.
    start_sequence(
        load_mission(loading_panel, level_panel, GM::general_mission_number, true, true));
}

// ---- log panel

Sequence LevelManager::Write_Log(std::string msj_en, std::string msj_ar, float display_seconds) {
    // Not a coroutine itself: it hands back the sequence that log_panel_message makes, and nothing
    // here uses the strings after they are moved.
    return log_panel_message(txt_Log, is_arabic(Language_Code), std::move(msj_en),
                             std::move(msj_ar), display_seconds, LogPanelEnd::hide_label);
}

} // namespace toni
