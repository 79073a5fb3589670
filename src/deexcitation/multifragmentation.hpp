// Statistical multifragmentation: the microcanonical partition sums, the grand-canonical
// multiplicities, the draw of a partition and the temperature of a drawn partition.
#pragma once

#include <cmath>
#include <cstdint>

#include "deexcitation/deex_blocks.hpp"
#include "recio/farray.hpp"

namespace kv {

// Energy terms of the last findt call (MeV).
struct findt_terms {
  float et, ec, es, ei, eq;
};

// param: liquid-drop constants and the surface terms at T.
void param(const float& t, const float& epsil0);
// scompa: temperature and entropy s0 of the unbroken nucleus at excitation ua per nucleon.
void scompa(const float& ua, const float& epsil0, float& s0);
// disa: the next partition into nf fragments in j; sets disa_end after the last.
void disa(const int32_t& nf);
// calcwe: weight w, temperature tp and Coulomb energy ec of the partition in j.
void calcwe(const int32_t& nf, const float& s0, const float& ua, const float& epsil0, float& w,
            float& tp, float& ec);
// framik: microcanonical sums over the partitions into up to 2, 3 or 4 fragments.
void framik(const float& a, const float& z, const float& ua, const float& fkacol,
            const float& epsil0, float& t, float& m);
// chosaz: a partition drawn from the framik lists, charges by chosz.
void chosaz(const float& a, const float& z, const float& t, int32_t& nf, float* pa, float* paz);
// chosz: charges of the nf fragments pa of a source (a, z).
void chosz(const float& a, const float& z, const float& t, const int32_t& nf, const float* pa,
           float* paz);
// fragte: grand-canonical temperature, chemical potentials and multiplicities.
void fragte(const float& a, const float& z, const float& ua, float& kappa, const float& epsil0,
            float& t, float& mu, float& nu, float& m);
// frag: one grand-canonical evaluation at t; u per nucleon.
void frag(const float& t, const float& kappa, float& mu, float& nu, float& u, float& m);
// xza: solves the charge potential nu (and mu inside).
void xza(const float& t, const float& kappa, float& mu, float& nu);
// calcmu: solves the mass potential mu.
void calcmu(const float& t, const float& kappa, float& mu, const float& nu);
// multia: mean multiplicities n at (t, mu, nu).
void multia(const float& t, const float& kappa, const float& mu, const float& nu);
// energa: mean energy of a fragment of every mass number at t.
void energa(const float& t);
// select: a partition drawn from the mean multiplicities n, charges by selecz.
void select(const float& a, const float& z, const float& t, const float& nu, int32_t& nf, float* pa,
            float* paz);
// seleca: integer multiplicities na (1..ia) summing to ia, nf their number.
void seleca(const int32_t& ia, int32_t* na, int32_t& nf);
// selecz: charges of the fragments of select.
void selecz(const float& t, const float& nu, const int32_t& iz, const int32_t& nf, const float* pa,
            float* paz);
// findt: temperature t of a drawn partition fitted to ua per nucleon; false on failure.
bool findt(const float& ua, const float* pa, const float* paz, const int32_t& nf, float& t,
           findt_terms& terms);

// Directional halving search of the variable x for the relative mismatch delta(x).
struct halving_search {
  float step;     // s
  float tol;      // tolerance of |delta|
  int32_t evals;  // evaluations allowed
  int32_t kmax;   // largest halving exponent
  bool positive;  // a temperature: steps below 0.001 are turned upwards
};
template <class F>
bool halve(const halving_search& h, float& x, F&& delta) {
  int32_t k = 0;
  int dir_prev = 0;
  bool reversed = false;
  for (int32_t e = 1; e <= h.evals; ++e) {
    const float d = delta(x);
    if (d < h.tol && d > -h.tol) return true;
    if (e == h.evals) return false;
    const int dir = d > 0.0f ? 1 : -1;
    if (dir_prev != 0 && dir != dir_prev) reversed = true;
    if (reversed) ++k;
    if (k > h.kmax) return false;
    float s = h.step * std::ldexp(1.0f, -k);
    float next = x + static_cast<float>(dir) * s;
    if (h.positive && next < 0.001f) {
      ++k;
      if (k > h.kmax) return false;
      s = h.step * std::ldexp(1.0f, -k);
      next = x + s;
    }
    dir_prev = next > x ? 1 : -1;
    x = next;
  }
  return false;
}

// Mean entropy of the grand-canonical fragment gas at the last evaluation; nothing reads it.
struct multifrag_entropy_block {
  float s = 0.0f;
};
inline multifrag_entropy_block multifrag_entropy;

// entrop: mean entropy s of the fragment gas of the last multiplicities at t, also stored.
void entrop(const float& t, const float& kappa, float& s);

}  // namespace kv
