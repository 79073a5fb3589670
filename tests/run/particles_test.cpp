/*
 * Pins the isotope table, the particle kind table and the records built from them against literal
 * values. The first tests check the table itself: its index arrays, the order of its records, and
 * what the lookups return and print for isotopes that are absent. Later tests map kind numbers to
 * charge, nucleon number, PDG code and mass, and map charge and nucleon number back to a kind. The
 * last one fills particle records from both directions and runs the energy and momentum
 * conversions on them. Most floating-point values are compared exactly, so a changed digit in a
 * table fails here.
 */
#include "run/particles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "support/test_support.hpp"

namespace {

// Each row gives an element's range of mass numbers and its default isotope. A record is found by
// offset from the element's first index, so count, first and last mass number together fix the
// block: carbon runs from 8 to 23, which makes 23 - 8 + 1 = 16 records.
TEST(Particles, IsotopeTableTellingRows) {
  struct Row {
    unsigned z;
    int first_a, last_a;
    int default_a;
    double mass, abundance;
  };
  const Row rows[] = {
      {0, 1, 1, 1, 1.008664916, 1.0},           {1, 1, 7, 1, 1.00782503223, 0.999885},
      {2, 3, 10, 4, 4.00260325413, 0.99999866}, {6, 8, 23, 12, 12.0, 0.9893},
      {8, 12, 28, 16, 15.99491461957, 0.99757}, {26, 45, 74, 56, 55.93493633, 0.91754},
      {82, 178, 220, 208, 207.9766525, 0.524},  {92, 217, 243, 238, 238.0507884, 0.992742},
      {118, 293, 295, 293, 293.21356, 0.0},
  };
  for (const Row& r : rows) {
    const int first = kv::isotope_first_index[r.z];
    EXPECT_EQ(kv::isotope_count[r.z], r.last_a - r.first_a + 1) << r.z;
    EXPECT_EQ(kv::isotope_table[first].a, r.first_a) << r.z;
    EXPECT_EQ(kv::isotope_table[first + kv::isotope_count[r.z] - 1].a, r.last_a) << r.z;
    const kv::isotope_record d = kv::kv_isotope_default(r.z);
    EXPECT_EQ(d.a, r.default_a) << r.z;
    EXPECT_EQ(d.mass, r.mass) << r.z;
    EXPECT_EQ(d.abundance, r.abundance) << r.z;
    // The lookup by charge and mass number must reach the same record as the default lookup above.
    EXPECT_EQ(kv::kv_isotope_mass_u(r.z, static_cast<unsigned>(r.default_a)), r.mass);
  }
  const char* hydrogen[] = {"H", "D", "T", "H", "H", "H", "H"};
  // The single record for Z = 0 takes index 0, so hydrogen's seven start at index 1. Only mass
  // numbers 2 and 3 have symbols of their own.
  for (int k = 0; k < 7; ++k) EXPECT_STREQ(kv::isotope_table[1 + k].symbol, hydrogen[k]);
  EXPECT_STREQ(kv::isotope_table[0].symbol, "n");
  // Z = 119 is a valid index into the arrays but owns no records, and its default is a marker
  // record whose z is 65535.
  EXPECT_EQ(kv::isotope_count[119], 0);
  EXPECT_EQ(kv::kv_isotope_default(119).z, 65535);
}

// Lookups that add an offset to an element's first index work only if its mass numbers rise by one
// without gaps and the elements follow each other in order of charge. This test guards both rules
// over the whole table.
TEST(Particles, IsotopeTableIsContiguous) {
  int z = 0, expected_index = 0;
  for (int i = 1; i < kv::isotope_records; ++i) {
    const auto& prev = kv::isotope_table[i - 1];
    const auto& cur = kv::isotope_table[i];
    // Neighbours either belong to one element and differ by one in mass number, or step to the
    // next element, where the mass number may start anywhere.
    ASSERT_TRUE(cur.z == prev.z ? cur.a == prev.a + 1 : cur.z == prev.z + 1) << i;
    ASSERT_GT(cur.mass, 0.0);
  }
  // The first index of an element is the sum of the counts before it: 0 for Z = 0, 1 for hydrogen
  // after one record, 8 for helium after seven more. After Z = 118 the sum must equal the table
  // size.
  for (z = 0; z <= 118; ++z) {
    ASSERT_EQ(kv::isotope_first_index[z], expected_index) << z;
    expected_index += kv::isotope_count[z];
  }
  EXPECT_EQ(expected_index, kv::isotope_records);
  EXPECT_EQ(kv::isotope_table[kv::isotope_records - 1].z, 118);
}

TEST(Particles, IsotopeLookupAndMarks) {
  kvtest::temp_dir dir("iso");
  // Standard error is captured while the logger is set up and the text is dropped, so that
  // start-up output does not mix with the messages checked below.
  testing::internal::CaptureStderr();
  kv::kv_setup_logger((dir / "t.log").c_str(), 5);  // level 5 shows the debug messages
  testing::internal::GetCapturedStderr();
  struct Case {
    unsigned z, a, index;
    const char* message;  // expected on standard error, "" for none
  };
  // The failures differ in message but share one return value: Z = 120 lies beyond the index
  // arrays, Z = 119 is inside them but empty, and carbon 7 is just below carbon's first mass
  // number. For a hit the index is the first index plus the distance from the first mass number,
  // so carbon 23 gives 23 - 8 = 15.
  const Case cases[] = {
      {0, 1, 0, ""},
      {0, 2, kv::no_isotope, "Requesting isotope data for Z = 0 and A = 2, not existing."},
      {120, 240, kv::no_isotope,
       "Requesting isotope data for Z = 120, data for Z only up to 119 available."},
      {119, 300, kv::no_isotope,
       "Isotope with Z = 119 and A = 300 not found in particle database."},
      {6, 7, kv::no_isotope, "Isotope with Z = 6 and A = 7 not found"},
      {6, 8, static_cast<unsigned>(kv::isotope_first_index[6]), ""},
      {6, 23, static_cast<unsigned>(kv::isotope_first_index[6] + 15), ""},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(kv::kv_isotope_index(c.z, c.a), c.index) << c.z << " " << c.a;
    // Both streams are joined, so a message may arrive on either one, while a successful lookup
    // must leave both silent.
    const std::string said =
        testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    if (*c.message)
      EXPECT_NE(said.find(c.message), std::string::npos) << said;
    else
      EXPECT_EQ(said, "");
  }
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // For an absent isotope the mass functions fall back to the mass number, here 30 u, while the
  // abundance and the record's mass report -1. A caller that needs to know whether the isotope
  // exists cannot tell from the mass functions.
  EXPECT_EQ(kv::kv_isotope_mass_u(6, 30), 30.0);
  EXPECT_EQ(kv::kv_isotope_mass_mev(6, 30), 30.0 * kv::amu_mev);
  EXPECT_EQ(kv::kv_isotope_abundance(6, 30), -1.0);
  EXPECT_EQ(kv::kv_isotope_abundance(6, 13), 0.0107);
  const kv::isotope_record nil = kv::kv_isotope_record(6, 30);
  EXPECT_EQ(nil.mass, -1.0);
  EXPECT_EQ(nil.a, 65535);
  EXPECT_STREQ(nil.symbol, "NIL");
  kv::kv_message_set_level(4);
  kv::kv_close_logger();  // prints the warning summary
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
}

// Kinds 0 to 24 have fixed properties, and kind 25 takes charge and nucleon number from its
// arguments. That is why kind 24 called with 7, 7 still gives 2, 4. Numbers outside the table give
// 0x8000, PDG code 100 and mass -1. Ion codes are 1000000000 + 10000 Z + 10 A, so carbon 12 is
// 1000060120.
TEST(Particles, KindsAndCodes) {
  struct Case {
    int jpart, z, a;
    int want_z, want_a, id, pdg;
    double mass_u;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 81, 0.0},
      // The bare proton (CODATA 2018) and bare nuclei: the atoms' masses less their electrons.
      {2, 0, 0, 1, 1, 1, 2212, 1.007276467},
      {3, 0, 0, -1, 0, 3, -211, 0.1498347435989},
      {11, 0, 0, 0, 0, 11, 130, 0.5342073543002},
      {14, 0, 0, 1, 0, 14, -11, 0.0005485799090648},
      {24, 7, 7, 2, 4, 1, 1000020040, 4.00260325413 - 2.0 * kv::electron_mass_u},
      {25, 6, 12, 6, 12, 1, 1000060120, 12.0 - 6.0 * kv::electron_mass_u},
      {25, 1, 1, 1, 1, 1, 2212, 1.00782503223 - kv::electron_mass_u},
      {25, 0, 1, 0, 1, 1, 2112, 1.008664916},
      {25, 3, 1, 3, 1, 1, 100, 1.0},
      {25, 1, 2, 1, 2, 1, 1000000000, 2.01410177812 - kv::electron_mass_u},
      {26, 0, 0, 0x8000, 0x8000, 0x8000, 100, -1.0},
      {-1, 0, 0, 0x8000, 0x8000, 0x8000, 100, -1.0},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    EXPECT_EQ(kv::kv_particle_z(c.jpart, c.z), c.want_z) << c.jpart;
    EXPECT_EQ(kv::kv_particle_a(c.jpart, c.a), c.want_a) << c.jpart;
    EXPECT_EQ(kv::kv_particle_id(c.jpart), c.id) << c.jpart;
    EXPECT_EQ(kv::kv_particle_pdg(c.jpart, c.z, c.a), c.pdg) << c.jpart;
    EXPECT_EQ(kv::kv_particle_mass_u(c.jpart, c.z, c.a), c.mass_u) << c.jpart;
    // The mass marker -1 is passed on as it is and not converted to MeV.
    const double mev = c.mass_u < 0 ? -1.0 : c.mass_u * kv::amu_mev;
    EXPECT_EQ(kv::kv_particle_mass_mev(c.jpart, c.z, c.a), mev) << c.jpart;
    EXPECT_EQ(kv::kv_particle_mass_mev_f(c.jpart, c.z, c.a), mev);
    EXPECT_EQ(kv::kv_particle_mass_u_f(c.jpart, c.z, c.a), c.mass_u);
    EXPECT_EQ(kv::kv_particle_a_f(c.jpart, c.a), c.want_a);
  }
  testing::internal::GetCapturedStderr();

  struct Za {
    int z, a, jpart;
  };
  // The way back from charge and nucleon number. Helium 6 gives 0x8000 although the isotope table
  // covers helium from 3 to 10, since up to Z = 2 only the named light ions have a kind; from
  // lithium on, ions become kind 25.
  const Za za[] = {{1, 1, 2},  {1, 2, 21},     {1, 3, 22}, {1, 4, 0x8000}, {2, 3, 23},
                   {2, 4, 24}, {2, 6, 0x8000}, {3, 7, 25}, {92, 238, 25},  {3, 0, 0x8000},
                   {0, 1, 1},  {0, 2, 0x8000}, {-1, 1, 7}, {-1, 0, 0x8000}};
  for (const Za& c : za) {
    EXPECT_EQ(kv::kv_particle_jpart(c.z, c.a), c.jpart) << c.z << " " << c.a;
    EXPECT_EQ(kv::kv_particle_jpart_f(c.z, c.a), c.jpart);
  }
  EXPECT_EQ(kv::kv_isotope_mass_mev_f(8, 16), 15.99491461957 * kv::amu_mev);
  EXPECT_EQ(kv::kv_isotope_mass_u_f(8, 16), 15.99491461957);
}

// The named kinds and their predicates agree with the kind table: each name's PDG code, and
// each predicate against what the table's charge, nucleon number and PDG code say.
TEST(Particles, NamedKindsMatchTheKindTable) {
  struct Name {
    int32_t kind, pdg;
  };
  const Name names[] = {
      {kv::kind_neutron, 2112},
      {kv::kind_proton, 2212},
      {kv::kind_pi_minus, -211},
      {kv::kind_pi_plus, 211},
      {kv::kind_pi_zero, 111},
      {kv::kind_antineutron, -2112},
      {kv::kind_antiproton, -2212},
      {kv::kind_k_minus, -321},
      {kv::kind_k_plus, 321},
      {kv::kind_k_zero, 311},
      {kv::kind_anti_k_zero, 130},
      {kv::kind_photon, 22},
      {kv::kind_electron, 11},
      {kv::kind_positron, -11},
      {kv::kind_mu_minus, 13},
      {kv::kind_mu_plus, -13},
      {kv::kind_nu_e, 12},
      {kv::kind_anti_nu_e, -12},
      {kv::kind_nu_mu, 14},
      {kv::kind_anti_nu_mu, -14},
      {kv::kind_deuteron, 1000010020},
      {kv::kind_triton, 1000010030},
      {kv::kind_helium3, 1000020030},
      {kv::kind_alpha, 1000020040},
  };
  for (const Name& n : names) EXPECT_EQ(kv::kv_particle_pdg(n.kind, 0, 0), n.pdg) << n.kind;
  EXPECT_EQ(kv::max_jpart, kv::kind_heavy_ion);
  EXPECT_EQ(kv::kv_particle_jpart(0, 0), kv::kind_undefined);

  // The loop stops before the heavy ion kind, whose charge and nucleon number come from the
  // arguments and would both be zero here.
  for (int32_t j = kv::kind_neutron; j <= kv::kind_alpha; ++j) {
    const int z = kv::kv_particle_z(j, 0), a = kv::kv_particle_a(j, 0);
    const int pdg = kv::kv_particle_pdg(j, 0, 0), code = std::abs(pdg);
    // Leptons and the photon have codes below 100 and ions start at 1000000000, so what lies
    // between are mesons and nucleons with their antiparticles.
    const bool hadron = code > 100 && code < 1000000000;
    EXPECT_EQ(kv::is_elementary(j), a < 2) << j;
    EXPECT_EQ(kv::is_light_ion(j), a >= 2) << j;
    EXPECT_EQ(kv::is_ion(j), a >= 2) << j;
    // Antinucleons share the nucleon number 1 and are told apart by their negative code.
    EXPECT_EQ(kv::is_nucleon(j), a == 1 && pdg > 0) << j;
    EXPECT_EQ(kv::is_proton_or_light_ion(j), (a == 1 && z == 1) || a >= 2) << j;
    EXPECT_EQ(kv::is_neutral_kaon(j), code == 311 || code == 130) << j;
    EXPECT_EQ(kv::is_muon(j), code == 13) << j;
    EXPECT_EQ(kv::is_charged_pion(j), code == 211) << j;
    EXPECT_EQ(kv::is_neutrino(j), code == 12 || code == 14) << j;
    EXPECT_EQ(kv::is_neutral(j), z == 0) << j;
    // The neutral pion, code 111, has no charge and is a hadron, yet the predicate leaves it out.
    EXPECT_EQ(kv::is_neutral_hadron(j), z == 0 && hadron && code != 111) << j;
    // Negative hadrons only: the electron and the negative muon also have charge -1 but fail the
    // hadron test.
    EXPECT_EQ(kv::is_captured_at_rest(j), z == -1 && hadron) << j;
  }
  EXPECT_TRUE(kv::is_ion(kv::kind_heavy_ion));
  EXPECT_FALSE(kv::is_light_ion(kv::kind_heavy_ion));
  EXPECT_FALSE(kv::is_elementary(kv::kind_none));
}

TEST(Particles, RecordsAndKinematics) {
  kv::particle_record p{};
  ASSERT_EQ(kv::kv_particle_init(25, 6, 12, p), 1);
  // The bare nucleus: the atom less six electrons; amu keeps the atom's mass, which filters and
  // energies per u name.
  EXPECT_DOUBLE_EQ(p.amass, (12.0 - 6.0 * kv::electron_mass_u) * kv::amu_mev);
  EXPECT_EQ(p.amu, 12.0);
  EXPECT_EQ(p.pdg, 1000060120);
  EXPECT_EQ(p.id, 1);
  EXPECT_EQ(p.jpart, 25);
  EXPECT_EQ(p.weight, 1.0);
  EXPECT_DOUBLE_EQ(kv::kv_energy_per_nucleon(p, 1200.0), 100.0);

  // Carbon ends at mass number 23, so the record falls back to 30 u. No electron masses are taken
  // off in this case, unlike for the tabulated nucleus above.
  kv::kv_particle_init(25, 6, 30, p);  // not in the table
  EXPECT_EQ(p.amu, 30.0);
  EXPECT_EQ(p.amass, 30 * kv::amu_mev);

  kv::kv_particle_init(24, 0, 0, p);
  EXPECT_EQ(p.z, 2);
  EXPECT_EQ(p.a, 4);
  // Energies per nucleon scale with the integer nucleon number, 100 * 4 = 400, and not with the
  // mass of about 4.0026 u.
  EXPECT_DOUBLE_EQ(kv::kv_energy_total(p, 100.0), 400.0);
  kv::kv_particle_init(4, 0, 0, p);
  // For kind 4 the total and the per-nucleon energy are the same number, so both conversions hand
  // the value back.
  EXPECT_EQ(kv::kv_energy_total(p, 100.0), 100.0);
  EXPECT_EQ(kv::kv_energy_per_nucleon(p, 100.0), 100.0);

  kv::kv_particle_init(30, 1, 1, p);
  EXPECT_EQ(p.amu, -1.0);
  EXPECT_EQ(p.amass, -1.0);
  EXPECT_EQ(p.a, 0x8000);
  EXPECT_EQ(p.pdg, 100);
  // The marker 0x8000 is an ordinary 32768 to the arithmetic, so 1.0 per nucleon becomes 32768.
  EXPECT_DOUBLE_EQ(kv::kv_energy_total(p, 1.0), 32768.0);

  kv::kv_particle_init(2, 0, 0, p);
  const double t = 150.0;
  const double mom = kv::kv_momentum_from_kinetic(p, t);
  // Relativistic relation p = sqrt(T (T + 2m)): a proton of 150 MeV has about 551 MeV/c. The
  // inverse must bring back the kinetic energy.
  EXPECT_NEAR(mom, std::sqrt(t * (t + 2 * p.amass)), 1e-9);
  EXPECT_NEAR(kv::kv_kinetic_from_momentum(p, mom), t, 1e-9);

  kv::particle_record q{};
  q.weight = 7.0;
  // A refused pair returns the marker and does not reset the weight, which a successful call on
  // the same record would be free to fill.
  EXPECT_EQ(kv::kv_particle_init_za(2, 6, q), 0x8000);
  EXPECT_EQ(q.weight, 7.0);  // unchanged
  ASSERT_EQ(kv::kv_particle_init_za(8, 16, q), 1);
  EXPECT_EQ(q.jpart, 25);
  EXPECT_EQ(q.z, 8);
  EXPECT_EQ(q.a, 16);
  EXPECT_EQ(q.amu, 15.99491461957);
  EXPECT_EQ(q.pdg, 1000080160);
  // Hydrogen 2 resolves to its own kind 21 and not to the general ion kind used for oxygen above.
  ASSERT_EQ(kv::kv_particle_init_za(1, 2, q), 1);
  EXPECT_EQ(q.jpart, 21);
  EXPECT_EQ(q.pdg, 1000010020);
}

}  // namespace
