// Elastic hadron-nucleus and nucleus-nucleus scattering: diffraction angle, kinematic limit,
// two-body energies, recoil.
#include <cmath>

#include "media/media_tables.hpp"
#include "media/stopping_power.hpp"
#include "recio/formatted_write.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/isotopes.hpp"
#include "transport/nuclear_events.hpp"
#include "transport/reaction_services.hpp"
#include "transport/tree/filing.hpp"

namespace kv {

namespace {

// Masses of the diffraction angle, GeV: the rounded masses that the diffraction model is given
// with (a nucleus of mass number A weighs 0.94 A), each quotient the double nearest its decimal
// value. The two-body kinematics take the transport's.
constexpr double nucleon_gev = nucleon_mass_rounded_gev;
constexpr double pion_gev = pion_mass_rounded / mev_per_gev;
constexpr double kaon_gev = kaon_mass_rounded / mev_per_gev;
constexpr double muon_gev = muon_mass_rounded / mev_per_gev;
constexpr double deuteron_gev = deuteron_mass_rounded / mev_per_gev;
constexpr double triton_gev = triton_mass_rounded / mev_per_gev;  // also helium-3
constexpr double alpha_gev = alpha_mass_rounded / mev_per_gev;
static_assert(pion_gev == 0.14 && kaon_gev == 0.495 && muon_gev == 0.105 && deuteron_gev == 1.88 &&
              triton_gev == 2.82 && alpha_gev == 3.76);
// Single-precision constants of the diffraction angle, widened: sqrt(3) and the nuclear radius
// term 7.098 (1/(GeV/c) per A^(1/3)), and the largest angle.
constexpr double sqrt3_single = static_cast<double>(1.7320508f);
constexpr double radius_term = static_cast<double>(7.098f);
constexpr double one_third_single = static_cast<double>(1.0f / 3.0f);
constexpr double mev_to_gev = static_cast<double>(gev_per_mev_single);
constexpr double largest_angle = static_cast<double>(pi_single);

// Projectile mass (GeV) of the diffraction angle for a kind that scatters elastically, 0 for any
// other kind.
double projectile_mass(int32_t jpart) {
  switch (jpart) {
    case kind_pi_minus:
    case kind_pi_plus:
      return pion_gev;
    case kind_k_minus:
    case kind_k_plus:
    case kind_k_zero:
    case kind_anti_k_zero:
      return kaon_gev;
    case kind_mu_minus:
    case kind_mu_plus:
      return muon_gev;
    case kind_deuteron:
      return deuteron_gev;
    case kind_triton:
    case kind_helium3:
      return triton_gev;
    case kind_alpha:
      return alpha_gev;
    case kind_heavy_ion:
      return nucleon_gev * double(projectile_az.aproj);
    case kind_neutron:
    case kind_proton:
    case kind_antineutron:
    case kind_antiproton:
      return nucleon_gev;
    default:
      return 0.0;
  }
}

// The nucleus column j of snu: A, Z, kind code 1 and the momentum p (MeV/c) along the direction
// (ct, sf, cf) with sin theta st.
void put_nucleus(int j, float a, float z, double p, float ct, float sf, float cf, float st) {
  auto& snu = secondary_particle_table.snu;
  snu(1, j) = a;
  snu(2, j) = z;
  snu(4, j) = 1.0f;
  snu(5, j) = static_cast<float>(p * double(st) * double(cf));
  snu(6, j) = static_cast<float>(p * double(st) * double(sf));
  snu(7, j) = static_cast<float>(p * double(ct));
}

}  // namespace

elastic_kinematics elastic_two_body(double m, double n, double k, double c) {
  const double p = std::sqrt((2.0 * m + k) * k);
  const double etot = k + m + n;
  const double q = 2.0 * (k * n + m * n + m * m);
  const double d = etot * etot - c * c * p * p;
  // E1 = (Q Etot + c p sqrt(Q^2 - 4 M^2 D)) / (2 D), with the signed cosine: the physical root,
  // with which a backward-scattered projectile gives up the energy that two-body kinematics
  // requires. It is evaluated as the kinetic energies E1 - M and K - (E1 - M) of the two bodies,
  // using Q - 2 M Etot = 2 K (N - M), so that no difference of nearly equal total energies
  // loses the small kinetic energies.
  const double root = std::sqrt(
      std::fmax(2.0 * k * (n - m) * (q + 2.0 * m * etot) + 4.0 * m * m * c * c * p * p, 0.0));
  const double t1 = (2.0 * k * (n - m) * etot + 2.0 * m * c * c * p * p + c * p * root) / (2.0 * d);
  const double t2 = k - t1;
  const double p1 = std::sqrt(std::fmax(t1 * (t1 + 2.0 * m), 0.0));
  const double p2 = std::sqrt(std::fmax(t2 * (t2 + 2.0 * n), 0.0));
  const double cr = p2 > 0.0 ? std::fmin(1.0, (p - c * p1) / p2) : 0.0;
  return {m + t1, p1, p2, cr};
}

void elscat() {
  auto& t = secondary_particle_table;
  const int32_t jpart = t.in_jpart;
  const double m = projectile_mass(jpart);
  if (m <= 0.0) {
    kv_log(
        recio::format("(' ELSCAT DIAGNOSTIC: INVALID JPART=',I4,', IXINIT=',I12,          ', "
                      "NUMTRE=',I6)",
                      jpart, history_counters.ixinit, history_counters.numtre));
    kv_exit_f(ex::software);
  }
  t.spt.fill(0.0f);
  t.snu.fill(0.0f);
  const float a = amixis(t.in_nuclid);
  const float z = element_table.znuc(t.in_nuclid);
  const double k = mev_to_gev * (nucleon_count(jpart) * double(t.in_t));
  const double p = std::sqrt((2.0 * m + k) * k);
  // The two bodies with the masses the filing gives them: the projectile's transport mass and
  // the target nucleus's own, so that both kinetic energy and momentum are kept as filed.
  const double mk = gev_per_mev * product_mass_mev(jpart);
  const double n = gev_per_mev * residue_masses_of(a, z).kinematic;

  const double theta0 = sqrt3_single / (p * radius_term * std::pow(double(a), one_third_single));
  const double u = grn();
  const double theta = std::fmin(largest_angle, theta0 * std::sqrt(-std::log(u)));
  double c = std::cos(theta);
  if (mk > n) {
    // A projectile heavier than the target cannot go backwards, and its angle has a largest
    // sine n / m; a backward angle from the diffraction law is taken forwards.
    c = std::fabs(c);
    const double ratio = n / mk;
    if (ratio < std::sqrt(1.0 - c * c)) c = std::sqrt(1.0 - ratio * ratio);
  }
  const elastic_kinematics kin = elastic_two_body(mk, n, k, c);

  float sin_phi, cos_phi;
  unifi(sin_phi, cos_phi);

  float ct = 0, sf = 0, cf = 0, st = 0;
  float cr = static_cast<float>(kin.cr);
  subrot(t.in_dir(1), t.in_dir(2), t.in_dir(3), cr, sin_phi, cos_phi, ct, sf, cf, st);
  put_nucleus(2, a, z, mev_per_gev * kin.p2, ct, sf, cf, st);
  auto& snu = t.snu;
  snu(1, 1) = a;
  snu(2, 1) = z;
  snu(4, 1) = 1.0f;

  auto& spt = t.spt;
  // A hydrogen nucleus struck by an ion leaves as a proton (or deuteron) with the kinetic energy
  // the collision gives it, not as a residual nucleus; the ion then takes the first nucleus
  // column.
  const bool proton_recoil = a < 2.5f && is_ion(jpart);
  int32_t ion_column = 3;
  const int32_t recoil_row = jpart == kind_heavy_ion ? 1 : 2;
  if (proton_recoil) {
    for (int w = 1; w <= 7; ++w) snu(w, 2) = 0.0f;
    spt(1, recoil_row) = ct;
    spt(2, recoil_row) = sf;
    spt(3, recoil_row) = cf;
    spt(4, recoil_row) = static_cast<float>(mev_per_gev * (k - (kin.e1 - mk)));
    spt(5, recoil_row) = static_cast<float>(a < 1.5f ? kind_proton : kind_deuteron);
    spt(6, recoil_row) = 1.0f;
    ion_column = 2;
  }

  float c1 = static_cast<float>(c);
  float minus_sin = -sin_phi, minus_cos = -cos_phi;
  subrot(t.in_dir(1), t.in_dir(2), t.in_dir(3), c1, minus_sin, minus_cos, ct, sf, cf, st);
  if (jpart == kind_heavy_ion) {
    const double p1 = mev_per_gev * std::sqrt(std::fmax((kin.e1 - mk) * (kin.e1 + mk), 0.0));
    put_nucleus(ion_column, projectile_az.aproj, projectile_az.zproj, p1, ct, sf, cf, st);
    return;
  }
  spt(1, 1) = ct;
  spt(2, 1) = sf;
  spt(3, 1) = cf;
  spt(4, 1) = static_cast<float>(mev_per_gev * (kin.e1 - mk));
  spt(5, 1) = static_cast<float>(jpart);
  spt(6, 1) = 1.0f;
}

}  // namespace kv
