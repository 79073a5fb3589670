/*
 * Turns a probability u into a Landau or Vavilov deviate by evaluating ratios of polynomials in
 * single precision. For Vavilov, vavinv picks a routine from the band of u and the interval of
 * kappa, and the routine passes its own coefficient table, kappa interval and band to the shared
 * rational_fit. The tables are rearranged once into vector lanes and then only read, so evaluation
 * keeps no state between calls. Landau has no kappa or velocity, so laninv needs no tables and
 * holds its coefficients inline.
 */
#include <cmath>

#include "media/vavilov_fits.hpp"

namespace kv {

namespace {

using namespace vavilov_data;

// Names only the change of variable; the limits 0.05, 0.6 and 0.9 on u are applied in vavinv, and
// the two must stay in step.
enum class band { low, lower_middle, upper_middle, high };

// The transformed deviate of each probability band.
float band_variable(band bd, float u) {
  switch (bd) {
    case band::low:
      // The floor of 1e-6 keeps the logarithm finite at u = 0 and caps the deviate at about 13.8.
      return -std::log(u > 0.000001f ? u : 0.000001f);
    case band::lower_middle:
      return u;
    case band::upper_middle:
      return 1.0f - u;
    case band::high:
      break;
  }
  // Stretches the upper tail: u = 0.9 gives 0.1, 0.99 gives 1 and 0.99999 gives 1000. At u = 1 the
  // division is by zero, hence the upper limit on u that callers of vavinv keep.
  return 0.01f / (1.0f - u);
}

// The coefficients of one fitted routine by basis term: for term j, the j-th coefficient of every
// set side by side in groups of eight lanes (lanes past the last set hold 0), so that all sets
// are summed at once.
using lanes8 = float __attribute__((vector_size(32)));
template <int Degree>
struct lane_table {
  // Degree + 1 numerator sets and Degree denominator sets, the denominator's constant term being
  // fixed at 1 and not stored.
  static constexpr int sets = 2 * Degree + 1;
  // Rounded up: degree 3 has 7 sets and fits one group, degree 4 has 9 and needs two, the second
  // with a single lane in use.
  static constexpr int groups = (sets + 7) / 8;
  lanes8 c[basis_terms][groups];
};

// Transposes a table stored set by set into one stored term by term. With degree 4, term 2 of set
// 8 is read from c[106] and lands in lane 0 of group 1. The pointer carries no length, so Degree
// must match the array: 91 floats are read for degree 3 and 117 for degree 4.
template <int Degree>
lane_table<Degree> by_lanes(const float* c) {
  // Value initialization supplies the zeros of the unused lanes.
  lane_table<Degree> t{};
  for (int k = 0; k < lane_table<Degree>::sets; ++k)
    for (int j = 0; j < basis_terms; ++j) t.c[j][k / 8][k % 8] = c[basis_terms * k + j];
  return t;
}

// A kappa interval of the fits: its ends and the length (single precision, as the fits give
// it) by which kappa is mapped onto [-1, 1].
struct kappa_interval {
  float lo, hi, length;
};
// This interval and 0.04 to 0.11 serve the high band alone, which splits in two the range the
// other bands cover with 0.01 to 0.11.
constexpr kappa_interval kappa_001_004{0.01f, 0.04f, 0.03f};
constexpr kappa_interval kappa_001_011{0.01f, 0.11f, 0.1f};
constexpr kappa_interval kappa_004_011{0.04f, 0.11f, 0.07f};
constexpr kappa_interval kappa_011_030{0.11f, 0.3f, 0.19000001f};
constexpr kappa_interval kappa_030_100{0.3f, 1.0f, 0.7f};
constexpr kappa_interval kappa_100_350{1.0f, 3.5f, 2.5f};
constexpr kappa_interval kappa_350_1000{3.5f, 10.0f, 6.5f};

// One fitted routine: a rational function of the band's deviate whose coefficients are
// Chebyshev expansions in kappa (mapped from its interval ki) and b (mapped from [0, 1]). Each lane
// forms its set's sum from 0 in the order of the basis terms, a product and an addition rounded
// to single precision per term: the sums of a term-by-term loop, to the bit.
template <int Degree>
float rational_fit(const lane_table<Degree>& c, const kappa_interval& ki, band bd, float kappa,
                   float b, float u) {
  // Equals (2 kappa - lo - hi) / length, so on the interval 1 to 3.5 kappa = 1 gives -1, 2.25
  // gives 0 and 3.5 gives 1. Nothing clamps the result; a kappa outside the interval extrapolates
  // the polynomials.
  const float x = (kappa - ki.lo - (ki.hi - kappa)) / ki.length;
  const float y = b - (1.0f - b);
  // Chebyshev polynomials T2 and T3, from the recurrence T(n+1) = 2x T(n) - T(n-1).
  const float t2x = 2.0f * x * x - 1.0f;
  const float t3x = 2.0f * x * t2x - x;
  const float t2y = 2.0f * y * y - 1.0f;
  const float t3y = 2.0f * y * t2y - y;
  // The order is that of the 13 coefficients within a set; reordering the entries would pair
  // coefficients with the wrong terms.
  const float basis[basis_terms] = {1.0f,  x,       t2x,     t3x,     y,       t2y,      t3y,
                                    x * y, t2x * y, t3x * y, x * t2y, x * t3y, t2x * t2y};
  constexpr int groups = lane_table<Degree>::groups;
  lanes8 sum[groups] = {};
  // Fusing the product and the addition into one rounding, or changing the order of j, would alter
  // the last bits of the sums.
  for (int j = 0; j < basis_terms; ++j)
    for (int g = 0; g < groups; ++g) sum[g] += basis[j] * c.c[j][g];
  float set[2 * Degree + 1];
  for (int k = 0; k < 2 * Degree + 1; ++k) set[k] = sum[k / 8][k % 8];
  const float t = band_variable(bd, u);
  // Horner's scheme from the highest power down, over sets 0 to Degree.
  float p = set[Degree];
  for (int k = Degree - 1; k >= 0; --k) p = set[k] + t * p;
  // For degree 3 this takes sets 6, 5 and 4 as the coefficients of t cubed, t squared and t; the
  // line after the loop adds the implicit constant 1.
  float q = set[2 * Degree];
  for (int k = 2 * Degree - 1; k > Degree; --k) q = set[k] + t * q;
  q = 1.0f + t * q;
  return p / q;
}

// Built during static initialization, possibly at run time, so the fits should be called only once
// that is complete. The degree given here must agree with the size of the coefficient array, which
// the compiler does not check.
const lane_table<3> v05_0111_lanes = by_lanes<3>(v05_0111_coef);
const lane_table<3> v05_1130_lanes = by_lanes<3>(v05_1130_coef);
const lane_table<3> v05_3010_lanes = by_lanes<3>(v05_3010_coef);
const lane_table<4> v05_1035_lanes = by_lanes<4>(v05_1035_coef);
const lane_table<4> v05_3510_lanes = by_lanes<4>(v05_3510_coef);
const lane_table<3> v0560_0111_lanes = by_lanes<3>(v0560_0111_coef);
const lane_table<3> v0560_1130_lanes = by_lanes<3>(v0560_1130_coef);
const lane_table<3> v0560_3010_lanes = by_lanes<3>(v0560_3010_coef);
const lane_table<3> v0560_1035_lanes = by_lanes<3>(v0560_1035_coef);
const lane_table<3> v0560_3510_lanes = by_lanes<3>(v0560_3510_coef);
const lane_table<3> v6090_0111_lanes = by_lanes<3>(v6090_0111_coef);
const lane_table<3> v6090_1130_lanes = by_lanes<3>(v6090_1130_coef);
const lane_table<3> v6090_3010_lanes = by_lanes<3>(v6090_3010_coef);
const lane_table<3> v6090_1035_lanes = by_lanes<3>(v6090_1035_coef);
const lane_table<3> v6090_3510_lanes = by_lanes<3>(v6090_3510_coef);
const lane_table<4> v90995_0411_lanes = by_lanes<4>(v90995_0411_coef);
const lane_table<4> v90995_1130_lanes = by_lanes<4>(v90995_1130_coef);
const lane_table<3> v90995_3010_lanes = by_lanes<3>(v90995_3010_coef);
const lane_table<3> v90995_1035_lanes = by_lanes<3>(v90995_1035_coef);
const lane_table<3> v90995_3510_lanes = by_lanes<3>(v90995_3510_coef);
const lane_table<3> v9099_0104_lanes = by_lanes<3>(v9099_0104_coef);

}  // namespace

float v05_0111(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v05_0111_lanes, kappa_001_011, band::low, kappa, b, u);
}

float v05_1130(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v05_1130_lanes, kappa_011_030, band::low, kappa, b, u);
}

float v05_3010(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v05_3010_lanes, kappa_030_100, band::low, kappa, b, u);
}

// The two upper kappa intervals of the low band use degree 4, unlike the three before them.
float v05_1035(const float& kappa, const float& b, const float& u) {
  return rational_fit<4>(v05_1035_lanes, kappa_100_350, band::low, kappa, b, u);
}

float v05_3510(const float& kappa, const float& b, const float& u) {
  return rational_fit<4>(v05_3510_lanes, kappa_350_1000, band::low, kappa, b, u);
}

float v0560_0111(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v0560_0111_lanes, kappa_001_011, band::lower_middle, kappa, b, u);
}

float v0560_1130(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v0560_1130_lanes, kappa_011_030, band::lower_middle, kappa, b, u);
}

float v0560_3010(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v0560_3010_lanes, kappa_030_100, band::lower_middle, kappa, b, u);
}

float v0560_1035(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v0560_1035_lanes, kappa_100_350, band::lower_middle, kappa, b, u);
}

float v0560_3510(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v0560_3510_lanes, kappa_350_1000, band::lower_middle, kappa, b, u);
}

float v6090_0111(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v6090_0111_lanes, kappa_001_011, band::upper_middle, kappa, b, u);
}

float v6090_1130(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v6090_1130_lanes, kappa_011_030, band::upper_middle, kappa, b, u);
}

float v6090_3010(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v6090_3010_lanes, kappa_030_100, band::upper_middle, kappa, b, u);
}

float v6090_1035(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v6090_1035_lanes, kappa_100_350, band::upper_middle, kappa, b, u);
}

float v6090_3510(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v6090_3510_lanes, kappa_350_1000, band::upper_middle, kappa, b, u);
}

// Starts at kappa = 0.04, since the high band has a separate routine below that.
float v90995_0411(const float& kappa, const float& b, const float& u) {
  return rational_fit<4>(v90995_0411_lanes, kappa_004_011, band::high, kappa, b, u);
}

float v90995_1130(const float& kappa, const float& b, const float& u) {
  return rational_fit<4>(v90995_1130_lanes, kappa_011_030, band::high, kappa, b, u);
}

float v90995_3010(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v90995_3010_lanes, kappa_030_100, band::high, kappa, b, u);
}

float v90995_1035(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v90995_1035_lanes, kappa_100_350, band::high, kappa, b, u);
}

float v90995_3510(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v90995_3510_lanes, kappa_350_1000, band::high, kappa, b, u);
}

float v9099_0104(const float& kappa, const float& b, const float& u) {
  return rational_fit<3>(v9099_0104_lanes, kappa_001_004, band::high, kappa, b, u);
}

// Selects by comparison alone and checks no range: kappa below 0.01 or above 10 goes to the
// nearest interval's fit and is extrapolated. For example, kappa = 0.02 with u = 0.3 uses
// v0560_0111, while kappa = 0.02 with u = 0.95 uses v9099_0104.
double vavinv(const double& kappa, const double& b, const double& u) {
  // Narrowing comes first so that the limits below are compared in the same precision as the fits
  // use.
  const float k = static_cast<float>(kappa);
  const float v = static_cast<float>(b);
  const float p = static_cast<float>(u);
  using fit = float (*)(const float&, const float&, const float&);
  // Rows follow the bands of u and columns the kappa intervals, both ascending, as the row and col
  // indices assume.
  static constexpr fit table[4][5] = {
      {v05_0111, v05_1130, v05_3010, v05_1035, v05_3510},
      {v0560_0111, v0560_1130, v0560_3010, v0560_1035, v0560_3510},
      {v6090_0111, v6090_1130, v6090_3010, v6090_1035, v6090_3510},
      {v90995_0411, v90995_1130, v90995_3010, v90995_1035, v90995_3510},
  };
  // A value on a limit belongs to the upper side: u = 0.05 takes row 1, and likewise kappa = 0.11
  // takes column 1.
  const int row = p < 0.05f ? 0 : p < 0.6f ? 1 : p < 0.9f ? 2 : 3;
  const int col = k < 0.11f ? 0 : k < 0.3f ? 1 : k < 1.0f ? 2 : k < 3.5f ? 3 : 4;
  if (row == 3 && col == 0 && k < 0.04f) return v9099_0104(k, v, p);
  return table[row][col](k, v, p);
}

// Splits u into four fitted ranges, each with its own variable, between two constant ends. The
// ends bound the result and keep u = 0 away from the logarithm and u = 1 away from the division.
double laninv(const double& u) {
  const float x = static_cast<float>(u);
  float r;
  if (x < 0.000001f) {
    // Agrees with the next fit at its lower edge, where t is about 13.8 and the ratio about
    // -3.4539.
    r = -3.453907f;
  } else if (x < 0.05f) {
    const float t = -std::log(x);
    r = (9.668272f + t * (-3.4061701f + t * (-3.3332026f + t * -0.12457409f))) /
        (1.0f + t * (4.19762f + t * (0.9428789f + t * 0.019406576f)));
  } else if (x < 0.6f) {
    r = (-2.3862092f + x * (-67.738647f + x * (106.60468f + x * (653.86182f + x * -352.37216f)))) /
        (1.0f + x * (45.478271f + x * (149.12497f + x * (-195.73579f + x * 6.4531136f))));
  } else if (x < 0.95f) {
    const float v = 1.0f - x;
    r = (63753.434f + v * (1363715.9f + v * (2627743.8f + v * (-7004874.0f + v * 674261.13f)))) /
        (1.0f + v * (62951.688f + v * (1126056.3f + v * (1389800.3f + v * -1071679.9f))));
  } else if (x < 0.999f) {
    // Runs from 20 to 1000 over this range. The extra factor w makes the numerator one degree
    // higher than the denominator, so the result grows nearly in proportion to 1 / (1 - u), as the
    // long Landau tail requires.
    const float w = 1.0f / (1.0f - x);
    r = w *
        (1.2733357f +
         w * (0.044594675f + w * (0.0001945776f + w * (0.00006279957f + w * 0.00000019736113f)))) /
        (1.0f + w * (0.048325785f +
                     w * (-0.000039337308f + w * (0.000061448605f + w * 0.00000019726494f))));
  } else {
    // Continues the fit above, which reaches about 1006.5 at w = 1000; larger u adds nothing, so
    // the tail is cut here.
    r = 1006.4895f;
  }
  return r;
}

}  // namespace kv
