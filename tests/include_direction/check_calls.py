#!/usr/bin/env python3
"""Fails when a library uses a function or data defined by a library that is not beneath it,
unless the symbol is declared in a hook header of the calling folder or of a folder beneath it.

usage: check_calls.py [--stack FILE] SRC_DIR FOLDER=OBJECTS...

FOLDER is a folder of SRC_DIR (media, transport, ...) and OBJECTS the ;-separated object files of
its library, as CMake's $<TARGET_OBJECTS:kv_FOLDER> gives them. The stack order and the hook
headers come from stack.txt beside this script (or FILE). Symbols are read with `nm -P`: an
undefined symbol of one object is resolved to the object that defines it strongly; symbols that
every user defines weakly (inline functions, templates, inline variables) tie no objects together.
"""

import os
import re
import subprocess
import sys

STRONG = {"T": "function", "D": "data", "B": "data", "R": "data", "G": "data", "S": "data",
          "C": "data"}


def read_stack(path):
    ranks, hooks = {}, []
    floor = 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "floor":
                for folder in words[1:]:
                    ranks[folder] = floor
                floor += 1
            elif words[0] == "hook" and len(words) == 2:
                hooks.append(words[1])
            else:
                sys.exit(f"{path}: cannot read the line {line.strip()!r}")
    return ranks, hooks


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def display_name(path):
    """src/... path of an object built by CMake (.../kv_media.dir/media/x.cpp.o), else the path."""
    m = re.search(r"kv_[a-z_]+\.dir/(.*?)(\.o|\.obj)?$", path)
    return "src/" + m.group(1) if m else path


def read_objects(folder_objects):
    """Returns [(folder, object path)] and {path: (defined {sym: kind}, undefined set)}."""
    objects = [(folder, p) for folder, paths in folder_objects for p in paths]
    table = {p: ({}, set()) for _, p in objects}
    paths = [p for _, p in objects]
    for i in range(0, len(paths), 200):
        run = subprocess.run(["nm", "-P", "-A"] + paths[i : i + 200], capture_output=True,
                             text=True)
        if run.returncode != 0:
            sys.exit(f"nm failed: {run.stderr.strip()}")
        for line in run.stdout.splitlines():
            head, sep, rest = line.partition(": ")
            fields = rest.split()
            if not sep or head not in table or len(fields) < 2:
                continue
            defined, undefined = table[head]
            if fields[1] == "U":
                undefined.add(fields[0])
            elif fields[1] in STRONG:
                defined[fields[0]] = STRONG[fields[1]]
    return objects, table


def demangle(symbols):
    symbols = sorted(symbols)
    run = subprocess.run(["c++filt"], input="".join(s + "\n" for s in symbols),
                         capture_output=True, text=True)
    lines = run.stdout.splitlines() if run.returncode == 0 else []
    return dict(zip(symbols, lines)) if len(lines) == len(symbols) else {s: s for s in symbols}


def unqualified(demangled):
    """kv::ns::name(int const&) const -> name; kv::block -> block."""
    depth = 0
    for i, c in enumerate(demangled):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            demangled = demangled[:i]
            break
    return re.sub(r"<.*>$", "", demangled).split("::")[-1]


def main(argv):
    args = argv[1:]
    stack_file = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stack.txt")
    if len(args) >= 2 and args[0] == "--stack":
        stack_file, args = args[1], args[2:]
    if len(args) < 2 or any("=" not in a for a in args[1:]):
        sys.exit("usage: check_calls.py [--stack FILE] SRC_DIR FOLDER=OBJECTS...")
    src = args[0]
    ranks, hooks = read_stack(stack_file)
    status = 0

    folder_objects = []
    for arg in args[1:]:
        folder, _, paths = arg.partition("=")
        if folder not in ranks:
            print(f"{folder}: library has no floor in the stack; add it to {stack_file}",
                  file=sys.stderr)
            status = 1
            continue
        objs = [p for p in paths.split(";") if p]
        if not objs:
            print(f"{folder}: no object files given", file=sys.stderr)
            status = 1
        folder_objects.append((folder, objs))

    # The text of each hook header without its comments, and the folder that holds it.
    hook_text = []
    for header in hooks:
        try:
            with open(os.path.join(src, header), encoding="utf-8") as f:
                hook_text.append((header, header.split("/")[0], without_comments(f.read())))
        except OSError:
            print(f"{src}/{header}: listed as a hook header in {stack_file} but missing",
                  file=sys.stderr)
            status = 1

    def hook_declaring(name, kind, caller):
        pattern = r"\b" + re.escape(name) + (r"\s*\(" if kind == "function" else r"\b")
        for header, folder, text in hook_text:
            below = folder == caller or ranks.get(folder, len(ranks)) < ranks[caller]
            if below and re.search(pattern, text):
                return header
        return None

    objects, table = read_objects(folder_objects)
    folder_of = {p: folder for folder, p in objects}
    definer = {}
    for p, (defined, _) in table.items():
        for sym, kind in defined.items():
            definer.setdefault(sym, (p, kind))

    upward = []  # (caller object, callee object, symbol, kind)
    for p, (_, undefined) in table.items():
        for sym in undefined:
            if sym not in definer:
                continue
            q, kind = definer[sym]
            a, b = folder_of[p], folder_of[q]
            if a != b and ranks[b] >= ranks[a]:
                upward.append((p, q, sym, kind))
    names = demangle({sym for _, _, sym, _ in upward})
    hooked = 0
    for p, q, sym, kind in sorted(upward, key=lambda u: (display_name(u[0]), names[u[2]])):
        a, b = folder_of[p], folder_of[q]
        if hook_declaring(unqualified(names[sym]), kind, a):
            hooked += 1
            continue
        print(f"{display_name(p)}: {a} (floor {ranks[a]}) uses the {kind} {names[sym]} of "
              f"{display_name(q)}, {b} (floor {ranks[b]}), which no hook header of {a} or "
              f"beneath declares", file=sys.stderr)
        status = 1
    if status == 0:
        print(f"call direction: {len(objects)} objects, {hooked} calls up the stack, "
              f"all through hook headers")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
