"""A small glTF 2.0 binary (.glb) writer: meshes with materials, one skin, keyframed animations.

The models are built in the game's frame (x right, y up, z ahead: left-handed); glTF's frame is
right-handed with the model facing +z, so x is mirrored on the way out (positions, normals,
node translations and rotations, bind matrices) and every triangle's winding is reversed. The
game's loader mirrors it back.
"""

import json
import struct

FLOAT, UNSIGNED_BYTE, UNSIGNED_SHORT = 5126, 5121, 5123
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963


def mirror_vec(v):
    return [-v[0], v[1], v[2]]


def mirror_quat(q):  # x, y, z, w
    return [q[0], -q[1], -q[2], q[3]]


def mirror_mat(m):
    """S m S for S = diag(-1, 1, 1, 1); `m` column-major, 16 floats."""
    out = list(m)
    for col in range(4):
        for row in range(4):
            sign = (-1 if row == 0 else 1) * (-1 if col == 0 else 1)
            out[col * 4 + row] = m[col * 4 + row] * sign
    return out


class Primitive:
    """Triangles of one material: vertices (position, normal) and, when skinned, one joint each."""

    def __init__(self, material):
        self.material = material
        self.positions, self.normals, self.joints, self.indices = [], [], [], []

    def add(self, positions, normals, triangles, joint=0):
        base = len(self.positions)
        if base + len(positions) > 65535:
            raise ValueError(f"material {self.material}: too many vertices for 16-bit indices")
        self.positions += positions
        self.normals += normals
        self.joints += [joint] * len(positions)
        self.indices += [(base + a, base + b, base + c) for a, b, c in triangles]


class Model:
    def __init__(self, name):
        self.name = name
        self.materials = {}  # name -> [r, g, b, a]
        self.glowing = set()  # names of the materials that are lights
        self.primitives = {}  # material -> Primitive
        self.joints = []  # (name, parent index or -1, translation, rotation)
        self.animations = []  # (name, times, {joint: [rotations]}, {joint: [translations]})

    def material(self, name, color, glows=False):
        """A material by name, made on first use; `glows`: a light, written with an emissive
        colour (its own), which the game shines at night."""
        self.materials.setdefault(name, list(color) + [1.0] * (4 - len(color)))
        if glows:
            self.glowing.add(name)
        return self.primitives.setdefault(name, Primitive(name))

    def joint(self, name, parent, translation, rotation=(0, 0, 0, 1)):
        self.joints.append((name, parent, list(translation), list(rotation)))
        return len(self.joints) - 1


class Writer:
    def __init__(self):
        self.blob = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "toni tools/make_models"},
                    "buffers": [], "bufferViews": [], "accessors": []}

    def view(self, data, target=None):
        while len(self.blob) % 4:
            self.blob.append(0)
        v = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target:
            v["target"] = target
        self.blob += data
        self.doc["bufferViews"].append(v)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, component=FLOAT, target=None, bounds=False):
        width = {"SCALAR": 1, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        flat = [x for v in values for x in (v if isinstance(v, (list, tuple)) else [v])]
        fmt = {FLOAT: "f", UNSIGNED_BYTE: "B", UNSIGNED_SHORT: "H"}[component]
        view = self.view(struct.pack(f"<{len(flat)}{fmt}", *flat), target)
        a = {"bufferView": view, "componentType": component, "count": len(flat) // width,
             "type": kind}
        if bounds:
            cols = [flat[i::width] for i in range(width)]
            a["min"] = [min(c) for c in cols]
            a["max"] = [max(c) for c in cols]
        self.doc["accessors"].append(a)
        return len(self.doc["accessors"]) - 1

    def write(self, model, bind_globals=None):
        doc = self.doc
        doc["materials"] = [{"name": n, "pbrMetallicRoughness": {
            "baseColorFactor": c, "metallicFactor": 0.0, "roughnessFactor": 0.8},
            **({"emissiveFactor": c[:3]} if n in model.glowing else {})}
            for n, c in model.materials.items()]
        material_index = {n: i for i, n in enumerate(model.materials)}
        skinned = bool(model.joints)
        prims = []
        for name, p in model.primitives.items():
            if not p.indices:
                continue
            attributes = {
                "POSITION": self.accessor([mirror_vec(v) for v in p.positions], "VEC3",
                                          target=ARRAY_BUFFER, bounds=True),
                "NORMAL": self.accessor([mirror_vec(n) for n in p.normals], "VEC3",
                                        target=ARRAY_BUFFER)}
            if skinned:
                attributes["JOINTS_0"] = self.accessor([[j, 0, 0, 0] for j in p.joints], "VEC4",
                                                       UNSIGNED_BYTE, ARRAY_BUFFER)
                attributes["WEIGHTS_0"] = self.accessor([[1, 0, 0, 0] for _ in p.joints], "VEC4",
                                                        target=ARRAY_BUFFER)
            indices = [i for a, b, c in p.indices for i in (a, c, b)]  # mirrored: reversed
            prims.append({"attributes": attributes, "material": material_index[name],
                          "indices": self.accessor(indices, "SCALAR", UNSIGNED_SHORT,
                                                   ELEMENT_ARRAY_BUFFER)})
        doc["meshes"] = [{"name": model.name, "primitives": prims}]
        nodes = []
        for name, parent, t, r in model.joints:
            nodes.append({"name": name, "translation": mirror_vec(t), "rotation": mirror_quat(r)})
        for i, (_, parent, _, _) in enumerate(model.joints):
            if parent >= 0:
                nodes[parent].setdefault("children", []).append(i)
        mesh_node = {"name": model.name, "mesh": 0}
        if skinned:
            mesh_node["skin"] = 0
        nodes.append(mesh_node)
        doc["nodes"] = nodes
        roots = [i for i, j in enumerate(model.joints) if j[1] < 0] + [len(nodes) - 1]
        doc["scenes"] = [{"nodes": roots}]
        doc["scene"] = 0
        if skinned:
            ibm = [mirror_mat(invert_rigid(m)) for m in bind_globals]
            doc["skins"] = [{"joints": list(range(len(model.joints))),
                             "inverseBindMatrices": self.accessor(ibm, "MAT4")}]
        if model.animations:
            doc["animations"] = []
            for name, times, rotations, translations in model.animations:
                samplers, channels = [], []
                t = self.accessor(times, "SCALAR", bounds=True)
                for path, tracks, kind, mirror in (("rotation", rotations, "VEC4", mirror_quat),
                                                   ("translation", translations, "VEC3",
                                                    mirror_vec)):
                    for joint, values in tracks.items():
                        samplers.append({"input": t, "interpolation": "LINEAR", "output":
                                         self.accessor([mirror(v) for v in values], kind)})
                        channels.append({"sampler": len(samplers) - 1,
                                         "target": {"node": joint, "path": path}})
                doc["animations"].append({"name": name, "samplers": samplers,
                                          "channels": channels})
        doc["buffers"] = [{"byteLength": len(self.blob)}]
        while len(self.blob) % 4:
            self.blob.append(0)
        text = json.dumps(doc, separators=(",", ":")).encode()
        text += b" " * (-len(text) % 4)
        out = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(self.blob))
        out += struct.pack("<II", len(text), 0x4E4F534A) + text
        out += struct.pack("<II", len(self.blob), 0x004E4942) + bytes(self.blob)
        return out


def invert_rigid(m):
    """The inverse of a rotation-and-translation matrix (column-major)."""
    r = [[m[c * 4 + row] for c in range(3)] for row in range(3)]  # r[row][col]
    t = m[12:15]
    rt = [[r[col][row] for col in range(3)] for row in range(3)]
    ti = [-sum(rt[row][k] * t[k] for k in range(3)) for row in range(3)]
    out = [0.0] * 16
    for col in range(3):
        for row in range(3):
            out[col * 4 + row] = rt[row][col]
    out[12:15] = ti
    out[15] = 1.0
    return out


def save(path, model, bind_globals=None):
    data = Writer().write(model, bind_globals)
    path.write_bytes(data)
    return len(data)
