#!/usr/bin/env python3
"""Thin-slab removal probe: whole korvesta runs of a proton pencil beam through a thin slab of
carbon (graphite, 2.0 g/cm3) or oxygen (pure oxygen at 1.0 g/cm3) held against the media
table's reaction cross section.

A primary proton that leaves the back of the slab unreacted is still of generation 0 (elastic
scattering keeps the generation); the run counts their crossings of a thin vacuum layer behind
the slab (one step each; the layer lies 1 cm behind the slab so that no step of the slab
touches it), which over the number of histories is the surviving share S. (Their fluence would count an elastically
scattered proton 1/cos(theta) times and hide a sixth of the removal at 50 MeV.) The table predicts
S = exp(-n t sigma_inel(E_mid)), n the atoms per cm3, t the thickness and E_mid the energy half
way through the slab (the beam energy less half the mean energy deposited per primary, which
the run scores as well). The removed share 1 - S is compared with n t sigma_inel, its
statistical error from the binomial count of N histories.

Usage: slab_removal_probe.py KORVESTA NUCLEUS_XS_PROBE [HISTORIES]
"""

import math
import os
import subprocess
import sys
import tempfile

AVOGADRO = 6.02214076e23
TARGETS = {"C": (6, 12.011, 2.0), "O": (8, 15.999, 1.0)}  # Z, atomic weight, density g/cm3
THICKNESS_G_CM2 = 0.5
LATERAL = 50.0  # cm, half width of the slab and of the scoring layer
LAYER = 0.001  # cm: the scoring layer in the vacuum behind the slab
GAP = 1.0  # cm between the slab and the layer, so that no step of the slab touches the layer


def write_run(d, target, energy, histories):
    z, aw, rho = TARGETS[target]
    t = THICKNESS_G_CM2 / rho
    with open(os.path.join(d, "mat.dat"), "w") as f:
        f.write(f"MEDIUM 1\nSTATE 0\nRHO {rho}\nNUCLID {z} 1.0\nTITLE {target}\nEND\n")
    def body(n, *v):  # fixed columns: ten characters a field
        return f"  RPP{n:5d}" + "".join(f"{x:10.4f}" for x in v) + "\n"
    with open(os.path.join(d, "geo.dat"), "w") as f:
        f.write(f"""    1    0          Thin slab in vacuum
{body(1, -100, 100, -100, 100, -20, 100)}{body(2, -LATERAL, LATERAL, -LATERAL, LATERAL, 0, t)}\
  END
  VAC    0      1     -2
  SLB    0      2
  OUT    0     -1
  END
    1    2    3
 1000    1 1000
""")
    with open(os.path.join(d, "beam.dat"), "w") as f:
        f.write(f"""JPART0    2
TMAX0     {energy} 0.0
BEAMPOS   0.0 0.0 -10.0
BEAMDIR   0.0 0.0
BEAMSIGMA 0.0 0.0
RNDSEED   {12345 + int(energy) + z}
NSTAT     {histories} 0
STRAGG    2
MSCAT     2
NUCRE     1
""")
    with open(os.path.join(d, "detect.dat"), "w") as f:
        f.write(f"""Geometry Mesh
    Name   Behind
    X      -{LATERAL}  {LATERAL}  1
    Y      -{LATERAL}  {LATERAL}  1
    Z      {t + GAP:.6f} {t + GAP + LAYER:.6f}  1
Geometry Mesh
    Name   Slab
    X      -{LATERAL}  {LATERAL}  1
    Y      -{LATERAL}  {LATERAL}  1
    Z      0.0 {t:.6f}  1
Filter
    Name primary
    z == 1
    a == 1
    gen == 0
Output
    Filename surv.dat
    Geo      Behind
    Quantity Count primary
Output
    Filename dep.dat
    Geo      Slab
    Quantity Dose
""")
    return t


def value(path):
    for line in open(path):
        if line.strip() and not line.startswith("#"):
            return float(line.split()[-1])
    raise SystemExit(f"{path}: no data line")


def reaction_xs(probe, z, energy):
    out = subprocess.run([probe], input=f"2 {energy} {z}\n", capture_output=True, text=True,
                         check=True).stdout.split()
    return float(out[4])


def main():
    korvesta, probe = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    histories = int(sys.argv[3]) if len(sys.argv) > 3 else 400000
    print("target  E(MeV)  E_mid  sigma_inel(mb)  removed: table     run          (run-table)/error")
    for target in ("C", "O"):
        z, aw, rho = TARGETS[target]
        for energy in (50.0, 100.0, 150.0):
            with tempfile.TemporaryDirectory() as d:
                t = write_run(d, target, energy, histories)
                subprocess.run([korvesta, "."], cwd=d, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True)
                area = (2 * LATERAL) ** 2
                survive = value(os.path.join(d, "surv.dat")) / histories  # a raw count
                deposit = value(os.path.join(d, "dep.dat")) * rho * area * t  # MeV per primary
            e_mid = energy - 0.5 * deposit
            n_t = AVOGADRO / aw * THICKNESS_G_CM2  # atoms per cm2
            sigma = reaction_xs(probe, z, e_mid)
            expect = 1.0 - math.exp(-n_t * sigma * 1e-27)
            removed = 1.0 - survive
            err = math.sqrt(expect * (1 - expect) / histories)
            print(f"{target:6s}  {energy:6.0f}  {e_mid:5.1f}  {sigma:10.1f}      {expect:.5f}   "
                  f"{removed:.5f} +- {err:.5f}   {(removed - expect) / err:+5.2f}")


if __name__ == "__main__":
    main()
