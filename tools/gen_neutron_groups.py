#!/usr/bin/env python3
"""Generates src/transport/neutrons/data/group_constants.cpp: the 28-group neutron constants
(sgln columns 1 to 6, suv, iren and the stand-in names) of the elements and special nuclides.

Usage: tools/gen_neutron_groups.py [shared-data-folder] [output-folder]

Sources:
- neutron-groups/<Z>-<symbol>-<A or nat>.csv and -transfer.csv: group constants in the 28
  groups, processed with NJOY2016 GROUPR (iwt=4, 293.6 K, infinite dilution) from public
  ENDF-6 evaluations (the folder's README names each evaluation);
- isotopes/nist-isotopes.txt: NIST "Atomic Weights and Isotopic Compositions", for the natural
  abundances of the mixed elements.

Rules:
- an element takes the file of its natural composition where there is one, else that of its
  main isotope; the special nuclides 101 to 107 take their own files;
- helium, lithium, boron, cadmium, europium, erbium and mercury are mixed by natural abundance from their main
  isotope and the isotope that carries most of their thermal absorption (He-3, Li-6, B-10, ...; the main isotope's file
  stands for all isotopes without a file): cross sections and transfers add with the
  abundances, the elastic mean cosine is weighted by the elastic cross sections and the mean
  fission neutron number by the fission cross sections;
- potassium, calcium, chromium, manganese and nickel take a stand-in nuclide's constants;
- the transfer table has no rows for the groups above 12, so an inelastic cross section there is moved
  to capture (the header of the generated file lists where).
"""
import os
import re

from shared_data import cfloat, data_and_out_dirs

NUM_NUCLEI = 110
GROUPS = list(range(-1, 27))
TRANSFER_GROUPS = list(range(-1, 13))

SPECIAL = {101: "1-H-2", 102: "1-H-3", 103: "92-U-235", 104: "2-He-3", 105: "3-Li-6",
           106: "5-B-10", 107: "94-Pu-240"}
ABSORBER = {2: "2-He-3", 3: "3-Li-6", 5: "5-B-10", 48: "48-Cd-113", 63: "63-Eu-151", 68: "68-Er-167", 80: "80-Hg-199"}
STAND_IN = {19: "18-Ar-40", 20: "20-Ca-44", 24: "23-V-51", 25: "26-Fe-56", 28: "28-Ni-61"}
# Not a natural constituent: radioactive, with a thermal absorption far above natural argon.
NOT_NATURAL = {"18-Ar-37"}

SYMBOLS = ("H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn "
           "Ga Ge As Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce "
           "Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn "
           "Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm").split()


def read_xs(path):
    """Rows of a cross-section file: {group: [s_fis, nu, s_cap, s_in, s_el, cos_el]}."""
    rows = {}
    with open(path) as f:
        head = f.readline().strip().split(",")
        assert head == ["group", "E_low_MeV", "E_high_MeV", "s_fis", "nu", "s_cap", "s_in",
                        "s_el", "cos_el"], path
        for line in f:
            c = line.strip().split(",")
            rows[int(c[0])] = [float(v) for v in c[3:9]]
    assert sorted(rows) == GROUPS, path
    return rows


def read_transfer(path):
    """Rows of a transfer file: {group: [k0 .. k11, summa]}."""
    rows = {}
    with open(path) as f:
        head = f.readline().strip().split(",")
        assert head[0] == "g" and head[-1] == "summa" and len(head) == 14, path
        for line in f:
            c = line.strip().split(",")
            rows[int(c[0])] = [float(v) for v in c[1:14]]
    assert sorted(rows) == TRANSFER_GROUPS, path
    return rows


def read_abundances(path):
    """{(Z, A): mole fraction} of the naturally occurring isotopes."""
    out = {}
    z = a = None
    with open(path) as f:
        for line in f:
            m = re.match(r"\s*(Atomic Number|Mass Number|Isotopic Composition)\s*=\s*(.*)", line)
            if not m:
                continue
            key, val = m.group(1), m.group(2).strip()
            if key == "Atomic Number":
                z = int(val)
            elif key == "Mass Number":
                a = int(val)
            elif val:
                out[(z, a)] = float(re.sub(r"\(.*\)", "", val))
    return out


def mix(parts):
    """Constants of a mixture [(fraction, xs rows, transfer rows)]."""
    xs, tr = {}, {}
    for g in GROUPS:
        fis = sum(x * r[g][0] for x, r, _ in parts)
        cap = sum(x * r[g][2] for x, r, _ in parts)
        sin = sum(x * r[g][3] for x, r, _ in parts)
        sel = sum(x * r[g][4] for x, r, _ in parts)
        nu = sum(x * r[g][0] * r[g][1] for x, r, _ in parts) / fis if fis > 0 else 0.0
        cos = sum(x * r[g][4] * r[g][5] for x, r, _ in parts) / sel if sel > 0 else 0.0
        xs[g] = [fis, nu, cap, sin, sel, cos]
    for g in TRANSFER_GROUPS:
        tr[g] = [sum(x * t[g][k] for x, _, t in parts) for k in range(13)]
    return xs, tr


def num(v):
    return cfloat(f"{v:.7g}")


def block(out, vals, indent):
    """A braced row of values, five to a line."""
    out.append(indent + "{")
    for k in range(0, len(vals), 5):
        out.append(indent + "    " + ", ".join(vals[k:k + 5]) + ",")
    out.append(indent + "},")


def main():
    data, out_dir = data_and_out_dirs(("src", "transport", "neutrons", "data"))
    folder = os.path.join(data, "neutron-groups")
    stems = sorted(f[:-4] for f in os.listdir(folder)
                   if f.endswith(".csv") and not f.endswith("-transfer.csv"))
    abundance = read_abundances(os.path.join(data, "isotopes", "nist-isotopes.txt"))

    def load(stem):
        return (read_xs(os.path.join(folder, stem + ".csv")),
                read_transfer(os.path.join(folder, stem + "-transfer.csv")))

    reserved = set(SPECIAL.values()) | set(ABSORBER.values())
    # A minor isotope standing in for its own element is not that element's main file.
    reserved |= {s for z, s in STAND_IN.items() if int(s.split("-")[0]) == z}
    reserved |= NOT_NATURAL
    main_file = {}
    for s in stems:
        if s in reserved:
            continue
        z = int(s.split("-")[0])
        assert z not in main_file, f"two main files for Z={z}: {main_file.get(z)} and {s}"
        main_file[z] = s
    for z, s in STAND_IN.items():
        assert z not in main_file, f"Z={z} has its own file {main_file[z]}"

    nuclei = {}  # nucleus -> (xs, transfer, note)
    for z, s in main_file.items():
        if z in ABSORBER:
            a_abs = int(ABSORBER[z].split("-")[2])
            x_abs = abundance[(z, a_abs)]
            xa, ta = load(ABSORBER[z])
            xm, tm = load(s)
            xs, tr = mix([(1.0 - x_abs, xm, tm), (x_abs, xa, ta)])
            note = f"{s} {1.0 - x_abs:.6g} + {ABSORBER[z]} {x_abs:.6g}"
        else:
            xs, tr = load(s)
            note = s
        nuclei[z] = (xs, tr, note)
    for z, s in STAND_IN.items():
        xs, tr = load(s)
        nuclei[z] = (xs, tr, f"{s} (stand-in)")
    for n, s in SPECIAL.items():
        xs, tr = load(s)
        nuclei[n] = (xs, tr, s)

    moved = []
    for n in sorted(nuclei):
        xs = nuclei[n][0]
        for g in GROUPS:
            if g > 12 and xs[g][3] > 0.0:
                moved.append(f"{n} group {g}: {xs[g][3]:.7g} b")
                xs[g][2] += xs[g][3]
                xs[g][3] = 0.0

    lines = []
    w = lines.append
    w("// 28-group neutron constants of the elements and special nuclides, generated by")
    w("// tools/gen_neutron_groups.py from shared data neutron-groups/ (NJOY2016 GROUPR, iwt=4,")
    w("// 293.6 K, from public ENDF-6 evaluations) and isotopes/nist-isotopes.txt (NIST natural")
    w("// abundances). Do not edit. Nucleus: source file (and abundance of each part):")
    for n in sorted(nuclei):
        w(f"//   {n:3d} {nuclei[n][2]}")
    if moved:
        w("// Inelastic cross sections in groups above 12, where the transfer table has no row, are")
        w("// counted as capture:")
        for m in moved:
            w(f"//   nucleus {m}")
    w('#include "transport/neutrons/data/group_tables.hpp"')
    w("")
    w("namespace kv::neutron_data {")
    w("")
    w("// Nucleus per element index, -1 without data.")
    w("const int32_t iren_table[110] = {")
    iren = [i if i in nuclei else -1 for i in range(1, NUM_NUCLEI + 1)]
    for i in range(0, NUM_NUCLEI, 10):
        w("    " + ", ".join(str(v) for v in iren[i:i + 10]) + ",")
    w("};")
    w("")
    w("// Nuclide whose constants an element without an evaluation takes, or nullptr.")
    w("const char* const stand_in_table[110] = {")
    for i in range(1, NUM_NUCLEI + 1):
        if i in STAND_IN:
            z, sym, a = STAND_IN[i].split("-")
            w(f'    "{sym}-{a}",  // {SYMBOLS[i - 1]}')
        else:
            w("    nullptr,")
    w("};")
    w("")
    w("// Per nucleus and column (S-FIS, AVER NU, S-CAP, S-IN, S-EL, COS EL) the 28 groups -1..26;")
    w("// barns. Nuclei without data are zero.")
    w("const float sgln_table[110][6][28] = {")
    for n in range(1, NUM_NUCLEI + 1):
        if n not in nuclei:
            w("    {},")
            continue
        xs = nuclei[n][0]
        w(f"    {{  // {n}")
        for c in range(6):
            block(lines, [num(xs[g][c]) for g in GROUPS], "        ")
        w("    },")
    w("};")
    w("")
    w("// Per nucleus and source group -1..12 the transfers to g + k, k = 0..11, and SUMMA; barns.")
    w("const float suv_table[110][14][13] = {")
    for n in range(1, NUM_NUCLEI + 1):
        if n not in nuclei:
            w("    {},")
            continue
        tr = nuclei[n][1]
        w(f"    {{  // {n}")
        for g in TRANSFER_GROUPS:
            block(lines, [num(v) for v in tr[g]], "        ")
        w("    },")
    w("};")
    w("")
    w("}  // namespace kv::neutron_data")
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "group_constants.cpp"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
