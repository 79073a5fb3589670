// Process-wide blocks of one history: the particle tree, the per-kind stores, the track store.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long tree_real_words = 15;
constexpr long tree_int_words = 7;
constexpr long tree_capacity = 30000;
constexpr long store_real_words = 13;
constexpr long store_int_words = 7;
constexpr long neutron_store_capacity = 5000;
constexpr long photon_store_capacity = 1000;
constexpr long lepton_store_capacity = 100;  // each electron, positron and neutrino store
constexpr long tran_real_words = 5;
constexpr long tran_int_words = 6;
constexpr long tran_capacity = 20000;

// Particle rows: tree(1..3) position cm, (4..6) cos theta, sin phi, cos phi, (7) kinetic
// energy MeV (per nucleon for kinds 21..25), (8) weight, (9) zone, (14..15) A, Z of an ion;
// itree(1) JPART, (2) primary, (3) branch, (4) producer, (5) generation, (6) row state,
// (7) end state.
struct particle_tree_block {
  farray<float, tree_real_words, tree_capacity> tree;
  farray<int32_t, tree_int_words, tree_capacity> itree;
  int32_t tree_width;
  int32_t itree_width;
  int32_t tree_rows;
};
inline particle_tree_block particle_tree;
inline auto& tree = particle_tree.tree;
inline auto& itree = particle_tree.itree;

// One store of particles that the tree does not transport; row 1 is the history's header.
template <long Rows>
struct particle_store {
  farray<float, store_real_words, Rows> s;
  farray<int32_t, store_int_words, Rows> is;
  int32_t real_width;
  int32_t int_width;
  int32_t capacity;
};

inline particle_store<neutron_store_capacity> neutron_store;  // neutrons below 14.5 MeV
inline particle_store<photon_store_capacity> photon_store;
inline particle_store<lepton_store_capacity> electron_store;
inline particle_store<lepton_store_capacity> positron_store;
inline particle_store<lepton_store_capacity> nue_store;
inline particle_store<lepton_store_capacity> anue_store;
inline particle_store<lepton_store_capacity> numu_store;
inline particle_store<lepton_store_capacity> anumu_store;

inline auto& sourn = neutron_store.s;
inline auto& isourn = neutron_store.is;
inline auto& sourg = photon_store.s;
inline auto& isourg = photon_store.is;
inline auto& semin = electron_store.s;
inline auto& isemin = electron_store.is;
inline auto& sepls = positron_store.s;
inline auto& isepls = positron_store.is;
inline auto& snuel = nue_store.s;
inline auto& isnuel = nue_store.is;
inline auto& sanue = anue_store.s;
inline auto& isanue = anue_store.is;
inline auto& snumu = numu_store.s;
inline auto& isnumu = numu_store.is;
inline auto& sanum = anumu_store.s;
inline auto& isanum = anumu_store.is;

// Step records of the transported particles: tran(1) step length cm, (2..4) end position cm,
// (5) kinetic energy at the end MeV; itran(1..3) kind, primary, branch, (4..6) step, medium,
// zone.
struct track_store_block {
  farray<double, tran_real_words, tran_capacity> tran;
  farray<int32_t, tran_int_words, tran_capacity> itran;
  int32_t tran_width;
  int32_t itran_width;
  int32_t tran_rows;
};
inline track_store_block track_store;
inline auto& tran = track_store.tran;
inline auto& itran = track_store.itran;

// The particle being transported, with the layout of a tree row.
struct working_particle_block {
  farray<float, tree_real_words> wp;
  farray<int32_t, tree_int_words> iwp;
};
inline working_particle_block working_particle;

// Pointers and counts of the current history.
struct tree_control_block {
  int32_t ntree;   // history number
  int32_t ntake;   // row where the search for the next waiting particle starts
  int32_t line2;   // first free row (start row while a particle is transported)
  int32_t nbrmax;  // branch numbers handed out
  int32_t zero_word;
  int32_t nneutr;  // next free row of the neutron store
  int32_t ngamma;  // next free row of the photon store
  int32_t count_elastic;
  int32_t count_reaction;
  int32_t count_usercut;
  int32_t count_left;
  int32_t count_stopped;
  int32_t count_decay;
  int32_t nstran;  // next free row of the track store
  int32_t nemin;
  int32_t nepls;
  int32_t nnuel;
  int32_t nanue;
  int32_t nnumu;
  int32_t nanum;
};
inline tree_control_block tree_control;

constexpr long stepr_words = 9;
constexpr long stepr_records = 5000;

// Step records of the particle in the step loop; record 1 is the starting point.
struct step_records_block {
  farray<double, stepr_words, stepr_records> stepr;
  int32_t stepr_width;
  int32_t stepr_capacity;
};
inline step_records_block step_records;
inline auto& stepr = step_records.stepr;

// Runs history n: the primary and everything it produces.
void gentre(const int32_t& n);

}  // namespace kv
