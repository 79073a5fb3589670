/*
 * Checks what three set-up routines store in the transport's shared blocks: array dimensions,
 * default generator parameters and cut-off energies per particle kind. Each test calls its routine
 * first and then compares the globals with literal values, so a deliberate change of a capacity or
 * default has to be repeated here.
 */
#include "transport/capacities.hpp"

#include <gtest/gtest.h>

#include "transport/cutoffs.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/particle_tree.hpp"

namespace {

TEST(Capacities, DimarStoresEveryDimensionWord) {
  kv::dimar();
  struct row {
    const char* what;
    int32_t got, want;
  } rows[] = {
      {"tree width", kv::particle_tree.tree_width, 15},
      {"itree width", kv::particle_tree.itree_width, 7},
      {"tree rows", kv::particle_tree.tree_rows, 30000},
      {"neutron store", kv::neutron_store.capacity, 5000},
      {"neutron store width", kv::neutron_store.real_width, 13},
      {"photon store", kv::photon_store.capacity, 1000},
      {"electron store", kv::electron_store.capacity, 100},
      {"muon antineutrino store", kv::anumu_store.capacity, 100},
      {"muon antineutrino int width", kv::anumu_store.int_width, 7},
      {"track width", kv::track_store.tran_width, 5},
      {"track int width", kv::track_store.itran_width, 6},
      {"track rows", kv::track_store.tran_rows, 20000},
      {"step record words", kv::step_records.stepr_width, 9},
      {"step records", kv::step_records.stepr_capacity, 5000},
      {"nspt1", kv::secondary_particle_table.nspt1, 6},
      {"nspt2", kv::secondary_particle_table.nspt2, 400},
      {"nsnu1", kv::secondary_particle_table.nsnu1, 10},
      {"nsnu2", kv::secondary_particle_table.nsnu2, 51},
      {"cut-off kinds", kv::transport_cutoffs.ncutoff, 25},
  };
  // EXPECT rather than ASSERT lets the loop go on, so one run lists each mismatch by its label.
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  // The dimension words bound the arrays they describe.
  EXPECT_EQ(kv::particle_tree.tree.size(), 15u * 30000u);
  EXPECT_EQ(kv::secondary_particle_table.spt.size(), 6u * 400u);
  EXPECT_EQ(kv::secondary_particle_table.snu.size(), 10u * 51u);
}

TEST(GeneratorParameters, DefaultsInBothBlocks) {
  // No row expects -7, so a listed entry that inlevr leaves unwritten shows up, even where the
  // expected value is 0.
  kv::level_parameters.parlev.fill(-7.0f);
  kv::inlevr();
  struct row {
    int index;
    float value;
  } rows[] = {{1, 0.01f},  {2, 25.0f}, {4, 999.9990234375f}, {10, 2.704f}, {21, 2.48f},
              {22, 1.0f},  {23, 0.0f}, {24, 3.0f},           {31, 0.002f}, {32, 2.0f},
              {34, 18.0f}, {35, 0.0f}, {38, 0.0f},           {39, 1.0f},   {40, 1.0f}};
  // The comparison is exact in single precision, which is why row 4 spells out 999.9990234375, the
  // float nearest to 999.999.
  for (const auto& r : rows) {
    EXPECT_EQ(kv::level_parameters.parlev(r.index), r.value) << r.index;
    EXPECT_EQ(kv::level_defaults.dflt(r.index), r.value) << r.index;
  }
}

TEST(Cutoffs, ChargedKindsAt25keVOthersZero) {
  kv::cutoff();
  for (int k = 1; k <= 25; ++k) {
    // Kinds 1, 5, 6, 12 to 14 and 17 to 20 fall through to 0; the other 15 expect 0.025, which is
    // 25 keV in MeV.
    const bool charged = (k >= 2 && k <= 4) || (k >= 7 && k <= 11) || k == 15 || k == 16 || k >= 21;
    EXPECT_EQ(kv::transport_cutoffs.tdflt(k), charged ? 0.025f : 0.0f) << k;
    EXPECT_EQ(kv::transport_cutoffs.tminus(k), kv::transport_cutoffs.tdflt(k)) << k;
  }
}

}  // namespace
