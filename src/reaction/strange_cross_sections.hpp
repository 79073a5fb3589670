// Parametrised hadron-hadron cross sections (mb) of the strange-particle add-on, and the
// incomplete gamma function. Energies in GeV, momenta in GeV/c.
#pragma once

#include <cstdint>

namespace kv {

// ssl: the Lambda channels of sst (kinds 1 and 2); other kinds as sst without a draw.
double ssl(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
           const int32_t& kind, const double& t);
// sigd: baryon-baryon channel k with a Delta in the final state at lab kinetic energy t.
double sigd(const double& t, const int32_t& k);
// ssdt, ssdl: the channel choices of sst and ssl over sigd.
double ssdt(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
            const int32_t& kind, const double& t, const int32_t& sample);
double ssdl(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
            const int32_t& kind, const double& t);
// sc: meson-baryon channel k (15, 19, 20, 21) at pion momentum p.
double sc(const int32_t& k, const double& p);
// sic: meson-baryon channel k (15..28) from sc at the pion kinetic energy t.
double sic(const double& t, const int32_t& k);
// sct, scl: the channel choices of sst and ssl over sic.
double sct(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
           const int32_t& kind, const double& t, const int32_t& sample);
double scl(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
           const int32_t& kind, const double& t);
// scugnp(flag, t): half of sic 15 + 21 + 20 when flag is non-zero, else half of sic 19.
double scugnp(const int32_t& flag, const double& t);
// szwer(i, w): production of strange kind i (1..8) at the CM energy w.
double szwer(const int32_t& i, const double& w);
// sthe(x, i, y): logarithmic extrapolation of the value y at 3.325 GeV towards the plateau of i.
double sthe(const double& x, const int32_t& i, const double& y);
double sikmi(const double& x);  // x / 40
// sarndt(w, out): three Delta-production terms and a non-resonant one at the CM energy w.
void sarndt(const double& w, double* out);
// sigstr(k, p, out): cross section on a nucleon of strange kind k at momentum p.
void sigstr(const int32_t& k, const double& p, double& out);
double spidpp(const double& t);  // pion absorption on a nucleon pair at pion energy t
// sigpi(k, t, out, kind): pion (k = 9..11) cross section of the kind on a nucleon.
void sigpi(const int32_t& k, const double& t, double& out, const int32_t& kind);
double sppeta(const double& t);                  // NN -> NN eta at nucleon kinetic energy t
double stsu(const int32_t& i, const double& w);  // hyperon-kaon production forms at CM energy w
// gammp(a, x): the regularised lower incomplete gamma function P(a, x), single precision.
float gammp(const float& a, const float& x);
// gser, gcf: its series and continued fraction; gln := ln Gamma(a).
void gser(float& gamser, const float& a, const float& x, float& gln);
void gcf(float& gammcf, const float& a, const float& x, float& gln);
float gammln(const float& xx);  // ln Gamma(xx), Lanczos series

}  // namespace kv
