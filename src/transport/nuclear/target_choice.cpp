// Target choice at a nuclear interaction point and the nucleus that captures a stopped negative
// particle.
#include <cmath>

#include "media/cross_sections.hpp"
#include "media/media_tables.hpp"
#include "media/stopping_power.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/particle_kinds.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/end_states.hpp"
#include "transport/nuclear_events.hpp"
#include "transport/particle_tree.hpp"

namespace kv {

namespace {

constexpr float capture_energy = 1.0f;  // MeV, energy handed to the generator for a capture

// Mass number that scales the energy per nucleon of a light or heavy ion to the whole energy;
// an ion of kind 25 carries its A in its row.
float nucleon_number(int32_t jpart, int32_t row) {
  return jpart == kind_heavy_ion ? tree(14, row) : static_cast<float>(nucleon_count(jpart));
}

// Position of the first element whose running sum of weights w(1..n) reaches u times their sum;
// the last element when rounding leaves the sum short of it.
int32_t draw_element(const float* w, int32_t n) {
  float sum = 0.0f;
  for (int32_t k = 0; k < n; ++k) sum += w[k];
  const float u = grn() * sum;
  float running = 0.0f;
  for (int32_t k = 0; k < n; ++k) {
    running += w[k];
    if (running >= u) return k + 1;
  }
  return n;
}

// Z^(1/3) ln(0.57 Z) x atom concentration: the capture weight of an element heavier than H.
float capture_weight(int32_t k, int32_t m) {
  const double z = medium_tables.elmix(4, k, m);
  return static_cast<float>(std::cbrt(z) * std::log(0.57 * z)) * medium_tables.elmix(2, k, m);
}

// Element of medium m (position in its element list) on which a stopped pi-, K- or antiproton
// is captured.
int32_t capture_element(int32_t jpart, int32_t m) {
  const auto& mt = medium_tables;
  const auto& mol = molecule_tables;
  const int32_t n = mt.nelemd(2, m);
  if (n == 1) return 1;
  float w[max_medium_elements];
  if (beam_parameters.apcorr != 1) {
    for (int32_t k = 1; k <= n; ++k) w[k - 1] = mt.elmix(2, k, m) * mt.elmix(4, k, m);
    return draw_element(w, n);
  }
  const int32_t h = mol.molkey(m);
  if (h == 0) {
    for (int32_t k = 1; k <= n; ++k) w[k - 1] = capture_weight(k, m);
    return draw_element(w, n);
  }
  const double q = jpart == kind_pi_minus ? 0.9 : jpart == kind_k_minus ? 0.7 : 0.0;
  double p = 0.0;
  if (n == 2) {
    const int32_t o = h == 1 ? 2 : 1;
    const double zo = mt.elmix(4, o, m);
    const double nh = static_cast<double>(mol.natom(h, m));
    const double no = static_cast<double>(mol.natom(o, m));
    const double denominator = no * zo + nh;
    p = denominator > 0.0 ? (1.0 - q) * 13.0 / (zo * zo) * nh / denominator : 0.0;
  } else if (mol.molsum(m) > 0) {
    p = (1.0 - q) * 13.0 * mol.molval(m) / static_cast<double>(mol.molsum(m));
  }
  // A light partner element can push the formula above 1; a medium without molecule data
  // (molsum 0) gets no hydrogen capture.
  p = std::fmin(1.0, std::fmax(0.0, p));
  float others = 0.0f;
  for (int32_t k = 1; k <= n; ++k) {
    w[k - 1] = k == h ? 0.0f : (n == 2 ? 1.0f : capture_weight(k, m));
    others += w[k - 1];
  }
  const float scale = others > 0.0f ? static_cast<float>((1.0 - p) / double(others)) : 0.0f;
  for (int32_t k = 1; k <= n; ++k) w[k - 1] = k == h ? static_cast<float>(p) : w[k - 1] * scale;
  return draw_element(w, n);
}

}  // namespace

void prepar() {
  auto& in = secondary_particle_table;
  const auto& mt = medium_tables;
  const int32_t s = tree_control.line2 + 1;
  for (int a = 1; a <= 3; ++a) in.in_dir(a) = tree(3 + a, s);
  in.in_t = tree(7, s);
  in.in_weight = tree(8, s);
  in.in_jpart = itree(1, s);
  in.in_kstate = itree(7, s);
  const int32_t jpart = in.in_jpart;
  const int32_t m = track_store.itran(5, tree_control.nstran - 1);
  const bool capture = is_captured_at_rest(jpart) && in.in_kstate == state_reaction;

  auto set_state = [&](int32_t state) {
    in.in_kstate = state;
    itree(7, s) = state;
  };
  if (capture) {
    in.in_t = capture_energy;
    if (m < 1 || m > mt.nummed) {
      // Stopped in vacuum: no nucleus captures it. A pi- or K- decays at rest; an antiproton
      // ends there like any particle stopped at its cut-off.
      set_state(jpart == kind_antiproton ? state_stopped : state_decay_at_rest);
      return;
    }
    const int32_t k = capture_element(jpart, m);
    in.in_nuclid = static_cast<int32_t>(mt.elmix(1, k, m));
    if (jpart != kind_antiproton && in.in_nuclid == hydrogen_id) set_state(state_decay_at_rest);
    return;
  }

  const int32_t n = mt.nelemd(2, m);
  const float energy = nucleon_number(jpart, s) * in.in_t;
  float sigtot = 0.0f, sigin = 0.0f;
  int32_t k = 1;
  if (n == 1) {
    in.in_nuclid = static_cast<int32_t>(mt.elmix(1, 1, m));
    microd(jpart, energy, in.in_nuclid, sigtot, sigin);
  } else {
    float w[max_medium_elements], tot[max_medium_elements], inel[max_medium_elements];
    for (int32_t j = 1; j <= n; ++j) {
      const int32_t id = static_cast<int32_t>(mt.elmix(1, j, m));
      microd(jpart, energy, id, tot[j - 1], inel[j - 1]);
      w[j - 1] = mt.elmix(2, j, m) * tot[j - 1];
    }
    k = draw_element(w, n);
    in.in_nuclid = static_cast<int32_t>(mt.elmix(1, k, m));
    sigtot = tot[k - 1];
    sigin = inel[k - 1];
  }
  // A hadron on hydrogen goes to the hadron-nucleon collision, which holds the elastic ones. An
  // ion on hydrogen scatters elastically with the elastic share of its total cross section, as
  // on any nucleus, so that it is removed at its reaction cross section and not at its total.
  if (in.in_nuclid == hydrogen_id && !is_ion(jpart)) {
    set_state(state_reaction);
    return;
  }
  const float u = grn();
  // Without a total cross section there is no elastic share to compare: the event is a reaction.
  if (sigtot <= 0.0f || sigin / sigtot >= u)
    set_state(state_reaction);
  else
    set_state(state_elastic);
}

}  // namespace kv
