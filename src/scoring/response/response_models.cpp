// Response models of the step and point rules: stopping power and range of the scored
// particle, displacement damage, neutron kerma, alanine efficiency, ICRP factors, the step
// trace file and the user hooks.
#include "scoring/response/response_models.hpp"

#include <cmath>
#include <cstdio>

#include "media/table_lookups.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/vector_math.hpp"
#include "scoring/response/response_tables.hpp"

namespace kv {

namespace {

// Polynomial coefficients c0..c6 of log10 of the alanine efficiency in log10(E/A), per |Z|.
constexpr double alanine_coefficients[7][7] = {
    {0, 0, 0, 0, 0, 0, 0},
    {-0.11157, 0.20489, -0.17707, 0.10375, -0.041892, 0.0099014, -0.0009912},
    {-0.3078, 0.34219, -0.13186, 0.098529, -0.1059, 0.045992, -0.0065743},
    {-0.41578, 0.3092, -0.074314, 0.14397, -0.1506, 0.055563, -0.0069034},
    {-0.45724, 0.28374, -0.15943, 0.23361, -0.13681, 0.028907, -0.0016492},
    {-0.48919, 0.27817, -0.21775, 0.27529, -0.12609, 0.017352, 0.00025007},
    {-0.51196, 0.28205, -0.25975, 0.295, -0.12248, 0.015699, 0.00019709},
};

// Run-wide flags of the messages issued once.
bool alanine_notice_due = true;
bool niel_energy_warning_due = true;

// Trace files that already carry their header line. A run has a handful of trace
// estimators; past this many, further files are traced without a header.
constexpr int max_trace_files = 64;
std::FILE* traced_files[max_trace_files] = {};
int ntraced_files = 0;

// Whether the header line is still due in this trace file; marks it written.
bool trace_header_due(std::FILE* fp) {
  for (int k = 0; k < ntraced_files; ++k) {
    if (traced_files[k] == fp) return false;
  }
  if (ntraced_files == max_trace_files) return false;
  traced_files[ntraced_files++] = fp;
  return true;
}

// Particle internal ids the weighting and alanine rules tell apart.
namespace pid {
constexpr int32_t nucleus = 1, nucleus_alt = 2, pi_minus = 3, pi_plus = 4, photon = 12,
                  electron = 13, mu_plus = 16;
}  // namespace pid

}  // namespace

double _particle_mdedx(double e, int32_t medium, const particle_record& particle) {
  return kv_mdedx_wrap(e, particle.jpart, medium, particle.z, particle.a);
}

double _particle_range(double e, int32_t medium, const particle_record& particle) {
  return kv_range_wrap(e, particle.jpart, medium, particle.z, particle.a);
}

double kv_niel(int32_t cls, double e) {
  const double* loge;
  const double* logd;
  int n;
  switch (cls) {
    case kind_neutron:
      loge = niel_neutron_loge, logd = niel_neutron_logd, n = niel_neutron_nodes;
      break;
    case kind_proton:
      loge = niel_proton_loge, logd = niel_proton_logd, n = niel_proton_nodes;
      break;
    case kind_pi_minus:
    case kind_pi_plus:
    case kind_pi_zero:
      loge = niel_pion_loge, logd = niel_pion_logd, n = niel_pion_nodes;
      break;
    default:
      return 0.0;  // no damage table: photons of energy 0 reach every page and score nothing
  }
  if (!(e > 0.0)) {
    if (niel_energy_warning_due) {
      niel_energy_warning_due = false;
      kv_warning("kv_niel(): negative or zero energy %g MeV of particle kind %d, damage 0.", e,
                 cls);
    }
    return 0.0;
  }
  return std::pow(10.0, kv_interpolate(loge, logd, n, 1, std::log10(e)));
}

double kv_niel_f(const double& e, const int32_t& cls) { return kv_niel(cls, e); }

double kv_nkerma(int8_t medium, double e) {
  if (medium < 1 || medium > kerma_media) return 0.0;
  const float k = kv_interpolatef(kerma_energy, kerma_table[medium - 1], kerma_nodes, 1, float(e));
  return double(k) * 1e-11;
}

double kv_alanine(const particle_record& particle, double e) {
  if (alanine_notice_due) {
    alanine_notice_due = false;
    kv_message("\n");
    kv_message("Congratulations!\n");
    kv_message(
        "You are using the Hansen & Olsen response model for alanine detectors in ion "
        "beams.\n");
    kv_message(
        "Please cite the publication of this response model when you publish results "
        "obtained with it.\n");
    kv_message("\n");
  }
  if ((particle.id != pid::nucleus && particle.id != pid::nucleus_alt) || !(e > 0.0)) return 1.0;
  if (particle.a < 1) return 1.0;  // no energy per nucleon
  const double b = std::log10(e / particle.a);
  if (b >= 3.0) return 1.0;
  if (b <= -1.03) return 0.3;
  const int32_t az = std::abs(particle.z);
  if (az > 6) return 1.0;
  const double* c = alanine_coefficients[az];
  const double p = c[0] + b * (c[1] + b * (c[2] + b * (c[3] + b * (c[4] + b * (c[5] + b * c[6])))));
  return std::fmin(1.0, std::pow(10.0, p));
}

double kv_icrp_q(double l) {
  const double lk = 0.1 * l;  // keV/um
  if (lk < 0.0) return 0.0;
  if (lk < 10.0) return 1.0;
  if (lk <= 100.0) return 0.32 * lk - 2.2;
  return 300.0 / std::sqrt(lk);
}

double kv_wr_neutron(double e) {
  if (e < 0.0) return 0.0;
  if (e < 1.0) {
    const double l = std::log(e);
    return 2.5 + 18.2 * std::exp(-l * l / 6.0);
  }
  if (e <= 50.0) {
    const double l = std::log(2.0 * e);
    return 5.0 + 17.0 * std::exp(-l * l / 6.0);
  }
  const double l = std::log(0.04 * e);
  return 2.5 + 3.25 * std::exp(-l * l / 6.0);
}

double kv_icrp_wr(double e, const particle_record& particle) {
  switch (particle.id) {
    case pid::nucleus:
    case pid::nucleus_alt:
      if (particle.a == 1 && particle.z == 1) return 2.0;
      if (particle.a == 1 && particle.z == 0) return kv_wr_neutron(e);
      return 20.0;
    case pid::pi_minus:
    case pid::pi_plus:
      return 2.0;
    case pid::photon:  // photons weigh 1, as electrons and muons do (ICRP Publication 103)
      return 1.0;
    default:
      return particle.id >= pid::electron && particle.id <= pid::mu_plus ? 1.0 : 0.0;
  }
}

void kv_model_trace(const score_estimator& est, const score_step& step,
                    const particle_record& particle) {
  std::FILE* fp = est.trace_file;
  if (fp == nullptr) kv_error(ex::software, "kv_model_trace(): est->fp_trace not open.");
  if (trace_header_due(fp)) {
    std::fputs("#PRIM, X0, Y0, Z0, X1, Y1, Z1, PART_ID, Z, A, Ekin [MeV], delta_E [MeV]\n", fp);
  }
  std::fprintf(fp, "%i, %e, %e, %e, %e, %e, %e, %i, %i, %i, %e, %e\n", particle.nprim, step.x0,
               step.y0, step.z0, step.x1, step.y1, step.z1, particle.id, particle.z, particle.a,
               step.e0, step.e0 - step.e1);
}

double kv_model_user1(const score_hook_record& hook) { return hook.fluence_term; }
double kv_model_user2(const score_hook_record& hook) { return hook.fluence_term; }

}  // namespace kv
