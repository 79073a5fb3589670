/*
 * Keeps the tables of heavy ions already built, so that returning to an earlier ion costs a copy
 * instead of a calculation. set_up_ion_tables checks the ion that the live tables hold, then the
 * kept entries, and only then builds and saves over the least recently used entry. The counter
 * ion_cache.uses orders entries by age, and a last_use of 0 marks an unused one. ion_cache.loaded
 * names the entry that matches the live tables.
 */
#include "media/ion_table_cache.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "media/range_tables.hpp"
#include "recio/formatted_write.hpp"
#include "run/beam_parameters.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

constexpr int32_t heavy_ion_row = static_cast<int32_t>(stopping_rows);
// calmhi writes this slot as a literal 15, so the two must agree.
constexpr int32_t heavy_ion_slot = 15;  // cross-section slot of the heavy ion
constexpr int32_t heavy_ion_charge_listed = 20;

void save(kept_ion& k) {
  const int32_t nm = medium_tables.nummed;
  k.media = nm;
  k.sigma.resize(std::size_t(nm) * num_enet);
  k.range.resize(std::size_t(nm) * grid_nodes);
  k.depth.resize(std::size_t(nm) * grid_nodes);
  k.stopping.resize(std::size_t(nm) * grid_nodes);
  for (int32_t m = 1; m <= nm; ++m) {
    // Medium m owns block m - 1 of each flat vector, so medium 3 starts at 2 * grid_nodes. Copying
    // a block in one go relies on the first table index running consecutively in memory.
    const std::size_t s = std::size_t(m - 1) * num_enet, g = std::size_t(m - 1) * grid_nodes;
    std::memcpy(&k.sigma[s], &macro_cross_sections.sigmac(1, heavy_ion_slot, m),
                sizeof(float) * num_enet);
    std::memcpy(&k.range[g], &ranmac.ranmac(1, heavy_ion_row, m), sizeof(double) * grid_nodes);
    std::memcpy(&k.depth[g], &ranmac.optmac(1, heavy_ion_row, m), sizeof(double) * grid_nodes);
    std::memcpy(&k.stopping[g], &ranmac.dedxrd(1, heavy_ion_row, m), sizeof(double) * grid_nodes);
  }
}

void restore(const kept_ion& k) {
  for (int32_t m = 1; m <= k.media; ++m) {
    const std::size_t s = std::size_t(m - 1) * num_enet, g = std::size_t(m - 1) * grid_nodes;
    std::memcpy(&macro_cross_sections.sigmac(1, heavy_ion_slot, m), &k.sigma[s],
                sizeof(float) * num_enet);
    std::memcpy(&ranmac.ranmac(1, heavy_ion_row, m), &k.range[g], sizeof(double) * grid_nodes);
    std::memcpy(&ranmac.optmac(1, heavy_ion_row, m), &k.depth[g], sizeof(double) * grid_nodes);
    std::memcpy(&ranmac.dedxrd(1, heavy_ion_row, m), &k.stopping[g], sizeof(double) * grid_nodes);
  }
}

// The log line that ropthi writes for an ion above the listed charges, written again when its
// kept tables are taken so that the log reads the same as when they are built every time.
void log_heavy_ion() {
  const int32_t z = static_cast<int32_t>(projectile_az.zproj);
  const auto& s = element_table.symb(std::clamp<int32_t>(z, 1, num_nuclides));
  kv_info(recio::format("(' Calculating for Ion-Projectile  ',A2,I3,' ...')",
                        std::string_view(s.data(), s.size()),
                        static_cast<int32_t>(projectile_az.aproj)));
}

}  // namespace

void set_up_ion_tables() {
  const float a = projectile_az.aproj, z = projectile_az.zproj;
  const bool listed = static_cast<int32_t>(z) <= heavy_ion_charge_listed;
  const uint64_t now = ++ion_cache.uses;
  if (ion_cache.loaded >= 0) {
    kept_ion& k = ion_cache.entry[ion_cache.loaded];
    if (k.a == a && k.z == z) {
      k.last_use = now;
      return;
    }
  }
  // The strict comparison below lets the lowest index win a tie, so unused entries fill from the
  // front before any kept ion is replaced.
  int oldest = 0;
  const int places = ion_cache_places();
  for (int i = 0; i < places; ++i) {
    kept_ion& k = ion_cache.entry[i];
    // An entry saved for another number of media does not count as a match, since its blocks would
    // not cover the current ones.
    if (k.last_use != 0 && k.a == a && k.z == z && k.media == medium_tables.nummed) {
      restore(k);
      if (!listed) log_heavy_ion();
      k.last_use = now;
      ion_cache.loaded = i;
      return;
    }
    if (k.last_use < ion_cache.entry[oldest].last_use) oldest = i;
  }
  // calmhi also forgets the loaded ion, which is why ion_cache.loaded is set only after the build
  // and the save.
  calmhi(0);
  if (listed)
    ropthi20(0);
  else
    ropthi(0);
  ++ion_cache.built;
  kept_ion& k = ion_cache.entry[oldest];
  k.a = a;
  k.z = z;
  k.last_use = now;
  save(k);
  ion_cache.loaded = oldest;
}

int ion_cache_places() {
  constexpr std::size_t budget = std::size_t(32) << 20;  // bytes
  // Counting at least one medium avoids a division by zero. At 1 MiB per ion the budget gives 32
  // places, subject to ion_cache_entries; at 4 MiB it gives 8, which is raised to 16, so the
  // budget can be exceeded.
  const std::size_t per_ion = std::size_t(std::max<int32_t>(medium_tables.nummed, 1)) *
                              (sizeof(float) * num_enet + 3 * sizeof(double) * grid_nodes);
  return static_cast<int>(
      std::clamp<std::size_t>(budget / per_ion, 16, std::size_t(ion_cache_entries)));
}

int32_t ion_tables_built() { return ion_cache.built; }

}  // namespace kv
