#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade_blocks.hpp"
#include "reaction/generator_entry.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "support/test_support.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"

namespace {

void set_up_tables() {
  auto& t = kv::secondary_particle_table;
  t.nspt1 = 6;
  t.nspt2 = 400;
  t.nsnu1 = 10;
  t.nsnu2 = 51;
  t.in_dir(1) = 1.0f;
  t.in_dir(2) = 0.70710677f;
  t.in_dir(3) = 0.70710677f;
}

void set_up_run() {
  kv::inlevr();
  kv::initis();
  kv::initam();
  set_up_tables();
  kv::generator_stages = kv::generator_stages_block{};
  kv::qgsm_event_flags.event_abort = 0;
  kv::interaction_scalars.inverse_flag = 0;
}

TEST(Cnorxh, ProjectileKindsAndTheTargetProton) {
  // JPART, charge, strangeness, baryon number, mass (GeV).
  struct row {
    int32_t jpart, q, s, b;
    double m;
  };
  const row rows[] = {{1, 0, 0, 1, 0.94},    {2, 1, 0, 1, 0.94},  {3, -1, 0, 0, 0.14},
                      {4, 1, 0, 0, 0.14},    {6, 0, 0, -1, 0.94}, {7, -1, 0, -1, 0.94},
                      {8, -1, -1, 0, 0.495}, {9, 1, 1, 0, 0.495}, {10, 0, 1, 0, 0.495},
                      {11, 0, -1, 0, 0.495}};
  for (const row& r : rows) {
    kv::secondary_particle_table.in_jpart = r.jpart;
    kv::secondary_particle_table.in_t = 1000.0f;
    kv::cascade_pair_tables.elastic_switch = 0;  // as after the run's set-up
    kv::particle_record kp, kt;
    kv::code_record ip, it;
    kv::cnorxh(kp, ip, kt, it);
    const double m = static_cast<double>(static_cast<float>(r.m));
    EXPECT_EQ(kp(9), m) << r.jpart;
    EXPECT_EQ(kp(8), 1.0) << r.jpart;
    // Relativistic momentum of 1 GeV kinetic energy, along z.
    EXPECT_NEAR(kp(6), std::sqrt((2.0 * r.m + 1.0) * 1.0), 1e-6) << r.jpart;
    EXPECT_EQ(kp(4), 0.0);
    EXPECT_EQ(kp(5), 0.0);
    EXPECT_EQ(ip(1), r.q) << r.jpart;
    EXPECT_EQ(ip(3), r.s) << r.jpart;
    EXPECT_EQ(ip(4), r.b) << r.jpart;
    EXPECT_EQ(kt(6), 1e-12);
    EXPECT_EQ(kt(8), 0.0);
    EXPECT_EQ(kt(9), static_cast<double>(0.94f));
    EXPECT_EQ(it(1), 1);
    EXPECT_EQ(it(4), 1);
    // Elastic scattering is open to the collision but is no reaction type of this path.
    EXPECT_EQ(kv::cascade_pair_tables.elastic_switch, 1);
    EXPECT_EQ(kv::qgsm_settings.reaction_on(4), 0);
    for (int k : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(kv::qgsm_settings.reaction_on(k), 1);
    EXPECT_EQ(kv::qgsm_settings.cm_output, 0);
    EXPECT_EQ(kv::qgsm_run_mode.run_mode, 1);
  }
}

TEST(CnorxhDeathTest, InvalidProjectileEndsTheRun) {
  for (int32_t jpart : {0, 5, 12, 21}) {
    kv::secondary_particle_table.in_jpart = jpart;
    kv::particle_record kp, kt;
    kv::code_record ip, it;
    EXPECT_EXIT(kv::cnorxh(kp, ip, kt, it), testing::ExitedWithCode(70),
                "CNORXH DIAGNOSTIC: INVALID JPART=")
        << jpart;
  }
}

void put_product(int32_t i, int32_t ident, double px, double py, double pz, double m) {
  auto& pl = kv::pptcl_block;
  pl.pptcl(1, i) = px;
  pl.pptcl(2, i) = py;
  pl.pptcl(3, i) = pz;
  pl.pptcl(4, i) = std::sqrt(px * px + py * py + pz * pz + m * m);
  pl.pptcl(5, i) = m;
  pl.ident(i) = ident;
  pl.iorig(i) = 0;
  pl.idcay(i) = 0;
}

TEST(Orxcnh, ProductsIntoSptDroppingKShortAndStoppingAtTheLastColumn) {
  set_up_run();
  kv::secondary_particle_table.in_jpart = 2;
  kv::particle_record kp, kt;
  kv::code_record ip, it;
  kv::cnorxh(kp, ip, kt, it);
  kv::interaction_scalars.rtype_flags.fill(0);
  kv::qgsm_settings.nodcay = 1;  // keep the synthetic list as it stands
  auto& pl = kv::pptcl_block;
  auto& spt = kv::secondary_particle_table.spt;
  spt.fill(0.0f);
  // A proton along z, a K short (not handed to the transport), a pi- along x.
  put_product(1, 1120, 0, 0, 0.5, 0.93828);
  put_product(2, 20, 0.1, 0, 0, 0.49767);
  put_product(3, -120, 0.2, 0, 0, 0.13957);
  pl.nptcl = 3;
  int32_t kspt = 0, iret2 = -1;
  kv::orxcnh(kspt, iret2);
  EXPECT_EQ(iret2, 0);
  EXPECT_EQ(kspt, 3);
  EXPECT_EQ(spt(1, 1), 1.0f);
  EXPECT_NEAR(spt(4, 1), 1000.0 * (std::sqrt(0.25 + 0.93828 * 0.93828) - 0.93828), 1e-3);
  EXPECT_EQ(spt(5, 1), 1.0f);  // charge code of the proton
  EXPECT_NEAR(spt(1, 2), 0.0f, 1e-7);
  EXPECT_NEAR(spt(3, 2), 1.0f, 1e-6);  // cos phi of a direction along x
  EXPECT_EQ(spt(5, 2), -1.0f);
  EXPECT_EQ(spt(5, 3), 0.0f);
  // The switches of the reaction types are recorded, elastic scattering not.
  EXPECT_EQ(kv::interaction_scalars.rtype_flags(5), 0);
  EXPECT_EQ(kv::interaction_scalars.rtype_flags(4), 1);

  // No products: nothing comes out and the history is run again.
  pl.nptcl = 0;
  kv::orxcnh(kspt, iret2);
  EXPECT_EQ(iret2, 1);

  // 401 protons: column 400 is the last; the event is discarded with a log line.
  kvtest::temp_dir dir;
  const std::string log = (dir / "t.log").string();
  kv::kv_setup_logger(log.c_str(), 1);
  for (int32_t i = 1; i <= 401; ++i) put_product(i, 1120, 0, 0, 0.5, 0.93828);
  pl.nptcl = 401;
  kv::orxcnh(kspt, iret2);
  kv::kv_close_logger();
  EXPECT_EQ(iret2, 1);
  EXPECT_EQ(kspt, 401);
  EXPECT_EQ(spt(5, 400), 1.0f);
  EXPECT_NE(dir.read("t.log").find("ORXCNH DIAGNOSTIC: OVERFILLING OF SPT"), std::string::npos);
  kv::qgsm_settings.nodcay = 0;
}

// Mass (MeV) of the transport kinds that a p+p collision can give, by JPART.
double kind_mass(int jpart) {
  switch (jpart) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 938.272;
    case 3:
    case 4:
      return 139.570;
    case 5:
      return 134.977;
    case 8:
    case 9:
      return 493.677;
    case 10:
    case 11:
      return 497.611;
    default:
      return 0.0;
  }
}
// Charge and baryon number by JPART 1..11.
constexpr int kind_q[11] = {0, 1, -1, 1, 0, 0, -1, -1, 1, 0, 0};
constexpr int kind_b[11] = {1, 1, 0, 0, 0, -1, -1, 0, 0, 0, 0};

TEST(Genorx, ProtonOnHydrogenConservesChargeBaryonsAndTheInvariantMass) {
  set_up_run();
  kv::init_ran(7);
  kv::debug_switches.genprint = 0;
  auto& t = kv::secondary_particle_table;
  t.in_nuclid = 1;
  t.in_jpart = 2;
  for (float tmev : {200.0f, 1000.0f}) {
    t.in_t = tmev;
    // The initial p + p system: s = 2 m (2 m + T), frame-independent.
    const double mp = 938.272;
    const double sqrts0 = std::sqrt(2.0 * mp * (2.0 * mp + tmev));
    for (int ev = 0; ev < 50; ++ev) {
      int32_t iret = -1;
      kv::genorx(iret);
      ASSERT_EQ(iret, 0);
      int q = 0, b = 0, n = 0;
      double e = 0, px = 0, py = 0, pz = 0;
      for (int32_t j = 1; j <= t.nspt2 && t.spt(6, j) != 0.0f; ++j, ++n) {
        const int jp = static_cast<int>(t.spt(5, j));
        ASSERT_GE(jp, 1);
        ASSERT_LE(jp, 12);
        if (jp <= 11) {
          q += kind_q[jp - 1];
          b += kind_b[jp - 1];
        }
        const double m = kind_mass(jp), tk = t.spt(4, j);
        const double p = std::sqrt(tk * (tk + 2.0 * m));
        const double ct = t.spt(1, j), st = std::sqrt(std::fmax(0.0, 1.0 - ct * ct));
        e += tk + m;
        px += p * st * t.spt(3, j);
        py += p * st * t.spt(2, j);
        pz += p * ct;
      }
      EXPECT_EQ(q, 2) << tmev << " " << ev;
      EXPECT_EQ(b, 2) << tmev << " " << ev;
      // Within 10 MeV, the spread of the rounded masses of the generator's products.
      EXPECT_NEAR(std::sqrt(e * e - px * px - py * py - pz * pz), sqrts0, 10.0) << tmev;
      // Below the pion threshold (about 290 MeV) only two protons can come out.
      if (tmev < 280.0f) {
        EXPECT_EQ(n, 2);
        EXPECT_EQ(t.spt(5, 1), 2.0f);
        EXPECT_EQ(t.spt(5, 2), 2.0f);
      }
      EXPECT_EQ(t.snu(4, 2), 6.0f);
    }
  }
}

}  // namespace
