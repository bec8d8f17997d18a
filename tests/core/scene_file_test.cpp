#include "platform/core/assets.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/scene_file.h"
#include "tests/support/test_world.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace toni {
namespace {

using testing::TestWorld;

struct Manager : Behaviour {
    Ref<SceneObject> Player;
    std::vector<Ref<SceneObject>> soldiers;
    std::vector<Ref<SceneObject>> points;
    float speed = 1;
    std::string label;
    LayerMask mask;
    Ref<SceneObject> panel;
    static void declare(TypeBuilder<Manager>& t) {
        t.field("panel", &Manager::panel).check([](const Manager& m) -> std::string {
            if (m.panel && m.panel->child_count() < 2)
                return "field 'panel': needs at least 2 children, has " +
                       std::to_string(m.panel->child_count());
            return "";
        });
        t.field("Player", &Manager::Player)
            .field("soldiers", &Manager::soldiers)
            .field("points", &Manager::points, 2)
            .field("speed", &Manager::speed)
            .field("label", &Manager::label)
            .field("mask", &Manager::mask);
    }
};

// A behaviour with a scene field that must be set, to an object with a child.
struct Armed : Behaviour {
    Ref<SceneObject> panel;
    static void declare(TypeBuilder<Armed>& t) {
        t.field("panel", &Armed::panel).required().check([](const Armed& a) -> std::string {
            return a.panel && a.panel->child_count() == 0 ? "panel: needs a child" : "";
        });
    }
};

// Loads the next scene by index from its start hook, as a menu button would.
struct Loader : Behaviour {
    int next = 0;
    static int static_state;
    void start() override {
        ++static_state;
        world().load_scene(next);
    }
    static void declare(TypeBuilder<Loader>& t) { t.field("next", &Loader::next); }
};
int Loader::static_state = 0;

class SceneFileTest : public TestWorld {
protected:
    static void SetUpTestSuite() {
        set_assets_dir(TONI_TEST_FIXTURES);
        Registry::shared().add<Manager>("Manager");
        Registry::shared().add<Loader>("Loader");
        Registry::shared().add<Armed>("Armed");
    }

    std::string write_scene(const std::string& text) {
        const std::string path =
            ::testing::TempDir() + "scene_" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << text;
        return path;
    }

    std::string load_error(const std::string& text) {
        try {
            World w;
            w.load_scene_file_now(write_scene(text));
        } catch (const SceneError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(SceneFileTest, LoadsObjectsFieldsReferencesAndTemplates) {
    world.load_scene_now("1");
    SceneObject* gate = world.find("gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->tag(), "gate");
    EXPECT_EQ(gate->parent()->layer(), 10);
    EXPECT_NEAR(gate->position().z, 3.0f, 1e-6);
    EXPECT_NEAR(gate->forward().x, 1.0f, 1e-6);
    auto* m = gate->get_component<Manager>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Player.get(), world.find("Toni"));
    EXPECT_FLOAT_EQ(m->speed, 2.5f);
    EXPECT_EQ(m->label, "Mission ");
    EXPECT_EQ(m->mask, LayerMask::of({10, 11}));
    ASSERT_EQ(m->points.size(), 2u);
    EXPECT_FALSE(m->points[1]->active_self());
    ASSERT_EQ(m->soldiers.size(), 2u);
    EXPECT_TRUE(m->soldiers[0]->is_template());
    EXPECT_EQ(m->soldiers[0].get(), m->soldiers[1].get()); // loaded once

    // A placed template: its inner reference points into its own copy; the override into the scene.
    SceneObject* toni = world.find("Toni");
    EXPECT_EQ(toni->tag(), "Enemy");
    EXPECT_EQ(toni->get_component<Manager>()->Player.get(), gate);

    // A copy of the template at run time gets its own gun.
    auto& copy = world.instantiate(*m->soldiers[0], {0, 0.6f, 0}, k_identity);
    EXPECT_EQ(copy.get_component<Manager>()->Player.get(), copy.child(0));
    EXPECT_FLOAT_EQ(copy.get_component<Manager>()->speed, 8.0f);
}

TEST_F(SceneFileTest, DamagedFilesAreRefusedWithFileObjectAndField) {
    struct Case {
        const char* what;
        const char* text;
        const char* message; // must appear in the error
    };
    const Case cases[] = {
        {"bad JSON", "{\"objects\": [ {\"name\": \"a\" ]}", "not valid JSON at line 1, column 28"},
        {"number beyond any number type",
         "{\"objects\": [\n  {\"name\": \"a\", \"position\": [1e999, 0, 0]}]}",
         "not valid JSON at line 2, column 34 ("},
        {"not a scene", "[1, 2]", "a scene is"},
        {"unknown behaviour", R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})",
         "object 'a': unknown component type 'Nope'"},
        {"unknown field",
         R"({"objects": [{"name": "a", "components": [{"type": "Manager", "sped": 1}]}]})",
         "object 'a': component 'Manager': unknown field 'sped'"},
        {"wrong type",
         R"({"objects": [{"name": "a", "components": [{"type": "Manager", "speed": "fast"}]}]})",
         "object 'a': component 'Manager': field 'speed': expected a number"},
        {"dangling reference",
         R"({"objects": [{"name": "a", "children": [{"name": "b", "components": [{"type": "Manager", "Player": "ghost"}]}]}]})",
         "object 'a/b': component 'Manager': field 'Player': no object 'ghost'"},
        {"short array",
         R"({"objects": [{"name": "a", "components": [{"type": "Manager", "points": ["a"]}]}]})",
         "field 'points': needs at least 2 entries, has 1"},
        {"missing template",
         R"({"objects": [{"name": "a", "components": [{"type": "Manager", "Player": {"template": "ghost"}}]}]})",
         "templates/ghost.json: cannot be read"},
        {"unsafe template name",
         R"({"objects": [{"name": "a", "components": [{"type": "Manager", "Player": {"template": "../x"}}]}]})",
         "template name '../x' is not a plain name"},
        {"short child order",
         R"({"objects": [{"name": "a", "children": [{"name": "p", "children": [{"name": "x"}]}], "components": [{"type": "Manager", "panel": "a/p", "points": ["a", "a"]}]}]})",
         "object 'a': component 'Manager': field 'panel': needs at least 2 children, has 1"},
        {"unknown layer", R"({"objects": [{"name": "a", "layer": "sky"}]})",
         "no layer named 'sky'"},
        {"unknown property", R"({"objects": [{"name": "a", "colour": 1}]})",
         "unknown property 'colour'"},
        {"placed name not a string", R"({"objects": [{"template": "soldier", "name": 1}]})",
         "object 'soldier': field 'name': expected a string"},
        {"placed tag not a string", R"({"objects": [{"template": "soldier", "tag": null}]})",
         "object 'soldier': field 'tag': expected a string"},
        {"placed active not a flag", R"({"objects": [{"template": "soldier", "active": 0}]})",
         "object 'soldier': field 'active': expected true or false"},
        {"override type not a string",
         R"({"objects": [{"template": "soldier", "overrides": [{"type": 3}]}]})",
         "object 'soldier': an override needs a \"type\" string"},
        {"override path not a string",
         R"({"objects": [{"template": "soldier", "overrides": [{"type": "Manager", "path": []}]}]})",
         "object 'soldier': an override's \"path\" is a string"},
    };
    for (const Case& c : cases) {
        const std::string error = load_error(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("scene_"), std::string::npos) << c.what << " names no file: " << error;
    }
}

TEST_F(SceneFileTest, ATemplatesSceneFieldsAreCheckedWhereItIsPlaced) {
    EXPECT_NO_THROW(world.templates().get("armed"));
    const std::string scene = R"({"objects": [{"name": "p", "children": [{"name": "c"}]},
        {"name": "empty"}, {"template": "armed", "overrides": [{"type": "Armed", OVERRIDE}]}]})";
    struct Case {
        const char* override_fields;
        const char* message; // empty: it loads
    };
    for (const Case c :
         {Case{R"("panel": "p")", ""}, Case{R"("enabled": true)", "field 'panel': must be set"},
          Case{R"("panel": "empty")", "panel: needs a child"}}) {
        std::string text = scene;
        text.replace(text.find("OVERRIDE"), 8, c.override_fields);
        const std::string error = load_error(text);
        if (*c.message == 0)
            EXPECT_EQ(error, "") << c.override_fields;
        else
            EXPECT_NE(error.find(std::string("object 'armed': override 'Armed': ") + c.message),
                      std::string::npos)
                << c.override_fields << ": " << error;
    }
}

TEST_F(SceneFileTest, SceneLoadsAtTheEndOfTheFrameAndStaticStateSurvives) {
    Loader::static_state = 0;
    world.load_scene_now("MainMenu");
    EXPECT_NE(world.find("Menu"), nullptr);
    step(); // the menu's start asks for scene 1; this frame still ends in the menu
    EXPECT_EQ(world.scene_build_index(), 1);
    EXPECT_EQ(world.find("Menu"), nullptr);
    EXPECT_NE(world.find("gate"), nullptr);
    EXPECT_EQ(Loader::static_state, 1);
}

} // namespace
} // namespace toni
