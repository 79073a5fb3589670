// Interfaces of this subsystem that the reaction generator calls.
// placeholder until hadron is built
#include <cmath>
#include <cstdint>

#include "hadron/collision_entry.hpp"
#include "hadron/product_list.hpp"

namespace kv {

// placeholder until hadron is built: the two hadrons leave unchanged in their centre-of-mass
// system, so that every quantity of the pair is conserved.
void collhh(const int32_t& ik1, const double& am1, const double& px1, const double& py1,
            const double& pz1, const int32_t& ik2, const double& am2, const double& px2,
            const double& py2, const double& pz2, const double&, const double&, const double&) {
  auto& pl = pptcl_block;
  const double e1 = std::sqrt(px1 * px1 + py1 * py1 + pz1 * pz1 + am1 * am1);
  const double e2 = std::sqrt(px2 * px2 + py2 * py2 + pz2 * pz2 + am2 * am2);
  const double e = e1 + e2;
  const double v[3] = {(px1 + px2) / e, (py1 + py2) / e, (pz1 + pz2) / e};
  const double g = 1.0 / std::sqrt(1.0 - v[0] * v[0] - v[1] * v[1] - v[2] * v[2]);
  const double p1[3] = {px1, py1, pz1};
  const double pv = p1[0] * v[0] + p1[1] * v[1] + p1[2] * v[2];
  const double f = g * (g / (g + 1.0) * pv - e1);
  pl.nptcl = 2;
  for (int a = 0; a < 3; ++a) {
    pl.pptcl(a + 1, 1) = p1[a] + f * v[a];
    pl.pptcl(a + 1, 2) = -pl.pptcl(a + 1, 1);
  }
  const double q2 = pl.pptcl(1, 1) * pl.pptcl(1, 1) + pl.pptcl(2, 1) * pl.pptcl(2, 1) +
                    pl.pptcl(3, 1) * pl.pptcl(3, 1);
  pl.pptcl(4, 1) = std::sqrt(q2 + am1 * am1);
  pl.pptcl(5, 1) = am1;
  pl.pptcl(4, 2) = std::sqrt(q2 + am2 * am2);
  pl.pptcl(5, 2) = am2;
  for (int i = 1; i <= 2; ++i) {
    for (int w = 6; w <= 9; ++w) pl.pptcl(w, i) = 0.0;
    pl.iorig(i) = 0;
    pl.idcay(i) = 0;
    plider_block.plider(i) = 1.0;
  }
  pl.ident(1) = ik1;
  pl.ident(2) = ik2;
}

}  // namespace kv
