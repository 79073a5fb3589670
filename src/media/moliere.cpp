// Moliere multiple scattering: per-medium constants, the expansion parameter B and sampling of
// the reduced angle from the three-term expansion of the distribution.
#include <math.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "media/stopping_power.hpp"
#include "media/straggling.hpp"
#include "media/straggling_draws.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr int mol_nodes = 40;

// Constants of Bethe's form of Moliere's theory: 3.34 alpha^2 of the screening angle, the
// factor of e^b, the factor of chi_c and the exponent 2/3 of Z, the last three in single
// precision as the formula gives them.
constexpr double mol_screening = 0.0001778595;
constexpr float mol_eb_factor = 6702.33f;
constexpr float mol_chic_factor = 0.39612f;
constexpr float mol_two_thirds = 0.66666f;

// Reduced angle and the coefficients of its cumulative probability F = F0 + F1/B + F2/B^2.
struct mol_node {
  float theta, f2, f1, f0;
};
constexpr mol_node mol_table[mol_nodes] = {
    {0.0f, 0.0f, 0.0f, 0.0f},
    {0.1f, 0.01215f, 0.00414985f, 0.00995016f},
    {0.2f, 0.0454999f, 0.0154894f, 0.0392106f},
    {0.3f, 0.0913f, 0.0310312f, 0.0860688f},
    {0.4f, 0.1373f, 0.0464438f, 0.147856f},
    {0.5f, 0.1714f, 0.0569008f, 0.221199f},
    {0.6f, 0.1839f, 0.0580763f, 0.302324f},
    {0.7f, 0.1703f, 0.0468264f, 0.387374f},
    {0.8f, 0.1322f, 0.0217924f, 0.472708f},
    {0.9f, 0.0763f, -0.0163419f, 0.555142f},
    {1.0f, 0.01265f, -0.0651205f, 0.632121f},
    {1.1f, -0.04735f, -0.120503f, 0.701803f},
    {1.2f, -0.0936f, -0.178272f, 0.763072f},
    {1.3f, -0.11975f, -0.23358f, 0.81548f},
    {1.4f, -0.12345f, -0.282442f, 0.859142f},
    {1.5f, -0.1063f, -0.321901f, 0.894601f},
    {1.6f, -0.07328f, -0.350115f, 0.922695f},
    {1.7f, -0.03124f, -0.366534f, 0.944424f},
    {1.8f, 0.012845f, -0.371831f, 0.960836f},
    {1.9f, 0.05288f, -0.367378f, 0.972948f},
    {2.0f, 0.08441f, -0.354994f, 0.981684f},
    {2.2f, 0.11471f, -0.314803f, 0.992093f},
    {2.4f, 0.1062f, -0.266539f, 0.996849f},
    {2.6f, 0.076583f, -0.220551f, 0.998841f},
    {2.8f, 0.04358f, -0.181546f, 0.999606f},
    {3.0f, 0.017395f, -0.150427f, 0.999877f},
    {3.2f, 0.000695001f, -0.126404f, 0.999964f},
    {3.4f, -0.008095f, -0.10783f, 0.99999f},
    {3.6f, -0.0117355f, -0.0933106f, 0.999998f},
    {3.8f, -0.0125449f, -0.0817375f, 0.999999f},
    {4.0f, -0.012028f, -0.0723389f, 1.0f},
    {5.0f, -0.0068653f, -0.043665f, 1.0f},
    {6.0f, -0.00385275f, -0.02947f, 1.0f},
    {7.0f, -0.00231115f, -0.021294f, 1.0f},
    {8.0f, -0.00147056f, -0.0161406f, 1.0f},
    {9.0f, -0.00098248f, -0.0126604f, 1.0f},
    {10.0f, -0.00068244f, -0.0102042f, 1.0f},
    {11.0f, -0.000489715f, -0.00840465f, 1.0f},
    {12.0f, -0.00036119f, -0.00704261f, 1.0f},
    {13.0f, -0.000272582f, -0.00598886f, 1.0f},
};

// Guess of the search of the cumulative table for a uniform number r: per 1/64 of r, the first
// node (2 to mol_nodes - 1) whose F0 reaches the bucket's lower end.
constexpr int mol_guess_buckets = 64;
using mol_guess_nodes = std::array<int8_t, mol_guess_buckets + 1>;
constexpr mol_guess_nodes mol_guess = [] {
  mol_guess_nodes g{};
  for (int k = 0; k <= mol_guess_buckets; ++k) {
    int j = 2;
    while (j < mol_nodes - 1 && mol_table[j - 1].f0 < float(k) / mol_guess_buckets) ++j;
    g[k] = int8_t(j);
  }
  return g;
}();

// Start of the Newton iteration for B - ln B = b: B tabulated against t = sqrt(b - 1), in which
// it is smooth down to b = 1 (where B - 1 grows as the square root of b - 1), and interpolated
// linearly to within 4e-5 for b up to 37 (omega0 up to 1e16), so that the first Newton step
// already meets the iteration's tolerance. The nodes are solved in double precision at start-up.
constexpr int mol_start_intervals = 512;
constexpr float mol_start_tmax = 6.0f;
using mol_start_nodes = std::array<float, mol_start_intervals + 1>;
const mol_start_nodes mol_start_table = [] {
  mol_start_nodes nodes{};
  nodes[0] = 1.0f;
  for (int i = 1; i <= mol_start_intervals; ++i) {
    const double t = i * double(mol_start_tmax) / mol_start_intervals;
    const double b = 1.0 + t * t;
    // From 2b, right of the root, Newton's iteration on the convex B - ln B - b falls
    // monotonically onto it.
    double x = 2.0 * b;
    for (int it = 0; it < 60; ++it) x -= (x - std::log(x) - b) / (1.0 - 1.0 / x);
    nodes[i] = float(x);
  }
  return nodes;
}();

float moliere_b_start(float b) {
  const float t = std::sqrt(b - 1.0f) * (mol_start_intervals / mol_start_tmax);
  if (!(t < float(mol_start_intervals))) return b + std::log(b);
  const int i = int(t);
  const float f = t - float(i);
  return mol_start_table[i] + (mol_start_table[i + 1] - mol_start_table[i]) * f;
}

}  // namespace

float moliere_cumulative(int32_t node, float u) {
  const mol_node& nd = mol_table[node - 1];
  return nd.f0 + nd.f1 * u + nd.f2 * u * u;
}

bool moliere_expansion_b(float b, float& bb) {
  bb = moliere_b_start(b);
  for (int it = 0; it < 20; ++it) {
    const float d = (bb - std::log(bb) - b) / (1.0f - 1.0f / bb);
    bb = std::max(bb - d, b);
    if (std::fabs(d) < 1e-4f) return true;
  }
  return false;
}

double initmol(const int32_t& medium) {
  auto& st = straggling_state;
  const int32_t n = medium_tables.nelemd(2, medium);
  st.mol_n = n;
  double sum = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    st.mol_a(i) = medium_tables.elmix(5, i, medium);
    st.mol_z(i) = medium_tables.elmix(4, i, medium);
    sum += double(medium_tables.elmix(2, i, medium)) * st.mol_a(i);
  }
  for (int32_t i = 1; i <= n; ++i)
    st.mol_w(i) = sum > 0.0 ? double(medium_tables.elmix(2, i, medium)) * st.mol_a(i) / sum : 0.0;
  // The sums of the medium that do not depend on the energy, once per step instead of once per
  // piece.
  double zs = 0.0, ze = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const double z = st.mol_z(i);
    const double h = st.mol_w(i) / st.mol_a(i) * z * (z + 1.0);
    st.mol_h(i) = h;
    zs += h;
    ze -= double(mol_two_thirds) * h * std::log(z);
  }
  st.mol_zs = zs;
  st.mol_ze = ze;
  // The scattering constants use the local density, consistent with path lengths measured at
  // that density (CT voxels).
  st.mol_rho = st.rho;
  st.mol_z2 = st.charge * st.charge;
  st.mol_chicc = double(mol_chic_factor) * std::sqrt(zs * st.mol_rho);
  return st.mol_z2;
}

namespace {

// The polar angle theta (single precision) of Bethe's expansion for b = ln omega0 (omega0
// collisions) at beta squared beta2, its sine and cosine, and the uniform number r1 of its
// azimuth; false when B has no solution (no scattering). The sine and cosine come from one
// sincosf call, which gives the same bits as sinf and cosf on every float of [0, pi].
bool sample_moliere_angle(float b, double beta2, float& theta, float& sin_theta, float& cos_theta,
                          float& r1) {
  const auto& st = straggling_state;
  if (b <= 1.0816f) return false;
  float bb;
  if (!moliere_expansion_b(b, bb)) return false;
  const float u = 1.0f / bb;
  const float chic = std::sqrt(static_cast<float>(st.mol_z2s)) * static_cast<float>(st.mol_chicc) /
                     static_cast<float>(st.mol_e * beta2);
  auto cumulative = [u](int i) { return moliere_cumulative(i, u); };
  for (;;) {
    float r[3];
    straggling_draws::triple(r);
    // The first node j from 2 with F(j) >= r (first = j + 1; 0 when none). F rises from node to
    // node for every u that occurs (1/B from 1/93.2 to 1/1.486, checked on every float between
    // 1/94 and 0.68), so a walk from the guess by r finds the node that a scan from node 2 finds.
    int j = mol_guess[int(r[1] * float(mol_guess_buckets))];
    while (j > 2 && cumulative(j - 1) >= r[1]) --j;
    while (j < mol_nodes && cumulative(j) < r[1]) ++j;
    const int first = j < mol_nodes ? j + 1 : 0;
    int lo;
    if (first == 0) {
      if (r[1] > cumulative(mol_nodes)) continue;
      lo = mol_nodes - 3;
    } else {
      lo = first <= 4 ? 1 : first - 3;
    }
    float xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
      xs[k] = cumulative(lo + k);
      const float th = mol_table[lo + k - 1].theta;
      ys[k] = th * th;
    }
    const float eps = 0.02f * ys[2];
    float theta2 = 0.0f;
    int32_t status = 0;
    gmol4(theta2, r[1], ys, xs, eps, status);
    theta = chic * std::sqrt(bb * theta2);
    if (!(theta <= pi_single)) continue;
    ::sincosf(theta, &sin_theta, &cos_theta);
    if (theta * r[2] > sin_theta) continue;
    r1 = r[0];
    return true;
  }
}

}  // namespace

double moliere(const double& t, const double& s, double& cth) {
  auto& st = straggling_state;
  const double ttot = st.nucleons * t;
  const double m = st.mass;
  st.mol_e = m + ttot;
  const double beta2 = (2.0 * m + ttot) * ttot / (st.mol_e * st.mol_e);
  const double c = mol_screening * st.mol_z2 / beta2;
  const double zs = st.mol_zs, ze = st.mol_ze;
  if (!(zs > 0.0) || !(st.mol_rho > 0.0)) {
    cth = 1.0;
    return cth;
  }
  double zx = 0.0;
  for (int32_t i = 1; i <= st.mol_n; ++i) {
    const double z = st.mol_z(i);
    zx += st.mol_h(i) * std::log(1.0 + c * z * z);
  }
  // b = ln omega0 with omega0 = e_b zs exp((ze - zx) / zs) rho z^2 s / beta^2, summed as
  // logarithms, which is as accurate as the logarithm of the product and needs no exponential.
  const double prefactor = double(mol_eb_factor) * zs * st.mol_rho * st.mol_z2 * s / beta2;
  const float b = float(std::log(prefactor) + (ze - zx) / zs);
  st.mol_z2s = st.mol_z2 * s;
  // Only the polar angle is used: the azimuth is drawn again by the caller, so the direction's
  // other two components (what gmolie delivers) are not formed.
  float theta, sin_theta, cos_theta, r1;
  cth = sample_moliere_angle(b, beta2, theta, sin_theta, cos_theta, r1) ? double(cos_theta) : 1.0;
  return cth;
}

void gmolie(const double& omega0, const double& beta2, kv_vect3& direction) {
  direction = {0.0, 0.0, 1.0};
  float theta, sin_theta, cos_theta, r1;
  const float b = std::log(static_cast<float>(omega0));
  if (!sample_moliere_angle(b, beta2, theta, sin_theta, cos_theta, r1)) return;
  const float phi = twopi_single * r1;
  direction = {double(sin_theta * std::cos(phi)), double(sin_theta * std::sin(phi)),
               double(cos_theta)};
}

void gmol4(float& y, const float& x, const float* ys, const float* xs, const float& eps,
           int32_t& status) {
  // Thiele continued fraction through the four nodes, built node by node.
  float yv[4] = {ys[0], ys[1], ys[2], ys[3]};
  float xv[4] = {xs[0], xs[1], xs[2], xs[3]};
  float rho[4];
  status = 1;
  y = yv[0];
  rho[0] = yv[0];
  float p_prev = 1.0f, p = yv[0], q_prev = 0.0f, q = 1.0f;
  for (int k = 1; k <= 3; ++k) {
    float t = yv[k];
    for (int r = 1; r <= k; ++r) {
      if (std::fabs(t - rho[r - 1]) > 1e-6f * std::fabs(t)) {
        t = (xv[k] - xv[r - 1]) / (t - rho[r - 1]);
        continue;
      }
      if (xv[k] == xv[r - 1]) {
        status = 2;
        return;
      }
      if (r < k) {
        t = 1e36f;
        continue;
      }
      if (k + 1 == 4) {
        status = 0;
        return;
      }
      // Exchange node k + 1 with node k + 2; the node moved in enters untransformed.
      const float moved_in = yv[k + 1];
      yv[k + 1] = t;
      std::swap(xv[k], xv[k + 1]);
      t = moved_in;
    }
    rho[k] = t;
    const float pn = rho[k] * p + (x - xv[k - 1]) * p_prev;
    const float qn = rho[k] * q + (x - xv[k - 1]) * q_prev;
    p_prev = p;
    p = pn;
    q_prev = q;
    q = qn;
    const float estimate = q != 0.0f ? p / q : 1e36f;
    if (std::fabs(estimate - y) <= eps) {
      y = estimate;
      status = 0;
      return;
    }
    y = estimate;
  }
}

void grndm(double* values, const int32_t& n) {
  float buf[64];
  int32_t done = 0;
  while (done < n) {
    const int32_t chunk = std::min<int32_t>(64, n - done);
    ran(buf, chunk);
    for (int32_t i = 0; i < chunk; ++i) values[done + i] = buf[i];
    done += chunk;
  }
}

}  // namespace kv
