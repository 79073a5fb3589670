// Directions as (cos theta, sin phi, cos phi): turning between frames, Cartesian to polar.
#include "run/directions.hpp"

#include <algorithm>
#include <cmath>

#include "recio/list_directed.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"
#include "run/vector_math.hpp"

namespace kv {

namespace {

// sin and cos of 45 degrees in single precision: the fixed azimuth of a direction along z.
constexpr float azimuth_on_axis = 0.70710677f;

// Direction (ct, sf, cf) of the vector (x, y, z) of modulus mod > 0; along z the azimuth is 45
// degrees.
void direction_of_nonzero(double x, double y, double z, double mod, double& ct, double& sf,
                          double& cf) {
  const double c = z / mod;
  // The test is on ssq because a small but non-zero x or y can still round c to exactly 1 or -1.
  // ps below would then be zero and both azimuth divisions would fail, so such a vector is treated
  // as lying on the axis, its sign taken from c.
  const double ssq = 1.0 - c * c;
  if (ssq <= 0.0) {
    ct = c < 0.0 ? -1.0 : 1.0;
    sf = azimuth_on_axis;
    cf = azimuth_on_axis;
    return;
  }
  // ps is the length of the vector's projection on the x-y plane. For (3, 0, 4), mod is 5, c is
  // 0.8, ssq is 0.36 and ps is 3, which gives sf = 0 and cf = 1.
  const double ps = mod * std::sqrt(ssq);
  ct = c;
  sf = y / ps;
  cf = x / ps;
}

}  // namespace

void subrot(float& ct, float& sf, float& cf, float& ct1, float& sf1, float& cf1, float& ct2,
            float& sf2, float& cf2, float& st2) {
  // All six inputs are copied before any output is written, so a caller may pass the same
  // variables for both. ct and ct1 must lie within [-1, 1], since the square roots below have no
  // clamp.
  const double c = ct, s_f = sf, c_f = cf;
  const double c1 = ct1, s_f1 = sf1, c_f1 = cf1;
  const double st = std::sqrt(1.0 - c * c);
  const double st1 = std::sqrt(1.0 - c1 * c1);
  // With ct = 0, ct1 = 0 and cf1 = 1 this gives c2 = -1: the local x axis of a horizontal
  // direction points straight down, and the on-axis branch answers.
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
  // The three terms are the contributions of the local x, y and z axes to the outer y component
  // (outer x for cf2). Dividing by sin theta leaves the pure sine and cosine of the azimuth.
  sf2 = static_cast<float>((c_f1 * st1 * c * s_f + st1 * s_f1 * c_f + c1 * st * s_f) / s2);
  cf2 = static_cast<float>((c_f1 * st1 * c * c_f - st1 * s_f1 * s_f + c1 * st * c_f) / s2);
}

void decars(float& px, float& py, float& pz, float& p, float& ct, float& sf, float& cf) {
  const double x = px, y = py, z = pz;
  const double mod = std::sqrt(x * x + y * y + z * z);
  if (mod <= 0.0) {
    p = 0.0f;
    // Separate statements fix the order of the draws, polar angle first and azimuth second;
    // swapping them would change the direction a given random sequence yields. A cosine linear in
    // the draw spreads directions evenly over the sphere: r1 = 0.25 gives ct = 0.5.
    const double r1 = grn();
    const double r2 = grn();
    ct = static_cast<float>(1.0 - 2.0 * r1);
    const double phi = static_cast<double>(twopi_single) * r2;
    sf = static_cast<float>(std::sin(phi));
    cf = static_cast<float>(std::cos(phi));
    return;
  }
  p = static_cast<float>(mod);
  double c, s, f;
  direction_of_nonzero(x, y, z, mod, c, s, f);
  ct = static_cast<float>(c);
  sf = static_cast<float>(s);
  cf = static_cast<float>(f);
}

void rotord(const farray<float, 3>& ar, const farray<float, 3>& br, const farray<float, 3>& cr,
            farray<float, 3>& v) {
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = ar(k + 1);
    b[k] = br(k + 1);
  }
  // ar must not be zero, because amod divides both here and in e1. alpha1 is the length of br
  // along ar, and bmal the squared length of what remains across it. For ar = (0, 0, 2) and br =
  // (3, 0, 4), alpha1 is 4, bmal is 25 - 16 = 9 and e2 becomes (1, 0, 0).
  const double amod = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double bmod2 = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  const double alpha1 = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / amod;
  const double bmal = bmod2 - alpha1 * alpha1;
  // Rounding can push bmal slightly below zero for parallel vectors, and a zero br lands here too.
  // The report does not end the call; the axis is chosen further down.
  if (bmal <= 0.0) {
    recio::free_list line;
    line.t("ROTORD: AR,BR,AMOD,BMOD2,ALPHA1,ALPHA1**2,BMAL");
    for (int k = 1; k <= 3; ++k) line.r(ar(k));
    for (int k = 1; k <= 3; ++k) line.r(br(k));
    line.d(amod).d(bmod2).d(alpha1).d(alpha1 * alpha1).d(bmal);
    kv_info(line.str());
  }
  double e1[3], e2[3];
  for (int k = 0; k < 3; ++k) e1[k] = a[k] / amod;
  if (bmal > 0.0) {
    const double sb = std::sqrt(bmal);
    for (int k = 0; k < 3; ++k) e2[k] = (b[k] - alpha1 * e1[k]) / sb;
  } else {
    // br gives no plane: any x axis perpendicular to ar keeps the result a rotation of cr (the
    // callers draw the azimuth at random anyway), where the formula would divide by zero. The
    // axis is built from the coordinate axis least aligned with ar.
    int least = 0;
    // The smallest component of a unit vector has a square of at most 1/3, so norm2 below stays
    // near 2/3 or more and its root can divide. The strict comparison keeps the first axis on a
    // tie: ar along z gives e2 = (1, 0, 0).
    for (int k = 1; k < 3; ++k)
      if (std::fabs(e1[k]) < std::fabs(e1[least])) least = k;
    double norm2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      e2[k] = (k == least ? 1.0 : 0.0) - e1[least] * e1[k];
      norm2 += e2[k] * e2[k];
    }
    const double n = std::sqrt(norm2);
    for (int k = 0; k < 3; ++k) e2[k] /= n;
  }
  // e3 = e1 x e2, in this order, makes e2, e3, e1 right-handed; reversing it would mirror the
  // result.
  const double e3[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
  // cr is read in full before v is written, so both may be the same array.
  const double c1 = cr(1), c2 = cr(2), c3 = cr(3);
  for (int k = 0; k < 3; ++k) v(k + 1) = static_cast<float>(c1 * e2[k] + c2 * e3[k] + c3 * e1[k]);
}

void direction_of_vector(double px, double py, double pz, double& ct, double& sf, double& cf) {
  const double mod = std::sqrt(px * px + py * py + pz * pz);
  // Written as a negation so that a NaN modulus also takes the random direction; mod <= 0.0 would
  // let it through.
  if (!(mod > 0.0)) {
    float x = 0.0f, y = 0.0f, z = 0.0f, m, c, s, f;
    decars(x, y, z, m, c, s, f);
    ct = c, sf = s, cf = f;
    return;
  }
  direction_of_nonzero(px, py, pz, mod, ct, sf, cf);
}

void turn_direction(double& ct, double& sf, double& cf, const double* defl) {
  double dir[3] = {ct, sf, cf};
  // A result along z gets the azimuth (0, 1) set in _rotate_direction, not the 45 degrees that
  // direction_of_vector gives.
  _rotate_direction_inplace(dir, defl);
  ct = dir[0];
  sf = dir[1];
  cf = dir[2];
}

// The point (a, b) lies in the upper half disc at an angle between 0 and pi, and the double-angle
// formulas spread that over the full circle. Points beyond the unit circle are rejected because
// they would favour some angles, and r == 0 because r divides. For a = 0.6 and b = 0.8, r is 1,
// cosphi is -0.28 and sinphi is 0.96.
void unifi(float& sinphi, float& cosphi) {
  float a, b, r;
  do {
    a = 2.0f * grn() - 1.0f;
    b = grn();
    r = a * a + b * b;
  } while (r > 1.0f || r == 0.0f);
  cosphi = (a * a - b * b) / r;
  sinphi = 2.0f * a * b / r;
}

void vector_along(double p, double ct, double sf, double cf, double (&v)[3]) {
  const double st = std::sqrt(std::fmax(0.0, 1.0 - ct * ct));
  v[0] = p * st * cf;
  v[1] = p * st * sf;
  v[2] = p * ct;
}

void rotr(const double& ct, const double& st, const double& cf, const double& sf,
          const farray<double, 3>& x, farray<double, 3>& y, const int32_t& idir) {
  const double x1 = x(1), x2 = x(2), x3 = x(3);
  // With idir 0 the local axis (0, 0, 1) goes to (cf st, sf st, ct); the other branch brings that
  // vector back to (0, 0, 1).
  if (idir == 0) {
    y(1) = cf * ct * x1 - sf * x2 + cf * st * x3;
    y(2) = sf * ct * x1 + cf * x2 + sf * st * x3;
    y(3) = -st * x1 + ct * x3;
  } else {
    y(1) = cf * ct * x1 + sf * ct * x2 - st * x3;
    y(2) = -sf * x1 + cf * x2;
    y(3) = cf * st * x1 + sf * st * x2 + ct * x3;
  }
}

// Double-precision direction maths of the straggling, the step scoring and the beam model.

void decarsdp(const kv_vect3& v, double& r, double& cth, double& sph, double& cph) {
  const double vx = v.x, vy = v.y, vz = v.z;
  r = std::sqrt(vx * vx + vy * vy + vz * vz);
  // Unlike decars, this draws no random numbers for a zero vector, so the random sequence is left
  // untouched.
  if (r <= 0.0) {
    r = 0.0;
    cth = 0.0;
    sph = 0.0;
    cph = 1.0;
    return;
  }
  cth = vz / r;
  // Catches vectors so close to z that the cosine rounds to 1: (1e-9, 0, -5) gives cth = -1 with
  // azimuth (0, 1), where rperp would be zero.
  if (1.0 - cth * cth <= 0.0) {
    cth = std::copysign(1.0, vz);
    sph = 0.0;
    cph = 1.0;
    return;
  }
  const double rperp = r * std::sqrt(1.0 - cth * cth);
  sph = vy / rperp;
  cph = vx / rperp;
}

void subrotdp(const double& cth0, const double& sph0, const double& cph0, const double& cthr,
              const double& sphr, const double& cphr, double& cth, double& sph, double& cph,
              double& sth) {
  const double sth0 = polar_sine(cth0);
  rotate_with_sine(cth0, sth0, sph0, cph0, cthr, sphr, cphr, cth, sph, cph, sth);
}

void _rotate_direction(const double* dir, const double* defl, double* out) {
  const double a = dir[0], sp = dir[1], cp = dir[2];
  const double d = defl[0];
  const double st = polar_sine(a), sd = polar_sine(d);
  // h and g are the sideways components of the deflection along the local x and y axes of dir.
  // Everything is read from dir and defl before out is written, which is what lets the in-place
  // form pass dir as out.
  const double h = defl[2] * sd, g = defl[1] * sd;
  const double ct = a * d - h * st;
  const double m = 1.0 - ct * ct;
  // ct can round to 1 or beyond, leaving no sine to divide by. The negated test also takes a NaN,
  // which comes out as +z.
  if (!(m > 0.0)) {
    out[0] = ct < 0.0 ? -1.0 : 1.0;
    out[1] = 0.0;
    out[2] = 1.0;
    return;
  }
  const double r = std::sqrt(m);
  // For dir = (1, 0, 1), the +z axis, st is 0 and the deflection returns unchanged: (0.8, 0.6,
  // 0.8) gives h = 0.48, g = 0.36, r = 0.6 and again (0.8, 0.6, 0.8).
  const double new_sp = (h * a * sp + g * cp + sp * d * st) / r;
  const double new_cp = (h * a * cp - g * sp + cp * d * st) / r;
  out[0] = ct;
  out[1] = new_sp;
  out[2] = new_cp;
}

void _rotate_direction_inplace(double* dir, const double* defl) {
  _rotate_direction(dir, defl, dir);
}

void _rotate_direction_by_vect(double a, double b, double c, double d, double e, double g,
                               double& x, double& y, double& z) {
  double rel[3] = {a, b, c};
  const double ref[3] = {d, e, g};
  if (kv_vect_len2(rel) > 0.0)
    kv_vect_norm(rel);
  else
    rel[0] = 0.0, rel[1] = 0.0, rel[2] = 1.0;  // the zero vector counts as +z
  double rel_angles[3], angles[3], len;
  _vect_to_angles(rel, rel_angles, len);
  _vect_to_angles(ref, angles, len);
  // The reference is the direction being turned and rel the deflection; the two are not
  // interchangeable. The lengths left in len are not used.
  _rotate_direction_inplace(angles, rel_angles);
  double dir[3];
  _angles_to_dir(angles, dir);
  x = dir[0];
  y = dir[1];
  z = dir[2];
}

// A positive angle turns +z towards -x: (0, 0, 1) at 90 degrees becomes (-1, 0, 0), the opposite
// sense to theta in rotr with idir 0.
void roty(const double& angle, double& x, double& /*y*/, double& z) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double x0 = x, z0 = z;
  x = x0 * c - z0 * s;
  z = x0 * s + z0 * c;
}

void rotz(const double& angle, double& x, double& y, double& /*z*/) {
  const double c = std::cos(angle), s = std::sin(angle);
  // The old x is still needed for y after x is overwritten. A positive angle turns +x towards -y.
  const double x0 = x, y0 = y;
  x = x0 * c + y0 * s;
  y = y0 * c - x0 * s;
}

void _rotate_y_c(double* v, double angle) { roty(angle, v[0], v[1], v[2]); }

void _rotate_z_c(double* v, double angle) { rotz(angle, v[0], v[1], v[2]); }

}  // namespace kv
