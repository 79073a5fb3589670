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
double dedxmm(const int32_t& jpart, const float& t, const float& z, const float& a,
              const float& rhoe, const float& ival);
double dedx(const int32_t& jpart, const float& t, const float& z, const float& a, const float& rhoe,
            const float& ival);
// The Bethe part alone, used by the junction search.
double dedxm(const int32_t& jpart, const float& t, const float& z, const float& a,
             const float& rhoe, const float& ival);
// Bragg sum over the elements of medium m (MeV/cm).
double dedxmd(const int32_t& jpart, const float& t, const int32_t& m);
double srgold(const int32_t& jpart, const float& z, const float& a, const float& rhoe,
              const float& ival);
void srgoldmd(const int32_t& jpart, const int32_t& m);

// Nucleon number by which the per-nucleon tables of a kind scale: 2 deuteron, 3 triton and
// helium-3, 4 alpha, the A of projectile_az for an ion of kind 25, else 1.
double nucleon_count(int32_t jpart);

}  // namespace kv
