// Process-wide media tables: the media of mat.dat, element and ICRU material data, cross sections.
#pragma once

#include <array>
#include <cstdint>

#include "recio/farray.hpp"
#include "run/constants.hpp"

namespace kv {

constexpr long max_media = 100;            // media of one run
constexpr long max_medium_elements = 100;  // elements or nuclides of one medium
constexpr long num_nuclides = 110;         // rows of the element table (ids 101..110 special)
constexpr long num_icru_compounds = 180;   // ICRU compound ids 99..278
constexpr long num_icru_materials = 278;   // ICRU ids 1..278 (906 graphite apart)
constexpr long icru_graphite_id = 906;
constexpr long icru_component_capacity = 634;
constexpr long num_icru_gases = 29;
constexpr long medium_title_length = 70;
constexpr long num_ct_classes = 24;
constexpr long num_ct_elements = 12;
constexpr long num_xs_nuclei = 20;  // nuclei of the hadron-nucleus compilation
constexpr long num_xs_rows = 10;    // hadron rows of the compilation
constexpr long max_xs_points = 50;  // energy points of one (nucleus, row) pair
constexpr long num_particle_slots = 15;
constexpr long num_particle_kinds = 25;
constexpr long num_enet = 100;
// The medium number of vacuum in a zone's medium word.
constexpr int32_t vacuum_medium = 1000;

// ---- Media of mat.dat -------------------------------------------------------------------

// elmix slots of element k of medium m: (1) nuclide id, (2) 10^27 atoms/cm3, (3) partial density
// g/cm3, (4) Z, (5) A in u, (6) density of the pure element g/cm3, (7) I in eV, (8) radiation
// length g/cm2. While the file is read slot 2 holds the NUCLID number and slot 3 is 0, or slot 2
// is 0 and slot 3 minus the weight fraction for the elements of an ICRU material.
struct medium_tables_block {
  farray<float, 8, max_medium_elements, max_media> elmix;
  farray<float, max_media> rhomed;       // g/cm3, nominal density per medium
  farray<int32_t, 2, max_media> nelemd;  // (1) always 0, (2) number of elements
  int32_t nummed;                        // media defined, 0..100
  int32_t nvoxoff;                       // CT tissue class t is medium nvoxoff + t
  int32_t medium_scratch;                // 1 when the file holds VOXMED
};
inline medium_tables_block medium_tables;

// Per medium: (1) sum x_k Z_k, (2) sum x_k A_k (x_k atom fractions), (3) I in eV, (4) radiation
// length in cm at rhomed.
inline farray<float, 4, max_media> medium_summary;

// Per medium: ICRU material id of the external stopping-power table to load, 0 for none.
inline farray<int32_t, max_media> icru_dedx;

// Per medium: -1 not given, 0 element, 1 gaseous compound, 2 condensed compound.
inline farray<int32_t, max_media> istate;

using medium_title_text = std::array<char, medium_title_length>;  // blank padded, no NUL
struct medium_titles_block {
  farray<medium_title_text, max_media> title;
};
inline medium_titles_block medium_titles;

// What the reader keeps per medium for the report and the molecule analysis.
struct media_reader_block {
  farray<int32_t, max_media> icru_id;                         // ICRU id of the medium, 0 none
  farray<double, max_medium_elements, max_media> nuclid_num;  // NUCLID numbers as given
};
inline media_reader_block media_reader;

// ---- Element and ICRU material data (read only) -----------------------------------------

// Indexed by nuclide id 1..110: 1..100 the elements H..Fm, 101 D, 102 T, 103 U-235, 104 He-3,
// 105 Li-6, 106 B-10, 107 Pu-240, 108..110 placeholders.
using element_symbol = std::array<char, 2>;  // right-aligned: " H"
struct element_table_block {
  farray<float, num_nuclides> znuc;    // atomic number
  farray<float, num_nuclides> atwei;   // u (mass number for the special nuclides)
  farray<float, num_nuclides> elrho;   // g/cm3, pure element in the condensed state
  farray<float, num_nuclides> elival;  // eV, mean excitation energy of the element
  farray<element_symbol, num_nuclides> symb;
};
extern const element_table_block element_table;

extern const farray<float, num_nuclides> elradl;  // g/cm2, radiation length
extern const farray<float, num_nuclides, 2>
    elivc;  // eV, I bound in (1) gas, (2) condensed compound

// ICRU compounds 98 + j, j = 1..180, packed element after element in increasing Z.
struct icru_tables_block {
  farray<int32_t, num_icru_compounds> icru_nel;
  farray<int32_t, num_icru_compounds> icru_offset;     // first position in icru_nucl, icru_frac
  farray<int32_t, icru_component_capacity> icru_nucl;  // atomic numbers
  farray<float, icru_component_capacity> icru_frac;    // weight fractions
  farray<float, num_icru_materials> icru_rrrho;        // g/cm3 of ids 1..278
  float graphite_rho;                                  // g/cm3 of id 906
  farray<int32_t, num_icru_gases> gas_list;            // ids taken as gaseous compounds
};
extern const icru_tables_block icru_tables;

// CT tissue classes: element atomic numbers, and per class the Hounsfield interval (1, 2) and
// the mass percentages of the twelve elements (3..14).
struct ct_tissue_table {
  int16_t ncol;    // 14
  int16_t nclass;  // 24
  farray<int16_t, num_ct_elements> elements;
  farray<float, 14, num_ct_classes> classes;
};
extern const ct_tissue_table ct_sch01;
extern const farray<float, num_ct_classes> ct_sch01r;  // g/cm3 per class

// ---- Particle kinds to table rows (read only) -------------------------------------------

struct particle_codes_block {
  farray<int32_t, num_particle_kinds> lpart;   // kind to cross-section slot, -1 none
  farray<int32_t, num_particle_slots> lslot;   // slot to kind
  farray<int32_t, num_particle_kinds> lpartz;  // kind to stopping-table row, -1 none
};
extern const particle_codes_block particle_codes;

// ---- Nuclear cross sections -------------------------------------------------------------

// crosec(point, column, nucleus, row): column 1 MeV, 2 total mb, 3 inelastic mb; the number of
// points of a pair is stored as a real in point 51 of column 1.
struct nuclear_xs_tables_block {
  farray<float, max_xs_points + 1, 3, num_xs_nuclei, num_xs_rows> crosec;
  farray<int32_t, num_xs_nuclei> invern;  // nuclide id of each tabulated nucleus
  farray<int32_t, num_nuclides> nrec;     // tabulated nucleus of an id, negative: interpolate
  farray<int32_t, 2, num_nuclides> pair;  // tabulated nuclei below and above an id
  farray<float, 50> cx;                   // energy dependence of the nucleus-nucleus formula
};
extern const nuclear_xs_tables_block nuclear_xs_tables;

// Scratch of the nucleus-nucleus formula, rewritten by every sigion call.
struct sigion_state_block {
  float mp;  // MeV, 930.63 Ap
  float mt;  // MeV, 930.63 At
  float cp;  // Ap^(1/3)
  float ct;  // At^(1/3)
  float q;   // MeV fm, 1.44 Zp Zt
  float rc;  // fm, Coulomb radius parameter
};
inline sigion_state_block sigion_state;

// Macroscopic total nuclear cross sections on the energy grid enet (MeV per nucleon).
struct macro_cross_sections_block {
  macro_cross_sections_block() {
    long j = 0;
    // Nodes are computed in double and rounded once, so that each is the float nearest to its
    // decimal value (0.7, not 0.4 + 0.3 summed in single precision).
    auto add = [&](double from, double to, double step) {
      for (int i = 0;; ++i) {
        const double e = from + i * step;
        if (e > to + 0.5 * step) break;
        enet(++j) = static_cast<float>(e);
      }
    };
    add(0.025, 0.1, 0.025);
    add(0.15, 0.3, 0.05);
    add(0.4, 1.0, 0.1);
    add(1.5, 3.0, 0.5);
    add(4.0, 10.0, 1.0);
    add(12.0, 20.0, 2.0);
    add(24.0, 40.0, 4.0);
    add(45.0, 90.0, 5.0);
    add(100.0, 300.0, 10.0);
    add(320.0, 600.0, 20.0);
    add(650.0, 1000.0, 50.0);
    add(1100.0, 2000.0, 100.0);
  }
  farray<float, num_enet> enet;
  farray<float, num_enet, num_particle_slots, max_media> sigmac;  // 1/cm at rhomed
};
inline macro_cross_sections_block macro_cross_sections;

// Nominal density of medium i (1 to max_media) in g/cm3, widened to double for the scoring.
inline double f_rhomed(const int32_t& i) { return static_cast<double>(medium_tables.rhomed(i)); }

// ---- Molecule analysis of hydrogenous media -------------------------------------------

// The counts are 64-bit: whole molecules rebuilt from weight fractions can need more atoms
// than 32 bits hold.
struct molecule_tables_block {
  farray<int64_t, max_medium_elements, max_media> natom;   // atoms of element k per molecule
  farray<int32_t, max_media> molkey;                       // position of hydrogen, 0 none
  farray<int64_t, max_medium_elements, max_media> natom2;  // H atoms bound to element k
  farray<double, max_media> molval;                        // sum natom2 / Z^2 over non-H
  farray<int64_t, max_media> molsum;                       // sum of Z over one molecule
};
inline molecule_tables_block molecule_tables;

}  // namespace kv
