// CT tissue classes: Hounsfield intervals, densities and elemental mass percentages.
#include "media/media_tables.hpp"

namespace kv {

namespace {

// The order is tied to the class rows: element i has its mass percent in column i + 2, because the
// two Hounsfield bounds come first. Calcium, the twelfth entry, is therefore in column 14.
// Reordering one list without the other assigns percentages to the wrong elements.
constexpr int16_t element_z[num_ct_elements] = {1, 6, 7, 8, 11, 12, 15, 16, 17, 18, 19, 20};

// Density of each class, g/cm3.
constexpr float density[num_ct_classes] = {
    0.0012f, 0.4691f, 0.93f,   0.9573f, 0.9845f, 1.0113f, 1.03f,   1.0609f,
    1.0762f, 1.1117f, 1.165f,  1.2242f, 1.2834f, 1.3426f, 1.4018f, 1.461f,
    1.5202f, 1.5794f, 1.6386f, 1.6978f, 1.757f,  1.8162f, 1.8754f, 1.9346f,
};

// Per class: lower and upper Hounsfield bound, then the mass percent of H, C, N, O, Na, Mg,
// P, S, Cl, Ar, K, Ca.
constexpr float classes[num_ct_classes][14] = {
    {-1000.0f, -950.0f, 0.0f, 0.0f, 75.5f, 23.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.3f, 0.0f,
     0.0f},  // 1
    {-950.0f, -120.0f, 10.3f, 10.5f, 3.1f, 74.9f, 0.2f, 0.0f, 0.2f, 0.3f, 0.3f, 0.0f, 0.2f,
     0.0f},  // 2
    {-120.0f, -83.0f, 11.6f, 68.1f, 0.3f, 19.8f, 0.1f, 0.0f, 0.0f, 0.1f, 0.1f, 0.0f, 0.0f,
     0.0f},  // 3
    {-82.0f, -53.0f, 11.3f, 56.7f, 0.9f, 30.8f, 0.1f, 0.0f, 0.0f, 0.1f, 0.1f, 0.0f, 0.0f,
     0.0f},  // 4
    {-52.0f, -23.0f, 11.0f, 45.8f, 1.5f, 41.1f, 0.1f, 0.0f, 0.1f, 0.2f, 0.2f, 0.0f, 0.0f,
     0.0f},                                                                                     // 5
    {-22.0f, 7.0f, 10.8f, 35.6f, 2.2f, 50.9f, 0.0f, 0.0f, 0.1f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f},  // 6
    {8.0f, 18.0f, 10.6f, 28.4f, 2.6f, 57.8f, 0.0f, 0.0f, 0.1f, 0.2f, 0.2f, 0.0f, 0.1f, 0.0f},   // 7
    {19.0f, 80.0f, 10.3f, 13.4f, 3.0f, 72.3f, 0.2f, 0.0f, 0.2f, 0.2f, 0.2f, 0.0f, 0.2f, 0.0f},  // 8
    {80.0f, 120.0f, 9.4f, 20.7f, 6.2f, 62.2f, 0.6f, 0.0f, 0.0f, 0.6f, 0.3f, 0.0f, 0.0f, 0.0f},  // 9
    {120.0f, 200.0f, 9.5f, 45.5f, 2.5f, 35.5f, 0.1f, 0.0f, 2.1f, 0.1f, 0.1f, 0.0f, 0.1f,
     4.5f},  // 10
    {200.0f, 300.0f, 8.9f, 42.3f, 2.7f, 36.3f, 0.1f, 0.0f, 3.0f, 0.1f, 0.1f, 0.0f, 0.1f,
     6.4f},  // 11
    {300.0f, 400.0f, 8.2f, 39.1f, 2.9f, 37.2f, 0.1f, 0.0f, 3.9f, 0.1f, 0.1f, 0.0f, 0.1f,
     8.3f},  // 12
    {400.0f, 500.0f, 7.6f, 36.1f, 3.0f, 38.0f, 0.1f, 0.1f, 4.7f, 0.2f, 0.1f, 0.0f, 0.0f,
     10.1f},  // 13
    {500.0f, 600.0f, 7.1f, 33.5f, 3.2f, 38.7f, 0.1f, 0.1f, 5.4f, 0.2f, 0.0f, 0.0f, 0.0f,
     11.7f},  // 14
    {600.0f, 700.0f, 6.6f, 31.0f, 3.3f, 39.4f, 0.1f, 0.1f, 6.1f, 0.2f, 0.0f, 0.0f, 0.0f,
     13.2f},  // 15
    {700.0f, 800.0f, 6.1f, 28.7f, 3.5f, 40.0f, 0.1f, 0.1f, 6.7f, 0.2f, 0.0f, 0.0f, 0.0f,
     14.6f},  // 16
    {800.0f, 900.0f, 5.6f, 26.5f, 3.6f, 40.5f, 0.1f, 0.2f, 7.3f, 0.3f, 0.0f, 0.0f, 0.0f,
     15.9f},  // 17
    {900.0f, 1000.0f, 5.2f, 24.6f, 3.7f, 41.1f, 0.1f, 0.2f, 7.8f, 0.3f, 0.0f, 0.0f, 0.0f,
     17.0f},  // 18
    {1000.0f, 1100.0f, 4.9f, 22.7f, 3.8f, 41.6f, 0.1f, 0.2f, 8.3f, 0.3f, 0.0f, 0.0f, 0.0f,
     18.1f},  // 19
    {1100.0f, 1200.0f, 4.5f, 21.0f, 3.9f, 42.0f, 0.1f, 0.2f, 8.8f, 0.3f, 0.0f, 0.0f, 0.0f,
     19.2f},  // 20
    {1200.0f, 1300.0f, 4.2f, 19.4f, 4.0f, 42.5f, 0.1f, 0.2f, 9.2f, 0.3f, 0.0f, 0.0f, 0.0f,
     20.1f},  // 21
    {1300.0f, 1400.0f, 3.9f, 17.9f, 4.1f, 42.9f, 0.1f, 0.2f, 9.6f, 0.3f, 0.0f, 0.0f, 0.0f,
     21.0f},  // 22
    {1400.0f, 1500.0f, 3.6f, 16.5f, 4.2f, 43.2f, 0.1f, 0.2f, 10.0f, 0.3f, 0.0f, 0.0f, 0.0f,
     21.9f},  // 23
    {1500.0f, 1600.0f, 3.4f, 15.5f, 4.2f, 43.5f, 0.1f, 0.2f, 10.3f, 0.3f, 0.0f, 0.0f, 0.0f,
     22.5f},  // 24
};

// Copies the zero-based constants into the one-based table. The column count of 14 is the two
// bounds plus the twelve elements, and has to change together with the row width of the constants
// and the inner loop limit.
ct_tissue_table make_table() {
  ct_tissue_table t;
  t.ncol = 14;
  t.nclass = num_ct_classes;
  for (long i = 1; i <= num_ct_elements; ++i) t.elements(i) = element_z[i - 1];
  // The indices swap places: column first, class second. So classes(6, 2) takes classes[1][5] =
  // 74.9, the oxygen percentage of the class from -950 to -120. Percentages are copied as they
  // stand, not turned into fractions. Some neighbouring classes share a bound, such as 80 for
  // classes 8 and 9, while classes 3 to 8 are one unit apart, so a value like 7.5 lies in no
  // interval.
  for (long c = 1; c <= num_ct_classes; ++c)
    for (long i = 1; i <= 14; ++i) t.classes(i, c) = classes[c - 1][i - 1];
  return t;
}

// Densities are kept apart from the table and matched to it by class number alone: entry 8,
// 1.0609, belongs to the class from 19 to 80. A class inserted in one list needs its partner at
// the same place in the other.
farray<float, num_ct_classes> make_densities() {
  farray<float, num_ct_classes> d;
  for (long c = 1; c <= num_ct_classes; ++c) d(c) = density[c - 1];
  return d;
}

}  // namespace

// Both objects are constant after their initialisation. The language fixes no order against
// dynamically initialised globals of other source files, so the initialiser of such a global must
// not read them.
const ct_tissue_table ct_sch01 = make_table();
const farray<float, num_ct_classes> ct_sch01r = make_densities();

}  // namespace kv
