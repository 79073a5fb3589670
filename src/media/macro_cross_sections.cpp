// Macroscopic nuclear cross sections per medium on the energy grid, and their lookup.
#include <cstdio>

#include "media/cross_sections.hpp"
#include "media/media_tables.hpp"
#include "run/messages.hpp"
#include "transport/beam_parameters.hpp"

namespace kv {

macro_cross_sections_block::macro_cross_sections_block() {
  long j = 0;
  auto add = [&](float from, float to, float step) {
    for (int i = 0;; ++i) {
      float e = from + static_cast<float>(i) * step;
      if (e > to + 0.5f * step) break;
      enet(++j) = e;
    }
  };
  add(0.025f, 0.1f, 0.025f);
  add(0.15f, 0.3f, 0.05f);
  add(0.4f, 1.0f, 0.1f);
  add(1.5f, 3.0f, 0.5f);
  add(4.0f, 10.0f, 1.0f);
  add(12.0f, 20.0f, 2.0f);
  add(24.0f, 40.0f, 4.0f);
  add(45.0f, 90.0f, 5.0f);
  add(100.0f, 300.0f, 10.0f);
  add(320.0f, 600.0f, 20.0f);
  add(650.0f, 1000.0f, 50.0f);
  add(1100.0f, 2000.0f, 100.0f);
}

macro_cross_sections_block macro_cross_sections;

void search(float& x, const float* table, int32_t& n, int32_t& lo, int32_t& hi) {
  lo = 1;
  hi = n;
  do {
    const int32_t mid = (lo + hi) / 2;
    if (table[mid - 1] >= x)
      hi = mid;
    else
      lo = mid;
  } while (hi != lo + 1);
}

void macros(int32_t& jpart, float& t, int32_t& m, float& sigma) {
  const int32_t r = (jpart >= 1 && jpart <= num_particle_kinds) ? particle_codes.lpart(jpart) : -1;
  if (r < 0) {
    std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf,
                  " MACROS DIAGNOSTIC: INVALID JPART=%2d", jpart);
    kv_err(message_text.msgbuf, ex::software);
  }
  float e = t;
  if (jpart == 21)
    e = t / 2.0f;
  else if (jpart == 22 || jpart == 23)
    e = t / 3.0f;
  else if (jpart == 24)
    e = t / 4.0f;
  else if (jpart == 25)
    e = t / projectile_az.aproj;
  const auto& enet = macro_cross_sections.enet;
  const auto& sig = macro_cross_sections.sigmac;
  if (e <= enet(1)) {
    sigma = e / enet(1) * sig(1, r, m);
    return;
  }
  int32_t n = num_enet, lo = 0, hi = 0;
  search(e, enet.data(), n, lo, hi);
  sigma = sig(lo, r, m) + (e - enet(lo)) * (sig(hi, r, m) - sig(lo, r, m)) / (enet(hi) - enet(lo));
}

}  // namespace kv
