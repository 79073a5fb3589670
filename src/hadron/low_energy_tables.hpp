// Constant tables of the low-energy hadron scheme (54 hadrons, three light flavours).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "recio/farray.hpp"

namespace kv {

namespace low_energy_detail {
// A 1-based table from its values in storage order; reals are single-precision values widened.
template <class T, long... N, class V>
farray<T, N...> table(std::initializer_list<V> values) {
  farray<T, N...> a;
  long k = 1;
  for (const V& v : values) a.flat(k++) = static_cast<T>(v);
  return a;
}
}  // namespace low_energy_detail

// Meson tables are indexed 1..18, baryon tables by the index minus 36.
struct low_energy_tables_block {
  farray<int32_t, 18> icham;  // meson charges
  farray<int32_t, 18> ichab;  // baryon charges
  farray<int32_t, 36> istr;   // strangeness: 1..18 mesons, 19..36 baryons
  farray<double, 18> pmasm;   // GeV, meson masses
  farray<double, 18> pmasb;   // GeV, baryon masses
  farray<double, 18> pgamm;   // GeV, meson widths
  farray<double, 18> pgamb;   // GeV, baryon widths
  farray<int32_t, 18, 2> iflm;   // quark and antiquark of each meson
  farray<int32_t, 18, 3> iflb;   // quarks of each baryon
  farray<int32_t, 3, 3> dqq;     // diquark code of two flavours
  farray<int32_t, 9, 2> meso;    // base meson of a quark pair
  farray<double, 6, 2> cmix;     // mixing of the flavour-diagonal states
  farray<int32_t, 18, 2> kbar;   // baryon of quark and diquark: octet, decuplet
  farray<double, 3, 6> pod810;   // decuplet probability for quark and vector diquark
  farray<double, 8, 3> podsa;    // vector-diquark probability after taking a flavour out
};
extern const low_energy_tables_block low_energy_tables;

// Scalar constants of the low-energy model (single-precision values widened).
constexpr double light_quark_probability = static_cast<double>(0.425f);  // u and d each
constexpr double string_pt_scale = static_cast<double>(0.51f);          // GeV/c
constexpr double tension = static_cast<double>(0.9f);                    // GeV/fm
constexpr double string_cluster_margin = static_cast<double>(0.35f);     // GeV

// isle: strangeness of low-energy index k; k < 1 reports, raises event_abort and gives -1.
int32_t isle(const int32_t& k);
// iqle: charge of low-energy index k.
int32_t iqle(const int32_t& k);
// lorlle: boosts the momentum p (energy e, unchanged) with velocity beta; isign +1 or -1.
void lorlle(const farray<double, 3>& beta, farray<double, 3>& p, const double& e,
            const int32_t& isign);

}  // namespace kv
