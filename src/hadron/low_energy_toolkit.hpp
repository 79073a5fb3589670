// Low-energy channel toolkit: product list, flavour and spin rules, samplers and frame routines.
#pragma once

#include <cstdint>

#include "hadron/hadron_blocks.hpp"
#include "recio/farray.hpp"

namespace kv {

// pr_next_row: the number of the row after npr; a row beyond the list ends the run.
int32_t pr_next_row();

// ki2: the low-energy index of the hadron of flavours f1, f2 (ispin 0 meson, 1 scalar and 2
// vector diquark; iforce 1 vector or decuplet, 2 pseudoscalar or octet, else drawn).
int32_t ki2(const int32_t& f1, const int32_t& f2, const int32_t& ispin, const int32_t& iforce);
// kspin: spin state of the diquark left when flavour f is taken out of hadron ik.
void kspin(const int32_t& f, int32_t& ispin, const int32_t& ik, const int32_t& ibar);
// flavo: splits both hadrons into two constituents each (quark or antiquark first at random
// for a meson; quark and diquark for a baryon).
void flavo(const int32_t& ibar1, const int32_t& ik1, const int32_t& ibar2, const int32_t& ik2,
           int32_t& fa1, int32_t& fb1, int32_t& fa2, int32_t& fb2);
// gam: width of index k (GeV); amasf: its pole mass (GeV), never sampled.
double gam(const int32_t& k);
double amasf(const int32_t& k);
// widtle: a mass deviation with |x| <= g, normal of variance g^2/2 cut at g; 0 for g = 0.
double widtle(const double& g);

// getpt: transverse momentum of mean b; getexp: Gaussian one of mean square t^2.
void getpt(double& pt, const double& b);
void getexp(double& pt, const double& t);
// xdist: a light-cone fraction above xmin; sbeta: a Beta(a, b) variate; xsee: x^u.
double xdist(const double& xmin, const int32_t& iq, const int32_t& iflag, const int32_t& iq2);
// parton_fraction: one draw of the light-cone fraction that xdist and xdistp cut.
double parton_fraction(const int32_t& iq, const int32_t& iflag, const int32_t& iq2);
void sbeta(double& x, const double& a, const double& b);
double xsee(const double& x);
// xdist2: a symmetric pair of fractions, x1 of density 1/(pi sqrt(x1 (1 - x1))), x2 = 1 - x1.
void xdist2(double& x1, double& x2);

// tifile: formation points and leading weights of rows i, j of one cluster of mass w.
void tifile(const int32_t& i, const int32_t& j, const double& w);
// leading_weights: the leading weights of tifile alone, for the end rows i and j of a string.
void leading_weights(const int32_t& i, const int32_t& j);
// lorple, lorcle: boost of the momenta (rows 1-4) or the points (rows 5-8) of rows i1..i2.
void lorple(const farray<double, 3>& beta, const int32_t& i1, const int32_t& i2,
            const int32_t& isign);
void lorcle(const farray<double, 3>& beta, const int32_t& i1, const int32_t& i2,
            const int32_t& isign);
// rotam: vout = R v with R = Rz(phi) Ry(theta) (mode non-zero), the transpose for mode 0.
void rotam(const double& cth, const double& sth, const double& cph, const double& sph,
           const farray<double, 3>& v, farray<double, 3>& vout, const int32_t& mode);
// angle: cosines and sines of the polar angle and the azimuth of p; (1, 0, 1, 0) for p = 0.
void angle(const farray<double, 3>& p, double& ct, double& st, double& cf, double& sf);

}  // namespace kv
