// Developer probe of the de-excitation producers: runs N decays of one nucleus and prints
// ejectile multiplicities, fission fraction, fragment histograms, mean fission TKE, failures,
// the largest sampler count and the conservation residuals.
//
//   deexprobe evap|fission|fermi A Z U N seed [p=MeV/c] [ican=i] [ilevra=i] [parlevK=v]...
//
// U is in MeV; p is the momentum of the nucleus along z. The last line is "conservation ok"
// when every event without a failure keeps A and Z, closes its momentum (1e-3 of the summed
// |p| at rest, 0.5 % of |P| in motion) and, at rest, its energy within 1 % of the summed
// kinetic energies (one-sided with excited fragment states, whose excitation is dropped).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/evaporation.hpp"
#include "deexcitation/fermi_breakup.hpp"
#include "deexcitation/fission.hpp"
#include "deexcitation/masses.hpp"
#include "run/constants.hpp"
#include "run/level_parameters.hpp"
#include "run/random.hpp"
#include "transport/generator_parameters.hpp"

using namespace kv;

namespace {

double delam_excess(double a, double z) {
  float dm, dp, bf;
  delam(static_cast<float>(a), static_cast<float>(z), dm, dp, bf);
  return dm;
}

// Mass excess (MeV) from the ground-state masses of the break-up.
double fermi_excess(int a, int z) {
  return mev_per_gev * (gmass(a, z) - amu_gev_breakup_single * a);
}

int usage() {
  std::fprintf(stderr, "usage: deexprobe evap|fission|fermi A Z U N seed [key=value]...\n");
  return 2;
}

// The nucleus and the run of the command line.
struct probe_run {
  std::string mode;
  float a0 = 0.0f, z0 = 0.0f, u0 = 0.0f;  // U MeV
  long events = 0;
  int seed = 0;
  float pz0 = 0.0f;  // MeV/c
};

// Reads the command line into r and the parlev settings; false on a bad one.
bool parse_command_line(int argc, char** argv, probe_run& r) {
  if (argc < 7) return false;
  r.mode = argv[1];
  if (r.mode != "evap" && r.mode != "fission" && r.mode != "fermi") return false;
  r.a0 = std::strtof(argv[2], nullptr);
  r.z0 = std::strtof(argv[3], nullptr);
  r.u0 = std::strtof(argv[4], nullptr);
  r.events = std::strtol(argv[5], nullptr, 10);
  r.seed = static_cast<int>(std::strtol(argv[6], nullptr, 10));
  inlevr();
  for (int i = 7; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr) return false;
    const std::string key(argv[i], static_cast<std::size_t>(eq - argv[i]));
    const float v = std::strtof(eq + 1, nullptr);
    if (key == "p")
      r.pz0 = v;
    else if (key == "ican")
      level_parameters.parlev(23) = v;
    else if (key == "rncl")
      level_parameters.parlev(27) = v;
    else if (key == "ams")
      level_parameters.parlev(28) = v;
    else if (key == "ilevra")
      level_parameters.parlev(32) = v;
    else if (key.rfind("parlev", 0) == 0)
      level_parameters.parlev(std::atol(key.c_str() + 6)) = v;
    else
      return false;
  }
  return true;
}

// One decay of the nucleus by the mode's producer into sptu.
void decay_once(const probe_run& r) {
  sptu_list.sptu.fill(0.0f);
  fission_record.word.fill(0.0f);
  deex_failure.failed = 0;
  float u = r.u0, a = r.a0, z = r.z0, px = 0.0f, py = 0.0f, pz = r.pz0;
  int32_t k = 1;
  if (r.mode == "evap") {
    u *= gev_per_mev_single;
    px *= gev_per_mev_single;
    pz *= gev_per_mev_single;
    evanuc(u, a, z, px, py, pz, k);
  } else if (r.mode == "fission") {
    float dm, dp, bf;
    delam(a, z, dm, dp, bf);
    fission_record.word(1) = 1.0f;
    fission_record.word(2) = bf;
    fision(u, a, z, px, py, pz, k);
  } else {
    u *= gev_per_mev_single;
    vec3f p = {0.0f, 0.0f, gev_per_mev_single * r.pz0};
    razval(u, a, z, p, k);
  }
}

// What the events add up to.
struct probe_tally {
  std::map<std::string, long> light;
  std::map<int, long> mass_hist, charge_hist;
  long failures = 0, fissions = 0, violations = 0;
  double tke_sum = 0.0, heavy_sum = 0.0, worst_p = 0.0, worst_e = 0.0;
  int worst_a = 0;
};

// Counts a fission of the decay with the fragments' kinetic energy and the heavier mass.
void count_fission(probe_tally& y) {
  if (!(fission_record.word(1) > 0.5f)) return;
  ++y.fissions;
  const auto& w = fission_record.word;
  auto t = [&](int base) {
    const double m = nucleon_mass_rounded * w(base + 1);
    double p2 = 0;
    for (int i = 3; i <= 5; ++i) p2 += mev_per_gev * mev_per_gev * w(base + i) * w(base + i);
    return std::sqrt(p2 + m * m) - m;
  };
  if (w(16) > 0.0f) {
    y.tke_sum += t(15) + t(21);
    y.heavy_sum += std::max(w(16), w(22));
  }
}

// Tallies the products of a decay without failure and checks its conservation.
void tally_products(const probe_run& r, bool excited_states, probe_tally& y) {
  const auto& s = sptu_list.sptu;
  int sum_a = 0, sum_z = 0;
  double sum_p[3] = {0, 0, 0}, sum_abs_p = 0.0, sum_t = 0.0, sum_excess = 0.0, left = 0.0;
  bool evaporated = false;
  for (long e = 1; e <= sptu_entries && s(9, e) > 0.0f; ++e)
    if (s(1, e) != 0.0f || s(2, e) != 0.0f) evaporated = true;
  long n_entries = 0;
  for (long e = 1; e <= sptu_entries && s(9, e) > 0.0f; ++e, ++n_entries) {
    const int ia = static_cast<int>(std::lround(s(9, e) / nucleon_mass_rounded_gev_single));
    const int iz = static_cast<int>(std::lround(s(8, e)));
    sum_a += ia;
    sum_z += iz;
    const double t = mev_per_gev * s(7, e);
    const double m = evaporated ? mev_per_gev * s(9, e) : mev_per_gev * gmass(ia, iz);
    const double p = std::sqrt(t * t + 2.0 * m * t);
    const double ct = s(4, e), st = std::sqrt(std::max(0.0, 1.0 - ct * ct));
    sum_p[0] += p * st * s(6, e);
    sum_p[1] += p * st * s(5, e);
    sum_p[2] += p * ct;
    sum_abs_p += p;
    sum_t += t;
    sum_excess += evaporated ? delam_excess(ia, iz) : fermi_excess(ia, iz);
    left += s(10, e);
    static const char* names[] = {"n", "p", "d", "t", "he3", "alpha"};
    const int codes[6][2] = {{1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}};
    bool is_light = false;
    for (int c = 0; c < 6; ++c)
      if (ia == codes[c][0] && iz == codes[c][1]) {
        ++y.light[names[c]];
        is_light = true;
      }
    if (!is_light) {
      ++y.mass_hist[ia];
      ++y.charge_hist[iz];
    }
  }
  const float a0 = r.a0, z0 = r.z0, u0 = r.u0, pz0 = r.pz0;
  if (n_entries == 1 && !evaporated && std::lround(a0) == sum_a) left += u0;  // kept whole
  const double pres = std::hypot(sum_p[0], sum_p[1], sum_p[2] - pz0);
  const double ptol = pz0 != 0.0f ? 0.005 * std::fabs(pz0) : 1e-3 * sum_abs_p + 1e-6;
  const double lhs =
      u0 + (evaporated ? delam_excess(a0, z0) : fermi_excess(std::lround(a0), std::lround(z0)));
  const double eres = lhs - (sum_t + sum_excess + left);
  const double etol = 0.01 * sum_t + 1e-6;
  bool ok = sum_a == std::lround(a0) && sum_z == std::lround(z0) && pres <= ptol;
  if (pz0 == 0.0f) ok = ok && (excited_states ? eres >= -etol : std::fabs(eres) <= etol);
  if (!ok) ++y.violations;
  y.worst_a = std::max(y.worst_a, std::abs(sum_a - static_cast<int>(std::lround(a0))));
  y.worst_p = std::max(y.worst_p, pres / (pz0 != 0.0f ? std::fabs(pz0) : sum_abs_p + 1e-30));
  if (pz0 == 0.0f) y.worst_e = std::max(y.worst_e, std::fabs(eres) / (sum_t + 1e-30));
}

void print_summary(long events, const probe_tally& y) {
  std::printf("events %ld failures %ld largest_draws %d\n", events, y.failures,
              deex_failure.largest_draws);
  std::printf("fission_fraction %.4f\n", static_cast<double>(y.fissions) / events);
  std::printf("multiplicity");
  for (const char* n : {"n", "p", "d", "t", "he3", "alpha"}) {
    const auto it = y.light.find(n);
    std::printf(" %s %.4f", n, static_cast<double>(it == y.light.end() ? 0 : it->second) / events);
  }
  std::printf("\n");
  if (y.fissions > 0)
    std::printf("fission mean_tke %.2f mean_heavy %.2f\n", y.tke_sum / y.fissions,
                y.heavy_sum / y.fissions);
  std::printf("mass_histogram");
  for (const auto& [m, c] : y.mass_hist) std::printf(" %d:%ld", m, c);
  std::printf("\ncharge_histogram");
  for (const auto& [m, c] : y.charge_hist) std::printf(" %d:%ld", m, c);
  std::printf("\nresiduals mass %d momentum %.3g energy %.3g\n", y.worst_a, y.worst_p, y.worst_e);
  std::printf(y.violations == 0 ? "conservation ok\n" : "conservation VIOLATED in %ld events\n",
              y.violations);
}

}  // namespace

int main(int argc, char** argv) {
  probe_run r;
  if (!parse_command_line(argc, argv, r)) return usage();
  copy_deex_settings();
  init_ran(r.seed);
  const bool excited_states =
      r.mode == "fermi" && static_cast<int>(level_parameters.parlev(32)) != 1;
  probe_tally y;
  for (long ev = 0; ev < r.events; ++ev) {
    decay_once(r);
    count_fission(y);
    if (deex_failure.failed) {
      ++y.failures;
      continue;
    }
    tally_products(r, excited_states, y);
  }
  print_summary(r.events, y);
  return y.violations == 0 ? 0 : 1;
}
