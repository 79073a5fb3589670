/*
 * Answers questions about particles from two tables: the kind table below, indexed by JPART, and
 * the isotope table, reached by Z and A. Kinds 0 to 24 are answered from the first, while kind 25
 * takes the caller's Z and A to the second for its mass. kv_particle_jpart goes the other way,
 * from (Z, A) to a kind. kv_particle_init gathers the answers into a record, whose amass, jpart
 * and a then feed the kinematic conversions. Undefined input gives marker values, which callers
 * have to test for.
 */
#include "run/particles.hpp"

#include <cmath>

#include "run/messages.hpp"
#include "run/particle_kinds.hpp"

namespace kv {

namespace {

// One row of the kind table. z is the charge, negative for negative particles, and a is the
// nucleon number, 0 for mesons and leptons. Rows are found by position, so their order must match
// the constants in run/particle_kinds.hpp. id does not identify a kind: nucleons, antinucleons and
// nuclei all have 1.
struct kind_row {
  std::int32_t z, a;
  double mass_u;
  std::int32_t id, pdg;
};

// The particle kinds by JPART; kind 25 takes Z, A and its mass from the caller and the isotopes.
// The transport carries bare nuclei: the proton's mass is the bare proton's (CODATA 2018), and the
// light ions' are their atoms' masses from the isotope table less the electrons (their binding,
// 14 eV for hydrogen and 79 eV for helium, is below the table's precision here).
constexpr kind_row kinds[max_jpart + 1] = {
    {0, 0, 0.0, 0, 81},                   // 0 none
    {0, 1, 1.008664916, 1, 2112},         // 1 neutron
    {1, 1, 1.007276467, 1, 2212},         // 2 proton
    {-1, 0, 0.1498347435989, 3, -211},    // 3 pi-
    {1, 0, 0.1498347435989, 4, 211},      // 4 pi+
    {0, 0, 0.1449033328814, 5, 111},      // 5 pi0
    {0, 1, 1.008664916, 1, -2112},        // 6 antineutron
    {-1, 1, 1.007276467, 1, -2212},       // 7 antiproton
    {-1, 0, 0.5299732963606, 8, -321},    // 8 K-
    {1, 0, 0.5299732963606, 9, 321},      // 9 K+
    {0, 0, 0.5342073543002, 10, 311},     // 10 K0
    {0, 0, 0.5342073543002, 11, 130},     // 11 anti-K0, the code of the long-lived K0
    {0, 0, 0.0, 12, 22},                  // 12 photon
    {-1, 0, electron_mass_u, 13, 11},     // 13 electron
    {1, 0, electron_mass_u, 14, -11},     // 14 positron
    {-1, 0, 0.1134289248053, 15, 13},     // 15 mu-
    {1, 0, 0.1134289248053, 16, -13},     // 16 mu+
    {0, 0, 1.288252922785e-10, 17, 12},   // 17 electron neutrino
    {0, 0, 1.288252922785e-10, 18, -12},  // 18 electron antineutrino
    {0, 0, 1.288252922785e-10, 19, 14},   // 19 muon neutrino
    {0, 0, 1.288252922785e-10, 20, -14},  // 20 muon antineutrino
    {1, 2, 2.01410177812 - electron_mass_u, 1, 1000010020},        // 21 deuteron
    {1, 3, 3.0160492779 - electron_mass_u, 1, 1000010030},         // 22 triton
    {2, 3, 3.0160293201 - 2.0 * electron_mass_u, 1, 1000020030},   // 23 He-3
    {2, 4, 4.00260325413 - 2.0 * electron_mass_u, 1, 1000020040},  // 24 alpha
    {0, 0, 0.0, 1, 0},                                             // 25 heavy ion
};

constexpr std::int32_t undefined_pdg = 100;

// Mass (u) of the bare nucleus (Z, A): its atom's mass from the isotope table less Z electrons,
// or A when the table does not hold it.
double ion_mass_u(int z, int a) {
  const unsigned i = kv_isotope_index(static_cast<unsigned>(z), static_cast<unsigned>(a));
  // A negative mass in the table counts as no data, just like a missing isotope. With data,
  // carbon-12 gives 12 less 6 electron masses, about 11.9967 u.
  if (i == no_isotope || isotope_table[i].mass < 0.0) return static_cast<double>(a);
  return isotope_table[i].mass - z * electron_mass_u;
}

// Must hold before kinds is indexed. Kind 0 passes and gives its own row, with mass 0 and PDG code
// 81.
bool defined(int jpart) { return jpart >= 0 && jpart <= max_jpart; }

// The nucleon number that the kinematics divide by.
double nucleons(const particle_record& p) {
  return static_cast<float>(kv_particle_a(p.jpart, p.a));  // converted to single precision
}

}  // namespace

std::int32_t kv_particle_id(int jpart) { return defined(jpart) ? kinds[jpart].id : no_kind; }

std::int32_t kv_particle_z(int jpart, int z) {
  if (jpart == kind_heavy_ion) return z;
  return defined(jpart) ? kinds[jpart].z : no_kind;
}

std::int32_t kv_particle_a(int jpart, int a) {
  if (jpart == kind_heavy_ion) return a;
  return defined(jpart) ? kinds[jpart].a : no_kind;
}

// Kind 25 with Z = 6 and A = 12 gives 1000000000 + 60000 + 120 = 1000060120. A deuteron has its
// full code only as kind 21; passed as kind 25 it gives 1000000000.
std::int32_t kv_particle_pdg(int jpart, int z, int a) {
  if (!defined(jpart)) return undefined_pdg;
  if (jpart != kind_heavy_ion) return kinds[jpart].pdg;
  if (a > 2) return 1000000000 + 10000 * z + 10 * a;
  if (a == 1) {
    if (z == -1) return -2212;
    if (z == 0) return 2112;
    if (z == 1) return 2212;
    return undefined_pdg;
  }
  return 1000000000;
}

// Hydrogen above A = 3 and helium with A other than 3 or 4 fall through to kind_undefined. So does
// any pair with A = 0, which means that mesons and leptons cannot be found this way. (0, 1) and
// (-1, 1) are the neutron and the antiproton.
std::int32_t kv_particle_jpart(int z, int a) {
  if (z == 1 && a >= 1 && a <= 3) {
    constexpr std::int32_t hydrogen[] = {kind_proton, kind_deuteron, kind_triton};
    return hydrogen[a - 1];
  }
  if (z == 2 && (a == 3 || a == 4)) return a == 3 ? kind_helium3 : kind_alpha;
  if (z >= 3 && a > 0) return kind_heavy_ion;
  if (z == 0 && a == 1) return kind_neutron;
  if (z == -1 && a == 1) return kind_antiproton;
  return kind_undefined;
}

double kv_particle_mass_u(int jpart, int z, int a) {
  if (!defined(jpart)) return -1.0;
  if (jpart == kind_heavy_ion) return ion_mass_u(z, a);
  return kinds[jpart].mass_u;
}

double kv_particle_mass_mev(int jpart, int z, int a) {
  if (!defined(jpart)) return -1.0;
  if (jpart == kind_heavy_ion)
    return kv_nucleus_mass_mev(static_cast<unsigned>(z), static_cast<unsigned>(a));
  return kinds[jpart].mass_u * amu_mev;
}

// Finds the isotope by arithmetic instead of a search: A rises in steps of 1 within an element, so
// the record lies at the element's first index plus the distance from its first A. If the first
// record had A = 8, A = 12 would lie 4 places further on. A gap in the table would give wrong
// records for the isotopes after it.
unsigned kv_isotope_index(unsigned z, unsigned a) {
  if (z > isotope_max_z) {
    kv_warning("Requesting isotope data for Z = %u, data for Z only up to %u available.\n", z,
               isotope_max_z);
    return no_isotope;
  }
  if (z == 0) {
    // The free neutron has to stay the first record of the table.
    if (a == 1) return 0;
    kv_warning("Requesting isotope data for Z = 0 and A = %u, not existing.\n", a);
    return no_isotope;
  }
  const int count = isotope_count[z];
  if (count > 0) {
    const int first = isotope_first_index[z];
    // Signed arithmetic makes the offset negative for an A below the element's first one, so that
    // the range test refuses it.
    const long offset = static_cast<long>(a) - isotope_table[first].a;
    if (offset >= 0 && offset < count) return static_cast<unsigned>(first + offset);
  }
  kv_debug("Isotope with Z = %u and A = %u not found in particle database.\n", z, a);
  return no_isotope;
}

double kv_isotope_mass_u(unsigned z, unsigned a) {
  const unsigned i = kv_isotope_index(z, a);
  return i == no_isotope ? static_cast<double>(a) : isotope_table[i].mass;
}

// The mass of the neutral atom, electrons included; kv_nucleus_mass_mev takes them off. A negative
// table mass is replaced by A, as for a missing isotope.
double kv_isotope_mass_mev(unsigned z, unsigned a) {
  const unsigned i = kv_isotope_index(z, a);
  if (i == no_isotope || isotope_table[i].mass < 0.0) return static_cast<double>(a) * amu_mev;
  return isotope_table[i].mass * amu_mev;
}

double kv_nucleus_mass_mev(unsigned z, unsigned a) {
  return ion_mass_u(static_cast<int>(z), static_cast<int>(a)) * amu_mev;
}

double kv_isotope_abundance(unsigned z, unsigned a) {
  const unsigned i = kv_isotope_index(z, a);
  return i == no_isotope ? -1.0 : isotope_table[i].abundance;
}

isotope_record kv_isotope_record(unsigned z, unsigned a) {
  const unsigned i = kv_isotope_index(z, a);
  return i == no_isotope ? isotope_not_found : isotope_table[i];
}

isotope_record kv_isotope_default(unsigned z) {
  if (z > isotope_max_z) return isotope_not_found;
  const int i = isotope_default_index[z];
  return i >= 0 && i < isotope_records ? isotope_table[i] : isotope_not_found;
}

// For kind 25 amass belongs to the bare nucleus and amu to the neutral atom, so they differ by the
// electrons as well as by the unit; for the other defined kinds amass is amu times amu_mev. An
// undefined kind also returns 1 and shows only in the record's marker values.
int kv_particle_init(int jpart, int z, int a, particle_record& p) {
  p.amass = kv_particle_mass_mev(jpart, z, a);
  if (!defined(jpart)) {
    p.amu = -1.0;
    p.id = p.z = p.a = no_kind;
  } else if (jpart == kind_heavy_ion) {
    p.amu = kv_isotope_mass_u(static_cast<unsigned>(z), static_cast<unsigned>(a));
    p.id = 1;
    p.z = z;
    p.a = a;
  } else {
    p.amu = kinds[jpart].mass_u;
    p.id = kinds[jpart].id;
    p.z = kinds[jpart].z;
    p.a = kinds[jpart].a;
  }
  p.generation = 0;
  p.nprim = 0;
  p.pdg = kv_particle_pdg(jpart, z, a);
  p.jpart = jpart;
  p.weight = 1.0;
  return 1;
}

int kv_particle_init_za(int z, int a, particle_record& p) {
  const std::int32_t jpart = kv_particle_jpart(z, a);
  if (jpart == kind_undefined) return no_kind;
  kv_particle_init(jpart, z, a, p);
  p.z = z;
  p.a = a;
  return 1;
}

void kv_particle_print(const particle_record& p) {
  kv_console("Print particle:\n");
  kv_console("  jpart  = %i\n", p.jpart);
  kv_console("  PDG    = %i\n", p.pdg);
  kv_console("  id     = %i\n", p.id);
  kv_console("  Z      = %i\n", p.z);
  kv_console("  A      = %i\n", p.a);
  kv_console("  amass  = %12.5f MeV/c**2\n", p.amass);
  kv_console("  amu    = %12.5f u\n", p.amu);
  kv_console("  gen    = %i\n", p.generation);
  kv_console("  nprim  = %i\n", p.nprim);
  kv_console("  weight = %f\n", p.weight);
}

double kv_kinetic_from_momentum(const particle_record& p, double momentum) {
  const double m = p.amass;
  return std::sqrt(momentum * momentum + m * m) - m;
}

// The inverse of kv_kinetic_from_momentum; both use totals for the whole particle, not values per
// nucleon. With m = 938.272 and a kinetic energy of 150 MeV, sqrt(1088.272^2 - 938.272^2) is about
// 551.3 MeV/c.
double kv_momentum_from_kinetic(const particle_record& p, double kinetic) {
  const double m = p.amass;
  return std::sqrt((kinetic + m) * (kinetic + m) - m * m);
}

// Particles with A = 0, such as pions and electrons, have nothing to divide by and keep their
// energy. For carbon-12, 1200 MeV gives 100 MeV per nucleon, which kv_energy_total turns back into
// 1200.
double kv_energy_per_nucleon(const particle_record& p, double energy) {
  const double a = nucleons(p);
  return a > 0.0 ? energy / a : energy;
}

double kv_energy_total(const particle_record& p, double energy) {
  const double a = nucleons(p);
  return a > 0.0 ? energy * a : energy;
}

std::int32_t kv_particle_a_f(const int& jpart, const int& a) { return kv_particle_a(jpart, a); }
double kv_particle_mass_mev_f(const int& jpart, const int& z, const int& a) {
  return kv_particle_mass_mev(jpart, z, a);
}
double kv_particle_mass_u_f(const int& jpart, const int& z, const int& a) {
  return kv_particle_mass_u(jpart, z, a);
}
// A negative Z becomes a very large unsigned number, fails the range test of kv_isotope_index and
// gives A as the mass.
double kv_isotope_mass_u_f(const int& z, const int& a) {
  return kv_isotope_mass_u(static_cast<unsigned>(z), static_cast<unsigned>(a));
}
double kv_isotope_mass_mev_f(const int& z, const int& a) {
  return kv_isotope_mass_mev(static_cast<unsigned>(z), static_cast<unsigned>(a));
}
std::int32_t kv_particle_jpart_f(const int& z, const int& a) { return kv_particle_jpart(z, a); }

}  // namespace kv
