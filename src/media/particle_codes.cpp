// Particle kinds to the rows of the cross-section and stopping-power tables.
#include "media/media_tables.hpp"

namespace kv {

namespace {

particle_codes_block make_particle_codes() {
  particle_codes_block p;
  constexpr int32_t lpart[num_particle_kinds] = {1,  2,  3,  4,  -1, 5,  6,  7,  8,  9,  10, -1, -1,
                                                 -1, -1, -1, -1, -1, -1, -1, 11, 12, 13, 14, 15};
  constexpr int32_t lslot[num_particle_slots] = {1,  2,  3,  4,  6,  7,  8, 9,
                                                 10, 11, 21, 22, 23, 24, 25};
  for (long j = 1; j <= num_particle_kinds; ++j) {
    p.lpart(j) = lpart[j - 1];
    p.lpartz(j) = -1;
  }
  for (long j = 1; j <= num_particle_slots; ++j) p.lslot(j) = lslot[j - 1];
  constexpr int32_t kinds_with_stopping[] = {2, 3, 4, 7, 8, 9, 15, 16, 21, 22, 23, 24, 25};
  int32_t row = 0;
  for (int32_t k : kinds_with_stopping) p.lpartz(k) = ++row;
  return p;
}

}  // namespace

const particle_codes_block particle_codes = make_particle_codes();

}  // namespace kv
