#!/usr/bin/env python3
"""Holds the media layer's hadron-nucleus cross sections against the measurements.

Reads every reaction (reac), total (tot) and elastic (elas) file of
../shared/data/hadron-nucleus-reaction/ whose projectile the program transports (p, n, pi+-,
K+-, 12C ions) and the proton-proton and neutron-proton elastic and total points of the
Particle Data Group compilation in ../shared/data/hadron-nucleon/ (20 to 1000 MeV), asks
nucleus_xs_probe for the program's value at every measured energy and prints, per file, each
point with the program's value and the deviation in percent and in quoted errors, then one
summary line per projectile-target pair.

Points that tools/measured_xs.py names as doubtful (DOUBTFUL, with the reason) are listed,
marked x, but left out of the summaries.

With --check the pairs named in CHECKS are held to their bounds and the exit status is 1 when
one falls outside them:
  - nucleons on C, O, Ca, Fe, Pb (natural and isotopic targets), 20-500 MeV reaction cross
    sections: at least 80 % of the points within 2 quoted errors or 5 %, and no 50-MeV window
    from 20 to 250 MeV (20-70, 70-120, ...) with a mean deviation beyond 5 %;
  - pi+- reaction on C and Ca and 12C + 12C, 30-1000 MeV (per nucleon): every point within
    10 % or within 2 quoted errors of the program;
  - p p and n p elastic and total, 20-1000 MeV: the same 5 % rules as the nucleons, windows of
    50 MeV replaced by the bins 20-50, 50-100, 100-200, 200-400, 400-700 and 700-1000 MeV.

Usage: compare_nucleus_xs.py PROBE [--data DIR] [--check] [--quiet] [--only PAIR ...]
                             [--scale F]
"""

import argparse
import csv
import glob
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shared_data import default_data_dir  # noqa: E402
from measured_xs import DOUBTFUL  # noqa: E402

JPART = {"p": 2, "n": 1, "pim": 3, "pip": 4, "km": 8, "kp": 9, "c12": 25}
# Nuclide ids of the targets: element Z, Li-6 105; natural Li is taken as lithium (id 3).
SYMBOL_Z = {"H": 1, "He": 2, "Li": 3, "Be": 4, "B": 5, "C": 6, "N": 7, "O": 8, "Al": 13,
            "Si": 14, "Ca": 20, "Fe": 26, "Ni": 28, "Cu": 29, "Zr": 40, "Nb": 41, "Sn": 50,
            "Ho": 67, "Pb": 82, "Bi": 83}
ISOTOPE_ID = {"Li6": 105}
MP, MN = 938.272, 939.565  # MeV

NUCLEON_TARGETS = ["C", "C12", "O", "O16", "Ca", "Ca40", "Fe", "Pb", "Pb208"]
CHECKS = {}
for proj in ("p", "n"):
    for tgt in NUCLEON_TARGETS:
        CHECKS[(proj, tgt, "reac")] = ("nucleon", 20.0, 500.0)
for proj in ("pip", "pim"):
    for tgt in ("C", "Ca"):
        CHECKS[(proj, tgt, "reac")] = ("within10", 30.0, 1000.0)
CHECKS[("c12", "C12", "reac")] = ("within10", 30.0, 1000.0)
CHECKS[("c12", "C", "reac")] = ("within10", 30.0, 1000.0)
for q in ("tot", "elas"):
    for proj in ("p", "n"):
        CHECKS[(proj, "H1", q)] = ("hydrogen", 20.0, 1000.0)

NUCLEON_WINDOWS = [(20.0 + 50 * k, 70.0 + 50 * k) for k in range(5)]  # to 270, cut at 250
HYDROGEN_WINDOWS = [(20, 50), (50, 100), (100, 200), (200, 400), (400, 700), (700, 1000)]


def target_id(tgt):
    if tgt in ISOTOPE_ID:
        return ISOTOPE_ID[tgt]
    return SYMBOL_Z[tgt.rstrip("0123456789")]


def read_nucleus_files(data):
    sets = []
    for path in sorted(glob.glob(os.path.join(data, "hadron-nucleus-reaction", "*.csv"))):
        proj, tgt, qty = os.path.basename(path)[:-4].split("-")
        if proj not in JPART or qty not in ("reac", "tot", "elas"):
            continue
        pts = []
        with open(path) as f:
            rows = csv.DictReader(line for line in f if not line.startswith("#"))
            for r in rows:
                pts.append((float(r["energy_mev"]), float(r["sigma_mb"]), float(r["error_mb"])))
        sets.append((proj, tgt, qty, os.path.basename(path), pts))
    return sets


def t_of_plab(p_gev, m_mev):
    p = 1000 * p_gev
    return math.sqrt(p * p + m_mev * m_mev) - m_mev


def read_hydrogen_files(data):
    """pp and np elastic and total of the compilation, 20 to 1000 MeV; errors are the statistical
    and systematic parts added in quadrature."""
    sets = []
    for proj, m, name in (("p", MP, "pp"), ("n", MN, "np")):
        for qty, kind in (("tot", "total"), ("elas", "elastic")):
            fname = f"{name}_{kind}.csv"
            pts = []
            with open(os.path.join(data, "hadron-nucleon", fname)) as f:
                for r in csv.DictReader(line for line in f if not line.startswith("#")):
                    t = t_of_plab(float(r["plab_GeV_c"]), m)
                    if not 20.0 <= t <= 1000.0:
                        continue
                    s = float(r["sigma_mb"])
                    stat = 0.5 * (float(r["stat_err_plus_mb"]) + float(r["stat_err_minus_mb"]))
                    syst = 0.005 * (float(r["syst_err_plus_pct"]) + float(r["syst_err_minus_pct"]))
                    pts.append((t, s, math.hypot(stat, syst * s)))
            pts.sort()
            sets.append((proj, "H1", qty, fname, pts))
    return sets


def query_probe(probe, sets):
    lines = []
    for proj, tgt, _, _, pts in sets:
        for e, _, _ in pts:
            if proj == "c12":
                lines.append(f"25 {12 * e:.6g} {target_id(tgt)} 12 6")
            else:
                lines.append(f"{JPART[proj]} {e:.6g} {target_id(tgt)}")
    out = subprocess.run([probe], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    answers = [tuple(float(x) for x in line.split()[3:5]) for line in out if line.strip()]
    assert len(answers) == len(lines), "probe answered %d of %d queries" % (len(answers),
                                                                             len(lines))
    k = 0
    result = []
    for s in sets:
        vals = []
        for _ in s[4]:
            tot, inel = answers[k]
            k += 1
            vals.append({"reac": inel, "tot": tot, "elas": tot - inel}[s[2]])
        result.append(vals)
    return result


def summarise(rule, lo, hi, fname, pts, vals):
    sel = [(e, s, d, v) for (e, s, d), v in zip(pts, vals)
           if lo <= e <= hi and (fname, e) not in DOUBTFUL]
    if not sel:
        return None
    dev = [(v - s) / s for e, s, d, v in sel]
    pull = [(v - s) / d if d > 0 else float("inf") for e, s, d, v in sel]
    good5 = sum(abs(x) <= 0.05 or abs(p) <= 2 for x, p in zip(dev, pull))
    good10 = sum(abs(x) <= 0.10 or abs(p) <= 2 for x, p in zip(dev, pull))
    windows = NUCLEON_WINDOWS if rule == "nucleon" else HYDROGEN_WINDOWS
    worst = (0.0, None)
    for a, b in windows:
        b = min(b, 250.0) if rule == "nucleon" else b
        w = [x for (e, _, _, _), x in zip(sel, dev) if a <= e < b]
        if w and abs(sum(w) / len(w)) > abs(worst[0]):
            worst = (sum(w) / len(w), (a, b))
    return {"n": len(sel), "share5": good5 / len(sel), "share10": good10 / len(sel),
            "mean": sum(dev) / len(dev), "maxabs": max(abs(x) for x in dev), "worst": worst,
            "all10": good10 == len(sel)}


def passes(rule, s):
    if rule == "within10":
        return s["all10"]
    return s["share5"] >= 0.8 and abs(s["worst"][0]) <= 0.05


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("--data", default=None, help="the shared/data folder (default: beside the "
                    "repository)")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--quiet", action="store_true", help="summary lines only")
    ap.add_argument("--only", nargs="*", help="pairs such as p-C12 or c12-C12")
    ap.add_argument("--scale", type=float, default=1.0,
                    help="multiply the program's values (to see the bounds catch a shift)")
    args = ap.parse_args()
    if args.data is None:
        try:
            args.data = default_data_dir()
        except SystemExit:
            # A checkout without the reference data beside it cannot hold the tables to it:
            # the test reports itself skipped (CTest's SKIP_RETURN_CODE) instead of failing.
            print("shared/data not found beside the repository: comparison skipped")
            sys.exit(77)
    sets = read_nucleus_files(args.data) + read_hydrogen_files(args.data)
    if args.only:
        sets = [s for s in sets if f"{s[0]}-{s[1]}" in args.only]
    vals = [[args.scale * x for x in v] for v in query_probe(args.probe, sets)]
    if not args.quiet:
        for (proj, tgt, qty, fname, pts), v in zip(sets, vals):
            print(f"# {fname}")
            print("#   energy_mev measured  error  program  dev_%  dev_err")
            for (e, s, d), x in zip(pts, v):
                pull = (x - s) / d if d > 0 else float("nan")
                mark = "x" if (fname, e) in DOUBTFUL else " "
                print(f" {mark}{e:10.4g} {s:8.4g} {d:6.3g} {x:8.4g} {100 * (x - s) / s:+6.1f} "
                      f"{pull:+6.2f}")
    print("pair          quantity  range(MeV)   points  in2err|5%  in2err|10%  mean_dev  "
          "max|dev|  worst window       bound")
    failed = []
    for (proj, tgt, qty, fname, pts), v in zip(sets, vals):
        key = (proj, tgt, qty)
        rule, lo, hi = CHECKS.get(key, ("none", 0.0, 1e9))
        s = summarise(rule, lo, hi, fname, pts, v)
        if s is None:
            continue
        w = s["worst"]
        wtxt = f"{w[1][0]:.0f}-{w[1][1]:.0f} {100 * w[0]:+5.1f}%" if w[1] else "-"
        verdict = "-"
        if rule != "none":
            ok = passes(rule, s)
            verdict = "ok" if ok else "FAIL"
            if not ok:
                failed.append(f"{proj}-{tgt} {qty}")
        rng = f"{lo:.0f}-{hi:.0f}" if rule != "none" else "all"
        print(f"{proj + '-' + tgt:13s} {qty:8s}  {rng:11s} {s['n']:6d}  {100 * s['share5']:8.0f}%"
              f"  {100 * s['share10']:9.0f}%  {100 * s['mean']:+7.1f}%  {100 * s['maxabs']:7.1f}%"
              f"  {wtxt:17s}  {verdict}")
    if args.check and failed:
        print("outside the bounds: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
