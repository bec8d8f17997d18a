#!/usr/bin/env python3
"""Writes assets/scenes/civilian_walk.json: a few blocks, the civilians' 24-waypoint loop
"Ai_Civillian" around them, and walkers that follow it."""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def box(name, centre, size, layer):
    return {"name": name, "layer": layer, "position": centre,
            "components": [{"type": "BoxCollider", "size": size}]}


def civilian(i, position):
    return {
        "name": "Civillian", "layer": "civilians", "position": position,
        "components": [
            {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "Rigidbody", "freezeRotation": True},
            {"type": "Animator", "controller": "civilian"},
            {"type": "NavMeshAgent", "speed": 2},
            {"type": "mThirdPersonCharacter"},
            {"type": "CivilianBehaviour"},
            {"type": "Appearance", "model": "figure", "outfit": "civilian"},
        ],
    }


def main():
    objects = [box("ground", [0, -0.5, 0], [80, 1, 80], "ground")]
    # A 2 x 2 grid of blocks with 10 m streets between them; the loop runs round the streets.
    for bx in (-12.5, 12.5):
        for bz in (-12.5, 12.5):
            objects.append(box("block", [bx, 4, bz], [15, 8, 15], "buildings"))
    # 24 waypoints on the ring road 25 m from the centre, 6 a side, counter-clockwise.
    points = []
    for side in range(4):
        for k in range(6):
            t = -25 + 50 * k / 6
            points.append([[t, 0, -25], [25, 0, t], [-t, 0, 25], [-25, 0, -t]][side])
    objects.append({"name": "Ai_Civillian",
                    "children": [{"name": f"wp{i}", "position": p} for i, p in enumerate(points)]})
    for i in range(12):
        p = points[(2 * i + 1) % 24]
        objects.append(civilian(i, [p[0], 0, p[2]]))
    path = os.path.join(ROOT, "assets", "scenes", "civilian_walk.json")
    with open(path, "w") as out:
        json.dump({"objects": objects}, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
