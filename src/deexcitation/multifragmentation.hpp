// Statistical multifragmentation: the microcanonical partition sums, the grand-canonical
// multiplicities, the draw of a partition and the temperature of a drawn partition.
#pragma once

#include <cmath>
#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long mf_max_mass = 500;      // mass numbers of the tables
constexpr long mf_max_fragments = 20;  // fragments of one enumerated partition
constexpr long mf_list2 = 250;         // two-fragment partitions
constexpr long mf_list3 = 25000;       // three-fragment partitions
constexpr long mf_list4 = 10000;       // four-fragment partitions kept

// Liquid-drop constants and freeze-out terms of the last evaluation (MeV, fm).
struct multifrag_model_block {
  float w0 = 16.0f;     // MeV, volume energy per nucleon
  float tc = 18.0f;     // MeV, critical temperature
  float r0 = 1.17f;     // fm, radius parameter
  float gamma = 25.0f;  // MeV, symmetry energy
  float b0 = 18.0f;     // MeV, surface energy at zero temperature
  float bt = 18.0f;     // MeV, surface coefficient at the last temperature
  float dbt = 0.0f;     // its derivative with respect to T
  float lambda = 0.0f;  // fm, thermal wavelength at the last temperature
  float cc = 0.0f;      // MeV, Coulomb coefficient of a fragment in the freeze-out volume
  float x = 0.0f;       // (1 + kappa)^(-1/3)
  float a0 = 0.0f;      // source mass number
  float z0 = 0.0f;      // source charge
  int32_t ia0 = 0;      // integer source mass number
  float v0 = 0.0f;      // fm3, normal volume of the source
  float zda = 0.0f;     // Z0 / A0
  float e0 = 0.0f;      // MeV, ground-state liquid-drop energy of the source
  float tcomp = 0.0f;   // MeV, temperature of the unbroken nucleus
};
inline multifrag_model_block multifrag_model;

// Tables by mass number and the results of the last partition sums.
struct multifrag_tables_block {
  farray<float, mf_max_mass> e11;  // MeV, inverse level-density parameter
  farray<float, mf_max_mass> xz;   // charge-to-mass ratio
  farray<float, mf_max_mass> ga;   // degeneracy
  farray<float, mf_max_mass> n;    // mean number of fragments
  farray<float, mf_max_mass> ea;   // MeV, grand-canonical mean energy of a fragment
  farray<float, 4> pshare;         // shares P1..P4 of 1 to 4 fragments
  farray<float, mf_list2> w2;
  farray<float, mf_list3> w3;
  farray<float, mf_list4> w4;
  farray<int32_t, mf_list2> iaf2;  // 1000 A1 + A2
  farray<int32_t, mf_list3> iaf3;  // 1000000 A1 + 1000 A2 + A3
  farray<int32_t, mf_list4> iaf4;  // 10000000 A1 + 100000 A2 + 1000 A3 + A4
  int32_t nw2 = 0, nw3 = 0, nw4 = 0;
  farray<float, 5> light;               // grand-canonical n, p, d, A = 3, A = 4 numbers
  float mu = 0.0f;                      // MeV, mass chemical potential
  float nu = 0.0f;                      // MeV, charge chemical potential
  farray<int32_t, mf_max_fragments> j;  // partition of the enumeration
  int32_t disa_end = 0;
};
inline multifrag_tables_block multifrag_tables;

// Failed searches: errmi (partition sums), errma (grand-canonical), errfr (drawn partition).
struct multifrag_errors_block {
  float errmi = 0.0f;
  float errma = 0.0f;
  float errfr = 0.0f;
};
inline multifrag_errors_block multifrag_errors;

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
