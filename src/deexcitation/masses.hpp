// Nuclear mass excesses, shell-and-pairing terms and fission barriers (MeV).
#pragma once

#include <cstdint>

namespace kv {

// Results of the last lymasm call.
struct lymasm_block {
  float bf_ld;  // MeV, liquid-drop fission barrier
  float m_sph;  // MeV, spherical liquid-drop mass excess
  float w;      // MeV, shell-and-deformation energy of the ground state
};
inline lymasm_block lymasm_state;

// delam: mass excess dm, shell-and-pairing term dp and fission barrier bf of (a, z).
void delam(const float& a, const float& z, float& dm, float& dp, float& bf);
// The mass excess of delam alone.
float mass_excess(float a, float z);
// dela1: mass excess and shell term of the light-nucleus model.
void dela1(const float& a, const float& z, float& dm, float& dsh);
// dela8: liquid-drop mass excess (1001 for impossible nuclei).
float dela8(const float& a, const float& z);
// barie1: fission barrier from the fissility Z^2/A with pairing and shell terms.
float barie1(const float& a, const float& z);
// lymasm: deformed liquid drop with shell correction: mass excess em, barrier bf, flag 1 when
// the deformation search failed.
void lymasm(const int32_t& iz, const int32_t& ia, float& em, float& bf, int32_t& flag);
// xi: the liquid-drop barrier function at fissility x.
float xi(const float& x);
// ximod: the same interpolation in the second barrier table.
float ximod(const float& x);

// Shell corrections S(Z), Z = 1..130, and S(N), N = 1..200 (0 outside).
float shell_z(int32_t z);
float shell_n(int32_t n);

}  // namespace kv
