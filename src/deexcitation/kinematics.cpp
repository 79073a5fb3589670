// Kinematic and sampling routines of the de-excitation.
#include "deexcitation/kinematics.hpp"

#include <cmath>

#include "deexcitation/deex_blocks.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

void pint(const vec3f& p, float& ct, float& st, float& cf, float& sf, float& t, const float& am) {
  const float p2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  // A body at rest has no direction; +z is reported so that callers get a valid unit vector.
  if (p2 <= 0.0f) {
    t = 0.0f;
    ct = 1.0f;
    st = 0.0f;
    cf = 1.0f;
    sf = 0.0f;
    return;
  }
  // sqrt(am^2 + p^2) - am without the cancellation that loses a heavy nucleus's recoil.
  t = p2 / (std::sqrt(am * am + p2) + am);
  const float c2 = p[2] * p[2] / p2;
  // Along the z axis st is zero and would divide p[0] and p[1] below, so the azimuth is fixed at
  // zero here.
  if (c2 >= 1.0f) {
    ct = p[2] > 0.0f ? 1.0f : -1.0f;
    st = 0.0f;
    cf = 1.0f;
    sf = 0.0f;
    return;
  }
  st = std::sqrt(1.0f - c2);
  ct = p[2] > 0.0f ? std::sqrt(c2) : -std::sqrt(c2);
  const float pp = std::sqrt(p2);
  cf = p[0] / (st * pp);
  sf = p[1] / (st * pp);
}

// Needs |v| < 1. For p = 0 and e = m the result is m gamma v, and for v = 0 it is p itself.
void clpv(const vec3f& p, const vec3f& v, vec3f& pl, const float& e) {
  const float v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const float vp = v[0] * p[0] + v[1] * p[1] + v[2] * p[2];
  const float gamma = 1.0f / std::sqrt(1.0f - v2);
  const float h = (vp * gamma / (1.0f + gamma) + e) * gamma;
  for (int i = 0; i < 3; ++i) pl[i] = p[i] + h * v[i];
}

vec3f velocity(const vec3f& p, float m) {
  const float e = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + m * m);
  return vec3f{p[0] / e, p[1] / e, p[2] / e};
}

// The direction is held in shared state, so a caller must use isangl_state before the next draw
// overwrites it.
void isangl() {
  const float ct = 1.0f - 2.0f * grn();
  const float st = std::sqrt(1.0f - ct * ct);
  const float phi = twopi_single * grn();
  isangl_state = {ct, std::sin(phi), std::cos(phi), st};
}

void isotr(vec3f& v) {
  const float ct = 1.0f - 2.0f * grn();
  const float st = std::sqrt(std::fabs(1.0f - ct * ct));
  const float phi = twopi_low_single * grn();
  v = {st * std::cos(phi), st * std::sin(phi), ct};
}

// Box-Muller transform of two uniform numbers; r1 has to be above zero for the logarithm.
void rannor(float& x1, float& x2) {
  const float r1 = grn();
  const float r2 = grn();
  const float rho = std::sqrt(-2.0f * std::log(r1));
  const float phi = twopi_7digits_single * r2;
  x1 = rho * std::sin(phi);
  x2 = rho * std::cos(phi);
}

namespace {

void random_position(float r, float r0, int k) {
  auto& f = coulomb_fragments;
  // The cube root spreads the centres evenly over the volume. The fragment's own radius is taken
  // off r first, so the whole fragment fits inside the sphere.
  const float d = (r - r0 * std::cbrt(f.am(k))) * std::cbrt(grn());
  const float ct = 1.0f - 2.0f * grn();
  const float st = std::sqrt(std::fabs(1.0f - ct * ct));
  const float phi = twopi_6digits_single * grn();
  f.x(k) = d * st * std::cos(phi);
  f.y(k) = d * st * std::sin(phi);
  f.z(k) = d * ct * f.zscale;
}

bool overlaps(float r0, int k) {
  auto& f = coulomb_fragments;
  const float rk = std::cbrt(f.am(k));
  // Compares with fragments 1 to k - 1, which are already placed, so place has to fill them in
  // order.
  for (int l = 1; l < k; ++l) {
    const float dx = f.x(k) - f.x(l), dy = f.y(k) - f.y(l), dz = f.z(k) - f.z(l);
    const float dmin = r0 * (std::cbrt(f.am(l)) + rk);
    if (dx * dx + dy * dy + dz * dz < dmin * dmin) return true;
  }
  return false;
}

}  // namespace

void place(const float& r, const float& r0) {
  auto& f = coulomb_fragments;
  // A fragment that finds no room in 1000 tries discards the whole arrangement and placing starts
  // again from fragment 1, since the earlier positions may leave no gap.
  for (int restart = 0; restart <= place_restart_cap; ++restart) {
    random_position(r, r0, 1);
    bool packed = true;
    for (int k = 2; k <= f.n && packed; ++k) {
      int tries = 0;
      do {
        random_position(r, r0, k);
      } while (overlaps(r0, k) && ++tries < 1000);
      packed = tries < 1000;
    }
    if (packed) return;
  }
  // The fragments do not fit: the last attempt stays, overlapping, and the event is flagged.
  float a = 0.0f;
  for (int k = 1; k <= f.n; ++k) a += f.am(k);
  deex_give_up("PLACE", a, 0.0f, place_restart_cap);
}

void pint_reverse(vec3f& p, const float& ct, const float& st, const float& cf, const float& sf,
                  const float& t, const float& am) {
  // From (am + t)^2 = am^2 + p^2, the inverse of the energy formula in pint.
  const float pm = std::sqrt((2.0f * am + t) * t);
  p[2] = ct * pm;
  p[0] = pm * st * cf;
  p[1] = pm * st * sf;
}

}  // namespace kv
