#!/usr/bin/env python3
"""Times the scene loader on the hostile sizes: deep nesting, a flat file of many objects, a
long chain of templates, huge grounds for the navmesh. Each case is one `toni --headless` run
under /usr/bin/time -v; prints the exit code, the wall time, the peak memory and the last line
of output.

    bench/loader_sizes.py build/release/app/toni [--quick]
"""
import os
import shutil
import subprocess
import sys
import tempfile

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def nested(levels):
    opening = "".join('{"name": "n%d", "children": [' % i for i in range(levels))
    return '{"objects": [' + opening + '{"name": "leaf"}' + "]}" * levels + "]}"


def flat(count):
    body = ",".join('{"name": "o%d", "position": [%d, 0, 0]}' % (i, i % 1000) for i in range(count))
    return '{"objects": [' + body + "]}"


def ground(size):
    return ('{"objects": [{"name": "ground", "layer": 8, "components": [{"type": "BoxCollider", '
            '"size": [%s, 1, %s], "center": [0, -0.5, 0]}]}]}' % (size, size))


def template_chain(folder, length):
    for i in range(length):
        inner = ', "children": [{"template": "chain_%d"}]' % (i + 1) if i + 1 < length else ""
        write(os.path.join(folder, "templates", "chain_%d.json" % i),
              '{"name": "link_%d"%s}' % (i, inner))
    return '{"objects": [{"template": "chain_0"}]}'


def main():
    toni = os.path.abspath(sys.argv[1])
    quick = "--quick" in sys.argv
    work = tempfile.mkdtemp(prefix="toni-loader-")
    assets = os.path.join(work, "assets")
    shutil.copytree(ASSETS, assets, symlinks=True)
    cases = [
        ("nested 10,000 levels", nested(10_000)),
        ("nested 200 levels", nested(200)),
        ("flat 1,500,000 objects", flat(150_000 if quick else 1_500_000)),
        ("template chain 3,000", template_chain(assets, 3000)),
        ("ground 2,000 m", ground("2000")),
        ("ground 10,000 m", ground("10000")),
        ("ground 1e30 m", ground("1e30")),
    ]
    env = dict(os.environ, TONI_ASSETS=assets)
    for name, text in cases:
        scene = os.path.join(work, "scene.json")
        write(scene, text)
        run = subprocess.run(["/usr/bin/time", "-v", toni, "--headless", "--prefs", ":memory:",
                              "--seconds", "0", "--scene", scene],
                             env=env, capture_output=True, text=True, timeout=900)
        stats = {}
        for line in run.stderr.splitlines():
            key, _, value = line.strip().rpartition(": ")
            stats[key] = value
        said = [l for l in run.stderr.splitlines() if l.startswith("toni:")]
        print("%-24s exit %-3s %9s s %8.0f MB  %s" % (
            name, run.returncode, stats.get("Elapsed (wall clock) time (h:mm:ss or m:ss)", "?"),
            int(stats.get("Maximum resident set size (kbytes)", "0")) / 1024,
            (said[-1] if said else "")[:110]), flush=True)
    shutil.rmtree(work)


main()
