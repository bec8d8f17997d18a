"""Cars, pickups, mission items and street furniture: static models. A material named "paint"
takes the colour the game gives each copy."""

import math

from glb import Model
from lettering import writing
from shapes import along, box, flat, place, quat, sphere, tube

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


SIGNAL_TOP = 3.81  # the red lens's height; amber and green below it, 0.31 m apart


def traffic_light():
    """A signal on its pole facing -z, its three lenses dark: the lit one is a model of its own
    (signal_red, signal_amber, signal_green) that the light's cycle shows in front of it. Few
    vertices: there is one on every other corner."""
    m = Model("traffic_light")
    part(m, "metal", [0.18, 0.2, 0.2], tube(0, 3.0, 0.07, 0.06, 6, caps=False))
    part(m, "metal", [0.12, 0.13, 0.13], box([0.42, 1.04, 0.26], (0, 3.5, 0)))
    part(m, "backplate", [0.9, 0.75, 0.1], box([0.58, 1.16, 0.03], (0, 3.5, 0.14)))
    for k in range(3):
        part(m, "lens", [0.1, 0.1, 0.1], sphere([0.12, 0.12, 0.04],
                                                (0, SIGNAL_TOP - k * 0.31, -0.13), 2, 6))
    return m


def signal(k, color):
    """Lens k of the traffic light, lit: drawn over the dark one."""
    m = Model(f"signal_{k}")
    part(m, "signal", color, sphere([0.125, 0.125, 0.045], (0, SIGNAL_TOP - k * 0.31, -0.135),
                                    2, 6), glows=True)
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


# ---- signs: their writing is the font's outlines (lettering.py)

WHITE = [0.96, 0.96, 0.94]


def board_with_writing(m, lines, size, centre, board_color, ink, faces=("-z",)):
    """A board of `size` (width, height, depth) about `centre` with `lines` of (text, letter
    height, lift from the middle) written on the faces named."""
    part(m, "board", board_color, box(size, centre))
    part(m, "frame", ink, box([size[0] + 0.08, size[1] + 0.08, size[2] * 0.6], centre))
    for face in faces:
        z = centre[2] + (size[2] / 2 + 0.006) * (1 if face == "+z" else -1)
        for text, height, lift in lines:
            shape, width = writing(text, height, (centre[0], centre[1] + lift, z), face)
            if width > size[0] - 0.1:
                raise ValueError(f"{m.name}: {text!r} is {width:.2f} m wide, the board "
                                 f"{size[0]} m")
            part(m, "writing", ink, shape)


def shop_sign(name, arabic, english, board_color, ink):
    """A shop's name board, flat on a wall over its window (the wall behind, +z), its foot at
    the origin: Arabic above, English below."""
    m = Model(name)
    board_with_writing(m, [(arabic, 0.34, 0.17), (english, 0.2, -0.27)], [3.4, 1.05, 0.1],
                       (0, 0.525, 0), board_color, ink)
    return m


def street_sign(name, arabic, english):
    """A street's name on a post, written on both faces (across z)."""
    m = Model(name)
    part(m, "metal", [0.3, 0.32, 0.34], tube(0, 2.5, 0.045, 0.045, 6))
    board_with_writing(m, [(arabic, 0.16, 0.09), (english, 0.11, -0.15)], [1.9, 0.56, 0.05],
                       (0, 2.75, 0), [0.1, 0.3, 0.6], WHITE, ("-z", "+z"))
    return m


def base():
    """The base: a concrete yard 6 m square with a painted rim (the base's volume), sandbag
    walls at its corners, a flag, and its name on an arch over the south entrance, read from
    both sides. The origin at the middle of the yard's floor."""
    m = Model("base")
    part(m, "yard", [0.56, 0.55, 0.5], box([6.4, 0.06, 6.4], (0, 0.03, 0)))
    rim = [0.95, 0.75, 0.1]
    for sx, sz, w, d in ((0, 3.05, 6.3, 0.2), (0, -3.05, 6.3, 0.2), (3.05, 0, 0.2, 6.3),
                         (-3.05, 0, 0.2, 6.3)):
        part(m, "rim", rim, box([w, 0.01, d], (sx, 0.065, sz)))
    # A painted star in the middle of the yard, its points 1.3 m out.
    points = [[math.sin(math.radians(k * 36)) * (1.3 if k % 2 == 0 else 0.52), 0.065,
               math.cos(math.radians(k * 36)) * (1.3 if k % 2 == 0 else 0.52)] for k in range(10)]
    part(m, "rim", rim, ([[0, 0.065, 0]] + points, [[0, 1, 0]] * 11,
                         [(0, 1 + k, 1 + (k + 1) % 10) for k in range(10)]))
    sand = [0.62, 0.55, 0.38]
    for sx in (-1, 1):
        for sz in (-1, 1):
            # Two courses of bags along each side of the corner, 1.5 m each way.
            for y, h, inset in ((0.25, 0.5, 0.0), (0.7, 0.4, 0.06)):
                part(m, "sandbags", sand, box([1.5 - inset, h, 0.6 - inset],
                                              (sx * 2.55, y, sz * 3.5)))
                part(m, "sandbags", sand, box([0.6 - inset, h, 1.5 - inset],
                                              (sx * 3.5, y, sz * 2.55)))
    # The flag on the north-east corner.
    part(m, "metal", [0.75, 0.75, 0.78], place(tube(0, 5.4, 0.06, 0.045, 8), (3.5, 0, 3.5)))
    part(m, "metal", [0.9, 0.8, 0.3], sphere([0.09, 0.09, 0.09], (3.5, 5.45, 3.5), 3, 6))
    for k, color in enumerate(([0.1, 0.45, 0.2], WHITE, [0.1, 0.1, 0.1])):
        part(m, f"flag_{k}", color, box([0.03, 0.38, 1.8], (3.5, 5.1 - 0.38 * k, 2.55)))
    # The arch over the south entrance: two posts, a beam, the board on the beam.
    post = [0.25, 0.3, 0.22]
    for x in (-3.4, 3.4):
        part(m, "posts", post, box([0.3, 3.7, 0.3], (x, 1.85, -3.4)))
    part(m, "posts", post, box([7.1, 0.3, 0.34], (0, 3.55, -3.4)))
    board_with_writing(m, [("القاعدة", 0.44, 0.14), ("BASE", 0.26, -0.34)], [3.0, 1.15, 0.14],
                       (0, 4.25, -3.4), [0.1, 0.32, 0.18], WHITE, ("-z", "+z"))
    return m


def crossing():
    """The markings of a crossing of two 10 m roads, about its middle: a zebra across each of
    the four roads just outside the crossing and a stop line before it, painted 3.5 cm up."""
    m = Model("crossing")
    paint = [0.9, 0.9, 0.86]
    y = 0.035
    for k in range(4):
        q = quat([0, 1, 0], 90 * k)
        for s in range(8):  # stripes 0.45 m wide, 3 m long, along the road
            part(m, "markings", paint, place(flat([0.45, 3.0], (-3.15 + s * 0.9, y, 6.2)),
                                             (0, 0, 0), q))
        # The stop line across the lane coming in (the right-hand one, towards -z).
        part(m, "markings", paint, place(flat([3.6, 0.4], (-1.9, y, 8.2)), (0, 0, 0), q))
    return m


def wall():
    """A 10 m length of the city's wall, 3 m high and as deep as the boundary (10 m): a
    crenellated face towards the city (-z), a buttress at its west end, a parapet on the far
    side, so that its top reads as a rampart. The game stretches it along x to fit a side."""
    m = Model("wall")
    plaster = [0.88, 0.78, 0.62]
    stone = [0.66, 0.58, 0.47]
    part(m, "plaster", plaster, box([10.0, 3.0, 10.0], (0, 1.5, 0)))
    part(m, "stone", stone, box([10.0, 0.5, 0.12], (0, 0.25, -5.06)))
    part(m, "stone", stone, box([10.0, 0.2, 0.4], (0, 3.1, -4.85)))
    for k in range(5):
        part(m, "plaster", plaster, box([1.1, 0.55, 0.4], (-4 + 2 * k, 3.47, -4.85)))
    part(m, "stone", stone, box([0.9, 3.7, 0.45], (-4.55, 1.85, -5.1)))
    part(m, "plaster", plaster, box([10.0, 0.9, 0.6], (0, 3.45, 4.7)))
    return m


# Shop signs and street names, Arabic and English.
SIGNS = {
    "sign_cafe": lambda: shop_sign("sign_cafe", "مقهى", "CAFE", [0.45, 0.16, 0.1],
                                   [1.0, 0.85, 0.45]),
    "sign_pharmacy": lambda: shop_sign("sign_pharmacy", "صيدلية", "PHARMACY",
                                       [0.12, 0.5, 0.25], WHITE),
    "sign_bakery": lambda: shop_sign("sign_bakery", "مخبز", "BAKERY", [0.9, 0.8, 0.55],
                                     [0.35, 0.15, 0.05]),
    "sign_market": lambda: shop_sign("sign_market", "سوق", "MARKET", [0.15, 0.25, 0.5],
                                     [1.0, 0.9, 0.3]),
    "street_sign_palm": lambda: street_sign("street_sign_palm", "شارع النخيل", "Palm St"),
    "street_sign_market": lambda: street_sign("street_sign_market", "شارع السوق", "Market St"),
    "street_sign_harbour": lambda: street_sign("street_sign_harbour", "شارع الميناء",
                                               "Harbour St"),
}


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
    "traffic_light": traffic_light, "barrier": barrier, "wall": wall,
    "pavement": pavement, "stage": stage, "base": base, "crossing": crossing,
    "signal_red": lambda: signal(0, [1.0, 0.12, 0.08]),
    "signal_amber": lambda: signal(1, [1.0, 0.7, 0.1]),
    "signal_green": lambda: signal(2, [0.2, 1.0, 0.4]),
    **SIGNS,
}
