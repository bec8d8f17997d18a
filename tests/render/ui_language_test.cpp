#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/render/support/render_world.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace toni::testing {
namespace {

// Which pixels of a label's box are its text: those far from the box's commonest colour (its
// button or panel), inside a margin that keeps the button's outline out.
std::vector<bool> ink_mask(const Pixels& p, const ScreenRect& r) {
    const float mx = 0.12f * (r.max.x - r.min.x), my = 0.12f * (r.max.y - r.min.y);
    const int x0 = std::max(0, static_cast<int>(r.min.x + mx)),
              x1 = std::min(p.width, static_cast<int>(r.max.x - mx));
    const int y0 = std::max(0, p.height - static_cast<int>(r.max.y - my)),
              y1 = std::min(p.height, p.height - static_cast<int>(r.min.y + my));
    std::vector<bool> out;
    if (x1 <= x0 || y1 <= y0) return out;
    std::map<int, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = pixel(p, x, y);
            ++counts[(c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4)];
        }
    int mode = 0, most = -1;
    for (auto [key, n] : counts)
        if (n > most) {
            most = n;
            mode = key;
        }
    const Rgb bg{((mode >> 8) & 15) * 16 + 8, ((mode >> 4) & 15) * 16 + 8, (mode & 15) * 16 + 8};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = pixel(p, x, y);
            out.push_back(std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 120);
        }
    return out;
}

// Every menu screen, drawn once in English and once in Arabic: each of its labels shows text
// in both, and not the same text.
class UiLanguageTest : public RenderWorld {
protected:
    // label path -> its ink, per screen, in the language of the current run.
    using Screens = std::map<std::string, std::map<std::string, std::vector<bool>>>;

    void shoot_labels(const std::string& screen, const std::vector<std::string>& labels,
                      const std::string& language, Screens& out) {
        // The house ads come and go on their own clock: closed first, as a player would.
        for (const char* ad : {"house_ad_interstitial", "house_ad_rewarded_video"})
            if (world.find(ad)) tap(std::string(ad) + "/close");
        const Pixels p = shoot("language_" + language + "_" + screen);
        ASSERT_FALSE(p.rgba.empty());
        UiSystem& ui = *world.system<UiSystem>();
        for (const std::string& path : labels) {
            SceneObject* o = world.find(path);
            ASSERT_NE(o, nullptr) << path;
            out[screen][path] = ink_mask(
                p, o->get_component<RectTransform>()->screen_rect(ui.screen_size(), ui.scale()));
        }
    }
    void tap(const std::string& path) {
        ASSERT_TRUE(world.system<UiSystem>()->tap(path)) << path;
        step();
    }
    // Leaves the scene for another, as the game does (the old one is torn down first).
    void go_to(const char* scene) {
        world.load_scene(scene);
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) step();
    }

    // Walks the menus and the city's pause menu and mission card in one language.
    Screens run_through(const std::string& language) {
        Screens s;
        world.set_time_scale(1.0f); // a run before may have ended paused
        store.set_string("Language", language);
        go_to("MainMenu");
        frames(6);
        shoot_labels("menu",
                     {"Canvas/Menu/Play/label", "Canvas/Menu/Options/label",
                      "Canvas/Menu/Language/label", "Canvas/Menu/Exit/label"},
                     language, s);
        tap("Canvas/Menu/Options");
        shoot_labels("options",
                     {"Canvas/option_panel/title", "Canvas/option_panel/music_toggle/caption",
                      "Canvas/option_panel/Back/label", "Canvas/option_panel/Home/label"},
                     language, s);
        tap("Canvas/option_panel/Back");
        tap("Canvas/Menu/Language");
        shoot_labels("language", {"Canvas/lang_panel/title"}, language, s);
        tap(language == "AR" ? "Canvas/lang_panel/Arabic" : "Canvas/lang_panel/English");
        tap("Canvas/Menu/About");
        shoot_labels("about",
                     {"Canvas/about_panel/title", "Canvas/about_panel/text",
                      "Canvas/about_panel/Close/label"},
                     language, s);
        tap("Canvas/about_panel/Close");
        tap("Canvas/Menu/Extras");
        shoot_labels("extras", {"Canvas/extras_panel/title", "Canvas/extras_panel/Close/label"},
                     language, s);
        tap("Canvas/extras_panel/Close");

        // Play: the loading panel, then the city.
        tap("Canvas/Menu/Play");
        frames(2);
        shoot_labels("loading", {"Canvas/loadingPanel/phase", "Canvas/loadingPanel/percent"},
                     language, s);
        while (world.scene_name() == "MainMenu") step();
        run_game_seconds(2.0);
        shoot_labels("mission_card", {"Canvas/level_panel/title"}, language, s);
        run_game_seconds(7.0);
        world.system<UiSystem>()->press_back();
        frames(60);
        shoot_labels("pause",
                     {"Canvas/pausepanel/title", "Canvas/pausepanel/Continue/label",
                      "Canvas/pausepanel/Restart/label"},
                     language, s);
        tap("Canvas/pausepanel/Options");
        frames(60);
        shoot_labels("pause_options", {"Canvas/optionpanel/title", "Canvas/optionpanel/Back/label"},
                     language, s);
        return s;
    }
};

TEST_F(UiLanguageTest, EveryMenuScreenIsDrawnInBothLanguages) {
    ASSERT_TRUE(renderer);
    const Screens english = run_through("EN");
    const Screens arabic = run_through("AR");
    for (const auto& [screen, labels] : english)
        for (const auto& [path, en] : labels) {
            SCOPED_TRACE(screen + ": " + path);
            const std::vector<bool>& ar = arabic.at(screen).at(path);
            ASSERT_EQ(en.size(), ar.size());
            size_t en_ink = 0, ar_ink = 0, differ = 0;
            for (size_t i = 0; i < en.size(); ++i) {
                en_ink += en[i];
                ar_ink += ar[i];
                differ += en[i] != ar[i];
            }
            EXPECT_GT(en_ink, 30u) << "English text shows";
            EXPECT_GT(ar_ink, 30u) << "Arabic text shows";
            // Against the smaller of the two: the scene behind a see-through panel (a road's
            // white line) may be ink in both.
            EXPECT_GT(differ, std::min(en_ink, ar_ink) / 3) << "and they are not the same text";
        }
}

} // namespace
} // namespace toni::testing
