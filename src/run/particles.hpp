// Particle and isotope database: the table of particle kinds (JPART 0..25), the isotope table,
// the particle record and its builders, and the kinematic conversions of the beam model.
//
// Kinds outside 0..25 are undefined: charge, nucleon number and id 0x8000, PDG code 100,
// masses -1. Kind 25 is a heavy ion whose Z and A come from the caller. Missing isotopes give
// the index 0xffff and A as their mass. Nothing here ends the run.
#pragma once

#include <cstdint>

#include "run/constants.hpp"
#include "run/isotope_masses.hpp"
#include "run/particle_kinds.hpp"

namespace kv {

constexpr int max_jpart = kind_heavy_ion;
constexpr std::int32_t no_kind = kind_undefined;  // mark of an undefined kind, Z, A or id
constexpr unsigned no_isotope = 0xffff;           // index of an isotope not in the table
constexpr int isotope_records = 3353;             // Z = 0 (the free neutron) to 118
constexpr int isotope_index_entries = 120;        // Z = 0 to 119; Z = 119 has no records
constexpr unsigned isotope_max_z = 119;

// One isotope: the table is grouped by Z and, within an element, by A in steps of 1.
struct isotope_record {
  double mass;       // u, atomic mass
  double abundance;  // natural abundance (mole fraction), 0 for isotopes not found in nature
  std::int32_t z;
  std::int32_t a;
  char symbol[8];  // NUL-padded element symbol ("D" and "T" for H-2 and H-3)
};

// Generated from the NIST isotope compositions (src/run/data/isotopes.cpp).
extern const isotope_record isotope_table[isotope_records];
extern const int isotope_default_index[isotope_index_entries];  // most abundant, else lightest
extern const int isotope_first_index[isotope_index_entries];
extern const int isotope_count[isotope_index_entries];

// The record returned when an isotope is not found.
constexpr isotope_record isotope_not_found = {-1.0, -1.0, 65535, 65535, "NIL"};

// One particle identity (the beam workspace owns one).
struct particle_record {
  double amass;   // MeV/c^2, mass
  double amu;     // u, mass
  double weight;  // statistical weight
  std::int32_t id;
  std::int32_t z;
  std::int32_t a;
  std::int32_t generation;
  std::int32_t nprim;  // number of the primary
  std::int32_t pdg;
  std::int32_t jpart;
};

// Kind table columns; kind 25 returns the given Z or A.
std::int32_t kv_particle_id(int jpart);
std::int32_t kv_particle_z(int jpart, int z);
std::int32_t kv_particle_a(int jpart, int a);
// PDG code; for kind 25: 1000000000 + 10000 Z + 10 A for A above 2, the nucleon codes for A = 1
// and Z = -1, 0, 1 (100 for another Z), 1000000000 for A = 2 or A below 1.
std::int32_t kv_particle_pdg(int jpart, int z, int a);
// The kind of (Z, A): 2, 21, 22 for hydrogen A = 1..3, 23, 24 for helium A = 3, 4, 25 for
// Z >= 3 with A > 0, 1 for (0, 1), 7 for (-1, 1), else 0x8000.
std::int32_t kv_particle_jpart(int z, int a);
// Mass in u of the bare particle or nucleus (kind 25: the isotope's atomic mass less Z electron
// masses, or A when not in the table); -1 for no kind.
double kv_particle_mass_u(int jpart, int z, int a);
// Mass in MeV (the mass in u times amu_mev); -1 for no kind.
double kv_particle_mass_mev(int jpart, int z, int a);

// Isotopes. The index warns for Z above 119 and for Z = 0 with A other than 1, and reports
// other missing isotopes as a debug message.
unsigned kv_isotope_index(unsigned z, unsigned a);
double kv_isotope_abundance(unsigned z, unsigned a);  // -1 when not found
isotope_record kv_isotope_record(unsigned z, unsigned a);
isotope_record kv_isotope_default(unsigned z);

// Fills the record for a kind (Z and A used for kind 25); generation and primary number 0,
// weight 1. Returns 1.
int kv_particle_init(int jpart, int z, int a, particle_record& p);
// The same for the kind of (Z, A), keeping the given Z and A; returns 0x8000 and leaves the
// record unchanged when (Z, A) is no kind, else 1.
int kv_particle_init_za(int z, int a, particle_record& p);
void kv_particle_print(const particle_record& p);

// Kinematics with m = the record's amass and A its nucleon number (32768 for no kind).
double kv_kinetic_from_momentum(const particle_record& p, double momentum);
double kv_momentum_from_kinetic(const particle_record& p, double kinetic);
double kv_energy_per_nucleon(const particle_record& p, double energy);  // E / A for A above 0
double kv_energy_total(const particle_record& p, double energy);        // E x A for A above 0

// Entry points of the physics core, arguments by reference; the same results as above.
std::int32_t kv_particle_a_f(const int& jpart, const int& a);
double kv_particle_mass_mev_f(const int& jpart, const int& z, const int& a);
double kv_particle_mass_u_f(const int& jpart, const int& z, const int& a);
double kv_isotope_mass_u_f(const int& z, const int& a);
double kv_isotope_mass_mev_f(const int& z, const int& a);
std::int32_t kv_particle_jpart_f(const int& z, const int& a);

}  // namespace kv
