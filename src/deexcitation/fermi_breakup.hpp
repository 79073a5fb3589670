// Fermi break-up of a light nucleus into tabulated fragment states.
#pragma once

#include <cstdint>

#include "deexcitation/kinematics.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr long fermi_states = 100;        // fragment-state table
constexpr long fermi_max_fragments = 20;  // fragments of one partition, mass numbers
constexpr long fermi_max_partitions = 2000;
constexpr long fermi_max_entries = 9000;  // fragment states of all partitions together
constexpr long fermi_max_products = 99;   // products after the decays
constexpr long dmass_max_z = 10;
constexpr long dmass_max_n = 11;

// Fragment states, ground-state mass excesses and phase-space constants.
struct fermi_tables_block {
  farray<int32_t, fermi_states> ian;  // mass number, 0 for an empty row
  farray<int32_t, fermi_states> izn;  // charge
  farray<int32_t, fermi_states> gsp;  // degeneracy 2J+1
  farray<float, fermi_states> estar;  // MeV, excitation energy of the state
  fixed_array<float, dim<0, dmass_max_z>, dim<0, dmass_max_n>> dmass;  // MeV, by (Z, N)
  farray<float, fermi_max_fragments> bn;                               // phase-space constants B(n)
  float b;                                                             // volume factor
  int32_t nstates;                                                     // filled rows (100 or 33)
};
inline fermi_tables_block fermi_tables;

// The partition being enumerated and the end flag of disnum.
struct fermi_partition_block {
  farray<int32_t, fermi_max_fragments> j;
  int32_t end;
};
inline fermi_partition_block fermi_partition;

// Counts of the last razval enumeration (partitions and fragment entries).
struct fermi_counts_block {
  int32_t partitions;
  int32_t entries;
};
inline fermi_counts_block fermi_counts;

// razval: Fermi break-up of (U GeV, A, Z, P GeV/c), products into sptu from column k.
void razval(float& u, float& a, float& z, vec3f& p, int32_t& k);
// helpra: fills fermi_tables from the data set of parlev(32).
void helpra();
// gmass: ground-state mass (GeV).
float gmass(const int32_t& ia, const int32_t& iz);
// disnum: next partition of (ia, iz) into n fragment states.
void disnum(const int32_t& ia, const int32_t& iz, const int32_t& n);
// bcul: Coulomb energy (GeV) of the current partition of n fragments.
float bcul(const int32_t& n);
// weight: statistical weight of the current partition.
float weight(const int32_t& ia, const int32_t& n, const float& e0, const float& ec);
// disimp: momenta p(1..n) of n particles of masses amk sharing kinetic energy tk.
void disimp(const int32_t& n, const float* amk, vec3f* p, const float& tk);
// rnksi: fraction of the kinetic energy kept by a subsystem of k particles.
float rnksi(const int32_t& k);

}  // namespace kv
