// Coulomb expansion of a multifragmentation partition.
#include "deexcitation/coulomb_expansion.hpp"

#include <cmath>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/reaction_blocks.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Turns a set of fragment masses and charges into final momenta by letting the fragments repel
// each other classically. culimp drives the sequence: it places the fragments, has disnet draw
// thermal momenta, stores positions and velocities in coulomb_motion, and lets culon integrate the
// motion there before it converts the velocities back to momenta. Energies are mixed: temperatures
// and forces use MeV, while masses, momenta and energy totals use GeV. The kinematics is
// nonrelativistic throughout.
constexpr float expansion_r0 = 1.17f;  // fm, radius parameter of the placed fragments

float norm(const vec3f& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void scale(vec3f& v, float s) {
  for (auto& c : v) c *= s;
}

// Kinetic energy (MeV) of the thermal density sqrt(e) exp(-e/t) on 0..9t, by rejection.
float thermal_energy(float t, bool& gave_up) {
  // The density peaks at e = t/2, where it equals sqrt(t/2) exp(-1/2); 0.60653067 is that
  // exponential.
  const float top = std::sqrt(0.5f * t) * 0.60653067f;
  float e = 0.0f;
  for (int32_t draw = 1; draw <= sampler_draw_cap; ++draw) {
    e = 9.0f * t * grn();
    if (grn() * top <= std::sqrt(e) * std::exp(-e / t)) {
      note_sampler_draws(draw);
      return e;
    }
  }
  // The last rejected candidate is still returned, so the caller must test gave_up before using
  // it.
  gave_up = true;
  return e;
}

}  // namespace

void disnet(const int32_t& nd, const int32_t& off, const float* mass, vec3f* p, const float& t,
            const float& e) {
  const float* m = mass + off;
  vec3f* q = p + off;
  if (nd <= 0) return;
  if (nd == 1) {
    isotr(q[0]);
    scale(q[0], std::sqrt(2.0f * m[0] * e));
    return;
  }
  if (nd == 2) {
    // With opposite momenta the pair's energy is p^2 / (2 mu), so equal masses m give p = sqrt(m
    // e) and e/2 each.
    const float mu = m[0] * m[1] / (m[0] + m[1]);
    isotr(q[0]);
    scale(q[0], std::sqrt(2.0f * mu * e));
    for (int c = 0; c < 3; ++c) q[1][c] = -q[0][c];
    return;
  }
  // All fragments but these two are drawn freely; these two then absorb the remaining momentum and
  // energy, which makes both sums come out right.
  const int32_t la = nd - 2, lb = nd - 1;  // the last two fragments
  const float ma = m[la], mb = m[lb];
  for (int32_t attempt = 1; attempt <= sampler_draw_cap; ++attempt) {
    bool gave_up = false;
    vec3f sum = {0.0f, 0.0f, 0.0f};
    float esum = 0.0f;
    for (int32_t k = 0; k < la; ++k) {
      const float eps = thermal_energy(t, gave_up);
      isotr(q[k]);
      scale(q[k], std::sqrt(2.0f * eps * gev_per_mev_single * m[k]));
      for (int c = 0; c < 3; ++c) sum[c] += q[k][c];
      esum += eps * gev_per_mev_single;
    }
    if (gave_up) break;
    const vec3f qv = {-sum[0], -sum[1], -sum[2]};
    const float g = norm(qv);
    const float d = e - esum;
    // The pair must carry momentum Q, which costs at least Q^2 / (2 (ma + mb)); if less energy is
    // left, the whole set is redrawn.
    if (g <= 0.0f || d <= g * g / (2.0f * (ma + mb))) continue;
    const float c = 1.0f + mb / ma;
    // Energy conservation gives c tt^2 - 2 muc g tt + g^2 - 2 mb d = 0 for the momentum tt of
    // fragment la at cosine muc to Q. Real roots need muc^2 above dd.
    const float dd = (1.0f - 2.0f * mb * d / (g * g)) * c;
    float muc = 0.0f, sgn = 1.0f;
    bool found = false;
    for (int32_t draw = 1; draw <= sampler_draw_cap && !found; ++draw) {
      muc = 1.0f - 2.0f * grn();
      if (!(muc * muc > dd)) continue;
      // For dd >= 0 both roots share the sign of muc, so a negative muc is useless and a coin
      // picks one root. For dd < 0 only the plus root is positive.
      if (dd >= 0.0f) {
        if (muc < 0.0f) continue;
        sgn = grn() <= 0.5f ? -1.0f : 1.0f;
      }
      found = true;
    }
    if (!found) break;
    const float tt =
        (muc * g + sgn * std::sqrt(std::fmax(g * g * muc * muc - dd * g * g, 0.0f))) / c;
    const float sth = std::sqrt(std::fmax(0.0f, 1.0f - muc * muc));
    const float phi = twopi_single * grn();
    farray<float, 3> ar, br, cr, v;
    for (int k = 0; k < 3; ++k) ar(k + 1) = qv[k];
    // The frame's x axis lies in the plane of Q and the x axis, or of Q and the y axis when Q
    // points along x and that plane does not exist.
    const bool along_x = qv[1] * qv[1] + qv[2] * qv[2] <= 1e-6f * g * g;
    br(1) = along_x ? 0.0f : 1.0f;
    br(2) = along_x ? 1.0f : 0.0f;
    br(3) = 0.0f;
    cr(1) = tt * sth * std::cos(phi);
    cr(2) = tt * sth * std::sin(phi);
    cr(3) = tt * muc;
    rotord(ar, br, cr, v);
    for (int k = 0; k < 3; ++k) {
      q[la][k] = v(k + 1);
      q[lb][k] = qv[k] - v(k + 1);
    }
    return;
  }
  deex_give_up("DISNET", 0.0f, 0.0f, sampler_draw_cap);
}

void culon(const int32_t& n, const float* mass, const float* charge, const float& ec,
           const float& et) {
  auto& c = coulomb_motion;
  for (int32_t i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) {
      c.x(k, i) = c.x0(k, i);
      c.v(k, i) = c.v0(k, i);
    }
  if (ec <= 0.0f) return;
  for (int32_t step = 1; step <= 101; ++step) {
    // 51 steps of 2, 25 of 4 and 25 of 10 cover 452 fm/c, with short steps while the repulsion is
    // strongest.
    c.dt = step <= 51 ? 2.0f : (step <= 76 ? 4.0f : 10.0f);
    for (int32_t i = 1; i <= n; ++i)
      for (int k = 1; k <= 3; ++k) c.acc(k, i) = 0.0f;
    for (int32_t i = 1; i <= n; ++i) {
      for (int32_t j = i + 1; j <= n; ++j) {
        float d[3], r2 = 0.0f;
        for (int k = 0; k < 3; ++k) {
          d[k] = c.x(k + 1, i) - c.x(k + 1, j);
          r2 += d[k] * d[k];
        }
        const float r = std::sqrt(r2);
        const float f = charge[i - 1] * charge[j - 1] * coulomb_mev_fm_single / r2;  // MeV/fm
        for (int k = 0; k < 3; ++k) {
          const float fk = f * d[k] / r;
          // acc holds the summed force in MeV/fm until the update below divides it by the mass in
          // MeV.
          c.acc(k + 1, i) += fk;
          c.acc(k + 1, j) -= fk;
        }
      }
    }
    for (int32_t i = 1; i <= n; ++i) {
      const float m = mev_per_gev_single * mass[i - 1];
      for (int k = 1; k <= 3; ++k) {
        const float vn = c.v(k, i) + c.acc(k, i) / m * c.dt;
        c.x(k, i) += 0.5f * (c.v(k, i) + vn) * c.dt;
        c.v(k, i) = vn;
      }
    }
  }
  float ekin = 0.0f;
  for (int32_t i = 1; i <= n; ++i) {
    float v2 = 0.0f;
    for (int k = 1; k <= 3; ++k) v2 += c.v(k, i) * c.v(k, i);
    ekin += 0.5f * mass[i - 1] * v2;
  }
  if (ekin <= 0.0f) return;
  // One common factor supplies the potential energy not yet released and removes integration
  // error, while directions and a zero momentum sum survive.
  const float g = std::sqrt((ec + et) / ekin);
  for (int32_t i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) c.v(k, i) *= g;
}

void culimp(const int32_t& n, const float& a0, const float* mass, const float* charge, vec3f* p,
            const float& t, const float& ec) {
  auto& c = coulomb_motion;
  auto& f = coulomb_fragments;
  c.dt = 2.0f;
  // Twice 1.17 fm per cube root of mass number: a0 = 125 gives 11.7 fm.
  const float r = 2.34f * std::cbrt(a0);
  f.n = n;
  f.zscale = 1.0f;
  for (int32_t i = 1; i <= n; ++i) f.am(i) = mass[i - 1] / nucleon_mass_rounded_gev_single;
  place(r, expansion_r0);
  for (int32_t i = 1; i <= n; ++i) {
    c.x0(1, i) = f.x(i);
    c.x0(2, i) = f.y(i);
    c.x0(3, i) = f.z(i);
  }
  // Each fragment contributes 3t/2: four fragments at 5 MeV give 0.030 GeV.
  const float et = static_cast<float>(n) * 1.5f * t * gev_per_mev_single;
  disnet(n, 0, mass, p, t, et);
  for (int32_t i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) c.v0(k, i) = p[i - 1][k - 1] / mass[i - 1];
  culon(n, mass, charge, ec, et);
  for (int32_t i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) p[i - 1][k - 1] = mass[i - 1] * c.v(k, i);
}

}  // namespace kv
