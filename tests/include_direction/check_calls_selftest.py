#!/usr/bin/env python3
"""Runs check_calls.py on small fake libraries compiled here: each case must pass or fail as
its table row says.

usage: check_calls_selftest.py CHECK_SCRIPT CXX [SRC_DIR FOLDER=OBJECTS...]

Given the sources and the objects of the real libraries, it also checks that these fail once
the hook headers declare nothing.
"""

import os
import subprocess
import sys
import tempfile

STACK = """floor run
floor media
floor transport
floor scoring hadron
hook media/step_hook.hpp
hook transport/services.hpp
"""

# Object sources by the folder of their library. Callers declare what they call themselves, so
# that only the headers of each case below decide whether a call goes through a hook header.
SOURCES = {
    "run/util.cpp": "namespace kv { int util(int n) { return 2 * n; } }",
    "media/straggle.cpp": """namespace kv {
int util(int n);
void score_step(const double& de);
void straggle(double de) { score_step(de); util(1); }
}""",
    "media/reads_block.cpp": """namespace kv {
extern double score_total;
double scored() { return score_total; }
}""",
    "media/calls_down.cpp": "namespace kv { int util(int n); int twice() { return util(1); } }",
    "transport/loop.cpp": """namespace kv {
void score_step(const double& de);
void loop() { score_step(1.0); }
}""",
    "scoring/score.cpp": """namespace kv {
double score_total = 0;
void score_step(const double& de) { score_total += de; }
}""",
    "scoring/calls_hadron.cpp": """namespace kv {
int collide(int n);
int fold() { return collide(2); }
}""",
    "hadron/collide.cpp": "namespace kv { int collide(int n) { return n + 1; } }",
}

HOOK = "// Step hook.\n#pragma once\nnamespace kv {\nvoid score_step(const double& de);\n}\n"
NO_HOOK = "// Step hook.\n#pragma once\nnamespace kv {\n}\n"
MEDIA_HOOK = {"media/step_hook.hpp": HOOK, "transport/services.hpp": NO_HOOK}
EMPTY_HOOKS = {"media/step_hook.hpp": NO_HOOK, "transport/services.hpp": NO_HOOK}
BASE = ["run/util.cpp", "scoring/score.cpp"]

# name, "pass" or the symbol the check must report, headers under src/, objects linked
CASES = [
    ("media calls scoring through its hook header", "pass", MEDIA_HOOK,
     BASE + ["media/straggle.cpp"]),
    ("media calls scoring without a hook", "score_step", EMPTY_HOOKS,
     BASE + ["media/straggle.cpp"]),
    ("the call is declared in a header that is not a hook header", "score_step",
     dict(EMPTY_HOOKS, **{"media/straggling.hpp": HOOK}), BASE + ["media/straggle.cpp"]),
    ("the call is declared only in a hook header of a higher folder", "score_step",
     {"media/step_hook.hpp": NO_HOOK, "transport/services.hpp": HOOK},
     BASE + ["media/straggle.cpp"]),
    ("the hook header names the call only in a comment", "score_step",
     dict(EMPTY_HOOKS, **{"media/step_hook.hpp": "// score_step(de) is defined by scoring\n"}),
     BASE + ["media/straggle.cpp"]),
    ("transport calls through the hook header of media beneath it", "pass", MEDIA_HOOK,
     BASE + ["transport/loop.cpp"]),
    ("media reads a block of a scoring procedure file", "score_total", MEDIA_HOOK,
     BASE + ["media/reads_block.cpp"]),
    ("scoring calls hadron beside it", "collide", MEDIA_HOOK,
     BASE + ["scoring/calls_hadron.cpp", "hadron/collide.cpp"]),
    ("calls down the stack only", "pass", EMPTY_HOOKS, BASE + ["media/calls_down.cpp"]),
]


def main(argv):
    if len(argv) == 4 or len(argv) < 3:
        sys.exit(__doc__.strip().splitlines()[2])
    check, cxx = argv[1], argv[2]
    failures = 0

    def expect(name, expected, command):
        nonlocal failures
        run = subprocess.run([sys.executable, check] + command, capture_output=True, text=True)
        if expected == "pass":
            good = run.returncode == 0
        else:
            good = run.returncode == 1 and f"kv::{expected}" in run.stderr
        if not good:
            failures += 1
            print(f"FAILED: {name}: expected {expected}, got status {run.returncode}\n"
                  f"{run.stdout}{run.stderr}")
        else:
            print(f"ok: {name} ({'pass' if expected == 'pass' else 'reports ' + expected})")

    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "stack.txt"), "w", encoding="utf-8") as f:
            f.write(STACK)
        objects = {}
        for source, text in SOURCES.items():
            folder = source.split("/")[0]
            cpp = os.path.join(work, "sources", source)
            obj = os.path.join(work, "CMakeFiles", f"kv_{folder}.dir", source + ".o")
            os.makedirs(os.path.dirname(cpp), exist_ok=True)
            os.makedirs(os.path.dirname(obj), exist_ok=True)
            with open(cpp, "w", encoding="utf-8") as f:
                f.write(text + "\n")
            subprocess.run([cxx, "-std=c++20", "-c", cpp, "-o", obj], check=True)
            objects[source] = obj
        for n, (name, expected, headers, linked) in enumerate(CASES):
            src = os.path.join(work, f"case{n}", "src")
            for header, text in headers.items():
                os.makedirs(os.path.dirname(os.path.join(src, header)), exist_ok=True)
                with open(os.path.join(src, header), "w", encoding="utf-8") as f:
                    f.write(text)
            by_folder = {}
            for source in linked:
                by_folder.setdefault(source.split("/")[0], []).append(objects[source])
            args = [f"{folder}={';'.join(objs)}" for folder, objs in sorted(by_folder.items())]
            expect(name, expected, ["--stack", os.path.join(work, "stack.txt"), src] + args)

        if len(argv) > 4:
            # Whether the real tree passes is the include_direction test's business; here the
            # check must see the real objects. It reads only the hook headers of SRC_DIR: a tree
            # of them, each cut to its first line, leaves the straggling's step hook undeclared.
            real_src, real_objects = argv[3], argv[4:]
            bare = os.path.join(work, "bare", "src")
            with open(os.path.join(os.path.dirname(check), "stack.txt"), encoding="utf-8") as f:
                hooks = [w[1] for w in (line.split() for line in f) if w[:1] == ["hook"]]
            for header in hooks:
                with open(os.path.join(real_src, header), encoding="utf-8") as f:
                    first = f.readline()
                os.makedirs(os.path.dirname(os.path.join(bare, header)), exist_ok=True)
                with open(os.path.join(bare, header), "w", encoding="utf-8") as f:
                    f.write(first)
            expect("the real libraries with empty hook headers", "kv_score_step_f",
                   [bare] + real_objects)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
