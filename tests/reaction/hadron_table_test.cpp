#include "reaction/hadron_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

kv::hadron_name name(const char* s) {
  kv::hadron_name n;
  n.fill(' ');
  for (int k = 0; k < 8 && s[k]; ++k) n[k] = s[k];
  return n;
}

struct particle {
  int32_t q, lepton, s, b, life;
  double mass;
};

int32_t panun_of(const particle& p) {
  double pme[9] = {0, 0, 0, 0, 0, 0, 0, 0, p.mass};
  const int32_t ime[5] = {p.q, p.lepton, p.s, p.b, p.life};
  int32_t index = -1;
  kv::panun(pme, ime, index);
  return index;
}

TEST(HadronTable, AntibaryonsMirrorTheBaryonsAndCodesAreUnique) {
  for (int k = 0; k < 18; ++k) EXPECT_EQ(kv::identp[18 + k], -kv::identp[36 + k]) << k;
  for (int i = 0; i < kv::hadron_kinds; ++i)
    for (int j = i + 1; j < kv::hadron_kinds; ++j) EXPECT_NE(kv::identp[i], kv::identp[j]);
}

TEST(Panun, QuantumNumbersToTableIndex) {
  struct row {
    particle p;
    int32_t index;
  };
  const row rows[] = {
      {{0, 0, 0, 0, 5, 0.775}, 17},   // omega window
      {{0, 0, 0, 0, 5, 0.77}, 16},    // rho0
      {{0, 0, 0, 0, 5, 0.5}, 16},     //
      {{0, 0, 0, 0, 5, 0.5489}, 8},   // eta
      {{0, 0, 0, 0, 5, 0.539}, 16},   // just outside the eta window
      {{0, 0, 0, 0, 5, 0.958}, 9},    // eta'
      {{0, 0, 0, 0, 5, 1.02}, 18},    // phi
      {{0, 0, 0, 0, 0, 0.77}, 7},     // a stable neutral meson is a pi0 whatever its mass
      {{0, 0, -1, 1, 0, 1.19}, 44},   // Sigma0 quantum numbers give the Lambda
      {{0, 0, 1, -1, 0, 1.19}, 26},   // and the anti-Lambda for the anti-Sigma0
      {{1, 0, 0, 1, 0, 0.94}, 37},    // proton
      {{0, 0, 0, 1, 0, 0.94}, 38},    // neutron
      {{2, 0, 0, 1, 7, 1.23}, 45},    // Delta++
      {{-1, 0, -3, 1, 0, 1.67}, 54},  // Omega-
      {{1, 0, 3, -1, 0, 1.67}, 36},   // anti-Omega
      {{-1, 0, 0, 0, 0, 0.14}, 2},    // pi-
      {{1, 10, 1, 1, 0, 0.0}, 57},    // a photon code wins over any other word
      {{0, 999, 0, 0, 0, 0.0}, 0},    // a code not in the table
      {{0, 0, 0, 2, 0, 1.88}, 0},     // baryon number 2
      {{2, 0, 0, 1, 0, 1.23}, 0},     // |Q| = 2 without a decay time
      {{-1, 0, -3, 1, 4, 1.67}, 0},   // Omega with a decay time
      {{0, 0, -4, 1, 0, 2.0}, 0}};    // strangeness outside -3..3
  for (const auto& r : rows) EXPECT_EQ(panun_of(r.p), r.index) << r.p.mass << " " << r.p.q;
}

TEST(Panuid, LookupsByCodeNameAndIndex) {
  int32_t index = -1, code = -1;
  kv::hadron_name n = name("X");
  kv::panuid_by_code(1230, index, n);
  EXPECT_EQ(index, 41);
  EXPECT_EQ(n, name("S0"));
  kv::panuid_by_code(999, index, n);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(n, name("S0"));  // kept when not found

  kv::panuid_by_name(code, index, name("PI0"));
  EXPECT_EQ(index, 7);
  EXPECT_EQ(code, 110);
  code = 77;
  kv::panuid_by_name(code, index, name("pi0"));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(code, 77);

  kv::panuid_by_index(code, 65, n);
  EXPECT_EQ(code, -13);
  EXPECT_EQ(n, name("ANUM"));
  for (int32_t outside : {0, 66, -1}) {
    kv::panuid_by_index(code, outside, n);
    EXPECT_EQ(code, 0) << outside;
    EXPECT_EQ(n, name("")) << outside;
  }
}

}  // namespace
