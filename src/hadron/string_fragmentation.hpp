// String fragmentation and cluster decay of the string model into rows of the product list.
#pragma once

#include <cstdint>

namespace kv {

// string: fragments a string of end flavours ifl1 (along +z) and ifl2 (along -z) and mass
// amstr (GeV) at rest into rank-ordered hadrons appended to pptcl_block; ierrcol 1 on failure.
void string(const int32_t& ifl1, const int32_t& ifl2, const double& amstr);
// zfrags: light-cone share z in [zmin, zmax] of a hadron made with the new flavour ifln; a
// negative value when no proposal was accepted within the sampler cap.
double zfrags(const int32_t& ifle, const int32_t& ifln, const double& pt2, const double& zmin,
              const double& zmax);
// clustr: decays a cluster of end flavours ifl1, ifl2 and mass amctr at rest into two hadrons.
void clustr(const int32_t& ifl1, const int32_t& ifl2, const double& amctr);
// idparc: code of the hadron made of two constituents, with the cluster parameters.
int32_t idparc(const int32_t& ifl1, const int32_t& ifl2, const int32_t& key, const int32_t& kspin);
// cosdd: a cosine, uniform for key 0, of density 1 + 3 c^2 otherwise.
double cosdd(const int32_t& key);

}  // namespace kv
