// Macroscopic nuclear cross sections per medium on the energy grid, and their lookup.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/cross_sections.hpp"
#include "media/ion_table_cache.hpp"
#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "media/particle_codes.hpp"
#include "media/stopping_power.hpp"
#include "recio/formatted_write.hpp"
#include "recio/list_directed.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"

namespace kv {

// Bisection for neighbouring nodes with table[lo] < x <= table[hi], counted from 1. The table must
// ascend and n must be at least 2, or the loop does not end. In 1, 2, 5, 10 the value 5 gives lo=2
// and hi=3. A value beyond either end gives the first or last pair.
void search(const float& x, const float* table, const int32_t& n, int32_t& lo, int32_t& hi) {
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

void macros(const int32_t& jpart, const float& t, const int32_t& m, float& sigma) {
  const int32_t r = cross_section_row(jpart);
  if (r < 0) {
    const std::string text = recio::format("(' MACROS DIAGNOSTIC: INVALID JPART=',I2)", jpart);
    std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s", text.c_str());
    kv_err(message_text.msgbuf, ex::software);
  }
  // The grid is in energy per nucleon while t is the energy of the whole particle, so an alpha of
  // 400 is looked up at 100.
  float e = t;
  if (jpart == kind_deuteron)
    e = t / 2.0f;
  else if (jpart == kind_triton || jpart == kind_helium3)
    e = t / 3.0f;
  else if (jpart == kind_alpha)
    e = t / 4.0f;
  else if (jpart == kind_heavy_ion)
    e = t / projectile_az.aproj;
  const auto& enet = macro_cross_sections.enet;
  const auto& sig = macro_cross_sections.sigmac;
  // Below the first node the cross section falls linearly to 0 at zero energy: half of enet(1)
  // gives half of the first value.
  if (e <= enet(1)) {
    sigma = e / enet(1) * sig(1, r, m);
    return;
  }
  int32_t lo = 0, hi = 0;
  search(e, enet.data(), int32_t(num_enet), lo, hi);
  // Linear between the two nodes. Above the last node search returns the final pair, so the last
  // interval is extended in a straight line.
  sigma = sig(lo, r, m) + (e - enet(lo)) * (sig(hi, r, m) - sig(lo, r, m)) / (enet(hi) - enet(lo));
}

namespace {

// Sums concentration x cross section over the elements of medium m for one particle kind.
void sum_medium(int32_t jpart, float t, int32_t m, float& total, float& inelastic) {
  // The results are references, in calmac and calmhi straight into the tables, so they are cleared
  // before summing to drop the values of an earlier call.
  total = 0.0f;
  inelastic = 0.0f;
  const auto& mt = medium_tables;
  for (int32_t k = 1; k <= mt.nelemd(2, m); ++k) {
    const int32_t id = static_cast<int32_t>(mt.elmix(1, k, m));
    float st = 0, si = 0;
    microd(jpart, t, id, st, si);
    total += mt.elmix(2, k, m) * st;
    inelastic += mt.elmix(2, k, m) * si;
  }
}

// Inelastic macroscopic cross sections of the heavy ion, for the printout only.
farray<float, num_enet, max_media> heavy_ion_inelastic;

// With list_directed set the totals of slot 15 are printed and inelastic may be null; otherwise it
// must point to a table.
void print_heavy_ion_table(const char* format_text, bool list_directed,
                           const farray<float, num_enet, max_media>* inelastic) {
  const auto& x = macro_cross_sections;
  const int32_t zi = static_cast<int32_t>(projectile_az.zproj);
  // A charge outside the element table borrows symbol 1 to keep the lookup in range, while the
  // heading still prints the real charge.
  const int32_t zsym = zi >= 1 && zi <= num_nuclides ? zi : 1;
  const auto& sym = element_table.symb(zsym);
  const int32_t nummed = medium_tables.nummed;
  kv_log("");
  kv_log(recio::format(format_text, std::string_view(sym.data(), 2), zi, projectile_az.aproj));
  std::vector<int32_t> numbers;
  for (int32_t m = 1; m <= nummed; ++m) numbers.push_back(m);
  kv_log(recio::format("('  E(MeV/A)',1000I9)", numbers));
  std::vector<float> row(nummed);
  for (long j = 1; j <= num_enet; ++j) {
    for (int32_t m = 1; m <= nummed; ++m)
      row[m - 1] = list_directed ? x.sigmac(j, 15, m) : (*inelastic)(j, m);
    if (list_directed)
      kv_log(recio::list_write(x.enet(j), row));
    else
      kv_log(recio::format("(E10.3,1000(XE9.3))", x.enet(j), row));
  }
}

}  // namespace

void calmac(const int32_t& print) {
  auto& x = macro_cross_sections;
  for (int32_t jpart = kind_neutron; jpart <= kind_alpha; ++jpart) {
    const int32_t r = particle_codes.lpart(jpart);
    // A negative entry marks a particle kind without a row of its own.
    if (r < 0) continue;
    for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
      for (long j = 1; j <= num_enet; ++j) {
        float inelastic = 0;
        // Multiplying by the nucleon count turns the grid energy into that of the whole particle,
        // the reverse of the division in macros. The inelastic part is not kept here.
        sum_medium(jpart, x.enet(j) * static_cast<float>(nucleon_count(jpart)), m,
                   x.sigmac(j, r, m), inelastic);
      }
    }
  }
  if (print <= 0) return;
  kv_log("");
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    kv_log(recio::format("(5X,'MACROSCOPICAL CROSS SECTIONS (1/CM)',' FOR MEDIUM NO.',I2)", m));
    kv_log(
        recio::format("('  E(MEV/A)  NEUTRON   PROTON      PI-      PI+',"
                      "'  DEUTRON   TRITON      He3      He4')"));
    for (long j = 1; j <= num_enet; ++j) {
      float v[8];
      int n = 0;
      // The order follows the column headings: rows 1 to 4, then 11 to 14 for deuteron to He4.
      for (int32_t r : {1, 2, 3, 4, 11, 12, 13, 14}) v[n++] = x.sigmac(j, r, m);
      kv_log(recio::format("(E10.3,8(XE9.3))", x.enet(j), std::span<const float>(v, 8)));
    }
  }
}

void calmhi(const int32_t& print) {
  // Slot 15 is about to be overwritten, so the cache must no longer take the live tables for those
  // of its loaded ion. Without this, set_up_ion_tables could return early with the cross sections
  // of another ion in place.
  forget_loaded_ion();
  auto& x = macro_cross_sections;
  const float a = projectile_az.aproj;
  for (int32_t m = 1; m <= medium_tables.nummed; ++m)
    for (long j = 1; j <= num_enet; ++j)
      sum_medium(kind_heavy_ion, x.enet(j) * a, m, x.sigmac(j, 15, m), heavy_ion_inelastic(j, m));
  if (print < 1) return;
  print_heavy_ion_table(
      "(10X,'Total Macroscopic cross section (1/cm) for Nucleus ',A2,'(',I3,',',F5.1,"
      "') in Media Nos:')",
      true, nullptr);
  print_heavy_ion_table(
      "(10X,'Macroscopic inelasctic cross section (1/cm) for Nucleus ',A2,'(',I3,',',F5.1,"
      "') in Media Nos:')",
      false, &heavy_ion_inelastic);
  print_heavy_ion_table(
      "(10X,'Inelasctic Macroscopic cross section (1/cm) for Nucleus ',A2,'(',I3,',',F5.1,"
      "') in Media Nos:')",
      false, &heavy_ion_inelastic);
}

}  // namespace kv
