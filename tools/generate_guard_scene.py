#!/usr/bin/env python3
"""Writes the guard scene and the templates only it uses.

assets/scenes/guards.json   build index 2, run by Scene14_2Manager, enemies are patrol guards
assets/templates/           Aladdine (the simple player), guard_01 ... guard_25
assets/build_table.json     the row "2" (every other row is kept)

The scene is a city of 6 x 6 square blocks 10 m wide on a 20 m pitch, with 10 m roads between
them and the base on the crossing at the world origin. The guards' two loops run round the four
blocks about the base ("AI_patrol_center") and round the north-east block ("AI_patrol_hood"),
13 waypoints each along the middle of the roads. The six mission items are the mission scenes'
templates. Run it from anywhere; it rewrites its output in place.
"""

import json
from pathlib import Path

from generate_mission_scenes import appearance
from frontend_ui import (CENTRE, bound_button, element, finger_margin, full_screen, label,
                         over_the_game, panel, pause_menu, rect, write_scene)
from generate_mission_scenes import (BAG_TOP, CAMERA_CLEARANCE, LOG_FONT, LOG_HEIGHT,
                                     LOG_MARGIN, LOG_TOP, SLOT, boundary, fall_guard,
                                     hud_top_panel, slot_panel_size, slot_x, walled_ground_size)

ASSETS = Path(__file__).resolve().parent.parent / "assets"

# The mission item templates in catalogue order, and the bag's sprites in the same order.
ITEMS = ["item_coke_bag", "item_secret_file", "item_money_bag", "item_nuclear_bag", "item_saw",
         "item_shopping_bags"]
GUARDS = 25
ROUTE_LENGTH = 13
# On the road 10 m south of the base (7 m clear of its 6 x 6 volume).
RESPAWN = [0, 0, -10]

BLOCKS = 6
PITCH = 20.0
# Crossings (a, b), a and b from 0 to 4, lie between the blocks; crossing (2, 2) is the origin.
CROSSINGS = 5


def crossing(a, b):
    return [PITCH * (a - 2), 0.0, PITCH * (b - 2)]


def block_centre(i):
    return PITCH * (i - 2.5)


def r(v):
    """Rounds coordinates for the files: whole numbers without the point."""
    out = []
    for x in v:
        x = round(x, 3)
        out.append(int(x) if x == int(x) else x)
    return out


def along(corners, count):
    """`count` points evenly spaced along the closed polyline through `corners`, starting at the
    first corner."""
    edges = list(zip(corners, corners[1:] + corners[:1]))
    lengths = [abs(b[0] - a[0]) + abs(b[2] - a[2]) for a, b in edges]  # axis-aligned edges
    total = sum(lengths)
    out = []
    for k in range(count):
        d = total * k / count
        for (a, b), length in zip(edges, lengths):
            if d <= length:
                t = d / length
                out.append([a[i] + (b[i] - a[i]) * t for i in range(3)])
                break
            d -= length
    return out


def centre_route():
    corners = [crossing(1, 1), crossing(1, 3), crossing(3, 3), crossing(3, 1)]
    return along(corners, ROUTE_LENGTH)


def hood_route():
    corners = [crossing(3, 3), crossing(3, 4), crossing(4, 4), crossing(4, 3)]
    return along(corners, ROUTE_LENGTH)


def road_midpoints():
    """The middle of every road between two neighbouring crossings."""
    out = []
    for a in range(CROSSINGS):
        for b in range(CROSSINGS - 1):
            p = crossing(a, b)
            out.append([p[0], 0.0, p[2] + PITCH / 2])  # northwards
            q = crossing(b, a)
            out.append([q[0] + PITCH / 2, 0.0, q[2]])  # eastwards
    return out


def far_from_base(p, metres=12.0):
    return max(abs(p[0]), abs(p[2])) >= metres


def guard_points():
    """41 spawn points: every crossing but the base's, then road middles away from the base."""
    points = [crossing(a, b) for b in range(CROSSINGS) for a in range(CROSSINGS)
              if (a, b) != (2, 2)]
    points += [p for p in road_midpoints() if far_from_base(p)]
    return points[:41]


def item_points():
    """21 spawn points 5 m from a crossing along a road, away from the base; none is a guard
    point (those are crossings and road middles)."""
    quarters = []
    for m in road_midpoints():
        northwards = m[0] == round(m[0] / PITCH) * PITCH
        for d in (-5, 5):
            p = [m[0], 0.0, m[2] + d] if northwards else [m[0] + d, 0.0, m[2]]
            if far_from_base(p):
                quarters.append(p)
    step = len(quarters) / 21
    return [quarters[int(k * step)] for k in range(21)]


# ---- templates

def aladdine():
    parts = ["body", "head", "arm_left", "arm_right", "leg_left", "leg_right"]
    return {
        "name": "Aladdine", "tag": "Player", "layer": "player",
        "components": [
            {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "Rigidbody", "mass": 70, "useGravity": True, "freezeRotation": True},
            {"type": "Animator", "controller": "simple_player"},
            {"type": "characterController"},
            # Items count into the bag of whatever "Player" touches them.
            {"type": "inventory_bag", "inventory_Sprites": ITEMS, "Default_Sprite": "slot_empty"},
            appearance("figure", outfit="player", marker="player"),
        ],
        "children": [
            {"name": "aladdine_camera", "position": [0, 3, -6], "rotation": [15, 0, 0],
             "components": [{"type": "Camera"}, CAMERA_CLEARANCE]},
            *[{"name": p} for p in parts],
        ],
    }


def guard(k):
    return {
        "name": f"guard_{k:02d}", "tag": "Enemy", "layer": "soldiers",
        "components": [
            {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "Rigidbody", "mass": 70},
            {"type": "NavMeshAgent", "stoppingDistance": 0},
            {"type": "Animator", "controller": "guard"},
            {"type": "mThirdPersonCharacter"},
            # The reach: on the root, so that its hooks reach the guard's behaviour.
            {"type": "SphereCollider", "isTrigger": True, "radius": 1.2, "center": [0, 0.9, 0]},
            {"type": "Patrol", "points": [], "speed": 0, "enemy_health": 30,
             "stop_patrol_start_chase": False, "Player_Name": "Aladdine"},
            appearance("figure", outfit="guard", marker="soldier"),
        ],
    }


# ---- the scene

def points(parent, positions, prefix):
    return {"name": parent, "children": [
        {"name": f"{prefix}{k:02d}", "position": r(p)} for k, p in enumerate(positions)]}


def street():
    """Pavements round the blocks, a lamp on each block's east side, a tree on some west sides;
    no colliders."""
    out = []
    for i in range(BLOCKS):
        for j in range(BLOCKS):
            x, z = block_centre(i), block_centre(j)
            out.append({"name": f"pavement_{i}_{j}", "position": r([x, 0, z]),
                        "scale": [12.4, 1, 12.4],
                        "components": [appearance("pavement", color=[0.62, 0.6, 0.56])]})
            out.append({"name": f"lamp_{i}_{j}", "position": r([x + 5.8, 0.14, z]),
                        "rotation": [0, 90, 0], "components": [appearance("street_lamp")]})
            if (i + j) % 2 == 0:
                out.append({"name": f"tree_{i}_{j}", "position": r([x - 5.6, 0.14, z - 2]),
                            "components": [appearance("tree", color=[0.25, 0.5, 0.2])]})
    return {"name": "street", "children": out}


def city():
    half = PITCH * BLOCKS / 2
    return [
        street(),
        {"name": "ground", "layer": "ground", "position": [0, -0.5, 0], "components": [
            {"type": "BoxCollider", "size": r([walled_ground_size(2 * half), 1,
                                               walled_ground_size(2 * half)])}]},
        {"name": "buildings", "children": [
            {"name": f"building_{i}_{j}", "layer": "buildings",
             "position": r([block_centre(i), h / 2, block_centre(j)]),
             "components": [{"type": "BoxCollider", "size": r([10, h, 10])}]}
            for i in range(BLOCKS) for j in range(BLOCKS)
            for h in [4 + (5 * i + 11 * j) % 12]]},
        boundary(0, 0, 2 * half),
        # Road strips for drawing; the ground carries everyone.
        {"name": "roads", "children": [
            *[{"name": f"road_x_{a}", "position": r([0, 0.01, crossing(0, a)[2]]),
               "scale": r([2 * half, 1, 10]), "components": [appearance("road")]}
              for a in range(CROSSINGS)],
            *[{"name": f"road_z_{a}", "position": r([crossing(a, 0)[0], 0.01, 0]),
               "scale": r([10, 1, 2 * half]), "components": [appearance("road")]}
              for a in range(CROSSINGS)]]},
    ]


def manager(guard_count, item_count):
    """Scene14_2Manager's editor fields, in the order of its declaration."""
    return {
        "type": "Scene14_2Manager",
        "Player": "Aladdine",
        # The simple player's clip titles (the death sequence compares them).
        "Player_Injury_clip_title": "hit",
        "Player_Die_clip_title": "death",
        "dur_die": 2.0,
        "Respawn_point": "Respawn_point",
        "level_panel": "Canvas/level_panel",
        "loading_panel": "Canvas/loading_panel",
        "txt_Log": "Canvas/txt_Log",
        "txt_heart": "Canvas/top_panel/txt_heart",
        "txt_money": "Canvas/top_panel/txt_money",
        "inventory_points_trans": [f"item_points/item_point_{k:02d}" for k in range(item_count)],
        "inventory_objs": [{"template": t} for t in ITEMS],
        "patrol_points_trans": [f"guard_points/g{k:02d}" for k in range(guard_count)],
        "soldiers": [{"template": f"guard_{k:02d}"} for k in range(1, GUARDS + 1)],
        "cinema_camera": "cinema_camera",
        "MainCam": "Aladdine/aladdine_camera",
        "walk_controller_panel": "Canvas/walk_controls",
        "Analog": "Canvas/joystick",
    }


def image(name, sprite, layout, active=True):
    return element(name, layout, {"type": "Image", "sprite": sprite, "tap_target": False},
                   active=active)


def hud(pause_panels):
    """The HUD and panels; child orders are the game's (top_panel child 1 is the heart label,
    the level panel's children are title, English and Arabic text)."""
    # The mission scenes' top bar: money and heart with their icons, the same pause button.
    top_panel = hud_top_panel()
    walk_controls = element("walk_controls", rect((1, 0), (1, 0), (-160, 140), (260, 200)),
                            children=[
        bound_button("Attack", rect(*CENTRE, (0, 0), (140, 140)), "Attack", "Aladdine",
                     "characterController", "Attack"),
    ])
    joystick = element("joystick", rect((0, 0), (0, 0), (170, 170), (240, 240)),
                       {"type": "Image", "sprite": "joystick_base"},
                       {"type": "VirtualJoystick", "knob": "Canvas/joystick/knob"},
                       children=[image("knob", "joystick_knob", rect(*CENTRE, (0, 0), (100, 100)))])
    bag_panel = panel("bag_panel", rect((0.5, 1), (0.5, 1), (0, -BAG_TOP), slot_panel_size(6),
                                        pivot=(0.5, 1)), [
        image(f"slot_{k}", "slot_empty", rect(*CENTRE, (slot_x(k, 6), 0), (SLOT, SLOT)),
              active=False) for k in range(6)], active=False)
    # On a dark plate under the objective line, as in the mission scenes.
    log = label("txt_Log", "", rect((0, 1), (1, 1), (0, -LOG_TOP), (-2 * LOG_MARGIN, LOG_HEIGHT),
                                    pivot=(0.5, 1)),
                font=LOG_FONT, color=[1, 0.95, 0.6, 1], arabic=True)
    log["components"][1]["plate"] = "message_plate"
    log["active"] = False
    level_panel = panel("level_panel", rect(*CENTRE, (0, 0), (900, 360)), [
        label("title", "", rect(*CENTRE, (0, 120), (860, 80)), font=56),
        label("text_en", "", rect(*CENTRE, (0, 10), (860, 110)), font=28),
        label("text_ar", "", rect(*CENTRE, (0, -110), (860, 110)), font=30, arabic=True),
    ], active=False)
    spinner = element("spinner", rect(*CENTRE, (0, -60), (96, 96)),
                      {"type": "Image", "sprite": "loading_ring", "tap_target": False},
                      {"type": "simplerotate", "rotateSpeed": 200})
    loading_panel = panel("loading_panel", full_screen(), [
        label("loading_text", "Loading the guard district", rect(*CENTRE, (0, 60), (800, 80)),
              font=44),
        spinner,
    ], sprite="panel_full")
    # Under the minimap's place, which is on the left in Arabic.
    back = bound_button("Back", rect((0, 1), (0, 1), (110, -310), (180, 60)), "Back", "SCENES",
                        "SCENES", "scenemenu")
    back["components"][1]["tap_margin"] = finger_margin(60)
    return element("Canvas", full_screen(), children=[
        walk_controls, joystick, bag_panel, log, level_panel, back,
        *over_the_game(top_panel, pause_panels), loading_panel])


def guard_scene():
    patrol = guard_points()
    items = item_points()
    assert len(patrol) == 41 and len(items) == 21
    assert not {tuple(p) for p in items} & {tuple(p) for p in patrol}
    pause_objects, pause_panels = pause_menu(canvas="Canvas", theme="theme", manager="Main/gate")
    return [
        *city(),
        {"name": "Main", "children": [
            {"name": "gate", "tag": "gate", "layer": "Ignore Raycast", "components": [
                {"type": "BoxCollider", "isTrigger": True, "size": [6, 3, 6],
                 "center": [0, 1.5, 0]},
                manager(len(patrol), len(items)), appearance("base", marker="base")]},
        ]},
        # Outside the base volume; the player starts where a retry puts it.
        {"name": "Respawn_point", "position": RESPAWN},
        fall_guard("Aladdine"),
        {"template": "Aladdine", "position": RESPAWN, "overrides": [
            {"type": "inventory_bag", "inventory_panel": "Canvas/bag_panel",
             "txt_Log": "Canvas/txt_Log"}]},
        {"name": "cinema_camera", "active": False, "position": [30, 22, -30],
         "rotation": [30, -45, 0], "components": [{"type": "Camera"}]},
        points("item_points", items, "item_point_"),
        points("guard_points", patrol, "g"),
        points("AI_patrol_center", centre_route(), "c"),
        points("AI_patrol_hood", hood_route(), "h"),
        {"name": "theme", "components": [
            {"type": "AudioSource", "clip": "theme", "loop": True, "play_on_awake": True}]},
        {"name": "SCENES", "components": [{"type": "SCENES"}]},
        *pause_objects,
        hud(pause_panels),
    ]


# ---- output

def write_template(path, o):
    """One line per component and per child."""
    lines = [f"  {json.dumps(k)}: {json.dumps(v)}" for k, v in o.items()
             if k not in ("components", "children")]
    for key in ("components", "children"):
        if o.get(key):
            inner = ",\n".join("    " + json.dumps(x, ensure_ascii=False) for x in o[key])
            lines.append(f'  "{key}": [\n{inner}\n  ]')
    path.write_text("{\n" + ",\n".join(lines) + "\n}\n", encoding="utf-8")


def add_build_table_row(key, file_name):
    path = ASSETS / "build_table.json"
    table = json.loads(path.read_text(encoding="utf-8"))
    table["scenes"][key] = file_name
    order = sorted(table["scenes"], key=lambda k: (k.isdigit(), int(k) if k.isdigit() else 0))
    lines = ",\n".join(f"    {json.dumps(k)}: {json.dumps(table['scenes'][k])}" for k in order)
    path.write_text('{\n  "scenes": {\n' + lines + "\n  }\n}\n", encoding="utf-8")


def main():
    templates = ASSETS / "templates"
    write_template(templates / "Aladdine.json", aladdine())
    for k in range(1, GUARDS + 1):
        write_template(templates / f"guard_{k:02d}.json", guard(k))
    write_scene(ASSETS / "scenes" / "guards.json", guard_scene())
    add_build_table_row("2", "guards.json")


if __name__ == "__main__":
    main()
