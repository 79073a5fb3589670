// Hadron-hadron cross sections: the pair classification, tables, fits and scaling rules.
#pragma once

#include <cstdint>

#include "hadron/hadron_blocks.hpp"
#include "recio/farray.hpp"

namespace kv {

// The tables sigma(30, 21) (mb), tgrid(30, 4) (GeV) and sdgr(50, 24) (mb), set up once.
struct hadron_xs_tables_block {
  farray<double, 30, 21> sigma;
  farray<double, 30, 4> tgrid;
  farray<double, 50, 24> sdgr;
};
extern const hadron_xs_tables_block hadron_xs_tables;

// crosec: cross section of kind 0 elastic, 1 total, 2 charge exchange, 3 annihilation (mb).
void crosec(const int32_t& kind, const int32_t& ik1, const int32_t& ik2, const double& px1,
            const double& py1, const double& pz1, const double& am1, const double& px2,
            const double& py2, const double& pz2, const double& am2, double& sig,
            const int32_t& iopt);
// sigmat: tabulated cross section at lab kinetic energy t for reaction code icode.
double sigmat(const double& t, const int32_t& icode, const farray<int32_t, 2>& kk);
// crint: row j of sigma at t.
double crint(const double& t, const int32_t& j);
// appcri: antinucleon-nucleon answer.
double appcri(const double& t, const int32_t& icode);
// sbcri: hyperon-nucleon answer.
double sbcri(const double& t, const int32_t& icode);
// sficri: the phi meson's answer.
double sficri(const double& t, const int32_t& icode);
// scrik: kaon- and antikaon-nucleon fits.
double scrik(const double& t, const int32_t& icode);
// ppcrse: high-energy total fit at s = x (GeV^2); ks +1 pp, -1 pbar p.
double ppcrse(const double& x, const int32_t& ks);
// ppelse: high-energy elastic fit at s = x.
double ppelse(const double& x, const int32_t& ks);
// smark: classifies the pair into pair_class.
void smark(const int32_t& k1, const int32_t& k2);
// sinter: three-point Lagrange interpolation through interp_points at x.
double sinter(const double& x);
// cross: column id + 4 (j - 1) of sdgr at lab momentum p.
double cross(const double& p, const int32_t& id, const int32_t& j);
// crndnn: Delta N -> N N at s for total charge iq.
double crndnn(const double& s, const int32_t& iq);

// crnndn: N N -> Delta N (mb) at the squared energy s.
double crnndn(const double& s);
// rnfac: n! (1 for n below 2).
double rnfac(const int32_t& n);
// funit: 1 + sum over i = 2..12 of (-x)^(i-1) / (i i!).
double funit(const double& x);

}  // namespace kv
