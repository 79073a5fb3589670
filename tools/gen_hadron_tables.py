#!/usr/bin/env python3
"""Generates src/hadron/data/hadron_xs_tables.cpp: the hadron-nucleon tables sigma and sdgr.

sigma(30, 21), mb, on the four lab-kinetic-energy grids tgrid(30, 4):
  - rows 1, 2 (pi+ p total, elastic) and 7-10 (p p, n p total and elastic) and 11-19 (one-pion
    partial cross sections) are the cascade's tabulated curves: columns 8, 9, 1-4 and 11-19 of
    its hadron-nucleon table (same grids). Rows 7-10 then follow the Particle Data Group points
    from 20 MeV to 1.1 GeV (follow_pdg below), their reference values kept.
  - rows 3, 4 (pi- p total, elastic) and 20, 21 (pbar p total, elastic) are the measured points
    of the Particle Data Group compilation (Review of Particle Physics, "Plots of cross sections
    and related quantities", files rpp2014-pimp_total/elastic and rpp2014-pbarp_total/elastic
    as copied in ../shared/data/hadron-nucleon/) smoothed onto the nodes: at each node the
    mean of the points within 6 % in lab momentum weighted by 1/error^2 and a Gaussian of
    width 3 % in ln p (the window doubles until it holds a point); nodes below the first
    point are joined linearly in T to the value at T = 0. The reference values (first node,
    maximum, last node) are then set exactly and the other nodes kept below the maximum; the
    antiproton rows are made non-increasing, as they are in the data below the table's end.
  - row 5 (pi- p charge exchange): the isospin relation of the pi N amplitudes with a real
    relative phase of the isospin-3/2 and -1/2 amplitudes, sigma_cex = (sqrt(sigma_el(pi+ p))
    - sqrt(sigma_el(pi- p)))^2 / 2, which gives 2/9 of the pi+ p elastic value where the
    isospin-1/2 amplitude vanishes (the Delta peak); reference values set exactly.
  - row 6 (pion absorption): the cascade's absorption curve (its column 10) times a factor
    running linearly in T from 0.5 at T = 0 to 42/46.5 at 0.15 GeV and constant above, zero
    from 0.45 GeV on (the reference values 10 at 0, 42 at 0.15, 0 from 0.45).
sdgr(50, 24), mb, low-energy diagram cross sections on p = 0.2 (i - 1) GeV/c: the reference
  columns follow their reference values (linear in p between them, log-linear where they fall
  by large factors); columns 12, 20, 23 are zero; every other column is a share of the
  inelastic cross section A = total - elastic of its pair type (minus annihilation for the
  antinucleon), two-body 0.5 exp(-p/1.5), diffraction 0.15 (1 - exp(-p/2)), undeveloped
  cylinder 0.1 (1 - exp(-p/3)), planar 0.3/(1 + p), scaled down so that all four columns of a
  type stay below 0.85 A (where the reference columns leave room), so that the cylinder
  remainder of the diagram choice stays non-negative.
kaon class-4 elastic above 4 GeV/c: no K- n elastic points exist in the compilation, so the
  class-2 elastic fit times the class-4/class-2 total ratio is fitted by least squares with a
  quadratic in T on 4 GeV/c .. 49.5 GeV.
"""

import csv
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shared_data import data_and_out_dirs  # noqa: E402
import measured_xs  # noqa: E402

DATA, OUT = data_and_out_dirs(("src", "hadron", "data"))
HN = os.path.join(DATA, "hadron-nucleon")

G1 = [0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.07, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.5, 0.65,
      0.85, 0.95, 1.1, 1.3, 1.5, 2, 3, 4, 5, 7, 10, 16, 22, 30]
G2 = [0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.075, 0.1, 0.15, 0.175, 0.2, 0.225, 0.25, 0.35, 0.45,
      0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 1, 1.2, 1.3, 1.4, 1.6, 3, 4, 10, 20]
G3 = [0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95,
      1, 1.1, 1.2, 1.3, 1.4, 1.6, 1.8, 2, 2.4, 2.6, 2.8, 3, 3.5, 4]
G4 = [0, 0.01, 0.02, 0.03, 0.04, 0.049, 0.084, 0.1, 0.15, 0.226, 0.288, 0.335, 0.426, 0.609,
      0.831, 1.1, 1.226, 1.408, 1.667, 1.967, 2.205, 2.83, 3.756, 6.42, 11.098, 24.079, 31.075,
      39.07, 49.071, 69]

# The cascade's tabulated curves (columns 1-4, 8-19 of its hadron-nucleon table).
CAS = {
    1: "17613 330 154 96 70 51 38.4 30 23.6 22.4 22.5 22.7 23.45 24.3 29 41.5 47.8 47.6 47.5 46.7 46 45 42.5 41.2 40.8 40 39.8 39 39 38.5",
    2: "17613 330 154 96 70 51 38.4 30 23.6 22.4 22.5 22.7 23 23.5 24.5 25.6 26 25 23 21.5 19.5 17.5 15 13.7 12 11 9.8 8.8 8.5 6.5",
    3: "20357 950 480 300 200 156 109 73.7 49.5 41 36.5 34.01067 32.6228 31.5561 30.032 30.761 33.5 35 36.5 38.5 39.5 40.5 41.3 42 42.5 42 41.3 39.75 39.5 39",
    4: "20357 950 480 300 200 156 109 73.7 49.5 41 36.5 34 32.5 31.2 28.5 24 20 19 17.3 16 15.2 14 12 11 10.9 10.6 10 8 6.5 6.2",
    8: "1.9 2.3 3.5 5.5 9 14 28 55 160 195 180 145 113 42 25.1 20.3 15 16.5 22.5 23.2 26 27.2 37.8 41 39 31.5 28.9 27.5 24.8 23.5",
    9: "1.9 2.3 3.5 5.5 9 14 28 55 160 195 180 145 113 41.68 24 18.6 11.25 8.3 10.2 10.8 11.8 13 17.3 19 16 12.8 7.5 6.4 4.8 4",
    10: "20 17 17 19 22 24.5 32.5 40 46.5 42 32 22 15.5 4.4 2 1.38 0.76 0.55 0.38 0.33 0.27 0.22 0.14 0 0 0 0 0 0 0",
    11: "0 0 0 0.05 0.1 0.3 0.6 1.2 2.4 3.2 3.4 3.6 3.7 3.8 3.9 3.9 3.9 4 4 4 4 4 3.9 3.8 3.5 3.2 2.9 2.7 2.4 2.1",
    12: "0 0 0 0.4 0.7 2 3.9 5.2 9 12.3 14.4 16.1 16.6 17 17.3 17.5 17.6 17.7 17.8 17.9 17.8 17.5 16.8 16 13.7 12.6 11.6 10.8 9.2 8",
    13: "0 0 0.009632 0.09939 0.2666 0.5429 0.9929 1.704 2.707 3.851 4.887 5.689 6.261 6.653 6.915 7.086 7.197 7.324 7.412 7.494 7.576 7.755 7.9 7.7 7 6.6 6.2 5.8 4.6 3.5",
    14: "0 0 0.00052 0.01166 0.04471 0.1182 0.2695 0.5573 0.9979 1.455 1.782 1.982 2.107 2.191 2.255 2.31 2.366 2.504 2.698 2.937 3.199 3.759 4 3.9 3.5 3.2 2.7 2.1 1 0.6",
    15: "0 0 0.15 0.3 0.5 0.85 1.3 1.9 3 4.5 6.9 9.3 10 10.2 10 9.2 8.9 11 12.3 11.7 9.9 7.6 5.3 5.2 4.2 3.8 3.4 3 2.3 2.1",
    16: "0 0 0.05 0.12 0.18 0.25 0.4 0.55 0.75 1 1.3 1.6 1.9 2 2.3 2.5 2.6 2.9 3.5 4 3.8 3.1 2.5 2.25 2.4 2.5 2.3 2 1.5 1.3",
    17: "0 0 0.3 0.8 1.3 1.7 1.9 2 2.1 2.2 2.4 2.7 3.1 3.2 3 2.5 2.1 1.6 1.4 1.3 1.1 0.7 0.5 0.45 0.3 0.27 0.25 0.24 0.21 0.2",
    18: "0 0.01 0.1 0.3 0.6 1.1 2.1 3.5 4.8 4.7 4.2 4.65 5.4 6.5 6.9 6.5 5.4 4.1 4.7 5 4.8 4.4 4 3.7 3.1 2.8 2.6 2.5 2.2 1.9",
    19: "0 0.12 0.6 1.4 2.8 4.1 5 5.8 7 6.2 6.4 8 10 11.3 11.4 9.8 8 7.4 8 8 7.7 6.8 5.9 5.2 4.2 2.9 2.7 2.5 2.2 1.9",
}
CAS = {k: [float(x) for x in v.split()] for k, v in CAS.items()}

M_PI, M_P = 0.13957, 0.93827


def read_points(name, mass):
    pts = []
    with open(os.path.join(HN, name)) as f:
        for r in csv.DictReader(f):
            p = float(r["plab_GeV_c"])
            s = float(r["sigma_mb"])
            st = max(float(r["stat_err_plus_mb"]), float(r["stat_err_minus_mb"]))
            sy = max(float(r["syst_err_plus_pct"]), float(r["syst_err_minus_pct"])) / 100 * s
            err = math.hypot(st, sy) or 0.05 * s or 1.0
            pts.append((p, s, err))
    return pts


def t_of_p(p, m):
    return math.sqrt(p * p + m * m) - m


def p_of_t(t, m):
    return math.sqrt(t * (t + 2 * m))


def smooth(points, grid, mass):
    """Weighted local mean of the points at each node (None where no point is near)."""
    out = []
    pmin = min(p for p, _, _ in points)
    for t in grid:
        if t <= 0 or p_of_t(t, mass) < pmin * 0.94:
            out.append(None)
            continue
        pn = p_of_t(t, mass)
        val = None
        win = 0.06
        while val is None and win < 0.5:
            sw = sv = 0.0
            for p, s, e in points:
                d = math.log(p / pn)
                if abs(d) <= win:
                    w = math.exp(-0.5 * (d / (win / 2)) ** 2) / (e * e)
                    sw += w
                    sv += w * s
            if sw > 0:
                val = sv / sw
            win *= 2
        out.append(val)
    return out


def fill_low(vals, grid, first_value):
    vals = list(vals)
    vals[0] = first_value
    k = next(i for i in range(1, len(vals)) if vals[i] is not None)
    for i in range(1, k):
        vals[i] = first_value + (vals[k] - first_value) * (grid[i] - grid[0]) / (grid[k] - grid[0])
    for i in range(len(vals)):
        if vals[i] is None:
            vals[i] = vals[i - 1]
    return vals


def measured_row(fname, grid, mass, first, imax, vmax, last):
    v = fill_low(smooth(read_points(fname, mass), grid, mass), grid, first)
    v = [min(x, vmax) for x in v]
    if imax is not None:
        v[imax] = vmax
    v[-1] = last
    return v


def lin(grid, vals, x):
    if x <= grid[0]:
        return vals[0]
    for i in range(1, len(grid)):
        if x <= grid[i]:
            f = (x - grid[i - 1]) / (grid[i] - grid[i - 1])
            return vals[i - 1] + f * (vals[i] - vals[i - 1])
    return vals[-1]


def follow_pdg(vals, grid, fname, mass, keep, lo=0.02, hi=1.1):
    """A row that follows the compilation's points between lo and hi GeV (tools/measured_xs.py:
    the error-weighted smoothing of the points' ratios to the row, the row as the shape where
    they are sparse); the nodes in keep and those outside lo..hi stay."""
    pts = [(t / 1000.0, s, e) for t, s, e in
           measured_xs.read_pdg(DATA, fname, 1000.0 * mass, t_max=1000.0 * hi * 1.1)]
    new = measured_xs.follow(grid, vals, measured_xs.ratios(grid, vals, pts))
    return [v if i in keep or not lo <= t <= hi else f
            for i, (t, v, f) in enumerate(zip(grid, vals, new))]


sigma = {}
sigma[1], sigma[2] = CAS[8], CAS[9]
for r, c in zip((7, 8, 9, 10), (1, 2, 3, 4)):
    sigma[r] = CAS[c]
# p p and n p from 20 MeV to 1.1 GeV follow the compilation's totals (pp_total, np_total) and,
# above the energies up to which the elastic rows equal the totals (0.3 GeV for p p, 0.25 for
# n p), the elastic points (pp_elastic; np_elastic, whose points at 624 and 1029 MeV lift the
# n p elastic row above 0.5 GeV by up to 30 %, in line with the n p total less the inelastic
# part).
# The reference values stay: p p 22.4 mb at 0.2 GeV, n p 30.03 mb at 0.5 GeV, although the
# measurements lie 6 to 9 % above them there (p p 24.55 +- 0.23 mb at 179 MeV, n p 33.14 +- 0.37
# mb at 510 MeV).
sigma[7] = follow_pdg(sigma[7], G1, "pp_total.csv", M_P, keep={0, G1.index(0.2)})
sigma[9] = follow_pdg(sigma[9], G1, "np_total.csv", 0.93957, keep={0, G1.index(0.5)})
sigma[8] = [a if t <= 0.3 else b for t, a, b in
            zip(G1, sigma[7], follow_pdg(sigma[8], G1, "pp_elastic.csv", M_P, keep={0}))]
sigma[10] = [a if t <= 0.25 else b for t, a, b in
             zip(G1, sigma[9], follow_pdg(sigma[10], G1, "np_elastic.csv", 0.93957, keep={0}))]
for r in range(11, 20):
    sigma[r] = CAS[r]
# pi- p: maximum 68.5 at node 10 (0.175 GeV), elastic maximum 26.5 at node 21 (0.9 GeV).
sigma[3] = measured_row("pimp_total.csv", G2, M_PI, 6.0, 9, 68.5, 25.0)
sigma[4] = measured_row("pimp_elastic.csv", G2, M_PI, 2.0, 20, 26.5, 4.0)
sigma[5] = [0.5 * (math.sqrt(a) - math.sqrt(b)) ** 2 for a, b in zip(sigma[2], sigma[4])]
sigma[5][0], sigma[5][9], sigma[5][-1] = 4.0, 43.3, 0.009
sigma[5] = [min(x, 43.3) for x in sigma[5]]
sigma[5][9] = 43.3
absf = []
for t in G2:
    absf.append(0.5 + (42 / 46.5 - 0.5) * t / 0.15 if t < 0.15 else 42 / 46.5)
sigma[6] = [0.0 if t >= 0.45 else c * f for t, c, f in zip(G2, CAS[10], absf)]
sigma[6][0], sigma[6][8] = 10.0, 42.0


def nonincreasing(v):
    out = [v[0]]
    for x in v[1:]:
        out.append(min(x, out[-1]))
    return out


sigma[20] = nonincreasing(measured_row("pbarp_total.csv", G4, M_P, 246.0, None, 246.0, 43.0))
sigma[21] = nonincreasing(measured_row("pbarp_elastic.csv", G4, M_P, 79.0, None, 79.0, 7.3))
sigma[20][-1], sigma[21][-1] = 43.0, 7.3
for r in (20, 21):  # falling up to the last node's reference value
    for i in range(28, -1, -1):
        sigma[r][i] = max(sigma[r][i], sigma[r][i + 1])

# Kaon fits of the cross-section routine (GeV/c, mb), used for the inelastic shares.
def kaon(cls, t, elastic):
    p = math.sqrt(t * t + 0.994 * t)
    tc = min(t, 49.5)
    if cls in (1, 3):
        if p < 0.8:
            return 13.0
        if p < 10:
            return 23.4 / (p + 1) if elastic else 15 + 23.4 / (p + 1) - 7.5 / (p - 0.3)
        if elastic:
            return 3.77 - 0.047 * tc + 0.00035 * tc * tc
        return (17.042 + 0.0188 * tc + 0.000093 * tc * tc) if cls == 1 else (
            17.49 + 0.0192 * tc + 0.000039 * tc * tc)
    if p < 0.25:
        return 60.0
    if elastic:
        if p < 4:
            return 15 / p
        return 4.45 - 0.103 * tc + 0.0012 * tc * tc  # class 2 (class 4 fitted below)
    if p < 0.8:
        return (28 if cls == 2 else 15) / p
    if p < 4:
        return 9 + 15 / p + 13 / math.sqrt(p) - 1.2 / (p - 0.6)
    return (23.97 - 0.179 * tc + 0.0022 * tc * tc) if cls == 2 else (
        21.53 - 0.114 * tc + 0.0014 * tc * tc)


# Class-4 elastic above 4 GeV/c: least-squares quadratic of el2 * tot4 / tot2.
t4 = math.sqrt(16 + 0.494 ** 2 / 4) - 0.497  # T of p = 4 GeV/c for p^2 = t^2 + 0.994 t
t4 = (-0.994 + math.sqrt(0.994 ** 2 + 64)) / 2
xs = [t4 + (49.5 - t4) * i / 200 for i in range(201)]
ys = [kaon(2, x, True) * kaon(4, x, False) / kaon(2, x, False) for x in xs]
S = [[sum(x ** (i + j) for x in xs) for j in range(3)] for i in range(3)]
B = [sum(y * x ** i for x, y in zip(xs, ys)) for i in range(3)]


def solve3(a, b):
    a = [row[:] + [bb] for row, bb in zip(a, b)]
    for i in range(3):
        piv = max(range(i, 3), key=lambda r: abs(a[r][i]))
        a[i], a[piv] = a[piv], a[i]
        for r in range(3):
            if r != i:
                f = a[r][i] / a[i][i]
                a[r] = [x - f * y for x, y in zip(a[r], a[i])]
    return [a[i][3] / a[i][i] for i in range(3)]


K4 = [float("%.5g" % c) for c in solve3(S, B)]
for x in xs:
    assert K4[0] + K4[1] * x + K4[2] * x * x < kaon(4, x, False)

# sdgr ---------------------------------------------------------------------------------------
P = [0.2 * i for i in range(50)]


def above_threshold(j, p):
    """sqrt(s) at least 0.2 GeV above the reference masses, where A is not 0 by construction."""
    r = {1: 0.139, 2: 0.139, 3: 0.497, 4: 0.497}.get(j, 0.939)
    s = r * r + 0.939 ** 2 + 2 * 0.939 * math.sqrt(p * p + r * r)
    return math.sqrt(s) - r - 0.939 >= 0.2


def inel(j, p):
    """Inelastic cross section A of pair type j at lab momentum p (the lowest of its pairs)."""
    if j in (1, 2):
        t = t_of_p(p, 0.139)
        tot = lin(G2, sigma[1] if j == 1 else sigma[3], t)
        el = lin(G2, sigma[2] if j == 1 else sigma[4], t)
        return max(tot - el, 0.0)
    if j in (3, 4):
        t = t_of_p(p, 0.497)
        if t <= 0:
            return 0.0
        cl = (1, 3) if j == 3 else (2, 4)
        return max(min(kaon(c, t, False) - kaon(c, t, True) for c in cl), 0.0)
    t = t_of_p(p, 0.939)
    if j == 5:
        return max(min(lin(G1, sigma[7], t) - lin(G1, sigma[8], t),
                       lin(G1, sigma[9], t) - lin(G1, sigma[10], t)), 0.0)
    tt = max(t, 0.02)
    ann = 162.0 if tt < 0.02 else (61.6 / p_of_t(tt, 0.94) ** 0.6 if tt < 0.9 else max(
        lin(G4, sigma[20], tt) - lin(G1, sigma[7], tt), 0.0))
    return max(lin(G4, sigma[20], tt) - lin(G4, sigma[21], tt) - ann, 0.0)


def loglin(p0, v0, p1, v1, p):
    return v0 * (v1 / v0) ** ((p - p0) / (p1 - p0))


ref = {}
ref[17] = []
for p in P:
    if p <= 0.6 + 1e-9:
        v = 0.0
    elif p <= 0.8 + 1e-9:
        v = 2.8 * (p - 0.6) / 0.2
    elif p <= 1.0 + 1e-9:
        v = 2.8
    elif p <= 1.4 + 1e-9:
        v = 2.8 + (21.5 - 2.8) * (p - 1.0) / 0.4
    elif p <= 2.6 + 1e-9:
        v = 21.5 + (25.5 - 21.5) * (p - 1.4) / 1.2
    else:
        v = loglin(2.6, 25.5, 9.8, 0.8, p)
    ref[17].append(v)
alpha = math.log(120.0) / math.log(49.0)
ref[5] = [120.0 if p <= 0.2 + 1e-9 else 120.0 * (0.2 / p) ** alpha for p in P]
ref[5][-1] = 1.0
ref[9] = [13.4 if p <= 1.0 + 1e-9 else (0.0 if p >= 2.6 - 1e-9 else 13.4 * (2.6 - p) / 1.6)
          for p in P]
ref[16] = [max(20.0 * (1 - p / 5.6), 0.0) if p < 5.6 - 1e-9 else 0.0 for p in P]
ref[24] = [loglin(0.0, 150.0, 2.4, 9.0, p) if p < 2.4 - 1e-9 else 9.0 for p in P]
zero = {12, 20, 23}
# Between their reference nodes the reference columns stay below 0.8 A of their pair type
# above threshold, and the falling ones keep falling.
cap_between = {5: (1, 49), 9: (5, 13), 16: (0, 28), 17: (0, 49)}
for k, (lo, hi) in cap_between.items():
    j = (k - 1) // 4 + 1
    fixed_nodes = {17: {0, 1, 2, 3, 4, 5, 7, 13, 49}}.get(k, set())
    for n in range(lo + 1, hi):
        if n in fixed_nodes or not above_threshold(j, P[n]):
            continue
        ref[k][n] = min(ref[k][n], 0.8 * inel(j, P[n]))
    if k in (5, 16):
        for n in range(1, 50):
            ref[k][n] = min(ref[k][n], ref[k][n - 1])
ref[5][-1] = 1.0


def share(idd, p):
    return [0.5 * math.exp(-p / 1.5), 0.15 * (1 - math.exp(-p / 2)),
            0.1 * (1 - math.exp(-p / 3)), 0.3 / (1 + p)][idd - 1]


sdgr = {k: [0.0] * 50 for k in range(1, 25)}
for j in range(1, 7):
    cols = [i + 4 * (j - 1) for i in range(1, 5)]
    for n, p in enumerate(P):
        a = inel(j, p)
        fixed = sum(ref[k][n] for k in cols if k in ref)
        # The antinucleon's third and fourth columns are planar and cylinder, outside the
        # remainder; its remainder is A - sigma_an - D1 - D2.
        free = [k for k in cols if k not in ref and k not in zero]
        if j == 6:
            free = [k for k in free if k in (21, 22)]
            fixed = sum(ref[k][n] for k in (21, 22) if k in ref)
        want = {k: share(k - 4 * (j - 1), p) * a for k in free}
        room = max(0.85 * a - fixed, 0.0)
        tot = sum(want.values())
        f = min(1.0, room / tot) if tot > 0 else 0.0
        for k in cols:
            if k in ref:
                sdgr[k][n] = ref[k][n]
            elif k in zero:
                sdgr[k][n] = 0.0
            elif k in want:
                sdgr[k][n] = want[k] * f
            else:
                sdgr[k][n] = 0.0


def fmt(v):
    s = repr(float("%.7g" % v))
    return s if ("." in s or "e" in s) else s + ".0"


os.makedirs(OUT, exist_ok=True)
with open(os.path.join(OUT, "hadron_xs_tables.cpp"), "w") as f:
    f.write("// Generated by tools/gen_hadron_tables.py from the cascade's tabulated curves and the\n"
            "// Particle Data Group compilation of hadron-nucleon cross sections (Review of\n"
            "// Particle Physics, rpp2014 pi- p and pbar p files); see the script for the rules.\n")
    f.write('#include "hadron/cross_section_tables.hpp"\n\nnamespace kv {\n\n')
    f.write("// sigma(30, 21), mb, column by column; single-precision values widened.\n")
    f.write("const float sigma_source[21][30] = {\n")
    for r in range(1, 22):
        f.write("    {" + ", ".join(fmt(x) + "f" for x in sigma[r]) + "},\n")
    f.write("};\n\n// sdgr(50, 24), mb, column by column.\n")
    f.write("const float sdgr_source[24][50] = {\n")
    for k in range(1, 25):
        f.write("    {" + ", ".join(fmt(x) + "f" for x in sdgr[k]) + "},\n")
    f.write("};\n\n// Class-4 kaon elastic above 4 GeV/c: a + b tc + c tc^2, mb.\n")
    f.write("const float kaon_class4_elastic[3] = {%sf, %sf, %sf};\n\n}  // namespace kv\n"
            % tuple(fmt(c) for c in K4))
print("written", os.path.join(OUT, "hadron_xs_tables.cpp"), "K4", K4)
