// The geometry's track state loaded from the words of a particle row.
#pragma once

#include <cmath>

#include "geometry/geometry_blocks.hpp"

namespace kv {

// Sets the position of gdatap from words 1..3 (cm) of a row in the layout of the particle tree
// and its direction cosines from words 4..6 (cos theta, sin phi, cos phi).
template <class Row>
void load_track_state(const Row& row) {
  auto& g = gdatap;
  for (int a = 1; a <= 3; ++a) g.x(a) = row(a);
  const double cth = row(4);
  const double sth = std::sqrt(std::fmax(0.0, 1.0 - cth * cth));
  g.cx(1) = sth * double(row(6));
  g.cx(2) = sth * double(row(5));
  g.cx(3) = cth;
}

}  // namespace kv
