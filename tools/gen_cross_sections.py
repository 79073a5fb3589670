#!/usr/bin/env python3
"""Generates src/media/data/hadron_nucleus_table.cpp: the hadron-nucleus table crosec.

crosec(point, column, nucleus, row): column 1 kinetic energy (MeV), 2 total and 3 inelastic
cross section (mb); the point count of each (nucleus, row) pair is stored in point 51.
Nuclei: H, D, He, Li, Be, C, N, O, Na, Al, Si, Ca, Fe, Cu, Mo, Cd, Sn, W, Pb, U.
Rows: n, p, pi-, pi+, anti-n, anti-p, K-, K+, K0, anti-K0.

Where each row comes from:
  - n, p on He..U and pi-, pi+ on He..U except Si: the Barashenkov compilation in
    ../shared/data/hadron-nucleus/ (neutron.csv, proton.csv, pi-minus.csv, pi-plus.csv).
    The proton-carbon total at 14 MeV is the program's reference value 1300 mb (the
    compilation has 1240); the neutron shares the nucleon total, so n-C gets it as well.
  - pi-, pi+ on Si: interpolated between Al and Ca in A^(2/3) on the union of their energy
    grids, the same rule the program applies to untabulated nuclei.
  - n, p on H: the nucleon-nucleon total and elastic parametrization of Cugnon, Vandermeulen
    and L'Hote, Nucl. Instr. Meth. B 111 (1996) 215 (np for the neutron, pp for the proton);
    inelastic = total - elastic. The proton total up to 1 GeV then follows the pp total
    measurements of ../shared/data/hadron-nucleon/pp_total.csv (Particle Data Group), which
    lie up to 7 % below the parametrization between 20 and 50 MeV; the np row already agrees
    with np_total.csv within 3 % on average and keeps its values. The proton row starts at rest with the program's reference
    value and keeps its reference points (10, 200 MeV totals; 350, 1000 MeV inelastic).
  - other hadrons on H: total cross sections of the Review of Particle Physics fits
    (COMPETE form Z + B ln^2(s/s0) + Y1 (s1/s)^eta1 -/+ Y2 (s1/s)^eta2, PDG 2016, for pp/pbar-p,
    pi-p and K-p), plus for pions the Delta(1232) resonance as a Breit-Wigner term (M 1.232 GeV,
    width 0.117 GeV, isospin weight 1 for pi+ p and 1/3 for pi- p). Inelastic: mesons are
    elastic below the one-pion production threshold and above it keep the elastic fraction of
    pp at the same energy above its own threshold; antinucleons get an elastic fraction of 0.25.
  - antinucleons and kaons on He..U: the nucleon-nucleus values of the compilation scaled by
    the optical-limit Glauber model of a uniform sphere (absorption
    piR^2 [1 - 2(1 - (1+x)e^-x)/x^2], x = 3 A sigma / (2 pi R^2); total twice that with x/2):
    sigma(hA) = sigma(NA) G(sigma_hN) / G(sigma_NN), with R of each nucleus fitted to the
    compilation's proton inelastic values at and above 1 GeV. K+ scales the proton row, the
    others the neutron row (no Coulomb barrier); K0 uses K+ p, anti-K0 uses K- p. Below the
    compilation's 14 MeV the antinucleon rows are held at their 14 MeV values (points at 1 and
    7 MeV), which keeps their quadratic extrapolation towards rest level.
  - D and Li: no points (the program interpolates them).

Following the measurements (tools/measured_xs.py has the method): after the compilation rows
are read, the rows below are re-evaluated against the measured cross sections of
../shared/data/hadron-nucleus-reaction/ (file: column it serves):
  - p on C: p-C12-reac (Ingemarsson 1999, Auce 2005, 65-180 MeV; Dicello and Igo below 20 MeV
    only compared) and p-C-reac (McGill 1974 23-48 MeV, Dietrich 2002 540-3508 MeV): inelastic.
    Natural carbon is 98.9 % 12C; both serve the one carbon row.
  - p on O: p-O16-reac (Carlson 1975, Slaus 1975, Ingemarsson 1999, 19-138 MeV): inelastic.
    Taylor and Wood's 493 mb at 138 MeV (flagged in the data notes) and Agnew 1957 at 457 MeV
    (p-O-reac, a single old value above both the evaluation and the carbon data scaled to
    oxygen) are not followed; above 138 MeV the row keeps the compilation's values.
  - p on Ca: p-Ca40-reac (65-180 MeV); p on Fe: p-Fe-reac (Bauhof compilation 28-180 MeV,
    Renberg 1972 230-552 MeV); p on Cu: p-Cu-reac (Dietrich, above 530 MeV); p on Pb: p-Pb-reac
    (natural lead, 99-3512 MeV) and p-Pb208-reac (28-180 MeV). The two lead sets overlap only
    at 100 MeV (1831 +- 64 against 1860 +- 90 mb) and agree; both are followed.
  - n on C, Fe, Pb: n-*-reac (inelastic) and n-*-tot (Abfalterer 2001, 5-560 MeV: the nucleon
    total of both rows, which share it); n on Cu: n-Cu-reac.
  - Above 200 MeV, where the compilation gives neutrons and protons the same inelastic values,
    the neutron and proton measurements on a nucleus are evaluated together for both rows, so
    the rows stay equal; where they disagree (n-C Schimmerling 379-545 MeV against p-C
    Dietrich 540 MeV) the error weights decide.
  - pi-, pi+ on C (reac and tot), O (tot; pi- reac at 50 MeV), Ca, Al, Sn, Pb (reac), Fe
    (reac and tot, Ashery 1981): the pion rows of those nuclei; Si follows through its
    interpolation between Al and Ca.
  - Everywhere else (other rows and nuclei, energies far from measured points) the values stay.
  The total column changes only where total cross sections were measured; elsewhere the change
  of the inelastic value goes into the elastic share (total - inelastic), so that a proton row's
  total keeps the compilation's value.

Usage: tools/gen_cross_sections.py [data-dir] [out-dir]
"""

import csv
import math
import os
import shutil
import subprocess
import sys

from shared_data import data_and_out_dirs
import measured_xs


DATA, OUT = data_and_out_dirs(("src", "media", "data"))

NUCLEI_Z = [1, 1, 2, 3, 4, 6, 7, 8, 11, 13, 14, 20, 26, 29, 42, 48, 50, 74, 82, 92]  # D is 2nd
MP, MN, MPI, MK = 0.93827, 0.93957, 0.13957, 0.49368  # GeV
GEV2_MB = 0.389379  # (hbar c)^2 in GeV^2 mb

H_GRID = [0, 1, 2, 3, 5, 7, 10, 14, 20, 30, 40, 50, 70, 100, 150, 200, 250, 300, 350, 400, 450,
          500, 600, 700, 800, 900, 1000, 1200, 1500, 2000, 3000, 5000, 7000, 1e4, 2e4, 5e4, 1e5,
          2e5, 3e5, 5e5, 1e6]
PH_PINS_TOT = {0: 17613.0, 10: 330.0, 200: 22.4}
PH_PINS_INEL = {350: 0.6, 1000: 22.0}
PC_TOTAL_14 = 1300.0
PP_FOLLOW_MEV = 300.0
ANTINUCLEON_LOW = [1.0, 7.0]  # MeV


def plab(t_gev, m):
    return math.sqrt(t_gev * t_gev + 2 * m * t_gev)


def mandelstam_s(t_gev, m):
    return m * m + MP * MP + 2 * MP * (t_gev + m)


def s_to_plab(s, m):
    e = (s - m * m - MP * MP) / (2 * MP)
    return math.sqrt(max(e * e - m * m, 0.0))


# Cugnon et al. 1996, p in GeV/c, mb.
def pp_tot(p):
    if p < 0.44:
        return 34 * (p / 0.4) ** -2.104
    if p < 0.8:
        return 23.5 + 1000 * (p - 0.7) ** 4
    if p < 1.5:
        return 23.5 + 24.6 / (1 + math.exp(-(p - 1.2) / 0.1))
    if p < 5:
        return 41 + 60 * (p - 0.9) * math.exp(-1.2 * p)
    lp = math.log(p)
    return 48 + 0.522 * lp * lp - 4.51 * lp


def pp_el(p):
    if p < 0.44:
        return pp_tot(p)
    if p < 0.8:
        return 23.5 + 1000 * (p - 0.7) ** 4
    if p < 2:
        return 1250 / (p + 50) - 4 * (p - 1.3) ** 2
    if p < 6:
        return 77 / (p + 1.5)
    return pp_tot(p) * (77 / 7.5) / pp_tot(6)  # elastic fraction held above the fit's range


def np_low(p):
    lp = math.log(p)
    return 6.3555 * p ** -3.2481 * math.exp(-0.377 * lp * lp)


def np_tot(p):
    if p < 0.446:
        return np_low(p)
    if p < 0.849:
        return 33 + 196 * abs(p - 0.95) ** 2.5
    if p < 1.5:
        return 24.2 + 8.9 * p
    if p < 5:
        return 42.0
    return pp_tot(p)


def np_el(p):
    if p < 0.525:
        return np_low(p)
    if p < 0.8:
        return 33 + 196 * abs(p - 0.95) ** 2.5
    if p < 2:
        return 31 / math.sqrt(p)
    if p < 6:
        return 77 / (p + 1.5)
    return np_tot(p) * (77 / 7.5) / np_tot(6)


# Review of Particle Physics fits of total cross sections (s in GeV^2, mb).
PDG = {"pp": (34.41, 13.07, 7.394), "pip": (18.75, 9.56, 1.767), "kp": (16.36, 4.29, 3.408)}


def pdg_total(kind, sign, s, m):
    z, y1, y2 = PDG[kind]
    s0 = (m + MP + 2.1206) ** 2
    return z + 0.2720 * math.log(s / s0) ** 2 + y1 * s ** -0.4473 + sign * y2 * s ** -0.5486


DELTA_M, DELTA_W = 1.232, 0.117  # GeV


def pion_cm_momentum(s):
    return math.sqrt(max((s - (MP + MPI) ** 2) * (s - (MP - MPI) ** 2), 0.0) / (4 * s))


DELTA_Q = pion_cm_momentum(DELTA_M ** 2)


def delta_bw(s, weight):
    """Delta(1232) Breit-Wigner with the p-wave width Gamma (q/q_R)^3."""
    w = math.sqrt(s)
    q = pion_cm_momentum(s)
    if q <= 0:
        return 0.0
    gamma = DELTA_W * (q / DELTA_Q) ** 3
    return weight * 8 * math.pi / (q * q) * (gamma * gamma / 4) / (
        (w - DELTA_M) ** 2 + gamma * gamma / 4) * GEV2_MB


def pion_background(s, sign):
    """The fit's non-resonant part, switched on like a p wave towards threshold (our choice)."""
    q3 = pion_cm_momentum(s) ** 3
    return pdg_total("pip", sign, s, MPI) * q3 / (q3 + DELTA_Q ** 3)


def meson_inelastic(tot, s, m):
    threshold = m + MP + MPI
    w = math.sqrt(s)
    if w <= threshold:
        return 0.0
    s_pp = (2 * MP + MPI + (w - threshold)) ** 2
    p = s_to_plab(s_pp, MP)
    return tot * (1 - min(1.0, pp_el(p) / pp_tot(p)))


# hadron rows on a proton: (row, mass, total(s), inelastic(total, s))
def hadron_on_proton(row, t_mev):
    t = t_mev / 1000.0
    if row in (5, 6):
        s = mandelstam_s(t, MP)
        tot = antinucleon_nucleon_total(t_mev)
        return tot, 0.75 * tot
    if row in (3, 4):
        s = mandelstam_s(t, MPI)
        sign = +1 if row == 3 else -1
        tot = pion_background(s, sign) + delta_bw(s, 1 / 3 if row == 3 else 1.0)
        return tot, meson_inelastic(tot, s, MPI)
    s = mandelstam_s(t, MK)
    sign = +1 if row in (7, 10) else -1
    tot = pdg_total("kp", sign, s, MK)
    return tot, meson_inelastic(tot, s, MK)


def nucleon_on_proton(row, t_mev):
    m = MN if row == 1 else MP
    p = plab(t_mev / 1000.0, m)
    tot, el = (np_tot(p), np_el(p)) if row == 1 else (pp_tot(p), pp_el(p))
    return tot, max(tot - el, 0.0)


def antinucleon_nucleon_total(t_mev):
    """The fit, bounded below by the nucleon-nucleon total, which it exceeds at every measured
    energy; the fit alone falls far short of the annihilation cross section at low energy."""
    t = t_mev / 1000.0
    return max(pdg_total("pp", +1, mandelstam_s(t, MP), MP), nn_total(t_mev))


def nn_total(t_mev):
    p = plab(t_mev / 1000.0, MP)
    return 0.5 * (pp_tot(p) + np_tot(p))


def glauber(sigma_mb, a, r_fm, total):
    sigma = sigma_mb / 10.0  # fm^2
    x = 3 * a * sigma / (2 * math.pi * r_fm * r_fm)
    if total:
        x /= 2
    g = math.pi * r_fm * r_fm * (1 - 2 * (1 - (1 + x) * math.exp(-x)) / (x * x))
    return (2 * g if total else g) * 10.0


def fit_radius(a, points):
    radii = []
    for t, _, sin in points:
        if t < 1000 or sin <= 0:
            continue
        lo, hi = 0.5, 15.0
        for _ in range(100):
            mid = 0.5 * (lo + hi)
            if glauber(nn_total(t), a, mid, False) < sin:
                lo = mid
            else:
                hi = mid
        radii.append(0.5 * (lo + hi))
    return sum(radii) / len(radii)


def read_rows(name):
    rows = {}
    with open(os.path.join(DATA, "hadron-nucleus", name), newline="") as f:
        for r in csv.DictReader(f):
            z = int(r["nucleus_Z"])
            rows.setdefault(z, {"A": int(r["nucleus_A"]), "pts": []})["pts"].append(
                (float(r["T_MeV"]), float(r["sigma_tot_mb"]), float(r["sigma_inel_mb"])))
    return rows


def interpolate_a23(pts1, a1, pts2, a2, a):
    """Row of a nucleus between two tabulated ones, linear in A^(2/3) at every grid energy."""
    grid = sorted(set(p[0] for p in pts1) | set(p[0] for p in pts2))
    f = (a ** (2 / 3) - a1 ** (2 / 3)) / (a2 ** (2 / 3) - a1 ** (2 / 3))

    def at(pts, t):
        for (ta, sa, ia), (tb, sb, ib) in zip(pts, pts[1:]):
            if ta <= t <= tb:
                u = (t - ta) / (tb - ta)
                return sa + u * (sb - sa), ia + u * (ib - ia)
        return (pts[0][1], pts[0][2]) if t < pts[0][0] else (pts[-1][1], pts[-1][2])

    out = []
    for t in grid:
        s1, i1 = at(pts1, t)
        s2, i2 = at(pts2, t)
        out.append((t, s1 + f * (s2 - s1), i1 + f * (i2 - i1)))
    return thin(out)


def thin(pts, limit=50):
    """Drops interior points of the densest stretch until the row fits the table."""
    pts = list(pts)
    while len(pts) > limit:
        ratios = [math.log(max(pts[i + 1][0], 1e-3) / max(pts[i - 1][0], 1e-3))
                  for i in range(1, len(pts) - 1)]
        del pts[1 + ratios.index(min(ratios))]
    return pts


# (nucleus index, row) -> measured files: 1 neutron, 2 proton, 3 pi-, 4 pi+ rows; nucleus
# indices of NUCLEI_Z (6 C, 8 O, 10 Al, 12 Ca, 13 Fe, 14 Cu, 17 Sn, 19 Pb).
MEASURED = {
    (6, 2): ["p-C12-reac", "p-C-reac"], (8, 2): ["p-O16-reac", "p-O-reac"],
    (12, 2): ["p-Ca40-reac"], (13, 2): ["p-Fe-reac"], (14, 2): ["p-Cu-reac"],
    (19, 2): ["p-Pb-reac", "p-Pb208-reac"],
    (6, 1): ["n-C-reac", "n-C-tot"], (13, 1): ["n-Fe-reac", "n-Fe-tot"],
    (14, 1): ["n-Cu-reac"], (19, 1): ["n-Pb-reac", "n-Pb-tot"],
    (6, 3): ["pim-C-reac", "pim-C-tot"], (6, 4): ["pip-C-reac", "pip-C-tot"],
    (8, 3): ["pim-O-reac", "pim-O-tot"], (8, 4): ["pip-O-tot"],
    (10, 3): ["pim-Al-reac"], (10, 4): ["pip-Al-reac"],
    (12, 3): ["pim-Ca-reac"], (12, 4): ["pip-Ca-reac"],
    (13, 3): ["pim-Fe-reac", "pim-Fe-tot"], (13, 4): ["pip-Fe-reac", "pip-Fe-tot"],
    (17, 3): ["pim-Sn-reac"], (17, 4): ["pip-Sn-reac"],
    (19, 3): ["pim-Pb-reac", "pim-Pb-tot"], (19, 4): ["pip-Pb-reac"],
}
# Above NUCLEON_POOL_MEV the neutron and proton measurements on the nuclei of NUCLEON_POOL serve
# both rows. Only carbon: there the sets agree within their errors. On iron the neutron set
# (Schimmerling 1971, 379-705 MeV) lies 10-16 % above the proton set (Renberg 1972, 230-552 MeV)
# far beyond the errors; each row follows its own measurements there.
NUCLEON_POOL_MEV = 200.0
NUCLEON_POOL = {6}
# The documented reference points of the carbon rows (MeV): kept unless the measurements differ
# by more than twice the evaluation's error. At 100 MeV they do (the n-C total 490.6 +- 1.8 mb
# of Abfalterer 2001 against 475, the p-12C reaction cross sections of Auce 2005 and
# Ingemarsson 1999 from 65 to 119 MeV against 222); at 14, 200 and 1000 MeV they do not. The
# 14 MeV total keeps PC_TOTAL_14, which the measured 1298 mb at 14.1 MeV confirms (the
# smoothing would carry the resonance structure of 13-15 MeV into it).
# The carbon nucleon rows keep their documented layout of 44 points; their grid is dense enough
# for the measurements (points are added only to coarser rows).
KEEP_LAYOUT = {(6, 1), (6, 2)}
# The neutron row shares the proton's values above 200 MeV and so its reference points there.
REFERENCE_MEV = {(6, 1): {14.0, 200.0, 1000.0}, (6, 2): {14.0, 100.0, 200.0, 1000.0}}


def follow_measurements(table):
    """Re-evaluates the rows of MEASURED against the measured points (see the module notes)."""
    def all_ratios():
        rat = {}  # (nucleus, row, column) -> ratios against the current row
        for (i, row), names in MEASURED.items():
            pts = table[(i, row)]
            grid = [p[0] for p in pts]
            for name in names:
                col = 1 if name.endswith("-tot") else 2
                rat.setdefault((i, row, col), []).extend(measured_xs.ratios(
                    grid, [p[col] for p in pts],
                    measured_xs.followed_points(DATA, name + ".csv")))
        return rat

    # Points at the measured energies where the evaluation changes the row; the nucleon rows of
    # a nucleus keep one grid (they share their totals).
    energies = {}
    for (i, row, col), r in all_ratios().items():
        key = (i, 1 if row in (1, 2) else row)
        energies.setdefault(key, []).extend(measured_xs.changed_energies(r))
    for (i, row) in MEASURED:
        key = (i, 1 if row in (1, 2) else row)
        if (i, row) in KEEP_LAYOUT:
            continue
        # Room for the two low points that the antinucleon rows built from it get.
        table[(i, row)] = measured_xs.refine(table[(i, row)], energies.get(key, []),
                                             limit=50 - len(ANTINUCLEON_LOW))
    rat = all_ratios()
    for (i, row) in {(k[0], k[1]) for k in rat}:
        pts = table[(i, row)]
        grid = [p[0] for p in pts]
        cols = {}
        for col in (1, 2):
            own = rat.get((i, row, col), [])
            other = rat.get((i, 3 - row, col), []) if row in (1, 2) and i in NUCLEON_POOL else []
            vals = [p[col] for p in pts]
            if not own and not other:
                cols[col] = vals
                continue
            ref = REFERENCE_MEV.get((i, row), ())
            low = measured_xs.follow(grid, vals, own, ref)
            pooled = measured_xs.follow(grid, vals, own + other, ref)
            cols[col] = [b if t > NUCLEON_POOL_MEV and row in (1, 2) else a
                         for t, a, b in zip(grid, low, pooled)]
        table[(i, row)] = [(t, max(tot, inel), inel)
                           for t, tot, inel in zip(grid, cols[1], cols[2])]
    # The nucleon rows share their total: a total measured with neutrons serves the proton row.
    for i in {k[0] for k in rat}:
        if (i, 1) in table and (i, 2) in table and (i, 1, 1) in rat:
            n, p = table[(i, 1)], table[(i, 2)]
            if [x[0] for x in n] == [x[0] for x in p]:
                table[(i, 2)] = [(t, max(tn, inel), inel) for (t, tn, _), (_, _, inel)
                                 in zip(n, p)]
    for row in (1, 2):
        pts = table[(6, row)]
        pts[0] = (14.0, PC_TOTAL_14, pts[0][2])


def build():
    comp = {1: read_rows("neutron.csv"), 2: read_rows("proton.csv"),
            3: read_rows("pi-minus.csv"), 4: read_rows("pi-plus.csv")}
    table = {}  # (nucleus index 1..20, row 1..10) -> list of points
    for i, z in enumerate(NUCLEI_Z, start=1):
        if i in (1, 2, 4):
            continue
        for row in (1, 2, 3, 4):
            if z in comp[row]:
                table[(i, row)] = list(comp[row][z]["pts"])
    for row in (1, 2):
        pts = table[(6, row)]
        assert pts[0][0] == 14
        pts[0] = (14.0, PC_TOTAL_14, pts[0][2])
    follow_measurements(table)
    al, ca = comp[3][13]["A"], comp[3][20]["A"]
    si_a = comp[1][14]["A"]
    for row in (3, 4):
        table[(11, row)] = interpolate_a23(table[(10, row)], al, table[(12, row)], ca, si_a)

    # hydrogen
    for row in range(1, 11):
        grid = H_GRID if row == 2 else H_GRID[1:]
        pts = []
        for t in grid:
            if row in (1, 2):
                tot, inel = nucleon_on_proton(row, t) if t > 0 else (0.0, 0.0)
            else:
                tot, inel = hadron_on_proton(row, t)
            if row == 2:
                tot = PH_PINS_TOT.get(t, tot)
                inel = PH_PINS_INEL.get(t, 0.0 if t <= 300 else inel)
            pts.append((float(t), tot, inel))
        table[(1, row)] = pts

    # The proton-proton total follows the compilation's measurements up to 300 MeV, where it is
    # all elastic; above, the parametrization's total and elastic parts agree with them and
    # stay. The reference points of PH_PINS_TOT stay.
    pts = table[(1, 2)]
    grid, tot = [p[0] for p in pts], [p[1] for p in pts]
    pp = measured_xs.read_pdg(DATA, "pp_total.csv", 1000 * MP, t_max=PP_FOLLOW_MEV)
    rat = measured_xs.ratios(grid, tot, pp)
    tot = [v if t in PH_PINS_TOT or t > PP_FOLLOW_MEV else f
           for t, v, f in zip(grid, tot, measured_xs.follow(grid, tot, rat))]
    table[(1, 2)] = [(t, s, min(p[2], s)) for t, s, p in zip(grid, tot, pts)]

    # antinucleons and kaons on the heavier nuclei
    elementary = {5: (MP, "pp", +1), 6: (MP, "pp", +1), 7: (MK, "kp", +1), 8: (MK, "kp", -1),
                  9: (MK, "kp", -1), 10: (MK, "kp", +1)}
    # Only K+ meets the Coulomb barrier of the proton row; the negative hadrons are drawn in.
    base_row = {5: 1, 6: 1, 7: 1, 8: 2, 9: 1, 10: 1}
    for i, z in enumerate(NUCLEI_Z, start=1):
        if i in (1, 2, 4):
            continue
        a = comp[2][z]["A"]
        r = fit_radius(a, table[(i, 2)])
        for row in range(5, 11):
            m, kind, sign = elementary[row]
            pts = []
            for t, st, si in table[(i, base_row[row])]:
                if row in (5, 6):
                    s_h = antinucleon_nucleon_total(t)
                else:
                    s_h = pdg_total(kind, sign, mandelstam_s(t / 1000.0, m), m)
                s_n = nn_total(t)
                tot = st * glauber(s_h, a, r, True) / glauber(s_n, a, r, True)
                inel = si * glauber(s_h, a, r, False) / glauber(s_n, a, r, False)
                if row in (5, 6):
                    # Annihilation has no threshold: the nucleon rows' vanishing inelastic
                    # values at low energy (He) give way to the model's absorption.
                    inel = max(inel, glauber(s_h, a, r, False))
                    tot = max(tot, inel)
                pts.append((t, tot, min(inel, tot)))
            if row in (5, 6):
                # Below the compilation the values are held at its first point, so that the
                # quadratic extrapolation of the antinucleon rows towards rest stays level.
                pts = [(e, pts[0][1], pts[0][2]) for e in ANTINUCLEON_LOW] + pts
            table[(i, row)] = pts
    for key, pts in table.items():
        assert len(pts) <= 50, key
        assert all(b[0] > a[0] for a, b in zip(pts, pts[1:])), key
    return table


def num(x):
    s = f"{x:.6g}"
    if not any(c in s for c in ".e"):
        s += ".0"
    return s + "f"


def write(table):
    out = [
        "// Generated by tools/gen_cross_sections.py from ../shared/data/hadron-nucleus/*.csv",
        "// (Barashenkov compilation), re-evaluated against the measurements of",
        "// ../shared/data/hadron-nucleus-reaction/*.csv where the generator names them, and the",
        "// parametrizations named in the generator for the rows the compilation lacks.",
        "// Do not edit by hand.",
        '#include "media/media_tables.hpp"',
        "",
        "namespace kv {",
        "",
        "namespace {",
        "",
        "struct xs_point {",
        "  float t, tot, inel;  // MeV, mb, mb",
        "};",
        "",
        "struct xs_row {",
        "  int nucleus, row, first, count;",
        "};",
        "",
    ]
    flat, index = [], []
    for (i, row) in sorted(table, key=lambda k: (k[1], k[0])):
        pts = table[(i, row)]
        index.append((i, row, len(flat), len(pts)))
        flat.extend(pts)
    out.append(f"constexpr xs_point points[{len(flat)}] = {{")
    for t, s, n in flat:
        out.append(f"    {{{num(t)}, {num(s)}, {num(n)}}},")
    out.append("};")
    out.append("")
    out.append(f"constexpr xs_row rows[{len(index)}] = {{")
    for i, row, first, count in index:
        out.append(f"    {{{i}, {row}, {first}, {count}}},")
    out.append("};")
    out += [
        "",
        "}  // namespace",
        "",
        "void fill_crosec(farray<float, max_xs_points + 1, 3, num_xs_nuclei, num_xs_rows>& c) {",
        "  for (const xs_row& r : rows) {",
        "    for (int k = 1; k <= r.count; ++k) {",
        "      const xs_point& p = points[r.first + k - 1];",
        "      c(k, 1, r.nucleus, r.row) = p.t;",
        "      c(k, 2, r.nucleus, r.row) = p.tot;",
        "      c(k, 3, r.nucleus, r.row) = p.inel;",
        "    }",
        "    c(max_xs_points + 1, 1, r.nucleus, r.row) = static_cast<float>(r.count);",
        "  }",
        "}",
        "",
        "}  // namespace kv",
    ]
    path = os.path.join(OUT, "hadron_nucleus_table.cpp")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", path], check=True)


def main():
    table = build()
    write(table)


if __name__ == "__main__":
    main()
