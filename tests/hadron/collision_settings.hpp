// Test fixture of the collision tests: the generator's hadron-nucleon settings in the
// centre-of-mass frame for each test, seeded with Seed, and everything restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "hadron/decays.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/reaction_choice.hpp"
#include "run/random.hpp"

namespace kvtest {

// Print unit 0 leaves the unit as it is.
template <int Seed, int PrintUnit = 0>
struct collision_settings : ::testing::Test {
  void SetUp() override {
    saved = kv::qgsm_settings;
    saved_flags = kv::qgsm_event_flags;
    saved_pairs_switch = kv::cascade_pair_tables.elastic_switch;
    saved_mode = kv::qgsm_run_mode.run_mode;
    kv::setcon();
    kv::setdky(0);
    kv::init_ran(Seed);
    kv::qgsm_settings.e_switch = static_cast<double>(4.4f);
    kv::qgsm_settings.cm_output = 1;
    if (PrintUnit != 0) kv::qgsm_settings.prunit = PrintUnit;
    kv::qgsm_run_mode.run_mode = 1;
    kv::qgsm_event_flags.mode_switch = 1;
    kv::qgsm_event_flags.event_abort = 0;
    kv::cascade_pair_tables.elastic_switch = 1;
  }
  void TearDown() override {
    kv::qgsm_settings = saved;
    kv::qgsm_event_flags = saved_flags;
    kv::cascade_pair_tables.elastic_switch = saved_pairs_switch;
    kv::qgsm_run_mode.run_mode = saved_mode;
    kv::cascade_nuclei.qgsm_switch = 0;
    kv::annihilation_mode.ianmode = 0;
    kv::pptcl_block.nptcl = 0;
    kv::rndmd_script.count = 0;
  }
  kv::qgsm_settings_block saved;
  kv::qgsm_event_flags_block saved_flags;
  int32_t saved_pairs_switch = 0;
  int32_t saved_mode = 0;
};

}  // namespace kvtest
