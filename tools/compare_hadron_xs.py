#!/usr/bin/env python3
"""Compares the output of hadron_xs_probe (standard input) with the measured points of the
Particle Data Group compilation in ../shared/data/hadron-nucleon/: for each pair and quantity,
the share of measured points (1 to 100 GeV/c, or 2 to 100 for the totals of pions and kaons
below the resonance region) within 10 % of the probe's value interpolated in ln p; then, for the
nucleon-nucleon and pion-nucleon pairs from 20 to 1000 MeV laboratory kinetic energy, the share
of points within 5 % or two quoted errors (statistical and systematic in quadrature) and the
mean deviation per energy bin. With --check the exit status is 1 when the p p or n p elastic or
total values miss the bounds there (80 % of the points, no bin mean beyond 5 %)."""

import bisect
import csv
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shared_data import default_data_dir  # noqa: E402

ARGS = [a for a in sys.argv[1:] if a != "--check"]
HN = os.path.join(ARGS[0] if ARGS else default_data_dir(), "hadron-nucleon")
probe = {}
for line in sys.stdin:
    f = line.split()
    probe.setdefault(f[0], []).append([float(x) for x in f[1:]])

files = {("pp", 1): "pp_total", ("pp", 0): "pp_elastic", ("np", 1): "np_total",
         ("pipp", 1): "pipp_total", ("pipp", 0): "pipp_elastic", ("pimp", 1): "pimp_total",
         ("pimp", 0): "pimp_elastic", ("kpp", 1): "kpp_total", ("kpp", 0): "kpp_elastic",
         ("kmp", 1): "kmp_total", ("kmp", 0): "kmp_elastic", ("pbarp", 1): "pbarp_total",
         ("pbarp", 0): "pbarp_elastic"}
for (pair, kind), name in files.items():
    rows = probe[pair]
    lp = [math.log(r[0]) for r in rows]
    n = good = 0
    dev = []
    with open(os.path.join(HN, name + ".csv")) as fh:
        for r in csv.DictReader(fh):
            p, s = float(r["plab_GeV_c"]), float(r["sigma_mb"])
            if not 1.0 <= p <= 100.0:
                continue
            i = min(max(bisect.bisect(lp, math.log(p)), 1), len(lp) - 1)
            f = (math.log(p) - lp[i - 1]) / (lp[i] - lp[i - 1])
            v = rows[i - 1][1 + kind] + f * (rows[i][1 + kind] - rows[i - 1][1 + kind])
            n += 1
            good += abs(v - s) <= 0.1 * s
            dev.append((v - s) / s)
    dev.sort()
    print("%-6s %-8s points %4d within 10%%: %5.1f%%  median deviation %+6.1f%%"
          % (pair, "total" if kind else "elastic", n, 100.0 * good / max(n, 1),
             100 * dev[len(dev) // 2] if dev else 0))

# 20 to 1000 MeV: the range of the therapy beams' nuclear collisions.
MASS = {"pp": 938.272, "np": 939.565, "pipp": 139.570, "pimp": 139.570}
BINS = [(20, 50), (50, 100), (100, 200), (200, 400), (400, 700), (700, 1000)]
failed = []
for (pair, kind), name in files.items():
    if pair not in MASS:
        continue
    rows = probe[pair]
    lp = [math.log(r[0]) for r in rows]
    dev, good = [], 0
    with open(os.path.join(HN, name + ".csv")) as fh:
        for r in csv.DictReader(fh):
            p = float(r["plab_GeV_c"])
            t = math.sqrt((1000 * p) ** 2 + MASS[pair] ** 2) - MASS[pair]
            if not 20.0 <= t <= 1000.0:
                continue
            s = float(r["sigma_mb"])
            stat = 0.5 * (float(r["stat_err_plus_mb"]) + float(r["stat_err_minus_mb"]))
            syst = 0.005 * (float(r["syst_err_plus_pct"]) + float(r["syst_err_minus_pct"])) * s
            err = math.hypot(stat, syst)
            i = min(max(bisect.bisect(lp, math.log(p)), 1), len(lp) - 1)
            f = (math.log(p) - lp[i - 1]) / (lp[i] - lp[i - 1])
            v = rows[i - 1][1 + kind] + f * (rows[i][1 + kind] - rows[i - 1][1 + kind])
            dev.append((t, (v - s) / s))
            good += abs(v - s) <= 0.05 * s or abs(v - s) <= 2 * err
    if not dev:
        continue
    means = []
    for a, b in BINS:
        w = [d for t, d in dev if a <= t < b]
        means.append(sum(w) / len(w) if w else None)
    worst = max((abs(m) for m in means if m is not None), default=0.0)
    share = good / len(dev)
    print("%-6s %-8s 20-1000 MeV points %4d within 5%%|2err: %5.1f%%  bin means %s"
          % (pair, "total" if kind else "elastic", len(dev), 100 * share,
             " ".join("  -  " if m is None else "%+5.1f" % (100 * m) for m in means)))
    if pair in ("pp", "np") and (share < 0.8 or worst > 0.05):
        failed.append(f"{pair} {'total' if kind else 'elastic'}")
if "--check" in sys.argv and failed:
    print("outside the bounds: " + ", ".join(failed))
    sys.exit(1)
