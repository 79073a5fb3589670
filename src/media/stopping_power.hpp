// Electronic stopping power of charged projectiles in elements and media (Bethe with density
// effect and effective charge above a junction energy, square-root law below it).
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long junction_elements = 100;

// Junction parameters of the elements of the medium last prepared by srgoldmd, and the current
// scalars that srgold works on. Energies are kinetic energies per nucleon (MeV); smax and sj
// are mass stopping powers (MeV cm2/g).
struct stopping_junction_block {
  farray<double, junction_elements> alow, ahigh, atol, ax0, axmax, asmax, atj, asj, ah;
  double low, high, tol, x0, xmax, smax, tj, sj, h;
};
inline stopping_junction_block stopping_junction;

// Element stopping power (MeV cm2/g) for kind jpart at total kinetic energy t (MeV); z, a the
// element's atomic number and mass, rhoe its density for the plasma energy, ival I in eV.
double dedxmm(int32_t& jpart, float& t, float& z, float& a, float& rhoe, float& ival);
double dedx(int32_t& jpart, float& t, float& z, float& a, float& rhoe, float& ival);
// The Bethe part alone, used by the junction search.
double dedxm(int32_t& jpart, float& t, float& z, float& a, float& rhoe, float& ival);
// Bragg sum over the elements of medium m (MeV/cm).
double dedxmd(int32_t& jpart, float& t, int32_t& m);
double srgold(int32_t& jpart, float& z, float& a, float& rhoe, float& ival);
void srgoldmd(int32_t& jpart, int32_t& m);

// Nucleon number by which the per-nucleon tables of a kind scale: 2 deuteron, 3 triton and
// helium-3, 4 alpha, the A of projectile_az for an ion of kind 25, else 1.
double nucleon_count(int32_t jpart);

}  // namespace kv
