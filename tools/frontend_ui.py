"""Building blocks for the front end's scene files: UI elements, bound buttons and toggles, and
the pause menu that every play scene carries.

Used by generate_frontend_scenes.py; a play scene's generator imports pause_menu() from here:

    from frontend_ui import pause_menu
    objects, panels = pause_menu(canvas="Canvas", theme="theme", manager="Main/gate")
    # objects go to the scene's top level, panels among the Canvas's children; bind the HUD's
    # pause button with bound_button(..., "pause_menu", "PauseMenuBehaviour", "pause").

Positions and sizes are canvas units on a 720-unit-high canvas; anchors and pivots are 0..1.
"""

import json

CENTRE = ((0.5, 0.5), (0.5, 0.5))
WHITE = [1, 1, 1, 1]


def rect(anchor_min, anchor_max, position, size, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchor_min": list(anchor_min),
            "anchor_max": list(anchor_max), "pivot": list(pivot),
            "position": list(position), "size": list(size)}


def full_screen():
    return rect((0, 0), (1, 1), (0, 0), (0, 0))


def centred(position, size):
    return rect(*CENTRE, position, size)


def element(name, layout, *components, children=(), active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    o["components"] = [layout, *components]
    if children:
        o["children"] = list(children)
    return o


def label(name, text, layout, font=28, color=WHITE, arabic=False, align="middle_center"):
    # A shaped label gets its text from the shaping component at the first frame.
    components = [{"type": "Text", "text": "" if arabic else text, "font_size": font,
                   "alignment": align, "color": color}]
    if arabic:
        components.append({"type": "ArabicText", "source_text": text})
    return element(name, layout, *components)


def panel(name, layout, children, active=True, sprite="panel"):
    return element(name, layout, {"type": "Panel", "sprite": sprite}, children=children,
                   active=active)


# A fingertip, in canvas units: about 48 CSS pixels on a phone held sideways (390 tall).
FINGER = 88


def finger_margin(size):
    """The tap margin that makes a control `size` units across a finger's size to hit."""
    return max(0, (FINGER - size) // 2)


def reading_order(element):
    """Laid out left for right while the UI reads right to left (Arabic): a row's first slot, a
    grid's first number, "Next" and "Back" go to the side the reader starts from."""
    element["components"].append({"type": "RightToLeftMirror"})
    return element


def modal_panel(name, layout, children):
    """A dialog over a menu: opaque, the screen behind it dimmed, and taking every tap there."""
    return element(name, layout, {"type": "Panel", "sprite": "panel_modal",
                                  "color": [1, 1, 1, 1], "modal": True},
                   children=children, active=False)


def bound_button(name, layout, text, target, component, operation, argument=None,
                 arabic=False):
    """A button whose click calls `operation` of the first `component` on object `target`."""
    click = {"type": "Button", "on_click_objects": [target],
             "on_click_components": [component], "on_click_operations": [operation]}
    if argument is not None:
        click["on_click_arguments"] = [argument]
    caption = label("label", text, rect((0, 0), (1, 1), (0, 0), (0, 0)), font=26,
                    color=[0.1, 0.1, 0.12, 1], arabic=arabic)
    return element(name, layout, {"type": "Image", "sprite": "button"}, click,
                   children=[caption])


def switch(name, layout, text):
    """A toggle, on at load (the menus' start hooks invert it to show a stored "off"), with its
    caption on the left (on the right in Arabic); the check mark shows only while it is on."""
    box = {"type": "Image", "sprite": "toggle_box", "tap_margin": finger_margin(56)}
    toggle = {"type": "Toggle", "is_on": True, "graphic": None}
    o = element(name, layout, box, toggle, children=[
        element("check", rect((0, 0), (1, 1), (0, 0), (0, 0)),
                {"type": "Image", "sprite": "toggle_check", "tap_target": False}),
        label("caption", text, rect((0, 0.5), (0, 0.5), (-130, 0), (200, 48)), font=28),
    ])
    return reading_order(o)


def bind_switch_graphics(objects, path=""):
    """Points every toggle's "graphic" at its own check mark (paths are known only here)."""
    for o in objects:
        here = f"{path}/{o['name']}" if path else o["name"]
        for c in o.get("components", []):
            if c.get("type") == "Toggle" and c.get("graphic", 0) is None:
                c["graphic"] = here + "/check"
        bind_switch_graphics(o.get("children", []), here)


def over_the_game(top_panel, pause_panels):
    """The HUD's top bar between the pause panel and its options: paused, the game and its
    controls are dimmed and take no taps, while the bar (and its pause button, which continues
    the game as the back key does) stays as it is; the options cover it too."""
    pause_panel, option_panel = pause_panels
    return [pause_panel, top_panel, option_panel]


def pause_menu(canvas="Canvas", theme="theme", manager="Main/gate", name="pause_menu"):
    """The pause menu of a play scene: the PauseMenuBehaviour object and the two panels, both
    inactive at load, each with its unscaled panel animator. `theme` is the path of the scene's
    theme AudioSource object, `manager` the object that carries the level manager."""
    pause_panel = modal_panel("pausepanel", centred((0, 0), (460, 420)), [
        label("title", "Paused", centred((0, 150), (400, 60)), font=40),
        bound_button("Continue", centred((0, 70), (300, 60)), "Continue", name,
                     "PauseMenuBehaviour", "continuegame"),
        bound_button("Options", centred((0, 0), (300, 60)), "Options", name,
                     "PauseMenuBehaviour", "options"),
        bound_button("Restart", centred((0, -70), (300, 60)), "Restart", name,
                     "PauseMenuBehaviour", "restartGame"),
        bound_button("Quit", centred((0, -140), (300, 60)), "Quit", name,
                     "PauseMenuBehaviour", "exit"),
    ])
    pause_panel["components"].append({"type": "Animator", "controller": "pause_panel"})
    # The size of the pause panel, which stays up behind it: none of that shows round its edges.
    option_panel = modal_panel("optionpanel", centred((0, 0), (460, 420)), [
        label("title", "Options", centred((0, 150), (400, 60)), font=40),
        switch("music_toggle", centred((80, 50), (56, 56)), "Music"),
        switch("sound_toggle", centred((80, -30), (56, 56)), "Sound"),
        bound_button("Back", centred((0, -140), (300, 60)), "Back", name,
                     "PauseMenuBehaviour", "close_options"),
    ])
    option_panel["components"].append({"type": "Animator", "controller": "option_panel"})
    behaviour = {"name": name, "components": [{
        "type": "PauseMenuBehaviour",
        "pausepanel": f"{canvas}/pausepanel",
        "optionpanel": f"{canvas}/optionpanel",
        "toggleobj1": f"{canvas}/optionpanel/music_toggle",
        "toggleobj2": f"{canvas}/optionpanel/sound_toggle",
        "obj_theme": theme,
        "Scene_Manager": manager,
    }]}
    panels = [pause_panel, option_panel]
    bind_switch_graphics(panels, canvas)
    return [behaviour], panels


# ---- output

def flat(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def dump_object(o, indent):
    """One line for a small object; otherwise one line per component and nested children."""
    pad = "  " * indent
    line = pad + flat(o)
    if "children" not in o and len(line) <= 110:
        return line
    parts = [f'{pad}  {json.dumps(k)}: {flat(v)}' for k, v in o.items()
             if k not in ("components", "children")]
    if o.get("components"):
        inner = ",\n".join(f"{pad}    {flat(c)}" for c in o["components"])
        parts.append(f'{pad}  "components": [\n{inner}\n{pad}  ]')
    if o.get("children"):
        inner = ",\n".join(dump_object(c, indent + 2) for c in o["children"])
        parts.append(f'{pad}  "children": [\n{inner}\n{pad}  ]')
    return pad + "{\n" + ",\n".join(parts) + "\n" + pad + "}"


def write_scene(path, objects):
    inner = ",\n".join(dump_object(o, 2) for o in objects)
    path.write_text('{\n  "objects": [\n' + inner + "\n  ]\n}\n", encoding="utf-8")
