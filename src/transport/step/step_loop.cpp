#include "transport/step/step_loop.hpp"

#include <cmath>
#include <cstring>

#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "media/cross_sections.hpp"
#include "media/ion_table_cache.hpp"
#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "media/range_tables.hpp"
#include "media/step_hook.hpp"
#include "media/straggling.hpp"
#include "media/table_lookups.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/random.hpp"
#include "transport/beam/beam_sampling.hpp"
#include "transport/cutoffs.hpp"
#include "transport/end_states.hpp"
#include "transport/particle_tree.hpp"
#include "transport/reaction_services.hpp"
#include "transport/scoring_services.hpp"
#include "transport/track_state.hpp"

namespace kv {

namespace {

// cm, the path offered in a zone of matter without a boundary ahead (longer than any range).
constexpr double unbounded_zone_length = 1.0e10;

constexpr int32_t max_discarded = 100;  // particles lost in undefined zones before the run ends
constexpr float no_interactions_tau = 1.0e12f;  // mean free paths when NUCRE is 0
// MeV, twice the kaon mass of the decays
constexpr float k0s_mass_sum = 2.0f * kaon_mass_rounded_single;

// Columns of stepr written since the last clearing; clearing only those leaves the same
// all-zero table as clearing every column, at a fraction of the cost per particle.
int32_t stepr_columns_used = stepr_records;

void clear_step_records() {
  std::memset(&stepr(1, 1), 0, sizeof(double) * stepr_words * std::size_t(stepr_columns_used));
  stepr_columns_used = 1;
}

void record(int32_t k, int32_t medium, int32_t zone, double s, int32_t jpart, double t) {
  stepr(1, k + 1) = k;
  stepr(2, k + 1) = medium;
  stepr(3, k + 1) = zone;
  stepr(4, k + 1) = s;
  stepr(5, k + 1) = jpart;
  for (int a = 1; a <= 3; ++a) stepr(5 + a, k + 1) = gdatap.x(a);
  stepr(9, k + 1) = t;
  if (k + 1 > stepr_columns_used) stepr_columns_used = k + 1;
}

void set_projectile(int32_t jpart) {
  auto& p = projectile_az;
  const auto& wp = working_particle.wp;
  if (jpart == kind_heavy_ion) {
    p.aproj = wp(14), p.zproj = wp(15);
  } else if (is_nucleon(jpart) || is_light_ion(jpart)) {
    // Nucleons and light ions take their A and Z from the particle table.
    p.aproj = static_cast<float>(kv_particle_a(jpart, 0));
    p.zproj = static_cast<float>(kv_particle_z(jpart, 0));
  } else {
    p.aproj = 1.0f;  // every other kind keeps its Z
  }
}

// End state of a particle that stopped at its cut-off.
int32_t stop_state(int32_t jpart) {
  if (transport_cutoffs.tminus(jpart) > transport_cutoffs.tdflt(jpart)) return state_user_cutoff;
  if (is_captured_at_rest(jpart)) return state_reaction;
  if (jpart == kind_pi_plus || jpart == kind_k_plus || is_muon(jpart)) return state_decay_at_rest;
  return state_stopped;
}

// Copies the working particle unchanged but for its end state into tree row LINE2 + 1.
void write_unmoved(int32_t kstate, int32_t steps) {
  auto& wp = working_particle.wp;
  auto& iwp = working_particle.iwp;
  iwp(6) = 1;
  iwp(7) = kstate;
  stepr(2, 1) = steps;
  const int32_t row = tree_control.line2 + 1;
  for (int k = 1; k <= tree_real_words; ++k) tree(k, row) = wp(k);
  for (int k = 1; k <= tree_int_words; ++k) itree(k, row) = iwp(k);
}

std::string position_text(const char* lead) {
  const auto& wp = working_particle.wp;
  return recio::format("(A, \"x,y,z = (\", F10.3, \", \", F10.3, \", \", F10.3, \")\")", lead,
                       wp(1), wp(2), wp(3));
}

// Scores a straight step of length s from the current position.
void score_straight(int32_t medium, int32_t jpart, double n, double t, double s) {
  kv_score_prepare_f(medium, gdatap.x(1), gdatap.x(2), gdatap.x(3), jpart);
  kv_score_step_f(n, 0.0, t, s, s, 0.0, 0.0, s);
}

void copy_direction_to_start() {
  for (int a = 1; a <= 3; ++a) step_direction.cxs(a) = gdatap.cx(a);
}

}  // namespace

void passz(float& tau, const int32_t& jpart, const double& t, const float& tcut,
           const int32_t& medium, const double& sprim_defl, double& tend, double& s,
           int32_t& kstate, const double&) {
  const int32_t row = particle_codes.lpartz(jpart);
  if (row < 0) {
    kv_err(recio::format("(' PASSZ DIAGNOSTIC: INVALID JPART=',I3)", jpart), ex::software);
  }
  if (medium == 0 || medium == vacuum_medium) {
    tend = t;
    s = sprim_defl;
    kstate = state_left_geometry;
    return;
  }
  // Ranges in cm scale with the inverse of the density ratio; optical depths between two
  // energies do not depend on the density.
  // The density at the step's start, written by the step loop just before.
  const double dc = double(local_density.rhocur / medium_tables.rhomed(medium));
  const int32_t n = ranmac.ntr;
  const double* grid = &ranmac.tr(1);
  const double* rcol = &ranmac.ranmac(1, row, medium);
  const double* ocol = &ranmac.optmac(1, row, medium);
  const double r0 = fquint(t, grid, rcol, n) / dc;
  const double rres = r0 - fquint(double(tcut), grid, rcol, n) / dc;
  if (rres > sprim_defl) {
    s = sprim_defl;
    tend = fquint(dc * (r0 - sprim_defl), rcol, grid, n);
  } else {
    s = rres;
    tend = tcut;
  }
  const bool muon = is_muon(jpart);
  const double opt_t = fquint(t, grid, ocol, n);
  const float w = muon ? 0.0f : static_cast<float>(opt_t - fquint(tend, grid, ocol, n));
  if (w <= tau) {
    if (sprim_defl > s) {
      kstate = state_stopped;
    } else {
      kstate = state_left_geometry;
      tau = tau - w;
    }
    return;
  }
  kstate = state_interaction;
  const double tint = fquint(opt_t - double(tau), ocol, grid, n);
  tend = tint;
  s = r0 - fquint(tint, grid, rcol, n) / dc;
}

void passn(float& tau, const int32_t& jpart, const double& t, const int32_t& medium,
           const double& sprim, double& tend, double& s, int32_t& kstate) {
  tend = t;
  if (medium == 0 || medium == vacuum_medium) {
    s = sprim;
    kstate = state_left_geometry;
    return;
  }
  float sigma;
  const float tf = static_cast<float>(t);
  if (is_neutral_kaon(jpart)) {
    float s10, s11;
    macros(kind_k_zero, tf, medium, s10);
    macros(kind_anti_k_zero, tf, medium, s11);
    sigma = 0.5f * (s10 + s11);
  } else {
    macros(jpart, tf, medium, sigma);
  }
  // The macroscopic cross section per cm grows with the local density ratio.
  sigma = sigma * (gzrhocurpos() / medium_tables.rhomed(medium));
  const float distance = tau / sigma;
  if (sprim < double(distance)) {
    kstate = state_left_geometry;
    s = sprim;
    tau = tau - static_cast<float>(sprim) * sigma;
  } else {
    kstate = state_interaction;
    s = distance;
  }
}

void passphot(float&, const int32_t&, const double& t, const double&, const int32_t&,
              const double& sprim, double& tend, double& s, int32_t& kstate) {
  tend = t;
  s = sprim;
  kstate = state_left_geometry;
}

namespace {

// Copies tree row `row` into the working particle.
void load_start_row(int32_t row) {
  auto& wp = working_particle.wp;
  auto& iwp = working_particle.iwp;
  for (int k = 1; k <= tree_real_words; ++k) wp(k) = tree(k, row);
  for (int k = 1; k <= tree_int_words; ++k) iwp(k) = itree(k, row);
}

// A particle in an undefined zone (zone <= 0) is discarded with a warning and leaves unmoved;
// too many of them end the run. True when it was discarded.
bool discard_in_undefined_zone(int32_t zone) {
  if (zone > 0) return false;
  auto& sl = step_loop_state;
  if (sl.discarded > max_discarded) {
    kv_err(position_text("Too many particles lost in undefined zones. Check your geometry. "
                         "Last particle seen at "),
           ex::config);
  }
  kv_warn(position_text("Discarding particle in undefined zone, at "));
  ++sl.discarded;
  write_unmoved(state_left_geometry, 0);
  return true;
}

// The component of a neutral kaon, long-lived (k0l) or short-lived (k0s), from words 10 and 11;
// when neither is set one is drawn with equal odds.
void choose_kaon_component(int32_t& k0l, int32_t& k0s) {
  const auto& wp = working_particle.wp;
  k0l = fort::int_(wp(10));
  k0s = fort::int_(wp(11));
  if (k0l == 0 && k0s == 0) {
    if (grn() <= 0.5f)
      k0l = 1;
    else
      k0s = 1;
  }
}

// Step record 1: the particle's start.
void record_start(int32_t zone, int32_t jpart, double t) {
  stepr(1, 1) = 0;
  stepr(3, 1) = zone;
  stepr(5, 1) = jpart;
  for (int a = 1; a <= 3; ++a) stepr(5 + a, 1) = gdatap.x(a);
  stepr(9, 1) = t;
}

// Photons (unless photon transport is on), electrons, positrons and neutrinos never reach the
// step loop: one that does ends the run.
void check_transported_kind(int32_t jpart, bool photon_transport) {
  if (!photon_transport && (jpart == kind_photon || jpart == kind_electron ||
                            jpart == kind_positron || is_neutrino(jpart))) {
    kv_err(recio::format("(' RANGE DIAGNOSTIC: ABNORMAL JPART=',I3,'  IN NTREE=',I6)", jpart,
                         tree_control.ntree),
           ex::software);
  }
}

// Mean free paths to the next nuclear interaction (none when NUCRE is 0).
float draw_interaction_depth() {
  const float u = grn_positive();
  return beam_parameters.nucre == 1 ? -std::log(u) : no_interactions_tau;
}

// Path in cm at which a short-lived kaon of kinetic energy t decays.
float draw_k0s_path(double t) {
  const float u = grn_positive();
  const float tf = static_cast<float>(t);
  return std::sqrt((k0s_mass_sum + tf) * tf) / kaon_mass_rounded_single * k0s_ctau_cm *
         (-std::log(u));
}

// A step without deflection or energy loss in matter (vacuum, photon, neutral hadron): length s
// to the zone boundary or the interaction point, scored from the step's start.
void straight_step(int32_t jpart, double t, int32_t medium, double sprim, bool photon_transport,
                   double n_scale, float& tau, double& tend, double& s, int32_t& kstate) {
  if (medium == vacuum_medium) {
    kstate = state_left_geometry;
    s = sprim;
    tend = t;
    copy_direction_to_start();
    score_straight(medium, jpart, n_scale, t, s);
  } else if (photon_transport) {
    auto& sl = step_loop_state;
    if (sl.photon_warned == 0) {
      kv_warn("Experimental photon transport enabled.");
      kv_warn("This is under development.");
      sl.photon_warned = 1;
    }
    passphot(tau, jpart, t, t, medium, sprim, tend, s, kstate);
    copy_direction_to_start();
    score_straight(medium, jpart, 1.0, t, s);
  } else {
    passn(tau, jpart, t, medium, sprim, tend, s, kstate);
    copy_direction_to_start();
    score_straight(medium, jpart, n_scale, t, s);
  }
}

// Step of a charged particle: a trial straggling run over the distance to the boundary, the
// deflection, the step to the boundary, interaction point or stop along the deflected
// direction, and the real straggling run over that distance. Moves the position and direction.
void charged_step(int32_t jpart, double t, float tcut, int32_t zone, int32_t medium, double sprim,
                  ranshi_save_area& saved, float& tau, double& tend, double& s, int32_t& kstate) {
  auto& g = gdatap;
  auto& d = step_direction;
  copy_direction_to_start();
  local_density.rhocur = gzrhocurpos();
  prepstr(jpart, t, medium);
  ranout(saved);
  const double tcut_d = tcut;
  stragl(tcut_d, sprim, 0);
  muldi1();
  for (int a = 1; a <= 3; ++a) g.cx(a) = d.cxm(a);
  kv_score_prepare_f(medium, g.x(1), g.x(2), g.x(3), jpart);
  double sprim_defl;
  gcurzl(zone, sprim_defl);
  if (sprim_defl <= 0.0) sprim_defl = unbounded_zone_length;
  passz(tau, jpart, t, tcut, medium, sprim_defl, tend, s, kstate, sprim);
  const double dist = kstate == state_interaction ? s : sprim_defl;
  // The real run draws the numbers of the trial run again and repeats its pieces up to the
  // first one that reaches the shorter (or longer) distance: those are taken from the trial.
  if (!stragl_reuse(tcut_d, dist, saved)) {
    ranin(saved);
    stragl(tcut_d, dist, 1);
  }
  muldi2();
  const auto& o = step_straggling;
  tend = o.tstep;
  const double advance = o.kstrag == straggling_stopped ? o.defl(3) : s;
  if (o.kstrag == straggling_stopped) {
    kstate = state_stopped;
  } else if (kstate != state_interaction) {
    kstate = state_left_geometry;
  }
  for (int a = 1; a <= 3; ++a) g.x(a) += advance * d.cxm(a);
  for (int a = 1; a <= 3; ++a) g.cx(a) = d.cxe(a);
  if (kstate == state_stopped) kstate = stop_state(jpart);
}

// Ends a straight step: a short-lived kaon decays in flight where its drawn path ends, a
// neutral kaon that interacts is K0 or anti-K0 with equal odds; then the position moves by s.
void end_straight_step(int32_t k0s, float k0s_path, float& k0s_travelled, int32_t& jpart, double& s,
                       int32_t& kstate) {
  auto& g = gdatap;
  if (k0s == 1) {
    if (double(k0s_travelled) + s >= double(k0s_path)) {
      s = double(k0s_path) - double(k0s_travelled);
      k0s_travelled = k0s_path;
      kstate = state_decay_in_flight;
    } else {
      k0s_travelled = static_cast<float>(double(k0s_travelled) + s);
    }
  }
  if (is_neutral_kaon(jpart) && kstate == state_interaction) {
    jpart = grn() <= 0.5f ? kind_k_zero : kind_anti_k_zero;
    working_particle.iwp(1) = jpart;
  }
  for (int a = 1; a <= 3; ++a) g.x(a) += s * g.cx(a);
}

// Writes the working particle's end into tree row `row`: end state, step count, position,
// energy, zone, direction and the kaon components.
void write_end_row(int32_t row, int32_t kstate, int32_t recorded, double tend, int32_t zone,
                   int32_t k0l, int32_t k0s) {
  auto& wp = working_particle.wp;
  auto& iwp = working_particle.iwp;
  const auto& g = gdatap;
  iwp(6) = 1;
  iwp(7) = kstate;
  stepr(2, 1) = recorded;
  for (int a = 1; a <= 3; ++a) wp(a) = static_cast<float>(g.x(a));
  wp(7) = static_cast<float>(tend);
  wp(9) = static_cast<float>(zone);
  for (int k = 1; k <= tree_real_words; ++k) tree(k, row) = wp(k);
  float cx = static_cast<float>(g.cx(1)), cy = static_cast<float>(g.cx(2)),
        cz = static_cast<float>(g.cx(3));
  float modulus, ct, sf, cf;
  decars(cx, cy, cz, modulus, ct, sf, cf);
  tree(4, row) = wp(4) = ct;
  tree(5, row) = wp(5) = sf;
  tree(6, row) = wp(6) = cf;
  for (int k = 1; k <= tree_int_words; ++k) itree(k, row) = iwp(k);
  tree(10, row) = static_cast<float>(k0l);
  tree(11, row) = static_cast<float>(k0s);
}

}  // namespace

void range(int32_t& failed) {
  auto& wp = working_particle.wp;
  auto& g = gdatap;
  failed = 0;
  clear_step_records();
  const int32_t start_row = tree_control.line2;
  load_start_row(start_row);
  int32_t jpart = working_particle.iwp(1);
  set_projectile(jpart);
  const float tcut = std::fmax(transport_cutoffs.tminus(jpart), transport_cutoffs.tdflt(jpart));

  int32_t zone = fort::int_(wp(9));
  if (discard_in_undefined_zone(zone)) return;
  // The position is set before the medium is looked up, so that a CT zone finds the voxel.
  load_track_state(wp);
  int32_t medium = gzmed(zone);
  double t = wp(7);
  int32_t k0l = 0, k0s = 0;
  if (is_neutral_kaon(jpart)) choose_kaon_component(k0l, k0s);
  record_start(zone, jpart, t);

  const bool photon_transport = jpart == kind_photon && beam_parameters.emtrans != 0;
  check_transported_kind(jpart, photon_transport);
  if (jpart == kind_pi_zero) {
    record(1, medium, zone, 0.0, kind_pi_zero, t);
    write_unmoved(state_decay_in_flight, 1);
    return;
  }
  // A particle created in a zone without a medium is outside the geometry: it leaves at once.
  if (medium == 0) {
    write_unmoved(state_left_geometry, 0);
    return;
  }
  // The tables depend only on A and Z: an ion seen before takes its kept tables.
  if (jpart == kind_heavy_ion) set_up_ion_tables();
  if (tcut >= wp(7)) {
    record(1, medium, zone, 0.0, jpart, t);
    write_unmoved(stop_state(jpart), 1);
    return;
  }
  float tau = draw_interaction_depth();
  const float k0s_path = k0s == 1 ? draw_k0s_path(t) : 0.0f;
  float k0s_travelled = 0.0f;
  const double n_scale = double(projectile_az.aproj);
  const bool neutral = is_neutral_hadron(jpart);

  int32_t i = 0, kstate = state_interaction, recorded = 0;
  double tend = t;
  ranshi_save_area saved;
  for (;;) {
    double sprim;
    gcurzl(zone, sprim);
    // No boundary ahead (gcurzl gives 0): the zone is unbounded, such as the outside of the
    // world box. In vacuum the particle has left the geometry; in matter it can only stop or
    // interact there. Without this rule it would take zero-length steps in place until the
    // step store overflowed and the history restarted, for ever.
    if (sprim <= 0.0) {
      if (medium == vacuum_medium) {
        kstate = state_left_geometry;
        break;
      }
      sprim = unbounded_zone_length;
    }
    const int32_t k = i + 1;
    double s = 0.0;
    if (medium == vacuum_medium || photon_transport || neutral) {
      straight_step(jpart, t, medium, sprim, photon_transport, n_scale, tau, tend, s, kstate);
      end_straight_step(k0s, k0s_path, k0s_travelled, jpart, s, kstate);
    } else {
      charged_step(jpart, t, tcut, zone, medium, sprim, saved, tau, tend, s, kstate);
    }
    if (k >= stepr_records) {
      failed = 1;
      break;
    }
    record(k, medium, zone, s, jpart, tend);
    recorded = k;
    t = tend;
    i = k;
    if (kstate == state_left_geometry) {
      gnextz(zone);
      kv_beam_apply_rifi();
      medium = g.nmed;
      if (zone == 0 || medium == 0) break;
      continue;
    }
    break;
  }
  write_end_row(start_row + 1, kstate, recorded, tend, zone, k0l, k0s);
}

void strggl() {
  const int32_t jpart = fort::int_(stepr(5, 1));
  if (jpart == kind_pi_zero || jpart == kind_antineutron || is_neutral_kaon(jpart)) return;
  kv_log("");
  kv_log(recio::format("(20X, 'Array STEPR(K,J)')"));
  if (jpart > kind_alpha)
    kv_log(
        recio::format("(10X,'Heavy Ion (',2F5.1,')')", projectile_az.aproj, projectile_az.zproj));
  else
    kv_log(recio::format("(10X,'Particle JPART=',I2)", jpart));
  kv_log(
      recio::format("('     K=1 K=2 K=3      K=4      K=6      K=7      K=8',         "
                    "'       K=9')"));
  kv_log(
      recio::format("('   J NST MED ZON     S_cm     X_cm     Y_cm     Z_cm',         "
                    "'   E_MeV/A')"));
  const int32_t n = fort::int_(stepr(2, 1));
  for (int32_t j = 1; j <= n + 1; ++j) {
    kv_log(recio::format("(4I4, 4F9.5, F10.3)", j, fort::int_(stepr(1, j)), fort::int_(stepr(2, j)),
                         fort::int_(stepr(3, j)), stepr(4, j), stepr(6, j), stepr(7, j),
                         stepr(8, j), stepr(9, j)));
  }
}

}  // namespace kv
