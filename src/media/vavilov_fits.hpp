// Landau and Vavilov sampling: closed-form inverse distribution functions in single precision.
#pragma once

namespace kv {

// Landau lambda at the probability u (0 < u <= 1).
double laninv(const double& u);
// Vavilov lambda (Landau convention) for 0.01 < kappa <= 10, velocity b = v/c, 0 < u <= 0.99999.
double vavinv(const double& kappa, const double& b, const double& u);

// The fitted routines, one per probability band and kappa interval; vavinv chooses among them.
float v05_0111(const float& kappa, const float& b, const float& u);
float v05_1130(const float& kappa, const float& b, const float& u);
float v05_3010(const float& kappa, const float& b, const float& u);
float v05_1035(const float& kappa, const float& b, const float& u);
float v05_3510(const float& kappa, const float& b, const float& u);
float v0560_0111(const float& kappa, const float& b, const float& u);
float v0560_1130(const float& kappa, const float& b, const float& u);
float v0560_3010(const float& kappa, const float& b, const float& u);
float v0560_1035(const float& kappa, const float& b, const float& u);
float v0560_3510(const float& kappa, const float& b, const float& u);
float v6090_0111(const float& kappa, const float& b, const float& u);
float v6090_1130(const float& kappa, const float& b, const float& u);
float v6090_3010(const float& kappa, const float& b, const float& u);
float v6090_1035(const float& kappa, const float& b, const float& u);
float v6090_3510(const float& kappa, const float& b, const float& u);
float v90995_0411(const float& kappa, const float& b, const float& u);
float v90995_1130(const float& kappa, const float& b, const float& u);
float v90995_3010(const float& kappa, const float& b, const float& u);
float v90995_1035(const float& kappa, const float& b, const float& u);
float v90995_3510(const float& kappa, const float& b, const float& u);
float v9099_0104(const float& kappa, const float& b, const float& u);

// Coefficient tables: 13 Chebyshev coefficients per set, sets p0..pn then q1..qn.
namespace vavilov_data {
constexpr int basis_terms = 13;
constexpr int cubic_coefficients = 7 * basis_terms;    // numerator and denominator of degree 3
constexpr int quartic_coefficients = 9 * basis_terms;  // degree 4
extern const float v05_0111_coef[cubic_coefficients];
extern const float v05_1130_coef[cubic_coefficients];
extern const float v05_3010_coef[cubic_coefficients];
extern const float v05_1035_coef[quartic_coefficients];
extern const float v05_3510_coef[quartic_coefficients];
extern const float v0560_0111_coef[cubic_coefficients];
extern const float v0560_1130_coef[cubic_coefficients];
extern const float v0560_3010_coef[cubic_coefficients];
extern const float v0560_1035_coef[cubic_coefficients];
extern const float v0560_3510_coef[cubic_coefficients];
extern const float v6090_0111_coef[cubic_coefficients];
extern const float v6090_1130_coef[cubic_coefficients];
extern const float v6090_3010_coef[cubic_coefficients];
extern const float v6090_1035_coef[cubic_coefficients];
extern const float v6090_3510_coef[cubic_coefficients];
extern const float v90995_0411_coef[quartic_coefficients];
extern const float v90995_1130_coef[quartic_coefficients];
extern const float v90995_3010_coef[cubic_coefficients];
extern const float v90995_1035_coef[cubic_coefficients];
extern const float v90995_3510_coef[cubic_coefficients];
extern const float v9099_0104_coef[cubic_coefficients];
}  // namespace vavilov_data

}  // namespace kv
