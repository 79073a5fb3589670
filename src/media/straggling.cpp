#include "media/straggling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "media/step_hook.hpp"
#include "media/stopping_power.hpp"
#include "media/straggling_draws.hpp"
#include "media/table_lookups.hpp"
#include "media/vavilov_fits.hpp"
#include "recio/formatted_write.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/random.hpp"
#include "run/vector_math.hpp"

namespace kv {

namespace {

// Highland's angle: 20 MeV (14.1 MeV times sqrt 2, for the space angle) and the factor 1/9 of
// its logarithmic term.
constexpr double highland_mev = 20.0;
constexpr double highland_log_factor = 0.1111111;

// Range (cm at the local density) at energy e, and energy at range r.
double range_at(double e) { return energy2r(e); }
double energy_at(double r) { return range2e(r); }

void log_formatted(const std::string& text) { kv_log(text); }

void set_result(int32_t kstrag, double tstep, const kv_vect3& end, double cth, double sph,
                double cph) {
  auto& o = step_straggling;
  o.kstrag = kstrag;
  o.tstep = tstep;
  o.defl(1) = end.x;
  o.defl(2) = end.y;
  o.defl(3) = end.z;
  o.dispv(1) = cth;
  o.dispv(2) = sph;
  o.dispv(3) = cph;
}

// Where a run stands between two pieces: energy per nucleon, displacement and direction.
struct run_state {
  double t, px, py, pz;
  double cth, sth, sph, cph;
};

// The last trial run, piece by piece: the state before each piece, the distance the piece would
// reach along the start direction and the generator's position (in the draw log) before it; and
// what each piece that was not cut gave the scoring. A real run over a shorter or longer distance
// repeats the trial's pieces up to the first one that reaches its own distance, so those pieces
// are taken from here and the run goes on from that piece.
struct piece_start {
  run_state at;
  double reach;  // cm; not used for the last entry when the pieces ran out
  int32_t mark;
};
constexpr int max_logged_pieces = 4096;
struct trial_log {
  step_piece piece[max_logged_pieces];
  piece_start start[max_logged_pieces + 1];
  int pieces = 0;         // pieces not cut, each with its start entry
  bool reusable = false;  // the log holds the whole run
  double tcut = 0.0;      // MeV per nucleon, the cut-off of the run
};
trial_log trial;

namespace draws = straggling_draws;

// The piece ending at p; p is a copy because the hook takes its arguments by reference. A trial
// run (score 0) logs the piece instead.
void score_piece(int32_t score, double n, double de, double t, double len, double d, kv_vect3 p) {
  if (score == 1) {
    kv_score_step_f(n, de, t, len, d, p.x, p.y, p.z);
  } else if (trial.pieces < max_logged_pieces) {
    trial.piece[trial.pieces++] = {n, de, t, len, d, p};
  } else {
    trial.reusable = false;
  }
}

// A trial run notes the state before piece k (or before the last part when k is past the
// pieces).
void note_start(int32_t score, int k, const run_state& at, double reach) {
  if (score != 0) return;
  if (k > max_logged_pieces) {
    trial.reusable = false;
    return;
  }
  trial.start[k] = {at, reach, draws::mark()};
}

// Moliere's cosine is a single-precision value that lies mostly within a few thousand steps of
// 2^-24 below 1: the angles of those cosines are kept once the library has computed them.
// 32 KiB, small enough to stay in the cache beside the rest of a step's data.
constexpr int kept_angles = 1 << 12;
double kept_acos[kept_angles];  // rad, acos(1 - i 2^-24); 0 where not computed yet

// Gaussian energy loss: repeat until the energy at the end lies in (0, t).
double gaussian_loss(double t, double de, double sigma, double n) {
  double tend, g1, g2;
  do {
    norgen(g1, g2);
    tend = t - de + sigma * g1 / n;
  } while (!(tend > 0.0 && tend < t));
  return tend;
}

}  // namespace

double prepstr(const int32_t& jpart, const double& t, const int32_t& medium) {
  auto& st = straggling_state;
  const float rho = local_density.rhocur;
  const float q = rho / medium_tables.rhomed(medium);
  // A medium or voxel without matter keeps the nominal ranges and gets neither straggling nor
  // scattering (zero density and radiation length are never divided by).
  const bool matter = q > 0.0f && std::isfinite(q);
  st.sum_nz = medium_summary(1, medium);
  st.sum_na = medium_summary(2, medium);
  st.rho = matter ? double(rho) : 0.0;
  st.radl = matter ? double(medium_summary(4, medium) / q) : 0.0;
  st.jpart = jpart;
  st.t0 = t;
  st.mass = rmass(jpart);
  st.charge = rcharge(jpart);
  st.nucleons = nucleon_count(jpart);
  st.za = st.sum_na > 0.0 ? st.sum_nz / st.sum_na : 0.0;
  st.me_m = electron_mass_straggling / st.mass;
  // Ranges at the local density: the tables hold cm at the nominal density, and the step's
  // distance is a geometric length; the looked-up value is scaled.
  st.range_scale = matter ? 1.0 / double(q) : 1.0;
  st.range_column = &ranmac.ranmac(1, particle_codes.lpartz(jpart), medium);
  return initmol(medium);
}

namespace {

// The draws and arithmetic of azigen and norgen; the cosine half is formed only when Cosine is
// set, since under Moliere scattering the Gaussian angle it feeds is not used.
template <bool Cosine>
void azimuth(double& sph, double& cph) {
  double u, v, r2;
  do {
    u = 2.0 * double(draws::single()) - 1.0;
    v = double(draws::single());
    r2 = u * u + v * v;
  } while (r2 > 1.0);
  if (Cosine) cph = (u * u - v * v) / r2;
  sph = 2.0 * u * v / r2;
}

template <bool Cosine>
void normal_pair(double& g1, double& g2) {
  double sph, cph;
  azimuth<Cosine>(sph, cph);
  float w;
  do {
    w = draws::single();
  } while (!(w > 0.0f && w < 1.0f));
  const double rho = std::sqrt(-2.0 * std::log(double(w)));
  if (Cosine) g1 = cph * rho;
  g2 = sph * rho;
}

}  // namespace

double moliere_polar_angle(const double& cth) {
  // Exact for cth in [0.5, 1]: 1 - cth then has no rounding and the product is a power of two.
  const double steps = (1.0 - cth) * 0x1p24;
  if (steps >= 0.0 && steps < kept_angles) {
    const int i = static_cast<int>(steps);
    if (static_cast<double>(i) == steps) {
      double& a = kept_acos[i];
      if (a == 0.0) a = std::acos(cth);
      return a;
    }
  }
  return std::acos(cth);
}

void norgen(double& g1, double& g2) { normal_pair<true>(g1, g2); }

void azigen(double& sph, double& cph) { azimuth<true>(sph, cph); }

void scat(const double& t, const double& s, const double& de, double& tend, double& x, double& y,
          double& cth, double& sph, double& cph) {
  const auto& st = straggling_state;
  if (s <= 0.0) {
    tend = t;
    x = y = 0.0;
    cth = 1.0;
    sph = 0.0;
    cph = 1.0;
    return;
  }
  const double n = st.nucleons;
  const double m = st.mass;
  const double tau = n * t / m;
  const double gamma = 1.0 + tau;
  const double beta2 = tau * (2.0 + tau) / (gamma * gamma);
  const double za = st.za;
  const double rho = st.rho;
  const double z = st.charge;
  const double me_m = st.me_m;
  // The Gaussian width, formed only where a Gaussian loss is drawn.
  auto sigma = [&] {
    return std::sqrt(0.3 * rho * za * z * z * me_m * me_m * (gamma * gamma + 1.0) * m * m * s);
  };
  const int32_t stragg = rho > 0.0 && za > 0.0 ? beam_parameters.stragg : 0;
  if (stragg == 0) {
    tend = t - de;
  } else if (stragg == 1) {
    tend = gaussian_loss(t, de, sigma(), n);
  } else {
    const double tmax = 2.0 * electron_mass_straggling * tau * (2.0 + tau) /
                        ((1.0 + me_m) * (1.0 + me_m) + 2.0 * me_m * tau);
    const double xi = vavilov_xi_factor * rho * za * z * z * s / beta2;
    const double kappa = xi / tmax;
    const loss_law law = straggling_law(kappa);
    if (law == loss_law::gaussian) {
      tend = gaussian_loss(t, de, sigma(), n);
    } else {
      const double beta = std::sqrt(beta2);
      const double shift = 1.0 - euler_gamma_rounded + beta2 + std::log(kappa);
      do {
        float u = draws::single();
        double lambda;
        if (law == loss_law::landau) {
          lambda = laninv(u);
        } else {
          while (u > 0.99999f) u = draws::single();
          lambda = vavinv(kappa, beta, u);
        }
        tend = t - de - xi * (lambda + shift) / n;
      } while (!(tend > 0.0 && tend < t));
    }
  }
  if (beam_parameters.mscat == 0 || !(st.radl > 0.0)) {
    x = y = 0.0;
    cth = 1.0;
    sph = 0.0;
    cph = 1.0;
    return;
  }
  // Highland's space angle, 20 MeV standing for 14.1 MeV times the square root of 2.
  const double pbeta = m * tau * (2.0 + tau) / (1.0 + tau);
  const double sx = s / st.radl;
  const double theta0 =
      (highland_mev / pbeta) * z * std::sqrt(sx) * (1.0 + std::log10(sx) * highland_log_factor);
  const double thetap = theta0 / std::sqrt(2.0);
  const double sigd = s * theta0 / std::sqrt(6.0);
  double g1 = 0.0, g2, g3 = 0.0, g4, thx, thy;
  if (beam_parameters.mscat == 2) {
    // Moliere's angle replaces the Gaussian one, which is then not formed: of the four normal
    // deviates only the two of the displacement are.
    normal_pair<false>(g1, g2);
    normal_pair<false>(g3, g4);
    moliere(t, s, cth);
    const double theta = moliere_polar_angle(cth);
    double sa, ca;
    azigen(sa, ca);
    thx = theta * ca;
    thy = theta * sa;
  } else {
    norgen(g1, g2);
    norgen(g3, g4);
    thx = thetap * g1;
    thy = thetap * g3;
    cth = std::cos(std::sqrt(thx * thx + thy * thy));
  }
  x = 0.5 * (sigd * g2 + s * thx);
  y = 0.5 * (sigd * g4 + s * thy);
  azigen(sph, cph);
}

namespace {

// A negative range r at energy e is logged with format and taken as 0; a real run taking the
// pieces would not log the diagnostic, so the trial is not reused.
void no_negative_range(double& r, double e, const char* format) {
  if (!(r < 0.0)) return;
  log_formatted(recio::format(format, history_counters.numtre, r, e));
  r = 0.0;
  trial.reusable = false;
}

// The pieces of a run over the distance s from state at, piece k on, and its last part.
void run_pieces(double tcut, double s, int32_t score, run_state at, int k) {
  const auto& st = straggling_state;
  const double n = nucleon_count(st.jpart);
  const double demin = beam_parameters.demin;
  const double deltae = beam_parameters.deltae;
  double t = at.t, px = at.px, py = at.py, pz = at.pz;
  double cth = at.cth, sth = at.sth, sph = at.sph, cph = at.cph;
  double tend, x, y, dc, ds, dk;
  while (t > demin && t > tcut / (1.0 - deltae)) {
    const double t1 = std::min(t - demin, (1.0 - deltae) * t);
    double r0 = range_at(t), r1 = range_at(t1);
    no_negative_range(r0, t,
                      "(' STRAGL Diagnostic: Negative range, NUMTRE=',I10,            "
                      "  ' RI=',F11.7,'   TI=',F11.7)");
    no_negative_range(r1, t1,
                      "(' STRAGL Diagnostic: Negative range, NUMTRE=',I10,            "
                      "  ' RI1=',F11.7,'   TI1AV=',F11.7)");
    double dr = r0 - r1;
    const double reach = pz + cth * dr;
    note_start(score, k, {t, px, py, pz, cth, sth, sph, cph}, reach);
    if (reach >= s) {
      // The piece is cut at the end of the distance.
      double drp = (s - pz) / cth;
      double t1p = energy_at(r0 - drp);
      if (t1p < 0.0) {
        log_formatted(recio::format("(' STRAGL Diagnostic: NUMTRE=',I10,'  TI1AVT=',F7.4)",
                                    history_counters.numtre, t1p));
        t1p = 0.0;
      }
      const double de = t - t1p;
      scat(t, drp, de, tend, x, y, dc, ds, dk);
      const double ex = px + sth * cph * drp + x, ey = py + sth * sph * drp + y;
      double nc, ns, nk, nst;
      rotate_with_sine(cth, sth, sph, cph, dc, ds, dk, nc, ns, nk, nst);
      set_result(straggling_reached_end, tend, {ex, ey, s}, nc, ns, nk);
      if (score == 1) score_piece(score, n, t - tend, t, drp, s, {ex, ey, s});
      return;
    }
    const double de = t - t1;
    scat(t, dr, de, tend, x, y, dc, ds, dk);
    px += sth * cph * dr + x;
    py += sth * sph * dr + y;
    pz += cth * dr;
    double nc, ns, nk, nst;
    rotate_with_sine(cth, sth, sph, cph, dc, ds, dk, nc, ns, nk, nst);
    cth = nc;
    sph = ns;
    cph = nk;
    sth = nst;
    score_piece(score, n, t - tend, t, dr, pz, {px, py, pz});
    t = tend;
    ++k;
  }
  note_start(score, k, {t, px, py, pz, cth, sth, sph, cph}, 0.0);
  // Last part, without straggling or scattering: the residual range.
  double r = range_at(t);
  if (!(r > 0.0)) r = 0.0;
  const double ze = pz + cth * r;
  if (ze < s) {
    set_result(straggling_stopped, tcut, {px, py, ze}, cth, sph, cph);
    if (score == 1) score_piece(score, n, t, t, r, ze, {px, py, ze});
    return;
  }
  const double rleft = (ze - s) / cth;
  const double tstep = std::max(tcut, energy_at(rleft));
  set_result(straggling_reached_end, tstep, {px, py, s}, cth, sph, cph);
  if (score == 1) score_piece(score, n, t - tstep, t, r - rleft, s, {px, py, s});
}

}  // namespace

void stragl(const double& tcut, const double& s, const int32_t& score) {
  const auto& st = straggling_state;
  const double t0 = st.t0;
  trial.reusable = false;
  draws::start(score == 0);
  if (tcut >= t0) {
    set_result(straggling_stopped, t0, {0, 0, 0}, 1, 0, 1);
    return;
  }
  if (s <= 0.0) {
    set_result(straggling_reached_end, t0, {0, 0, 0}, 1, 0, 1);
    return;
  }
  if (score == 0) {
    trial.pieces = 0;
    trial.reusable = true;
    trial.tcut = tcut;
  }
  run_pieces(tcut, s, score, {t0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0}, 0);
  if (score == 0) {
    draws::draws.recording = false;
    if (draws::draws.overflow) trial.reusable = false;
  }
}

bool stragl_reuse(const double& tcut, const double& s, const ranshi_save_area& saved) {
  if (!trial.reusable || tcut != trial.tcut || !(s > 0.0)) return false;
  trial.reusable = false;
  int k = 0;
  while (k < trial.pieces && !(trial.start[k].reach >= s)) ++k;
  kv_score_pieces_f(trial.piece, k);
  const piece_start& from = trial.start[k];
  // The generator stands where the trial left it; unless the trial drew nothing from piece k
  // on, it is set back to where the trial stood before that piece.
  if (from.mark < draws::draws.runs) {
    ranin(saved);
    draws::repeat_to(from.mark);
  }
  draws::start(false);
  run_pieces(tcut, s, 1, from.at, k);
  return true;
}

double muldi1() {
  auto& d = step_direction;
  double r, c0, s0, k0;
  decarsdp({d.cxs(1), d.cxs(2), d.cxs(3)}, r, c0, s0, k0);
  double v[3] = {step_straggling.defl(1), step_straggling.defl(2), step_straggling.defl(3)};
  if (kv_vect_len2(v) > 0.0)
    kv_vect_norm(v);
  else
    v[0] = 0.0, v[1] = 0.0, v[2] = 1.0;  // no displacement: along the start direction
  double cr, sr, kr;
  decarsdp({v[0], v[1], v[2]}, r, cr, sr, kr);
  double c, s, k, st;
  subrotdp(c0, s0, k0, cr, sr, kr, c, s, k, st);
  d.cxm(1) = st * k;
  d.cxm(2) = st * s;
  d.cxm(3) = c;
  return c;
}

double muldi2() {
  auto& d = step_direction;
  double r, c0, s0, k0;
  decarsdp({d.cxs(1), d.cxs(2), d.cxs(3)}, r, c0, s0, k0);
  double c, s, k, st;
  subrotdp(c0, s0, k0, step_straggling.dispv(1), step_straggling.dispv(2), step_straggling.dispv(3),
           c, s, k, st);
  d.cxe(1) = st * k;
  d.cxe(2) = st * s;
  d.cxe(3) = c;
  return c;
}

void print2(const double& t, const double& z, const double& cth, const int32_t& steps) {
  kv_log(
      recio::format("(' PRINT2: Particle turns backwards at energy T=',F12.7,         "
                    "' MeV,',' Z=',F11.7,' COS=',F11.8,' NUMTRE=',I7,                  "
                    "' STEPS=',I7)",
                    t, z, cth, history_counters.numtre, steps));
}

}  // namespace kv
