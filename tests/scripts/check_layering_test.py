#!/usr/bin/env python3
"""The layering check on small made-up trees, and on this checkout with the map of its build.

Each case writes a source tree (src/CMakeLists.txt adding a lower and a higher library) and the
library map CMake would write, then runs scripts/check-layering.py on them as test.sh runs it."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check-layering.py")

LOOPED_ORDER = """# lowest first
foreach(folder low high)  # the order is the layering
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
    add_subdirectory(${folder})
  endif()
endforeach()
qd_write_layer_map(${PROJECT_BINARY_DIR}/qd_layers.txt)
"""
LISTED_ORDER = "add_subdirectory(low)\nadd_subdirectory(high)\n"
HIGH_ON_LOW = {"qd_res": [], "qd_low": ["qd_res"], "qd_high": ["qd_low", "qd_res"], "qd_high_part": ["qd_high"]}
LOW_ON_HIGH = {"qd_res": [], "qd_low": ["qd_high"], "qd_high": ["qd_res"], "qd_high_part": ["qd_high"]}
FOLDERS = {"qd_res": "resources", "qd_low": "src/low", "qd_high": "src/high", "qd_high_part": "src/high/part"}
FILES = {"src/low/Low.h": '#pragma once\n#include <vector>\n',
         "src/high/High.h": '#pragma once\n#include "low/Low.h"\n',
         "src/high/part/Part.cpp": '#include "../High.h"\n#include "high/High.h"\n'}

# Layers whose sources sit side by side in one folder: each library's CMakeLists.txt has a folder of
# its own (its place in the order) and the library owns further folders beside it.
LAYERED_ORDER = "foreach(folder eng/sig eng/top)\n  add_subdirectory(${folder})\nendforeach()\n"
LAYERED_FOLDERS = {"qd_sig": "src/eng/sig,src/eng/dsp,src/eng/pitch", "qd_top": "src/eng/top,src/eng/session"}
TOP_ON_SIG = {"qd_sig": [], "qd_top": ["qd_sig"]}
SIG_ON_TOP = {"qd_sig": ["qd_top"], "qd_top": []}
LAYERED_FILES = {"src/eng/dsp/Fft.h": '#pragma once\n',
                 "src/eng/pitch/Track.cpp": '#include "eng/dsp/Fft.h"\n',
                 "src/eng/session/Session.h": '#pragma once\n#include "eng/pitch/../dsp/Fft.h"\n'}

LAYERED_CASES = [
    # name, links, extra files, exit code, text of the complaint
    ("layers of side-by-side folders, including downwards", TOP_ON_SIG, {}, 0, "every link runs down"),
    ("a lower layer including a folder of the layer above", TOP_ON_SIG,
     {"src/eng/pitch/Cache.cpp": '#include "eng/session/Session.h"\n'}, 1,
     "src/eng/pitch/Cache.cpp:1: qd_sig includes src/eng/session/Session.h of qd_top, which qd_sig does not link"),
    ("a lower layer linking the layer above", SIG_ON_TOP, {}, 1,
     "qd_sig links qd_top, which src/CMakeLists.txt adds after it (eng/top after eng/sig)"),
]

CASES = [
    # name, src/CMakeLists.txt, links, extra files, exit code, text of the complaint
    ("links and includes downwards", LOOPED_ORDER, HIGH_ON_LOW, {}, 0, "every link runs down"),
    ("the same with literal add_subdirectory calls", LISTED_ORDER, HIGH_ON_LOW, {}, 0, "every link runs down"),
    ("an include of a library not linked", LOOPED_ORDER, HIGH_ON_LOW,
     {"src/low/Low.cpp": '#include "low/Low.h"\n#include "high/High.h"\n'}, 1,
     "src/low/Low.cpp:2: qd_low includes src/high/High.h of qd_high, which qd_low does not link"),
    ("an include by a path relative to the file", LOOPED_ORDER, HIGH_ON_LOW,
     {"src/low/Low.cpp": '#include "../high/High.h"\n'}, 1, "qd_low includes src/high/High.h"),
    ("a link upwards, though every include follows the links", LOOPED_ORDER, LOW_ON_HIGH, {}, 1,
     "qd_low links qd_high, which src/CMakeLists.txt adds after it (high after low)"),
    ("a link upwards from a library in a subfolder", LOOPED_ORDER,
     dict(HIGH_ON_LOW, qd_high_part=["qd_high"], qd_low=["qd_high_part"]), {}, 1,
     "qd_low links qd_high_part, which src/CMakeLists.txt adds after it (high after low)"),
    # Links written as generator expressions, as CMake writes them into the map.
    ("a link upwards for the build tree only", LOOPED_ORDER,
     dict(HIGH_ON_LOW, qd_low=["qd_res", "$<BUILD_INTERFACE:qd_high>"]), {}, 1,
     "qd_low links qd_high, which src/CMakeLists.txt adds after it (high after low)"),
    ("a link upwards in one configuration", LOOPED_ORDER,
     dict(HIGH_ON_LOW, qd_low=["qd_res", "$<$<CONFIG:Debug,RelWithDebInfo>:qd_high>"]), {}, 1,
     "qd_low links qd_high, which src/CMakeLists.txt adds after it (high after low)"),
    ("includes that follow links written as expressions", LOOPED_ORDER,
     dict(HIGH_ON_LOW, qd_high=["$<BUILD_INTERFACE:qd_low>", "$<$<CONFIG:Debug>:qd_res>"]), {}, 0,
     "every link runs down"),
]


# Packages' targets in the map (folder "-") and a library that must not reach the GUI module.
PACKAGE_FOLDERS = dict(FOLDERS, **{"Qt6::Core": "-", "Qt6::Gui": "-", "Qt6::Widgets": "-"})
PACKAGES = {"Qt6::Core": [], "Qt6::Gui": ["Qt6::Core"], "Qt6::Widgets": ["Qt6::Gui", "Qt6::Core"]}
WITHOUT_GUI = ["without qd_low Qt6::Gui"]

EXCLUSION_CASES = [
    # name, links, exit code, text of the complaint
    ("the GUI module only above the library that must not reach it",
     dict(HIGH_ON_LOW, **PACKAGES, qd_low=["qd_res", "Qt6::Core"], qd_high=["qd_low", "Qt6::Widgets"]), 0,
     "every link runs down"),
    ("the GUI module reached through a package's target",
     dict(HIGH_ON_LOW, **PACKAGES, qd_res=["Qt6::Widgets"]), 1,
     "qd_low reaches Qt6::Gui, which it must not link: qd_low -> qd_res -> Qt6::Widgets -> Qt6::Gui"),
]


def write_tree(tree, files, links, folders, extra_lines=()):
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
        with open(os.path.join(tree, path), "w", encoding="utf-8") as f:
            f.write(text)
    build = os.path.join(tree, "build")
    os.makedirs(build)
    with open(os.path.join(build, "qd_layers.txt"), "w", encoding="utf-8") as f:
        f.write("# library folder linked-libraries...\n")
        for library, linked in links.items():
            f.write(" ".join([library, folders[library]] + linked) + "\n")
        for line in extra_lines:
            f.write(line + "\n")
    return build


def run_check(source, build):
    return subprocess.run([sys.executable, SCRIPT, build, "--source", source],
                          capture_output=True, text=True, timeout=120)


class CheckLayering(unittest.TestCase):
    def test_made_up_trees(self):
        for name, order, links, extra, code, complaint in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tree:
                build = write_tree(tree, dict(FILES, **extra, **{"src/CMakeLists.txt": order}), links, FOLDERS)
                result = run_check(tree, build)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(complaint, result.stdout + result.stderr)

    def test_layers_owning_several_folders(self):
        for name, links, extra, code, complaint in LAYERED_CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tree:
                files = dict(LAYERED_FILES, **extra, **{"src/CMakeLists.txt": LAYERED_ORDER})
                build = write_tree(tree, files, links, LAYERED_FOLDERS)
                result = run_check(tree, build)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(complaint, result.stdout + result.stderr)

    def test_libraries_that_must_not_reach_a_target(self):
        for name, links, code, complaint in EXCLUSION_CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tree:
                build = write_tree(tree, dict(FILES, **{"src/CMakeLists.txt": LOOPED_ORDER}), links, PACKAGE_FOLDERS,
                                   WITHOUT_GUI)
                result = run_check(tree, build)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(complaint, result.stdout + result.stderr)

    def test_this_checkout_follows_its_layers(self):
        build = os.environ.get("QD_BUILD_DIR", os.path.join(ROOT, "build"))
        result = run_check(ROOT, build)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
