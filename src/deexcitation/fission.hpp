// Fission of a heavy nucleus into two fragments that evaporate in turn.
#pragma once

#include <cstdint>

namespace kv {

// Parameters of the mass, charge and kinetic-energy distributions of the last split.
struct fission_model_block {
  float e1;        // exponential factor of the symmetric-to-asymmetric ratio
  float r;         // weight of the symmetric mode relative to the asymmetric modes
  float as;        // centre of the symmetric mode (A/2)
  float ah1;       // 134, heavy centre of the first asymmetric mode
  float ah2;       // 141, heavy centre of the second asymmetric mode
  float sigma_s;   // width of the symmetric mode
  float sigma2;    // width of the first asymmetric mode
  float sigma1;    // width of the second asymmetric mode
  float sigma_z;   // width of the charge distribution
  float z_mean;    // centre of the charge distribution
  float tke_mean;  // MeV, mean total kinetic energy
  float norm;      // normalisation of the kinetic-energy shape
};
inline fission_model_block fission_model;

// fision: splits the nucleus (U MeV, P MeV/c) and evaporates both fragments into sptu.
void fision(float& u, float& a, float& z, float& px, float& py, float& pz, int32_t& k);
// afis: sampled fragment mass number.
float afis(const float& u, const float& a, const float& z, const float& bf);
// yieldf: relative yield of fragment mass x.
float yieldf(const float& a, const float& x, const float& r, const float& as, const float& ah1,
             const float& ah2, const float& sigma_s, const float& sigma2, const float& sigma1);
// zfis: sampled charge of a fragment of mass af.
float zfis(const float& a, const float& z, const float& af);
// fiskin: sampled total kinetic energy (MeV) of the pair.
float fiskin(const float& u, const float& a, const float& z, const float& a1, const float& a2,
             const float& z1, const float& z2);
// eefis: shape of the kinetic energy against the heavy-fragment mass x.
float eefis(const float& a, const float& x, const int32_t& mode);

}  // namespace kv
