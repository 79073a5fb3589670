// Directions as (cos theta, sin phi, cos phi): turning between frames, Cartesian to polar.
#include <cmath>

#include "run/constants.hpp"
#include "run/random.hpp"
#include "transport/reaction_services.hpp"

namespace kv {

namespace {

// sin and cos of 45 degrees in single precision: the fixed azimuth of a direction along z.
constexpr float azimuth_on_axis = 0.70710677f;

}  // namespace

void subrot(float& ct, float& sf, float& cf, float& ct1, float& sf1, float& cf1, float& ct2,
            float& sf2, float& cf2, float& st2) {
  const double c = ct, s_f = sf, c_f = cf;
  const double c1 = ct1, s_f1 = sf1, c_f1 = cf1;
  const double st = std::sqrt(1.0 - c * c);
  const double st1 = std::sqrt(1.0 - c1 * c1);
  const double c2 = c * c1 - c_f1 * st1 * st;
  const double s2sq = 1.0 - c2 * c2;
  if (s2sq <= 0.0) {
    ct2 = c2 < 0.0 ? -1.0f : 1.0f;
    sf2 = azimuth_on_axis;
    cf2 = azimuth_on_axis;
    st2 = 0.0f;
    return;
  }
  const double s2 = std::sqrt(s2sq);
  ct2 = static_cast<float>(c2);
  st2 = static_cast<float>(s2);
  sf2 = static_cast<float>((c_f1 * st1 * c * s_f + st1 * s_f1 * c_f + c1 * st * s_f) / s2);
  cf2 = static_cast<float>((c_f1 * st1 * c * c_f - st1 * s_f1 * s_f + c1 * st * c_f) / s2);
}

void decars(float& px, float& py, float& pz, float& p, float& ct, float& sf, float& cf) {
  const double x = px, y = py, z = pz;
  const double mod = std::sqrt(x * x + y * y + z * z);
  if (mod <= 0.0) {
    p = 0.0f;
    const double r1 = grn();
    const double r2 = grn();
    ct = static_cast<float>(1.0 - 2.0 * r1);
    const double phi = static_cast<double>(twopi_single) * r2;
    sf = static_cast<float>(std::sin(phi));
    cf = static_cast<float>(std::cos(phi));
    return;
  }
  p = static_cast<float>(mod);
  const double c = z / mod;
  const double ssq = 1.0 - c * c;
  if (ssq <= 0.0) {
    ct = c < 0.0 ? -1.0f : 1.0f;
    sf = azimuth_on_axis;
    cf = azimuth_on_axis;
    return;
  }
  ct = static_cast<float>(c);
  const double ps = mod * std::sqrt(ssq);
  sf = static_cast<float>(y / ps);
  cf = static_cast<float>(x / ps);
}

}  // namespace kv
