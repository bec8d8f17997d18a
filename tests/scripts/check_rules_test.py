"""scripts/check_rules on a small tree that keeps every rule, then with one fault planted."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = os.environ.get("TONI_CHECK_RULES",
                         str(Path(__file__).resolve().parents[2] / "scripts" / "check_rules"))

# A tree that keeps every rule: the folders' includes run one way, each library stays home, and
# the generator's output is committed as it writes it.
CLEAN = {
    "platform/core/world.h": '#pragma once\n#include <vector>\n',
    "platform/physics/physics_world.cpp": '#include <btBulletDynamicsCommon.h>\n',
    "platform/prefs/settings_store.cpp": '#include <sqlite3.h>\n#include "platform/core/world.h"\n',
    "tests/physics/bullet_reference.cpp": '#include <btBulletDynamicsCommon.h>\n',
    "game/state/GameManager.h": '#pragma once\n#include "platform/core/world.h"\n',
    "game/shared/log_panel.h": '#pragma once\n#include "game/state/GameManager.h"\n',
    "game/npc/man1_behaviour.cpp": '#include "game/shared/log_panel.h"\n',
    "game/register_game_types.cpp": '#include "game/npc/man1_behaviour.h"\n',
    "game/npc/CMakeLists.txt": ("add_library(toni_game_npc STATIC man1_behaviour.cpp)\n"
                                "target_link_libraries(toni_game_npc PUBLIC toni_game_shared)\n"),
    "tools/make_table.py": ('from pathlib import Path\n'
                            'if __name__ == "__main__":\n'
                            '    out = Path(__file__).resolve().parent.parent / "assets" / "t.json"\n'
                            '    out.write_text("[1, 2]\\n")\n'),
    "assets/t.json": "[1, 2]\n",
}

# One fault per rule: (rule, file, its new text).
FAULTS = [
    ("platform-includes-game", "platform/core/world.h", '#include "game/state/GameManager.h"\n'),
    ("library-header", "game/npc/man1_behaviour.cpp", '#include <btBulletDynamicsCommon.h>\n'),
    ("library-header", "platform/core/world.h", '#include <SDL.h>\n'),
    ("library-header", "tests/npc/sight_test.cpp", '#include <recastnavigation/Recast.h>\n'),
    ("game-folder-order", "game/state/GameManager.h", '#include "game/shared/log_panel.h"\n'),
    ("game-folder-order", "game/shared/log_panel.h", '#include "game/npc/man1_behaviour.h"\n'),
    ("game-folder-order", "game/weather/rain.cpp", '#include "game/state/GameManager.h"\n'),
    ("game-folder-order", "game/shared/CMakeLists.txt",
     "target_link_libraries(toni_game_shared PUBLIC toni_game_npc)\n"),
    ("generated-assets", "assets/t.json", "[1, 3]\n"),
    ("generated-assets", "tools/make_table.py", CLEAN["tools/make_table.py"] + "    1 / 0\n"),
]


def run_checker(root):
    return subprocess.run([sys.executable, CHECKER, "--root", str(root), "--graph"],
                          capture_output=True, text=True)


class CheckRulesTest(unittest.TestCase):
    def tree(self, files):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        root = Path(tmp.name)
        for rel, text in files.items():
            (root / rel).parent.mkdir(parents=True, exist_ok=True)
            (root / rel).write_text(text)
        return root

    def test_a_tree_that_keeps_the_rules_passes_and_shows_its_game_graph(self):
        run = run_checker(self.tree(CLEAN))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("npc -> shared", run.stdout)
        self.assertIn("shared -> state", run.stdout)

    def test_each_planted_fault_fails_with_its_rule_and_place(self):
        for rule, rel, text in FAULTS:
            with self.subTest(rule=rule, file=rel):
                run = run_checker(self.tree({**CLEAN, rel: text}))
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn(f"{rel}", run.stderr)
                self.assertIn(f": {rule}:", run.stderr)


if __name__ == "__main__":
    unittest.main()
