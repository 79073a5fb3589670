/*
 * Moves momenta and space-time points between the frame of a colliding pair and its centre-of-mass
 * frame. kinem yields the velocity v, and the other boosts take such a v with a direction flag:
 * idir 0 goes into the frame moving with v, any other value goes back. The three momentum boosts
 * share one rule, boost_momentum. Rows are changed in place, and a range with n1 greater than n2
 * changes nothing.
 */
#include "hadron/collision_kinematics.hpp"

#include <cmath>

#include "hadron/product_list.hpp"

namespace kv {

namespace {

double gamma_of(const vec3& v) { return 1.0 / std::sqrt(std::fabs(1.0 - sp(v, v))); }

// Momentum rule: p' = p + a V with a = gamma (gamma (V.p)/(gamma + 1) - k E).
void boost_momentum(const vec3& v, double gamma, double k, double e, double* p) {
  const double vp = v(1) * p[0] + v(2) * p[1] + v(3) * p[2];
  const double a = gamma * (gamma * vp / (gamma + 1.0) - k * e);
  for (int i = 0; i < 3; ++i) p[i] += a * v(i + 1);
}

}  // namespace

double sp(const vec3& a, const vec3& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

void kinem(const double& p1x, const double& p1y, const double& p1z, const double& am1,
           const double& p2x, const double& p2y, const double& p2z, const double& am2, vec3& v,
           double& s, vec3& q1) {
  q1(1) = p1x;
  q1(2) = p1y;
  q1(3) = p1z;
  const double e1 = std::sqrt(p1x * p1x + p1y * p1y + p1z * p1z + am1 * am1);
  const double e2 = std::sqrt(p2x * p2x + p2y * p2y + p2z * p2z + am2 * am2);
  // Same as (e1 + e2) squared minus the squared total momentum, expanded as am1^2 + am2^2 + 2 (e1
  // e2 - p1.p2).
  s = 2.0 * e1 * e2 + am1 * am1 + am2 * am2 - 2.0 * (p1x * p2x + p1y * p2y + p1z * p2z);
  v(1) = (p1x + p2x) / (e1 + e2);
  v(2) = (p1y + p2y) / (e1 + e2);
  v(3) = (p1z + p2z) / (e1 + e2);
  double p[3] = {q1(1), q1(2), q1(3)};
  boost_momentum(v, gamma_of(v), 1.0, e1, p);
  for (int i = 0; i < 3; ++i) q1(i + 1) = p[i];
}

void lortr(const vec3& v, const int32_t& n1, const int32_t& n2, const int32_t& idir) {
  const double gamma = gamma_of(v);
  const double k = idir == 0 ? 1.0 : -1.0;
  auto& pp = pptcl_block.pptcl;
  for (int32_t i = n1; i <= n2; ++i) {
    double p[3] = {pp(1, i), pp(2, i), pp(3, i)};
    boost_momentum(v, gamma, k, pp(4, i), p);
    for (int j = 0; j < 3; ++j) pp(j + 1, i) = p[j];
    // The boost above needs the old energy, so it is replaced last, from the mass in row 5, which
    // puts the row on its mass shell.
    pp(4, i) = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + pp(5, i) * pp(5, i));
  }
}

void lorco(const vec3& v, const int32_t& n1, const int32_t& n2, const int32_t& idir) {
  const double gamma = gamma_of(v);
  const double k = idir == 0 ? 1.0 : -1.0;
  auto& pp = pptcl_block.pptcl;
  for (int32_t i = n1; i <= n2; ++i) {
    // vx is taken before the loop changes rows 6 to 8, because the new time needs the old
    // position.
    const double vx = v(1) * pp(6, i) + v(2) * pp(7, i) + v(3) * pp(8, i);
    const double t = pp(9, i);
    const double c = gamma * vx / (gamma + 1.0) - k * t;
    for (int j = 1; j <= 3; ++j) pp(5 + j, i) += gamma * c * v(j);
    pp(9, i) = gamma * (t - k * vx);
  }
}

void lorlc(const vec3& v, vec3& p, const double& e, const int32_t& idir) {
  double q[3] = {p(1), p(2), p(3)};
  boost_momentum(v, gamma_of(v), idir == 0 ? 1.0 : -1.0, e, q);
  for (int i = 0; i < 3; ++i) p(i + 1) = q[i];
}

// From E = t + am, p^2 = E^2 - am^2 = t (t + 2 am); t = 2 and am = 3 give 4.
double app(const double& t, const double& am) { return std::sqrt(t * (t + 2.0 * am)); }

}  // namespace kv
