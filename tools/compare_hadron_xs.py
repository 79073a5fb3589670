#!/usr/bin/env python3
"""Compares the output of hadron_xs_probe (standard input) with the measured points of the
Particle Data Group compilation in ../shared/data/hadron-nucleon/: for each pair and quantity,
the share of measured points (1 to 100 GeV/c, or 2 to 100 for the totals of pions and kaons
below the resonance region) within 10 % of the probe's value interpolated in ln p."""

import bisect
import csv
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shared_data import default_data_dir  # noqa: E402

HN = os.path.join(sys.argv[1] if len(sys.argv) > 1 else default_data_dir(), "hadron-nucleon")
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
