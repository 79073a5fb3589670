#!/usr/bin/env python3
"""Compares the physics of two korvesta builds bin by bin, within statistics.

    physics_compare.py [options] A B WORKDIR [WORKDIR ...]

A and B are each a korvesta binary or a results folder kept by an earlier call (--keep). A binary
is run on copies of every WORKDIR, once per seed: the copy's beam.dat gets "RNDSEED seed" and
"NSTAT histories 0". A and B use different seeds by default, so that two runs of one binary give
what two independent samples of the same physics give.

For every mesh page (.bdo token file, one page per quantity) it reports:
  - chi2/bin: per bin t^2 = (mean_A - mean_B)^2 / (s_p^2 (1/K_A + 1/K_B)), s_p^2 the pooled
    seed-to-seed variance; under the same physics t^2 follows F(1, K_A + K_B - 2), whose mean
    df/(df-2) is printed beside it, with the ratio of the two ("norm", about 1 for the same
    physics). Bins empty in every run of both sides are left out.
  - the number of bins whose t^2 has a probability below 0.001 under the same physics, against
    the number expected, and the worst bins;
  - for a profile (one axis with more than one bin): along a depth axis R80 (the distal depth at
    which the dose falls to 80 % of its largest bin, linearly interpolated between bin centres),
    the depth of the largest bin and peak/entrance (largest bin over the mean of the bins within
    the first centimetre); along a lateral axis the RMS width about the mean. Each with the
    standard error from the seed-to-seed spread, and the A - B difference in standard errors.

A page is flagged when norm exceeds 1.5, when more than max(3, 5 x expected) bins have p < 0.001,
or when a profile figure differs by more than 4 standard errors (R80 also when it differs by
more than --r80-tol mm while its error is smaller than that). The exit status is 1 when any page
is flagged, 0 when none is, 2 on a usage or run fault.
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# Token tags of the .bdo files.
TAG_GEO_START, TAG_GEO_STOP, TAG_GEO_BINS = 0xE002, 0xE003, 0xE004
TAG_PAGE_SEP, TAG_PAGE_QUANTITY, TAG_PAGE_DATA, TAG_PAGE_UNIT = 0xFFCD, 0xDD30, 0xDDBB, 0xDDBC
# Names of the quantity numbers of a page, for the ones a profile is usually made of.
QUANTITY_NAMES = {1: "Energy", 2: "Fluence", 5: "Dose", 6: "dLET", 7: "tLET", 39: "DoseGy", 35: "LET"}


def read_tokens(path):
    """Yields (tag, values) of a token file; values is a list of numbers or one text."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:6] != b"xKRV7T":
        raise ValueError("%s: not a token file" % path)
    e = "<" if data[6:8] == b"II" else ">"
    at = 24
    while at + 24 <= len(data):
        tag, = struct.unpack(e + "Q", data[at:at + 8])
        typ = data[at + 8:at + 16].rstrip(b"\0").decode()
        count, = struct.unpack(e + "Q", data[at + 16:at + 24])
        at += 24
        if typ.startswith("S"):
            size = int(typ[1:])
            yield tag, data[at:at + size].rstrip(b"\0").decode()
            at += size
        else:
            fmt = e + ("d" if typ[1] == "f" else "q") * count
            yield tag, list(struct.unpack(fmt, data[at:at + 8 * count]))
            at += 8 * count


def read_pages(path):
    """Returns the mesh (start, stop, bins) and the pages [(label, data)] of a .bdo file."""
    start = stop = bins = None
    pages = []
    quantity, unit = "?", ""
    for tag, v in read_tokens(path):
        if tag == TAG_GEO_START:
            start = v
        elif tag == TAG_GEO_STOP:
            stop = v
        elif tag == TAG_GEO_BINS:
            bins = v
        elif tag == TAG_PAGE_SEP:
            quantity, unit = "?", ""
        elif tag == TAG_PAGE_QUANTITY:
            quantity = QUANTITY_NAMES.get(v[0], "quantity %d" % v[0])
        elif tag == TAG_PAGE_UNIT:
            unit = v
        elif tag == TAG_PAGE_DATA:
            pages.append(("%s [%s]" % (quantity, unit), quantity.startswith("Dose"), v))
    return (start, stop, bins), pages


# Regularised incomplete beta function I_x(a, b), by its continued fraction.
def betacf(a, b, x):
    qab, qap, qam = a + b, a + 1.0, a - 1.0
    c, d = 1.0, 1.0 - qab * x / qap
    d = 1.0 / (d if abs(d) > 1e-300 else 1e-300)
    h = d
    for m in range(1, 300):
        m2 = 2 * m
        aa = m * (b - m) * x / ((qam + m2) * (a + m2))
        d = 1.0 + aa * d
        d = 1.0 / (d if abs(d) > 1e-300 else 1e-300)
        c = 1.0 + aa / c
        c = c if abs(c) > 1e-300 else 1e-300
        h *= d * c
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
        d = 1.0 + aa * d
        d = 1.0 / (d if abs(d) > 1e-300 else 1e-300)
        c = 1.0 + aa / c
        c = c if abs(c) > 1e-300 else 1e-300
        de = d * c
        h *= de
        if abs(de - 1.0) < 1e-14:
            break
    return h


def betai(a, b, x):
    if x <= 0.0:
        return 0.0
    if x >= 1.0:
        return 1.0
    lbt = math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x) + b * math.log(1 - x)
    if x < (a + 1.0) / (a + b + 2.0):
        return math.exp(lbt) * betacf(a, b, x) / a
    return 1.0 - math.exp(lbt) * betacf(b, a, 1.0 - x) / b


def f1_tail(t2, df):
    """Probability that F(1, df) exceeds t2 (two-sided Student t with df degrees)."""
    if t2 == math.inf:
        return 0.0
    return betai(0.5 * df, 0.5, df / (df + t2))


def mean_var(xs):
    n = len(xs)
    m = sum(xs) / n
    return m, (sum((x - m) ** 2 for x in xs) / (n - 1) if n > 1 else 0.0)


def profile_axis(mesh):
    start, stop, bins = mesh
    if not bins:
        return None
    axes = [i for i in range(3) if bins[i] > 1]
    if len(axes) != 1:
        return None
    i = axes[0]
    w = (stop[i] - start[i]) / bins[i]
    return i, [start[i] + (k + 0.5) * w for k in range(bins[i])]


def r80(x, d):
    """Distal depth of 80 % of the largest bin, interpolated between bin centres (mm)."""
    k = max(range(len(d)), key=lambda i: d[i])
    level = 0.8 * d[k]
    for j in range(k, len(d) - 1):
        if d[j] >= level > d[j + 1]:
            return 10.0 * (x[j] + (x[j + 1] - x[j]) * (d[j] - level) / (d[j] - d[j + 1]))
    return math.nan


def peak_depth(x, d):
    return 10.0 * x[max(range(len(d)), key=lambda i: d[i])]


def peak_entrance(x, d):
    first = [v for xi, v in zip(x, d) if xi < x[0] + 1.0]
    ent = sum(first) / len(first)
    return max(d) / ent if ent > 0 else math.nan


def rms_width(x, d):
    s = sum(d)
    if s <= 0:
        return math.nan
    m = sum(xi * v for xi, v in zip(x, d)) / s
    return 10.0 * math.sqrt(sum((xi - m) ** 2 * v for xi, v in zip(x, d)) / s)


def figure(name, fn, x, runs_a, runs_b, unit, fmt):
    """Figure of each run; returns a report line and whether it differs beyond statistics."""
    va = [fn(x, r) for r in runs_a]
    vb = [fn(x, r) for r in runs_b]
    if any(math.isnan(v) for v in va + vb):
        return "  %-15s undefined in some run" % name, False, None
    ma, sa = mean_var(va)
    mb, sb = mean_var(vb)
    ea, eb = math.sqrt(sa / len(va)), math.sqrt(sb / len(vb))
    e = math.hypot(ea, eb)
    diff = ma - mb
    z = diff / e if e > 0 else (0.0 if diff == 0 else math.inf)
    line = ("  %-15s A " + fmt + " +- " + fmt + "  B " + fmt + " +- " + fmt + "  A-B " + fmt +
            " +- " + fmt + " %s (%.1f sigma)") % (name, ma, ea, mb, eb, diff, e, unit, z)
    return line, abs(z) > 4.0, (diff, e)


def compare_page(title, is_dose, mesh, runs_a, runs_b, worst, r80_tol):
    """Prints the comparison of one page; returns the list of reasons to flag it."""
    nbin = len(runs_a[0])
    ka, kb = len(runs_a), len(runs_b)
    df = ka + kb - 2
    rows = []
    for i in range(nbin):
        a = [r[i] for r in runs_a]
        b = [r[i] for r in runs_b]
        if not any(a) and not any(b):
            continue
        ma, va = mean_var(a)
        mb, vb = mean_var(b)
        sp2 = ((ka - 1) * va + (kb - 1) * vb) / df
        err2 = sp2 * (1.0 / ka + 1.0 / kb)
        t2 = (ma - mb) ** 2 / err2 if err2 > 0 else (0.0 if ma == mb else math.inf)
        rows.append((t2, i, ma, math.sqrt(va / ka), mb, math.sqrt(vb / kb)))
    flags = []
    print("== %s: %d bins, %d compared (%d + %d seeds)" % (title, nbin, len(rows), ka, kb))
    if not rows:
        return flags
    expect = df / (df - 2.0) if df > 2 else math.nan
    finite = [r[0] for r in rows if r[0] != math.inf]
    chi2 = sum(finite) / len(rows) if len(finite) == len(rows) else math.inf
    norm = chi2 / expect
    rare = sum(1 for r in rows if f1_tail(r[0], df) < 1e-3)
    rare_expect = 1e-3 * len(rows)
    print("  chi2/bin %.3f   same-physics mean %.3f   norm %.3f" % (chi2, expect, norm))
    print("  bins with p < 0.001: %d (expected %.2f)" % (rare, rare_expect))
    if norm > 1.5:
        flags.append("chi2/bin norm %.2f > 1.5" % norm)
    if rare > max(3, 5 * rare_expect):
        flags.append("%d bins with p < 0.001" % rare)
    axis = profile_axis(mesh)
    coords = axis[1] if axis else None
    for t2, i, ma, ea, mb, eb in sorted(rows, reverse=True)[:worst]:
        where = ("%s=%.4g cm" % ("xyz"[axis[0]], coords[i])) if axis else "bin %d" % i
        print("    worst %-14s A %.6g +- %.3g  B %.6g +- %.3g  t2 %.2f  p %.2g" %
              (where, ma, ea, mb, eb, t2, f1_tail(t2, df)))
    if axis and is_dose:
        if axis[0] == 2:
            for name, fn, unit, fmt in (("R80", r80, "mm", "%.3f"), ("peak depth", peak_depth, "mm", "%.2f"),
                                        ("peak/entrance", peak_entrance, "", "%.4f")):
                line, far, d = figure(name, fn, coords, runs_a, runs_b, unit, fmt)
                print(line)
                if far:
                    flags.append("%s differs beyond 4 standard errors" % name)
                if name == "R80" and d and abs(d[0]) > r80_tol and d[1] < r80_tol:
                    flags.append("R80 differs by %.3f mm > %.3f mm" % (abs(d[0]), r80_tol))
        else:
            line, far, _ = figure("RMS width", rms_width, coords, runs_a, runs_b, "mm", "%.4f")
            print(line)
            if far:
                flags.append("RMS width differs beyond 4 standard errors")
    for f in flags:
        print("  FLAGGED: " + f)
    return flags


def split_edit(edit):
    """'KEY VALUE' edits beam.dat, 'FILE:KEY VALUE' the named file of the working dir."""
    name, sep, line = edit.partition(":")
    if not sep or " " in name:
        return "beam.dat", edit.strip()
    return name, line.strip()


def set_lines(path, settings):
    """Replaces every line whose first word is KEY by the given line (appends it if none is)."""
    with open(path) as f:
        lines = f.read().splitlines()
    for key, line in settings:
        hits = [i for i, l in enumerate(lines) if l.split()[:1] == [key]]
        for i in hits:
            lines[i] = line
        if not hits:
            lines.append(line)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def edit_inputs(dest, seed, histories, edits):
    """Sets RNDSEED and NSTAT in beam.dat and applies the edits, keeping every other line."""
    files = {"beam.dat": [("RNDSEED", "RNDSEED %d" % seed), ("NSTAT", "NSTAT %d 0" % histories)]}
    for e in edits:
        name, line = split_edit(e)
        files.setdefault(name, []).append((line.split()[0], line))
    for name, settings in files.items():
        set_lines(os.path.join(dest, name), settings)


def run_one(binary, workdir, dest, seed, histories, edits):
    if os.path.exists(dest):
        shutil.rmtree(dest)
    shutil.copytree(workdir, dest, ignore=shutil.ignore_patterns("*.bdo", "*.log", "*.txt"))
    for root, dirs, files in os.walk(dest):
        for n in dirs + files:
            os.chmod(os.path.join(root, n), 0o755 if n in dirs else 0o644)
    os.chmod(dest, 0o755)
    edit_inputs(dest, seed, histories, edits)
    with open(os.path.join(dest, "console.txt"), "w") as out:
        rc = subprocess.call([binary, "."], cwd=dest, stdout=out, stderr=subprocess.STDOUT)
    if rc != 0:
        raise RuntimeError("%s failed with status %d in %s" % (binary, rc, dest))


def seed_dirs(folder, work):
    base = os.path.join(folder, work)
    if not os.path.isdir(base):
        raise RuntimeError("%s holds no runs of %s" % (folder, work))
    return sorted(os.path.join(base, d) for d in os.listdir(base) if d.startswith("seed_"))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("a", help="korvesta binary, or a folder kept by --keep (its A or B)")
    ap.add_argument("b", help="korvesta binary, or a folder kept by --keep")
    ap.add_argument("workdirs", nargs="+", help="working directories (beam.dat, geo.dat, ...)")
    ap.add_argument("-k", "--seeds", type=int, default=8, help="runs (seeds) per side [8]")
    ap.add_argument("-n", "--histories", type=int, default=None,
                    help="histories per run [the NSTAT of each working dir]")
    ap.add_argument("--seed-a", type=int, default=1000001, help="first seed of A [1000001]")
    ap.add_argument("--seed-b", type=int, default=2000001, help="first seed of B [2000001]")
    ap.add_argument("--same-seeds", action="store_true", help="B takes A's seeds")
    ap.add_argument("-j", "--jobs", type=int, default=4, help="runs at once [4]")
    ap.add_argument("--edit-a", action="append", default=[], metavar="'[FILE:]KEY VALUE'",
                    help="set a line in A's runs: 'DELTAE 0.1' in beam.dat, 'mat.dat:RHO 1.001' in another file; repeatable")
    ap.add_argument("--edit-b", action="append", default=[], metavar="'[FILE:]KEY VALUE'",
                    help="set a line in B's runs, as --edit-a; repeatable")
    ap.add_argument("--keep", metavar="DIR", help="keep the runs in DIR/A and DIR/B for reuse")
    ap.add_argument("--worst", type=int, default=3, help="worst bins shown per page [3]")
    ap.add_argument("--r80-tol", type=float, default=0.05, help="R80 tolerance in mm [0.05]")
    args = ap.parse_args()

    names = [os.path.basename(os.path.normpath(w)) for w in args.workdirs]
    if len(set(names)) != len(names):
        ap.error("working directories need distinct names")
    for w in args.workdirs:
        if not os.path.isfile(os.path.join(w, "beam.dat")):
            ap.error("%s has no beam.dat" % w)
    root = args.keep or tempfile.mkdtemp(prefix="physcmp.")
    sides = {}
    jobs = []
    for side, src, first, edits in (("A", args.a, args.seed_a, args.edit_a),
                                     ("B", args.b, args.seed_a if args.same_seeds else args.seed_b, args.edit_b)):
        if os.path.isdir(src):
            sides[side] = src
            continue
        if not (os.path.isfile(src) and os.access(src, os.X_OK)):
            ap.error("%s is neither a binary nor a kept folder" % src)
        binary = os.path.abspath(src)
        sides[side] = os.path.join(root, side)
        for w, name in zip(args.workdirs, names):
            hist = args.histories
            if hist is None:
                with open(os.path.join(w, "beam.dat")) as f:
                    hist = next(int(l.split()[1]) for l in f if l.split()[:1] == ["NSTAT"])
            for k in range(args.seeds):
                dest = os.path.join(sides[side], name, "seed_%d" % (first + k))
                jobs.append((binary, os.path.abspath(w), dest, first + k, hist, edits))
    print("A: %s\nB: %s\nruns kept in %s" % (args.a, args.b, root if args.keep else "(temporary)"))
    sys.stdout.flush()
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for f in [pool.submit(run_one, *j) for j in jobs]:
                f.result()
    except RuntimeError as e:
        print("run fault: %s" % e, file=sys.stderr)
        return 2

    flagged = 0
    for name in names:
        da, db = seed_dirs(sides["A"], name), seed_dirs(sides["B"], name)
        if len(da) < 2 or len(db) < 2:
            print("%s: needs at least two runs per side" % name, file=sys.stderr)
            return 2
        files = sorted(f for f in os.listdir(da[0]) if f.endswith(".bdo"))
        for fname in files:
            pa = [read_pages(os.path.join(d, fname)) for d in da]
            pb = [read_pages(os.path.join(d, fname)) for d in db]
            mesh = pa[0][0]
            for p, (label, is_dose, _) in enumerate(pa[0][1]):
                runs_a = [r[1][p][2] for r in pa]
                runs_b = [r[1][p][2] for r in pb]
                flags = compare_page("%s/%s page %d, %s" % (name, fname, p + 1, label), is_dose, mesh,
                                     runs_a, runs_b, args.worst, args.r80_tol)
                flagged += bool(flags)
    print("\n%s" % ("%d page(s) FLAGGED" % flagged if flagged else "no page flagged"))
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if flagged else 0


if __name__ == "__main__":
    sys.exit(main())
