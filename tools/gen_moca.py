#!/usr/bin/env python3
"""Generates src/scoring/data/moca_tables.cpp: the tables of the microdosimetry model.

The axes, w-values, delta-event dose fractions ud and the proton LET are the model's own
published values. The main table (steepness a and centre b of the Fermi distribution of the
ionisation count of ion events, mean count jd of delta events, for Z = 1..8, nine energies
and ten site diameters) has no public source; it is derived here from a documented model:

Ion events. An ion of charge Z and energy E per nucleon crosses a water sphere of diameter D
along a chord of length l, distributed as isotropic uniform chords, p(l) = 2 l / D^2. The
mean number of ionisations along the chord is mu(l) = kappa(E) LET l / w, LET the proton LET
of the table (log-log) times the squared ratio of effective charges, w the w-value, and
kappa(E) = KAPPA0 (E / 1 MeV)^KAPPA1 the share of the LET spent inside the site. The count
on a chord is negative-binomial with variance PHI mu (PHI = 1 is Poisson). Events are the
chords with at least one ionisation. The Fermi parameters a and b are those whose count
distribution P(n) ~ n / (1 + exp((n - b) a)) has the model's mean count and mean squared count
per event (the two moments that the lineal energies yF and yD use); b = 0 where no centre
above 0 matches, and then a alone matches the mean.

Delta events. Delta electrons of energy T follow the 1/T^2 spectrum from the w-value up to the
kinematic maximum T_max = 2 m_e c^2 beta^2 gamma^2. Their range in water is the power law
R(T) = R0 (T / 1 keV)^P nm. Tracks passing outside the site reach it when R exceeds the
distance, so events from deltas of energy T come at a rate ~ (R^2 + R D) / T^2; an electron
reaching the site leaves the share lbar / (R + lbar) of its energy (lbar = 2D/3, the mean
chord) and makes n(T) = 1 + T lbar / ((R + lbar) w) ionisations. jd is the mean of n(T).

The free constants KAPPA0, KAPPA1, PHI, R0 and P were fitted (run with --fit) to the rows
the program documents for Z = 1 at 0.2 MeV and Z = 8 at 21 MeV per nucleon; the row of Z = 6
at 1 MeV per nucleon was left out of the fit to show how well the model reproduces a row it
was not fitted to. The documented rows are then put into the table exactly.

Usage: tools/gen_moca.py [--fit] [data-dir] [out-dir]
"""

import math
import os
import sys

from shared_data import cfloat

HERE = os.path.dirname(os.path.abspath(__file__))

DIAMETERS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000]  # nm
ENERGIES = [0.2, 0.3, 0.5, 1, 2, 5, 10, 20, 21]  # MeV per nucleon
W_VALUES = [34.1, 34.1, 33.8, 33.6, 33.2, 32.7, 32.7, 32.7, 32.7]  # eV
UD = [
    [0.39, 0.31, 0.19, 0.11, 0.053, 0.016, 0.006, 0.002, 0.0005, 0.0001],
    [0.39, 0.31, 0.19, 0.11, 0.053, 0.016, 0.006, 0.002, 0.0005, 0.0001],
    [0.42, 0.36, 0.25, 0.17, 0.099, 0.04, 0.016, 0.006, 0.0017, 0.0005],
    [0.46, 0.41, 0.32, 0.24, 0.17, 0.097, 0.052, 0.025, 0.007, 0.003],
    [0.49, 0.44, 0.36, 0.30, 0.24, 0.16, 0.12, 0.077, 0.035, 0.016],
    [0.51, 0.48, 0.40, 0.34, 0.29, 0.22, 0.18, 0.14, 0.10, 0.071],
    [0.58, 0.56, 0.49, 0.44, 0.39, 0.32, 0.29, 0.26, 0.18, 0.15],
    [0.63, 0.60, 0.55, 0.50, 0.46, 0.41, 0.37, 0.34, 0.30, 0.26],
    [0.63, 0.60, 0.55, 0.50, 0.46, 0.41, 0.37, 0.34, 0.30, 0.26],
]
LET_TABLE = [(0.2, 74.48), (0.3, 59.58), (0.4, 49.92), (0.5, 43.15), (0.6, 38.14),
             (0.7, 34.30), (0.8, 31.21), (0.9, 28.70), (1.0, 26.68), (2.0, 15.96),
             (3.0, 11.72), (5.0, 7.85), (10.0, 4.49), (20.0, 2.544), (50.0, 1.209)]
# Documented rows: (Z, E) -> (a, b, jd) at D = 1, 10, 100, 1000 nm.
DOCUMENTED = {
    (1, 0.2): [(1.75, 0, 1.2174), (0.2212, 1.067, 3.2861), (0.05856, 149.1, 6.5272),
               (0.01906, 1596.9, 12.429)],
    (6, 1): [(0.4233, 7.12, 1.2468), (0.08089, 141, 4.5244), (0.01316, 1817.4, 32.098),
             (0.00319, 18805, 70)],
    (8, 21): [(0.703, 0, 1.193), (0.145, 49.39, 2.6967), (0.03095, 679.8, 8.796),
              (0.00312, 8020, 70.9)],
}
DOCUMENTED_D = [1, 10, 100, 1000]
FIT_ROWS = [(1, 0.2), (8, 21)]

PROTON_MASS = 938.257  # MeV, the model's rounded proton mass
ELECTRON_MASS_KEV = 510.99895  # CODATA 2018

# Free constants, found by --fit.
KAPPA0, KAPPA1, PHI, R0, P = 0.7849, 0.2406, 2.783, 68.88, 1.375


def beta_of(e):
    tau = e / PROTON_MASS
    return math.sqrt(tau) * math.sqrt(2.0 + tau) / (tau + 1.0)


def zeff(e, z):
    return z * (1.0 - math.exp(-125.0 * beta_of(e) / z ** (2.0 / 3.0)))


def proton_let(e):
    k = 0
    while k < len(LET_TABLE) - 2 and e > LET_TABLE[k + 1][0]:
        k += 1
    (x0, y0), (x1, y1) = LET_TABLE[k], LET_TABLE[k + 1]
    s = (math.log(e) - math.log(x0)) / (math.log(x1) - math.log(x0))
    return math.exp(math.log(y0) + s * (math.log(y1) - math.log(y0)))


def ion_let(z, e):
    return proton_let(e) * (zeff(e, z) / zeff(e, 1)) ** 2


# --- ion events ------------------------------------------------------------------------------

def ion_moments(z, e, w, d, c):
    """Mean count and mean squared count per ion event (events: at least one ionisation)."""
    kappa0, kappa1, phi = c[0], c[1], c[2]
    mu_d = kappa0 * e ** kappa1 * ion_let(z, e) * d / w  # mean count of a chord of length D
    lam = 1.0 if phi <= 1.0 + 1e-12 else math.log(phi) / (phi - 1.0)  # P(0) = exp(-lam mu)
    x = lam * mu_d
    if x < 1e-4:
        # 1 - 2 (1 - e^-x (1 + x)) / x^2, expanded for small x
        n0 = 2.0 * x / 3.0 - x * x / 4.0
    else:
        n0 = 1.0 - 2.0 * (1.0 - math.exp(-x) * (1.0 + x)) / (x * x)
    m1 = 2.0 * mu_d / 3.0
    m2 = phi * m1 + 0.5 * mu_d * mu_d
    return m1 / n0, m2 / n0


def power_sums(n):
    """Sums of k, k^2 and k^3 for k = 1..n."""
    s1 = n * (n + 1) / 2.0
    return s1, n * (n + 1) * (2 * n + 1) / 6.0, s1 * s1


def fermi_moments(a, b):
    """Mean and mean square of P(n) ~ n f(n), f = 1 / (1 + exp((n - b) a)), n >= 1, over the
    span the model sums (to max(1.25 b, b + 70 / a)). Below the edge f is 1 to 1e-13 and the
    power sums are exact; across the edge f is analytic and a trapezoid of step h <= 0.5 / a
    is exact to far below the table's digits."""
    span = max(1.25 * b, b + 70.0 / a)
    n1 = max(0, int(b - 30.0 / a))
    s1, s2, s3 = power_sums(n1)
    h = max(1, int(0.5 / a))
    n = n1 + 1
    last = int(span)
    while n <= last:
        g = (n - b) * a
        f = 0.0 if g > 700 else 1.0 / (1.0 + math.exp(g))
        wgt = h if n + h <= last else 1
        s1 += wgt * n * f
        s2 += wgt * n * n * f
        s3 += wgt * n * n * n * f
        n += wgt
    return s2 / s1, s3 / s1


def fit_fermi(m1, m2):
    """(a, b) whose Fermi count distribution has mean m1 and mean square m2: for each a the
    centre b that gives the mean, and a such that the mean square matches too (the relative
    spread falls as the edge steepens)."""
    def b_for_mean(a):
        if fermi_moments(a, 0.0)[0] >= m1:
            return 0.0
        lo, hi = 0.0, 2.0 * m1 + 10.0
        for _ in range(40):
            mid = 0.5 * (lo + hi)
            if fermi_moments(a, mid)[0] < m1:
                lo = mid
            else:
                hi = mid
        return 0.5 * (lo + hi)

    def spread(la):
        a = math.exp(la)
        b = b_for_mean(a)
        f1, f2 = fermi_moments(a, b)
        return f2 / (f1 * f1) - m2 / (m1 * m1), b

    lo, hi = math.log(1e-6), math.log(50.0)
    if spread(hi)[0] > 0.0:  # even the steepest edge spreads too much: centre 0, mean alone
        lo = hi
    elif spread(lo)[0] < 0.0:
        hi = lo
    else:
        for _ in range(40):
            mid = 0.5 * (lo + hi)
            if spread(mid)[0] > 0.0:
                lo = mid
            else:
                hi = mid
    la = 0.5 * (lo + hi)
    b = spread(la)[1]
    if b == 0.0:
        # no centre above 0 fits both moments: keep b = 0 and match the mean alone
        lo, hi = math.log(1e-6), math.log(50.0)
        for _ in range(50):
            mid = 0.5 * (lo + hi)
            if fermi_moments(math.exp(mid), 0.0)[0] > m1:
                lo = mid
            else:
                hi = mid
        la = 0.5 * (lo + hi)
    return math.exp(la), b


# --- delta events ----------------------------------------------------------------------------

def delta_mean_count(e, w, d, c):
    r0, p = c[3], c[4]
    beta = beta_of(e)
    gamma2 = 1.0 / (1.0 - beta * beta)
    tmax = 2.0 * ELECTRON_MASS_KEV * 1000.0 * beta * beta * gamma2  # eV
    if tmax <= w:
        return 1.0
    lbar = 2.0 * d / 3.0
    steps = 200
    num = den = 0.0
    lt0, lt1 = math.log(w), math.log(tmax)
    for k in range(steps + 1):
        t = math.exp(lt0 + (lt1 - lt0) * k / steps)
        r = r0 * (t / 1000.0) ** p
        rate = (r * r + r * d) / (t * t) * t  # per unit ln T
        wk = 0.5 if k in (0, steps) else 1.0
        num += wk * rate * (1.0 + t * lbar / ((r + lbar) * w))
        den += wk * rate
    return num / den


def cell(z, i, j, c):
    e, d, w = ENERGIES[i], DIAMETERS[j], W_VALUES[i]
    m1, m2 = ion_moments(z, e, w, d, c)
    a, b = fit_fermi(m1, m2)
    return a, b, delta_mean_count(e, w, d, c)


def misfit(c, rows):
    s = 0.0
    for (z, e) in rows:
        i = ENERGIES.index(e)
        for dd, doc in zip(DOCUMENTED_D, DOCUMENTED[(z, e)]):
            a, b, jd = cell(z, i, DIAMETERS.index(dd), c)
            s += math.log(a / doc[0]) ** 2 + math.log(jd / doc[2]) ** 2
            if doc[1] > 0:
                s += math.log(max(b, 1e-3) / doc[1]) ** 2
    return s


def fit():
    c = [KAPPA0, KAPPA1, PHI, R0, P]
    lo = [0.05, -1.0, 1.0, 0.1, 1.0]
    hi = [20.0, 1.0, 200.0, 5000.0, 2.5]
    best = misfit(c, FIT_ROWS)
    step = [0.5, 0.2, 0.5, 0.5, 0.2]
    for _ in range(12):
        improved = True
        while improved:
            improved = False
            for k in range(5):
                for sgn in (1, -1):
                    t = list(c)
                    if k in (1, 4):
                        t[k] = c[k] + sgn * step[k]
                    else:
                        t[k] = c[k] * math.exp(sgn * step[k])
                    t[k] = min(max(t[k], lo[k]), hi[k])
                    m = misfit(t, FIT_ROWS)
                    if m < best:
                        best, c, improved = m, t, True
        step = [s * 0.5 for s in step]
        print(f"misfit {best:.4f} at {c}", file=sys.stderr)
    return c


def report(c):
    lines = []
    for key in DOCUMENTED:
        z, e = key
        tag = "fitted" if key in FIT_ROWS else "not fitted"
        i = ENERGIES.index(e)
        for dd, doc in zip(DOCUMENTED_D, DOCUMENTED[key]):
            a, b, jd = cell(z, i, DIAMETERS.index(dd), c)
            lines.append(f"//   Z {z} E {e:g} D {dd:4d} ({tag}): a {a:.4g} ({doc[0]:g}), "
                         f"b {b:.4g} ({doc[1]:g}), jd {jd:.4g} ({doc[2]:g})")
    return lines


def main():
    args = [a for a in sys.argv[1:] if a != "--fit"]
    c = [KAPPA0, KAPPA1, PHI, R0, P]
    if "--fit" in sys.argv:
        c = fit()
        print("constants:", ", ".join(f"{v:.4g}" for v in c))
        for line in report(c):
            print(line)
        return
    out = args[1] if len(args) > 1 else os.path.join(HERE, "..", "src", "scoring", "data")
    main_table = []
    for z in range(1, 9):
        for i in range(9):
            for j in range(10):
                key = (z, ENERGIES[i])
                if key in DOCUMENTED and DIAMETERS[j] in DOCUMENTED_D:
                    main_table.append(DOCUMENTED[key][DOCUMENTED_D.index(DIAMETERS[j])])
                else:
                    main_table.append(cell(z, i, j, c))
    text = [
        "// Generated by tools/gen_moca.py: axes, w-values, ud and proton LET of the",
        "// microdosimetry model; the main table derived from the model documented in the",
        "// script, with the documented rows put in exactly. Do not edit by hand.",
        f"// Model constants: kappa0 {c[0]:g}, kappa1 {c[1]:g}, phi {c[2]:g}, R0 {c[3]:g} nm, "
        f"p {c[4]:g}.",
        "// Model against the documented rows (documented value in brackets):",
    ] + report(c) + [
        '#include "scoring/response/response_tables.hpp"',
        "",
        "namespace kv {",
        "",
    ]

    def floats(vals, per):
        return ["    " + ", ".join(vals[k:k + per]) + "," for k in range(0, len(vals), per)]

    text.append("const float moca_diameter[moca_diameters] = {")
    text += floats([cfloat(f"{v:g}") for v in DIAMETERS], 10)
    text.append("};")
    text.append("const float moca_energy[moca_energies] = {")
    text += floats([cfloat(f"{v:g}") for v in ENERGIES], 10)
    text.append("};")
    text.append("const float moca_w[moca_energies] = {")
    text += floats([cfloat(f"{v:g}") for v in W_VALUES], 10)
    text.append("};")
    text.append("const float moca_ud[moca_energies][moca_diameters] = {")
    for row in UD:
        text.append("    {" + ", ".join(cfloat(f"{v:g}") for v in row) + "},")
    text.append("};")
    text.append("const float moca_let_energy[moca_let_nodes] = {")
    text += floats([cfloat(f"{e:g}") for e, _ in LET_TABLE], 8)
    text.append("};")
    text.append("const float moca_let_proton[moca_let_nodes] = {")
    text += floats([cfloat(f"{v:g}") for _, v in LET_TABLE], 8)
    text.append("};")
    text.append("// (a, b, jd) for Z = 1..8, E node 0..8, D node 0..9")
    text.append("const float moca_main[moca_main_size] = {")
    for k in range(0, len(main_table), 2):
        text.append("    " + " ".join(cfloat(f"{v:.5g}") + "," for t in main_table[k:k + 2] for v in t))
    text += ["};", "", "}  // namespace kv"]
    with open(os.path.join(out, "moca_tables.cpp"), "w") as f:
        f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
