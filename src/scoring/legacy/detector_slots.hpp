// The words of a fixed-column detector's description columns det(., n) and idet(., n), 1-based.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

// Real words: the lower and upper bounds of the three axes (x, y, z of a mesh, r, phi, z of a
// cylinder; the point and the normal of a plane), cm or rad; the bounds of the differential
// axis (MeV, keV/um or rad); the inverse volume of one bin (1/cm3); the threshold (MeV per
// nucleon).
namespace det_slot {
constexpr long low_1 = 1, low_2 = 2, low_3 = 3, high_1 = 4, high_2 = 5, high_3 = 6;
constexpr long diff_low = 7, diff_high = 8, inverse_volume = 9, threshold = 10;
}  // namespace det_slot

// Integer words: the bins of the three axes, the particle kind, the scoring type, Z and A of a
// heavy-ion detector, the medium of LETFLU, the differential bins (negative: logarithmic), the
// differential variable, the first zone, the placeholders and the spatial bins.
namespace idet_slot {
constexpr long bins_1 = 1, bins_2 = 2, bins_3 = 3, particle = 4, type = 5, z = 6, a = 7,
               letflu_medium = 8, diff_bins = 9, diff_variable = 10, first_zone = 11,
               placeholders = 12, spatial_bins = 13;
}  // namespace idet_slot

// The 0-based index of a slot in a column held as a span.
constexpr std::size_t index_of(long slot) { return static_cast<std::size_t>(slot - 1); }

// The particle word of a detector that takes every kind, and the A word of a heavy-ion detector
// that takes every isotope of its Z.
constexpr int32_t any_particle = -1;
constexpr int32_t any_mass_number = -1;

}  // namespace kv
