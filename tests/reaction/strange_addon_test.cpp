// The strange-particle add-on and its parametrised cross sections against analytic results,
// published thresholds and the rule that the add-on never changes the cascade it rides on.
#include "reaction/strange_addon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cascade_setup.hpp"
#include "deexcitation/reaction_blocks.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade.hpp"
#include "reaction/lowpec.hpp"
#include "reaction/projectile_target.hpp"
#include "reaction/strange_cross_sections.hpp"
#include "run/interaction_scalars.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"
#include "transport/reaction_services.hpp"

namespace {

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

using kvtest::reaction;

// A checksum of the cascade's products and the next random number after it.
struct cascade_result {
  int32_t mv = 0;
  double sum = 0.0;
  double next = 0.0;
  bool operator==(const cascade_result& o) const {
    return mv == o.mv && std::memcmp(&sum, &o.sum, sizeof sum) == 0 && next == o.next;
  }
};

cascade_result seeded_cascade(long seed) {
  reaction(4, 2000.0f, 6);
  kv::init_ran(seed);
  int32_t ntrans = 0, mv = 0, ircas = 0, iret = 0;
  kv::cascan(ntrans, kv::sp(0.2f), kv::sp(1.3f), mv, ircas, iret);
  cascade_result r;
  r.mv = mv;
  for (int i = 1; i <= mv; ++i)
    for (int w = 1; w <= 9; ++w) r.sum += kv::memorx.pme(w, i) * (w + 0.5 * i);
  r.next = kv::rndmd();
  return r;
}

double channel_weight() {
  const auto& st = kv::strange_tallies;
  double s = 0.0;
  for (int i = 1; i <= 8; ++i) s += st.ystr(i);
  return s;
}
double string_weight() {
  const auto& st = kv::strange_tallies;
  return st.stry(1) + st.stry(2) + st.stry(3) + st.stry(4);
}

// The add-on rides on the cascade: switched on for K+ in pi+ +12C at 2 GeV each of its routes
// fills its tallies; switched off again, the same seeds give the same cascades bit for bit, so
// the add-on leaves no trace in the string model's settings or the cascade's state.
TEST(StrangeAddon, FillsItsTalliesAndLeavesTheCascadeAlone) {
  cascade_result off[3];
  for (int s = 0; s < 3; ++s) off[s] = seeded_cascade(11 + s);
  const double e_switch = kv::qgsm_settings.e_switch;
  struct route_case {
    int variant;
    bool string_route;
  };
  for (const route_case rc : {route_case{1, false}, route_case{2, false}, route_case{3, true},
                              route_case{4, true}, route_case{5, false}, route_case{6, false}}) {
    kv::strange_tallies = kv::strange_tallies_block{};
    kv::strange_settings s;
    s.channel = 1;
    s.trials = 3;
    s.variant = rc.variant;
    kv::set_strange_settings(s);
    for (int e = 0; e < 30; ++e) seeded_cascade(100 + e);
    if (rc.string_route) {
      EXPECT_GT(string_weight(), 0.0) << "variant " << rc.variant;
    } else {
      EXPECT_GT(channel_weight(), 0.0) << "variant " << rc.variant;
      EXPECT_GT(kv::strange_tallies.ycount(1) + kv::strange_tallies.ycount(3), 0);
    }
    EXPECT_GT(kv::strange_tallies.resca_counts(3), 0.0);
    EXPECT_EQ(kv::qgsm_settings.e_switch, e_switch);
  }
  kv::set_strange_settings(kv::strange_settings{});
  for (int s = 0; s < 3; ++s) EXPECT_TRUE(seeded_cascade(11 + s) == off[s]) << "seed " << 11 + s;
}

// A pair of two cascade pions below the kaon-pair threshold adds nothing to any tally.
TEST(StrangeAddon, BelowThresholdAddsNothing) {
  reaction(4, 2000.0f, 6);
  kv::strange_tallies = kv::strange_tallies_block{};
  kv::strange_settings s;
  s.channel = 1;
  s.trials = 5;
  s.variant = 5;
  kv::set_strange_settings(s);
  kv::cascade_work.kindev = 5;
  kv::cascade_pair_tables.idcros(1) = 120;
  kv::cascade_pair_tables.idcros(2) = -120;
  kv::particle_record r1, r2;
  kv::code_record q1, q2;
  r1.fill(0.0);
  r2.fill(0.0);
  q1.fill(0);
  q2.fill(0);
  r1(6) = 0.2;
  r2(6) = -0.2;
  r1(9) = r2(9) = 0.14;
  r1(8) = r2(8) = std::sqrt(0.04 + 0.0196) - 0.14;
  q1(1) = 1;
  q2(1) = -1;
  double work = 0.0;
  const double v[3] = {0, 0, 0};
  kv::strant(work, v, 2, 0, 1, r1, q1, r2, q2, s.trials, s.channel, 30.0, 0.0);
  EXPECT_EQ(channel_weight(), 0.0);
  EXPECT_EQ(kv::strange_tallies.ycount(1) + kv::strange_tallies.ycount(3), 0);
  EXPECT_EQ(kv::strange_tallies.resca_counts(3), 0.0);
  kv::set_strange_settings(kv::strange_settings{});
}

// densnd's density is that of a Fermi gas of protons and neutrons (four states per momentum) in
// the local Fermi energy, n = 2 (2 m T_F)^{3/2} / (3 pi^2 (hbar c)^3); at 208Pb's centre it is
// near the saturation density 0.16 fm^-3.
TEST(StrangeAddon, DensityIsTheFermiGasOfTheLocalFermiEnergy) {
  reaction(2, 1000.0f, 82);
  auto& is = kv::interaction_scalars;
  kv::cascade_pair_tables.strange_variant = 1;
  double n, nx, x;
  kv::densnd(2, 0.0, n, nx, x);
  const double hbarc = 0.1973269804, m = 0.939;
  const double tf = is.tfermi0(2) * std::pow(kv::density_shape(2, 0.0), 2.0 / 3.0);
  const double fermi_gas =
      2.0 * std::pow(2.0 * m * tf, 1.5) / (3.0 * M_PI * M_PI * std::pow(hbarc, 3));
  EXPECT_NEAR(n, fermi_gas, 0.01 * fermi_gas);
  EXPECT_NEAR(n, 0.16, 0.03);
  EXPECT_GT(x, 0.0);
  EXPECT_LT(x, 0.5);
  EXPECT_DOUBLE_EQ(nx, n * x);
  // A larger fluctuation radius holds more pairs.
  kv::cascade_pair_tables.strange_variant = 3;
  double n3, nx3, x3;
  kv::densnd(2, 0.0, n3, nx3, x3);
  EXPECT_GT(x3, x);
  kv::cascade_pair_tables.strange_variant = 0;
}

TEST(StrangeAddon, MomentumBinsOfTheSampledNucleons) {
  struct bin_case {
    double p;
    int bin;
  };
  for (const bin_case c : {bin_case{0.0, 1}, bin_case{0.019, 1}, bin_case{0.021, 2},
                           bin_case{0.739, 37}, bin_case{0.74, 38}, bin_case{5.0, 38}}) {
    kv::strange_tallies.dpfer.fill(0.0);
    kv::dpfer_add(c.p, 0.5);
    EXPECT_EQ(kv::strange_tallies.dpfer(c.bin), 0.5) << c.p;
    EXPECT_EQ(kv::strange_tallies.dpfer(41), 0.5);
    EXPECT_DOUBLE_EQ(kv::strange_tallies.dpfer(39), 0.5 * c.p);
  }
}

// bltz keeps every draw within (0, a]; newfer's momenta follow p^2 times its smoothed Fermi edge
// (1 + exp(-k pF)) / (1 + exp(k (p - pF))) on [0, 2 pF]: the sampled mean against the quadrature.
TEST(StrangeAddon, SampledNucleonMomenta) {
  kv::init_ran(3);
  for (int i = 0; i < 2000; ++i) {
    double x;
    ASSERT_TRUE(kv::bltz(0.55, 0.115, x));
    EXPECT_GT(x, 0.0);
    EXPECT_LE(x, 0.55);
  }
  reaction(2, 1000.0f, 82);
  const auto& is = kv::interaction_scalars;
  const double tf = is.tfermi0(2) * std::pow(kv::density_shape(2, 0.0), 2.0 / 3.0);
  const double pf = std::sqrt((1.88 + tf) * tf);
  const double point[3] = {0, 0, 0};
  double sum = 0.0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    kv::particle_record r;
    kv::newfer(point, 2, r);
    const double p[3] = {r(4), r(5), r(6)};
    const double pm = std::sqrt(dot(p, p));
    ASSERT_LE(pm, 2.0 * pf);
    EXPECT_NEAR(r(8), std::sqrt(pm * pm + 0.8836) - 0.94, 1e-12);
    sum += pm;
  }
  double num = 0.0, den = 0.0;
  for (int i = 0; i < 20000; ++i) {
    const double p = (i + 0.5) * 2.0 * pf / 20000;
    const double f = p * p / (1.0 + std::exp(17.327139 * (p - pf)));
    num += p * f;
    den += f;
  }
  EXPECT_NEAR(sum / n, num / den, 0.01 * pf);
}

// piizo: the pion and the decay nucleon come from one Delta of mass within its band, with the
// pion's energy fixed by the two-body decay; the masses follow the Breit-Wigner weight of wmd over
// the band (the sampled mean against the quadrature of that weight).
TEST(StrangeAddon, DeltaFormationAndDecay) {
  kv::init_ran(5);
  const double v[3] = {0, 0, 0};
  double ppi[3], pn[3];
  EXPECT_FALSE(kv::piizo(2.0, v, ppi, pn));  // below 1.081 + 0.939
  const double w = 2.6;
  double mean = 0.0;
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(kv::piizo(w, v, ppi, pn));
    const double epi = std::sqrt(dot(ppi, ppi) + 0.139 * 0.139);
    const double en = std::sqrt(dot(pn, pn) + 0.939 * 0.939);
    double p[3];
    for (int a = 0; a < 3; ++a) p[a] = ppi[a] + pn[a];
    const double e = epi + en;
    const double md = std::sqrt(e * e - dot(p, p));
    ASSERT_GE(md, 1.081 - 1e-9);
    ASSERT_LE(md, w - 0.939 + 1e-9);
    // The Delta moves with the two-body momentum of its mass against the recoil nucleon.
    const double ed = (w * w + md * md - 0.939 * 0.939) / (2.0 * w);
    EXPECT_NEAR(e, ed, 1e-9);
    mean += md;
  }
  double num = 0.0, den = 0.0;
  for (int i = 0; i < 4000; ++i) {
    const double m = 1.081 + (i + 0.5) * (w - 0.939 - 1.081) / 4000;
    double tau, bw;
    kv::wmd(m, tau, bw);
    num += m * bw;
    den += bw;
  }
  EXPECT_NEAR(mean / n, num / den, 0.005);
}

TEST(StrangeAddon, PauliBlockingOfTheRecoil) {
  kv::init_ran(9);
  const double rest[3] = {0, 0, 0};
  const double fast[3] = {0, 0, 0.9};
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(kv::paulbl(0.1, rest));
    EXPECT_FALSE(kv::paulbl(0.3, rest));
    EXPECT_FALSE(kv::paulbl(0.1, fast));
  }
}

// lowpec files the products of each of its collisions from entry 1, and each collision keeps
// the pair's baryon number and charge.
TEST(Lowpec, ProductsOverwriteTheMemoryFromEntryOne) {
  reaction(2, 1000.0f, 6);
  kv::init_ran(21);
  kv::cascade_work.saved_pair(1) = 1120;
  kv::cascade_work.saved_pair(2) = 1120;
  kv::cascade_pair_tables.elastic_switch = 0;
  kv::particle_record a, unused, b;
  a.fill(0.0);
  b.fill(0.0);
  unused.fill(0.0);
  a(6) = 10.0;
  a(9) = b(9) = 0.938;
  a(8) = std::sqrt(100.0 + 0.938 * 0.938) - 0.938;
  kv::memorx.ime.fill(0);
  kv::lowpec(a, unused, b);
  ASSERT_EQ(kv::qgsm_event_flags.event_abort, 0);
  // Each collision files its products from entry 1 and leaves the entries behind them alone, so
  // past the last collision's products an earlier, longer collision's may remain. The last one's
  // are the first nptcl entries of the string model's list, each filed under its own code.
  const auto& pl = kv::pptcl_block;
  ASSERT_GE(pl.nptcl, 2);
  int32_t q = 0, s = 0, bsum = 0;
  for (int i = 1; i <= pl.nptcl; ++i) {
    EXPECT_EQ(kv::idpme_block.idpme(i), pl.ident(i)) << i;
    q += kv::memorx.ime(1, i);
    s += kv::memorx.ime(3, i);
    bsum += kv::memorx.ime(4, i);
  }
  EXPECT_EQ(q, 2);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(bsum, 2);
}

// --- Parametrised cross sections -----------------------------------------------------------------

// Thresholds of the forms are the published ones: NN -> NN eta opens at T = 1.255 GeV, pi N ->
// K Lambda at sqrt(s) = 1.609 GeV and pi N -> K Sigma at 1.686 GeV.
TEST(StrangeCrossSections, Thresholds) {
  EXPECT_EQ(kv::sppeta(1.25), 0.0);
  EXPECT_GT(kv::sppeta(1.30), 0.0);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(kv::stsu(i, 1.686), 0.0) << i;
    EXPECT_GT(kv::stsu(i, 1.75), 0.0) << i;
  }
  EXPECT_EQ(kv::stsu(5, 1.609), 0.0);
  EXPECT_GT(kv::stsu(5, 1.65), 0.0);
  EXPECT_EQ(kv::stsu(6, 2.0), 0.0);
  // szwer: zero at the sum of its two masses, the fourth power of the momentum above it.
  EXPECT_EQ(kv::szwer(1, 2.054 + 0.494), 0.0);
  const double w = 3.0, big = 2.054, m = 0.494;
  const double ps =
      std::sqrt((w * w - (big + m) * (big + m)) * (w * w - (big - m) * (big - m))) / (2.0 * w);
  EXPECT_NEAR(kv::szwer(2, w), 0.049 * std::pow(ps / 0.494, 4), 1e-12);
}

// pi d -> p p, the absorption of spidpp, peaks at the Delta, near 130 MeV pion kinetic energy.
TEST(StrangeCrossSections, PionAbsorptionPeaksAtTheDelta) {
  double best = 0.0, at = 0.0;
  for (double t = 0.05; t <= 0.5; t += 0.001) {
    const double s = kv::spidpp(t);
    if (s > best) {
      best = s;
      at = t;
    }
  }
  EXPECT_NEAR(at, 0.13, 0.02);
}

TEST(StrangeCrossSections, LambdaChannelsAndExtrapolation) {
  const double t = 3.0;
  // ssl keeps the Lambda channels of sst and gives 0 for kinds 4 to 7.
  EXPECT_EQ(kv::ssl(1, 1, 1, 1, 1, t), kv::sig(t, 1));
  EXPECT_EQ(kv::ssl(1, 1, 1, 0, 1, t), kv::sig(t, 2));
  EXPECT_EQ(kv::ssl(0, 1, 0, 1, 1, t), kv::sig(t, 23));
  EXPECT_EQ(kv::ssl(1, 1, 1, 1, 2, t), 0.0);
  EXPECT_EQ(kv::ssl(1, 1, 1, 1, 5, t), 0.0);
  EXPECT_EQ(kv::ssl(1, 1, 1, 1, 3, t), kv::sst(1, 1, 1, 1, 3, t, 0));
  EXPECT_LE(kv::ssl(1, 1, 1, 0, 1, t), kv::sst(1, 1, 1, 0, 1, t, 0));
  // sthe starts at its value y at 3.325 GeV and reaches the plateau of its kind.
  const double plateau = 3.325 * std::exp(0.6117250801683269);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_DOUBLE_EQ(kv::sthe(3.325, i, 0.25), 0.25);
    EXPECT_NEAR(kv::sthe(plateau, i, 0.25), i <= 2 ? 1.8 : i <= 6 ? 0.9 : 0.6, 1e-12);
  }
  struct str_case {
    int sw, k;
    double want;
  };
  for (const str_case c : {str_case{1, 5, 20.0}, str_case{1, 7, 0.0}, str_case{0, 2, 13.0},
                           str_case{0, 7, 40.0}, str_case{0, 3, 30.0}}) {
    kv::strange_tallies.string_switch = c.sw;
    double s;
    kv::sigstr(c.k, 2.0, s);
    EXPECT_EQ(s, c.want) << c.sw << " " << c.k;
  }
  kv::strange_tallies.string_switch = 0;
}

// Charge conservation closes two classes of the two-baryon table: the pair of total charge 0 has
// no final state of class 4, the pair of charge 2 none of class 5, at any energy and also when
// one channel is drawn. The open neighbours of the same classes are positive at these energies.
TEST(StrangeCrossSections, ClosedTwoBaryonClassesGiveZero) {
  for (double t : {2.0, 3.0, 6.0}) {
    for (int sample : {0, 1}) {
      EXPECT_EQ(kv::sst(1, 1, 0, 0, 4, t, sample), 0.0) << t;
      EXPECT_EQ(kv::sst(1, 1, 1, -1, 4, t, sample), 0.0) << t;
      EXPECT_EQ(kv::sst(1, 1, 1, 1, 5, t, sample), 0.0) << t;
    }
    EXPECT_GT(kv::sst(1, 1, 1, 0, 4, t, 0), 0.0) << t;
    EXPECT_GT(kv::sst(1, 1, 1, 0, 5, t, 0), 0.0) << t;
  }
}

// The channel table of the parametrised strangeness production, as published, row by row: two
// baryons by their total charge, a meson and a baryon by their two charges; the choices over the
// other channel forms (sct over sic, ssdt over sigd) take the same channels, and ssdt and ssdl
// are closed to every pair but two baryons.
TEST(StrangeCrossSections, ChannelTableOfTheStrangenessProduction) {
  struct row {
    int b1, b2, q1, q2, kind;
    std::vector<int> channels;
  };
  const row rows[] = {
      {1, 1, 0, 0, 1, {13}},        {1, 1, 1, 0, 0, {2, 9, 11}}, {1, 1, 1, 1, 9, {1, 5, 7}},
      {1, 1, 0, 0, 2, {4, 14, 12}}, {1, 1, 1, 0, 2, {3, 8, 10}}, {1, 1, 1, 1, 2, {6}},
      {1, 1, 0, 0, 3, {4}},         {1, 1, 1, 0, 3, {2, 3}},     {1, 1, 1, 1, 3, {1}},
      {1, 1, 0, 0, 4, {}},          {1, 1, 1, 0, 4, {8}},        {1, 1, 1, 1, 4, {5, 6}},
      {1, 1, 0, 0, 5, {13, 14}},    {1, 1, 1, 0, 5, {11}},       {1, 1, 1, 1, 5, {}},
      {1, 1, 0, 0, 6, {12}},        {1, 1, 1, 0, 6, {9, 10}},    {1, 1, 1, 1, 6, {7}},
      {1, 1, 1, 1, 7, {}},          {1, 1, 2, 1, 1, {}},         {0, 1, -1, 1, 1, {21}},
      {0, 1, 0, 0, 0, {27}},        {0, 1, 0, 1, 1, {23, 25}},   {0, 1, 1, 0, 1, {17, 18}},
      {0, 1, 1, 1, 1, {15}},        {0, 1, -1, 0, 2, {22}},      {0, 1, -1, 1, 2, {19, 20}},
      {0, 1, 0, 0, 2, {28, 26}},    {0, 1, 0, 1, 2, {24}},       {0, 1, 1, 0, 2, {16}},
      {0, 1, -1, 1, 3, {19}},       {0, 1, 0, 0, 3, {26}},       {0, 1, 0, 1, 3, {23}},
      {0, 1, 1, 0, 3, {18}},        {0, 1, 1, 1, 3, {}},         {0, 1, 0, 1, 4, {24}},
      {0, 1, 1, 0, 4, {16}},        {0, 1, 1, 1, 4, {15}},       {0, 1, -1, 0, 5, {22}},
      {0, 1, -1, 1, 5, {21}},       {0, 1, 0, 0, 5, {27}},       {0, 1, -1, 1, 6, {20}},
      {0, 1, 0, 0, 6, {28}},        {0, 1, 0, 1, 6, {25}},       {0, 1, 1, 0, 6, {17}},
  };
  const double t = 3.0;
  for (const auto& r : rows) {
    int32_t ch[3];
    const int32_t n = kv::sst_channels(r.b1, r.b2, r.q1, r.q2, r.kind, ch);
    ASSERT_EQ(n, int32_t(r.channels.size())) << r.b1 + r.b2 << " " << r.q1 << r.q2 << " " << r.kind;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(ch[i], r.channels[i]);
      sum += kv::sig(t, ch[i]);
    }
    EXPECT_EQ(kv::sst(r.b1, r.b2, r.q1, r.q2, r.kind, t, 0), sum);
    // sic and sigd have no published coefficients here: their choices give 0 mb.
    EXPECT_EQ(kv::sct(r.b1, r.b2, r.q1, r.q2, r.kind, t, 0), 0.0);
    EXPECT_EQ(kv::ssdt(r.b1, r.b2, r.q1, r.q2, r.kind, t, 1), 0.0);
  }
  // A drawn channel is one of those listed, and the draws follow their cross sections.
  kv::init_ran(7);
  int first = 0;
  const double s1 = kv::sig(t, 2), s2 = kv::sig(t, 9), s3 = kv::sig(t, 11);
  for (int i = 0; i < 4000; ++i) {
    const double v = kv::sst(1, 1, 1, 0, 0, t, 1);
    ASSERT_TRUE(v == s1 || v == s2 || v == s3) << v;
    first += v == s1;
  }
  const double p = s1 / (s1 + s2 + s3);
  EXPECT_NEAR(first / 4000.0, p, 4.0 * std::sqrt(p * (1 - p) / 4000.0));
}

// gammp against closed forms: P(1, x) = 1 - exp(-x), P(1/2, x) = erf(sqrt(x)), and
// gammln(n) = ln (n - 1)!.
TEST(StrangeCrossSections, IncompleteGammaFunction) {
  for (float x : {0.0f, 0.1f, 0.5f, 1.0f, 1.9f, 2.1f, 5.0f, 20.0f}) {
    EXPECT_NEAR(kv::gammp(1.0f, x), 1.0 - std::exp(-static_cast<double>(x)), 2e-6) << x;
    EXPECT_NEAR(kv::gammp(0.5f, x), std::erf(std::sqrt(static_cast<double>(x))), 2e-6) << x;
  }
  EXPECT_NEAR(kv::gammln(1.0f), 0.0, 1e-6);
  EXPECT_NEAR(kv::gammln(5.0f), std::log(24.0), 1e-5);
  EXPECT_NEAR(kv::gammln(11.0f), std::log(3628800.0), 1e-5);
}

}  // namespace
