// Macroscopic nuclear cross sections per medium on the energy grid, and their lookup.
#include <cstdio>
#include <string>

#include "media/cross_sections.hpp"
#include "media/log_format.hpp"
#include "media/media_setup.hpp"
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

namespace {

// Energy per nucleon to whole-particle kinetic energy of the light nuclei.
float nucleons(int32_t jpart) {
  switch (jpart) {
    case 21:
      return 2.0f;
    case 22:
    case 23:
      return 3.0f;
    case 24:
      return 4.0f;
    default:
      return 1.0f;
  }
}

// Sums concentration x cross section over the elements of medium m for one particle kind.
void sum_medium(int32_t jpart, float t, int32_t m, float& total, float& inelastic) {
  total = 0.0f;
  inelastic = 0.0f;
  const auto& mt = medium_tables;
  for (int32_t k = 1; k <= mt.nelemd(2, m); ++k) {
    int32_t id = static_cast<int32_t>(mt.elmix(1, k, m));
    float tt = t, st = 0, si = 0;
    microd(jpart, tt, id, st, si);
    total += mt.elmix(2, k, m) * st;
    inelastic += mt.elmix(2, k, m) * si;
  }
}

// Inelastic macroscopic cross sections of the heavy ion, for the printout only.
farray<float, num_enet, max_media> heavy_ion_inelastic;

void print_heavy_ion_table(const char* heading, bool list_directed,
                           const farray<float, num_enet, max_media>* inelastic) {
  namespace f = media_fmt;
  const auto& x = macro_cross_sections;
  const int32_t zi = static_cast<int32_t>(projectile_az.zproj);
  const int32_t zsym = zi >= 1 && zi <= num_nuclides ? zi : 1;
  const auto& sym = element_table.symb(zsym);
  kv_log("");
  kv_log(std::string(10, ' ') + heading + std::string(sym.data(), 2) + "(" + f::i(zi, 3) + "," +
         f::f(projectile_az.aproj, 5, 1) + ") in Media Nos:");
  std::string head = "  E(MeV/A)";
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) head += f::i(m, 9);
  kv_log(head);
  for (long j = 1; j <= num_enet; ++j) {
    std::string line;
    if (list_directed) {
      line = f::list(x.enet(j));
      for (int32_t m = 1; m <= medium_tables.nummed; ++m) line += f::list(x.sigmac(j, 15, m));
    } else {
      line = f::e(x.enet(j), 10, 3);
      for (int32_t m = 1; m <= medium_tables.nummed; ++m)
        line += " " + f::e((*inelastic)(j, m), 9, 3);
    }
    kv_log(line);
  }
}

}  // namespace

void calmac(int32_t& print) {
  auto& x = macro_cross_sections;
  for (int32_t jpart = 1; jpart <= 24; ++jpart) {
    const int32_t r = particle_codes.lpart(jpart);
    if (r < 0) continue;
    for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
      for (long j = 1; j <= num_enet; ++j) {
        float inelastic = 0;
        sum_medium(jpart, x.enet(j) * nucleons(jpart), m, x.sigmac(j, r, m), inelastic);
      }
    }
  }
  if (print <= 0) return;
  namespace f = media_fmt;
  kv_log("");
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    kv_log("     MACROSCOPICAL CROSS SECTIONS (1/CM) FOR MEDIUM NO." + f::i(m, 2));
    kv_log("  E(MEV/A)  NEUTRON   PROTON      PI-      PI+  DEUTRON   TRITON      He3      He4");
    for (long j = 1; j <= num_enet; ++j) {
      std::string line = f::e(x.enet(j), 10, 3);
      for (int32_t r : {1, 2, 3, 4, 11, 12, 13, 14}) line += " " + f::e(x.sigmac(j, r, m), 9, 3);
      kv_log(line);
    }
  }
}

void calmhi(int32_t& print) {
  auto& x = macro_cross_sections;
  const float a = projectile_az.aproj;
  for (int32_t m = 1; m <= medium_tables.nummed; ++m)
    for (long j = 1; j <= num_enet; ++j)
      sum_medium(25, x.enet(j) * a, m, x.sigmac(j, 15, m), heavy_ion_inelastic(j, m));
  if (print < 1) return;
  print_heavy_ion_table("Total Macroscopic cross section (1/cm) for Nucleus ", true, nullptr);
  print_heavy_ion_table("Macroscopic inelasctic cross section (1/cm) for Nucleus ", false,
                        &heavy_ion_inelastic);
  print_heavy_ion_table("Inelasctic Macroscopic cross section (1/cm) for Nucleus ", false,
                        &heavy_ion_inelastic);
}

}  // namespace kv
