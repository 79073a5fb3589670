#!/usr/bin/env python3
"""Mutation fuzzer of the inputs: the text files of several working directories, the converter,
and filesystem objects in the place of an input.

Each mutant is one working directory with one change: a text input changed by a few random edits
(a byte flipped, a line dropped, doubled or swapped, a number replaced by an odd one, a word
misspelt, a long run of bytes, junk after the values, a UTF-8 byte-order mark in front), or one
input replaced by a filesystem object that no reader can take (a FIFO, a directory, a symlink
loop, an unreadable file, a link to /dev/zero). It is run with the sanitizer (Debug) build and
"-n 0" in a fresh directory, and its outcome is sorted:

  crash     a signal, a sanitizer report or an exit status the program never uses
  hang      still running after the time limit (--timeout, or five times the time of the
            unchanged working directory when that is longer)
  memory    more resident memory than the limit
  accepted  exit 0 on a mutant that a reader should have refused (a known-bad edit, or any
            filesystem object in the place of an input)
  refused   a clear error (65, 69, 70, 74, 78, 1, 255) or a normal end on a harmless edit

The working directories (--workdir, repeatable; default all):

  water      examples/water_proton: keyword detectors, one medium
  ct         a CT cube with VOXMED, keyword detectors on the voxels, a mesh, zones and a filter
  spots      a scanned carbon beam with a spot list and a beam modulator
  fixed      a fixed-column detect.dat with every card kind, on the CT cube
  bodies     a geometry with every body type and three media

Usage: tests/fuzz/mutate_inputs.py [--build build/debug] [--count 3000] [--jobs 8]
       [--workdir NAME]... [--seed 1] [--timeout 20] [--memory-mb 2048] [--keep DIR]
--count is the number of mutants of each working directory. Mutants that crash, hang, take too
much memory or are accepted although broken are kept in DIR (default fuzz-findings/) with the
program's output, for a look afterwards.

Unreadable files: root reads any file whatever its mode, so when the fuzzer runs as root, an
unreadable-file mutant runs the program as the user "nobody" (the working directory is opened
to it); without such a user those mutants are skipped and counted as "skipped".
"""
import argparse
import os
import pwd
import random
import re
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HERE = os.path.join(ROOT, "tests", "fuzz", "workdirs")
WORKDIRS = {
    "water": os.path.join(ROOT, "examples", "water_proton"),
    "ct": os.path.join(HERE, "ct_voxmed"),
    "spots": os.path.join(HERE, "spots_modulator"),
    "fixed": os.path.join(HERE, "fixed_cards"),
    "bodies": os.path.join(HERE, "all_bodies"),
}
BINARY_INPUTS = {"ct.ctx"}
KNOWN_STATUSES = {0, 1, 65, 69, 70, 74, 78, 255}
ODD_NUMBERS = ["nan", "inf", "-inf", "1e40", "-1e40", "0", "-1", "1,5", "0x1f", "1e", "abc",
               "99999999999", "-0", "1.5.5", ""]
FILESYSTEM_OBJECTS = ["fifo", "directory", "symlink-loop", "unreadable", "dev-zero"]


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
# Numbers that are right somewhere: mat.dat's numbers of atoms are double precision and may be
# large, and the detectors file bounds no magnitude (1e40 is a bound like any other).
MAY_BE_LARGE = {"mat.dat": {"1e40", "99999999999"},
                "detect.dat": {"1e40", "-1e40", "99999999999"}}
# A differential axis takes one optional word after its three numbers ("log").
OPTIONAL_WORD_KEYS = {"Diff1", "Diff2"}


def input_files(dirname):
    """The files of a working directory that a run reads: the log, the geometry scratch files and
    the result files that an earlier run of the example left beside them are not its inputs."""
    out = []
    for f in sorted(os.listdir(WORKDIRS[dirname])):
        if re.match(r"korvesta.*\.log$|for0(17|28)", f) or f.endswith(
                (".bdo", ".bdz", ".spc", ".csv")):
            continue
        out.append(f)
    return out


def keyword_form(text):
    """True for the keyword form of detect.dat (the fixed-column form has cards of columns)."""
    for line in text.split("\n"):
        words = line.split()
        if words and words[0][0] not in "*!#<":
            return words[0].lower() in ("geometry", "output", "filter", "settings")
    return False


def mutate(text, rng, name):
    """A few random edits of text; returns (new text, keys of the lines that must be refused,
    whether the mutant as a whole must be refused)."""
    numeric = NUMERIC_KEYS.get(name, set())
    if name == "detect.dat" and not keyword_form(text):
        numeric = set()  # fixed columns: no keys
    flagged = []  # lines made broken; a later edit may drop or rename them again
    must_fail = False
    lines = text.split("\n")
    for _ in range(rng.randint(1, 3)):
        kind = rng.randrange(9)
        if not lines:
            lines = [""]
        i = rng.randrange(len(lines))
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
                odd = MUST_REFUSE_NUMBERS - MAY_BE_LARGE.get(name, set())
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
        elif kind == 7:  # trailing junk after the values
            words = lines[i].split()
            lines[i] += " junk"
            word_allowed = words and words[0] in OPTIONAL_WORD_KEYS and len(words) == 4
            if words and words[0] in numeric and len(words) > 1 and not word_allowed:
                flagged.append(lines[i])
        else:  # a UTF-8 byte-order mark in front of the file
            if not lines[0].startswith("\xef\xbb\xbf"):
                lines[0] = "\xef\xbb\xbf" + lines[0]
            must_fail = True
    # A NUL ends a line's text (the readers warn, naming the line): a flagged edit on a line that
    # also holds one may never be read.
    must_refuse = {f.split()[0] for f in flagged
                   if f in lines and "\0" not in f and f.split()[0] in numeric}
    if must_fail and not lines[0].startswith("\xef\xbb\xbf"):
        must_fail = False
    return "\n".join(lines), must_refuse, must_fail


def nobody_ids():
    try:
        p = pwd.getpwnam("nobody")
        return p.pw_uid, p.pw_gid
    except KeyError:
        return None


def replace_with_object(work, name, kind):
    """Puts a filesystem object of the kind in the place of the input name."""
    path = os.path.join(work, name)
    os.remove(path)
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "directory":
        os.mkdir(path)
    elif kind == "symlink-loop":
        os.symlink(name + ".loop", path)
        os.symlink(name, path + ".loop")
    elif kind == "unreadable":
        with open(path, "w") as fh:
            fh.write("* cannot be read\n")
        os.chmod(path, 0)
    else:
        os.symlink("/dev/zero", path)


def calibrate(args, dirname):
    """Seconds that the unchanged working directory takes: the time limit of its mutants is
    at least five times that, so that a slow set-up (a CT volume's 24 tissue media under the
    sanitizer) is not taken for a hang."""
    work = tempfile.mkdtemp(prefix="kvfuzz-")
    try:
        for f in input_files(dirname):
            shutil.copy(os.path.join(WORKDIRS[dirname], f), work)
        start = time.monotonic()
        p = subprocess.run([os.path.join(args.build, "src", "korvesta"), "-n", "0", "."],
                           cwd=work, capture_output=True)
        if p.returncode != 0:
            sys.exit("the working directory %s does not run (status %d):\n%s" %
                     (dirname, p.returncode, p.stderr.decode(errors="replace")[-2000:]))
        return time.monotonic() - start
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_one(args, dirname, n):
    rng = random.Random((args.seed * 1000003 + n) * 31 + sorted(WORKDIRS).index(dirname))
    source_dir = WORKDIRS[dirname]
    files = [f for f in input_files(dirname) if os.path.isfile(os.path.join(source_dir, f))]
    texts = [f for f in files if f not in BINARY_INPUTS]
    choice = rng.randrange(10)
    work = tempfile.mkdtemp(prefix="kvfuzz-")
    as_nobody = None
    try:
        for f in files:
            shutil.copy(os.path.join(source_dir, f), work)
        must_refuse, must_fail = set(), False
        if choice == 0:  # a filesystem object in the place of an input
            source = rng.choice(files)
            kind = rng.choice(FILESYSTEM_OBJECTS)
            target = "%s:%s" % (kind, source)
            if kind == "unreadable" and os.geteuid() == 0:
                as_nobody = nobody_ids()
                if as_nobody is None:
                    return ("skipped", dirname, target)
                os.chmod(work, 0o777)
                for f in files:
                    os.chmod(os.path.join(work, f), 0o666)
            replace_with_object(work, source, kind)
            must_fail = True
            converter = False
        else:
            converter = choice == 1 and "geo.dat" in texts
            source = "geo.dat" if converter else rng.choice(texts)
            target = "converter" if converter else source
            with open(os.path.join(work, source), encoding="latin-1") as fh:
                text = fh.read()
            mutant, must_refuse, must_fail = mutate(text, rng, source)
            with open(os.path.join(work, source), "w", encoding="latin-1") as fh:
                fh.write(mutant)
        if converter:
            cmd = [os.path.join(args.build, "converter", "varnok2fluka"), "geo.dat"]
        else:
            cmd = [os.path.join(args.build, "src", "korvesta"), "-n", "0", "."]
        env = dict(os.environ,
                   ASAN_OPTIONS="detect_leaks=1:hard_rss_limit_mb=%d" % args.memory_mb,
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")

        def prepare():
            # Sanitizer builds reserve much address space, so the sanitizer watches the resident
            # size (hard_rss_limit_mb) instead of an address-space limit here.
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            if as_nobody:
                os.setgid(as_nobody[1])
                os.setuid(as_nobody[0])

        try:
            p = subprocess.run(cmd, cwd=work, capture_output=True,
                               timeout=args.limits[dirname], env=env, preexec_fn=prepare)
        except subprocess.TimeoutExpired:
            return keep(args, dirname, n, work, "hang", target, b"", b"")
        out, err = p.stdout, p.stderr
        if b"RSS limit exceeded" in err or b"allocation-size-too-big" in err:
            return keep(args, dirname, n, work, "memory", target, out, err, p.returncode)
        sanitizer = b"Sanitizer" in err or b"runtime error:" in err
        if p.returncode < 0 or p.returncode not in KNOWN_STATUSES or sanitizer:
            return keep(args, dirname, n, work, "crash", target, out, err, p.returncode)
        # A line moved out of its section is not read as a number: a warning naming its key is
        # the right answer there.
        ignored = [k for k in must_refuse
                   if ("key '%s'" % k).encode() in err + out and b"is ignored." in err + out]
        if p.returncode == 0 and (must_fail or len(ignored) < len(must_refuse)):
            return keep(args, dirname, n, work, "accepted", target, out, err, 0)
        return ("refused" if p.returncode else "ran", dirname, target)
    finally:
        if os.path.isdir(work):
            shutil.rmtree(work, ignore_errors=True)


def keep(args, dirname, n, work, outcome, target, out, err, status=None):
    dest = os.path.join(args.keep, "%s-%s-%05d-%s" % (outcome, dirname, n,
                                                     target.replace(":", "-")))
    os.makedirs(dest, exist_ok=True)
    for f in os.listdir(work):
        src = os.path.join(work, f)
        st = os.lstat(src)
        # Only regular files are copied: the filesystem objects are named by the directory.
        if stat.S_ISREG(st.st_mode) and st.st_mode & 0o444:
            shutil.copy(src, dest)
    with open(os.path.join(dest, "outcome.txt"), "wb") as fh:
        fh.write(("status %s\n" % status).encode() + b"--- stdout\n" + out[-4000:] +
                 b"\n--- stderr\n" + err[-4000:])
    return (outcome, dirname, target)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "debug"))
    ap.add_argument("--count", type=int, default=3000, help="mutants per working directory")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--workdir", action="append", choices=sorted(WORKDIRS))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--memory-mb", type=int, default=2048)
    ap.add_argument("--keep", default=os.path.join(os.getcwd(), "fuzz-findings"))
    args = ap.parse_args()
    os.makedirs(args.keep, exist_ok=True)
    dirs = args.workdir or sorted(WORKDIRS)
    args.limits = {d: max(args.timeout, 5 * calibrate(args, d)) for d in dirs}
    print("time limits:", ", ".join("%s %.0f s" % (d, t) for d, t in args.limits.items()))
    jobs = [(d, n) for n in range(args.count) for d in dirs]
    counts = {}
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for outcome, dirname, target in pool.map(lambda j: run_one(args, *j), jobs):
            kind = target.split(":")[0] if ":" in target else target
            key = (outcome, dirname, kind)
            counts[key] = counts.get(key, 0) + 1
    total = {}
    for (outcome, dirname, kind), c in sorted(counts.items()):
        total[(dirname, outcome)] = total.get((dirname, outcome), 0) + c
        print("%-9s %-7s %-15s %6d" % (outcome, dirname, kind, c))
    for d in dirs:
        print("%s:" % d, ", ".join("%s %d" % (o, c) for (dd, o), c in sorted(total.items())
                                   if dd == d))
    bad = sum(c for (d, o), c in total.items() if o in ("crash", "hang", "memory", "accepted"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
