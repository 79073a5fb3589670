// The energy-grid node found from the grid's segments is the node a bisection finds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/range_tables.hpp"
#include "media/table_lookups.hpp"

namespace {

TEST(GridLookup, ComputedNodeIsTheBisectionNode) {
  const auto& tr = kv::ranmac.tr;
  const int32_t n = static_cast<int32_t>(kv::grid_nodes);
  std::vector<double> xs = {-1.0, 0.0, 1e-9, 2001.0, 5000.0};
  for (int32_t j = 1; j <= n; ++j) {
    xs.push_back(tr(j));
    xs.push_back(std::nextafter(tr(j), 0.0));
    xs.push_back(std::nextafter(tr(j), 1e9));
    if (j < n) xs.push_back(0.5 * (tr(j) + tr(j + 1)));
  }
  for (double x : xs) {
    int32_t klo, khi;
    kv::searchdp(x, &tr(1), n, klo, khi);
    const int32_t expect = x <= tr(2) ? 1 : (x > tr(n) ? n - 1 : klo);
    EXPECT_EQ(kv::tr_node_below(x), expect) << x;
  }
}

// On the grid as abscissae the search-free interpolation gives fquint's value bit for bit.
TEST(GridLookup, InterpolationOnTheGridMatchesFquint) {
  const auto& tr = kv::ranmac.tr;
  const int32_t n = static_cast<int32_t>(kv::grid_nodes);
  double y[kv::grid_nodes];
  for (int32_t j = 1; j <= n; ++j) y[j - 1] = std::sqrt(tr(j)) + 0.01 * tr(j);
  for (double x : {0.0, 0.003, 0.1, 0.1125, 7.33, 150.0, 151.7, 1999.0, 2000.0, 2500.0})
    EXPECT_EQ(kv::fquint_tr(x, y), kv::fquint(x, &tr(1), y, n)) << x;
}

}  // namespace
