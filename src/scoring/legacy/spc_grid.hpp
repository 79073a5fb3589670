// SPC detector groups with their depth grid, and the geometry map of a GEOMAP detector.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kv {

// Fractions of the range at which the SPC depth grid has its boundaries after the first.
inline constexpr int spc_grid_fractions = 79;

// Turns the SPC detector n into its group (entry, depth-dose curve, one fragment fluence per
// charge); r is the depth parameter (cm) of its differential card. n ends at the last detector
// of the group. `where` names the file and line of the card, for messages.
void setupspc(int32_t& n, const double& r, const std::string& where);
// Fills the depth grid of detector m: z0 + r f(i) for the 79 fractions, 80 boundaries.
void tripgrid(std::span<double> zgrid_column, std::span<double> det_column,
              std::span<int32_t> idet_column, const double& r);
// Range (cm) of stopping-table row `row` at energy e (MeV per nucleon) in the first medium,
// by three-point interpolation in the range table.
double rion(const int32_t& row, const double& e);
// Computes the map of GEOMAP detector n and writes it as an unformatted detector file.
void geomap(std::span<double> det_column, std::span<int32_t> idet_column,
            std::span<const char> dettyp, std::span<const char> detfile,
            std::span<const char> geotyp);

}  // namespace kv
