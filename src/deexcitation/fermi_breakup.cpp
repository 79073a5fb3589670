// Fermi break-up of a light nucleus into tabulated fragment states.
#include "deexcitation/fermi_breakup.hpp"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/deex_messages.hpp"
#include "deexcitation/evaporation.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"
#include "run/level_parameters.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

struct fragment_state {
  int32_t a, z, g;
  float estar;  // MeV
};

// Set A: ground states and excited levels, in order of A and Z.
constexpr fragment_state states_with_levels[100] = {
    {1, 0, 2, 0.f},     {1, 1, 2, 0.f},     {2, 1, 3, 0.f},     {3, 1, 2, 0.f},
    {3, 2, 2, 0.f},     {4, 2, 1, 0.f},     {5, 2, 4, 16.76f},  {5, 3, 4, 16.66f},
    {6, 2, 1, 0.f},     {6, 3, 3, 0.f},     {6, 3, 1, 3.56f},   {7, 3, 4, 0.f},
    {7, 3, 2, 0.48f},   {7, 4, 4, 0.f},     {7, 4, 2, 0.43f},   {8, 3, 5, 0.f},
    {8, 3, 3, 0.98f},   {8, 4, 1, 0.f},     {9, 4, 4, 0.f},     {9, 5, 4, 0.f},
    {10, 4, 1, 0.f},    {10, 4, 5, 3.37f},  {10, 4, 8, 5.96f},  {10, 4, 1, 6.18f},
    {10, 4, 5, 6.26f},  {10, 5, 7, 0.f},    {10, 5, 3, 0.72f},  {10, 5, 1, 1.74f},
    {10, 5, 3, 2.15f},  {10, 5, 5, 3.59f},  {10, 6, 3, 0.f},    {10, 6, 5, 3.35f},
    {11, 5, 4, 0.f},    {11, 5, 2, 2.13f},  {11, 5, 6, 4.44f},  {11, 5, 4, 5.02f},
    {11, 5, 10, 6.76f}, {11, 5, 6, 7.29f},  {11, 5, 4, 7.98f},  {11, 5, 6, 8.56f},
    {11, 6, 4, 0.f},    {11, 6, 2, 2.f},    {11, 6, 6, 4.32f},  {11, 6, 4, 4.8f},
    {11, 6, 2, 6.34f},  {11, 6, 8, 6.48f},  {11, 6, 6, 6.9f},   {11, 6, 4, 7.5f},
    {11, 6, 4, 8.1f},   {11, 6, 6, 8.42f},  {11, 6, 8, 8.66f},  {12, 5, 3, 0.f},
    {12, 5, 5, 0.95f},  {12, 5, 5, 1.67f},  {12, 5, 4, 2.65f},  {12, 6, 1, 0.f},
    {12, 6, 5, 4.44f},  {13, 6, 2, 0.f},    {13, 6, 2, 3.09f},  {13, 6, 4, 3.68f},
    {13, 6, 6, 3.85f},  {13, 7, 2, 0.f},    {14, 6, 1, 0.f},    {14, 6, 3, 6.09f},
    {14, 6, 8, 6.69f},  {14, 6, 6, 6.96f},  {14, 6, 5, 7.34f},  {14, 7, 3, 0.f},
    {14, 7, 1, 2.31f},  {14, 7, 3, 3.95f},  {14, 7, 1, 4.92f},  {14, 7, 5, 5.11f},
    {14, 7, 3, 5.69f},  {14, 7, 7, 5.83f},  {14, 7, 3, 6.2f},   {14, 7, 7, 6.44f},
    {14, 7, 5, 7.03f},  {15, 7, 2, 0.f},    {15, 7, 8, 5.28f},  {15, 7, 4, 6.32f},
    {15, 7, 10, 7.22f}, {15, 7, 8, 7.57f},  {15, 7, 2, 8.31f},  {15, 7, 4, 8.57f},
    {15, 7, 14, 9.15f}, {15, 7, 14, 9.79f}, {15, 7, 8, 10.f},   {15, 8, 2, 0.f},
    {15, 8, 8, 5.22f},  {15, 8, 4, 6.18f},  {15, 8, 10, 6.83f}, {15, 8, 8, 7.28f},
    {16, 7, 5, 0.f},    {16, 7, 1, 0.12f},  {16, 7, 7, 0.3f},   {16, 7, 3, 0.4f},
    {16, 8, 1, 0.f},    {16, 8, 8, 6.1f},   {16, 8, 5, 6.92f},  {16, 8, 3, 7.12f},
};

// Set B: ground states only (with the unbound He-5 and Li-5 states), states 34 to 100 empty.
constexpr fragment_state ground_states[33] = {
    {1, 0, 2, 0.f},  {1, 1, 2, 0.f},    {2, 1, 3, 0.f},    {3, 1, 2, 0.f},  {3, 2, 2, 0.f},
    {4, 2, 1, 0.f},  {5, 2, 4, 16.76f}, {5, 3, 4, 16.66f}, {6, 2, 1, 0.f},  {6, 3, 3, 0.f},
    {7, 3, 4, 0.f},  {7, 4, 4, 0.f},    {8, 3, 5, 0.f},    {8, 4, 1, 0.f},  {9, 4, 4, 0.f},
    {9, 5, 4, 0.f},  {10, 4, 1, 0.f},   {10, 5, 7, 0.f},   {10, 6, 3, 0.f}, {11, 5, 4, 0.f},
    {11, 6, 4, 0.f}, {12, 5, 3, 0.f},   {12, 6, 1, 0.f},   {13, 6, 2, 0.f}, {13, 7, 2, 0.f},
    {14, 6, 1, 0.f}, {14, 7, 3, 0.f},   {15, 7, 2, 0.f},   {15, 8, 2, 0.f}, {16, 7, 5, 0.f},
    {16, 8, 1, 0.f}, {17, 8, 6, 0.f},   {18, 8, 1, 0.f},
};

// Ground-state mass excesses in keV by Z (rows) and N = 0..11; 99000 and 99999 mark entries
// that have no nucleus.
constexpr int32_t dmass_kev[11][12] = {
    {99000, 8071, 99999, 99999, 99999, 99999, 99999, 99999, 99999, 99999, 99999, 99999},
    {7289, 13136, 14950, 25920, 33790, 99999, 99999, 99999, 99999, 99999, 99999, 99999},
    {99000, 14931, 2425, 11390, 17597, 26110, 31603, 42030, 50130, 65000, 75240, 89260},
    {99000, 25130, 11680, 14087, 14907, 20947, 24955, 33250, 40940, 52940, 61570, 72280},
    {99000, 31700, 18375, 15769, 4942, 11348, 12607, 20179, 25072, 35720, 40720, 51210},
    {99000, 99999, 27940, 22920, 12416, 12052, 8668, 13370, 16560, 24230, 29410, 37960},
    {99000, 99999, 35093, 28912, 15702, 10650, 0, 3125, 3020, 9873, 13693, 17560},
    {99000, 99999, 99999, 99999, 25450, 17338, 5346, 2864, 102, 5683, 7871, 13274},
    {99000, 99999, 99999, 42700, 32070, 23110, 8010, 2860, -4737, -810, -783, 3332},
    {99000, 99999, 99999, 99999, 39700, 33380, 17610, 10693, 1952, 873, -1486, -16},
    {99000, 99999, 99999, 99999, 49400, 36400, 24110, 16470, 5320, 1750, -7040, -5730},
};

// One decay of an unbound fragment: products (mass GeV, charge) and Q (GeV).
struct unbound_decay {
  int32_t a, z, n;
  float m[3], q[3];
  float qvalue;
};
constexpr unbound_decay unbound[] = {
    {5, 2, 2, {3.728173f, 0.939508f, 0.f}, {2.f, 0.f, 0.f}, 0.017654f},
    {5, 3, 2, {3.728173f, 0.938726f, 0.f}, {2.f, 1.f, 0.f}, 0.018626f},
    {8, 4, 2, {3.728173f, 3.728173f, 0.f}, {2.f, 2.f, 0.f}, 0.000092f},
    {9, 5, 3, {3.728173f, 3.728173f, 0.938726f}, {2.f, 2.f, 1.f}, 0.000277f},
};

// Per-call work arrays.
struct razval_work {
  farray<float, fermi_max_partitions> wcon;
  farray<int32_t, fermi_max_fragments> nk;
  farray<float, fermi_max_products> sfr_ct, sfr_sf, sfr_cf, sfr_t, sfr_z, sfr_m;
};
razval_work work;

float fkap1 = 0.65f;  // Coulomb volume parameter of the call in progress

// The partitions of one nucleus into the fragment states of one data set, in the order of the
// enumeration. They depend on A, Z and the data set only, not on the excitation or the
// parameters of the weights, so each is enumerated once, at its nucleus's first break-up.
struct partition_list {
  bool filled = false;
  bool beyond = false;     // more partitions or entries than the per-call arrays hold
  int32_t partitions = 0;  // as the enumeration counts them, also beyond the limits
  int32_t entries = 0;     // fragment states of all partitions together
  std::vector<uint8_t> n;  // multiplicity of each partition (only when not beyond)
  std::vector<uint8_t> j;  // fragment states, partition after partition
  // The parts of each partition's weight that do not depend on the excitation, formed at the
  // first break-up that weighs the partitions, as weight and bcul form them: per fragment state
  // its mass with its excitation (GeV), per partition the statistical factor, the factor of
  // identical fragments and the Coulomb energy (GeV) for coulomb_kap1.
  std::vector<float> mass, statistical, identical, coulomb;
  float coulomb_kap1 = 0.0f;
  bool weighed = false;
};
constexpr int fermi_sets = 2;  // with excited levels, ground states only
partition_list partition_cache[fermi_sets][fermi_max_fragments + 1][fermi_max_fragments + 1];

// Enumerates the partitions of (ia, iz), 2 <= ia <= 20, with disnum into the cache entry of the
// current set.
partition_list& partitions_of(int32_t ia, int32_t iz) {
  static partition_list none = [] {
    partition_list l;
    l.filled = true;
    return l;
  }();
  if (iz < 0 || iz > ia) return none;  // no fragment state has Z < 0 or Z > A
  const int set = fermi_tables.nstates == 33 ? 1 : 0;
  partition_list& list = partition_cache[set][ia][iz];
  if (list.filled) return list;
  auto& part = fermi_partition;
  for (int32_t n = 2; n <= ia; ++n) {
    part.j(1) = 0;
    for (int32_t m = 2; m <= n; ++m) part.j(m) = 1;
    for (;;) {
      disnum(ia, iz, n);
      if (part.end == 1) break;
      ++list.partitions;
      list.entries += n;
      if (list.partitions > fermi_max_partitions || list.entries > fermi_max_entries) {
        list.beyond = true;  // keep counting what the nucleus would need
        continue;
      }
      list.n.push_back(static_cast<uint8_t>(n));
      for (int32_t m = 1; m <= n; ++m) list.j.push_back(static_cast<uint8_t>(part.j(m)));
    }
  }
  if (list.beyond) {
    list.n.clear();
    list.j.clear();
  }
  list.filled = true;
  return list;
}

// A float that the compiler cannot fold, so that tables built from it hold what the library's
// pow gives at run time, exactly as a call during the break-up would.
float opaque(float x) {
  volatile float v = x;
  return v;
}

// Cube roots of the mass numbers 0..20, as bcul takes them.
const auto cube_roots = [] {
  std::array<float, fermi_max_fragments + 1> r{};
  for (int32_t a = 1; a <= fermi_max_fragments; ++a)
    r[a] = std::pow(opaque(static_cast<float>(a)), opaque(0.333333f));
  return r;
}();

// The Coulomb self-energy terms Z^2 / A^(1/3) of the fragments, by A and Z up to 20.
const auto self_terms = [] {
  std::array<std::array<float, fermi_max_fragments + 1>, fermi_max_fragments + 1> t{};
  for (int32_t a = 1; a <= fermi_max_fragments; ++a)
    for (int32_t z = 1; z <= a; ++z) {
      const float zs = static_cast<float>(z);
      t[a][z] = zs * zs / cube_roots[a];
    }
  return t;
}();

// A cube root of a whole mass number from the table, else from pow.
float cube_root(float a) {
  const int32_t ia = static_cast<int32_t>(a);
  if (static_cast<float>(ia) == a && ia >= 1 && ia <= fermi_max_fragments) return cube_roots[ia];
  return std::pow(a, 0.333333f);
}

// A product entry of sptu from its laboratory momentum.
void write_product(int32_t k, const vec3f& pl, float mass, float charge, float stored_mass) {
  float ct, st, cf, sf, t;
  pint(pl, ct, st, cf, sf, t, mass);
  auto& s = sptu_list.sptu;
  s(4, k) = ct;
  s(5, k) = sf;
  s(6, k) = cf;
  s(7, k) = t;
  s(8, k) = charge;
  s(9, k) = stored_mass;
}

// A mass in GeV stored as a whole number of 0.94 GeV nucleons.
float stored_nucleon_mass(float m) {
  return nucleon_mass_rounded_gev_single *
         static_cast<float>(fort::int_(m / nucleon_mass_rounded_gev_single + 0.5f));
}

// povraz: lets the unbound fragments among columns k0..k1 decay; the products go to work.sfr.
void povraz(int32_t k0, int32_t k1, int32_t& nfr) {
  auto& s = sptu_list.sptu;
  nfr = 0;
  auto add = [&](float ct, float sf, float cf, float t, float zc, float m) {
    if (nfr >= fermi_max_products) {
      deex_failure.failed = 1;
      return;
    }
    ++nfr;
    work.sfr_ct(nfr) = ct;
    work.sfr_sf(nfr) = sf;
    work.sfr_cf(nfr) = cf;
    work.sfr_t(nfr) = t;
    work.sfr_z(nfr) = zc;
    work.sfr_m(nfr) = m;
  };
  for (int32_t d = k0; d <= k1; ++d) {
    const int32_t iz = fort::int_(s(8, d));
    const int32_t ia = fort::int_(s(9, d) / nucleon_mass_rounded_gev_single + 0.5f);
    const unbound_decay* dec = nullptr;
    for (const auto& u : unbound)
      if (u.a == ia && u.z == iz) dec = &u;
    if (dec == nullptr) {
      add(s(4, d), s(5, d), s(6, d), s(7, d), s(8, d), s(9, d));
      continue;
    }
    // The fragment moves with its own mass, that of its products plus the decay energy.
    float mfrag = dec->qvalue;
    for (int i = 0; i < dec->n; ++i) mfrag += dec->m[i];
    const float gamma = s(7, d) / mfrag + 1.0f;
    const float beta = std::sqrt((gamma * gamma - 1.0f) / (gamma * gamma));
    const float ct = s(4, d);
    const float st = std::fabs(ct) >= 1.0f ? 0.0f : std::sqrt(1.0f - ct * ct);
    const vec3f v = {beta * st * s(6, d), beta * st * s(5, d), beta * ct};
    vec3f pp[3];
    disimp(dec->n, dec->m, pp, dec->qvalue);
    for (int i = 0; i < dec->n; ++i) {
      const float m = dec->m[i];
      const float e =
          std::sqrt(pp[i][0] * pp[i][0] + pp[i][1] * pp[i][1] + pp[i][2] * pp[i][2] + m * m);
      vec3f pl;
      clpv(pp[i], v, pl, e);
      float pct, pst, pcf, psf, t;
      pint(pl, pct, pst, pcf, psf, t, m);
      add(pct, psf, pcf, t, dec->q[i], m > 0.5f ? stored_nucleon_mass(m) : m);
    }
  }
}

void log_refusal(int32_t ia, int32_t iz) {
  const std::string line = recio::format(
      "(' DEEX DIAGNOSTIC: FERMI BREAK-UP OF A=',I3,' Z=',I3,' EXCEEDS ITS TABLES,',"
      "' EVAPORATED INSTEAD')",
      ia, iz);
  deex_log(line);
}

}  // namespace

void helpra() {
  auto& t = fermi_tables;
  const int32_t ilevra = fort::int_(level_parameters.parlev(32));
  const float fkap2 = level_parameters.parlev(34);
  for (long s = 1; s <= fermi_states; ++s) {
    t.ian(s) = 0;
    t.izn(s) = 0;
    t.gsp(s) = 0;
    t.estar(s) = 0.0f;
  }
  const bool ground = ilevra == 1;
  t.nstates = ground ? 33 : 100;
  for (int32_t s = 1; s <= t.nstates; ++s) {
    const fragment_state& f = ground ? ground_states[s - 1] : states_with_levels[s - 1];
    t.ian(s) = f.a;
    t.izn(s) = f.z;
    t.gsp(s) = f.g;
    t.estar(s) = f.estar;
  }
  for (long z = 0; z <= dmass_max_z; ++z)
    for (long n = 0; n <= dmass_max_n; ++n)
      t.dmass(z, n) = mev_per_kev_single * static_cast<float>(dmass_kev[z][n]);
  t.bn(1) = 0.0f;
  t.bn(2) = 0.5641889f;
  t.bn(3) = 0.2706725f;
  for (long n = 4; n <= fermi_max_fragments; ++n) {
    const float zz = 1.5f * static_cast<float>(n) - 2.5f;
    t.bn(n) = std::sqrt(0.1591549f / zz) /
              (1.0f + 0.0833333f / zz + 0.0034722222f / (zz * zz) - 0.002681327f / (zz * zz * zz));
  }
  t.b = fkap2 * 6.384989f * 6.384989f * 6.384989f * 0.7978845f * 0.333333f;
}

float gmass(const int32_t& ia, const int32_t& iz) {
  const int32_t in = ia - iz;
  if (iz >= 0 && iz <= dmass_max_z && in >= 0 && in <= dmass_max_n &&
      fermi_tables.dmass(iz, in) <= 90.0f)
    return amu_gev_breakup_single * static_cast<float>(ia) +
           gev_per_mev_single * fermi_tables.dmass(iz, in);
  return nucleon_mass_939_gev_single * static_cast<float>(ia);
}

void disnum(const int32_t& ia, const int32_t& iz, const int32_t& n) {
  auto& j = fermi_partition.j;
  const auto& t = fermi_tables;
  auto sum_a = [&] {
    int32_t s = 0;
    for (int32_t k = 1; k <= n; ++k) s += t.ian(j(k));
    return s;
  };
  for (;;) {
    j(1) += 1;
    int32_t k = 1;
    int32_t sa = 0;
    for (;;) {
      if (k >= n) {
        // The carry has reached the slowest digit.
        if (j(n) > fermi_states) {
          fermi_partition.end = 1;
          return;
        }
        sa = sum_a();
        if (sa > ia) {
          fermi_partition.end = 1;
          return;
        }
        break;
      }
      if (j(k) <= j(k + 1)) {
        sa = sum_a();
        if (sa <= ia) break;
      }
      j(k) = 1;
      j(k + 1) += 1;
      ++k;
    }
    if (sa < ia) continue;
    int32_t sz = 0;
    for (int32_t m = 1; m <= n; ++m) sz += t.izn(j(m));
    if (sz == iz) {
      fermi_partition.end = 0;
      return;
    }
  }
}

float bcul(const int32_t& n) {
  const auto& j = fermi_partition.j;
  const auto& t = fermi_tables;
  float zt = 0.0f, at = 0.0f, self = 0.0f;
  for (int32_t k = 1; k <= n; ++k) {
    const float zs = static_cast<float>(t.izn(j(k)));
    const float as = static_cast<float>(t.ian(j(k)));
    zt += zs;
    at += as;
    if (zs > 0.0f) self += self_terms[t.ian(j(k))][t.izn(j(k))];
  }
  // The prefactor changes only with fkap1.
  static float prefactor_kap1 = 0.0f, prefactor = 0.0f;
  static bool prefactor_set = false;
  if (!prefactor_set || prefactor_kap1 != fkap1) {
    prefactor = 0.6646154f * gev_per_mev_single / std::pow(1.0f + fkap1, 0.333333f);
    prefactor_kap1 = fkap1;
    prefactor_set = true;
  }
  const float ec = prefactor * (zt * zt / cube_root(at) - self);
  return ec > 0.0f ? ec : 0.0f;
}

namespace {

// The mass of fragment state s with its excitation (GeV).
float state_mass(int32_t s) {
  const auto& t = fermi_tables;
  return gmass(t.ian(s), t.izn(s)) + gev_per_mev_single * t.estar(s);
}

// The statistical factor (A_1 ... A_n / A)^(3/2) g_1 ... g_n of the current partition.
float statistical_factor(const int32_t& ia, const int32_t& n) {
  const auto& j = fermi_partition.j;
  const auto& t = fermi_tables;
  float g = 1.0f, s = 1.0f;
  for (int32_t k = 1; k <= n; ++k) {
    g *= static_cast<float>(t.ian(j(k)));
    s *= static_cast<float>(t.gsp(j(k)));
  }
  return std::pow(g / static_cast<float>(ia), 1.5f) * s;
}

// The product of (group size)! over the groups of identical fragments of the current partition.
float identical_factor(const int32_t& n) {
  const auto& j = fermi_partition.j;
  float v = 1.0f;
  int32_t run = 1;
  for (int32_t k = 2; k <= n; ++k) {
    run = j(k) == j(k - 1) ? run + 1 : 1;
    v *= static_cast<float>(run);  // builds (group size)! as the group grows
  }
  return v;
}

// The weight of the current partition from the kinetic energy e left beside the fragments'
// masses, before the Coulomb energy ec, and the two factors above.
float weight_of(const int32_t& ia, const int32_t& n, float e, const float& ec, float d, float v) {
  const auto& t = fermi_tables;
  if (e <= ec) return 0.0f;
  e -= ec;
  const float fia = static_cast<float>(ia);
  if (n == 2) {
    const float w = 1.1283792f * t.b * fia * d * std::sqrt(e);
    return v == 2.0f ? 0.5f * w : w;  // two identical fragments
  }
  const float x = 2.7182817f * e / (1.5f * static_cast<float>(n) - 2.5f);
  const float o = t.b * fia * std::pow(x, 1.5f);
  return std::pow(o, static_cast<float>(n - 1)) * t.bn(n) * d / (x * v);
}

}  // namespace

float weight(const int32_t& ia, const int32_t& n, const float& e0, const float& ec) {
  const auto& j = fermi_partition.j;
  float e = e0;
  for (int32_t k = 1; k <= n; ++k) e -= state_mass(j(k));
  return weight_of(ia, n, e, ec, statistical_factor(ia, n), identical_factor(n));
}

float rnksi(const int32_t& k) {
  const float ex = 1.5f * static_cast<float>(k) - 2.5f;
  const float xi0 = (3.0f * static_cast<float>(k) - 5.0f) / (3.0f * static_cast<float>(k) - 4.0f);
  const float fmax = std::pow(xi0, ex) * std::sqrt(1.0f - xi0);
  float x = xi0;
  int32_t draws = 0;
  for (;;) {
    x = grn();
    ++draws;
    if (std::sqrt(1.0f - x) * std::pow(x, ex) >= grn() * fmax) break;
    if (draws >= sampler_draw_cap) {
      deex_give_up("RNKSI", static_cast<float>(k), 0.0f, draws);
      break;
    }
  }
  note_sampler_draws(draws);
  return x;
}

void disimp(const int32_t& n, const float* amk, vec3f* p, const float& tk) {
  float msum = 0.0f;
  for (int32_t k = 0; k < n; ++k) msum += amk[k];
  if (n == 1) {
    p[0] = {0.0f, 0.0f, 0.0f};
    return;
  }
  vec3f v = {0.0f, 0.0f, 0.0f};
  float tleft = tk;
  for (int32_t jj = 1; jj <= n - 1; ++jj) {
    const int32_t k = n - jj + 1;
    const float m = amk[k - 1];
    const float h = msum - m;
    float l = tleft;
    if (k > 2) {
      const float x = rnksi(k - 1);
      l = tleft * (1.0f - x);
      tleft = x * tleft;
    }
    const float q = std::sqrt(2.0f * m * h / (m + h) * l);
    vec3f dir;
    isotr(dir);
    for (int i = 0; i < 3; ++i) {
      p[k - 1][i] = m * v[i] + q * dir[i];
      v[i] = v[i] - q * dir[i] / h;
    }
    msum = h;
  }
  for (int i = 0; i < 3; ++i) p[0][i] = amk[0] * v[i];
}

namespace {

// Weighs every partition of the nucleus (ia) of total energy e0 (MeV) into work.wcon, filling
// the list's mass and factor caches on its first use and its Coulomb factors whenever the
// Coulomb volume parameter changed; returns the weights' sum.
float weigh_partitions(partition_list& list, int32_t ia, float e0) {
  auto& part = fermi_partition;
  const int32_t c = list.partitions;
  float wsum = 0.0f;
  const bool weighed = list.weighed;
  const bool coulomb_kept = weighed && list.coulomb_kap1 == fkap1;
  list.weighed = true;
  list.coulomb_kap1 = fkap1;
  if (!weighed) {
    list.mass.resize(list.j.size());
    list.statistical.resize(list.n.size());
    list.identical.resize(list.n.size());
  }
  list.coulomb.resize(list.n.size());
  int32_t entries = 0;
  for (int32_t i = 1; i <= c; ++i) {
    const int32_t n = list.n[i - 1];
    if (!coulomb_kept) {
      for (int32_t m = 1; m <= n; ++m) part.j(m) = list.j[entries + m - 1];
      if (!weighed) {
        for (int32_t m = 1; m <= n; ++m) list.mass[entries + m - 1] = state_mass(part.j(m));
        list.statistical[i - 1] = statistical_factor(ia, n);
        list.identical[i - 1] = identical_factor(n);
      }
      list.coulomb[i - 1] = bcul(n);
    }
    float e = e0;
    for (int32_t m = 1; m <= n; ++m) e -= list.mass[entries + m - 1];
    entries += n;
    work.nk(n) += 1;
    const float w =
        weight_of(ia, n, e, list.coulomb[i - 1], list.statistical[i - 1], list.identical[i - 1]);
    wsum += w;
    work.wcon(i) = w;
  }
  // The last partition's fragment states, as the enumeration leaves them.
  if (c > 0) {
    const int32_t n = list.n[c - 1];
    for (int32_t m = 1; m <= n; ++m) part.j(m) = list.j[entries - n + m - 1];
  }
  part.end = 1;
  return wsum;
}

// Normalises the c weights of work.wcon by their sum and draws a partition.
int32_t draw_partition(int32_t c, float wsum) {
  const float r = grn();
  int32_t chosen = 0, last_positive = 0;
  float run = 0.0f;
  for (int32_t i = 1; i <= c; ++i) {
    work.wcon(i) /= wsum;
    if (work.wcon(i) > 0.0f) last_positive = i;
    run += work.wcon(i);
    if (chosen == 0 && run > r) chosen = i;
  }
  // No running sum above the draw (a draw of 1.0 or sums rounding below it): the last
  // partition that is energetically open.
  if (chosen == 0) chosen = last_positive;
  return chosen;
}

// Breaks the nucleus of total energy e0 (MeV), moving with velocity v, into the fragments of
// partition `chosen` and writes them into sptu from k.
void break_up(const partition_list& list, int32_t chosen, float e0, const vec3f& v, int32_t& k) {
  const auto& t = fermi_tables;
  int32_t m = 2, before = 0, offset = 0;
  while (before + work.nk(m) < chosen) {
    before += work.nk(m);
    offset += m * work.nk(m);
    ++m;
  }
  offset += m * (chosen - 1 - before);
  float mass[fermi_max_fragments];
  vec3f mom[fermi_max_fragments];
  float tk = e0;
  for (int32_t f = 0; f < m; ++f) {
    mass[f] = state_mass(list.j[offset + f]);
    tk -= mass[f];
  }
  disimp(m, mass, mom, tk);
  for (int32_t f = 0; f < m; ++f) {
    if (k > sptu_entries) {
      deex_failure.failed = 1;
      break;
    }
    const int32_t st = list.j[offset + f];
    const float e = std::sqrt(mom[f][0] * mom[f][0] + mom[f][1] * mom[f][1] +
                              mom[f][2] * mom[f][2] + mass[f] * mass[f]);
    vec3f pl;
    clpv(mom[f], v, pl, e);
    write_product(k, pl, mass[f], static_cast<float>(t.izn(st)), stored_nucleon_mass(mass[f]));
    ++k;
  }
}

// Lets the unbound fragments written from k0 on decay and writes what they give in their
// place; k comes back past them.
void replace_unbound(int32_t k0, int32_t& k) {
  auto& s = sptu_list.sptu;
  int32_t nfr = 0;
  povraz(k0, k - 1, nfr);
  if (k0 + nfr - 1 > sptu_entries) {
    deex_failure.failed = 1;
    nfr = sptu_entries - k0 + 1;
  }
  for (int32_t i = 1; i <= nfr; ++i) {
    const int32_t col = k0 + i - 1;
    s(4, col) = work.sfr_ct(i);
    s(5, col) = work.sfr_sf(i);
    s(6, col) = work.sfr_cf(i);
    s(7, col) = work.sfr_t(i);
    s(8, col) = work.sfr_z(i);
    s(9, col) = work.sfr_m(i);
  }
  k = k0 + nfr;
}

}  // namespace

void razval(float& u, float& a, float& z, vec3f& p, int32_t& k) {
  fkap1 = level_parameters.parlev(33);
  fermi_counts = {0, 0};
  work.nk.fill(0);
  const int32_t ia = fort::int_(a + 0.5f), iz = fort::int_(z + 0.5f);
  const int32_t k0 = k;
  if (a < 0.99f) return;
  auto write_whole = [&] {
    if (k > sptu_entries) {
      deex_failure.failed = 1;
      return;
    }
    write_product(k, p, nucleon_mass_rounded_gev_single * a, z,
                  nucleon_mass_rounded_gev_single * a);
    ++k;
  };
  auto evaporate_instead = [&] {
    log_refusal(ia, iz);
    float px = p[0], py = p[1], pz = p[2];
    evanuc(u, a, z, px, py, pz, k);
  };
  if (a >= 1.99f) {
    if (ia > fermi_max_fragments) {
      evaporate_instead();
      return;
    }
    helpra();
    const float e0 = u + gmass(ia, iz);
    const float pn = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + e0 * e0);
    const vec3f v = {p[0] / pn, p[1] / pn, p[2] / pn};
    partition_list& list = partitions_of(ia, iz);
    const int32_t c = list.partitions;
    const float wsum = list.beyond ? 0.0f : weigh_partitions(list, ia, e0);
    fermi_counts = {c, list.entries};
    if (list.beyond) {
      evaporate_instead();
      return;
    }
    if (wsum <= 0.0f) {
      write_whole();
    } else {
      break_up(list, draw_partition(c, wsum), e0, v, k);
    }
  } else {
    write_whole();
  }
  replace_unbound(k0, k);
}

}  // namespace kv
