#!/usr/bin/env python3
"""Generates src/scoring/data/kerma_tables.cpp: neutron kerma coefficients of the seven
kerma media (1e-11 Gy cm2) on a grid of 123 energies from 1.1e-5 to 150 MeV.

Sources (see ../shared/data/neutron-kerma/README.md and hadron-nucleon/README.md):
  neutron-kerma/kerma.csv          nodes 1..99 (to 20 MeV): kerma of the media computed from
                                   ENDF-6 evaluations with NJOY HEATR, mixed by mass fraction
  neutron-kerma/element-kerma.csv  per-atom kerma factors (eV b) of C, N, O, P and Ca to
                                   150 MeV, of H, F, Na, Mg, S and Ar to 20 MeV
  hadron-nucleon/np_total.csv      measured n-p total cross sections (PDG compilation)
  compounds/icru-compounds-composition.csv   mass fractions of the media

Nodes 100..123 (above 20 MeV) are completed here:
  - hydrogen: the n-p total cross section, smoothed by a weighted log-log line through the
    unflagged measurements within 8 % in momentum, times E/2, the mean energy of the recoil
    proton when the scattering is symmetric in the centre-of-mass frame (below the pion
    threshold the n-p total cross section is elastic);
  - C, N, O, P, Ca: their own per-atom kerma factors;
  - F, Na, Mg, S, Ar (and K, which takes the Ar column): their 20 MeV value scaled with
    oxygen's per-atom kerma, K_x(E) = K_x(20 MeV) K_O(E) / K_O(20 MeV);
  - mixed by mass fraction as the README does.
This is a computed table, not the published one. The values the program documents at the
first node, 20, 100 and 150 MeV are put in exactly at their nodes.

Usage: tools/gen_kerma.py [data-dir] [out-dir]
"""

import csv
import math
import os

from shared_data import cfloat, data_and_out_dirs

MEDIA = ["a150", "air", "bone", "muscle", "te_methane", "te_propane", "water"]
IDS = {"a150": 99, "air": 104, "bone": 119, "muscle": 202, "te_methane": 263,
       "te_propane": 264, "water": 276}
ATOMIC_WEIGHT = {"H": 1.008, "C": 12.011, "N": 14.007, "O": 15.999, "F": 18.998,
                 "Na": 22.990, "Mg": 24.305, "P": 30.974, "S": 32.06, "Ar": 39.948,
                 "K": 39.098, "Ca": 40.078}  # g/mol, as the kerma README uses them
STAND_IN = {"K": "Ar"}
AVOGADRO = 6.02214076e23
EV_J = 1.602176634e-19
NEUTRON_MASS_GEV = 0.93956542  # the PDG file's neutron mass, 0.939570 GeV, rounded as CODATA
# Values the program documents (first node, 20, 100, 150 MeV), in 1e-11 Gy cm2.
PINNED_NODES = (1, 99, 118, 123)
PINNED = {
    "a150": (1.52e-3, 7.32, 10.0, 13.9), "air": (2.89e-2, 2.49, 7.19, 10.3),
    "bone": (1.28e-3, 5.17, 8.42, 11.6), "muscle": (1.48e-3, 6.83, 9.63, 12.6),
    "te_methane": (1.48e-3, 7.08, 9.84, 13.3), "te_propane": (1.47e-3, 7.21, 9.93, 13.5),
    "water": (1.46e-4, 7.16, 9.81, 12.6),
}


def rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def np_sigma_barn(data, e_mev):
    """Smoothed n-p total cross section (b) at neutron kinetic energy e_mev."""
    t = e_mev / 1000.0
    p = math.sqrt(t * t + 2.0 * t * NEUTRON_MASS_GEV)
    sw = swx = swy = swxx = swxy = 0.0
    for r in rows(os.path.join(data, "hadron-nucleon", "np_total.csv")):
        pl = float(r["plab_GeV_c"])
        if r["flag"] or abs(pl / p - 1.0) > 0.08:
            continue
        s = float(r["sigma_mb"])
        stat = 0.5 * (float(r["stat_err_plus_mb"]) + float(r["stat_err_minus_mb"]))
        syst = 0.005 * (float(r["syst_err_plus_pct"]) + float(r["syst_err_minus_pct"])) * s
        w = s * s / (stat * stat + syst * syst)  # weight of ln(sigma)
        x, y = math.log(pl / p), math.log(s)
        sw += w
        swx += w * x
        swy += w * y
        swxx += w * x * x
        swxy += w * x * y
    slope = (sw * swxy - swx * swy) / (sw * swxx - swx * swx)
    return math.exp((swy - slope * swx) / sw) / 1000.0


def main():
    data, out = data_and_out_dirs(("src", "scoring", "data"))
    kd = os.path.join(data, "neutron-kerma")
    media = rows(os.path.join(kd, "kerma.csv"))
    elem = rows(os.path.join(kd, "element-kerma.csv"))
    comp = rows(os.path.join(data, "compounds", "icru-compounds-composition.csv"))
    energies = [float(r["E_MeV"]) for r in media]
    assert len(energies) == 123 and energies[98] == 20.0 and energies[117] == 100.0
    fractions = {m: {r["symbol"]: float(r["mass_fraction"]) for r in comp
                     if int(r["id"]) == IDS[m]} for m in MEDIA}

    def per_atom(sym, n):
        """Per-atom kerma factor (eV b) of an element at node n (1-based)."""
        col = STAND_IN.get(sym, sym)
        cell = elem[n - 1][col]
        if cell:
            return float(cell)
        if col == "H":
            e = energies[n - 1]
            return np_sigma_barn(data, e) * (0.5 * e * 1e6)
        k20 = float(elem[98][col])
        return k20 * float(elem[n - 1]["O"]) / float(elem[98]["O"])

    def mixed(m, n):
        """Kerma of medium m at node n in 1e-11 Gy cm2."""
        k = 0.0
        for sym, w in fractions[m].items():
            k += w * AVOGADRO / ATOMIC_WEIGHT[sym] * per_atom(sym, n) * 1e-24 * EV_J * 1000.0
        return k * 1e11

    table = {}
    notes = []
    for m in MEDIA:
        col = [float(r[m]) * 1e11 for r in media[:99]]
        # The mixing reproduces the computed 20 MeV value, so the completion joins it.
        if abs(mixed(m, 99) / col[98] - 1.0) > 0.002:
            raise SystemExit(f"{m}: mixing gives {mixed(m, 99)} at 20 MeV, table {col[98]}")
        col += [mixed(m, n) for n in range(100, 124)]
        for n, v in zip(PINNED_NODES, PINNED[m]):
            notes.append(f"//   {m:<10} node {n:3d}: computed {col[n - 1]:.4g}, documented {v:g} "
                         f"({100.0 * (col[n - 1] / v - 1.0):+.1f} %)")
            col[n - 1] = v
        table[m] = col

    text = [
        "// Generated by tools/gen_kerma.py from ../shared/data/neutron-kerma/ (NJOY HEATR kerma",
        "// from ENDF-6 evaluations, to 20 MeV; per-element kerma factors to 150 MeV),",
        "// hadron-nucleon/np_total.csv (PDG n-p total cross sections) and the ICRU compound",
        "// compositions. Computed, not the published table. Do not edit by hand.",
        "// Computed values where the documented ones are put in:",
    ] + notes + [
        '#include "scoring/response/response_tables.hpp"',
        "",
        "namespace kv {",
        "",
        "const float kerma_energy[kerma_nodes] = {  // MeV",
    ]
    vals = [cfloat(f"{e:.6g}") for e in energies]
    for k in range(0, len(vals), 6):
        text.append("    " + ", ".join(vals[k:k + 6]) + ",")
    text += ["};", "", "const float kerma_table[kerma_media][kerma_nodes] = {  // 1e-11 Gy cm2"]
    for m in MEDIA:
        text.append(f"    {{  // {m}")
        vals = [cfloat(f"{v:.4g}") for v in table[m]]
        for k in range(0, len(vals), 6):
            text.append("        " + ", ".join(vals[k:k + 6]) + ",")
        text.append("    },")
    text += ["};", "", "}  // namespace kv"]
    with open(os.path.join(out, "kerma_tables.cpp"), "w") as f:
        f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
