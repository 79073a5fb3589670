#include "transport/tree/filing.hpp"

#include <cmath>
#include <cstring>
#include <utility>

#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/end_states.hpp"
#include "transport/particle_tree.hpp"
#include "transport/reaction_services.hpp"
#include "transport/track_state.hpp"

namespace kv {

namespace {

constexpr float slow_neutron_limit = 14.5f;  // MeV; below it a neutron goes to the neutron store
// A residual nucleus faster than this (MeV per nucleon) becomes a transported ion when Z <= 20.
constexpr float residual_min_t = 0.025f;
constexpr float residual_heavy_min_t = 1.0f;  // the same for Z above 20
constexpr float residual_max_light_z = 20.0f;

// Where a product goes: dropped, into the tree, or into the store of its kind.
constexpr int32_t to_nowhere = 0;
constexpr int32_t to_tree = 1;
constexpr int32_t to_neutrons = 2;
constexpr int32_t to_photons = 3;
constexpr int32_t to_electrons = 4;
constexpr int32_t to_positrons = 5;
constexpr int32_t to_nu_e = 6;
constexpr int32_t to_anti_nu_e = 7;
constexpr int32_t to_nu_mu = 8;
constexpr int32_t to_anti_nu_mu = 9;
constexpr bool is_store(int32_t code) { return code >= to_neutrons && code <= to_anti_nu_mu; }

// End state of the event being filed, for the generation rule.
int32_t event_state = state_interaction;

// The store of a code to_neutrons .. to_anti_nu_mu and its next-free-row word and count.
struct store_ref {
  float* s;
  int32_t* is;
  int32_t capacity;
  int32_t* next;
  int32_t* count;
};

template <class Store>
store_ref ref_of(Store& st, int32_t& next, int32_t& count) {
  return {st.s.data(), st.is.data(), st.capacity, &next, &count};
}

store_ref store_of(int32_t code) {
  auto& tc = tree_control;
  auto& ec = event_counts;
  switch (code) {
    case to_neutrons:
      return ref_of(neutron_store, tc.nneutr, ec.kneutr);
    case to_photons:
      return ref_of(photon_store, tc.ngamma, ec.kgamma);
    case to_electrons:
      return ref_of(electron_store, tc.nemin, ec.kemin);
    case to_positrons:
      return ref_of(positron_store, tc.nepls, ec.kepls);
    case to_nu_e:
      return ref_of(nue_store, tc.nnuel, ec.knuel);
    case to_anti_nu_e:
      return ref_of(anue_store, tc.nanue, ec.kanue);
    case to_nu_mu:
      return ref_of(numu_store, tc.nnumu, ec.knumu);
    default:
      return ref_of(anumu_store, tc.nanum, ec.kanum);
  }
}

// Where a product of kind jpart and kinetic energy t goes.
int32_t destination(int32_t jpart, float t) {
  switch (jpart) {
    case kind_neutron:
      if (t < slow_neutron_limit) return to_neutrons;
      return beam_parameters.neutrfast != 0 ? to_tree : to_nowhere;
    case kind_photon:
      return to_photons;
    case kind_electron:
      return to_electrons;
    case kind_positron:
      return to_positrons;
    case kind_nu_e:
      return to_nu_e;
    case kind_anti_nu_e:
      return to_anti_nu_e;
    case kind_nu_mu:
      return to_nu_mu;
    case kind_anti_nu_mu:
      return to_anti_nu_mu;
    default:
      return to_tree;
  }
}

int32_t generation_of_products(int32_t source_row) {
  return itree(5, source_row) + (event_state == state_elastic ? 0 : 1);
}

// Writes one product (direction, kinetic energy, kind, weight factor) as a record into tree
// row `row` (code to_tree) or a store row.
void write_product(const float* product, int32_t row, int32_t code) {
  const int32_t s = tree_control.line2 + 1;
  const int32_t jpart = fort::int_(product[4]);
  float* r;
  int32_t* ir;
  if (is_store(code)) {
    const store_ref st = store_of(code);
    r = st.s + (row - 1) * store_real_words;
    ir = st.is + (row - 1) * store_int_words;
  } else {
    r = &tree(1, row);
    ir = &itree(1, row);
  }
  for (int k = 0; k < 3; ++k) r[k] = tree(k + 1, s);
  for (int k = 0; k < 4; ++k) r[3 + k] = product[k];
  r[7] = tree(8, s) * product[5];
  r[8] = tree(9, s);
  ir[0] = jpart;
  ir[1] = itree(2, s);
  ir[2] = itree(3, s);
  ir[4] = generation_of_products(s);
  ir[5] = -1;
  ir[6] = -1;
  if (!is_store(code)) {
    // Light ions travel with their energy per nucleon.
    switch (jpart) {
      case kind_deuteron:
        r[6] = r[6] * 0.5f;
        break;
      case kind_triton:
      case kind_helium3:
        r[6] = r[6] / 3.0f;
        break;
      case kind_alpha:
        r[6] = r[6] * 0.25f;
        break;
      default:
        break;
    }
  }
}

}  // namespace

residue_masses residue_masses_of(float a, float z) {
  const int ia = static_cast<int>(std::lround(a)), iz = static_cast<int>(std::lround(z));
  // The nucleus's own mass, as the transport gives the ion: its momentum and the kinetic energy
  // it is transported with then belong together.
  const double m = iz == 0 ? ia * kv_particle_mass_mev(kind_neutron, 0, 0)
                           : kv_particle_mass_mev(kind_heavy_ion, iz, ia);
  return {m, m};
}

float residue_energy_per_nucleon(float a, float z, float px, float py, float pz) {
  const float m = static_cast<float>(residue_masses_of(a, z).kinematic);
  return (std::sqrt(px * px + py * py + pz * pz + m * m) - m) / a;
}

void sendpr(const int32_t& i, const int32_t& row, const int32_t& code) {
  write_product(&secondary_particle_table.spt(1, i), row, code);
}

void sendnu(const int32_t& j, const int32_t& row) {
  const int32_t s = tree_control.line2 + 1;
  const auto& snu = secondary_particle_table.snu;
  for (int k = 1; k <= 3; ++k) tree(k, row) = tree(k, s);
  for (int k = 1; k <= 3; ++k) tree(k + 3, row) = snu(k, j);
  tree(7, row) = j == 1 ? 1.0f : tree(8, s);
  for (int k = 5; k <= 10; ++k) tree(k + 3, row) = snu(k, j);
  itree(1, row) = 0;
  itree(2, row) = itree(2, s);
  itree(3, row) = itree(3, s);
  itree(5, row) = generation_of_products(s);
  itree(6, row) = j == 1 ? 0 : 1;
  itree(7, row) = fort::int_(snu(4, j));
}

void nucpar(const int32_t& first, const int32_t& last, const int32_t& first_product,
            const int32_t& last_product, int32_t& inserted) {
  inserted = 0;
  if (last < first) return;
  int32_t turned = 0;
  for (int32_t r = first; r <= last; ++r) {
    const float a = tree(4, r);
    if (!(a >= 1.0f)) continue;
    const float z = tree(5, r);
    float px = tree(8, r), py = tree(9, r), pz = tree(10, r);
    const float t = residue_energy_per_nucleon(a, z, px, py, pz);
    if (!(t > residual_min_t && (z <= residual_max_light_z || t > residual_heavy_min_t))) continue;
    ++turned;
    itree(1, r) = kind_heavy_ion;
    itree(6, r) = -1;
    itree(7, r) = state_waiting;
    float p, ct, sf, cf;
    decars(px, py, pz, p, ct, sf, cf);
    const float weight = tree(7, r);
    tree(4, r) = ct;
    tree(5, r) = sf;
    tree(6, r) = cf;
    tree(7, r) = t;
    tree(8, r) = weight;
    load_track_state([r](int k) { return tree(k, r); });
    int32_t zone = 0;
    gnextz(zone);
    tree(9, r) = static_cast<float>(zone);
    for (int k = 10; k <= 13; ++k) tree(k, r) = 0.0f;
    tree(14, r) = a;
    tree(15, r) = z;
  }
  if (turned == 0) return;
  if (turned == last - first + 1) {
    // No residual nucleus is left: a full-disintegration row stands in for them.
    const int32_t s = tree_control.line2 + 1;
    float row[tree_real_words];
    int32_t irow[tree_int_words];
    for (int k = 1; k <= tree_real_words; ++k) row[k - 1] = tree(k, first - 1);
    for (int k = 1; k <= tree_int_words; ++k) irow[k - 1] = itree(k, first - 1);
    row[3] = row[4] = row[5] = 0.0f;
    row[6] = tree(8, s);
    irow[5] = 1;
    irow[6] = 6;
    const int32_t m = last_product >= first_product ? last_product : last;
    const std::size_t rows = static_cast<std::size_t>(m - first + 1);
    std::memmove(&tree(1, first + 1), &tree(1, first), rows * tree_real_words * sizeof(float));
    std::memmove(&itree(1, first + 1), &itree(1, first), rows * tree_int_words * sizeof(int32_t));
    for (int k = 1; k <= tree_real_words; ++k) tree(k, first) = row[k - 1];
    for (int k = 1; k <= tree_int_words; ++k) itree(k, first) = irow[k - 1];
    inserted = 1;
    return;
  }
  for (int32_t r = first; r <= last; ++r) {
    if (itree(1, r) == kind_none) continue;
    int32_t q = r + 1;
    while (q <= last && itree(1, q) != kind_none) ++q;
    if (q > last) break;
    for (int k = 1; k <= tree_real_words; ++k) std::swap(tree(k, r), tree(k, q));
    for (int k = 1; k <= tree_int_words; ++k) std::swap(itree(k, r), itree(k, q));
  }
}

namespace {

// One call of send: the rows of the event and what it has written so far.
struct send_state {
  int32_t l;                  // LINE2 at the call: the particle's start row
  int32_t rows;               // rows of the tree
  int32_t e;                  // the particle's end state
  bool counts_added = false;  // the store counts were added to their next-free-row words
  int32_t last_written = 0;   // last tree row written; an overfilled event leaves LINE2 after it
};

// Adds the store counts to their next-free-row words (once).
void add_store_counts(send_state& st) {
  if (st.counts_added) return;
  st.counts_added = true;
  for (int32_t code = to_neutrons; code <= to_anti_nu_mu; ++code) {
    const store_ref ref = store_of(code);
    *ref.next += *ref.count;
  }
}

// Reports an overfilled tree or store and marks the event failed.
void overfill(send_state& st, int32_t& failed) {
  auto& tc = tree_control;
  add_store_counts(st);
  if (tc.line2 <= st.last_written) tc.line2 = st.last_written + 1;
  kv_log(recio::format(
      "(' SEND DIAGNOSTIC: ARRAYS OVERFILLING, IXINIT=',I12,            ', NUMTRE=',I6,' "
      "LINE2=',I5,', NNEUTR=',I4,                       ', NGAMMA=',I4,', NEMIN=',I4,' "
      "NEPLS=',I4,', NNUEL=',             I4,', NANUE=',I4,', NNUMU=',I4,' NANUM=',I4)",
      history_counters.ixinit, history_counters.numtre, tc.line2, tc.nneutr, tc.ngamma, tc.nemin,
      tc.nepls, tc.nnuel, tc.nanue, tc.nnumu, tc.nanum));
  failed = 1;
}

// Files the target and residual nuclei of an elastic scattering or reaction after the
// particle's end row; a decay has none. Neutral residues (Z = 0) are not filed but listed in
// neutral_columns, to leave as free neutrons. False when the tree is full or the end state is
// unknown.
bool file_nuclei(send_state& st, int32_t (&neutral_columns)[snu_columns], int32_t& n_neutral) {
  auto& ec = event_counts;
  const auto& snu = secondary_particle_table.snu;
  const int32_t e = st.e;
  if (e == state_decay_in_flight || e == state_decay_at_rest) {
    ec.kprinu = 0;
    return true;
  }
  if (e == state_elastic || e == state_reaction) {
    ec.kprinu = 1;
    sendnu(1, st.l + 2);
    st.last_written = st.l + 2;
    for (int32_t j = 2; j <= snu_columns && fort::int_(snu(4, j)) > 0; ++j) {
      if (snu(2, j) == 0.0f && snu(1, j) >= 1.0f) {
        neutral_columns[n_neutral++] = j;
        continue;
      }
      ++ec.ksecnu;
      const int32_t row = st.l + 2 + ec.ksecnu;
      if (row >= st.rows) {
        tree_control.line2 = row;
        return false;
      }
      sendnu(j, row);
      st.last_written = row;
    }
    return true;
  }
  kv_log(recio::format("(' UNRECOGNIZED PARTICLE STATUS IN SUBR. SEND,  KSTATE=',I3)", e));
  return false;
}

// Files one product into the tree or its store; false when a capacity is reached.
bool file_one(send_state& st, const float* product) {
  auto& ec = event_counts;
  const int32_t jpart = fort::int_(product[4]);
  const int32_t code = destination(jpart, product[3]);
  if (code == to_nowhere) return true;
  if (jpart == kind_heavy_ion)
    // A product row has no words for A and Z: such an ion would be transported with mass 0.
    // Heavy fragments come as residual nuclei; one here is a fault of the generator.
    kv_err(recio::format("(A,I12,A,I6,A,I4,A)",
                         " SEND: a product of kind 25 without mass number or charge in the "
                         "event of IXINIT=",
                         history_counters.ixinit, ", NUMTRE=", history_counters.numtre,
                         ", end state ", st.e, "; the ion cannot be transported."),
           ex::software);
  if (code == to_tree) {
    ++ec.kcasc;
    const int32_t row = ec.kprinu + st.l + 1 + ec.ksecnu + ec.kcasc;
    if (row >= st.rows) {
      tree_control.line2 = row;
      return false;
    }
    write_product(product, row, to_tree);
    st.last_written = row;
    return true;
  }
  const store_ref ref = store_of(code);
  ++*ref.count;
  const int32_t row = *ref.count + *ref.next - 1;
  if (row >= ref.capacity) return false;
  write_product(product, row, code);
  return true;
}

// Files each neutral residue of A nucleons as A neutrons with its energy per nucleon and
// direction; false when a capacity is reached.
bool file_free_neutrons(send_state& st, const int32_t (&neutral_columns)[snu_columns],
                        int32_t n_neutral) {
  const auto& snu = secondary_particle_table.snu;
  for (int32_t k = 0; k < n_neutral; ++k) {
    const int32_t j = neutral_columns[k];
    float px = snu(5, j), py = snu(6, j), pz = snu(7, j);
    const float a = snu(1, j);
    const float t = residue_energy_per_nucleon(a, 0.0f, px, py, pz);
    float p, ct, sf, cf;
    decars(px, py, pz, p, ct, sf, cf);
    const float neutron[spt_words] = {ct, sf, cf, t, 1.0f, 1.0f};
    for (int32_t n = 0; n < fort::int_(a); ++n) {
      if (!file_one(st, neutron)) return false;
    }
  }
  return true;
}

// Turns the fast residues into ions and sets LINE2 after the event's rows.
void close_event_rows(const send_state& st) {
  auto& tc = tree_control;
  const auto& ec = event_counts;
  const int32_t l = st.l;
  int32_t inserted = 0;
  if (ec.kprinu == 1) {
    const int32_t last_residual = l + 2 + ec.ksecnu;
    const int32_t last_product = ec.kcasc > 0 ? last_residual + ec.kcasc : last_residual;
    nucpar(l + 3, last_residual, l + 3 + ec.ksecnu, last_product, inserted);
    tc.line2 = l + 3 + ec.ksecnu + ec.kcasc + inserted;
  } else {
    tc.line2 = l + 2 + ec.kcasc;
  }
}

}  // namespace

void send(int32_t& failed) {
  auto& tc = tree_control;
  auto& ec = event_counts;
  const auto& spt = secondary_particle_table.spt;
  ec.ksecnu = ec.kcasc = ec.kneutr = ec.kgamma = ec.kemin = ec.kepls = 0;
  ec.knuel = ec.kanue = ec.knumu = ec.kanum = 0;
  send_state st{tc.line2, particle_tree.tree_rows, itree(7, tc.line2 + 1)};
  event_state = st.e;
  failed = 0;

  int32_t neutral_columns[snu_columns];
  int32_t n_neutral = 0;
  if (!file_nuclei(st, neutral_columns, n_neutral)) {
    overfill(st, failed);
    return;
  }
  for (int32_t i = 1; i <= spt_rows && fort::int_(spt(5, i)) > 0; ++i) {
    if (!file_one(st, &spt(1, i))) {
      overfill(st, failed);
      return;
    }
  }
  if (!file_free_neutrons(st, neutral_columns, n_neutral)) {
    overfill(st, failed);
    return;
  }
  close_event_rows(st);
  add_store_counts(st);
  bool ok = tc.line2 < st.rows - 2;
  for (int32_t code = to_neutrons; code <= to_anti_nu_mu; ++code) {
    const store_ref ref = store_of(code);
    if (*ref.next >= ref.capacity) ok = false;
  }
  if (!ok) overfill(st, failed);
}

}  // namespace kv
