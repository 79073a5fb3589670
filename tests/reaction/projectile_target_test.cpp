/*
 * Checks how conorx turns the requested projectile, energy and target into the nuclei the cascade
 * starts from. Inputs and results both travel through global blocks: set_up fills the level
 * parameters with recognisable values, reaction stores the request and calls conorx, and the tests
 * read interaction_scalars and its neighbours. Because that state outlives a test, each case runs
 * set_up first and changes the ion or the inverse flag only afterwards. Refused input ends the
 * process, so those cases run as death tests.
 */
#include "reaction/projectile_target.hpp"

#include <gtest/gtest.h>

#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade_blocks.hpp"
#include "run/beam_parameters.hpp"
#include "run/interaction_scalars.hpp"
#include "run/level_parameters.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/isotopes.hpp"

namespace {

// Each parameter holds 100 + its index, so a result names the parameter it came from.
void set_up() {
  // Small whole numbers are exact in float, so later checks can compare with EXPECT_EQ: a result
  // of 110 can only be parameter 10.
  for (int k = 1; k <= kv::num_level_parameters; ++k)
    kv::level_parameters.parlev(k) = 100.0f + static_cast<float>(k);
  kv::initis();
  // The flag is global and the inverse-kinematics test leaves it at 1, which would swap projectile
  // and target in a later test.
  kv::interaction_scalars.inverse_flag = 0;
}

void reaction(int32_t jpart, float t_mev, int32_t nuclid) {
  kv::secondary_particle_table.in_jpart = jpart;
  kv::secondary_particle_table.in_t = t_mev;
  kv::secondary_particle_table.in_nuclid = nuclid;
  kv::conorx();
}

TEST(Conorx, RadiusParameterOfLightAndOtherNuclei) {
  set_up();
  struct row {
    int32_t nuclid;
    double a;  // the only isotope, or 0 for an element of several
    int32_t parameter;
  };
  // Nuclide codes above 100 pick one isotope of a light element, while smaller ones are the
  // element's charge. Row {101, 2, 10} expects mass number 2 and a radius parameter of 110;
  // parameter 9 is the general one.
  const row rows[] = {{101, 2, 10}, {102, 3, 11},  {104, 3, 12}, {2, 4, 13},  {105, 6, 14},
                      {4, 9, 16},   {106, 10, 17}, {1, 1, 9},    {13, 27, 9}, {82, 0, 9},
                      {6, 0, 9},    {8, 0, 9},     {7, 0, 9}};
  for (const auto& r : rows) {
    reaction(2, 1000.0f, r.nuclid);
    const auto& is = kv::interaction_scalars;
    if (r.a > 0) {
      EXPECT_EQ(is.anucl(2), r.a) << r.nuclid;
    }
    EXPECT_EQ(is.r0n(2), 100.0 + r.parameter) << r.nuclid;
    EXPECT_EQ(is.eps(2), static_cast<double>(105.0f));
    EXPECT_EQ(is.c(2), static_cast<double>(107.0f));
    EXPECT_EQ(is.d(2), static_cast<double>(108.0f));
  }
  // Lithium: 7 or 6 by abundance, each with its own parameter.
  for (int n = 0; n < 40; ++n) {
    reaction(2, 1000.0f, 3);
    const auto& is = kv::interaction_scalars;
    // The isotope is drawn anew on each call, so the expected value follows the mass number just
    // drawn: 6 gives 114, otherwise 115. Neither isotope is required to turn up in the 40 draws.
    EXPECT_EQ(is.r0n(2), is.anucl(2) == 6.0 ? 114.0 : 115.0);
  }
  // The bounds as the table stands: boron 11 and every C, N, O isotope above A = 10 keep the
  // general parameter; boron 9 and carbon 10 get the light ones.
  const struct {
    int32_t a, z, parameter;
  } bounds[] = {{11, 5, 9}, {10, 5, 17}, {9, 5, 18}, {10, 6, 19}, {12, 6, 9}, {10, 7, 20},
                {14, 7, 9}, {10, 8, 21}, {16, 8, 9}, {4, 1, 9},   {5, 2, 12}, {8, 3, 15}};
  for (const auto& b : bounds) EXPECT_EQ(kv::r0n_light(b.a, b.z), b.parameter) << b.a << b.z;
}

TEST(Conorx, HadronProjectiles) {
  set_up();
  struct row {
    int32_t jpart;
    double a, z, s, m;  // baryon number, charge, strangeness, mass GeV
  };
  // The masses are widened from float because 0.94f and 0.94 differ as doubles, and the
  // comparisons below are exact.
  const double mn = static_cast<double>(0.94f), mpi = static_cast<double>(0.14f),
               mk = static_cast<double>(0.495f);
  // The last two rows show that codes 0 and -4 give the same numbers as code 1, a neutron.
  const row rows[] = {{1, 1, 0, 0, mn},  {2, 1, 1, 0, mn},   {3, 0, -1, 0, mpi}, {4, 0, 1, 0, mpi},
                      {6, -1, 0, 0, mn}, {7, -1, -1, 0, mn}, {8, 0, -1, -1, mk}, {9, 0, 1, 1, mk},
                      {10, 0, 0, 1, mk}, {11, 0, 0, -1, mk}, {0, 1, 0, 0, mn},   {-4, 1, 0, 0, mn}};
  for (const auto& r : rows) {
    reaction(r.jpart, 1500.0f, 26);
    const auto& is = kv::interaction_scalars;
    EXPECT_EQ(is.anucl(1), r.a) << r.jpart;
    EXPECT_EQ(is.znucl(1), r.z) << r.jpart;
    EXPECT_EQ(is.strproj, r.s) << r.jpart;
    EXPECT_EQ(is.amproj, r.m) << r.jpart;
    EXPECT_EQ(is.znucl(2), 26.0);
  }
  const auto& is = kv::interaction_scalars;
  // The product is formed in float before widening, to match the stored value exactly.
  EXPECT_EQ(is.t0, static_cast<double>(0.001f * 1500.0f));
  // Packs five mode digits into one number: 12101 stands for 1, 2, 1, 0, 1.
  EXPECT_EQ(is.cmode1 * 10000 + is.cmode2 * 1000 + is.cmode3 * 100 + is.cmode4 * 10 + is.cmode5,
            12101);
  EXPECT_EQ(is.iframe, 1);
  EXPECT_EQ(is.rscale, 1.0);
  EXPECT_EQ(is.irxyz, 1);
  EXPECT_EQ(kv::qgsm_event_flags.mode_switch, 1);
  EXPECT_EQ(kv::qgsm_event_flags.decay_cut_switch, 1);
  EXPECT_EQ(kv::qgsm_event_flags.xsec_factor, static_cast<double>(101.0f));
  EXPECT_EQ(kv::cascade_nuclei.tlate, static_cast<double>(102.0f));
  EXPECT_EQ(kv::cascade_nuclei.formation(1), static_cast<double>(103.0f));
  EXPECT_EQ(kv::cascade_nuclei.formation(2), static_cast<double>(104.0f));
}

TEST(Conorx, IonProjectileAndInverseKinematics) {
  set_up();
  kv::projectile_az.aproj = 4.0f;
  kv::projectile_az.zproj = 2.0f;
  // Code 24 takes its mass and charge from projectile_az, so both must be set before this call.
  // The radius of 113 is the parameter helium-4 also gets as a target.
  reaction(24, 400.0f, 6);
  const auto& is = kv::interaction_scalars;
  EXPECT_EQ(is.anucl(1), 4.0);
  EXPECT_EQ(is.znucl(1), 2.0);
  EXPECT_EQ(is.r0n(1), 113.0);
  EXPECT_EQ(is.rmax(1), 0.0);
  // Helium-3 on hydrogen, turned around by the transport: the ion is the target, element 104.
  kv::projectile_az.aproj = 3.0f;
  kv::projectile_az.zproj = 2.0f;
  kv::interaction_scalars.inverse_flag = 1;
  reaction(2, 400.0f, 104);
  EXPECT_EQ(is.anucl(2), 3.0);
  EXPECT_EQ(is.znucl(2), 2.0);
  EXPECT_EQ(is.r0n(2), 112.0);
  EXPECT_EQ(is.anucl(1), 1.0);
  EXPECT_EQ(is.znucl(1), 1.0);
}

TEST(ConorxDeathTest, RefusedProjectilesAndNuclei) {
  // The statement runs in a child process, so its changes to the global blocks do not reach the
  // other tests.
  for (int32_t jpart : {5, 12, 13, 16, 20}) {
    EXPECT_EXIT(
        {
          set_up();
          reaction(jpart, 100.0f, 6);
        },
        testing::ExitedWithCode(70), "CONORX DIAGNOSTIC: INVALID JPART=");
  }
  // Americium 243 and fermium 257 are beyond the 240 nucleons of a cascade nucleus.
  for (int32_t nuclid : {95, 100}) {
    EXPECT_EXIT(
        {
          set_up();
          reaction(2, 100.0f, nuclid);
        },
        testing::ExitedWithCode(70), "CONORX DIAGNOSTIC: TARGET NUCLEUS OUTSIDE THE CASCADE");
  }
  // These masses lie just outside the accepted range, one at each end.
  for (float a : {0.0f, 241.0f}) {
    EXPECT_EXIT(
        {
          set_up();
          kv::projectile_az.aproj = a;
          kv::projectile_az.zproj = 2.0f;
          reaction(25, 100.0f, 6);
        },
        testing::ExitedWithCode(70), "CONORX DIAGNOSTIC: PROJECTILE NUCLEUS OUTSIDE THE CASCADE");
  }
  // With the inverse flag set the ion becomes the target, so its zero mass is reported as a target
  // error, not a projectile one. The flag has to follow set_up, which clears it.
  EXPECT_EXIT(
      {
        set_up();
        kv::projectile_az.aproj = 0.0f;
        kv::interaction_scalars.inverse_flag = 1;
        reaction(2, 100.0f, 1);
      },
      testing::ExitedWithCode(70), "CONORX DIAGNOSTIC: TARGET");
}

}  // namespace
