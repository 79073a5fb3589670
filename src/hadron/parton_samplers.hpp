// Samplers of parton light-cone fractions, transverse momenta and chain end masses.
#pragma once

#include <cstdint>

namespace kv {

// gauspt: modulus of a two-dimensional Gaussian transverse momentum with <pt^2> = sigma^2.
void gauspt(double& pt, const double& sigma);
// xquark: fractions of all partons of one side (iside 0 side A, 1 side B).
void xquark(const int32_t& iside, const double& xmin, const double& xmax, const double& a,
            const double& b, const int32_t& ibar);
// ptquar: transverse momenta and squared end masses of one side; iret 1 when the energy
// balance found no root within its bounded number of redraws.
void ptquar(const int32_t& iside, int32_t& iret);
// fmq2: energy of the side's hadron minus the parton energies at common transverse mass p2.
double fmq2(const double& p2);
// rzero: root x0 of f in [a, b]; r >= 0 is the accuracy reached, negative on failure.
void rzero(const double& a, const double& b, double& x0, double& r, const double& eps,
           const int32_t& maxf, double (*f)(const double&));
// x2dist: two fractions summing to 1 for the flavours ifl1, ifl2.
void x2dist(double& x1, double& x2, const int32_t& ifl1, const int32_t& ifl2);
// x3dist: three fractions summing to 1.
void x3dist(double& x1, double& x2, double& x3, const int32_t& ifl1, const int32_t& ifl2,
            const int32_t& ifl3);
// xsdis: a sea fraction of density (1 - x)^3 + 1/x on [xmin, xmax]; xmax above 1 becomes 1.
void xsdis(double& x, const double& xmin, double& xmax);
// ptdist: a transverse momentum of Gaussian width sigma at a uniform azimuth.
void ptdist(double& px, double& py, const double& sigma);
// xdisp2: a symmetric pair of fractions x1 + x2 = 1, each above xmin.
void xdisp2(const double& xmin, double& x1, double& x2);
// xdistp: a light-cone fraction as xdist draws it, within (xmin, 1 - xmin].
double xdistp(const double& xmin, const int32_t& iq, const int32_t& iflag, const int32_t& iq2);
// xdist3: three fractions summing to 1, the first of density 1 / (2 sqrt(x1)).
void xdist3(double& x1, double& x2, double& x3);
// wprop: the boson propagator denominator at the squared energy s.
double wprop(const double& s);

}  // namespace kv
