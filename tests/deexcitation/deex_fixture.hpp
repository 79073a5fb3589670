// Common set-up of the de-excitation tests: default parameters, cleared lists, a fixed seed.
#pragma once

#include <gtest/gtest.h>

#include "deexcitation/deex_blocks.hpp"
#include "run/level_parameters.hpp"
#include "run/random.hpp"
#include "transport/generator_parameters.hpp"

namespace kvtest {

inline void reset_deex(int seed) {
  kv::inlevr();
  kv::copy_deex_settings();
  kv::sptu_list.sptu.fill(0.0f);
  kv::fission_record.word.fill(0.0f);
  kv::deex_failure = {};
  kv::init_ran(seed);
}

// A generator state whose next grn() is exactly 1.0: the ball rests on an all-ones word.
inline void next_draw_is_one() {
  kv::ranshi_save_area area{};
  for (int i = 0; i < kv::ranshi_table_words; ++i) area[i] = 0x9e3779b9u * (i + 1);
  area[0] = 0xffffffffu;
  area[512] = 1;  // ball index
  area[513] = 0;  // carried word
  kv::ranin(area);
}

}  // namespace kvtest
