// Sampling of the primaries: spot, energy, shape, divergence, SAD, beam frame and spot position;
// placing the primary into the tree; the beam model's random helpers and the modulator.
#include "transport/beam/beam_sampling.hpp"

#include <cmath>
#include <cstdint>

#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/messages.hpp"
#include "run/particles.hpp"
#include "run/random.hpp"
#include "run/run_blocks.hpp"
#include "run/vector_math.hpp"
#include "transport/particle_tree.hpp"

namespace kv {
namespace {

// Neutrons below this kinetic energy go to the low-energy neutron store, MeV (single precision).
constexpr float low_energy_neutron_limit = 14.5f;

// Projected divergence angles above this are taken as direction sines, rad.
constexpr float small_angle_limit = 0.2f;

// The reader refuses TCUT0 bounds that less than 1e-6 of the distribution meets, so a spot
// needs about a million tries at worst; a hundred times that means the bounds cannot be met
// (a spot list whose spots lie outside them), and the run is stopped instead of hanging.
constexpr long max_energy_tries = 100000000;

// 2u - 1 computed in double from the single-precision u, stored in single precision.
float symmetric(float u) { return static_cast<float>(2.0 * static_cast<double>(u) - 1.0); }

void _state_add_position(particle_state& s, const particle_state& d) {
  s.x += d.x;
  s.y += d.y;
  s.z += d.z;
}

void rotate_state_direction(particle_state& s, const double* defl) {
  double dir[3] = {s.ct, s.sf, s.cf};
  _rotate_direction_inplace(dir, defl);
  s.ct = dir[0];
  s.sf = dir[1];
  s.cf = dir[2];
}

void _beam_pick_spot(const beam_workspace& wb, beam_spot& spot) {
  switch (wb.beam_mode) {
    case beam_single:
    case beam_phasespace:
      spot = *wb.beam_spot0;
      return;
    case beam_sobp:
      kv_beam_get_sobp_spot(wb, spot, static_cast<double>(grn()));
      return;
    default:
      kv_error(ex::unavailable, "Invalid beam mode.\n");
  }
}

void _beam_sample_energy(const beam_spot& spot, particle_state& s) {
  const bool momentum = spot.dt_is_momentum != 0;
  const float mean = static_cast<float>(momentum ? spot.p : spot.t);
  const float sigma = static_cast<float>(momentum ? spot.dp : spot.dt);
  double value = -1.0;
  long tries = 0;
  while (!(spot.tcut[0] <= value && value <= spot.tcut[1])) {
    if (++tries > max_energy_tries)
      kv_error(ex::config,
               "TCUT0 bounds %g and %g not met by the %s distribution (mean %g, sigma %g) in %li "
               "tries\n",
               spot.tcut[0], spot.tcut[1], momentum ? "momentum" : "energy",
               static_cast<double>(mean), static_cast<double>(sigma), max_energy_tries);
    value = _rand_gauss(mean, sigma);
  }
  if (momentum) {
    const double m = spot.particle->amass;
    s.t = std::sqrt(value * value + m * m) - m;
  } else {
    s.t = value;
  }
}

// The isotropic source's direction: azimuth 2 pi u1, polar angle acos(2 u2 - 1).
void isotropic_direction(particle_state& s) {
  double azimuth, polar;
  _rand_iso_angles(azimuth, polar);
  s.ct = std::cos(polar);
  s.sf = std::sin(azimuth);
  s.cf = std::cos(azimuth);
}

// Returns false for the isotropic source, which is complete after its shape.
bool kv_beam_model_set_spotshape(const beam_spot& spot, particle_state& s) {
  s.code = state_beam_frame;
  s.z = 0.0;
  switch (spot.shape) {
    case shape_pencil:
      s.x = 0.0;
      s.y = 0.0;
      return true;
    case shape_circular: {
      float a, b;
      _rand_symmetric2(a, b);
      // |a| is uniform in [0, 1] and exact in single precision.
      const float r =
          static_cast<float>(spot.size[0] * std::sqrt(static_cast<double>(std::fabs(a))));
      const float half = b * pi_single;
      const float angle = half + half;
      s.x = static_cast<double>(r) * std::cos(static_cast<double>(angle));
      s.y = static_cast<double>(r) * std::sin(static_cast<double>(angle));
      return true;
    }
    case shape_square: {
      float a, b;
      _rand_symmetric2(a, b);
      s.x = static_cast<double>(a) * spot.size[0];
      s.y = static_cast<double>(b) * spot.size[1];
      return true;
    }
    case shape_ellipse:
      kv_error(ex::config, "kv_beam_model_set_spotshape: ELLIPTIC not implemented.\n");
    case shape_gaussian: {
      const float means[2] = {0.0f, 0.0f};
      const float sigmas[2] = {static_cast<float>(spot.size[0]), static_cast<float>(spot.size[1])};
      float xy[2];
      _rand_gauss2(means, sigmas, xy);
      s.x = xy[0];
      s.y = xy[1];
      return true;
    }
    case shape_lorenzian:
      kv_error(ex::config, "kv_beam_model_set_spotshape: LORENZIAN not implemented.\n");
    case shape_isotropic: {
      double p[3];
      _rand_sphere_point(p);
      s.x = p[0] * spot.focus;
      s.y = p[1] * spot.focus;
      s.z = p[2] * spot.focus;
      isotropic_direction(s);
      return false;
    }
    default:
      kv_error(ex::unavailable, "Invalid beam shape '%i'.\n", static_cast<int>(spot.shape));
  }
}

void _beam_sample_divergence(const beam_spot& spot, particle_state& s, particle_state& d) {
  _particle_state_init(d);
  d.code = state_beam_frame;
  float v[2] = {0.0f, 0.0f};
  if (spot.divergence[0] > 0.0 || spot.divergence[1] > 0.0) {
    const float means[2] = {0.0f, 0.0f};
    const float sigmas[2] = {static_cast<float>(spot.divergence[0]),
                             static_cast<float>(spot.divergence[1])};
    _rand_gauss2(means, sigmas, v);
  }
  double* pos[2] = {&d.x, &d.y};
  for (int k = 0; k < 2; ++k) {
    if (spot.divergence[k] < 0.0)
      v[k] = symmetric(grn()) * static_cast<float>(std::fabs(spot.divergence[k]));
    if (std::fabs(v[k]) > small_angle_limit) v[k] = static_cast<float>(std::sin(v[k]));
    *pos[k] = static_cast<double>(v[k]) * spot.focus;
  }
  float r = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (std::fabs(v[0]) > small_angle_limit || std::fabs(v[1]) > small_angle_limit)
    // Two direction sines near 1 can make r exceed 1; such a ray is taken at 90 degrees.
    r = static_cast<float>(std::asin(std::fmin(static_cast<double>(r), 1.0)));
  const float phi =
      static_cast<float>(std::atan2(static_cast<double>(v[1]), static_cast<double>(v[0])));
  const double defl[3] = {std::cos(static_cast<double>(r)), std::sin(static_cast<double>(phi)),
                          std::cos(static_cast<double>(phi))};
  d.ct = defl[0];
  d.sf = defl[1];
  d.cf = defl[2];
  rotate_state_direction(s, defl);
  _state_add_position(s, d);
}

void _beam_apply_sad(beam_spot& spot, particle_state& s, particle_state& d) {
  _particle_state_init(d);
  const double px = spot.position[0], py = spot.position[1], z0 = spot.position[2];
  const double sx = spot.sad[0], sy = spot.sad[1];
  d.x = px * (sx + z0) / sx;
  d.y = py * (z0 + sy) / sy;
  d.z = 0.0;
  const double tx = px / sx, ty = py / sy;
  // A spot farther off axis than its SAD has no real ray; it is taken perpendicular to z.
  const kv_vect3 v{tx, ty, std::sqrt(std::fmax(1.0 - tx * tx - ty * ty, 0.0))};
  double defl[3];
  _vect_to_angles_v(v, defl);
  d.ct = defl[0];
  d.sf = defl[1];
  d.cf = defl[2];
  _state_add_position(s, d);
  spot.position[0] = 0.0;
  spot.position[1] = 0.0;
  rotate_state_direction(s, defl);
}

void _beam_to_beam_frame(const beam_spot& spot, particle_state& s) {
  double angles[3] = {s.ct, s.sf, s.cf};
  double pos_dir[6] = {s.x, s.y, s.z, 0.0, 0.0, 0.0};
  _angles_to_dir(angles, pos_dir + 3);
  double out[8];
  kv_mat4_apply_ray2(pos_dir, out, spot.transform);
  s.x = out[0];
  s.y = out[1];
  s.z = out[2];
  _dir_to_angles(out + 4, angles);
  s.ct = angles[0];
  s.sf = angles[1];
  s.cf = angles[2];
  s.code = state_beam_frame;
}

void _beam_add_spot_position(const beam_spot& spot, particle_state& s) {
  s.code = state_final;
  s.x += spot.position[0];
  s.y += spot.position[1];
  s.z += spot.position[2];
}

}  // namespace

void _particle_state_init(particle_state& s) {
  s.x = s.y = s.z = 0.0;
  s.ct = 1.0;
  s.sf = 0.0;
  s.cf = 1.0;
  s.code = state_beam_frame;
}

// ---- random helpers ----

void _beam_seed(const int& seed) { init_ran(seed); }

float _rand_uniform() { return grn(); }

float _rand_symmetric() {
  float u;
  ranshi(1, &u);
  return symmetric(u);
}

void _rand_symmetric2(float& a, float& b) {
  float u[2];
  ranshi(2, u);
  a = symmetric(u[0]);
  b = symmetric(u[1]);
}

void _rand_uniform_n(const int& n, float* out) { ranshi(n, out); }

void _rand_symmetric_n(const int& n, float* out) {
  ranshi(n, out);
  for (int i = 0; i < n; ++i) out[i] = symmetric(out[i]);
}

namespace {
// One accepted pair of the polar method: w1, w2 in the unit disc and the factor f.
double polar_pair(float& w1, float& w2) {
  float s;
  do {
    float u[2];
    ranshi(2, u);
    w1 = symmetric(u[0]);
    w2 = symmetric(u[1]);
    s = w1 * w1 + w2 * w2;
    // s = 0 (both numbers exactly 0.5) would give 0 times infinity; it is drawn again.
  } while (!(s < 1.0f && s > 0.0f));
  const double sd = s;
  return std::sqrt(-2.0 * std::log(sd) / sd);
}
}  // namespace

float _rand_gauss(const float& mean, const float& sigma) {
  float w1, w2;
  const double f = polar_pair(w1, w2);
  return static_cast<float>(static_cast<double>(sigma * w1) * f + static_cast<double>(mean));
}

void _rand_gauss2(const float* means, const float* sigmas, float* out) {
  float w[2];
  const double f = polar_pair(w[0], w[1]);
  for (int k = 0; k < 2; ++k)
    out[k] = static_cast<float>(static_cast<double>(sigmas[k] * w[k]) * f +
                                static_cast<double>(means[k]));
}

void _rand_sphere_point(double* p) {
  double w1, w2, s;
  do {
    w1 = 2.0 * static_cast<double>(grn()) - 1.0;
    w2 = 2.0 * static_cast<double>(grn()) - 1.0;
    s = w1 * w1 + w2 * w2;
  } while (!(s < 1.0));
  const double r = std::sqrt(1.0 - s);
  p[0] = 2.0 * w1 * r;
  p[1] = 2.0 * w2 * r;
  p[2] = 1.0 - 2.0 * s;
}

void _rand_iso_angles(double& a1, double& a2) {
  const double u1 = grn();
  const double u2 = grn();
  a1 = twopi * u1;
  a2 = std::acos(2.0 * u2 - 1.0);
}

// ---- one primary ----

void _beam_sample_primary(const beam_workspace& wb, particle_state& state, beam_spot& spot) {
  _particle_state_init(state);
  state.code = state_final;
  particle_state defl;
  _particle_state_init(defl);

  _beam_pick_spot(wb, spot);
  _beam_sample_energy(spot, state);
  if (!kv_beam_model_set_spotshape(spot, state)) {
    // The isotropic source is centred on BEAMPOS like every other shape.
    _beam_add_spot_position(spot, state);
    return;
  }
  if (spot.divergence_on) _beam_sample_divergence(spot, state, defl);
  if (spot.sad_on) _beam_apply_sad(spot, state, defl);
  _beam_to_beam_frame(spot, state);
  _beam_add_spot_position(spot, state);
}

void _beam_put_primary(const particle_state& state, const particle_record& particle,
                       const int32_t& ntree) {
  auto& wp = working_particle.wp;
  auto& iwp = working_particle.iwp;
  const float e = static_cast<float>(kv_energy_per_nucleon(particle, state.t));
  gdatap.x(1) = state.x;
  gdatap.x(2) = state.y;
  gdatap.x(3) = state.z;

  wp(8) = 1.0f;
  wp(9) = 0.0f;
  wp(10) = 0.0f;
  wp(1) = static_cast<float>(state.x);
  wp(2) = static_cast<float>(state.y);
  wp(3) = static_cast<float>(state.z);
  wp(4) = static_cast<float>(state.ct);
  wp(5) = static_cast<float>(state.sf);
  wp(6) = static_cast<float>(state.cf);
  wp(7) = e;
  wp(14) = static_cast<float>(particle.a);
  wp(15) = static_cast<float>(particle.z);
  iwp(7) = -1;
  iwp(1) = particle.jpart;
  iwp(2) = ntree;
  iwp(3) = 0;
  iwp(4) = 0;
  iwp(5) = 0;
  iwp(6) = -1;

  const double angles[3] = {state.ct, state.sf, state.cf};
  double dir[3];
  _angles_to_dir(angles, dir);
  for (int k = 1; k <= 3; ++k) gdatap.cx(k) = dir[k - 1];

  int32_t zone = 0;
  gnextz(zone);
  wp(9) = static_cast<float>(zone);
  if (particle.jpart == 10 || particle.jpart == 11) wp(10) = 1.0f;

  const int32_t row = tree_control.ntake;
  for (int32_t k = 1; k <= particle_tree.tree_width; ++k) tree(k, row) = wp(k);
  for (int32_t k = 1; k <= particle_tree.itree_width; ++k) itree(k, row) = iwp(k);

  if (particle.jpart == 1 && e < low_energy_neutron_limit) {
    for (int32_t k = 1; k <= neutron_store.real_width; ++k) sourn(k, 2) = tree(k, row);
    for (int32_t k = 1; k <= neutron_store.int_width; ++k) isourn(k, 2) = itree(k, row);
    for (int32_t k = 1; k <= particle_tree.tree_width; ++k) tree(k, row) = 0.0f;
    for (int32_t k = 1; k <= particle_tree.itree_width; ++k) itree(k, row) = 0;
    tree_control.nneutr += 1;
  }
}

int kv_beam_next_primary(const int32_t& ntree) {
  // Without a beam model (the transport run on its own) there is no primary: the history
  // stays empty.
  if (workspace_slots.beam_ws == nullptr) return 1;
  particle_state state{};
  beam_spot spot;
  _beam_sample_primary(*workspace_slots.beam_ws, state, spot);
  _beam_put_primary(state, *spot.particle, ntree);
  return 1;
}

int kv_beam_apply_rifi() {
  const beam_workspace* wb = workspace_slots.beam_ws;
  if (!wb || !wb->modulator) return 0;
  const rifi& r = *wb->modulator;
  if (gdatap.nzonc != gdatap.nzono && gdatap.nzonc == r.zone)
    gdatap.x(3) = gdatap.x(3) + _rifi_thickness(r, gdatap.x(1), gdatap.x(2));
  return 1;
}

}  // namespace kv
