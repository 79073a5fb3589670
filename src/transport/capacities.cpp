#include "transport/capacities.hpp"

#include "transport/cutoffs.hpp"
#include "transport/particle_tree.hpp"

namespace kv {

namespace {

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

  transport_cutoffs.ncutoff = static_cast<int32_t>(num_cutoff_kinds);
}

}  // namespace kv
