// Small helpers shared by the diagram routines of the string model.
#pragma once

#include <cmath>
#include <cstdint>

#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv::diagram {

// A single-precision constant widened as the model holds it.
inline double sp(float x) { return static_cast<double>(x); }
inline bool is_diquark(int32_t c) { return c != 0 && c % 100 == 0; }
// A sea flavour u, d or s with probabilities 0.492, 0.492, 0.016.
inline int32_t sea_flavour() {
  return static_cast<int32_t>(rndmd() / qgsm_settings.sea_flavour_step) + 1;
}
// The total 4-momentum and mass of the collision at rest, for rescal.
inline farray<double, 5> collision_psum() {
  farray<double, 5> p;
  p(1) = p(2) = p(3) = 0.0;
  p(4) = p(5) = qgsm_settings.ecm;
  return p;
}
// Squared two-body momentum of masses a, b at s.
inline double two_body_p2(double s, double a2, double b2) {
  return ((s - a2 - b2) * (s - a2 - b2) - 4.0 * a2 * b2) / (4.0 * s);
}
// Width of the transverse momentum of high-mass diffraction: 1 / sqrt(0.6 ln(s/2) + 1/0.45^2).
inline double diffraction_pt_width(double s) {
  return std::sqrt(1.0 / (sp(0.6f) * std::log(s / 2.0) + 4.938271866577327));
}
// Marks rows n1..n2 with an origin word and iordp.
inline void mark_rows(int32_t n1, int32_t n2, int32_t orig, int32_t ordp) {
  for (int32_t n = n1; n <= n2; ++n) {
    pptcl_block.iorig(n) = orig;
    iordp_block.iordp(n) = ordp;
  }
}
// Momentum fraction of the constituent q of hadron id whose partner is p (lower cut xdist_min);
// in a strange meson the strange quark's share is drawn for its partner.
inline double valence_fraction(int32_t id, int32_t q, int32_t p) {
  const int32_t b = ib(id), s = is(id);
  const int32_t g = (s != 0 && b == 0 && std::abs(q) == 3) ? p : q;
  return xdist(qgsm_settings.xdist_min, b, s, g);
}
// Marks rows first..nptcl with the origin word orig and rescales them to the collision at rest;
// false, with the rows dropped, when the rescale fails.
inline bool mark_and_balance(int32_t first, int32_t orig) {
  auto& pl = pptcl_block;
  mark_rows(first, pl.nptcl, orig, 0);
  int32_t ires;
  rescal(first, pl.nptcl, collision_psum(), ires);
  if (ires == 0) return true;
  pl.nptcl = first - 1;
  return false;
}
// Appends one unchanged hadron of code id, mass m and momentum p; returns its row, 0 when the
// list is full.
inline int32_t append_hadron(int32_t id, double m, const double (&p)[3], int32_t orig,
                             int32_t ordp) {
  auto& pl = pptcl_block;
  const int32_t n = pl.nptcl + 1;
  if (n > max_products) return 0;
  pl.nptcl = n;
  for (int i = 1; i <= 3; ++i) pl.pptcl(i, n) = p[i - 1];
  pl.pptcl(4, n) = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + m * m);
  pl.pptcl(5, n) = m;
  for (int i = 6; i <= 9; ++i) pl.pptcl(i, n) = 0.0;
  pl.ident(n) = id;
  pl.iorig(n) = orig;
  pl.idcay(n) = 0;
  iordp_block.iordp(n) = ordp;
  plider_block.plider(n) = 1.0;
  return n;
}

}  // namespace kv::diagram
