// Unformatted record files of the fixed-column detectors and the SPC spectrum files.
#pragma once

#include <cstdint>
#include <span>

namespace kv {

// Writes every fixed-column detector after `primaries` histories.
void savedet(const int32_t& primaries);
// Writes one sequential unformatted detector file.
void saveres(std::span<const double> det_column, std::span<const int32_t> idet_column,
             std::span<const double> data, std::span<const char> filename, const int32_t& primaries,
             std::span<const char> geotyp);
// Writes the SPC file of the group whose entry is detector n, whose data start at bin element
// offset (from 1); both end past the group.
void savespc(int32_t& n, int64_t& offset, const int32_t& primaries);
// The centre (cm) of the depth bin of the first maximum of a depth curve.
double getpeak(std::span<const double> det_column, std::span<const int32_t> idet_column,
               std::span<const double> curve);
// The mass number written for charge z: that of its most abundant isotope.
int32_t iz2a(const int32_t& z);

}  // namespace kv
