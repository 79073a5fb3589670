// Whole histories with nuclear interactions in a water phantom, with a reaction generator that
// leaves only the target nucleus.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "media/media_tables.hpp"
#include "media/range_tables.hpp"
#include "media/table_lookups.hpp"
#include "phantom_run.hpp"
#include "support/test_support.hpp"
#include "target_only_generator.hpp"
#include "transport/cutoffs.hpp"
#include "transport/particle_tree.hpp"
#include "transport/tree/history.hpp"

namespace {

using kvtest::in_child;

double pulls(long hits, long n, double p) {
  return std::fabs(double(hits) / double(n) - p) / std::sqrt(p * (1.0 - p) / double(n));
}

// 200 MeV protons stopping in water without straggling and scattering: the primary (tree rows
// 2 and 3) reaches a nuclear interaction with the probability 1 - exp(-(O(T0) - O(Tcut))) of
// the optical-depth table O, and before the depth z with 1 - exp(-(O(T0) - O(T(z)))), T(z) the
// energy at the residual range R(T0) - z. The tree header counts the interactions.
TEST(NuclearRuns, ProtonsInWaterReachInteractionsAsTheOpticalDepthPredicts) {
  const std::string out = in_child([] {
    phantom::set_up(phantom::pencil_beam("JPART0 2\n", 200.0, 0, 0, 1));
    nuclear_test::use_target_only_events();
    const int32_t row = kv::particle_codes.lpartz(2);
    const int32_t n = kv::ranmac.ntr;
    const double* grid = &kv::ranmac.tr(1);
    const double* rcol = &kv::ranmac.ranmac(1, row, 1);
    const double* ocol = &kv::ranmac.optmac(1, row, 1);
    const double tcut = std::fmax(kv::transport_cutoffs.tminus(2), kv::transport_cutoffs.tdflt(2));
    const double t0 = 200.0;
    const double r0 = kv::fquint(t0, grid, rcol, n);
    const double half = 0.5 * r0;
    const double rhalf = r0 - half;
    const double t_half = kv::fquint(rhalf, rcol, grid, n);
    const double o0 = kv::fquint(t0, grid, ocol, n);
    const double p_all = 1.0 - std::exp(-(o0 - kv::fquint(tcut, grid, ocol, n)));
    const double p_half = 1.0 - std::exp(-(o0 - kv::fquint(t_half, grid, ocol, n)));
    const long histories = 3000;
    long interacted = 0, before_half = 0, counted = 0, elastic = 0;
    for (int32_t h = 1; h <= histories; ++h) {
      kv::gentre(h);
      const int32_t state = kv::itree(7, 3);
      if (state == 1 || state == 2) {
        ++interacted;
        before_half += kv::tree(3, 3) < half;
        elastic += state == 1;
      }
      counted += kv::tree(1, 1) + kv::tree(2, 1) > 0.0f;
    }
    std::string r;
    if (kv::history_restarts.total != 0) r += " restarts";
    if (counted < interacted) r += " header";
    if (elastic == 0 || elastic == interacted) r += " no elastic share";
    if (pulls(interacted, histories, p_all) > 3.0)
      r += " fraction " + std::to_string(double(interacted) / histories) + " expected " +
           std::to_string(p_all);
    if (pulls(before_half, histories, p_half) > 3.0)
      r += " first half " + std::to_string(double(before_half) / histories) + " expected " +
           std::to_string(p_half);
    // Order of magnitude: about a quarter of 200 MeV protons undergo a non-elastic interaction
    // before stopping in water; with the elastic collisions that the total cross sections add,
    // the share of interactions is larger, but below two thirds.
    if (p_all < 0.2 || p_all > 0.67) r += " prediction " + std::to_string(p_all);
    return r.empty() ? std::string("ok") : r;
  });
  EXPECT_EQ(out, "ok");
}

// Negative pions stopping in water are captured without restarting histories: on oxygen a
// reaction, on hydrogen (atoms times Z: 2 / 10) a decay at rest followed by the muon's decay.
TEST(NuclearRuns, StoppingNegativePionsAreCapturedWithoutRestarts) {
  const std::string out = in_child([] {
    phantom::set_up(phantom::pencil_beam("JPART0 3\n", 50.0, 0, 0, 0));
    nuclear_test::use_target_only_events();
    const long histories = 1000;
    long on_h = 0;
    for (int32_t h = 1; h <= histories; ++h) {
      kv::gentre(h);
      const bool decayed = kv::tree(6, 1) > 0.0f, reacted = kv::tree(2, 1) > 0.0f;
      if (decayed == reacted) return std::string("history ") + std::to_string(h);
      on_h += decayed;
    }
    std::string r;
    if (kv::history_restarts.total != 0) r += " restarts";
    if (pulls(on_h, histories, 0.2) > 3.0) r += " on hydrogen " + std::to_string(on_h);
    return r.empty() ? std::string("ok") : r;
  });
  EXPECT_EQ(out, "ok");
}

}  // namespace
