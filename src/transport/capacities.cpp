/*
 * Copies the compile-time dimensions of the shared history blocks into the integer words kept
 * beside their arrays, and writes a text dump of one event's products. dimar only assigns
 * constants, so calling it again gives the same words. karsjh changes none of the blocks it reads:
 * it takes the event as the products table holds it at that moment, and bounds its loops by the
 * constants, not by the words dimar stores.
 */
#include "transport/capacities.hpp"

#include <cmath>

#include "media/external_tables.hpp"
#include "media/range_tables.hpp"
#include "media/straggling.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/history_blocks.hpp"
#include "transport/cutoffs.hpp"
#include "transport/particle_tree.hpp"

namespace kv {

namespace {

// Rows is deduced from the store's type, so the capacity follows each store's own size, while the
// two widths are the same for all eight stores.
template <long Rows>
void set_store_words(particle_store<Rows>& store) {
  store.real_width = static_cast<int32_t>(store_real_words);
  store.int_width = static_cast<int32_t>(store_int_words);
  store.capacity = static_cast<int32_t>(Rows);
}

}  // namespace

void dimar() {
  particle_tree.tree_width = static_cast<int32_t>(tree_real_words);
  particle_tree.itree_width = static_cast<int32_t>(tree_int_words);
  particle_tree.tree_rows = static_cast<int32_t>(tree_capacity);

  set_store_words(neutron_store);
  set_store_words(photon_store);
  set_store_words(electron_store);
  set_store_words(positron_store);
  set_store_words(nue_store);
  set_store_words(anue_store);
  set_store_words(numu_store);
  set_store_words(anumu_store);

  track_store.tran_width = static_cast<int32_t>(tran_real_words);
  track_store.itran_width = static_cast<int32_t>(tran_int_words);
  track_store.tran_rows = static_cast<int32_t>(tran_capacity);

  step_records.stepr_width = static_cast<int32_t>(stepr_words);
  step_records.stepr_capacity = static_cast<int32_t>(stepr_records);

  secondary_particle_table.nspt1 = static_cast<int32_t>(spt_words);
  secondary_particle_table.nspt2 = static_cast<int32_t>(spt_rows);
  secondary_particle_table.nsnu1 = static_cast<int32_t>(snu_words);
  secondary_particle_table.nsnu2 = static_cast<int32_t>(snu_columns);

  // Becomes 25, the length of tminus and tdflt.
  transport_cutoffs.ncutoff = static_cast<int32_t>(num_cutoff_kinds);

  // nrowmac has its own row count; the four words after it share grid_nodes, so changing that
  // constant moves them together.
  ranmac.nrowmac = static_cast<int32_t>(stopping_rows);
  ranmac.ntr = static_cast<int32_t>(grid_nodes);
  ranion.ntrion = static_cast<int32_t>(grid_nodes);
  stopping_tables_ext.ntrbbz = static_cast<int32_t>(grid_nodes);
  straggling_state.ncopy = static_cast<int32_t>(grid_nodes);
}

void karsjh(const int32_t& unit) {
  const secondary_particle_table_block& t = secondary_particle_table;
  recio::write_unit(unit, "(/' KARSJH: NUMTRE=',I3,'    Interaction KSTATE=',I2)",
                    history_counters.numtre, t.in_kstate);
  recio::write_unit(unit, "(' Projectile: JPART=',I2,'  TMeV=',F8.3,' (Ap,Zp)=',2F4.0)", t.in_jpart,
                    t.in_t, projectile_az.aproj, projectile_az.zproj);
  recio::write_unit(unit, "(' Target: NUCLID=',I3)", t.in_nuclid);
  // The first row alone decides between NONE and the list, which relies on products being stored
  // from row 1 on, as decay_by_mode does.
  if (t.spt(4, 1) <= 0.0f) {
    recio::write_unit(unit, "(' Secondary particles: NONE')");
  } else {
    recio::write_unit(unit, "(' Secondary particles:')");
    for (int32_t i = 1; i <= spt_rows; ++i) {
      if (t.spt(4, i) <= 0.0f) continue;
      recio::write_unit(unit, "(I3,'  TMeV=',F8.3,'  JPART=',F4.1,'  W=',F5.2)", i, t.spt(4, i),
                        t.spt(5, i), t.spt(6, i));
    }
  }
  recio::write_unit(unit, "(' Nucleus-target and Residual nuclei:')");
  for (int32_t j = 1; j <= snu_columns; ++j) {
    // Word 4, printed as KINTER, marks a used column; exactly zero means empty.
    if (t.snu(4, j) == 0.0f) continue;
    const float a = t.snu(1, j);
    const float px = t.snu(5, j), py = t.snu(6, j), pz = t.snu(7, j);
    // The mass is A times one nucleon mass, so T = sqrt(p^2 + m^2) - m ignores binding and
    // excitation. With p = 3 and m = 4 it would be 5 - 4 = 1; a column with A = 0 prints 0
    // whatever its momentum.
    const float m = static_cast<float>(nucleon_mass_rounded) * a;
    const float tkin = a == 0.0f ? 0.0f : std::sqrt(px * px + py * py + pz * pz + m * m) - m;
    recio::write_unit(unit,
                      "(I3,'  A=',F4.0,'  Z=',F3.0,'  U*=',F7.2,                             "
                      "'  KINTER=',F3.0,'  T(MeV)=',F8.3)",
                      j, a, t.snu(2, j), t.snu(3, j), t.snu(4, j), tkin);
  }
}

}  // namespace kv
