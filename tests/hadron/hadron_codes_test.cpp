/*
 * Compares the integer hadron codes with literal tables, from their decoding into flavours, spin
 * and table position to names, quantum numbers and the low-energy index, and also runs the
 * routines that build or split codes. Tests of routines that draw random numbers put a scripted
 * object in scope, which feeds rndmd chosen values and makes the result exact. The frequency test
 * uses the seeded generator instead and allows statistical scatter. Script and generator are
 * global state, so a script must end with its scope before real draws are wanted.
 */
#include "hadron/hadron_codes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/random.hpp"

namespace {

using namespace kv;

// label fills eight characters with trailing blanks and no terminator, hence the explicit length.
// The question marks survive in the result if label writes nothing. An all-blank label gives an
// empty string, because npos + 1 wraps to 0.
std::string name_of(int32_t id) {
  char lab[8] = {'?', '?', '?', '?', '?', '?', '?', '?'};
  label(lab, id);
  std::string s(lab, 8);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Scripts the next uniform numbers of rndmd for one scope.
struct scripted {
  // The script points into this object's own vector, so the object has to stay alive and uncopied
  // while numbers are drawn.
  explicit scripted(std::vector<double> v) : values(std::move(v)) {
    rndmd_script.values = values.data();
    rndmd_script.count = static_cast<int>(values.size());
    rndmd_script.next = 0;
  }
  // A zero count ends the script before the vector is freed; the stale pointer must not be read
  // after that.
  ~scripted() { rndmd_script.count = 0; }
  std::vector<double> values;
};

TEST(HadronCodes, FlavorDecodesCodesAndTablePositions) {
  struct row {
    int32_t id, f1, f2, f3, spin, index;
  };
  const row rows[] = {
      {1120, 1, 1, 2, 0, 126},     // p = uud
      {-2130, -2, -1, -3, 0, -1},  // anti-Lambda: index checked against 2130 below
      {120, 0, 1, -2, 0, 54},      // pi+ = u dbar
      {-120, 0, -1, 2, 0, 54},    {20, 0, 0, 0, 0, 20},  // K0 short
      {-20, 0, 0, 0, 0, 21},                             // K0 long
      {12, 0, 0, 0, 0, 12},                              // electron
      {80, 0, 0, 0, 0, 42},                              // first heavy boson shares position 42
      {1200, 1, 2, 0, 0, 0},                             // ud diquark
      {-1100, -1, -1, 0, 0, 0},   {0, 0, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    int32_t f1, f2, f3, js, index;
    flavor(r.id, f1, f2, f3, js, index);
    EXPECT_EQ(f1, r.f1) << r.id;
    EXPECT_EQ(f2, r.f2) << r.id;
    EXPECT_EQ(f3, r.f3) << r.id;
    EXPECT_EQ(js, r.spin) << r.id;
    // An index of -1 in a row means that the position is not compared here.
    if (r.index >= 0) {
      EXPECT_EQ(index, r.index) << r.id;
    }
  }
  // Hadron and antihadron share one table position. The kaon codes 20 and -20 above differ from
  // this: there the sign selects position 20 or 21.
  int32_t a, b, c, d, i1, i2;
  flavor(2130, a, b, c, d, i1);
  flavor(-2130, a, b, c, d, i2);
  EXPECT_EQ(i1, i2);
}

TEST(HadronCodes, NamesOfCodes) {
  struct row {
    int32_t id;
    const char* name;
  };
  const row rows[] = {{20, "KS"},       {-20, "KL"},     {330, "ETAP"},  {110, "PI0"},
                      {221, "OMEG"},    {1120, "P"},     {-1120, "AP"},  {-1111, "ADL--"},
                      {3331, "OM-"},    {-3331, "AOM+"}, {-1130, "AS-"}, {1200, "UD0."},
                      {-1200, "AUD0."}, {12, "E-"},      {-12, "E+"},    {-130, "K-"},
                      {-230, "AK0"},    {331, "PHI"},    {2130, "L"},    {-2330, "AXI+"}};
  for (const row& r : rows) EXPECT_EQ(name_of(r.id), r.name) << r.id;
  // A meson with spin digit 2 has no name: the caller's text stays.
  char lab[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  label(lab, 122);
  EXPECT_EQ(std::string(lab, 8), "xxxxxxxx");
}

TEST(HadronCodes, QuantumNumbersMatchTheQuarkContent) {
  // Published charges, strangeness and baryon numbers of the hadrons.
  struct row {
    int32_t id;
    double q;
    int32_t s, b;
  };
  // An s quark counts as strangeness -1, so 3331 has -3 and 130, with its anti-s, has +1. The last
  // row holds two anti-u quarks, 2 * (-2/3) = -4/3, a value without an exact binary form, so
  // charges are compared with a tolerance.
  const row rows[] = {
      {1120, 1, 0, 1},   {1220, 0, 0, 1},   {-1120, -1, 0, -1}, {1111, 2, 0, 1},
      {2221, -1, 0, 1},  {-2330, 1, 2, -1}, {3331, -1, -3, 1},  {130, 1, 1, 0},
      {-130, -1, -1, 0}, {230, 0, 1, 0},    {2130, 0, -1, 1},   {12, -1, 0, 0},
      {-12, 1, 0, 0},    {20, 0, 0, 0},     {999, 0, 0, 0},     {-1100, -4.0 / 3.0, 0, -1}};
  for (const row& r : rows) {
    EXPECT_NEAR(charge(r.id), r.q, 1e-12) << r.id;
    EXPECT_EQ(is(r.id), r.s) << r.id;
    EXPECT_EQ(ib(r.id), r.b) << r.id;
  }
  EXPECT_EQ(ib(1000), 1);  // every code from 1000 on counts as a baryon
}

TEST(HadronCodes, LowEnergyIndexRoundTrips) {
  for (int32_t i = 1; i <= n_low_energy; ++i) {
    int32_t id = 0, back = 0;
    forid(i, id);
    backid(id, back);
    EXPECT_EQ(back, i) << id;
  }
  // Starting from -1 shows that backid itself writes the 0 for a code without a low-energy index.
  int32_t l = -1;
  backid(11, l);
  EXPECT_EQ(l, 0);
  backid(2130, l);
  EXPECT_EQ(l, 44);
}

TEST(HadronCodes, NamedCodesAndLowEnergyClassesMatchTheTables) {
  // The named codes carry the published quantum numbers of their hadrons.
  struct row {
    int32_t id;
    const char* name;
    double q;
    int32_t s, b;
  };
  const row rows[] = {{hcode::pi0, "PI0", 0, 0, 0},      {hcode::omega, "OMEG", 0, 0, 0},
                      {hcode::phi, "PHI", 0, 0, 0},      {hcode::proton, "P", 1, 0, 1},
                      {hcode::electron, "E-", -1, 0, 0}, {hcode::k0, "", 0, 1, 0},
                      {hcode::neutron, "", 0, 0, 1},     {hcode::eta, "", 0, 0, 0},
                      {hcode::gamma, "", 0, 0, 0},       {hcode::eta_prime, "ETAP", 0, 0, 0},
                      {hcode::rho0, "", 0, 0, 0}};
  for (const row& r : rows) {
    // An empty name in a row means that only the quantum numbers are compared.
    if (r.name[0] != '\0') {
      EXPECT_EQ(name_of(r.id), r.name) << r.id;
    }
    EXPECT_NEAR(charge(r.id), r.q, 1e-12) << r.id;
    EXPECT_EQ(is(r.id), r.s) << r.id;
    EXPECT_EQ(ib(r.id), r.b) << r.id;
  }
  EXPECT_TRUE(is_nucleon_code(hcode::proton) && is_nucleon_code(hcode::neutron));
  EXPECT_FALSE(is_nucleon_code(-hcode::proton) || is_nucleon_code(2130));
  // Each low-energy index is a baryon (not an antibaryon), a nucleon or a Delta exactly when
  // its hadron is.
  int nucleons = 0, deltas = 0;
  for (int32_t l = 1; l <= n_low_energy; ++l) {
    int32_t id = 0;
    forid(l, id);
    const std::string name = name_of(id);
    EXPECT_EQ(is_le_baryon(l), ib(id) == 1) << l << " " << id;
    EXPECT_EQ(is_le_nucleon(l), id == 1120 || id == 1220) << l << " " << id;
    EXPECT_EQ(is_le_delta(l), name.rfind("DL", 0) == 0) << l << " " << name;
    nucleons += is_le_nucleon(l);
    deltas += is_le_delta(l);
  }
  // The loop compares two answers that could agree by both being false throughout; the totals
  // prove that the two nucleons and four Deltas do occur.
  EXPECT_EQ(nucleons, 2);
  EXPECT_EQ(deltas, 4);
  int32_t id = 0;
  forid(le_proton, id);
  EXPECT_EQ(id, hcode::proton);
  forid(le_neutron, id);
  EXPECT_EQ(id, hcode::neutron);
}

TEST(HadronCodes, IdparsAndFlavobFromScriptedNumbers) {
  {
    scripted s({0.2});  // spin digit int(0.2 + 0.5) = 0
    EXPECT_EQ(idpars(1, -2, 0, 0), 120);
  }
  {
    // int(0.7 + 0.5) = 1 gives the spin digit, and the negative leading flavour gives the sign.
    scripted s({0.7});
    EXPECT_EQ(idpars(-1, 2, 0, 0), -121);
  }
  {
    scripted s({0.1});
    EXPECT_EQ(idpars(2, -3, 0, 0), 230);
    // A third argument of 1 fixes the spin instead of drawing it: a fourth argument of 2 asks for
    // digit 0, and 1 asks for digit 1.
    EXPECT_EQ(idpars(1, 1200, 1, 2), 1120);
    EXPECT_EQ(idpars(1, 1200, 1, 1), 1121);
    EXPECT_EQ(idpars(3, 3300, 1, 2), 3331);  // three equal flavours: always spin 3/2
  }
  {
    scripted s({0.9, 0.3});  // forced spin 0 uds: v > 0.5 keeps 1230, else 2130
    EXPECT_EQ(idpars(3, 1200, 1, 2), 1230);
    EXPECT_EQ(idpars(3, 1200, 1, 2), 2130);
  }
  // One number from each third of the unit interval removes one quark of uud: taking a u leaves ud
  // (1200), taking the d leaves uu (1100).
  const int32_t quark[3] = {1, 1, 2}, rest[3] = {1200, 1200, 1100};
  const double u[3] = {0.1, 0.5, 0.9};
  for (int k = 0; k < 3; ++k) {
    scripted s({u[k]});
    int32_t q, dq;
    flavob(1120, q, dq);
    EXPECT_EQ(q, quark[k]);
    EXPECT_EQ(dq, rest[k]);
  }
}

TEST(HadronCodes, RndmdSkipsScriptedOneAndZero) {
  scripted s({1.0, 0.0, 0.25, 1.0, 0.75});
  EXPECT_EQ(rndmd(), 0.25);
  EXPECT_EQ(rndmd(), 0.75);
}

TEST(HadronCodes, RandomFlavourFrequencies) {
  // eta' flavours: u, d with 3/8 each and s with 1/4; u ubar pseudoscalars: pi0 1/2, eta 1/4,
  // eta' 1/4. Counts must lie within 3 standard deviations of the expectations.
  init_ran(12345);
  constexpr int n = 20000;
  int f[4] = {}, m[3] = {};
  for (int i = 0; i < n; ++i) {
    int32_t a, b, c, d, e;
    flavor(330, a, b, c, d, e);
    ++f[b];
    const int32_t code = idpars(1, -1, 1, 2);
    ++m[code == 110 ? 0 : (code == 220 ? 1 : 2)];
  }
  // Binomial scatter: for p = 0.375 the mean is 7500 and the deviation about 68, so counts may be
  // off by about 205. With the fixed seed the counts repeat, but a change in the number of draws
  // per call shifts them.
  auto within = [](int count, double p) {
    const double mean = n * p, sd = std::sqrt(n * p * (1 - p));
    return std::fabs(count - mean) <= 3 * sd;
  };
  EXPECT_TRUE(within(f[1], 0.375)) << f[1];
  EXPECT_TRUE(within(f[2], 0.375)) << f[2];
  EXPECT_TRUE(within(f[3], 0.25)) << f[3];
  EXPECT_TRUE(within(m[0], 0.5)) << m[0];
  EXPECT_TRUE(within(m[1], 0.25)) << m[1];
  EXPECT_TRUE(within(m[2], 0.25)) << m[2];
}

}  // namespace
