#!/usr/bin/env python3
"""Generates src/media/data/element_table.cpp and src/media/data/icru_table.cpp.

Sources (see ../shared/data/README.md):
  elements/elements.csv        atomic weights (NIST), densities and I-values (ICRU Report 37)
  compounds/icru-compounds.csv the 180 ICRU compounds (ids 99..278): composition, density

Rules of the element table:
  - rows 1..100 are the elements; the rows the program documents as reference values (the
    "pinned" rows below) are kept as the program has always printed them;
  - elrho is the density of the condensed element: the ICRU 37 density for solids and liquids;
    1.0 where no condensed-state value is known (Ne, Pm, At, Fr, Ac, Bk..Fm, and the gases
    without a pinned value, whose only tabulated density is that of the gas);
  - elradl is the radiation length from Z and A by Tsai's formula (Rev. Mod. Phys. 46 (1974)
    815, as given in the Review of Particle Physics), 6.0 from Z = 93 to 100;
  - elivc column 1 is elival except C and O; column 2 is 1.13 elival rounded to 0.1 eV except
    H, C, N, O, F and Cl;
  - ids 101..110 are the special nuclides, which copy their element's values.

Usage: tools/gen_element_data.py [data-dir] [out-dir]
"""

import csv
import math
import os
import sys

from shared_data import data_and_out_dirs


DATA, OUT = data_and_out_dirs(("src", "media", "data"))

SYMBOLS = (" HHeLiBe B C N O FNeNaMgAlSi P SClAr KCaScTi VCrMnFeCoNiCuZnGaGeAsSeBrKrRbSr YZrNbMo"
           "TcRuRhPdAgCdInSnSbTe IXeCsBaLaCePrNdPmSmEuGdTbDyHoErTmYbLuHfTa WReOsIrPtAuHgTlPbBiPoAt"
           "RnFrRaAcThPa UNpPuAmCmBkCfEsFm D T UHeLi BPuZZZZZZ")

# Pinned rows: Z: (A, elrho, elival, elradl, elivc gas, elivc condensed).
PINNED = {
    1: (1.00797, 0.0808, 19.2, 63.047, 19.2, 19.2),
    2: (4.0026, 0.19, 41.8, 94.3221, 41.8, 47.2),
    6: (12.01115, 2.26, 78.0, 42.6983, 70.0, 81.0),
    7: (14.0067, 1.14, 82.0, 37.9879, 82.0, 82.0),
    8: (15.9994, 1.568, 95.0, 34.2381, 97.0, 106.0),
    9: (18.9984, 1.5, 115.0, 32.9303, 115.0, 112.0),
    13: (26.9815, 2.702, 166.0, 24.0111, 166.0, 187.6),
    17: (35.453, 2.2, 174.0, 19.2783, 174.0, 180.0),
    20: (40.08, 1.55, 191.0, 16.1442, 191.0, 215.8),
    26: (55.847, 7.86, 286.0, 13.8389, 286.0, 323.2),
    29: (63.54, 8.9333, 322.0, 12.8616, 322.0, 363.9),
    82: (207.19, 11.34, 823.0, 6.3688, 823.0, 930.0),
    92: (238.03, 18.9, 890.0, 5.999, 890.0, 1005.7),
}

# Special nuclides: id: (Z, A, elrho, elival, elradl, elivc gas, elivc condensed).
SPECIAL = {
    101: (1, 2.0, 0.0808, 19.2, 63.047, 19.2, 19.2),
    102: (1, 3.0, 0.0808, 19.2, 63.047, 19.2, 19.2),
    103: (92, 235.0, 18.9, 890.0, 5.999, 890.0, 1005.7),
    104: (2, 3.0, 0.19, 41.8, 94.3221, 41.8, 47.2),
    105: (3, 6.0, 0.534, 40.0, 82.7559, 40.0, 45.2),
    106: (5, 10.0, 2.5, 76.0, 52.6868, 76.0, 85.9),
    107: (94, 240.0, 19.737, 921.0, 6.0, 921.0, 1040.7),
    108: (1, 1.0, 1.0, 10.0, 5.0, 10.0, 10.0),
    109: (1, 1.0, 1.0, 10.0, 5.0, 10.0, 10.0),
    110: (1, 1.0, 1.0, 10.0, 5.0, 10.0, 10.0),
}

NO_CONDENSED_DENSITY = {10, 61, 85, 87, 89, 97, 98, 99, 100}
ELIVC_GAS_EXCEPT = {6: 70.0, 8: 97.0}
ELIVC_COND_EXCEPT = {1: 19.2, 6: 81.0, 7: 82.0, 8: 106.0, 9: 112.0, 17: 180.0}

ICRU_GASES = [1, 2, 7, 8, 9, 10, 17, 18, 36, 54, 86, 101, 104, 108, 124, 134, 152, 155, 161,
              162, 163, 164, 165, 197, 207, 238, 263, 264, 277]

ALPHA = 1 / 137.035999


def tsai_radiation_length(z, a):
    """Radiation length in g/cm2 (Tsai's complete-screening formula)."""
    a2 = (ALPHA * z) ** 2
    f = a2 * (1 / (1 + a2) + 0.20206 - 0.0369 * a2 + 0.0083 * a2 * a2 - 0.002 * a2 ** 3)
    lrad = {1: 5.31, 2: 4.79, 3: 4.74, 4: 4.71}.get(z, math.log(184.15 * z ** (-1 / 3)))
    lradp = {1: 6.144, 2: 5.621, 3: 5.805, 4: 5.924}.get(z, math.log(1194 * z ** (-2 / 3)))
    return 716.408 * a / (z * z * (lrad - f) + z * lradp)


def fmt(x):
    """A float literal of the value as written (a number text, or a Python float)."""
    s = x if isinstance(x, str) else repr(float(x))
    if not any(c in s for c in ".eE"):
        s += ".0"
    return s + "f"


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def element_rows():
    src = {int(r["Z"]): r for r in read_csv(os.path.join(DATA, "elements", "elements.csv"))}
    rows = []
    for z in range(1, 101):
        r = src[z]
        sym = SYMBOLS[2 * (z - 1):2 * z]
        if sym.strip() != r["symbol"]:
            raise SystemExit(f"symbol of Z={z}: {sym!r} against {r['symbol']!r}")
        if z in PINNED:
            a, rho, ival, radl, gas, cond = PINNED[z]
        else:
            a = float(r["atomic_weight"])
            if z in NO_CONDENSED_DENSITY or r["state"] == "gas":
                rho = 1.0
            else:
                rho = float(r["density_g_cm3"])
            ival = float(r["I_eV"])
            radl = 6.0 if z >= 93 else round(tsai_radiation_length(z, a), 4)
            gas = ELIVC_GAS_EXCEPT.get(z, ival)
            cond = ELIVC_COND_EXCEPT.get(z, round(1.13 * ival, 1))
        rows.append((z, sym, z, a, rho, ival, radl, gas, cond))
    for nid in range(101, 111):
        z, a, rho, ival, radl, gas, cond = SPECIAL[nid]
        rows.append((nid, SYMBOLS[2 * (nid - 1):2 * nid], z, a, rho, ival, radl, gas, cond))
    return rows, src


def write_elements(rows):
    out = []
    out.append("// Generated by tools/gen_element_data.py from ../shared/data/elements/elements.csv")
    out.append("// (NIST atomic weights, ICRU Report 37 densities and I-values; radiation lengths by")
    out.append("// Tsai's formula). Do not edit by hand.")
    out.append('#include "media/media_tables.hpp"')
    out.append("")
    out.append("namespace kv {")
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append("struct element_row {")
    out.append("  char symbol[3];")
    out.append("  float z, a, rho, ival, radl, ivgas, ivcond;")
    out.append("};")
    out.append("")
    out.append("// id: symbol, Z, A (u), density (g/cm3), I (eV), radiation length (g/cm2), I in a")
    out.append("// gaseous and in a condensed compound (eV).")
    out.append(f"constexpr element_row rows[{len(rows)}] = {{")
    for (nid, sym, z, a, rho, ival, radl, gas, cond) in rows:
        out.append(f'    {{"{sym}", {fmt(z)}, {fmt(a)}, {fmt(rho)}, {fmt(ival)}, {fmt(radl)}, '
                   f"{fmt(gas)}, {fmt(cond)}}},  // {nid}")
    out.append("};")
    out.append("")
    out.append("element_table_block make_element_table() {")
    out.append("  element_table_block t;")
    out.append("  for (long i = 1; i <= num_nuclides; ++i) {")
    out.append("    const element_row& r = rows[i - 1];")
    out.append("    t.znuc(i) = r.z;")
    out.append("    t.atwei(i) = r.a;")
    out.append("    t.elrho(i) = r.rho;")
    out.append("    t.elival(i) = r.ival;")
    out.append("    t.symb(i) = {r.symbol[0], r.symbol[1]};")
    out.append("  }")
    out.append("  return t;")
    out.append("}")
    out.append("")
    out.append("farray<float, num_nuclides> make_elradl() {")
    out.append("  farray<float, num_nuclides> t;")
    out.append("  for (long i = 1; i <= num_nuclides; ++i) t(i) = rows[i - 1].radl;")
    out.append("  return t;")
    out.append("}")
    out.append("")
    out.append("farray<float, num_nuclides, 2> make_elivc() {")
    out.append("  farray<float, num_nuclides, 2> t;")
    out.append("  for (long i = 1; i <= num_nuclides; ++i) {")
    out.append("    t(i, 1) = rows[i - 1].ivgas;")
    out.append("    t(i, 2) = rows[i - 1].ivcond;")
    out.append("  }")
    out.append("  return t;")
    out.append("}")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const element_table_block element_table = make_element_table();")
    out.append("const farray<float, num_nuclides> elradl = make_elradl();")
    out.append("const farray<float, num_nuclides, 2> elivc = make_elivc();")
    out.append("")
    out.append("}  // namespace kv")
    return "\n".join(out) + "\n"


def write_icru(elements_src):
    comps = [r for r in read_csv(os.path.join(DATA, "compounds", "icru-compounds.csv"))
             if 99 <= int(r["id"]) <= 278]
    comps.sort(key=lambda r: int(r["id"]))
    if [int(r["id"]) for r in comps] != list(range(99, 279)):
        raise SystemExit("ICRU compound ids are not 99..278")
    nel, offs, nucl, frac = [], [], [], []
    for r in comps:
        pairs = [p.split(":") for p in r["composition_Z_massfraction"].split()]
        if len(pairs) != int(r["n_elements"]):
            raise SystemExit(f"compound {r['id']}: element count")
        zs = [int(z) for z, _ in pairs]
        if zs != sorted(zs):
            raise SystemExit(f"compound {r['id']}: elements not in increasing Z")
        offs.append(len(nucl) + 1)
        nel.append(len(pairs))
        for z, w in pairs:
            nucl.append(int(z))
            frac.append(w)
    rho = [elements_src[z]["density_g_cm3"] for z in range(1, 99)] + [r["density_g_cm3"] for r in comps]
    out = []
    out.append("// Generated by tools/gen_element_data.py from ../shared/data/compounds/icru-compounds.csv")
    out.append("// and ../shared/data/elements/elements.csv (ICRU Report 37 material table: ids 1..98 the")
    out.append("// elements, 99..278 the compounds). Do not edit by hand.")
    out.append('#include "media/media_tables.hpp"')
    out.append("")
    out.append("namespace kv {")
    out.append("")
    out.append("namespace {")
    out.append("")

    def arr(name, typ, vals, per_line, conv):
        out.append(f"constexpr {typ} {name}[{len(vals)}] = {{")
        for i in range(0, len(vals), per_line):
            out.append("    " + ", ".join(conv(v) for v in vals[i:i + per_line]) + ",")
        out.append("};")
        out.append("")

    arr("nel", "int32_t", nel, 20, str)
    arr("offset", "int32_t", offs, 12, str)
    arr("nucl", "int32_t", nucl, 20, str)
    arr("frac", "float", frac, 8, fmt)
    arr("rho", "float", rho, 6, fmt)
    arr("gases", "int32_t", ICRU_GASES, 15, str)
    out.append("icru_tables_block make_icru_tables() {")
    out.append("  icru_tables_block t;")
    out.append("  for (long j = 1; j <= num_icru_compounds; ++j) {")
    out.append("    t.icru_nel(j) = nel[j - 1];")
    out.append("    t.icru_offset(j) = offset[j - 1];")
    out.append("  }")
    out.append(f"  for (long j = 1; j <= {len(nucl)}; ++j) {{")
    out.append("    t.icru_nucl(j) = nucl[j - 1];")
    out.append("    t.icru_frac(j) = frac[j - 1];")
    out.append("  }")
    out.append("  for (long j = 1; j <= num_icru_materials; ++j) t.icru_rrrho(j) = rho[j - 1];")
    out.append("  t.graphite_rho = 1.7f;")
    out.append("  for (long j = 1; j <= num_icru_gases; ++j) t.gas_list(j) = gases[j - 1];")
    out.append("  return t;")
    out.append("}")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const icru_tables_block icru_tables = make_icru_tables();")
    out.append("")
    out.append("}  // namespace kv")
    return "\n".join(out) + "\n"


def main():
    rows, src = element_rows()
    for (nid, sym, z, a, rho, ival, radl, gas, cond) in rows:
        if 1 <= nid <= 92 and nid in PINNED:
            calc = tsai_radiation_length(z, a)
            if abs(calc / radl - 1) > 3e-4:
                raise SystemExit(f"radiation length of Z={z}: {calc} against {radl}")
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "element_table.cpp"), "w") as f:
        f.write(write_elements(rows))
    with open(os.path.join(OUT, "icru_table.cpp"), "w") as f:
        f.write(write_icru(src))
    format_sources([os.path.join(OUT, "element_table.cpp"), os.path.join(OUT, "icru_table.cpp")])


def format_sources(files):
    """Lays the generated files out in the house style when clang-format is at hand."""
    import shutil
    import subprocess
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i"] + files, check=True)


if __name__ == "__main__":
    main()
