// Two-body final states: elastic scattering, quark exchange, resonance formation and angles.
#pragma once

#include <cstdint>

#include "hadron/hadron_blocks.hpp"
#include "recio/farray.hpp"

namespace kv {

// elast, binar: two final hadrons (or one resonance) appended to pptcl; iret 1 asks again.
void elast(int32_t& iret);
void binar(int32_t& iret);
// alamb: (s - a - b)^2 - 4ab.
double alamb(const double& s, const double& a, const double& b);
// slope: the diffraction-cone slope of the pair; slopeb: 3 + 0.7 ln p.
void slope(double& b);
void slopeb(const int32_t& ib1, const int32_t& ib2, const double& p, double& b);
// ang: t, cos theta and phi from exp(B t) over the kinematic range of the final pair.
void ang(double& ta, double& tb, double& t, double& cth, double& phi);
// elzphi: tabulated elastic angles of codes k1 on k2 at lab kinetic energy t (GeV).
void elzphi(const int32_t& k1, const int32_t& k2, const double& t, double& cth, double& phi,
            const int32_t& iopt);
// cosan: antinucleon-nucleon elastic cos theta; angint: row j of its table at t.
double cosan(const double& t);
double angint(const double& t, const int32_t& j);
// mark: isospin class 1..3 of the pair of codes.
void mark(const int32_t& k1, const int32_t& k2, int32_t& kcl);
// sgro: Breit-Wigner share of the elastic cross section sel for resonance kres at mass w.
double sgro(const int32_t& kres, const double& sel, const double& w, const double& q);
// forom: meson-meson resonance formation (iform 1 formed) of codes k1, k2.
void forom(const int32_t& k1, const farray<double, 3>& p1, const double& m1, const int32_t& k2,
           const farray<double, 3>& p2, const double& m2, const double& sel, int32_t& kres,
           double& px, double& py, double& pz, double& mres, int32_t& iform);
// fisob: Delta formation of a pion and a nucleon given by low-energy indices.
void fisob(const int32_t& l1, const farray<double, 3>& p1, const double& m1, const int32_t& l2,
           const farray<double, 3>& p2, const double& m2, const double& sel, int32_t& lres,
           double& px, double& py, double& pz, double& mres, int32_t& iform);
// ible: 1 for a baryon index of the low-energy table.
int32_t ible(const int32_t& l);

// sgr: the Delta Breit-Wigner of fisob at the energy w, scaled to sel at its peak.
double sgr(const double& w, const double& sel, const double& q);
// comp: momentum components of modulus p at polar cosine cth and azimuth phi.
void comp(const double& p, const double& cth, const double& phi, double& px, double& py,
          double& pz);

}  // namespace kv
