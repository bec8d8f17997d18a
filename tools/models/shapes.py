"""Vector helpers and the low-poly shapes the models are built of. A shape is (positions,
normals, triangles); triangles wind counter-clockwise about their outward normal."""

import math


def add(a, b):
    return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]


def scale(a, s):
    return [a[0] * s, a[1] * s, a[2] * s]


def normalize(a):
    n = math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) or 1.0
    return [a[0] / n, a[1] / n, a[2] / n]


def quat(axis, degrees):
    """Rotation by `degrees` about `axis` (right-hand rule in the coordinates), as x, y, z, w."""
    h = math.radians(degrees) / 2
    a = normalize(axis)
    return [a[0] * math.sin(h), a[1] * math.sin(h), a[2] * math.sin(h), math.cos(h)]


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz]


def rotate(q, v):
    x, y, z, w = q
    u = [x, y, z]
    t = scale([u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]],
              2)
    return add(add(v, scale(t, w)), [u[1] * t[2] - u[2] * t[1], u[2] * t[0] - u[0] * t[2],
                                     u[0] * t[1] - u[1] * t[0]])


def matrix(t, q):
    """Column-major 4x4 of translation `t` after rotation `q`."""
    cols = [rotate(q, e) for e in ([1, 0, 0], [0, 1, 0], [0, 0, 1])]
    return [*cols[0], 0, *cols[1], 0, *cols[2], 0, *t, 1]


def mat_mul(a, b):
    return [sum(a[k * 4 + row] * b[col * 4 + k] for k in range(4))
            for col in range(4) for row in range(4)]


def place(shape, at=(0, 0, 0), q=(0, 0, 0, 1)):
    p, n, t = shape
    return ([add(rotate(q, v), at) for v in p], [rotate(q, v) for v in n], t)


def box(size, centre=(0, 0, 0)):
    """An axis-aligned box, flat-shaded."""
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    p, n, t = [], [], []
    faces = [([1, 0, 0], [0, 0, -1], [0, 1, 0]), ([-1, 0, 0], [0, 0, 1], [0, 1, 0]),
             ([0, 1, 0], [1, 0, 0], [0, 0, -1]), ([0, -1, 0], [1, 0, 0], [0, 0, 1]),
             ([0, 0, 1], [1, 0, 0], [0, 1, 0]), ([0, 0, -1], [-1, 0, 0], [0, 1, 0])]
    for normal, u, v in faces:
        base = len(p)
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            corner = [normal[i] * (hx, hy, hz)[i] + su * u[i] * (hx, hy, hz)[i] +
                      sv * v[i] * (hx, hy, hz)[i] + centre[i] for i in range(3)]
            p.append(corner)
            n.append(list(normal))
        t += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return p, n, t


def tube(bottom, top, r0, r1, sides=8, depth=1.0, caps=True):
    """A tapered tube along y from `bottom` to `top` (heights), radius r0 below and r1 above,
    squashed along z by `depth`; smooth-shaded sides, flat caps."""
    p, n, t = [], [], []
    for i in range(sides + 1):
        a = 2 * math.pi * i / sides
        c, s = math.cos(a), math.sin(a)
        slope = (r0 - r1) / max(1e-6, top - bottom)
        nrm = normalize([c, slope, s / depth])
        p += [[c * r0, bottom, s * r0 * depth], [c * r1, top, s * r1 * depth]]
        n += [nrm, nrm]
    for i in range(sides):
        a, b, c, d = 2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3
        t += [(a, b, d), (a, d, c)]
    if caps:
        for y, r, up in ((bottom, r0, -1), (top, r1, 1)):
            centre = len(p)
            p.append([0, y, 0])
            n.append([0, up, 0])
            for i in range(sides):
                a = 2 * math.pi * i / sides
                p.append([math.cos(a) * r, y, math.sin(a) * r * depth])
                n.append([0, up, 0])
            for i in range(sides):
                j, k = centre + 1 + i, centre + 1 + (i + 1) % sides
                t.append((centre, k, j) if up > 0 else (centre, j, k))
    return p, n, t


def along(shape, axis):
    """Turns a shape built along y to lie along x or z."""
    q = {"x": quat([0, 0, 1], -90), "z": quat([1, 0, 0], 90), "y": [0, 0, 0, 1]}[axis]
    return place(shape, (0, 0, 0), q)


def sphere(radii, centre=(0, 0, 0), rings=6, sides=10, top=1.0):
    """An ellipsoid; `top` < 1 keeps only the upper part (a dome down to that fraction)."""
    p, n, t = [], [], []
    lowest = math.acos(max(-1.0, min(1.0, 1 - 2 * top))) if top < 1 else math.pi
    for ring in range(rings + 1):
        phi = lowest * ring / rings
        for i in range(sides + 1):
            theta = 2 * math.pi * i / sides
            d = [math.sin(phi) * math.cos(theta), math.cos(phi), math.sin(phi) * math.sin(theta)]
            p.append([centre[k] + d[k] * radii[k] for k in range(3)])
            n.append(normalize([d[k] / radii[k] for k in range(3)]))
    for ring in range(rings):
        for i in range(sides):
            a = ring * (sides + 1) + i
            b, c, d = a + 1, a + sides + 1, a + sides + 2
            t += [(a, b, d), (a, d, c)]
    return p, n, t


def flat(size, centre=(0, 0, 0)):
    """A level rectangle of `size` (x, z) facing up: paint on the ground."""
    hx, hz = size[0] / 2, size[1] / 2
    cx, cy, cz = centre
    p = [[cx - hx, cy, cz + hz], [cx + hx, cy, cz + hz], [cx + hx, cy, cz - hz],
         [cx - hx, cy, cz - hz]]
    return p, [[0, 1, 0]] * 4, [(0, 1, 2), (0, 2, 3)]
