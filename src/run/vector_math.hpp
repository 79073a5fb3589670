// Vector maths of the run-control, beam and keyword-scoring layer: 3-vectors, direction angles,
// 4 x 4 transforms, linear interpolation in tables and bisection searches (rotations of
// directions are in run/directions.hpp).
//
// Double precision unless stated. A vector is an array of three doubles; an output may be the
// same array as an input. A transform is 16 doubles in rows: rows 1 to 3 hold a rotation R and
// a fourth column t, row 4 is (0, 0, 0, 1); it maps a point p to R p - t and a direction d to R d.
// Direction angles are the triple (cos theta, sin phi, cos phi) of the polar angle theta against
// +z and the azimuth phi from +x.
#pragma once

namespace kv {

// 3-vectors.
void kv_vect_add(const double* a, const double* b, double* c);             // c = a + b
void kv_vect_axpy(const double* a, const double* b, double* c, double s);  // c = a + s b
void kv_vect_sub(const double* a, const double* b, double* c);             // c = a - b
void kv_vect_copy(const double* a, double* c);                             // c = a
void kv_vect_neg(const double* a, double* c);                              // c = -a
double kv_vect_len2(const double* a);                                      // a . a
double kv_vect_dot(const double* a, const double* b);                      // a . b
void kv_vect_cross(const double* a, const double* b, double* c);           // c = a x b
// a := a / |a|; a zero vector ends the run (status 70).
void kv_vect_norm(double* a);
// c = a / |a|; a zero vector ends the run (status 70).
void kv_vect_norm2(const double* a, double* c);
// a . (b / |b|).
double kv_vect_dot_unit(const double* a, const double* b);
// c (four words) = b / (a . b) with c[3] = 1 and result 1; when a . b is 0, c = b, c[3] = 0, 0.
int kv_vect_scale_by_dot(const double* a, const double* b, double* c);
// Each component with "%.3f\n" on standard output.
void kv_vect_print(const double* a);

// A 3-vector record.
struct kv_vect3 {
  double x, y, z;
};

// Directions. Results: 0 zero vector (angles (0, 0, 1)), 1 along the z axis, 2 otherwise.
int _vect_to_angles(const double* v, double* angles, double& len);
int _vect_to_angles_v(const kv_vect3& v, double* angles);
// (sin theta cos phi, sin theta sin phi, cos theta).
void _angles_to_dir(const double* angles, double* dir);
// For a unit vector: cos theta = z, phi = atan2(y, x); the zero vector leaves angles unchanged.
void _dir_to_angles(const double* v, double* angles);
// theta = acos(z / |v|) and phi = atan2(y, x) in radians, result 1; the zero vector gives 0, 0, 0.
int _angles_of_vector(const double* v, double& theta, double& phi);

// Transforms.
// Beam frame from a position and a direction d: e1 = d x z and e2 = d x e1 (e1 = x, e2 = y when
// d is along z), normalised; rows (e1.x, e2.x, d.x, p.e1), (e1.y, e2.y, d.y, p.e2),
// (e1.z, e2.z, d.z, p.d), (0, 0, 0, 1).
void kv_mat4_from_pos_dir(const double* p, const double* dir, double* m);
// out = R point - t.
void kv_mat4_apply_point(const double* point, double* out, const double* m);
// A ray is a position (3 doubles and a spare word) and a direction (3 doubles and a spare word).
void kv_mat4_apply_ray(const double* ray, double* out, const double* m);
// The same with the input as two consecutive triples (position, direction).
void kv_mat4_apply_ray2(const double* pos_dir, double* out, const double* m);
// out = M v for a 4-word v.
void kv_mat4_apply_vec4(const double* v, double* out, const double* m);
// out := adjugate / det, result 1; when det is exactly 0, out keeps the adjugate and result 0.
int kv_mat4_invert(const double* m, double* out);
void kv_mat4_print(const double* m);

// Linear interpolation in a table of n points with ascending xs. Outside the table mode 1 gives
// the end value, mode 0 gives 0, mode 255 ends the run (status 70) and any other mode
// extrapolates along the end segment. A one-point table gives its value everywhere (except 0
// for mode 0 outside it); an empty table ends the run.
double kv_interpolate(const double* xs, const double* ys, int n, int mode, double x);
float kv_interpolatef(const float* xs, const float* ys, int n, int mode, float x);

// Bisection searches in ascending tables.
// The index i (0 <= i <= n - 2) of the segment (v[i], v[i+1]) holding x: 0 below the table,
// n - 2 above it, -1 for a one-point table.
int kv_bsearch(const double* v, int n, double x);
int kv_bsearchf(const float* v, int n, float x);
// 0 when x <= v[0], else the smallest j with v[j] >= x, n - 1 when x > v[n-1].
int kv_bsearch_lower(const double* v, int n, double x);
// 1-based search of a rising or falling table v[0..n-1] (the v(1..n) of the caller): the jl
// with x between v(jl) and v(jl+1); 1 when x = v(1), n - 1 when x = v(n); 0 for an empty table.
int kv_locate(const double* v, int n, double x);

}  // namespace kv
