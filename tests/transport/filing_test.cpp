// Filing of an event's products into the tree and the stores, the take order of the tree and
// the summary that closes a history.
#include "transport/tree/filing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/capacities.hpp"
#include "transport/end_states.hpp"
#include "transport/particle_tree.hpp"
#include "transport/tree/history.hpp"

namespace {

auto& spt = kv::secondary_particle_table.spt;
auto& snu = kv::secondary_particle_table.snu;

// An empty history with one particle that ended at row 3 (start row 2) in state e, at
// (1, 2, 3) in zone 2 with weight 0.5 and generation 4.
void one_event(int32_t e) {
  kv::dimar();
  kv::clear();
  kv::establ();
  kv::tree_control.line2 = 2;
  const int32_t s = 3;
  kv::tree(1, s) = 1.0f, kv::tree(2, s) = 2.0f, kv::tree(3, s) = 3.0f;
  kv::tree(8, s) = 0.5f;
  kv::tree(9, s) = 2.0f;
  kv::itree(1, s) = 2;
  kv::itree(2, s) = 9;
  kv::itree(3, s) = 1;
  kv::itree(5, s) = 4;
  kv::itree(6, s) = 1;
  kv::itree(7, s) = e;
  spt.fill(0.0f);
  snu.fill(0.0f);
}

void product(int i, int32_t jpart, float t) {
  spt(1, i) = 1.0f, spt(2, i) = 0.0f, spt(3, i) = 1.0f;
  spt(4, i) = t;
  spt(5, i) = float(jpart);
  spt(6, i) = 1.0f;
}

// A nucleus column: A, Z, momentum along z (MeV/c) for a kinetic energy of t per nucleon.
void nucleus(int j, float a, float z, float t) {
  snu(1, j) = a, snu(2, j) = z;
  snu(4, j) = 1.0f;
  // The nucleus's own mass, the one its ion is transported with (A neutrons when neutral).
  const int ia = static_cast<int>(a), iz = static_cast<int>(z);
  const double m = iz == 0 ? ia * kv::kv_particle_mass_mev(1, 0, 0)
                           : kv::kv_particle_mass_mev(kv::kind_heavy_ion, iz, ia);
  const double e = t * a + m;
  snu(7, j) = float(std::sqrt(e * e - m * m));
}

TEST(Filing, DecayProductsFollowTheEventRowsAndAdvanceLine2) {
  one_event(6);
  product(1, 15, 4.375f);  // mu- to the tree
  product(2, 20, 30.6f);   // antineutrino to its store
  product(3, 21, 100.0f);  // deuteron to the tree, energy per nucleon
  int32_t failed = -1;
  kv::send(failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(kv::tree_control.line2, 2 + 2 + 2);  // two tree products at rows 4 and 5
  EXPECT_EQ(kv::itree(1, 4), 15);
  EXPECT_EQ(kv::itree(1, 5), 21);
  EXPECT_FLOAT_EQ(kv::tree(7, 5), 50.0f);
  EXPECT_FLOAT_EQ(kv::tree(8, 4), 0.5f);  // weight of the event's particle
  EXPECT_EQ(kv::itree(5, 4), 5);          // a decay product is one generation further
  EXPECT_EQ(kv::itree(6, 4), -1);
  EXPECT_EQ(kv::tree_control.nanum, 3);
  EXPECT_EQ(kv::isanum(1, 2), 20);
  EXPECT_FLOAT_EQ(kv::sanum(3, 2), 3.0f);
}

// Neutrons go to their store below 14.5 MeV (single precision); faster ones to the tree with
// NEUTRFAST on and nowhere with it off.
TEST(Filing, NeutronsByEnergyAndTheFastNeutronSwitch) {
  struct neutron_case {
    float t;
    int32_t neutrfast;
    int32_t tree_rows, stored;
  };
  const neutron_case cases[] = {
      {14.4999f, 1, 0, 1}, {14.5f, 1, 1, 0}, {14.5f, 0, 0, 0}, {100.0f, 0, 0, 0}};
  for (const auto& c : cases) {
    one_event(5);
    kv::beam_parameters.neutrfast = c.neutrfast;
    product(1, 1, c.t);
    int32_t failed = -1;
    kv::send(failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(kv::tree_control.line2 - 4, c.tree_rows) << c.t << " " << c.neutrfast;
    EXPECT_EQ(kv::tree_control.nneutr - 2, c.stored) << c.t << " " << c.neutrfast;
  }
  kv::beam_parameters.neutrfast = 1;
}

// Photons, electrons, positrons and each of the four neutrinos go to their own store, and to no
// other: the store's next-free word advances by one and its row holds the product's kind.
TEST(Filing, EachLightKindGoesToItsOwnStore) {
  struct store_case {
    int32_t jpart;
    const int32_t* next;        // the store's next-free-row word
    const int32_t* first_kind;  // kind word of the store's first product row
  };
  const auto& tc = kv::tree_control;
  const store_case cases[] = {
      {kv::kind_photon, &tc.ngamma, &kv::isourg(1, 2)},
      {kv::kind_electron, &tc.nemin, &kv::isemin(1, 2)},
      {kv::kind_positron, &tc.nepls, &kv::isepls(1, 2)},
      {kv::kind_nu_e, &tc.nnuel, &kv::isnuel(1, 2)},
      {kv::kind_anti_nu_e, &tc.nanue, &kv::isanue(1, 2)},
      {kv::kind_nu_mu, &tc.nnumu, &kv::isnumu(1, 2)},
      {kv::kind_anti_nu_mu, &tc.nanum, &kv::isanum(1, 2)},
  };
  for (const auto& c : cases) {
    one_event(kv::state_decay_at_rest);
    product(1, c.jpart, 10.0f);
    int32_t failed = -1;
    kv::send(failed);
    EXPECT_EQ(failed, 0) << c.jpart;
    EXPECT_EQ(tc.line2, 4) << c.jpart;  // nothing entered the tree
    EXPECT_EQ(tc.nneutr, 2) << c.jpart;
    for (const auto& other : cases)
      EXPECT_EQ(*other.next, other.next == c.next ? 3 : 2) << c.jpart << " " << other.jpart;
    EXPECT_EQ(*c.first_kind, c.jpart);
  }
}

// A store of capacity C holds C - 3 products of one history: the next one fails the filing.
TEST(Filing, StoreCapacitiesRestartTheHistory) {
  struct fill_case {
    int32_t jpart;
    int32_t already;  // products stored by earlier events
    int32_t now;
    int32_t failed;
  };
  const fill_case cases[] = {
      {13, 0, 97, 0},    {13, 0, 98, 1},    {12, 700, 297, 0}, {12, 700, 298, 1},
      {1, 4600, 397, 0}, {1, 4600, 398, 1}, {19, 90, 7, 0},    {19, 90, 8, 1},
  };
  for (const auto& c : cases) {
    one_event(5);
    int32_t* next = c.jpart == 13   ? &kv::tree_control.nemin
                    : c.jpart == 12 ? &kv::tree_control.ngamma
                    : c.jpart == 1  ? &kv::tree_control.nneutr
                                    : &kv::tree_control.nnumu;
    *next += c.already;
    for (int i = 1; i <= c.now; ++i) product(i, c.jpart, 1.0f);
    int32_t failed = -1;
    kv::send(failed);
    EXPECT_EQ(failed, c.failed) << c.jpart << " " << c.already << " + " << c.now;
  }
}

TEST(Filing, ReactionRowsTargetResidualsProductsAndTheDisintegrationRow) {
  // A target, two residual nuclei and four tree products.
  auto reaction = [](float t2, float t3) {
    one_event(2);
    snu(1, 1) = 16.0f, snu(2, 1) = 8.0f, snu(4, 1) = 2.0f;
    nucleus(2, 12.0f, 6.0f, t2);
    nucleus(3, 4.0f, 2.0f, t3);
    for (int i = 1; i <= 4; ++i) product(i, 2, 50.0f);
    int32_t failed = -1;
    kv::send(failed);
    return failed;
  };
  EXPECT_EQ(reaction(0.01f, 0.02f), 0);
  EXPECT_EQ(kv::tree_control.line2, 2 + 9);
  EXPECT_EQ(kv::itree(1, 4), 0);  // target row
  EXPECT_EQ(kv::itree(6, 4), 0);
  EXPECT_FLOAT_EQ(kv::tree(4, 5), 12.0f);  // residuals in column order
  EXPECT_EQ(kv::itree(6, 5), 1);
  EXPECT_FLOAT_EQ(kv::tree(7, 5), 0.5f);  // a residual carries the particle's weight
  EXPECT_FLOAT_EQ(kv::tree(4, 6), 4.0f);
  for (int r = 7; r <= 10; ++r) EXPECT_EQ(kv::itree(1, r), 2) << r;
  EXPECT_EQ(kv::itree(5, 7), 5);

  // Both residuals fast enough to be transported: a full-disintegration row goes in at L + 3.
  EXPECT_EQ(reaction(0.5f, 0.5f), 0);
  EXPECT_EQ(kv::tree_control.line2, 2 + 10);
  EXPECT_EQ(kv::itree(1, 5), 0);
  EXPECT_EQ(kv::itree(7, 5), 6);
  EXPECT_FLOAT_EQ(kv::tree(7, 5), 0.5f);
  EXPECT_EQ(kv::itree(1, 6), 25);
  EXPECT_EQ(kv::itree(6, 6), -1);
  EXPECT_FLOAT_EQ(kv::tree(14, 6), 12.0f);
  EXPECT_FLOAT_EQ(kv::tree(15, 6), 6.0f);
  EXPECT_NEAR(kv::tree(7, 6), 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(kv::tree(4, 6), 1.0f);  // along +z
  EXPECT_EQ(kv::itree(1, 7), 25);
  for (int r = 8; r <= 11; ++r) EXPECT_EQ(kv::itree(1, r), 2) << r;

  // Only the second turned: the remaining nucleus row stays right after the target.
  EXPECT_EQ(reaction(0.01f, 0.5f), 0);
  EXPECT_EQ(kv::tree_control.line2, 2 + 9);
  EXPECT_EQ(kv::itree(1, 5), 0);
  EXPECT_FLOAT_EQ(kv::tree(4, 5), 12.0f);
  EXPECT_EQ(kv::itree(1, 6), 25);
}

// Which residuals become transported ions: above 25 keV per nucleon with Z up to 20, above
// 1 MeV per nucleon for heavier ones.
TEST(Filing, ResidualsBecomeIonsByChargeAndEnergy) {
  struct residual_case {
    float a, z, t;
    bool ion;
  };
  const residual_case cases[] = {
      {56, 26, 0.5f, false}, {40, 20, 0.5f, true},  {40, 20, 0.02f, false},
      {56, 26, 2.0f, true},  {12, 6, 0.02f, false},
  };
  for (const auto& c : cases) {
    one_event(2);
    snu(1, 1) = 16.0f, snu(2, 1) = 8.0f, snu(4, 1) = 2.0f;
    nucleus(2, c.a, c.z, c.t);
    nucleus(3, 4.0f, 2.0f, 0.01f);  // a slow alpha stays a nucleus
    int32_t failed = -1;
    kv::send(failed);
    EXPECT_EQ(failed, 0);
    const int32_t ion_rows = kv::itree(1, 6) == 25 ? 1 : 0;
    EXPECT_EQ(ion_rows == 1, c.ion) << c.a << " " << c.z << " " << c.t;
  }
}

// A residual without charge is no ion: it leaves as that many free neutrons with its velocity.
TEST(Filing, NeutralResidualLeavesAsFreeNeutrons) {
  one_event(2);
  snu(1, 1) = 16.0f, snu(2, 1) = 8.0f, snu(4, 1) = 2.0f;
  nucleus(2, 3.0f, 0.0f, 2.0f);
  int32_t failed = -1;
  kv::send(failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(kv::event_counts.ksecnu, 0);
  EXPECT_EQ(kv::tree_control.nneutr - 2, 3);
  EXPECT_NEAR(kv::sourn(7, 2), 2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(kv::sourn(8, 2), 0.5f);
  EXPECT_EQ(kv::tree_control.line2, 2 + 3);  // only the target row
}

TEST(Filing, UnknownEndStateFailsWithoutMovingThePointers) {
  one_event(8);
  product(1, 2, 10.0f);
  int32_t failed = -1;
  kv::send(failed);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(kv::tree_control.line2, 2);
}

// A product of kind 25 in the product list has no words for its A and Z; filed, it would be
// an ion of mass 0. The run ends with an internal error that names the event instead.
TEST(FilingDeath, IonWithoutMassNumberIsRefused) {
  // Errors on the console, whatever an earlier test left of the logger and its level.
  kv::kv_setup_logger("/dev/null", 3);
  EXPECT_EXIT(
      {
        one_event(6);
        kv::history_counters.ixinit = 4711;
        kv::history_counters.numtre = 12;
        product(1, 2, 10.0f);
        product(2, 25, 50.0f);
        int32_t failed = -1;
        kv::send(failed);
      },
      testing::ExitedWithCode(70),
      "kind 25 without mass number or charge.*IXINIT= *4711, NUMTRE= *12");
  kv::kv_close_logger();
}

// takpar takes the oldest waiting row, gives it the next branch number and closes the gap.
TEST(History, TakesParticlesInFilingOrder) {
  kv::dimar();
  kv::clear();
  kv::establ();
  // Rows 2..4 wait (kinds 2, 3, 4), a nucleus row 5 does not.
  for (int32_t r = 2; r <= 5; ++r) {
    kv::itree(1, r) = r == 5 ? 0 : r;
    kv::itree(3, r) = 7;
    kv::itree(6, r) = r == 5 ? 1 : -1;
  }
  kv::tree_control.line2 = 6;
  std::vector<int32_t> order;
  for (;;) {
    int32_t empty = -1;
    kv::takpar(empty);
    if (empty == 1) break;
    const int32_t l = kv::tree_control.line2;
    order.push_back(kv::itree(1, l));
    EXPECT_EQ(kv::itree(6, l), 0);
    EXPECT_EQ(kv::itree(4, l), 7);
    EXPECT_EQ(kv::itree(3, l), kv::tree_control.nbrmax);
    kv::itree(6, l) = 1;  // ends where it was taken, as the step loop leaves it
    kv::tree_control.line2 = l + 2;
  }
  EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(kv::tree_control.nbrmax, 3);
  EXPECT_EQ(kv::itree(1, 2), 0);  // the nucleus row moved to the front
}

TEST(History, CloseWritesHeadersAndEndMarkers) {
  kv::dimar();
  kv::clear();
  kv::establ();
  auto& tc = kv::tree_control;
  tc.ntree = 12;
  tc.line2 = 4;
  tc.nbrmax = 1;
  tc.count_left = 1;
  tc.nneutr = 5;
  tc.nstran = 7;
  kv::close(0);
  EXPECT_FLOAT_EQ(kv::tree(4, 1), 1.0f);
  EXPECT_EQ(kv::itree(2, 1), 12);
  EXPECT_EQ(kv::itree(3, 1), 2);
  EXPECT_EQ(kv::itree(4, 1), 1);
  EXPECT_EQ(kv::itree(6, 1), 3);
  EXPECT_EQ(kv::itree(2, 4), -12);
  EXPECT_EQ(kv::isourn(7, 1), 3);
  EXPECT_EQ(kv::isourn(2, 5), -12);
  EXPECT_EQ(kv::isemin(2, 2), -12);
  EXPECT_EQ(kv::itran(3, 1), 5);
  EXPECT_EQ(kv::itran(2, 7), -12);
  kv::closac();
  EXPECT_EQ(kv::itree(3, 4), 1);
}

}  // namespace
