"""The measured hadron-nucleus cross sections of ../shared/data/hadron-nucleus-reaction/ and the
error-weighted smoothing that the table generators use to follow them.

The evaluation of one table row (tabulated values B(E) on the row's own energy grid) against
measured points (E_i, s_i, d_i):
  - each point gives the ratio y_i = s_i / B(E_i) with error d_i / B(E_i), B interpolated as the
    program does (quadratic through three grid points);
  - at a grid energy E the smoothed ratio is the kernel-weighted mean
      r(E) = (sum_i w_i y_i + w0) / (sum_i w_i + w0),  w_i = exp(-x_i^2 / 2) / e_i^2,
    x_i = ln(E_i / E) / WIDTH, with the tabulated shape as one more measurement of ratio 1 and
    PRIOR_ERROR (w0 = 1 / PRIOR_ERROR^2): where the data are sparse or far away the row keeps
    its tabulated values and shape, where they are dense it follows them;
  - where a measured energy lies farther than WIDTH (in ln E) from every grid energy of the
    row and the evaluation changes the row there, the row gets a point at that energy (the tabulated value, interpolated), as long as the row has
    room, so that a coarse grid does not smooth the measurements away;
  - the grid value becomes r(E) B(E) only where the change is significant: |r - 1| above
    MIN_CHANGE and above the statistical error of r(E), 1 / sqrt(sum w). Elsewhere the row keeps
    its current value. Documented reference values of a table change only where the
    measurements differ from them by more than twice the error of r.
"""

import csv
import math
import os

WIDTH = 0.1  # kernel width in ln E (about +-10 % in energy)
PRIOR_ERROR = 0.2  # weight of the tabulated shape: one measurement with a 20 % error
MIN_CHANGE = 0.02

# Points that the evaluation and the comparison's bounds leave out, with the reason. They are
# still listed by the comparison tool (marked x).
DOUBTFUL = {
    # The data folder's notes: 493 mb from an elastic-scattering paper, far above every other
    # measurement near 138 MeV.
    ("p-O16-reac.csv", 138.0): "Taylor and Wood 1961, flagged in the data notes",
    # A 1957 attenuation value with a statistical error only: 19 % above the evaluation and
    # 9 % above the carbon measurement of Dietrich et al. 2002 at 540 MeV scaled by the
    # evaluation's O/C ratio (1.31). One point cannot set the shape of the row.
    ("p-O-reac.csv", 457.0): "Agnew et al. 1957, single old point against the carbon data",
}

# Below 20 MeV the Dicello and Igo carbon points scatter far beyond their errors (181 to 434 mb
# within 1 MeV); they are compared, not followed.
FOLLOW_FROM_MEV = {"p-C12-reac.csv": 20.0}


def read_file(data, name):
    """[(energy, sigma, error, reference)] of one file of the data folder."""
    path = os.path.join(data, "hadron-nucleus-reaction", name)
    with open(path) as f:
        rows = csv.DictReader(line for line in f if not line.startswith("#"))
        return [(float(r["energy_mev"]), float(r["sigma_mb"]), float(r["error_mb"]),
                 r["reference"]) for r in rows]


def followed_points(data, name):
    """The points of one file that an evaluation follows (doubtful ones left out)."""
    lo = FOLLOW_FROM_MEV.get(name, 0.0)
    return [(e, s, d) for e, s, d, _ in read_file(data, name)
            if e >= lo and (name, e) not in DOUBTFUL]


def changed_energies(rat):
    """The measured energies at which the evaluation changes the row significantly."""
    out = []
    for xi, _, _ in rat:
        r, err = smoothed_ratio(math.exp(xi), rat)
        if abs(r - 1) > max(MIN_CHANGE, err):
            out.append(math.exp(xi))
    return out


def refine(pts, energies, limit=50):
    """Points (t, tot, inel) with a new point at every energy far from the grid."""
    pts = list(pts)
    for e in sorted(set(energies)):
        grid = [p[0] for p in pts]
        if len(pts) >= limit or not grid[0] < e < grid[-1]:
            continue
        if min(abs(math.log(e / t)) for t in grid if t > 0) <= WIDTH:
            continue
        tot = interpolate(grid, [p[1] for p in pts], e)
        inel = interpolate(grid, [p[2] for p in pts], e)
        pts.append((e, tot, inel))
        pts.sort()
    return pts


def read_pdg(data, name, mass_mev, t_max=1000.0):
    """[(kinetic energy, sigma, error)] of a file of ../shared/data/hadron-nucleon/ up to t_max
    MeV, the statistical and systematic errors added in quadrature."""
    pts = []
    with open(os.path.join(data, "hadron-nucleon", name)) as f:
        for r in csv.DictReader(line for line in f if not line.startswith("#")):
            p = 1000.0 * float(r["plab_GeV_c"])
            t = math.sqrt(p * p + mass_mev * mass_mev) - mass_mev
            if t > t_max:
                continue
            s = float(r["sigma_mb"])
            stat = 0.5 * (float(r["stat_err_plus_mb"]) + float(r["stat_err_minus_mb"]))
            syst = 0.005 * (float(r["syst_err_plus_pct"]) + float(r["syst_err_minus_pct"])) * s
            pts.append((t, s, math.hypot(stat, syst)))
    return sorted(pts)


def interpolate(grid, values, t):
    """The program's interpolation of a table row: quadratic through three points."""
    n = len(grid)
    if t <= grid[0]:
        return values[0]
    if t >= grid[n - 2]:
        lo = n - 3
    else:
        lo = max(i for i in range(n) if grid[i] < t)
    x0, x1, x2 = grid[lo:lo + 3]
    y0, y1, y2 = values[lo:lo + 3]
    return (y0 * (t - x1) * (t - x2) / ((x0 - x1) * (x0 - x2))
            + y1 * (t - x0) * (t - x2) / ((x1 - x0) * (x1 - x2))
            + y2 * (t - x0) * (t - x1) / ((x2 - x0) * (x2 - x1)))


def ratios(grid, values, points):
    """(ln E, ratio, ratio error) of measured points against a tabulated row."""
    out = []
    for e, s, d in points:
        b = interpolate(grid, values, e)
        if b > 0 and d > 0:
            out.append((math.log(e), s / b, d / b))
    return out


def smoothed_ratio(t, rat):
    """r(t) and its statistical error from the ratios, the tabulated shape as prior."""
    w0 = 1.0 / PRIOR_ERROR ** 2
    sw, swy = w0, w0
    x = math.log(t)
    for xi, yi, ei in rat:
        u = (xi - x) / WIDTH
        if abs(u) > 5:
            continue
        w = math.exp(-0.5 * u * u) / (ei * ei)
        sw += w
        swy += w * yi
    return swy / sw, 1.0 / math.sqrt(sw - w0) if sw > w0 else float("inf")


def follow(grid, values, rat, reference=()):
    """The row's values after the evaluation: changed only where the change is significant, at
    the energies in reference (documented reference values of the table) only where it exceeds
    twice the statistical error of r."""
    out = []
    for t, v in zip(grid, values):
        if t <= 0:
            out.append(v)
            continue
        r, err = smoothed_ratio(t, rat)
        limit = max(MIN_CHANGE, 2 * err if t in reference else err)
        out.append(v * r if abs(r - 1) > limit else v)
    return out
