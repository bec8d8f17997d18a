/*
 * Builds scenes from JSON and checks what a good file creates and which error a damaged one gives.
 * Damaged scenes are written to a temporary file and loaded into a World of their own; the text of
 * the SceneError is then searched for the expected words, and an empty string stands for a load
 * that went through. The behaviours declared here supply the fields and checks those files use,
 * and must be registered before a file names them. The assets directory is shared by the whole
 * process, so a test that changes it has to put it back.
 */
#include "platform/core/assets.h"
#include "platform/core/behaviour.h"
#include "platform/core/layers.h"
#include "platform/core/registry.h"
#include "platform/core/scene_file.h"
#include "tests/support/test_world.h"

#include <cstdio>
#include <filesystem>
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
        // An unset panel passes, since only the children of one that is set are counted. With the
        // single child `x` under `a/p` the count is 1, below 2, and the returned text ends up in
        // the load error; an empty string means the value is accepted.
        t.field("panel", &Manager::panel).check([](const Manager& m) -> std::string {
            if (m.panel && m.panel->child_count() < 2)
                return "field 'panel': needs at least 2 children, has " +
                       std::to_string(m.panel->child_count());
            return "";
        });
        // The 2 given with `points` is the least number of entries: a file that lists only `a` is
        // refused with "needs at least 2 entries, has 1".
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
        // Only asks for the scene: the swap waits for the end of the frame, so this component is
        // still alive when the call returns.
        world().load_scene(next);
    }
    static void declare(TypeBuilder<Loader>& t) { t.field("next", &Loader::next); }
};
int Loader::static_state = 0;

// A scene of `levels` objects, each the one child of the one before.
std::string nested_scene(int levels) {
    std::string text = R"({"objects": [)";
    // Each turn leaves its object and child list open, so the next object lands inside it; the
    // second loop closes them all. One level gives {"objects": [{"name": "n0", "children": []}]}.
    for (int i = 0; i < levels; ++i)
        text += R"({"name": "n)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text + "]}";
}

class SceneFileTest : public TestWorld {
protected:
    // Runs once, before the first test of the suite. The names given here are the ones the JSON
    // puts under "type".
    static void SetUpTestSuite() {
        set_assets_dir(TONI_TEST_FIXTURES);
        Registry::shared().add<Manager>("Manager");
        Registry::shared().add<Loader>("Loader");
        Registry::shared().add<Armed>("Armed");
    }

    // Each call writes the same file and replaces its text; the process id keeps test processes
    // that run side by side apart. The unnamed stream closes at the end of its statement, so the
    // text is written out before the path is returned.
    std::string write_scene(const std::string& text) {
        const std::string path =
            ::testing::TempDir() + "scene_" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << text;
        return path;
    }

    // Gives the text of the SceneError, or an empty string when the load succeeds. The World is
    // new for each call, so nothing a refused load left in it reaches the next case. An exception
    // of another type is not caught and fails the test.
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
    // One level past the limit of 256. The string is named because the table below keeps only its
    // c_str() pointer, which must stay valid until the loop is done.
    const std::string too_deep = nested_scene(257);
    struct Case {
        const char* what;
        const char* text;
        const char* message; // must appear in the error
    };
    // Column 28 is the `]` that stands where a comma or `}` was due, and column 34 is the last
    // digit of 1e999. The large layers and mask would look valid if cut to 32 bits: 4294967298
    // becomes 2, -4294967295 becomes 1 and 4294967296 becomes 0, so the range has to be tested on
    // the wide value. The short child order case lists two points so that the minimum of `points`
    // is not what refuses it.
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
        {"layer past 32 bits", R"({"objects": [{"name": "a", "layer": 4294967298}]})",
         "object 'a': field 'layer': layer 4294967298 is not 0..31"},
        {"placed layer past 32 bits",
         R"({"objects": [{"template": "soldier", "layer": -4294967295}]})",
         "object 'soldier': layer -4294967295 is not 0..31"},
        {"mask past 32 bits",
         R"({"objects": [{"name": "a", "components": [{"type": "Manager", "mask": 4294967296}]}]})",
         "field 'mask': a layer mask is 0 to 4294967295"},
        {"nested too deep", too_deep.c_str(), "objects nest more than 256 levels deep"},
        {"override path not a string",
         R"({"objects": [{"template": "soldier", "overrides": [{"type": "Manager", "path": []}]}]})",
         "object 'soldier': an override's \"path\" is a string"},
    };
    for (const Case& c : cases) {
        const std::string error = load_error(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // The expected message may name just a template or an object, so the scene's own file
        // name, which begins with `scene_`, is asked for in every case.
        EXPECT_NE(error.find("scene_"), std::string::npos) << c.what << " names no file: " << error;
    }
    EXPECT_EQ(load_error(nested_scene(256)), "");
}

// Opening a folder as a file can succeed on POSIX systems and fail only at the read, so it needs a
// message of its own, compared here in full.
TEST_F(SceneFileTest, AFolderIsNoSceneFile) {
    try {
        world.load_scene_file_now(TONI_TEST_FIXTURES);
        ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string(TONI_TEST_FIXTURES) + ": is a folder, not a file");
    }
}

// Templates placed within templates: a chain of 16 loads, one more is refused.
TEST_F(SceneFileTest, ALongChainOfTemplatesIsRefused) {
    namespace fs = std::filesystem;
    const fs::path assets = fs::path(::testing::TempDir()) / ("chain_" + std::to_string(getpid()));
    fs::create_directories(assets / "templates");
    fs::copy_file(fs::path(TONI_TEST_FIXTURES) / "layers.json", assets / "layers.json",
                  fs::copy_options::overwrite_existing);
    // Writes 17 files. link_0 holds {"name": "l0", "children": [{"template": "link_1"}]}, and so
    // on down to link_16, which has no children and ends the chain.
    for (int i = 0; i <= 16; ++i)
        std::ofstream(assets / "templates" / ("link_" + std::to_string(i) + ".json"))
            << R"({"name": "l)" << i << R"(")"
            << (i < 16 ? R"(, "children": [{"template": "link_)" + std::to_string(i + 1) + "\"}]"
                       : "")
            << "}";
    set_assets_dir(assets.string());
    // From link_0 the chain needs 17 loads and breaks at link_16; from link_1 the same last file
    // is the 16th load and is accepted. Both results are kept and judged only after the cleanup
    // below.
    const std::string refused = load_error(R"({"objects": [{"template": "link_0"}]})");
    const std::string loaded = load_error(R"({"objects": [{"template": "link_1"}]})");
    set_assets_dir(TONI_TEST_FIXTURES);
    fs::remove_all(assets);
    EXPECT_NE(refused.find("link_16.json: templates are placed within templates more than 16 deep"),
              std::string::npos)
        << refused;
    EXPECT_EQ(loaded, "");
}

TEST_F(SceneFileTest, DamagedLayerAndBuildTablesAreRefused) {
    struct Case {
        bool layers; // else the build table
        const char* text;
        const char* message;
    };
    // A lenient number parser such as strtol would read both '3x' and ' 3' as 3, so the key must
    // be checked from its first character to its last. 'city/../../secret.json' begins inside the
    // scenes folder: the first `..` returns to it and the second climbs above it, which a look at
    // the first part alone would miss.
    const Case cases[] = {
        {true, "{\"0\": \"Default\"", "not valid JSON"},
        {true, "[]", "expected an object of layer: name"},
        {true, R"({"3x": "ground"})", "entry '3x' must map 0..31 to a name"},
        {true, R"({"32": "sky"})", "entry '32' must map 0..31 to a name"},
        {true, R"({" 3": "ground"})", "entry ' 3' must map 0..31 to a name"},
        {true, R"({"3": 3})", "entry '3' must map 0..31 to a name"},
        {false, R"({"scenes": {"1": "../secret.json"}})",
         "scene '1': '../secret.json' is not a file inside the scenes folder"},
        {false, R"({"scenes": {"1": "city/../../secret.json"}})", "is not a file inside"},
        {false, R"({"scenes": {"1": "/etc/passwd"}})", "is not a file inside"},
        {false, R"({"scenes": {"1": ""}})", "is not a file inside"},
        {false, R"({"scenes": {"1": 1}})", "scene '1' must name a file"},
    };
    const std::string path = ::testing::TempDir() + "table_" + std::to_string(getpid()) + ".json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path) << c.text;
        try {
            if (c.layers)
                LayerTable::load(path);
            else
                BuildTable::load(path);
            ADD_FAILURE() << "accepted";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(path + ": "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    std::ofstream(path) << R"({"scenes": {"1": "city/level.json"}})";
    EXPECT_EQ(BuildTable::load(path).files.at("1"), "city/level.json");
    std::remove(path.c_str());
}

TEST_F(SceneFileTest, ATemplatesSceneFieldsAreCheckedWhereItIsPlaced) {
    // The template leaves its required panel unset, yet loading it alone is no error, because the
    // object it needs belongs to the scene that places it.
    EXPECT_NO_THROW(world.templates().get("armed"));
    const std::string scene = R"({"objects": [{"name": "p", "children": [{"name": "c"}]},
        {"name": "empty"}, {"template": "armed", "overrides": [{"type": "Armed", OVERRIDE}]}]})";
    struct Case {
        const char* override_fields;
        const char* message; // empty: it loads
    };
    // `p` has the child `c` and passes; an override of `enabled` alone leaves the panel unset and
    // fails required(); `empty` has 0 children and fails the check.
    for (const Case c :
         {Case{R"("panel": "p")", ""}, Case{R"("enabled": true)", "field 'panel': must be set"},
          Case{R"("panel": "empty")", "panel: needs a child"}}) {
        std::string text = scene;
        // The search minds case, so it passes over the key "overrides" and finds the 8 letters of
        // the placeholder.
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
    // The counter belongs to the type and keeps its value between tests of one process, so the
    // count below needs a known start.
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
