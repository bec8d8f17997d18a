"""Cars, pickups, mission items and street furniture: static models. A material named "paint"
takes the colour the game gives each copy."""

import math

from glb import Model
from shapes import along, box, place, quat, sphere, tube

GLASS = [0.1, 0.14, 0.2]
TRIM = [0.08, 0.08, 0.09]
CHROME = [0.75, 0.75, 0.78]
HEADLIGHT = [1.0, 0.95, 0.7]
TAILLIGHT = [0.8, 0.05, 0.05]
GOLD = [1.0, 0.8, 0.2]


def part(model, material, color, shape, glows=False):
    p, n, t = shape
    model.material(material, color, glows).add(p, n, t)


def car(name, length, width, body_height, cabin, cabin_height, cabin_back, bed=False):
    """A car body on its wheels' centre line (the wheels are a model of their own): the origin
    at ground level under the middle, the front towards +z."""
    m = Model(name)
    floor = 0.35
    part(m, "paint", [1, 1, 1], box([width, body_height, length], (0, floor + body_height / 2, 0)))
    # Bumpers, sills and the grille.
    part(m, "trim", TRIM, box([width + 0.04, 0.18, 0.12], (0, floor + 0.1, length / 2)))
    part(m, "trim", TRIM, box([width + 0.04, 0.18, 0.12], (0, floor + 0.1, -length / 2)))
    part(m, "trim", TRIM, box([width * 0.5, 0.14, 0.02], (0, floor + body_height * 0.55,
                                                        length / 2 + 0.005)))
    top = floor + body_height
    centre_z = cabin_back + cabin / 2
    if bed:  # a pickup's open bed behind the cab
        part(m, "trim", TRIM, box([width - 0.16, 0.05, length / 2 + cabin_back - 0.1],
                                  (0, top - 0.05, (-length / 2 + cabin_back) / 2)))
    part(m, "paint", [1, 1, 1], box([width * 0.9, cabin_height, cabin],
                                    (0, top + cabin_height / 2, centre_z)))
    # Windows: set into each face of the cabin.
    g = 0.02
    part(m, "glass", GLASS, box([width * 0.8, cabin_height * 0.75, g],
                                (0, top + cabin_height * 0.5, centre_z + cabin / 2 + g / 2)))
    part(m, "glass", GLASS, box([width * 0.8, cabin_height * 0.7, g],
                                (0, top + cabin_height * 0.5, centre_z - cabin / 2 - g / 2)))
    for side in (-1, 1):
        x = side * (width * 0.45 + g / 2)
        part(m, "glass", GLASS, box([g, cabin_height * 0.7, cabin * 0.42],
                                    (x, top + cabin_height * 0.5, centre_z + cabin * 0.24)))
        part(m, "glass", GLASS, box([g, cabin_height * 0.7, cabin * 0.42],
                                    (x, top + cabin_height * 0.5, centre_z - cabin * 0.24)))
        part(m, "headlight", HEADLIGHT, box([0.34, 0.14, 0.04],
                                            (side * width * 0.33, top - 0.16, length / 2 + 0.01)),
             glows=True)
        part(m, "taillight", TAILLIGHT, box([0.3, 0.12, 0.04],
                                            (side * width * 0.36, top - 0.14, -length / 2 - 0.01)),
             glows=True)
        part(m, "trim", TRIM, box([0.05, 0.08, 0.16], (side * (width / 2 + 0.04),
                                                      top + 0.05, centre_z + cabin / 2 - 0.1)))
        # Wheel arches, dark over the tyres.
        for z in (1.3, -1.3):
            part(m, "trim", TRIM, box([0.04, 0.3, 0.9], (side * (width / 2 + 0.005), floor + 0.05,
                                                         z)))
    return m


def wheel():
    """Radius 1 and width 1 along x: the game scales it to the car's wheels."""
    m = Model("wheel")
    part(m, "tyre", [0.06, 0.06, 0.06], along(tube(-0.5, 0.5, 1.0, 1.0, 10), "x"))
    part(m, "hub", CHROME, along(tube(0.5, 0.54, 0.55, 0.55, 6), "x"))
    part(m, "hub", CHROME, along(tube(-0.54, -0.5, 0.55, 0.55, 6), "x"))
    # A bar across each hub, so a turning wheel shows it.
    part(m, "trim", TRIM, box([1.12, 0.9, 0.16]))
    return m


def coin():
    m = Model("coin")
    part(m, "paint", [1, 1, 1], along(tube(-0.05, 0.05, 0.5, 0.5, 12), "z"))
    part(m, "paint", [1, 1, 1], along(tube(0.05, 0.07, 0.3, 0.3, 8), "z"))
    part(m, "paint", [1, 1, 1], along(tube(-0.07, -0.05, 0.3, 0.3, 8), "z"))
    return m


def jar():
    m = Model("jar")
    part(m, "paint", [1, 1, 1], tube(-0.5, -0.1, 0.25, 0.42, 12))
    part(m, "paint", [1, 1, 1], tube(-0.1, 0.25, 0.42, 0.2, 12))
    part(m, "paint", [1, 1, 1], tube(0.25, 0.4, 0.16, 0.2, 12))
    part(m, "lid", [0.55, 0.35, 0.15], tube(0.4, 0.48, 0.22, 0.22, 12))
    return m


def lamp():
    """An oil lamp: a squat body with a long spout and a looped handle."""
    m = Model("lamp")
    part(m, "paint", [1, 1, 1], sphere([0.4, 0.2, 0.3], (0, -0.1, 0)))
    part(m, "paint", [1, 1, 1], place(tube(0, 0.55, 0.12, 0.05, 8), (0, -0.1, 0.15),
                                      quat([1, 0, 0], 65)))
    part(m, "paint", [1, 1, 1], tube(0.05, 0.2, 0.12, 0.06, 8))
    part(m, "paint", [1, 1, 1], place(tube(0, 0.3, 0.035, 0.035, 6), (0, -0.05, -0.3),
                                      quat([1, 0, 0], -40)))
    part(m, "base", [0.5, 0.3, 0.1], tube(-0.35, -0.25, 0.22, 0.18, 10))
    part(m, "flame", [1.0, 0.55, 0.1], sphere([0.05, 0.1, 0.05], (0, 0.45, 0.66), 3, 6),
         glows=True)
    return m


def skull():
    m = Model("skull")
    part(m, "paint", [1, 1, 1], sphere([0.4, 0.38, 0.45], (0, 0.1, 0)))
    part(m, "paint", [1, 1, 1], box([0.42, 0.22, 0.3], (0, -0.22, 0.15)))
    for side in (-1, 1):
        part(m, "holes", [0.05, 0.04, 0.04], sphere([0.1, 0.1, 0.05], (side * 0.15, 0.02, 0.41),
                                                    3, 8))
    part(m, "holes", [0.05, 0.04, 0.04], box([0.06, 0.1, 0.05], (0, -0.12, 0.4)))
    for k in range(-2, 3):
        part(m, "holes", [0.05, 0.04, 0.04], box([0.015, 0.1, 0.02], (k * 0.07, -0.27, 0.3)))
    return m


def sack(name, mark_color, mark):
    """A tied sack with a mark on its front."""
    m = Model(name)
    part(m, "paint", [1, 1, 1], sphere([0.42, 0.45, 0.38], (0, -0.1, 0)))
    part(m, "paint", [1, 1, 1], tube(0.25, 0.5, 0.1, 0.18, 8))
    part(m, "tie", [0.35, 0.2, 0.08], tube(0.28, 0.34, 0.12, 0.12, 8))
    if mark == "dollar":
        part(m, "mark", mark_color, box([0.18, 0.26, 0.04], (0, -0.05, 0.38)))
        part(m, "mark", mark_color, box([0.04, 0.36, 0.045], (0, -0.05, 0.385)))
    elif mark == "cross":
        part(m, "mark", mark_color, box([0.3, 0.06, 0.04], (0, -0.05, 0.38)))
        part(m, "mark", mark_color, box([0.06, 0.3, 0.04], (0, -0.05, 0.38)))
    return m


def case():
    """A hard case with a warning trefoil: the nuclear bag."""
    m = Model("case")
    part(m, "paint", [1, 1, 1], box([0.9, 0.6, 0.3]))
    part(m, "trim", TRIM, box([0.3, 0.08, 0.06], (0, 0.34, 0)))
    part(m, "mark", [0.05, 0.05, 0.05], sphere([0.1, 0.1, 0.02], (0, 0, 0.16), 2, 8))
    for k in range(3):
        a = math.radians(90 + k * 120)
        part(m, "mark", [0.05, 0.05, 0.05],
             box([0.12, 0.12, 0.02], (0.17 * math.cos(a), 0.17 * math.sin(a), 0.16)))
    return m


def folder():
    m = Model("folder")
    part(m, "paint", [1, 1, 1], box([0.7, 0.9, 0.08]))
    part(m, "pages", [0.95, 0.95, 0.9], box([0.64, 0.84, 0.04], (0.02, 0, 0.05)))
    part(m, "mark", [0.8, 0.05, 0.05], box([0.4, 0.1, 0.02], (0, 0.2, -0.05)))
    return m


def saw():
    m = Model("saw")
    part(m, "blade", CHROME, place(tube(-0.05, 0.05, 0.45, 0.45, 16), (0.1, 0, 0),
                                   quat([1, 0, 0], 90)))
    part(m, "paint", [1, 1, 1], box([0.5, 0.35, 0.3], (-0.35, 0, 0)))
    part(m, "trim", TRIM, box([0.35, 0.12, 0.12], (-0.45, 0.28, 0)))
    return m


def shopping():
    m = Model("shopping")
    for dx, h in ((-0.25, 0.7), (0.25, 0.6)):
        part(m, "paint", [1, 1, 1], box([0.42, h, 0.25], (dx, -0.5 + h / 2, 0)))
        part(m, "trim", TRIM, box([0.25, 0.2, 0.03], (dx, -0.5 + h + 0.1, 0)))
    return m


def street_lamp():
    m = Model("street_lamp")
    part(m, "metal", [0.2, 0.22, 0.25], tube(0, 5.0, 0.09, 0.06, 6, caps=False))
    part(m, "metal", [0.2, 0.22, 0.25], box([0.08, 0.08, 1.0], (0, 5.0, 0.45)))
    part(m, "metal", [0.2, 0.22, 0.25], box([0.3, 0.12, 0.5], (0, 4.95, 0.95)))
    part(m, "light", [1.0, 0.93, 0.7], box([0.24, 0.03, 0.42], (0, 4.88, 0.95)), glows=True)
    return m


def tree():
    m = Model("tree")
    part(m, "bark", [0.35, 0.24, 0.15], tube(0, 2.4, 0.16, 0.1, 6, caps=False))
    part(m, "paint", [1, 1, 1], sphere([1.3, 1.1, 1.3], (0, 3.0, 0), 4, 7))
    part(m, "paint", [1, 1, 1], sphere([0.9, 0.8, 0.9], (0.5, 3.8, 0.3), 3, 6))
    part(m, "paint", [1, 1, 1], sphere([0.8, 0.7, 0.8], (-0.6, 3.6, -0.4), 3, 6))
    return m


def palm():
    m = Model("palm")
    part(m, "bark", [0.45, 0.35, 0.22], tube(0, 5.5, 0.2, 0.13, 8))
    for k in range(7):
        q = quat([0, 1, 0], k * 360 / 7)
        leaf = place(box([0.35, 0.05, 2.2], (0, 0, 1.1)), (0, 0, 0), quat([1, 0, 0], 25))
        part(m, "paint", [1, 1, 1], place(leaf, (0, 5.5, 0), q))
    return m


def bench():
    m = Model("bench")
    wood = [0.5, 0.32, 0.16]
    for k in range(3):
        part(m, "wood", wood, box([1.8, 0.05, 0.12], (0, 0.45, -0.15 + k * 0.15)))
    for k in range(2):
        part(m, "wood", wood, box([1.8, 0.12, 0.04], (0, 0.65 + k * 0.16, -0.25)))
    for x in (-0.75, 0.75):
        part(m, "metal", [0.15, 0.15, 0.16], box([0.06, 0.45, 0.4], (x, 0.22, -0.05)))
        part(m, "metal", [0.15, 0.15, 0.16], box([0.06, 0.45, 0.05], (x, 0.65, -0.26)))
    return m


def traffic_light():
    m = Model("traffic_light")
    part(m, "metal", [0.18, 0.2, 0.2], tube(0, 3.2, 0.07, 0.06, 8))
    part(m, "metal", [0.12, 0.13, 0.13], box([0.35, 0.95, 0.3], (0, 3.5, 0)))
    for k, c in enumerate(([1, 0.1, 0.08], [1, 0.75, 0.1], [0.15, 1, 0.3])):
        part(m, f"lamp_{k}", c, sphere([0.1, 0.1, 0.05], (0, 3.8 - k * 0.3, 0.15), 2, 8))
    return m


def barrier():
    """The checkpoint's barrier across a 10 m road along z, about its middle 0.6 m up (where its
    collider is): a post at the south end, a striped arm across."""
    m = Model("barrier")
    part(m, "post", [0.85, 0.85, 0.8], box([0.45, 1.2, 0.45], (0, 0, -5)))
    part(m, "post", [0.85, 0.85, 0.8], box([0.3, 0.6, 0.3], (0, -0.3, 5)))
    for k in range(10):
        color = [0.9, 0.1, 0.1] if k % 2 == 0 else [0.95, 0.95, 0.95]
        part(m, "red" if k % 2 == 0 else "white", color,
             box([0.14, 0.16, 1.0], (0, 0.35, -4.5 + k)))
    return m


def pavement():
    """A pavement slab 1 m square (the game stretches it), 0.14 m high, its kerb the side."""
    m = Model("pavement")
    part(m, "paint", [1, 1, 1], box([1.0, 0.14, 1.0], (0, 0.07, 0)))
    return m


def stage():
    """The dance floor: its top at the origin, the backdrop behind (+z), lights above."""
    m = Model("stage")
    part(m, "floor", [0.25, 0.12, 0.3], box([14, 0.6, 7], (0, -0.3, 0.5)))
    part(m, "edge", [0.9, 0.75, 0.2], box([14.2, 0.1, 0.2], (0, -0.05, -3.05)))
    for k in range(7):
        part(m, "tile_%d" % (k % 2), [0.85, 0.2, 0.6] if k % 2 else [0.2, 0.6, 0.9],
             box([1.9, 0.02, 6.5], (-6 + 2 * k, 0.01, 0.5)))
    part(m, "paint", [1, 1, 1], box([14, 6, 0.3], (0, 3, 4.1)))
    for x in (-6.8, 6.8):
        part(m, "truss", [0.3, 0.3, 0.32], box([0.3, 6.5, 0.3], (x, 3.25, -2.8)))
    part(m, "truss", [0.3, 0.3, 0.32], box([14, 0.3, 0.3], (0, 6.4, -2.8)))
    for k in range(6):
        part(m, "lights", [1.0, 0.95, 0.7], sphere([0.2, 0.2, 0.2], (-5 + 2 * k, 6.1, -2.8), 3, 8))
    return m


def sign():
    """A shop sign on two posts; its board takes the copy's colour, its writing is the game's."""
    m = Model("sign")
    for x in (-1.1, 1.1):
        part(m, "metal", [0.2, 0.2, 0.22], place(tube(0, 2.6, 0.05, 0.05, 6), (x, 0, 0)))
    part(m, "paint", [1, 1, 1], box([2.6, 0.9, 0.08], (0, 2.5, 0)))
    return m


def wall():
    """A length of the city's edge wall, 1 m long (the game stretches it), 3 m high."""
    m = Model("wall")
    part(m, "paint", [1, 1, 1], box([1.0, 3.0, 0.5], (0, 1.5, 0)))
    part(m, "coping", [0.6, 0.58, 0.52], box([1.0, 0.15, 0.7], (0, 3.07, 0)))
    return m


MODELS = {
    "car_sedan": lambda: car("car_sedan", 4.2, 1.66, 0.5, 2.0, 0.45, -1.1),
    "car_hatch": lambda: car("car_hatch", 3.9, 1.62, 0.55, 2.1, 0.5, -1.6),
    "car_pickup": lambda: car("car_pickup", 4.4, 1.7, 0.55, 1.4, 0.55, -0.1, bed=True),
    "wheel": wheel, "coin": coin, "jar": jar, "lamp": lamp, "skull": skull,
    "money_bag": lambda: sack("money_bag", [0.1, 0.5, 0.15], "dollar"),
    "coke_bag": lambda: sack("coke_bag", [0.9, 0.9, 0.9], None),
    "medical_bag": lambda: sack("medical_bag", [0.9, 0.1, 0.1], "cross"),
    "case": case, "folder": folder, "saw": saw, "shopping": shopping,
    "street_lamp": street_lamp, "tree": tree, "palm": palm, "bench": bench,
    "traffic_light": traffic_light, "barrier": barrier, "sign": sign, "wall": wall,
    "pavement": pavement, "stage": stage,
}
