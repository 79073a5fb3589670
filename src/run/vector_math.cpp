/*
 * Does the small fixed-size arithmetic that the scoring code calls: 3-vectors, direction angles, 4
 * x 4 transforms, table interpolation and bisection. The functions keep no state between calls, so
 * their order is free; data goes in and out through the caller's arrays, whose sizes are not
 * checked. The point and ray transforms share one rotation routine, the inverse is built from 3 x
 * 3 minors, and the double and float table functions are thin wrappers round common templates. A
 * zero vector to be normalised, an empty interpolation table and, in one mode, an argument outside
 * the table end in kv_error.
 */
#include "run/vector_math.hpp"

#include <algorithm>
#include <cmath>

#include "run/directions.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// Rows 1 to 3 of a transform applied to a point (R p - t) or a direction (R d).
void apply_rotation(const double* m, const double* in, double* out, bool subtract_t) {
  // The result is collected in r first, since out may be the same array as in and each row needs
  // all three input words.
  double r[3];
  for (int i = 0; i < 3; ++i) {
    const double* row = m + 4 * i;
    // Rows are four words apart; row[3] is the t term, which applies to positions but not to
    // directions.
    r[i] = row[0] * in[0] + row[1] * in[1] + row[2] * in[2] - (subtract_t ? row[3] : 0.0);
  }
  for (int i = 0; i < 3; ++i) out[i] = r[i];
}

// The determinant of the 3 x 3 minor of m without row r and column c.
double minor3(const double* m, int r, int c) {
  // Gathers the nine remaining elements in row order, so a[0..2] is the first kept row, then
  // expands along that row.
  double a[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j)
      if (j != c) a[k++] = m[4 * i + j];
  }
  return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
         a[2] * (a[3] * a[7] - a[4] * a[6]);
}

// Finds the segment by bisection, or takes an end segment when extrapolating, then evaluates the
// straight line through its two points. The xs must ascend strictly, or the division by x1 - x0
// can be by zero.
template <class T>
T interpolate(const T* xs, const T* ys, int n, int mode, T x) {
  if (n < 1) kv_error(ex::software, "kv_interpolate: empty table.\n");
  int lo;
  if (x < xs[0]) {
    if (mode == 1) return ys[0];
    if (mode == 255) kv_error(ex::software, "kv_interpolate: lower bound exceeded.\n");
    if (mode == 0) return 0;
    // Modes other than 0, 1 and 255 fall through to here and continue the line of the first
    // segment.
    lo = 0;
  } else if (x > xs[n - 1]) {
    if (mode == 1) return ys[n - 1];
    if (mode == 255) kv_error(ex::software, "kv_interpolate: upper bound exceeded.\n");
    if (mode == 0) return 0;
    lo = n - 2;
  } else {
    if (n == 1) return ys[0];
    lo = 0;
    int hi = n - 1;
    int mid = hi / 2;
    // Keeps the answer between lo and hi. With xs = 0, 1, 2, 3 and x = 2, mid 1 moves lo to 1, mid
    // 2 moves hi to 2, and segment 1 is used: a node belongs to the segment that ends at it, which
    // gives exactly the tabulated neighbour pair.
    for (;;) {
      if (lo >= hi)
        kv_error(ex::software, "kv_interpolate: bad binary_search. This should not happen.\n");
      if (x > xs[mid])
        lo = mid;
      else
        hi = mid;
      if (hi - lo <= 1) break;
      mid = (lo + hi) / 2;
    }
  }
  // A one-point table has no segment to extrapolate along.
  if (n == 1) return ys[0];
  const T x0 = xs[lo], x1 = xs[lo + 1], y0 = ys[lo], y1 = ys[lo + 1];
  return (x - x0) * (y1 - y0) / (x1 - x0) + y0;
}

// Bisection that stops once mid is next to the bound on the side of x. For v = 0, 1, 2, 3: x = 5
// goes through mid 1 and 2 and returns 2, x = -1 returns 0, and x = 2 returns 1, the segment below
// the node. With n of 1 or less the loop does not run and the result is -1.
template <class T>
int bsearch_segment(const T* v, int n, T x) {
  int hi = n - 1;
  int lo = 0;
  int mid = hi / 2;
  while (lo < hi) {
    if (x > v[mid]) {
      if (mid == hi || hi - mid == 1) return mid;
      lo = mid;
      mid = (mid + hi) / 2;
    } else {
      if (mid == lo || mid - lo == 1) return lo;
      hi = mid;
      mid = (lo + mid) / 2;
    }
  }
  return -1;
}

}  // namespace

void kv_vect_add(const double* a, const double* b, double* c) {
  for (int i = 0; i < 3; ++i) c[i] = a[i] + b[i];
}
void kv_vect_axpy(const double* a, const double* b, double* c, double s) {
  for (int i = 0; i < 3; ++i) c[i] = a[i] + s * b[i];
}
void kv_vect_sub(const double* a, const double* b, double* c) {
  for (int i = 0; i < 3; ++i) c[i] = a[i] - b[i];
}
void kv_vect_copy(const double* a, double* c) {
  for (int i = 0; i < 3; ++i) c[i] = a[i];
}
void kv_vect_neg(const double* a, double* c) {
  for (int i = 0; i < 3; ++i) c[i] = -a[i];
}
double kv_vect_len2(const double* a) { return a[0] * a[0] + a[1] * a[1] + a[2] * a[2]; }
double kv_vect_dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void kv_vect_cross(const double* a, const double* b, double* c) {
  // All three components are formed before c is written, so c may be a or b.
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  c[0] = x;
  c[1] = y;
  c[2] = z;
}

void kv_vect_norm(double* a) {
  const double q = kv_vect_len2(a);
  // Written as !(q > 0) so that a NaN is refused as well as zero. Components so small that their
  // squares underflow to 0 also count as zero.
  if (!(q > 0.0)) kv_error(ex::software, "kv_vect_norm() division by zero.\n");
  const double l = std::sqrt(q);
  for (int i = 0; i < 3; ++i) a[i] /= l;
}

void kv_vect_norm2(const double* a, double* c) {
  const double q = kv_vect_len2(a);
  if (!(q > 0.0)) kv_error(ex::software, "kv_vect_norm2() division by zero.\n");
  const double l = std::sqrt(q);
  for (int i = 0; i < 3; ++i) c[i] = a[i] / l;
}

// The signed length of a along b: a = (3, 4, 0) and b = (2, 0, 0) give 6 / 2 = 3. The vector b
// must not be zero.
double kv_vect_dot_unit(const double* a, const double* b) {
  return kv_vect_dot(a, b) / std::sqrt(kv_vect_len2(b));
}

// Scales b so that a . c = 1: a = (0, 0, 1) and b = (0, 0, 2) give k = 2 and c = (0, 0, 1, 1). The
// fourth word tells a scaled result from an unscaled one.
int kv_vect_scale_by_dot(const double* a, const double* b, double* c) {
  const double k = kv_vect_dot(a, b);
  if (k != 0.0) {
    for (int i = 0; i < 3; ++i) c[i] = b[i] / k;
    c[3] = 1.0;
    return 1;
  }
  for (int i = 0; i < 3; ++i) c[i] = b[i];
  c[3] = 0.0;
  return 0;
}

void kv_vect_print(const double* a) {
  for (int i = 0; i < 3; ++i) kv_console("%.3f\n", a[i]);
}

int _vect_to_angles(const double* v, double* angles, double& len) {
  len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(len > 0.0)) {
    angles[0] = 0.0;
    angles[1] = 0.0;
    angles[2] = 1.0;
    return 0;
  }
  const double ct = v[2] / len;
  // Near the axis ct * ct can round to 1 although x or y is not zero; such a vector is taken as
  // lying on the axis, which keeps s below from being zero.
  if (!(1.0 - ct * ct > 0.0)) {
    angles[0] = ct < 0.0 ? -1.0 : 1.0;
    angles[1] = 0.0;
    angles[2] = 1.0;
    return 1;
  }
  // s is the length of the projection on the xy plane. For v = (3, 0, 4), len is 5, ct 0.8 and s
  // 3, so the angles are (0.8, 0, 1).
  const double s = len * std::sqrt(1.0 - ct * ct);
  angles[0] = ct;
  angles[1] = v[1] / s;
  angles[2] = v[0] / s;
  return 2;
}

int _vect_to_angles_v(const kv_vect3& v, double* angles) {
  const double a[3] = {v.x, v.y, v.z};
  double len;
  return _vect_to_angles(a, angles, len);
}

void _angles_to_dir(const double* angles, double* dir) {
  const double st = polar_sine(angles[0]);
  const double ct = angles[0], sp = angles[1], cp = angles[2];
  dir[0] = st * cp;
  dir[1] = st * sp;
  dir[2] = ct;
}

// Expects a unit vector, because z is divided by the squared length, not by the length. On the z
// axis atan2(0, 0) is 0, so the azimuth pair becomes (0, 1).
void _dir_to_angles(const double* v, double* angles) {
  const double q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (!(q > 0.0)) return;
  const double phi = std::atan2(v[1], v[0]);
  angles[0] = v[2] / q;
  angles[1] = std::sin(phi);
  angles[2] = std::cos(phi);
}

int _angles_of_vector(const double* v, double& theta, double& phi) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(len > 0.0)) {
    theta = 0.0;
    phi = 0.0;
    return 0;
  }
  theta = std::acos(v[2] / len);
  phi = std::atan2(v[1], v[0]);
  return 1;
}

void kv_mat4_from_pos_dir(const double* p, const double* dir, double* m) {
  double d[3], e1[3], e2[3];
  const double z[3] = {0.0, 0.0, 1.0};
  kv_vect_norm2(dir, d);
  // The cross product is exactly zero only when d has no x or y part. For d = (1, 0, 0) it gives
  // e1 = (0, -1, 0) and then e2 = (0, 0, -1).
  kv_vect_cross(d, z, e1);
  if (e1[0] == 0.0 && e1[1] == 0.0 && e1[2] == 0.0) {
    e1[0] = 1.0, e1[1] = 0.0, e1[2] = 0.0;
    e2[0] = 0.0, e2[1] = 1.0, e2[2] = 0.0;
  } else {
    kv_vect_cross(d, e1, e2);
  }
  kv_vect_norm(e1);
  kv_vect_norm(e2);
  const double t[3] = {kv_vect_dot(p, e1), kv_vect_dot(p, e2), kv_vect_dot(p, d)};
  for (int i = 0; i < 3; ++i) {
    m[4 * i + 0] = e1[i];
    m[4 * i + 1] = e2[i];
    m[4 * i + 2] = d[i];
    m[4 * i + 3] = t[i];
  }
  m[12] = 0.0, m[13] = 0.0, m[14] = 0.0, m[15] = 1.0;
}

void kv_mat4_apply_point(const double* point, double* out, const double* m) {
  apply_rotation(m, point, out, true);
}

// Words 3 and 7 of out, the spare ones, are not written.
void kv_mat4_apply_ray(const double* ray, double* out, const double* m) {
  apply_rotation(m, ray, out, true);
  apply_rotation(m, ray + 4, out + 4, false);
}

void kv_mat4_apply_ray2(const double* pos_dir, double* out, const double* m) {
  // The input direction starts at word 3 but the output direction at word 4, so the input is
  // copied before anything is written.
  const double in[6] = {pos_dir[0], pos_dir[1], pos_dir[2], pos_dir[3], pos_dir[4], pos_dir[5]};
  apply_rotation(m, in, out, true);
  apply_rotation(m, in + 3, out + 4, false);
}

void kv_mat4_apply_vec4(const double* v, double* out, const double* m) {
  double r[4];
  for (int i = 0; i < 4; ++i)
    r[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2] + m[4 * i + 3] * v[3];
  for (int i = 0; i < 4; ++i) out[i] = r[i];
}

int kv_mat4_invert(const double* m, double* out) {
  double adj[16];
  // The cofactor of row i, column j goes to row j, column i. Everything is built in adj, so out
  // may be m.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      adj[4 * j + i] = ((i + j) % 2 == 0 ? 1.0 : -1.0) * minor3(m, i, j);  // transposed cofactor
  double det = 0.0;
  // Expansion along the first row: adj[4 * j] holds the cofactor of m[j]. For diag(2, 2, 2, 1) the
  // determinant is 2 * 4 = 8 and out[0] is 4 / 8 = 0.5.
  for (int j = 0; j < 4; ++j) det += m[j] * adj[4 * j];
  if (det == 0.0) {
    for (int k = 0; k < 16; ++k) out[k] = adj[k];
    return 0;
  }
  for (int k = 0; k < 16; ++k) out[k] = adj[k] / det;
  return 1;
}

void kv_mat4_print(const double* m) {
  kv_console("Transformation matrix:\n    ");
  for (int k = 0; k < 16; ++k) {
    kv_console("% .3f ", m[k]);
    if (k % 4 == 3) kv_console("\n    ");
  }
  kv_console("\n");
}

double kv_interpolate(const double* xs, const double* ys, int n, int mode, double x) {
  return interpolate(xs, ys, n, mode, x);
}

float kv_interpolatef(const float* xs, const float* ys, int n, int mode, float x) {
  return interpolate(xs, ys, n, mode, x);
}

int kv_bsearch(const double* v, int n, double x) { return bsearch_segment(v, n, x); }
int kv_bsearchf(const float* v, int n, float x) { return bsearch_segment(v, n, x); }

int kv_bsearch_lower(const double* v, int n, double x) {
  if (n <= 1 || x <= v[0]) return 0;
  // std::lower_bound would return n here, one past the table.
  if (x > v[n - 1]) return n - 1;
  return static_cast<int>(std::lower_bound(v, v + n, x) - v);
}

// Starts from the bounds 0 and n + 1, which are never read because jm lies strictly between them,
// so x before the first value gives 0 and x past the last gives n.
int kv_locate(const double* v, int n, double x) {
  auto at = [v](int j) { return v[j - 1]; };  // 1-based
  if (n < 1) return 0;                        // an empty table has no end values to read
  if (x == at(1)) return 1;
  if (x == at(n)) return n - 1;
  int jl = 0, ju = n + 1;
  const bool rising = at(n) >= at(1);
  while (ju - jl > 1) {
    const int jm = (ju + jl) / 2;
    // Comparing with rising turns the test round for a falling table: 5, 3, 1 with x = 4 moves ju
    // to 2, then jl to 1. An inner node starts its segment in a rising table and ends it in a
    // falling one.
    if ((x >= at(jm)) == rising)
      jl = jm;
    else
      ju = jm;
  }
  return jl;
}

}  // namespace kv
