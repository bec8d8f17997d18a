#!/usr/bin/env python3
"""Writes the front end's scene files and their build table rows.

assets/scenes/main_menu.json     "MainMenu": menu, options, language, loading, about and extras
assets/scenes/dance.json         build index 3, the dance showcase
assets/scenes/car_test.json      build index 4, the car test
assets/scenes/online.json        build index 5, the connectivity gate and advertising
assets/scenes/loader_test.json   build index 6, the loader test
assets/scenes/small_NN.json      build indexes 7 to 13, the small scenes

and adds rows 3 to 13 to assets/build_table.json, keeping every other row. It also
writes tests/frontend/fixtures/pause_scene.json, a play scene cut down to its pause menu, whose
level manager is the tests' own. Run it from anywhere; it rewrites its output in place.
"""

import json
from pathlib import Path

from frontend_ui import (bind_switch_graphics, bound_button, centred, element, finger_margin,
                         full_screen, label, modal_panel, over_the_game, panel, pause_menu, rect,
                         reading_order, switch, write_scene)
from generate_mission_scenes import appearance, car, driving_controls

ROOT = Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
SCENES = ASSETS / "scenes"
FIXTURES = ROOT / "tests" / "frontend" / "fixtures"

SMALL_SCENES = range(7, 14)
# Each small scene's decoration turns about a different mix of axes.
SMALL_SPINS = {7: [0, 1, 0], 8: [1, 0, 0], 9: [0, 0, 1], 10: [1, 1, 0], 11: [0, 1, 1],
               12: [1, 0, 1], 13: [1, 1, 1]}
# ... and is one of the city's things, in its colour.
SMALL_MODELS = {7: ("jar", [0.3, 0.6, 0.9]), 8: ("lamp", [0.95, 0.75, 0.2]),
                9: ("skull", [0.92, 0.9, 0.82]), 10: ("money_bag", [0.35, 0.6, 0.25]),
                11: ("case", [0.55, 0.35, 0.2]), 12: ("folder", [0.9, 0.8, 0.3]),
                13: ("medical_bag", [0.85, 0.2, 0.2])}


def canvas(*children):
    return element("Canvas", full_screen(), children=children)


def camera(position=(0, 1.6, -8), rotation=(5, 0, 0)):
    return {"name": "Main Camera", "position": list(position), "rotation": list(rotation),
            "components": [{"type": "Camera"}]}


def shown_box(size):
    """A box that is drawn and moves with its object: a collider on a kinematic body (nothing
    pushes it, and the navmesh leaves it out)."""
    return [{"type": "BoxCollider", "size": list(size)},
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False}]


def scenes_object():
    return {"name": "SCENES", "components": [{"type": "SCENES"}]}


def corner_button(name, layout, text, target, component, operation):
    """A button in a top corner, 60 high: hit a finger's height; in Arabic, in the other corner."""
    b = bound_button(name, layout, text, target, component, operation)
    b["components"][1]["tap_margin"] = finger_margin(60)
    return reading_order(b)


def back_button(layout=None):
    return corner_button("Back", layout or rect((0, 1), (0, 1), (110, -50), (180, 60)), "Back",
                         "SCENES", "SCENES", "scenemenu")


# Where the scenes that show ads start their titles: under the ad network's banner (320 x 50
# at the top edge).
BELOW_BANNER = 56


def title(text, y=-60):
    return label("title", text, rect((0.5, 1), (0.5, 1), (0, y), (900, 80)), font=48)


def column(names_and_calls, x=0, top=170, step=70, width=320):
    """Buttons one under another: (name, caption, target, component, operation); each is hit
    up to the middle of the gap to the next."""
    buttons = [bound_button(name, centred((x, top - step * i), (width, 60)), caption, target,
                            component, operation)
               for i, (name, caption, target, component, operation) in enumerate(names_and_calls)]
    for b in buttons:
        b["components"][1]["tap_margin"] = (step - 60) // 2
    return buttons


# ---- "MainMenu"

def menu_backdrop():
    """A street seen from its end behind the menu: buildings of a few heights on both sides,
    pavements, lamps and trees, a parked car and two policemen on watch."""
    out = [{"name": "ground", "layer": "ground", "position": [0, -0.5, 60],
            "components": [{"type": "BoxCollider", "size": [120, 1, 160]}]},
           {"name": "street", "position": [0, 0.01, 60], "scale": [10, 1, 160],
            "components": [appearance("road")]}]
    for k in range(8):
        z = 12 + 14 * k
        for side in (-1, 1):
            h = 6 + (5 * k + (3 if side > 0 else 0)) % 13
            out.append({"name": f"building_{k}_{'e' if side > 0 else 'w'}", "layer": "buildings",
                        "position": [side * 13, h / 2, z],
                        "components": [{"type": "BoxCollider", "size": [12, h, 12]}]})
            out.append({"name": f"pavement_{k}_{side}", "position": [side * 6, 0, z],
                        "scale": [2.4, 1, 14],
                        "components": [appearance("pavement", color=[0.62, 0.6, 0.56])]})
            if k % 2 == 0:
                out.append({"name": f"lamp_{k}_{side}", "position": [side * 5.6, 0.14, z],
                            "rotation": [0, -90 * side, 0],
                            "components": [appearance("street_lamp")]})
            else:
                out.append({"name": f"tree_{k}_{side}", "position": [side * 6, 0.14, z],
                            "components": [appearance("tree", color=[0.25, 0.5, 0.2])]})
    out.append({"name": "parked_car", "position": [3.6, 0, 8], "rotation": [0, 200, 0],
                "components": [appearance("car_sedan", color=[0.8, 0.15, 0.12])]})
    for k, (x, z, yaw) in enumerate(((-4.2, 3, 150), (-3.1, 4.2, 210))):
        out.append({"name": f"policeman_{k + 1}", "position": [x, 0, z], "rotation": [0, yaw, 0],
                    "components": [{"type": "Animator", "controller": "policeman"},
                                   appearance("figure", outfit="policeman")]})
    return {"name": "backdrop", "children": out}


def main_menu():
    menu = element("Menu", full_screen(), children=[
        label("title", "TONI", rect((0.5, 1), (0.5, 1), (0, -BELOW_BANNER - 60), (800, 120)),
              font=96),
        *column([
            ("Play", "Play", "MenuBehaviour", "MenuBehaviour", "startGame"),
            ("Store", "Store", "MenuBehaviour", "MenuBehaviour", "store"),
            ("Options", "Options", "MenuBehaviour", "MenuBehaviour", "Open_options"),
            ("Language", "Language", "MenuBehaviour", "MenuBehaviour", "open_language_panel"),
            ("About", "About", "AboutScript", "AboutScript", "open_action"),
            ("Extras", "Extras", "extras", "AboutScript", "open_action"),
            ("Exit", "Exit", "MenuBehaviour", "MenuBehaviour", "exit"),
        ], top=150),
    ])
    option_panel = modal_panel("option_panel", centred((0, 0), (520, 420)), [
        label("title", "Options", centred((0, 150), (460, 60)), font=40),
        switch("music_toggle", centred((90, 60), (56, 56)), "Music"),
        switch("sound_toggle", centred((90, -20), (56, 56)), "Sound"),
        bound_button("Back", centred((-110, -140), (200, 60)), "Back", "MenuBehaviour",
                     "MenuBehaviour", "close_options"),
        bound_button("Home", centred((110, -140), (200, 60)), "Home", "MenuBehaviour",
                     "MenuBehaviour", "main_menu"),
    ])
    lang_panel = modal_panel("lang_panel", centred((0, 0), (480, 300)), [
        label("title", "Language", centred((0, 90), (420, 60)), font=40),
        bound_button("English", centred((0, 10), (300, 60)), "English", "MenuBehaviour",
                     "MenuBehaviour", "lang_EN"),
        bound_button("Arabic", centred((0, -70), (300, 60)), "العربية", "MenuBehaviour",
                     "MenuBehaviour", "lang_AR", arabic=True),
    ])
    loading_panel = panel("loadingPanel", full_screen(), [
        element("ring", centred((0, 80), (140, 140)),
                {"type": "Image", "sprite": "loading_ring", "fill_method": "radial360",
                 "fill_amount": 0, "tap_target": False},
                {"type": "Loading", "rotateSpeed": 200, "openSpeed": 0.005,
                 "closeSpeed": 0.01}),
        element("bar", centred((0, -60), (600, 28)),
                {"type": "Image", "sprite": "loading_bar", "fill_method": "horizontal",
                 "fill_amount": 0, "tap_target": False},
                {"type": "loadingtext", "speed": 0.5,
                 "text": "Canvas/loadingPanel/percent",
                 "textNormal": "Canvas/loadingPanel/phase"}),
        label("percent", "0%", centred((0, -110), (200, 50)), font=32),
        label("phase", "Loading...", centred((0, -160), (500, 50)), font=32),
    ], active=False, sprite="panel_full")
    about_panel = modal_panel("about_panel", centred((0, 0), (700, 400)), [
        label("title", "About", centred((0, 140), (640, 60)), font=40),
        label("text", "Toni: a city of missions, soldiers and stolen cars.\n"
              "Collect what the mission asks for and bring it back to the base.",
              centred((0, 20), (640, 160)), font=26),
        bound_button("Close", centred((0, -140), (240, 60)), "Close", "AboutScript",
                     "AboutScript", "close_action"),
    ])
    # Numbered from the side the UI reads from: in Arabic the grid starts at the right.
    extras = [bound_button(f"scene_{n}",
                           centred((-300 + 120 * ((n - 1) % 6), 110 - 90 * ((n - 1) // 6)),
                                   (100, 70)),
                           str(n), "SCENES", "SCENES", f"scene{n}") for n in range(1, 15)]
    extras = [reading_order(button) for button in extras]
    extras_panel = modal_panel("extras_panel", centred((0, 0), (820, 460)), [
        label("title", "Extras", centred((0, 180), (760, 60)), font=40),
        *extras,
        bound_button("Close", centred((0, -180), (240, 60)), "Close", "extras",
                     "AboutScript", "close_action"),
    ])
    ui = canvas(menu, option_panel, lang_panel, loading_panel, about_panel, extras_panel)
    bind_switch_graphics([ui])
    return [
        camera(),
        menu_backdrop(),
        {"name": "GameManager", "components": [{"type": "GameManager"}]},
        {"name": "theme", "components": [
            {"type": "AudioSource", "clip": "theme", "loop": True, "play_on_awake": True}]},
        # Beside the button column, turning.
        # A big gold coin turning beside the buttons.
        {"name": "emblem", "position": [4.5, 2.4, 0], "scale": [2.8, 2.8, 2.8], "components": [
            appearance("coin", color=[1.0, 0.78, 0.2]),
            {"type": "Rotator", "direction": [0, 1, 0], "speed": 45}]},
        {"name": "MenuBehaviour", "components": [{
            "type": "MenuBehaviour",
            "toggleobj1": "Canvas/option_panel/music_toggle",
            "toggleobj2": "Canvas/option_panel/sound_toggle",
            "lang_panel": "Canvas/lang_panel",
            "obj_theme": "theme",
            "Menu": "Canvas/Menu",
            "option_panel": "Canvas/option_panel",
            "loadingPanel": "Canvas/loadingPanel",
        }]},
        scenes_object(),
        {"name": "AboutScript", "components": [
            {"type": "AboutScript", "panel": "Canvas/about_panel"}]},
        {"name": "extras", "components": [
            {"type": "AboutScript", "panel": "Canvas/extras_panel"}]},
        {"name": "Ads", "components": [{"type": "z_Ads"}]},
        ui,
    ]


# ---- build index 3: the dance showcase

def dance():
    dancers = [{"name": f"dancer_{k}", "position": [-4.5 + 3 * k - 3, 0, 0],
                "rotation": [0, 180, 0],
                "components": [{"type": "Animator", "controller": "dancer"},
                               appearance("figure", outfit="dancer")]}
               for k in range(1, 5)]
    ui = canvas(
        label("Dancetxt", "Dance : Hip Hop",
              rect((0.5, 1), (0.5, 1), (0, -BELOW_BANNER - 35), (800, 70)), font=44),
        label("music_credit", "", rect((0.5, 0), (0.5, 0), (0, 150), (900, 50)), font=28),
        reading_order(bound_button("Previous", rect((0.5, 0), (0.5, 0), (-140, 70), (220, 70)),
                                   "Previous", "z_dance", "z_dance", "prev_dance")),
        reading_order(bound_button("Next", rect((0.5, 0), (0.5, 0), (140, 70), (220, 70)), "Next",
                                   "z_dance", "z_dance", "next_dance")),
        back_button(),
    )
    return [
        camera((0, 1.8, -9)),
        # The floor the dancers stand on, its top at their feet.
        {"name": "stage", "layer": "ground", "position": [0, -0.2, 0], "components": [
            {"type": "BoxCollider", "size": [14, 0.4, 5]},
            appearance("stage", color=[0.35, 0.15, 0.45])]},
        {"name": "music", "components": [
            {"type": "AudioSource", "clip": "theme", "loop": True, "play_on_awake": True}]},
        *dancers,
        {"name": "z_dance", "components": [{
            "type": "z_dance", "chara1": "dancer_1", "chara2": "dancer_2",
            "chara3": "dancer_3", "chara4": "dancer_4", "Dancetxt": "Canvas/Dancetxt",
            "music_credit": "Canvas/music_credit"}]},
        scenes_object(),
        ui,
    ]


# ---- build index 4: the car test

def car_test():
    """The mission scenes' car, written out here so that its root carries testSCENEB too; Test
    holds it and hands it to the driving controls (there is no player to leave it)."""
    test_car = car(path="car/")
    test_car["components"].append({"type": "testSCENEB", "car_panel": "Canvas/driving_controls"})
    return [
        camera((0, 4, -12), (15, 0, 0)),
        {"name": "ground", "layer": "ground", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
        test_car,
        scenes_object(),
        canvas(title("Car test"), back_button(),
               corner_button("Test", rect((1, 1), (1, 1), (-110, -50), (180, 60)), "Test", "car",
                             "testSCENEB", "test_now"),
               driving_controls(leave_car=False)),
    ]


# ---- build index 5: the online scene, behind the connectivity gate

def online():
    no_connection = panel("panelchknet", full_screen(), [
        label("message_en", "No internet connection", centred((0, 90), (900, 60)), font=36),
        label("message_ar", "لا يوجد اتصال بالإنترنت", centred((0, 30), (900, 60)), font=36,
              arabic=True),
        bound_button("Retry", centred((-120, -60), (200, 70)), "Retry", "Gate", "z_internet",
                     "Recheck_action"),
        bound_button("Leave", centred((120, -60), (200, 70)), "Leave", "Gate", "z_internet",
                     "out_action"),
    ], active=False, sprite="panel_full")
    return [
        camera(),
        {"name": "Gate", "components": [
            {"type": "z_internet", "panelchknet": "Canvas/panelchknet"}]},
        {"name": "Ads", "components": [{"type": "z_Ads"}]},
        scenes_object(),
        # The no-connection panel comes last so that it covers everything while shown.
        canvas(title("Online", y=-BELOW_BANNER - 40), back_button(), no_connection),
    ]


# ---- build index 6: the loader test

def loader_test():
    # The player's figure standing idle (its animator plays the player's clips; no behaviours).
    figure = {"name": "toni_figure", "active": False, "position": [-2, 0, 0],
              "rotation": [0, 180, 0],
              "components": [{"type": "Animator", "controller": "player"}],
              "children": [{"name": part} for part in ("body", "head", "arm_left", "arm_right",
                                                       "leg_left", "leg_right")]}
    gate = {"name": "gate_model", "active": False, "position": [3, 0, 2], "children": [
        {"name": "post_left", "position": [-3, 1.5, 0], "components": shown_box((0.5, 3, 0.5))},
        {"name": "post_right", "position": [3, 1.5, 0], "components": shown_box((0.5, 3, 0.5))},
        {"name": "lintel", "position": [0, 3.25, 0], "components": shown_box((6.5, 0.5, 0.5))}]}
    return [
        camera(),
        {"name": "ground", "layer": "ground", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
        figure,
        gate,
        {"name": "GameLoaderScript", "components": [
            {"type": "GameLoaderScript", "Toni": "toni_figure", "Gate": "gate_model"}]},
        scenes_object(),
        canvas(title("Loader test"), *column([
            ("Load Toni", "Load Toni", "GameLoaderScript", "GameLoaderScript", "Load_Toni"),
            ("Load Gate", "Load Gate", "GameLoaderScript", "GameLoaderScript", "Load_Gate"),
        ], top=-160, width=260), back_button()),
    ]


# ---- build indexes 7 to 13

def small_scene(n):
    return [
        camera(),
        {"name": "decoration", "position": [0, 1.5, 0], "scale": [3, 3, 3], "components": [
            appearance(SMALL_MODELS[n][0], color=SMALL_MODELS[n][1]),
            {"type": "Rotator", "direction": SMALL_SPINS[n], "speed": 45}]},
        scenes_object(),
        {"name": "ApplicationManager", "components": [{"type": "ApplicationManager"}]},
        canvas(
            title(f"Scene {n}"),
            back_button(),
            corner_button("Quit", rect((1, 1), (1, 1), (-110, -50), (180, 60)), "Quit",
                          "ApplicationManager", "ApplicationManager", "Quit"),
        ),
    ]


# ---- the tests' play scene: the HUD's pause button and the pause menu

def pause_fixture():
    objects, panels = pause_menu(canvas="Canvas", theme="theme", manager="Main/gate")
    top_panel = panel("top_panel", rect((0, 1), (1, 1), (0, 0), (0, 64), pivot=(0.5, 1)), [
        label("txt_money", "0", rect((0, 0.5), (0, 0.5), (120, 0), (160, 48))),
        label("txt_heart", "100", rect((0, 0.5), (0, 0.5), (340, 0), (160, 48))),
        bound_button("pause_button", rect((1, 0.5), (1, 0.5), (-48, 0), (56, 56)), "II",
                     "pause_menu", "PauseMenuBehaviour", "pause"),
    ])
    loading = panel("loading_panel", full_screen(), [], active=False, sprite="panel_full")
    return [
        camera(),
        {"name": "theme", "components": [
            {"type": "AudioSource", "clip": "theme", "loop": True}]},
        {"name": "Main", "children": [{"name": "gate", "components": [
            {"type": "TestLevelManager", "loading_panel": "Canvas/loading_panel"}]}]},
        *objects,
        canvas(loading, *over_the_game(top_panel, panels)),
    ]


def scene_files():
    files = {"MainMenu": ("main_menu.json", main_menu()), "3": ("dance.json", dance()),
             "4": ("car_test.json", car_test()), "5": ("online.json", online()),
             "6": ("loader_test.json", loader_test())}
    for n in SMALL_SCENES:
        files[str(n)] = (f"small_{n:02d}.json", small_scene(n))
    return files


def update_build_table(rows):
    path = ASSETS / "build_table.json"
    table = json.loads(path.read_text(encoding="utf-8"))
    table["scenes"].update(rows)
    order = sorted(table["scenes"], key=lambda k: (k.isdigit(), int(k) if k.isdigit() else 0))
    ordered = {k: table["scenes"][k] for k in order}
    lines = ",\n".join(f"    {json.dumps(k)}: {json.dumps(v)}" for k, v in ordered.items())
    path.write_text('{\n  "scenes": {\n' + lines + "\n  }\n}\n", encoding="utf-8")


def main():
    rows = {}
    for key, (file_name, objects) in scene_files().items():
        write_scene(SCENES / file_name, objects)
        rows[key] = file_name
    update_build_table(rows)
    FIXTURES.mkdir(parents=True, exist_ok=True)
    write_scene(FIXTURES / "pause_scene.json", pause_fixture())


if __name__ == "__main__":
    main()
