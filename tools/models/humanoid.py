"""The one rigged humanoid every character wears: 1.8 m tall, feet on the origin, facing +z.

Each body part hangs from one joint; the renderer colours the parts by their material (the
outfit's slot) and hides the slots an outfit leaves out (helmet, vest, rifle, cap)."""

import math

from glb import Model
from shapes import along, box, mat_mul, matrix, place, qmul, quat, sphere, tube

HIP = 0.92  # metres above the feet
SLOTS = {"skin": [0.87, 0.68, 0.52], "shirt": [0.6, 0.6, 0.6], "trousers": [0.35, 0.3, 0.25],
         "shoes": [0.12, 0.1, 0.09], "hair": [0.15, 0.1, 0.07], "eyes": [0.06, 0.06, 0.08],
         "helmet": [0.3, 0.36, 0.18], "vest": [0.25, 0.3, 0.15], "rifle": [0.1, 0.1, 0.1],
         "cap": [0.1, 0.1, 0.3], "sleeves": [0.6, 0.6, 0.6]}

# name, parent, offset from the parent's joint (metres, game frame)
SKELETON = [
    ("root", None, (0, 0, 0)),
    ("hips", "root", (0, HIP, 0)),
    ("chest", "hips", (0, 0.08, 0)),
    ("neck", "chest", (0, 0.5, 0)),
    ("arm_left", "chest", (-0.21, 0.45, 0)),
    ("forearm_left", "arm_left", (0, -0.29, 0)),
    ("hand_left", "forearm_left", (0, -0.25, 0)),
    ("arm_right", "chest", (0.21, 0.45, 0)),
    ("forearm_right", "arm_right", (0, -0.29, 0)),
    ("hand_right", "forearm_right", (0, -0.25, 0)),
    ("leg_left", "hips", (-0.1, 0, 0)),
    ("shin_left", "leg_left", (0, -0.43, 0)),
    ("foot_left", "shin_left", (0, -0.41, 0)),
    ("leg_right", "hips", (0.1, 0, 0)),
    ("shin_right", "leg_right", (0, -0.43, 0)),
    ("foot_right", "shin_right", (0, -0.41, 0)),
]
INDEX = {name: i for i, (name, _, _) in enumerate(SKELETON)}


def build_mesh(model, binds):
    def part(slot, joint, shape):
        # Built about the joint, stored in the bind pose (the joints' rest poses only move).
        p, n, t = place(shape, binds[INDEX[joint]][12:15])
        model.material(slot, SLOTS[slot]).add(p, n, t, INDEX[joint])

    # Body: pelvis, waist and chest (the shirt), a vest and straps over it for soldiers.
    part("trousers", "hips", tube(-0.1, 0.1, 0.17, 0.16, 10, 0.62))
    part("shirt", "chest", tube(0.0, 0.28, 0.16, 0.19, 10, 0.6))
    part("shirt", "chest", tube(0.28, 0.47, 0.19, 0.21, 10, 0.62))
    part("shirt", "chest", tube(0.47, 0.52, 0.21, 0.08, 10, 0.62, caps=False))
    part("vest", "chest", tube(0.08, 0.46, 0.2, 0.22, 10, 0.7))
    part("vest", "chest", box([0.12, 0.1, 0.05], [-0.08, 0.22, 0.15]))
    part("vest", "chest", box([0.12, 0.1, 0.05], [0.08, 0.22, 0.15]))
    # Neck and head: a face with eyes, brows, a nose and a mouth; hair over the crown.
    part("skin", "neck", tube(-0.02, 0.1, 0.055, 0.05, 6))
    part("skin", "neck", sphere([0.1, 0.125, 0.11], (0, 0.2, 0.01), 5, 9))
    part("skin", "neck", box([0.035, 0.05, 0.04], (0, 0.19, 0.12)))
    part("skin", "neck", sphere([0.02, 0.035, 0.03], (-0.1, 0.2, 0), 3, 6))
    part("skin", "neck", sphere([0.02, 0.035, 0.03], (0.1, 0.2, 0), 3, 6))
    for side in (-1, 1):
        part("eyes", "neck", box([0.03, 0.018, 0.01], (side * 0.04, 0.225, 0.112)))
        part("hair", "neck", box([0.04, 0.01, 0.01], (side * 0.04, 0.248, 0.113)))
    part("eyes", "neck", box([0.05, 0.01, 0.01], (0, 0.145, 0.108)))
    part("hair", "neck", sphere([0.105, 0.1, 0.115], (0, 0.235, -0.005), 3, 9, top=0.55))
    part("hair", "neck", box([0.19, 0.12, 0.04], (0, 0.2, -0.095)))
    part("helmet", "neck", sphere([0.125, 0.12, 0.135], (0, 0.245, 0), 3, 10, top=0.6))
    part("helmet", "neck", tube(0.24, 0.255, 0.14, 0.14, 12, 1.05))
    part("cap", "neck", tube(0.25, 0.33, 0.11, 0.115, 10, 1.05))
    part("cap", "neck", box([0.2, 0.015, 0.1], (0, 0.255, 0.12)))
    # Arms: sleeves over the upper arms, bare forearms, hands with a thumb.
    for side, suffix in ((-1, "left"), (1, "right")):
        part("sleeves", "arm_" + suffix, tube(-0.29, 0.02, 0.05, 0.065, 6))
        part("skin", "forearm_" + suffix, tube(-0.25, 0.0, 0.035, 0.045, 6))
        part("skin", "hand_" + suffix, box([0.04, 0.1, 0.085], (0, -0.06, 0.005)))
        part("skin", "hand_" + suffix, box([0.025, 0.05, 0.025], (-side * 0.005, -0.04, 0.05)))
        part("trousers", "leg_" + suffix, tube(-0.43, 0.02, 0.06, 0.085, 6))
        part("trousers", "shin_" + suffix, tube(-0.41, 0.0, 0.045, 0.06, 6))
        part("shoes", "foot_" + suffix, box([0.1, 0.07, 0.25], (0, -0.045, 0.05)))
    # The rifle, held in the right hand along the forearm.
    r = "hand_right"
    part("rifle", r, box([0.04, 0.07, 0.55], (0, -0.05, 0.2)))
    part("rifle", r, box([0.035, 0.12, 0.05], (0, -0.12, 0.05)))
    part("rifle", r, place(along(tube(0, 0.3, 0.012, 0.012, 6), "z"), (0, -0.03, 0.47)))


def build_far_mesh(model, binds):
    """The same figure in a few boxes, for characters far away and for shadows."""
    def part(slot, joint, size, centre):
        p, n, t = place(box(size, centre), binds[INDEX[joint]][12:15])
        model.material(slot, SLOTS[slot]).add(p, n, t, INDEX[joint])

    part("trousers", "hips", [0.32, 0.2, 0.2], (0, 0, 0))
    part("shirt", "chest", [0.38, 0.5, 0.24], (0, 0.26, 0))
    part("vest", "chest", [0.42, 0.38, 0.28], (0, 0.27, 0))
    part("skin", "neck", [0.2, 0.25, 0.22], (0, 0.18, 0.01))
    part("hair", "neck", [0.21, 0.08, 0.23], (0, 0.28, -0.01))
    part("helmet", "neck", [0.26, 0.12, 0.27], (0, 0.3, 0))
    part("cap", "neck", [0.23, 0.08, 0.24], (0, 0.3, 0.01))
    for suffix in ("left", "right"):
        part("sleeves", "arm_" + suffix, [0.11, 0.3, 0.11], (0, -0.14, 0))
        part("skin", "forearm_" + suffix, [0.08, 0.25, 0.08], (0, -0.12, 0))
        part("skin", "hand_" + suffix, [0.05, 0.1, 0.08], (0, -0.06, 0))
        part("trousers", "leg_" + suffix, [0.15, 0.44, 0.15], (0, -0.21, 0))
        part("trousers", "shin_" + suffix, [0.11, 0.41, 0.11], (0, -0.2, 0))
        part("shoes", "foot_" + suffix, [0.1, 0.07, 0.25], (0, -0.045, 0.05))
    part("rifle", "hand_right", [0.04, 0.08, 0.6], (0, -0.06, 0.2))


def bind_globals():
    """Each joint's matrix at rest, in the model's frame."""
    out = []
    for name, parent, offset in SKELETON:
        local = matrix(list(offset), [0, 0, 0, 1])
        out.append(local if parent is None else mat_mul(out[INDEX[parent]], local))
    return out


# ---- poses: angles in degrees. Limbs turn about their top joint: swing about x (+: the end
# goes forward), spread about z (+: outward); knees and elbows bend.

def pose(**kw):
    p = {"arm_swing": [0, 0], "arm_spread": [8, 8], "leg_swing": [0, 0], "leg_spread": [0, 0],
         "elbow": [10, 10], "knee": [0, 0], "torso": 0, "head": 0, "turn": 0, "lift": 0,
         "fall": 0}
    p.update(kw)
    return p


def gait(t, length, legs, arms, bounce, lean, elbow):
    s = math.sin(2 * math.pi * t / length)
    c = math.cos(2 * math.pi * t / length)
    return pose(leg_swing=[legs * s, -legs * s], arm_swing=[-arms * s, arms * s],
                knee=[legs * 1.1 * max(0, -c), legs * 1.1 * max(0, c)],
                elbow=[elbow, elbow], lift=bounce * abs(c), torso=lean)


def idle(t, length):
    b = math.sin(2 * math.pi * t / length)
    return pose(arm_spread=[8 + 2 * b, 8 + 2 * b], head=2 * b, torso=1 * b)


def punching(t, length):
    punches = 2 * max(1, round(length * 1.5))  # about three a second, alternating fists
    phase = (t * punches / length) % 2.0
    fist = 1 if phase < 1 else 0
    reach = math.sin((phase % 1.0) * math.pi)
    swing = [60, 60]
    swing[fist] = 20 + 70 * reach
    elbow = [100, 100]
    elbow[fist] = 100 * (1 - reach)
    return pose(arm_swing=swing, arm_spread=[0, 0], elbow=elbow, leg_swing=[15, -10],
                knee=[10, 15], torso=8)


def shooting(t, length):
    return pose(arm_swing=[80, 88], arm_spread=[-20, -4], elbow=[25, 5], leg_swing=[12, -8],
                knee=[8, 8])


def hurt(t, length):
    w = math.sin(t * 9.0) * max(0.0, 1 - t / length)
    return pose(head=-25 * (1 - t / length), torso=-12 + 4 * w, arm_swing=[40, 40],
                arm_spread=[35 + 10 * w, 35 + 10 * w], leg_swing=[-10, 0], knee=[15, 5])


def dying(t, length, over=1.0):
    k = min(1.0, max(0.0, t / over))
    return pose(fall=90 * k * k, lift=0.12 * k, arm_spread=[8 + 60 * k, 8 + 60 * k],
                leg_spread=[10 * k, 10 * k], head=-10 * k)


def getting_up(t, length):
    p = dying(1.0, 1.0)
    k = min(1.0, t / length)
    p["fall"] *= 1 - k
    p["lift"] *= 1 - k
    p["knee"] = [60 * math.sin(k * math.pi)] * 2
    return p


def sitting(t, length):
    return pose(leg_swing=[90, 90], knee=[90, 90], arm_swing=[60, 60], elbow=[30, 30],
                lift=-0.35)


def entering(t, length):
    k = min(1.0, max(0.0, t / min(length, 1.5)))
    p = sitting(t, length)
    p["leg_swing"] = [90 * k, 90 * k]
    p["knee"] = [90 * k, 90 * k]
    p["arm_swing"] = [30 + 30 * k] * 2
    p["torso"] = 25 * math.sin(k * math.pi)
    p["lift"] *= k
    return p


def getting_out(t, length):
    return entering(max(0.0, min(length, 1.5) - t), length)


def jumping(t, length):
    k = min(1.0, max(0.0, t / 0.8))
    arc = math.sin(k * math.pi)
    return pose(lift=0.5 * arc, leg_swing=[50 * arc, 20 * arc], knee=[70 * arc, 40 * arc],
                arm_swing=[150 * arc, 150 * arc], elbow=[20, 20])


def talking(t, length):
    p = idle(t, length)
    p["arm_swing"] = [0, 50 + 20 * math.sin(2 * math.pi * 3 * t / length)]
    p["elbow"] = [10, 60]
    p["head"] = 5 * math.sin(2 * math.pi * 2 * t / length)
    return p


def dance(beats, arms_up, spread, sway, hop):
    def f(t, length):
        w = 2 * math.pi * beats * t / length
        s, c = math.sin(w), math.cos(w)
        return pose(arm_swing=[arms_up * (0.5 + 0.5 * s), arms_up * (0.5 - 0.5 * s)],
                    arm_spread=[spread * (0.6 + 0.4 * c)] * 2, elbow=[30 + 20 * c] * 2,
                    leg_swing=[15 * s, -15 * s], knee=[20 * max(0, s), 20 * max(0, -s)],
                    turn=sway * s, lift=hop * abs(c), torso=5 * c)
    return f


def walking(t, length):
    return gait(t, length, 25, 20, 0.02, 2, 15)


def running(t, length):
    return gait(t, length, 45, 50, 0.06, 12, 80)


# Every clip the animator controllers name; a clip missing here stops the tool.
CLIPS = {
    "Idle": idle, "Guard Idle": idle, "idle correct": idle, "Walking": walking,
    "walking": walking, "twoheaded walking": walking, "Running": running,
    "Punching": punching, "Guard Attack": punching, "attack 3 big": punching,
    "Shooting": shooting, "Head Hit": hurt, "Hurt": hurt, "hit": hurt,
    "Hit By Car": dying, "Zombie Death": dying, "Guard Death": dying, "death": dying,
    "Getting Up": getting_up, "Sitting": sitting, "Entering Car": entering,
    "Getting Out Of Car": getting_out, "Climbing Out": getting_out, "Jump": jumping,
    "Talking": talking,
    # Dances: whole beats in the clip, arms up, spread, sway, hop.
    "Belly Dance": dance(12, 40, 70, 15, 0.0), "Floor": dance(8, 20, 80, 40, 0.0),
    "Gangnam": dance(16, 70, 10, 10, 0.12), "Hip Hop": dance(14, 90, 30, 25, 0.08),
    "Salsa": dance(13, 50, 50, 30, 0.03), "Samba": dance(18, 60, 60, 20, 0.05),
    "Ymca": dance(8, 160, 35, 0, 0.04),
}
# UI panels' clips are no character's.
NOT_CHARACTER_CLIPS = {"Panel Show", "Panel Hide"}
FPS = 20


def joint_rotations(p):
    x, y, z = [1, 0, 0], [0, 1, 0], [0, 0, 1]
    r = {"root": qmul(quat(y, p["turn"]), quat(x, -p["fall"])), "chest": quat(x, p["torso"]),
         "neck": quat(x, p["head"])}
    for i, (side, suffix) in enumerate(((-1, "left"), (1, "right"))):
        r["arm_" + suffix] = qmul(quat(x, -p["arm_swing"][i]), quat(z, side * p["arm_spread"][i]))
        r["forearm_" + suffix] = quat(x, -p["elbow"][i])
        r["leg_" + suffix] = qmul(quat(x, -p["leg_swing"][i]), quat(z, side * p["leg_spread"][i]))
        r["shin_" + suffix] = quat(x, p["knee"][i])
        r["foot_" + suffix] = quat(x, -0.5 * p["knee"][i])
    return r


def animate(model, name, length):
    frames = max(2, int(round(length * FPS)) + 1)
    times = [length * k / (frames - 1) for k in range(frames)]
    rotations, translations = {}, {INDEX["root"]: []}
    previous = {}
    for t in times:
        p = CLIPS[name](t, length)
        for joint, q in joint_rotations(p).items():
            j = INDEX[joint]
            # Keep neighbouring keys in one hemisphere, so they interpolate the short way.
            if j in previous and sum(a * b for a, b in zip(previous[j], q)) < 0:
                q = [-c for c in q]
            previous[j] = q
            rotations.setdefault(j, []).append(q)
        translations[INDEX["root"]].append([0, p["lift"], 0])
    model.animations.append((name, times, rotations, translations))


def skeleton(name):
    model = Model(name)
    for slot, color in SLOTS.items():  # every slot, in one order for both meshes
        model.material(slot, color)
    for joint, parent, offset in SKELETON:
        model.joint(joint, -1 if parent is None else INDEX[parent], offset)
    return model


def build(clips):
    """The humanoid with its animations (`clips`: name -> length in seconds, from the
    controllers), and the same skeleton with the far mesh (the game poses both alike)."""
    binds = bind_globals()
    model = skeleton("humanoid")
    build_mesh(model, binds)
    for name in sorted(clips):
        animate(model, name, clips[name])
    far = skeleton("humanoid_far")
    build_far_mesh(far, binds)
    return model, far, binds
