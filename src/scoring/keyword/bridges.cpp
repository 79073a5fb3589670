// The calls through which the transport hands steps, points, saves and fragments to the scoring.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "media/media_tables.hpp"
#include "media/step_hook.hpp"
#include "media/straggling.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/run_blocks.hpp"
#include "run/vector_math.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/score_terms.hpp"
#include "scoring/keyword/scoring_engine.hpp"
#include "scoring/legacy/legacy_scoring.hpp"
#include "transport/particle_tree.hpp"
#include "transport/scoring_services.hpp"

namespace kv {

namespace {

// The step being handed over, valid from a prepare to its last step call.
struct step_state {
  score_step step;
  double start[3];  // cm, the prepared start from which every displacement is measured
  particle_record particle;
};
step_state current{};

particle_record moving_particle(int32_t jpart) {
  particle_record p{};
  kv_particle_init(jpart, static_cast<int>(projectile_az.zproj + 0.5f),
                   static_cast<int>(projectile_az.aproj + 0.5f), p);
  p.generation = working_particle.iwp(5);
  p.nprim = primary_counts.iprim;
  p.weight = working_particle.wp(8);
  return p;
}

// Direction angles (cos theta, sin phi, cos phi) of the reference direction and its sin theta,
// kept while the reference stays the same: every piece of a step turns about one start direction.
struct reference_angles {
  double ref[3] = {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
  double a = 0.0, sp = 0.0, cp = 1.0, st = 0.0;
};
reference_angles reference;

const reference_angles& angles_of(const double (&r)[3]) {
  reference_angles& f = reference;
  if (!(r[0] == f.ref[0] && r[1] == f.ref[1] && r[2] == f.ref[2])) {
    double angles[3], len;
    _vect_to_angles(r, angles, len);
    f.ref[0] = r[0], f.ref[1] = r[1], f.ref[2] = r[2];
    f.a = angles[0], f.sp = angles[1], f.cp = angles[2];
    f.st = polar_sine(f.a);
  }
  return f;
}

}  // namespace

// The arithmetic of _rotate_direction_by_vect, with the reference's angles kept from piece to
// piece and each sine that two of its stages share taken once: the results are the same to the bit.
void _piece_direction(double a, double b, double c, const double (&r)[3], double& x, double& y,
                      double& z) {
  const reference_angles& f = angles_of(r);
  double v[3] = {a, b, c};
  const double q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (q > 0.0) {
    const double l = std::sqrt(q);
    for (double& e : v) e /= l;
  } else {
    v[0] = 0.0, v[1] = 0.0, v[2] = 1.0;
  }
  // Angles of the unit piece vector and the sine of its polar angle.
  double d = 0.0, rsp = 0.0, rcp = 1.0, sd;
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(len > 0.0)) {
    sd = polar_sine(d);
  } else {
    const double ct = v[2] / len;
    const double w = 1.0 - ct * ct;
    if (!(w > 0.0)) {
      d = ct < 0.0 ? -1.0 : 1.0;
      sd = polar_sine(d);
    } else {
      sd = std::sqrt(w);
      const double s = len * sd;
      d = ct;
      rsp = v[1] / s;
      rcp = v[0] / s;
    }
  }
  const double h = rcp * sd, g = rsp * sd;
  const double ct = f.a * d - h * f.st;
  const double m = 1.0 - ct * ct;
  if (!(m > 0.0)) {
    x = 0.0;
    y = 0.0;
    z = ct < 0.0 ? -1.0 : 1.0;
    return;
  }
  // The sine of the new polar angle serves both the azimuth and the direction cosines.
  const double st = std::sqrt(m);
  const double nsp = (h * f.a * f.sp + g * f.cp + f.sp * d * f.st) / st;
  const double ncp = (h * f.a * f.cp - g * f.sp + f.cp * d * f.st) / st;
  x = st * ncp;
  y = st * nsp;
  z = ct;
}

namespace {

// Four lanes of doubles; each operation rounds lane by lane as the scalar one does.
using lanes4 = double __attribute__((vector_size(32)));
using mask4 = int64_t __attribute__((vector_size(32)));

// The square root of each lane of x (in place: a vector of four doubles passed by value would
// take another calling convention without AVX).
void lane_sqrt(lanes4& x) {
#if defined(__AVX__)
  x = reinterpret_cast<lanes4>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(x)));
#elif defined(__SSE2__)
  const __m128d lo = _mm_sqrt_pd(_mm_set_pd(x[1], x[0])), hi = _mm_sqrt_pd(_mm_set_pd(x[3], x[2]));
  x = lanes4{lo[0], lo[1], hi[0], hi[1]};
#else
  for (int k = 0; k < 4; ++k) x[k] = std::sqrt(x[k]);
#endif
}

}  // namespace

// _piece_direction lane by lane: every lane takes the main path, then the lanes of the special
// cases (zero vector, piece along the axis, result along the axis) take their values from masks.
void _piece_directions(const step_piece* pieces, int32_t n, const double (&r)[3],
                       double (*dir)[3]) {
  const reference_angles& f = angles_of(r);
  const lanes4 zero = {0.0, 0.0, 0.0, 0.0}, one = {1.0, 1.0, 1.0, 1.0}, minus_one = -one;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const step_piece* p = pieces + i;
    lanes4 v0 = {p[0].p.x, p[1].p.x, p[2].p.x, p[3].p.x};
    lanes4 v1 = {p[0].p.y, p[1].p.y, p[2].p.y, p[3].p.y};
    lanes4 v2 = {p[0].p.z, p[1].p.z, p[2].p.z, p[3].p.z};
    const lanes4 q = v0 * v0 + v1 * v1 + v2 * v2;
    const mask4 some = q > zero;
    lanes4 l = q;
    lane_sqrt(l);
    v0 = some ? v0 / l : zero;
    v1 = some ? v1 / l : zero;
    v2 = some ? v2 / l : one;
    lanes4 len = v0 * v0 + v1 * v1 + v2 * v2;
    lane_sqrt(len);
    const lanes4 ct = v2 / len;
    const lanes4 w = one - ct * ct;
    lanes4 sw = w;
    lane_sqrt(sw);
    const lanes4 s = len * sw;
    const mask4 has_len = len > zero, tilted = has_len & (w > zero);
    const lanes4 d = tilted ? ct : (has_len ? (ct < zero ? minus_one : one) : zero);
    const lanes4 sd = tilted ? sw : (has_len ? zero : one);
    const lanes4 rsp = tilted ? v1 / s : zero, rcp = tilted ? v0 / s : one;
    const lanes4 h = rcp * sd, g = rsp * sd;
    const lanes4 c = f.a * d - h * f.st;
    const lanes4 m = one - c * c;
    lanes4 st = m;
    lane_sqrt(st);
    const lanes4 nsp = (h * f.a * f.sp + g * f.cp + f.sp * d * f.st) / st;
    const lanes4 ncp = (h * f.a * f.cp - g * f.sp + f.cp * d * f.st) / st;
    const mask4 turned = m > zero;
    const lanes4 x = turned ? st * ncp : zero, y = turned ? st * nsp : zero;
    const lanes4 z = turned ? c : (c < zero ? minus_one : one);
    for (int k = 0; k < 4; ++k) dir[i + k][0] = x[k], dir[i + k][1] = y[k], dir[i + k][2] = z[k];
  }
  for (; i < n; ++i)
    _piece_direction(pieces[i].p.x, pieces[i].p.y, pieces[i].p.z, r, dir[i][0], dir[i][1],
                     dir[i][2]);
}

void kv_score_prepare_f(const int32_t& medium, const double& x, const double& y, const double& z,
                        const int32_t& jpart) {
  if (run_options.legacydet) {
    prepscr(medium, x, y, z, jpart);
    return;
  }
  score_step& s = current.step;
  s.rho = medium != vacuum_medium ? static_cast<double>(gzrhocurpos()) : 0.0;
  s.x0 = s.x1 = gdatap.x(1);
  s.y0 = s.y1 = gdatap.x(2);
  s.z0 = s.z1 = gdatap.x(3);
  s.cx = gdatap.cx(1);
  s.cy = gdatap.cx(2);
  s.cz = gdatap.cx(3);
  s.medium = medium;
  s.zone = gdatap.nzonc;
  s.csys = score_frame::world;
  current.start[0] = s.x0;
  current.start[1] = s.y0;
  current.start[2] = s.z0;
  current.particle = moving_particle(jpart);
}

namespace {

// A step of the keyword detectors from the current start: n nucleons, loss de and start energy
// t per nucleon (MeV), length len (cm) and distance d along the prepared direction (cm); dir is
// its direction, for a charged particle (a neutral one keeps the prepared direction and start).
void score_keyword_step(double n, double de, double t, double len, double d, const double* dir) {
  score_step& s = current.step;
  s.e0 = t * n;
  s.e1 = t * n - n * de;
  s.length = len;
  s.de = n * de;
  if (current.particle.z != 0) {
    s.x0 = s.x1;
    s.y0 = s.y1;
    s.z0 = s.z1;
    s.cx = dir[0];
    s.cy = dir[1];
    s.cz = dir[2];
  }
  s.x1 = current.start[0] + d * s.cx;
  s.y1 = current.start[1] + d * s.cy;
  s.z1 = current.start[2] + d * s.cz;
  if (workspace_slots.score_ws) map_geo_step(*workspace_slots.score_ws, s, current.particle);
}

void piece_direction(const step_piece& p, double (&dir)[3]) {
  const auto& c = step_direction.cxs;
  const double ref[3] = {c(1), c(2), c(3)};
  _piece_direction(p.p.x, p.p.y, p.p.z, ref, dir[0], dir[1], dir[2]);
}

}  // namespace

void kv_score_step_f(const double& n, const double& de, const double& t, const double& len,
                     const double& d, const double& ux, const double& uy, const double& uz) {
  if (run_options.legacydet) {
    scoreline(n, de, t, len, d, ux, uy, uz);
    return;
  }
  double dir[3];
  if (current.particle.z != 0) piece_direction({n, de, t, len, d, {ux, uy, uz}}, dir);
  score_keyword_step(n, de, t, len, d, dir);
}

void kv_score_pieces_f(const step_piece* pieces, int32_t count) {
  if (run_options.legacydet) {
    for (int32_t i = 0; i < count; ++i) {
      const step_piece& p = pieces[i];
      scoreline(p.n, p.de, p.t, p.len, p.d, p.p.x, p.p.y, p.p.z);
    }
    return;
  }
  // The directions of a group first: each is a chain of square roots and divisions that does not
  // depend on the others, so they are formed side by side instead of one per scored piece.
  constexpr int32_t group = 64;
  double dir[group][3];
  for (int32_t first = 0; first < count; first += group) {
    const int32_t n = std::min(group, count - first);
    if (current.particle.z != 0) {
      const auto& c = step_direction.cxs;
      const double ref[3] = {c(1), c(2), c(3)};
      _piece_directions(pieces + first, n, ref, dir);
    }
    for (int32_t i = 0; i < n; ++i) {
      const step_piece& p = pieces[first + i];
      score_keyword_step(p.n, p.de, p.t, p.len, p.d, dir[i]);
    }
  }
}

void kv_score_point_f(const double& x, const double& y, const double& z, const double& e,
                      const int32_t& jpart, const int32_t& zone) {
  if (run_options.legacydet) {
    scorepoint(x, y, z, e, jpart, zone);
    return;
  }
  int32_t in_zone = zone;  // the zone queries take their words by non-const reference
  const int32_t medium = gzmed(in_zone);
  const double rho = density_at(x, y, z, zone, medium);
  const particle_record p = moving_particle(jpart);
  const score_point pt{x, y, z, e, 0.0, 0.0, 1.0, rho, medium, zone, 1};
  if (workspace_slots.score_ws) map_geo_point(*workspace_slots.score_ws, pt, p);
}

int32_t kv_score_save_f(const int32_t& n) {
  if (workspace_slots.score_ws) kv_score_save(*workspace_slots.score_ws, n);
  kv_log_only("   Saved keyword estimators after primary %d\n", n);
  return 1;
}

int32_t kv_score_stack_f() {
  if (workspace_slots.score_ws) {
    _score_fragment_rows();
    // A trace file ends with a complete history, should the run be killed during the next one.
    const workspace_scorer& ws = *workspace_slots.score_ws;
    for (uint64_t e = 0; e < ws.nestimators; ++e)
      if (ws.estimators[e]->trace_file) std::fflush(ws.estimators[e]->trace_file);
  }
  // The history is complete: its contributions stay.
  kv_score_journal_clear();
  return 1;
}

void kv_score_history_restart_f() { kv_score_journal_rollback(); }

void _print_particle_state(const particle_state& s) {
  constexpr double degrees = rad_to_deg;
  kv_console(" x,y,z      : % .4f % .4f % .4f [cm]\n", s.x, s.y, s.z);
  kv_console(" ct,sf,cf   : % .4f % .4f % .4f\n", s.ct, s.sf, s.cf);
  kv_console(" theta, phi : %.4f %.4f deg\n", std::acos(s.ct) * degrees,
             std::atan2(s.sf, s.cf) * degrees);
  kv_console(" c.system   : %i \n", static_cast<int>(s.code));
}

void _print_tree_rows(const particle_tree_block& t) {
  // The widths in use, or the block's capacities before dimar has set them.
  const long ni =
      t.itree_width > 0 && t.itree_width <= tree_int_words ? t.itree_width : tree_int_words;
  const long nr =
      t.tree_width > 0 && t.tree_width <= tree_real_words ? t.tree_width : tree_real_words;
  kv_console("Idx  ");
  for (long i = 1; i <= ni; ++i) kv_console("I%-4li", i);
  for (long j = 1; j <= nr; ++j) kv_console("T%-7li", j);
  kv_console("\n");
  for (long d = 0; d < 7 * (ni + nr); ++d) kv_console("-");
  kv_console("\n");
  const long rows = t.tree_rows > 0 && t.tree_rows < tree_capacity ? t.tree_rows : tree_capacity;
  for (long r = 1; r <= rows; ++r) {
    kv_console("%-5li", r);
    for (long i = 1; i <= ni; ++i) kv_console("%-5i", t.itree(i, r));
    for (long j = 1; j <= nr; ++j) kv_console("%-8.3f", static_cast<double>(t.tree(j, r)));
    kv_console("\n");
    if (t.itree(2, r) < 0) break;
  }
}

void _print_tree() { _print_tree_rows(particle_tree); }

}  // namespace kv
