// Low-energy string fragmentation and two-hadron cluster decay into rows of pr_block.
#pragma once

#include <cstdint>

namespace kv {

// strile: breaks the string of end flavours f1 (+z), f2 (-z) and mass w (GeV) at rest; on
// failure npr is restored and ierrcol = 1.
void strile(const int32_t& f1, const int32_t& f2, const int32_t& ispin, const double& w);
// clusle: decays a cluster of mass w into two hadrons (rows npr+1, npr+2); ierrcol = 1 fails.
void clusle(const int32_t& f1, const int32_t& f2, const int32_t& ispin, const double& w);
// wmx: the mass above which a string keeps breaking: c2 with a diquark spin word, else c1.
double wmx(const int32_t& ispin, const int32_t& f1, const int32_t& f2, const double& c1,
           const double& c2);
// zdist: light-cone fraction in [zmin, zmax] for end flavour fe and new parton fn; a negative
// value when no proposal was accepted within the proposal cap.
double zdist(const int32_t& fe, const int32_t& fn, const double& zmin, const double& zmax,
             const int32_t& ipop);
// ptdget: a transverse momentum of mean b at a uniform azimuth.
void ptdget(double& px, double& py, const double& b);
// flavd: the two quarks of diquark d.
void flavd(const int32_t& d, int32_t& q1, int32_t& q2);

}  // namespace kv
