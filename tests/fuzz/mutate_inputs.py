#!/usr/bin/env python3
"""Mutation fuzzer of the text inputs: beam.dat, geo.dat, mat.dat, detect.dat and the converter.

Each mutant is one example input changed by a few random edits (a byte flipped, a line dropped,
doubled or swapped, a number replaced by an odd one, a word misspelt, a long run of bytes). It
is run with the sanitizer (Debug) build and "-n 0" in a fresh directory, and its outcome is
sorted:

  crash     a signal, a sanitizer report or an exit status the program never uses
  hang      still running after the time limit
  memory    more resident memory than the limit
  accepted  exit 0 on a mutant that a reader should have refused (a known-bad edit)
  refused   a clear error (65, 69, 70, 74, 78, 1) or a normal end on a harmless edit

Usage: tests/fuzz/mutate_inputs.py [--build build/debug] [--count 3000] [--jobs 8]
       [--seed 1] [--timeout 20] [--memory-mb 2048] [--keep DIR]
Mutants that crash, hang, take too much memory or are accepted although broken are kept in
DIR (default fuzz-findings/) with the program's output, for a look afterwards.
"""
import argparse
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE = os.path.join(ROOT, "examples", "water_proton")
INPUTS = ["beam.dat", "geo.dat", "mat.dat", "detect.dat"]
KNOWN_STATUSES = {0, 1, 65, 69, 70, 74, 78, 255}
ODD_NUMBERS = ["nan", "inf", "-inf", "1e40", "-1e40", "0", "-1", "1,5", "0x1f", "1e", "abc",
               "99999999999", "-0", "1.5.5", ""]


# Keys whose values are numbers only: text after them, or an odd number, must be refused.
NUMERIC_KEYS = {
    "beam.dat": {"JPART0", "TMAX0", "BEAMPOS", "BEAMDIR", "BEAMSIGMA", "RNDSEED", "NSTAT",
                 "STRAGG", "MSCAT", "NUCRE"},
    "mat.dat": {"STATE", "RHO", "NUCLID"},
    "detect.dat": {"X", "Y", "Z", "R", "Point", "Vector", "Volume", "Orientation", "Diff1",
                   "Diff2", "Primaries", "Rescale", "Offset", "Density", "SiteDiameter"},
}
MUST_REFUSE_NUMBERS = {"nan", "inf", "-inf", "1e40", "-1e40", "1,5", "1e", "abc", "99999999999",
                       "1.5.5"}
# Numbers of atoms in mat.dat are double precision and may be large.
MAY_BE_LARGE = {"mat.dat": {"1e40", "99999999999"}}
# The detectors file bounds no magnitude and reads its numbers one after the other: only
# numbers that are not finite, and words, must be refused there.
MUST_REFUSE_ONLY = {"detect.dat": {"nan", "inf", "-inf", "abc"}}
# Inputs whose numeric keys refuse any text after their values.
NO_TRAILING_TEXT = {"beam.dat", "mat.dat"}


def mutate(text, rng, name):
    """A few random edits of text; returns (new text, keys of the lines that must be refused)."""
    numeric = NUMERIC_KEYS.get(name, set())
    flagged = []  # lines made broken; a later edit may drop or rename them again
    lines = text.split("\n")
    for _ in range(rng.randint(1, 3)):
        kind = rng.randrange(8)
        i = rng.randrange(len(lines)) if lines else 0
        if not lines:
            lines = [""]
        if kind == 0:  # flip one byte
            line = lines[i]
            if line:
                k = rng.randrange(len(line))
                lines[i] = line[:k] + chr(rng.randrange(1, 127)) + line[k + 1:]
        elif kind == 1:  # drop a line
            del lines[i]
        elif kind == 2:  # double a line
            lines.insert(i, lines[i])
        elif kind == 3:  # swap two lines
            j = rng.randrange(len(lines))
            lines[i], lines[j] = lines[j], lines[i]
        elif kind == 4:  # an odd number in place of one
            words = lines[i].split()
            nums = [k for k, w in enumerate(words) if any(c.isdigit() for c in w)]
            if nums:
                k = rng.choice(nums)
                words[k] = rng.choice(ODD_NUMBERS)
                odd = MUST_REFUSE_ONLY.get(name,
                                           MUST_REFUSE_NUMBERS - MAY_BE_LARGE.get(name, set()))
                lines[i] = " ".join(words)
                if words[0] in numeric and k > 0 and words[k] in odd:
                    flagged.append(lines[i])
        elif kind == 5:  # misspell the first word
            words = lines[i].split()
            if words and words[0][0].isalpha():
                w = words[0]
                k = rng.randrange(len(w))
                words[0] = w[:k] + w[k + 1:] + w[k]
                lines[i] = " ".join(words)
        elif kind == 6:  # a long run of one byte
            lines[i] += rng.choice("x 9\t\0") * rng.choice([100, 5000, 70000])
        else:  # trailing junk after the values
            words = lines[i].split()
            lines[i] += " junk"
            if words and words[0] in numeric and len(words) > 1 and name in NO_TRAILING_TEXT:
                flagged.append(lines[i])
    must_refuse = {f.split()[0] for f in flagged if f in lines and f.split()[0] in numeric}
    return "\n".join(lines), must_refuse


def no_core_files():
    # Sanitizer builds reserve much address space, so the sanitizer watches the resident size
    # (hard_rss_limit_mb) instead of an address-space limit here.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run_one(args, n):
    rng = random.Random(args.seed * 1000003 + n)
    target = rng.choice(INPUTS + ["converter"])
    work = tempfile.mkdtemp(prefix="kvfuzz-")
    try:
        for f in INPUTS:
            shutil.copy(os.path.join(EXAMPLE, f), work)
        source = "geo.dat" if target == "converter" else target
        with open(os.path.join(work, source), encoding="latin-1") as fh:
            text = fh.read()
        mutant, must_refuse = mutate(text, rng, target)
        with open(os.path.join(work, source), "w", encoding="latin-1") as fh:
            fh.write(mutant)
        if target == "converter":
            cmd = [os.path.join(args.build, "converter", "varnok2fluka"), "geo.dat"]
        else:
            cmd = [os.path.join(args.build, "src", "korvesta"), "-n", "0", "."]
        env = dict(os.environ,
                   ASAN_OPTIONS="detect_leaks=1:hard_rss_limit_mb=%d" % args.memory_mb,
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        try:
            p = subprocess.run(cmd, cwd=work, capture_output=True, timeout=args.timeout,
                               env=env, preexec_fn=no_core_files)
        except subprocess.TimeoutExpired:
            return keep(args, n, work, "hang", target, b"", b"")
        out, err = p.stdout, p.stderr
        if b"RSS limit exceeded" in err or b"allocation-size-too-big" in err:
            return keep(args, n, work, "memory", target, out, err, p.returncode)
        sanitizer = b"Sanitizer" in err or b"runtime error:" in err
        if p.returncode < 0 or p.returncode not in KNOWN_STATUSES or sanitizer:
            return keep(args, n, work, "crash", target, out, err, p.returncode)
        # A line moved out of its section is not read as a number: a warning naming its key is
        # the right answer there.
        ignored = [k for k in must_refuse
                   if ("key '%s'" % k).encode() in err + out and b"is ignored." in err + out]
        if p.returncode == 0 and len(ignored) < len(must_refuse):
            return keep(args, n, work, "accepted", target, out, err, 0)
        return ("refused" if p.returncode else "ran", target)
    finally:
        if os.path.isdir(work):
            shutil.rmtree(work, ignore_errors=True)


def keep(args, n, work, outcome, target, out, err, status=None):
    dest = os.path.join(args.keep, "%s-%05d-%s" % (outcome, n, target))
    shutil.copytree(work, dest, dirs_exist_ok=True)
    with open(os.path.join(dest, "outcome.txt"), "wb") as fh:
        fh.write(("status %s\n" % status).encode() + b"--- stdout\n" + out[-4000:] +
                 b"\n--- stderr\n" + err[-4000:])
    return (outcome, target)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "debug"))
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--memory-mb", type=int, default=2048)
    ap.add_argument("--keep", default=os.path.join(os.getcwd(), "fuzz-findings"))
    args = ap.parse_args()
    os.makedirs(args.keep, exist_ok=True)
    counts = {}
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for outcome, target in pool.map(lambda n: run_one(args, n), range(args.count)):
            counts[(outcome, target)] = counts.get((outcome, target), 0) + 1
    total = {}
    for (outcome, target), c in sorted(counts.items()):
        total[outcome] = total.get(outcome, 0) + c
        print("%-9s %-11s %6d" % (outcome, target, c))
    print("total:", ", ".join("%s %d" % kv for kv in sorted(total.items())))
    bad = sum(total.get(k, 0) for k in ("crash", "hang", "memory", "accepted"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
