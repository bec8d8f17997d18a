#!/usr/bin/env python3
"""Writes the two mission scenes and the object templates they spawn from.

assets/scenes/city.json      build index 1, run by SceneAManager
assets/scenes/mission2.json  build index 14, run by Scene14_2Manager
assets/templates/            Toni, the six mission items, 25 soldiers, 25 civilians

Both scenes are cities of square blocks 10 m wide on a 20 m pitch, with 10 m roads between
them; the base stands on the crossing at the world origin. The city is the 10 x 10 block city
the benchmarks walk (the soldiers' 41-crossing tour and the civilians' 24-crossing loop are
its waypoints). Run it from anywhere; it rewrites its output in place.
"""

import json
from pathlib import Path

from frontend_ui import finger_margin, over_the_game, pause_menu, reading_order

ASSETS = Path(__file__).resolve().parent.parent / "assets"

# The mission item catalogue, in its order: (template file, object name, sprite).
ITEMS = [
    ("item_coke_bag", "Stolen coke bag", "item_coke_bag"),
    ("item_secret_file", "important file that contains priceless papers", "item_secret_file"),
    ("item_money_bag", "1 million $ money bag", "item_money_bag"),
    ("item_nuclear_bag", "Nuclear weopens bag to be delievered to Zorvek", "item_nuclear_bag"),
    ("item_saw", "Saw to cut some meat", "item_saw"),
    ("item_shopping_bags", "my Shopping bags", "item_shopping_bags"),
]
SOLDIERS = 25
CIVILIANS = 25
# On the road 10 m south of the base at the origin (7 m clear of its 6 x 6 volume).
RESPAWN = [0, 0, -10]

# The pickup type table, in its order (sprite i pictures type i): six coin colours, three jar
# shapes in six colours each, the lamp. A pickup's object name is its type.
COLOURS = ["black", "blue", "green", "pink", "red", "yellow"]
PICKUP_TYPES = (["Coin_black_evil"] + [f"Coin_{c}" for c in COLOURS[1:]]
                + [f"jar_{shape}_{c}" for shape in ("big", "cup", "small") for c in COLOURS]
                + ["lamp"])
PICKUP_SPRITES = [f"pickup_{name.lower()}" for name in PICKUP_TYPES]

# The soldiers' tour and the civilians' loop of the benchmark city, in crossings (a, b).
CITY_TOUR = [
    (0, 0), (1, 0), (2, 0), (3, 0), (5, 0), (6, 0), (7, 0), (8, 0), (8, 1), (8, 2), (8, 3),
    (8, 4), (8, 5), (8, 6), (8, 7), (8, 8), (7, 8), (6, 8), (5, 8), (4, 8), (3, 8), (2, 8),
    (1, 8), (0, 8), (0, 7), (0, 6), (1, 6), (2, 6), (3, 6), (4, 6), (5, 6), (5, 5), (4, 5),
    (3, 5), (2, 5), (1, 5), (0, 5), (0, 4), (0, 3), (0, 2), (0, 1),
]
CITY_LOOP = [
    (1, 1), (2, 1), (3, 1), (4, 1), (5, 1), (6, 1), (7, 1), (7, 2), (7, 3), (7, 4), (7, 5),
    (7, 6), (7, 7), (6, 7), (5, 7), (4, 7), (3, 7), (2, 7), (1, 7), (1, 6), (1, 5), (1, 4),
    (1, 3), (1, 2),
]


class City:
    """Blocks (i, j) and crossings (a, b) of a grid city; crossing `origin` is at (0, 0, 0)."""

    def __init__(self, blocks, origin):
        self.blocks = blocks
        self.offset = -20.0 * origin  # x (and z) of crossing 0

    def crossing(self, a, b):
        return [self.offset + 20.0 * a, 0.0, self.offset + 20.0 * b]

    def block_centre(self, i):
        return self.offset - 10.0 + 20.0 * i

    def ground_centre(self):
        return (self.block_centre(0) + self.block_centre(self.blocks - 1)) / 2

    def ground_size(self):
        return 20.0 * self.blocks


def r(v):
    """Rounds coordinates for the files: whole numbers without the point."""
    out = []
    for x in v:
        x = round(x, 3)
        out.append(int(x) if x == int(x) else x)
    return out


# ---- the world's edge

# The wall blocks round the playable area: as big as the city's own blocks, and the ground runs
# on under them. The player walks by moving its transform and stands a little way inside a wall
# it walks into, as with any building, so there must be ground there too.
WALL_BLOCK = 10.0


def walled_ground_size(size):
    """The side of the ground under a playable square of `size` metres and its walls."""
    return size + 2 * WALL_BLOCK


WALL_LENGTH = 10.0  # metres: one length of the wall model


def wall_lengths(side, length, height):
    """The wall model along one side of `length` metres, its face towards the city, in lengths
    stretched to fit; positions relative to the side's collider (its middle, `height` up)."""
    n = max(1, round(length / WALL_LENGTH))
    along_x = side in ("north", "south")
    yaw = {"north": 0, "south": 180, "east": 90, "west": -90}[side]
    out = []
    for k in range(n):
        d = (k + 0.5) * length / n - length / 2
        out.append({"name": f"wall_{k:02d}",
                    "position": r([d if along_x else 0, -height / 2, 0 if along_x else d]),
                    "rotation": [0, yaw, 0], "scale": r([length / n / WALL_LENGTH, 1, 1]),
                    "components": [appearance("wall")]})
    return out


def boundary(centre_x, centre_z, size):
    """Four walls round the playable square of `size` metres about (centre_x, centre_z), 3 m
    high on the buildings layer, so that nobody walks or drives off the ground and the navmesh
    and cameras take them for walls; the square's walkable area stays as it was. One box a side
    (the north and south ones across the corners): a seam between two boxes would catch a body
    walking into it. The boxes are drawn as the city's wall, by their children."""
    block, height = WALL_BLOCK, 3.0
    offset = size / 2 + block / 2
    long_side, short_side = size + 2 * block, size
    walls = [("north", (0, offset), (long_side, block)), ("south", (0, -offset), (long_side, block)),
             ("east", (offset, 0), (block, short_side)), ("west", (-offset, 0), (block, short_side))]
    return {"name": "boundary", "children": [
        {"name": f"boundary_{side}", "layer": "buildings",
         "position": r([centre_x + dx, height / 2, centre_z + dz]),
         "components": [{"type": "BoxCollider", "size": r([sx, height, sz])}, appearance("none")],
         "children": wall_lengths(side, max(sx, sz), height)}
        for side, (dx, dz), (sx, sz) in walls]}


def fall_guard(player):
    """The safety net below the walled ground: whatever falls below the world is put back."""
    return {"name": "fall_guard", "components": [
        {"type": "FallGuard", "player": player, "respawn_point": "Respawn_point"}]}


# ---- UI helpers

def rect(anchor_min, anchor_max, position, size, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchor_min": list(anchor_min),
            "anchor_max": list(anchor_max), "pivot": list(pivot),
            "position": list(position), "size": list(size)}


def label(name, text, at, size, font=28, active=True, arabic=False, align="middle_center",
          color=(1, 1, 1, 1)):
    components = [rect(*at, size),
                  {"type": "Text", "text": text, "font_size": font, "alignment": align,
                   "color": list(color)}]
    if arabic:
        components.append({"type": "ArabicText"})
    o = {"name": name, "components": components}
    if not active:
        o["active"] = False
    return o


def image(name, sprite, at, size, active=True, tap=False):
    o = {"name": name, "components": [
        rect(*at, size), {"type": "Image", "sprite": sprite, "tap_target": tap}]}
    if not active:
        o["active"] = False
    return o


def with_children(o, *children):
    o["children"] = list(children)
    return o


def button(name, sprite, at, size):
    return {"name": name, "components": [
        rect(*at, size), {"type": "Image", "sprite": "button_round"}, {"type": "Button"}],
        "children": [image("icon", sprite, ((0.5, 0.5), (0.5, 0.5), (0, 0)), (48, 48))]}


CENTRE = ((0.5, 0.5), (0.5, 0.5))
# The riding cameras keep a clear line to whom they follow; passers-by in the way are faded.
CAMERA_CLEARANCE = {"type": "CameraClearance", "blocking_mask": ["buildings"],
                    "fading_mask": ["civilians", "soldiers"]}
# The top of the screen under the objective line holds, from the top: the log message's plate,
# the bag panel and the pickup panel, all above the player's head, so that a message covers
# neither the player nor a control. Canvas units from the screen's sides to the plate: past the
# minimap on either side (16 from the edge, 180 wide).
LOG_MARGIN = 206
LOG_TOP, LOG_HEIGHT, LOG_FONT = 112, 64, 26
# The slot panels' pictures, their spacing, and the panels' height and distance from the top.
SLOT, SLOT_STEP, SLOT_PANEL_HEIGHT = 48, 56, 64
BAG_TOP, PICKUP_TOP = 180, 248


def slot_x(k, count):
    """Slot k's offset from the middle of a panel of `count` slots."""
    return (2 * k - count + 1) * SLOT_STEP // 2


def slot_panel_size(count):
    return (count * SLOT_STEP + 24, SLOT_PANEL_HEIGHT)


# The pause menu of both mission scenes: its behaviour object and its two panels.
PAUSE_OBJECTS, PAUSE_PANELS = pause_menu(canvas="Canvas", theme="theme", manager="Main/gate")


def hud_top_panel():
    """The HUD's top bar of every mission scene: child 0 the money label, child 1 the heart
    label (each with its icon), child 2 the pause button."""
    top_panel = {"name": "top_panel", "components": [
        rect((0, 1), (1, 1), (0, 0), (0, 64), pivot=(0.5, 1)),
        {"type": "Panel", "sprite": "panel"}], "children": [
        with_children(label("txt_money", "0", ((0, 0.5), (0, 0.5), (150, 0)), (160, 48),
                            align="middle_left"),
                      image("coin", "coin", ((0, 0.5), (0, 0.5), (-28, 0)), (40, 40))),
        with_children(label("txt_heart", "100", ((0, 0.5), (0, 0.5), (340, 0)), (160, 48),
                            align="middle_left"),
                      image("heart", "heart", ((0, 0.5), (0, 0.5), (-28, 0)), (40, 40))),
        button("pause_button", "icon_pause", ((1, 0.5), (1, 0.5), (-48, 0)), (56, 56)),
    ]}
    # The pause button is drawn small in the bar; a finger finds it all the same.
    top_panel["children"][2]["components"][1]["tap_margin"] = finger_margin(56)
    pause_click = top_panel["children"][2]["components"][2]
    pause_click.update({"on_click_objects": ["pause_menu"],
                        "on_click_components": ["PauseMenuBehaviour"],
                        "on_click_operations": ["pause"]})
    return top_panel


# The loading panel's two indicators in each mission scene: (bar behaviour, bar sprite,
# spinner behaviour).
LOADING_INDICATORS = {
    "SceneAManager": ("loadingbar", "loading_bar", "SimpleLoading"),
    "Scene14_2Manager": ("loadingcolorful", "loading_colorful", "rotatetotate"),
}


def ui(scene_title, manager_kind):
    """The HUD and panels both mission scenes share (child orders are the game's)."""
    top_panel = hud_top_panel()
    walk_controls = {"name": "walk_controls", "components": [
        rect((1, 0), (1, 0), (-200, 170), (360, 300))], "children": [
        button("Jump", "icon_jump", (*CENTRE, (100, 60)), (110, 110)),
        button("Punch", "icon_punch", (*CENTRE, (-30, -60)), (110, 110)),
        button("Fire", "icon_fire", (*CENTRE, (100, -80)), (110, 110)),
        button("Take car", "icon_take_car", (*CENTRE, (-120, 70)), (90, 90)),
    ]}
    fire_click = walk_controls["children"][2]["components"][2]
    fire_click.update({"on_click_objects": ["Toni/gun_mount"],
                       "on_click_components": ["GunShoot"],
                       "on_click_operations": ["Shoot"]})
    # Jump plays from Idle and from Running: the controller takes either jump parameter.
    walk_controls["children"][0]["components"][2].update({
        "on_click_objects": ["Toni"], "on_click_components": ["toni_animation"],
        "on_click_operations": ["jump_from_idle"]})
    for k, operation in ((1, "punch"), (3, "Enter_Car")):
        walk_controls["children"][k]["components"][2].update({
            "on_click_objects": ["Toni"], "on_click_components": ["player_behaviour"],
            "on_click_operations": [operation]})
    # The gun's target marker, shown by each shot for 20 s.
    marker = image("target_marker", "crosshair", (*CENTRE, (0, 40)), (96, 96), active=False)
    # The level manager's Analog: full deflection at the base's rim (radius 0).
    joystick = {"name": "joystick", "components": [
        rect((0, 0), (0, 0), (170, 170), (240, 240)),
        {"type": "Image", "sprite": "joystick_base"},
        {"type": "VirtualJoystick", "knob": "Canvas/joystick/knob"}], "children": [
        image("knob", "joystick_knob", (*CENTRE, (0, 0)), (100, 100))]}
    bag_panel = {"name": "bag_panel", "active": False, "components": [
        rect((0.5, 1), (0.5, 1), (0, -BAG_TOP), slot_panel_size(6), pivot=(0.5, 1)),
        {"type": "Panel", "sprite": "panel"}], "children": [
        reading_order(image(f"slot_{k}", "slot_empty", (*CENTRE, (slot_x(k, 6), 0)), (SLOT, SLOT),
                            active=False))
        for k in range(6)]}
    # Below the bag panel: eight slots, filled in pickup order.
    pickup_panel = {"name": "pickup_panel", "active": False, "components": [
        rect((0.5, 1), (0.5, 1), (0, -PICKUP_TOP), slot_panel_size(8), pivot=(0.5, 1)),
        {"type": "Panel", "sprite": "panel"}], "children": [
        reading_order(image(f"slot_{k}", "slot_empty", (*CENTRE, (slot_x(k, 8), 0)), (SLOT, SLOT),
                            active=False))
        for k in range(8)]}
    level_panel = {"name": "level_panel", "active": False, "components": [
        rect(*CENTRE, (0, 0), (900, 360)), {"type": "Panel", "sprite": "panel"}], "children": [
        label("title", "", (*CENTRE, (0, 120)), (860, 80), font=56),
        label("text_en", "", (*CENTRE, (0, 10)), (860, 110), font=28),
        label("text_ar", "", (*CENTRE, (0, -110)), (860, 110), font=30, arabic=True),
    ]}
    bar, bar_sprite, spinner = LOADING_INDICATORS[manager_kind]
    loading_panel = {"name": "loading_panel", "components": [
        rect((0, 0), (1, 1), (0, 0), (0, 0)), {"type": "Panel", "sprite": "panel_full",
                                               "color": [1, 1, 1, 1]}], "children": [
        label("loading_text", "Loading " + scene_title, (*CENTRE, (0, 60)), (800, 80), font=44),
        {"name": "spinner", "components": [
            rect(*CENTRE, (0, -60), (96, 96)),
            {"type": "Image", "sprite": "loading_ring", "tap_target": False},
            {"type": spinner, "rotateSpeed": 200}]},
        {"name": "bar", "components": [
            rect(*CENTRE, (0, -160), (600, 28)),
            {"type": "Image", "sprite": bar_sprite, "fill_method": "horizontal",
             "fill_amount": 0, "tap_target": False},
            {"type": bar, "speed": 0.5}]},
    ]}
    # On a dark plate under the objective line.
    log = label("txt_Log", "", ((0, 1), (1, 1), (0, -LOG_TOP)), (-2 * LOG_MARGIN, LOG_HEIGHT),
                font=LOG_FONT, active=False, arabic=True, color=(1, 0.95, 0.6, 1))
    log["components"][0]["pivot"] = [0.5, 1]
    log["components"][1]["plate"] = "message_plate"
    # The pause menu's panels come last: shown, they cover everything but the top bar and take
    # every tap.
    return {"name": "Canvas", "components": [rect((0, 0), (1, 1), (0, 0), (0, 0))],
            "children": [walk_controls, joystick, driving_controls(), bag_panel,
                         pickup_panel, marker,
                         log, level_panel, loading_panel, *over_the_game(top_panel, PAUSE_PANELS)]}


# ---- templates

def toni():
    parts = ["head", "arm_left", "arm_right", "leg_left", "leg_right", "backpack"]
    return {
        "name": "Toni", "tag": "Player", "layer": "player",
        "components": [
            {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "Rigidbody", "mass": 70, "useGravity": True, "freezeRotation": True},
            {"type": "Animator", "controller": "player"},
            # The sequencer walks the player from the controls and plays its actions.
            {"type": "toni_animation"},
            {"type": "player_behaviour", "Vechile": ["vehicles"], "gun": "gun",
             "Beatable": ["soldiers"]},
            {"type": "inventory_bag", "inventory_Sprites": [s for _, _, s in ITEMS],
             "Default_Sprite": "slot_empty"},
            {"type": "playerinventory", "inventory_Sprites": PICKUP_SPRITES,
             "Default_Sprite": "slot_empty"},
            appearance("figure", outfit="player", marker="player"),
        ],
        "children": [
            {"name": "body", "position": [0, 0.9, 0]},
            # Always active: a shot started on an inactive object would start nothing.
            {"name": "gun_mount", "position": [0.25, 1.3, 0.3], "components": [
                {"type": "AudioSource", "clip": "gunshot", "play_on_awake": False},
                {"type": "GunShoot", "gunEnd": "gun_mount/gunEnd",
                 "beatable_mask": ["soldiers", "buildings"], "fireRate": 0.25}],
             "children": [{"name": "gunEnd", "position": [0, 0, 0.45]}]},
            {"name": "gun", "active": False, "position": [0.25, 1.2, 0.35]},
            *[{"name": p} for p in parts],
            {"name": "player_camera", "position": [0, 3, -6], "rotation": [15, 0, 0],
             "components": [{"type": "Camera"}, CAMERA_CLEARANCE]},
        ],
    }


def appearance(model, outfit=None, color=None, marker=None, spin=False):
    """How the renderer draws an object (a figure, a car, a model of assets/models, ...) and
    the minimap marks it."""
    a = {"type": "Appearance", "model": model}
    if outfit:
        a["outfit"] = outfit
    if color:
        a["color"] = color
    if marker:
        a["marker"] = marker
    if spin:
        a["spin"] = True
    return a


# Each mission item's model and paint (tools/make_models makes the models).
ITEM_LOOKS = {
    "item_coke_bag": ("coke_bag", [0.92, 0.92, 0.88]),
    "item_secret_file": ("folder", [0.85, 0.7, 0.4]),
    "item_money_bag": ("money_bag", [0.6, 0.45, 0.25]),
    "item_nuclear_bag": ("case", [0.95, 0.8, 0.1]),
    "item_saw": ("saw", [1, 0.45, 0.05]),
    "item_shopping_bags": ("shopping", [0.9, 0.25, 0.5]),
}


def item(file_name, name):
    model, color = ITEM_LOOKS[file_name]
    return {"name": name, "children": [
        {"name": "pickup", "layer": "items", "components": [
            {"type": "BoxCollider", "size": [0.6, 0.6, 0.6]}, {"type": "an_inventory"},
            appearance(model, color=color, spin=True)]},
        {"name": "model"},
    ]}


def character(name, layer, controller, extra, tag=None, marker=None):
    """A walking character: capsule and dynamic body on the root, pivot at the feet, moved by
    its agent and the character motor; dressed as its controller's kind."""
    o = {"name": name}
    if tag:
        o["tag"] = tag
    o["layer"] = layer
    o["components"] = [
        {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "Rigidbody", "mass": 70},
        {"type": "NavMeshAgent", "stoppingDistance": 0},
        {"type": "Animator", "controller": controller},
        {"type": "mThirdPersonCharacter"},
        *extra,
        appearance("figure", outfit=controller, marker=marker),
    ]
    return o


def soldier(k):
    # The reach trigger sits on the root, so that its hooks reach the soldier's behaviour (and
    # a gun ray that meets it finds the soldier). Sight sees the player and the buildings only:
    # the soldiers' own reach triggers would block it.
    behaviours = [
        {"type": "man1_behaviour", "enemy_health": 30, "points": [], "speed": 0},
        {"type": "EnemyVisibility", "player_mask": ["player", "buildings"]},
        {"type": "SphereCollider", "isTrigger": True, "radius": 1.2, "center": [0, 0.9, 0]},
    ]
    return character(f"soldier_{k:02d}", "soldiers", "soldier", behaviours, tag="Enemy",
                     marker="soldier")


def civilian(k):
    return character(f"civilian_{k:02d}", "civilians", "civilian",
                     [{"type": "CivilianBehaviour"}])


# ---- pickups and the sky

def sky():
    """The scene's skies: the active child of "Sky" is the one in place; a skull brings the
    night."""
    return {"name": "Sky", "children": [{"name": "SkyDay"}, {"name": "SkyNight", "active": False}]}


PICKUP_COLORS = {"coin": [1, 0.85, 0.2], "jar": [0.6, 0.9, 1], "lamp": [1, 0.75, 0.1],
                 "skull": [0.95, 0.95, 0.88]}
# A colour word in a pickup's name colours it ("Coin_red", "jar_big_yellow").
COLOR_WORDS = {"black": [0.15, 0.12, 0.18], "blue": [0.2, 0.45, 1], "green": [0.2, 0.95, 0.3],
               "pink": [1, 0.45, 0.8], "red": [1, 0.15, 0.1], "yellow": [1, 0.9, 0.1]}


def pickup_color(name, tag):
    color = PICKUP_COLORS[tag]
    for word, c in COLOR_WORDS.items():
        if word in name:
            color = c
    return color


def pickup(name, tag, at):
    """A body-less trigger on layer 2, tagged by its kind."""
    return {"name": name, "tag": tag, "layer": "Ignore Raycast", "position": r(at), "components": [
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.5},
        {"type": "Rotator", "direction": [0, 1, 0], "speed": 90},
        appearance(tag, color=pickup_color(name, tag), spin=True)]}


def pickup_kind(name):
    for prefix, kind in (("Coin_", "coin"), ("jar_", "jar"), ("skull", "skull")):
        if name.startswith(prefix):
            return kind
    return "lamp"


def city_pickups(city):
    """Rows of pickups in the middle of road halves that carry no waypoint, spawn point or
    scripted walk, 2 m apart along the road, at the items' height."""
    def halfway(a, b, east):  # the middle of the road from crossing (a, b) east or north
        x, _, z = city.crossing(a, b)
        return (x + 10, z) if east else (x, z + 10)

    def row(names, middle, along):
        out = []
        for k, name in enumerate(names):
            d = 2 * k - (len(names) - 1)
            out.append(pickup(name, pickup_kind(name),
                              [middle[0] + along[0] * d, 0.6, middle[1] + along[1] * d]))
        return out

    return {"name": "pickups", "children": [
        *row(PICKUP_TYPES[:6], halfway(1, 1, True), (1, 0)),
        *row(["jar_big_red", "jar_cup_blue", "jar_small_green"], halfway(7, 5, False), (0, 1)),
        *row(["jar_big_yellow", "jar_cup_pink", "lamp", "jar_small_black"], halfway(2, 7, True),
             (1, 0)),
        *row(["skull_1"], halfway(6, 3, True), (1, 0)),
        *row(["skull_2"], halfway(1, 3, False), (0, 1)),
    ]}


# ---- the police checkpoint

def city_checkpoint(city):
    """The road east from crossing (2, 3), which no waypoint, spawn point or pickup uses, closed
    by a barrier halfway; the checkpoint's volume lies across the road on the barrier's east side,
    its two policemen beside it facing east."""
    x, _, z = city.crossing(2, 3)
    middle = x + 10
    return {"name": "checkpoint", "children": [
        {"name": "barrier", "layer": "buildings", "position": r([middle, 0.6, z]),
         "components": [{"type": "BoxCollider", "size": [0.5, 1.2, 10]}, appearance("barrier")]},
        {"name": "checkpoint_volume", "layer": "Ignore Raycast", "position": r([middle + 2.5, 0, z]),
         "components": [
             {"type": "BoxCollider", "isTrigger": True, "size": [4, 3, 10], "center": [0, 1.5, 0]},
             {"type": "police_border", "Soldier1": "checkpoint/policeman_1",
              "Soldier2": "checkpoint/policeman_2", "dur_talking": 10,
              "txt_Log": "Canvas/txt_Log"}]},
        *[{"name": f"policeman_{k}", "layer": "civilians",
           "position": r([middle + 1.5, 0, z + side]), "rotation": [0, 90, 0],
           "components": [
               {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
               {"type": "Animator", "controller": "policeman"},
               appearance("figure", outfit="policeman")]}
          for k, side in ((1, -3), (2, 3))],
    ]}


# ---- cars

# Where the player's body waits while driving: a floor of its own far outside the city. Its
# kinematic body keeps it off the navmesh (nobody walks there; the body may walk about on it
# while the driving controls move the axes).
PARKING = [0, -50, 1000]
PLAYER_BEHAVIOUR_FIELDS = {
    "type": "player_behaviour", "Move_tmp_location_during_car": "parking/point",
    "Walk_Controll_Ui": "Canvas/walk_controls", "Analog_Ui": "Canvas/joystick",
    "Car_Controll_Ui": "Canvas/driving_controls"}


def touch_button(name, sprite, at, size, axis, value):
    return {"name": name, "components": [
        rect(*at, size), {"type": "Image", "sprite": "button_round"},
        {"type": "TouchButton", "axis_name": axis, "axis_value": value}],
        "children": [image("icon", sprite, (*CENTRE, (0, 0)), (48, 48))]}


def driving_controls(leave_car=True):
    """Shown in a car: throttle and brake share "Vertical" (the brake is child 1, paired with
    the throttle), steer left and right share "Horizontal", then Leave car (Toni's), unless
    `leave_car` is false."""
    # Above the throttle, clear of the minimap in the top corner.
    leave = button("Leave car", "icon_leave_car", ((1, 0), (1, 0), (-110, 300)), (100, 100))
    leave["components"][2].update({
        "on_click_objects": ["Toni"], "on_click_components": ["player_behaviour"],
        "on_click_operations": ["EXit_Car"]})
    return {"name": "driving_controls", "active": False, "components": [
        rect((0, 0), (1, 1), (0, 0), (0, 0))], "children": [
        touch_button("throttle", "icon_throttle", ((1, 0), (1, 0), (-110, 130)), (150, 150),
                     "Vertical", 1),
        touch_button("brake", "icon_brake", ((1, 0), (1, 0), (-280, 100)), (130, 130),
                     "Vertical", -1),
        touch_button("left", "icon_steer_left", ((0, 0), (0, 0), (110, 120)), (150, 150),
                     "Horizontal", -1),
        touch_button("right", "icon_steer_right", ((0, 0), (0, 0), (280, 120)), (150, 150),
                     "Horizontal", 1),
        *([leave] if leave_car else []),
    ]}


def car(path=""):
    """A car the player can take. The car physics on the root, driven by its AI; children 0-5
    the wheels, body and lights, 6 the seated driver, 7 the entrance point beside the driver's
    door (outside the body's box), 8 the car's camera. `path`: how references to its children
    begin (empty in the template; "<name>/" for a car written into a scene)."""
    wheels = ["wheel_front_left", "wheel_front_right", "wheel_rear_left", "wheel_rear_right"]
    driver = {"name": "driver", "layer": "civilians", "position": [-0.45, 0.5, 0.2],
              "components": [
                  {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8,
                   "center": [0, 0.9, 0]},
                  # Without gravity: nothing builds up while it sits with collisions off.
                  {"type": "Rigidbody", "mass": 70, "useGravity": False},
                  {"type": "NavMeshAgent", "stoppingDistance": 0, "enabled": False},
                  {"type": "Animator", "controller": "driver"},
                  {"type": "mThirdPersonCharacter"},
                  {"type": "person_in_car"},
                  appearance("figure", outfit="driver")]}
    return {
        "name": "car", "layer": "vehicles",
        "components": [
            {"type": "BoxCollider", "size": [1.8, 1, 4.2], "center": [0, 0.95, 0]},
            {"type": "Rigidbody", "mass": 800},
            {"type": "CarBody", "wheels": [path + w for w in wheels]},
            {"type": "AiDriving"},
            {"type": "PlayerDriving", "enabled": False},
            {"type": "AudioSource", "clip": "engine_loop", "loop": True},
            {"type": "CarEngineSound"},
            {"type": "stop_moving_car"},
            appearance("car"),
        ],
        "children": [
            *[{"name": w, "position": [x, 0.35, z]}
              for w, (x, z) in zip(wheels, ((-0.85, 1.3), (0.85, 1.3), (-0.85, -1.3),
                                            (0.85, -1.3)))],
            {"name": "body", "position": [0, 0.95, 0]},
            {"name": "lights", "position": [0, 0.9, 2.1]},
            driver,
            {"name": "entrance", "position": [-2.4, 0, 0.2]},
            {"name": "car_camera", "active": False, "position": [0, 3, -7],
             "rotation": [15, 0, 0], "components": [{"type": "Camera"}, CAMERA_CLEARANCE]},
        ],
    }


def placed_car(name, at, yaw, circuit=None):
    """A car standing on the road; with no circuit its AI holds it braked."""
    o = {"template": "car", "name": name, "position": r(at), "rotation": [0, yaw, 0]}
    if circuit:
        o["overrides"] = [{"type": "AiDriving", "circuit": circuit}]
    return o


def parking():
    return {"name": "parking", "position": PARKING, "children": [
        {"name": "floor", "layer": "ground", "position": [0, -0.5, 0], "components": [
            {"type": "BoxCollider", "size": [200, 1, 200]},
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False}]},
        {"name": "point"}]}


def city_cars(city):
    """Two cars parked on the road through crossing (3, 3), facing north, 3 m north and 10 m
    south of it, near the respawn point on roads nothing else uses (civilians crossing the city
    keep away from them too). Two more drive round the block south-east of the base, on the
    centre lines of the roads between crossings (5, 3), (6, 3), (6, 4) and (5, 4), which no
    waypoint, spawn point, pickup or walk uses; they start half a loop apart."""
    corners = [city.crossing(a, b) for a, b in ((5, 3), (6, 3), (6, 4), (5, 4))]
    loop = []
    for k, p in enumerate(corners):
        q = corners[(k + 1) % 4]
        loop += [p, [(p[0] + q[0]) / 2, 0, (p[2] + q[2]) / 2]]
    x3, _, z3 = city.crossing(3, 3)
    return [
        points("car_circuit", loop, "w"),
        placed_car("car_parked_1", [x3 + 2.5, 0, z3 + 3], 0),
        placed_car("car_parked_2", [x3 + 2.5, 0, z3 - 10], 0),
        placed_car("car_circuit_1", loop[1], 90, "car_circuit"),
        placed_car("car_circuit_2", loop[5], -90, "car_circuit"),
        parking(),
    ]


def mission2_cars(city):
    """One car parked on the road north from crossing (3, 1), which no waypoint or spawn point
    uses, and the parking point."""
    x, _, z = city.crossing(3, 1)
    return [placed_car("car_parked_1", [x + 2.5, 0, z + 10], 0), parking()]


# ---- scenes

def points(parent, positions, prefix):
    return {"name": parent, "children": [
        {"name": f"{prefix}{k:02d}", "position": r(p)} for k, p in enumerate(positions)]}


# The cycle of the lights at a crossing: the north-south pair's green and amber while the
# east-west one shows red, then the other way round.
LIGHT_CYCLE = {"green": 8, "amber": 2, "red": 10}
STREET_NAMES = ["street_sign_palm", "street_sign_market", "street_sign_harbour"]
SHOP_SIGNS = ["sign_cafe", "sign_pharmacy", "sign_bakery", "sign_market"]


def traffic_lights(name, x, z):
    """Two lights on opposite corners of the crossing at (x, z): one facing south down the
    road along z, one facing west down the road along x, half a cycle apart."""
    out = []
    for k, (dx, dz, yaw, offset) in enumerate(((4.4, -4.4, 0, 0), (-4.4, 4.4, 90, 10))):
        light = {"name": f"traffic_light_{name}_{k}", "position": r([x + dx, 0.14, z + dz]),
                 "rotation": [0, yaw, 0], "components": [
                     appearance("traffic_light"),
                     {"type": "TrafficLight", **LIGHT_CYCLE, "offset": offset}],
                 "children": [{"name": lamp, "components": [appearance(f"signal_{lamp}")]}
                              for lamp in ("red", "amber", "green")]}
        out.append(light)
    return out


def street_sign(name, x, z, b):
    """The name of the road along x through crossing row b, on the crossing's north-east
    corner."""
    return {"name": name, "position": r([x + 4.3, 0.14, z + 4.3]),
            "components": [appearance(STREET_NAMES[b % len(STREET_NAMES)])]}


def shop_signs(city):
    """Shop names over the ground floor of some buildings, on the side facing south (the way
    the player first looks) or west."""
    out = []
    for i in range(city.blocks):
        for j in range(city.blocks):
            if (3 * i + 5 * j) % 4 != 1:
                continue
            x, z = city.block_centre(i), city.block_centre(j)
            kind = SHOP_SIGNS[(i + 2 * j) % len(SHOP_SIGNS)]
            if (i + j) % 2:
                at, yaw = [x + 1.5, 2.9, z - 5.06], 0
            else:
                at, yaw = [x - 5.06, 2.9, z - 1.5], 90
            out.append({"name": f"shop_sign_{i}_{j}", "position": r(at), "rotation": [0, yaw, 0],
                        "components": [appearance(kind)]})
    return out


def street_furniture(city):
    """What dresses the city and stands in no one's way (no colliders): a pavement round each
    block, a street lamp on each block's east side facing the road, trees, benches, crossings
    with zebras and traffic lights, street names and shop signs here and there; palms beside
    the base."""
    out = []
    for i in range(city.blocks):
        for j in range(city.blocks):
            x, z = city.block_centre(i), city.block_centre(j)
            out.append({"name": f"pavement_{i}_{j}", "position": r([x, 0, z]),
                        "scale": [12.4, 1, 12.4],
                        "components": [appearance("pavement", color=[0.62, 0.6, 0.56])]})
            out.append({"name": f"lamp_{i}_{j}", "position": r([x + 5.8, 0.14, z]),
                        "rotation": [0, 90, 0], "components": [appearance("street_lamp")]})
            if (i + 2 * j) % 3 == 0:
                out.append({"name": f"tree_{i}_{j}", "position": r([x - 5.6, 0.14, z + 3]),
                            "components": [appearance("tree", color=[0.25, 0.5, 0.2])]})
            if (3 * i + j) % 4 == 1:
                out.append({"name": f"bench_{i}_{j}", "position": r([x, 0.14, z - 5.6]),
                            "rotation": [0, 180, 0], "components": [appearance("bench")]})
    for a in range(city.blocks - 1):
        for b in range(city.blocks - 1):
            x, _, z = city.crossing(a, b)
            if (a + b) % 3 == 0:
                out.append({"name": f"crossing_{a}_{b}", "position": r([x, 0, z]),
                            "components": [appearance("crossing")]})
                out += traffic_lights(f"{a}_{b}", x, z)
            elif (a + 2 * b) % 5 == 1:
                out.append(street_sign(f"street_sign_{a}_{b}", x, z, b))
    out += shop_signs(city)
    for k, (dx, dz) in enumerate(((-4.5, -4.5), (4.5, -4.5), (-4.5, 4.5), (4.5, 4.5))):
        out.append({"name": f"palm_{k}", "position": [dx, 0, dz],
                    "components": [appearance("palm", color=[0.2, 0.55, 0.2])]})
    return {"name": "street", "children": out}


def mission_scene(city, title, manager, patrol, items, civilians=None):
    """One mission scene. `patrol`, `items`, `civilians` are lists of world positions."""
    half = city.ground_size() / 2
    c = city.ground_centre()
    objects = [
        {"name": "ground", "layer": "ground", "position": r([c, -0.5, c]), "components": [
            {"type": "BoxCollider", "size": r([walled_ground_size(2 * half), 1,
                                               walled_ground_size(2 * half)])}]},
        {"name": "buildings", "children": [
            {"name": f"building_{i}_{j}", "layer": "buildings",
             "position": r([city.block_centre(i), h / 2, city.block_centre(j)]),
             "components": [{"type": "BoxCollider", "size": r([10, h, 10])}]}
            for i in range(city.blocks) for j in range(city.blocks)
            for h in [5 + (7 * i + 13 * j) % 16]]},
        boundary(c, c, 2 * half),
        # Road strips for drawing; the ground carries everyone.
        {"name": "roads", "children": [
            *[{"name": f"road_x_{a}", "position": r([c, 0.01, city.crossing(0, a)[2]]),
               "scale": r([2 * half, 1, 10]), "components": [appearance("road")]}
              for a in range(city.blocks - 1)],
            *[{"name": f"road_z_{a}", "position": r([city.crossing(a, 0)[0], 0.01, c]),
               "scale": r([10, 1, 2 * half]), "components": [appearance("road")]}
              for a in range(city.blocks - 1)]]},
        street_furniture(city),
        {"name": "Main", "children": [
            {"name": "gate", "tag": "gate", "layer": "Ignore Raycast", "components": [
                {"type": "BoxCollider", "isTrigger": True, "size": [6, 3, 6],
                 "center": [0, 1.5, 0]},
                manager, appearance("base", marker="base")]},
            {"name": "gate_particle", "position": [0, 3.5, 0]},
        ]},
        # Outside the base volume; the player starts where a retry puts it.
        {"name": "Respawn_point", "position": RESPAWN},
        fall_guard("Toni"),
        {"template": "Toni", "position": RESPAWN, "overrides": [
            {"type": "inventory_bag", "inventory_panel": "Canvas/bag_panel",
             "txt_Log": "Canvas/txt_Log"},
            {"type": "playerinventory", "SkyNight": "Sky/SkyNight",
             "inventory_panel": "Canvas/pickup_panel", "txt_Log": "Canvas/txt_Log"},
            {"type": "GunShoot", "path": "gun_mount",
             "target_canvas_ui": "Canvas/target_marker"},
            PLAYER_BEHAVIOUR_FIELDS]},
        sky(),
        {"name": "cinema_camera", "active": False, "position": [24, 18, -24],
         "rotation": [30, -45, 0], "components": [{"type": "Camera"}]},
        points("item_points", items, "item_point_"),
        points("AI_patrol", patrol, "p"),
    ]
    if civilians:
        objects.append(points("Ai_Civillian", civilians, "c"))
    objects.append({"name": "theme", "components": [
        {"type": "AudioSource", "clip": "theme", "loop": True}]})
    objects.extend(PAUSE_OBJECTS)
    objects.append(ui(title, manager["type"]))
    return {"objects": objects}


def manager_fields(kind, patrol_count, item_count, with_civilians):
    """The level manager's editor fields, in the order of its declaration."""
    m = {"type": kind, "Player": "Toni"}
    if with_civilians:
        m["Player_anim"] = "Toni"
    m["Respawn_point"] = "Respawn_point"
    if with_civilians:
        m["Main_Gate_Particle"] = "Main/gate_particle"
    m.update({
        "level_panel": "Canvas/level_panel",
        "loading_panel": "Canvas/loading_panel",
        "txt_Log": "Canvas/txt_Log",
        "txt_heart": "Canvas/top_panel/txt_heart",
        "txt_money": "Canvas/top_panel/txt_money",
        "inventory_points_trans": [f"item_points/item_point_{k:02d}" for k in range(item_count)],
        "inventory_objs": [{"template": t} for t, _, _ in ITEMS],
        "patrol_points_trans": [f"AI_patrol/p{k:02d}" for k in range(patrol_count)],
        "soldiers": [{"template": f"soldier_{k:02d}"} for k in range(1, SOLDIERS + 1)],
    })
    if with_civilians:
        m["patrol_Civillians_trans"] = [f"Ai_Civillian/c{k:02d}" for k in range(24)]
        m["Civillians"] = [{"template": f"civilian_{k:02d}"} for k in range(1, CIVILIANS + 1)]
    m.update({
        "cinema_camera": "cinema_camera",
        "MainCam": "Toni/player_camera",
        "walk_controller_panel": "Canvas/walk_controls",
        "Analog": "Canvas/joystick",
    })
    return m


def city_scene():
    city = City(10, 4)
    patrol = [city.crossing(a, b) for a, b in CITY_TOUR]
    civilians = [city.crossing(a, b) for a, b in CITY_LOOP]

    def east(a, b):  # halfway from crossing (a, b) to (a + 1, b)
        return [city.crossing(a, b)[0] + 10, 0, city.crossing(a, b)[2]]

    def north(a, b):  # halfway from crossing (a, b) to (a, b + 1)
        return [city.crossing(a, b)[0], 0, city.crossing(a, b)[2] + 10]

    items = [east(a, b) for b in (0, 2, 6, 8) for a in (0, 2, 5, 7)]
    items += [north(a, 4) for a in (0, 2, 6, 8)] + [north(4, 7)]
    manager = manager_fields("SceneAManager", len(patrol), len(items), True)
    scene = mission_scene(city, "the city", manager, patrol, items, civilians)
    scene["objects"].append(city_pickups(city))
    scene["objects"].append(city_checkpoint(city))
    scene["objects"].extend(city_cars(city))
    return scene


def mission2_scene():
    # 7 x 7 blocks, crossings (a, b) for a, b = 0..5; the base on crossing (2, 2).
    city = City(7, 2)
    crossings = [(a, b) for b in range(6) for a in (range(6) if b % 2 == 0 else range(5, -1, -1))]
    crossings.remove((2, 2))
    patrol = [city.crossing(a, b) for a, b in crossings]
    # Six halfway points on the outer roads close the patrol up to 41.
    patrol += [[city.crossing(a, 5)[0] + 10, 0, city.crossing(0, 5)[2]] for a in (0, 2, 4)]
    patrol += [[city.crossing(0, 0)[0], 0, city.crossing(0, b)[2] + 10] for b in (0, 2, 4)]
    used = {tuple(p) for p in patrol}
    items = []
    for b in range(6):
        for a in range(5):
            p = [city.crossing(a, b)[0] + 10, 0, city.crossing(a, b)[2]]
            # Not on a waypoint, and not at the base's door.
            if tuple(p) not in used and abs(p[0]) + abs(p[2]) > 10:
                items.append(p)
    items = items[::max(1, len(items) // 21)][:21]
    manager = manager_fields("Scene14_2Manager", len(patrol), len(items), False)
    scene = mission_scene(city, "the harbour district", manager, patrol, items)
    scene["objects"].extend(mission2_cars(city))
    return scene


# ---- output

def dump(value, indent=0):
    """JSON with one line per object and per component, nested objects indented."""
    pad = "  " * indent
    one_line = pad + flat(value)
    if isinstance(value, dict) and "children" not in value and len(one_line) <= 150:
        return one_line
    if isinstance(value, dict) and ("children" in value or "components" in value
                                    or "objects" in value):
        lines = []
        for key, v in value.items():
            if key in ("children", "objects") and v:
                inner = ",\n".join(dump(x, indent + 2) for x in v)
                lines.append(f'{pad}  "{key}": [\n{inner}\n{pad}  ]')
            elif key == "components" and v:
                inner = ",\n".join(dump_component(x, indent + 2) for x in v)
                lines.append(f'{pad}  "{key}": [\n{inner}\n{pad}  ]')
            else:
                lines.append(f"{pad}  {json.dumps(key)}: {flat(v)}")
        return pad + "{\n" + ",\n".join(lines) + "\n" + pad + "}"
    return pad + flat(value)


def dump_component(c, indent):
    pad = "  " * indent
    line = pad + flat(c)
    if len(line) <= 100:
        return line
    fields = ",\n".join(f"{pad}  {json.dumps(k)}: {wrapped(v, indent + 1)}"
                         for k, v in c.items())
    return pad + "{\n" + fields + "\n" + pad + "}"


def wrapped(v, indent):
    """A long list with a few entries a line."""
    if not isinstance(v, list) or len(flat(v)) <= 80:
        return flat(v)
    pad = "  " * (indent + 1)
    rows, row = [], []
    for x in v:
        if row and len(pad) + len(", ".join(row + [flat(x)])) > 98:
            rows.append(", ".join(row))
            row = []
        row.append(flat(x))
    rows.append(", ".join(row))
    return "[\n" + ",\n".join(pad + row for row in rows) + "\n" + "  " * indent + "]"


def flat(v):
    return json.dumps(v, ensure_ascii=False, separators=(", ", ": "))


def write(path, doc):
    path.write_text(dump(doc) + "\n", encoding="utf-8")


def main():
    templates = ASSETS / "templates"
    templates.mkdir(exist_ok=True)
    write(templates / "Toni.json", toni())
    for file_name, name, _ in ITEMS:
        write(templates / f"{file_name}.json", item(file_name, name))
    for k in range(1, SOLDIERS + 1):
        write(templates / f"soldier_{k:02d}.json", soldier(k))
    for k in range(1, CIVILIANS + 1):
        write(templates / f"civilian_{k:02d}.json", civilian(k))
    write(templates / "car.json", car())
    write(ASSETS / "scenes" / "city.json", city_scene())
    write(ASSETS / "scenes" / "mission2.json", mission2_scene())


if __name__ == "__main__":
    main()
