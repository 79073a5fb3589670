#include "reaction/event_products.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deexcitation/reaction_blocks.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/secondary_particle_table.hpp"
#include "support/test_support.hpp"

namespace {

void reset_tables() {
  auto& t = kv::secondary_particle_table;
  t.spt.fill(0.0f);
  t.snu.fill(0.0f);
  t.nspt1 = 6;
  t.nspt2 = 400;
  t.nsnu1 = 10;
  t.nsnu2 = 51;
  kv::memorx.pme.fill(0.0);
  kv::memorx.ime.fill(0);
  kv::idpme_block.idpme.fill(0);
}

// A memory entry of the given code, charge and baryon number with momentum (GeV/c) and mass.
void put(int32_t e, int32_t code, int32_t q, int32_t b, double px, double py, double pz,
         double mass) {
  auto& pme = kv::memorx.pme;
  pme(4, e) = px;
  pme(5, e) = py;
  pme(6, e) = pz;
  pme(9, e) = mass;
  pme(8, e) = std::sqrt(px * px + py * py + pz * pz + mass * mass) - mass;
  kv::memorx.ime(1, e) = q;
  kv::memorx.ime(4, e) = b;
  kv::idpme_block.idpme(e) = code;
}

// Transport kind of every code of the hadron table: the transport has no hyperons, so Sigma and
// Lambda leave as nucleons, eta, omega, phi (and eta') as pi0, and the resonances, Xi, Omega and
// the K short and long are dropped (0).
TEST(Idpjpr, EveryCodeOfTheHadronTable) {
  const int32_t expected[kv::hadron_kinds] = {
      4, 3, 9,  8,  10, 11, 5,  5,  5,  4,  3, 9, 8, 10, 11, 5, 5, 5,  //
      7, 6, 7,  6,  6,  0,  0,  6,  0,  0,  0, 0, 0, 0,  0,  0, 0, 0,  //
      2, 1, 2,  1,  1,  0,  0,  1,  0,  0,  0, 0, 0, 0,  0,  0, 0, 0,  //
      0, 0, 12, 13, 14, 16, 15, 17, 19, 18, 20};
  for (int i = 0; i < kv::hadron_kinds; ++i) {
    int32_t jpart = -1;
    kv::idpjpr(kv::identp[i], jpart, 1.0f);
    EXPECT_EQ(jpart, expected[i]) << kv::identp[i];
  }
}

TEST(Idpjpr, KeepsBaryonNumberAndCountsStatistics) {
  // Whatever a hadron loses in the mapping, a baryon stays a baryon and a meson a meson.
  for (int i = 0; i < kv::hadron_kinds; ++i) {
    const int32_t code = kv::identp[i];
    int32_t jpart = 0;
    kv::idpjpr(code, jpart, 0.0f);
    if (jpart == 0 || jpart >= 12) continue;
    const int32_t b_code = std::abs(code) >= 1000 ? (code > 0 ? 1 : -1) : 0;
    const int32_t b_kind = (jpart == 1 || jpart == 2) ? 1 : (jpart == 6 || jpart == 7) ? -1 : 0;
    EXPECT_EQ(b_kind, b_code) << code;
  }
  const int32_t row = 46;  // Delta+ (1121): dropped but counted
  const int32_t before = kv::idpjpr_tables.ncount(row);
  const float tsum = kv::idpjpr_tables.tsum(row);
  int32_t jpart = -1;
  kv::idpjpr(1121, jpart, 250.0f);
  EXPECT_EQ(jpart, 0);
  EXPECT_EQ(kv::idpjpr_tables.ncount(row), before + 1);
  EXPECT_EQ(kv::idpjpr_tables.tsum(row), tsum + 250.0f);
  EXPECT_EQ(kv::idpjpr_tables.jplast(row), 0);
  for (int32_t code : {0, 999, -2}) {
    jpart = -1;
    kv::idpjpr(code, jpart, 1.0f);
    EXPECT_EQ(jpart, 0) << code;
  }
}

// The windows are 10 MeV around the generator's rounded masses (140, 495, 940 A), so they hold
// the physical pion, kaon, nucleon and deuteron masses but not those of t, He-3 and alpha.
TEST(Typart, MassWindowsAndCharges) {
  struct row {
    int32_t icharg;
    float rmass;
    int32_t jpart;
  };
  const row rows[] = {{1, 946.0f, 2},   {0, 939.6f, 1},   {-1, 938.3f, 7},  {6, 940.0f, 6},
                      {-1, 139.6f, 3},  {0, 135.0f, 5},   {1, 130.5f, 4},   {-1, 493.7f, 8},
                      {0, 497.6f, 10},  {1, 495.0f, 9},   {11, 495.0f, 11}, {12, 12.0f, 12},
                      {1, 1875.6f, 21}, {1, 2811.0f, 22}, {2, 2829.0f, 23}, {2, 3751.0f, 24}};
  for (const auto& r : rows) {
    int32_t jpart = -1;
    kv::typart(r.icharg, r.rmass, jpart);
    EXPECT_EQ(jpart, r.jpart) << r.icharg << " " << r.rmass;
  }
  // Every kind the generator writes comes back from its own charge code and mass, the leptons
  // included.
  for (int32_t kind = 1; kind <= 24; ++kind) {
    float code = 0, mass = 0;
    kv::spt_kind(kind, code, mass);
    if (mass == 0.0f) continue;
    int32_t back = 0;
    kv::typart(static_cast<int32_t>(code), mass, back);
    EXPECT_EQ(back, kind);
  }
  for (int32_t lepton = 13; lepton <= 20; ++lepton) {
    float code = 0, mass = 0;
    kv::spt_kind(lepton, code, mass);
    EXPECT_EQ(code, static_cast<float>(lepton));
    EXPECT_EQ(mass, static_cast<float>(lepton));
  }
}

TEST(TypartDeathTest, InvalidParticleStopsWithTwoLines) {
  kvtest::temp_dir dir;
  const std::string log = (dir / "t.log").string();
  EXPECT_EXIT(
      {
        kv::kv_setup_logger(log.c_str(), 4);
        kv::history_counters.ixinit = 12345;
        kv::history_counters.numtre = 7;
        int32_t jpart = 0;
        kv::typart(1, 951.0f, jpart);
      },
      testing::ExitedWithCode(70),
      "TYPART DIAGNOSTIC: INVALID PARTICLE, ICHARG=  1  RMASS=  951.0");
  const std::string text = dir.read("t.log");
  EXPECT_NE(text.find("ICHARG=  1  RMASS=  951.0\n"
                      "                    IXINIT=       12345  NUMTRE=     7   STOP"),
            std::string::npos)
      << text;
  for (const auto& [q, m] : {std::pair{6, 140.0f}, {2, 940.0f}, {0, 1880.0f}, {13, 13.5f}})
    EXPECT_EXIT(
        {
          int32_t jpart = 0;
          kv::typart(q, m, jpart);
        },
        testing::ExitedWithCode(70), "TYPART DIAGNOSTIC");
}

TEST(Orxcon, DropsWhatTheTransportCannotCarryAndMovesTheRestUp) {
  reset_tables();
  EXPECT_EQ(
      [] {
        int32_t k = -1;
        kv::orxcon(0, k);
        return k;
      }(),
      1);
  put(1, 1120, 1, 1, 0.0, 0.0, 0.5, 0.94);    // proton along z
  put(2, 20, 0, 0, 0.3, 0.0, 0.0, 0.4977);    // K short: dropped
  put(3, 1111, 2, 1, 0.1, 0.0, 0.0, 1.232);   // Delta++: dropped
  put(4, 0, 2, 5, 0.0, 0.2, 0.0, 4.7);        // fragment (5, 2): dropped with a log line
  put(5, 0, 1, 2, 0.0, 0.3, 0.0, 1.88);       // deuteron along y
  put(6, 12, -1, 0, -0.4, 0.0, 0.0, 0.0005);  // electron along -x
  kv::memorx.ime(2, 6) = 12;
  int32_t kspt = 0;
  kv::orxcon(6, kspt);
  EXPECT_EQ(kspt, 4);
  const auto& spt = kv::secondary_particle_table.spt;
  struct col {
    float ct, sf, cf, code, mass;
  };
  const col expected[] = {{1.0f, 0.70710677f, 0.70710677f, 1, 940},
                          {0.0f, 1.0f, 0.0f, 1, 1880},
                          {0.0f, 0.0f, -1.0f, 13, 13}};
  for (int j = 1; j <= 3; ++j) {
    const col& c = expected[j - 1];
    EXPECT_NEAR(spt(1, j), c.ct, 1e-6) << j;
    EXPECT_NEAR(spt(2, j), c.sf, 1e-6) << j;
    EXPECT_NEAR(spt(3, j), c.cf, 1e-6) << j;
    EXPECT_EQ(spt(5, j), c.code) << j;
    EXPECT_EQ(spt(6, j), c.mass) << j;
  }
  // Kinetic energy of the deuteron: sqrt(0.3^2 + 1.88^2) - 1.88 GeV, in MeV.
  EXPECT_NEAR(spt(4, 2), 1000.0 * (std::sqrt(0.09 + 1.88 * 1.88) - 1.88), 1e-3);
  EXPECT_EQ(spt(6, 4), 0.0f);
}

TEST(Prespt, OverflowFillsToTheLastColumnAndFlagsTheEvent) {
  reset_tables();
  for (int32_t e = 1; e <= 60; ++e) put(e, 1220, 0, 1, 0.0, 0.0, 0.1, 0.94);
  int32_t kspt = 350, iret = 0;
  kv::prespt(1, 61, kspt, iret, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(iret, 1);
  EXPECT_EQ(kspt, 399);
  const auto& spt = kv::secondary_particle_table.spt;
  EXPECT_EQ(spt(6, 349), 0.0f);
  for (int32_t j = 350; j <= 400; ++j) EXPECT_EQ(spt(6, j), 940.0f) << j;

  reset_tables();
  kspt = 5;
  iret = 0;
  kv::prespt(1, 4, kspt, iret, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(iret, 0);
  EXPECT_EQ(kspt, 8);
  EXPECT_EQ(kv::secondary_particle_table.spt(5, 7), 0.0f);  // charge of a neutron
  EXPECT_EQ(kv::secondary_particle_table.spt(6, 8), 0.0f);
}

}  // namespace
