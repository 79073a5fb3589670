// Process-wide blocks of the media tables: the energy grid, the range, optical-depth and
// stopping-power tables, the external tables, the kept heavy-ion tables and the straggling state.
#pragma once

#include <cstdint>
#include <vector>

#include "media/media_tables.hpp"
#include "recio/farray.hpp"
#include "run/constants.hpp"

namespace kv {

constexpr long grid_nodes = 432;    // nodes of the energy grid tr
constexpr long stopping_rows = 13;  // particle rows; row 13 is the heavy ion being transported
constexpr long table_ions = 20;     // ions of charge 1..20

// Segments of the energy grid: last node, value of that node and step, in keV per nucleon, so
// that every node is the decimal number written, rounded once to the nearest double.
struct grid_segment {
  int last;
  long last_value;
  long step;
};
inline constexpr grid_segment grid_segments[] = {
    {21, 100, 5},          {23, 150, 25},         {44, 1200, 50},       {122, 9000, 100},
    {127, 10000, 200},     {145, 19000, 500},     {176, 50000, 1000},   {351, 400000, 2000},
    {366, 460000, 4000},   {370, 480000, 5000},   {382, 600000, 10000}, {402, 1000000, 20000},
    {422, 1500000, 25000}, {432, 2000000, 50000},
};

// Tables per node j, row r and medium m: range (cm at rhomed) and optical depth from 0 to
// tr(j), and the mass stopping power (MeV cm2/g) at tr(j).
struct ranmac_block {
  ranmac_block() {
    tr(1) = 0.0;
    int node = 1;
    for (const grid_segment& s : grid_segments) {
      const int first = node + 1;
      for (int j = first; j <= s.last; ++j)
        tr(j) = double(s.last_value - long(s.last - j) * s.step) / kev_per_mev;
      node = s.last;
    }
  }
  farray<double, grid_nodes> tr;  // MeV per nucleon, ascending, tr(1) = 0
  farray<double, grid_nodes, stopping_rows, max_media> ranmac;
  farray<double, grid_nodes, stopping_rows, max_media> optmac;
  farray<double, grid_nodes, stopping_rows, max_media> dedxrd;
  int32_t nrowmac = static_cast<int32_t>(stopping_rows);
  int32_t ntr = static_cast<int32_t>(grid_nodes);
};
inline ranmac_block ranmac;

// The same for the ion of charge Z (second index) with mass number apr20(Z).
struct ranion_block {
  farray<double, grid_nodes, table_ions, max_media> ranion;
  farray<double, grid_nodes, table_ions, max_media> opdion;
  farray<double, grid_nodes, table_ions, max_media> stpion;
  int32_t ntrion = static_cast<int32_t>(grid_nodes);
};
inline ranion_block ranion;

// Mass numbers of the listed ions of charge 1..20, and their charges.
struct ion_list_block {
  farray<float, table_ions> apr20;
  farray<float, table_ions> zpr20;
};
inline ion_list_block make_ion_list() {
  ion_list_block l{};
  constexpr float a[table_ions] = {1,  4,  7,  9,  11, 12, 14, 16, 19, 20,
                                   23, 24, 27, 28, 31, 32, 35, 40, 39, 40};
  for (long z = 1; z <= table_ions; ++z) {
    l.apr20(z) = a[z - 1];
    l.zpr20(z) = float(z);
  }
  return l;
}
inline const ion_list_block ion_list = make_ion_list();

// ---- External stopping-power tables -----------------------------------------------------

constexpr long external_ions = 18;  // ions Z = 1..18 have columns in a table file
constexpr long external_rows = 53;  // data rows of a table file, the 53 print energies

// Installed tables per node of tr, ion and medium, and the per-medium replacement flags.
struct stopping_tables_ext_block {
  farray<double, grid_nodes, external_ions, max_media> ranbbz;  // cm at rhomed
  farray<double, grid_nodes, external_ions, max_media> opdbbz;  // interaction lengths
  farray<double, grid_nodes, external_ions, max_media> stpbbz;  // MeV cm2/g
  int32_t ntrbbz = static_cast<int32_t>(grid_nodes);
  int32_t nbb1 = 0;  // nodes of tr equal to the first and last energy of the table installed
  int32_t nbb2 = 0;
  farray<int32_t, max_media> irepl;  // 1 when the medium's tables come from a file
};
inline stopping_tables_ext_block stopping_tables_ext;

// The table file read last.
struct stopping_table_raw_block {
  farray<double, external_rows> etab;                 // MeV per nucleon
  farray<double, external_rows, external_ions> stab;  // MeV cm2/g of the ion of charge column
  int32_t icrutab = 0;                                // ICRU id of the medium being treated
};
inline stopping_table_raw_block stopping_table_raw;

// ---- Kept tables of the heavy ions ------------------------------------------------------

// Ions whose tables are kept at most: 1000 histories of 290 MeV/u carbon in water meet 28 kinds
// of fragment and recoil, 5000 meet 34; beyond the places the least recently used ion is
// replaced.
constexpr int ion_cache_entries = 64;

// One kept ion: its cross sections and its three table rows for media 1..media, medium after
// medium.
struct kept_ion {
  float a = 0.0f, z = 0.0f;
  int32_t media = 0;
  uint64_t last_use = 0;         // 0: empty
  std::vector<float> sigma;      // 1/cm, num_enet per medium
  std::vector<double> range;     // cm, grid_nodes per medium
  std::vector<double> depth;     // grid_nodes per medium
  std::vector<double> stopping;  // MeV cm2/g, grid_nodes per medium
};

struct ion_cache_block {
  kept_ion entry[ion_cache_entries];
  int loaded = -1;  // entry the tables hold, -1 none known
  uint64_t uses = 0;
  int32_t built = 0;
};
inline ion_cache_block ion_cache;

// Forgets every kept ion and which ion the tables hold; the media set-up calls it, since the
// tables depend on the media.
inline void clear_ion_tables() {
  for (kept_ion& k : ion_cache.entry) k.last_use = 0;
  ion_cache.loaded = -1;
  ion_cache.built = 0;
}

// Marks the heavy-ion tables as holding no kept ion; calmhi, ropthi20 and ropthi call it, since
// they overwrite them.
inline void forget_loaded_ion() { ion_cache.loaded = -1; }

// ---- Straggling ------------------------------------------------------------------------

// Constants of the particle and medium of the last prepstr.
struct straggling_state_block {
  double t0;      // MeV per nucleon at the start of the step
  double mass;    // MeV
  double charge;  // charge number
  int32_t jpart;
  // Moliere constants of the medium (filled by initmol) and of the last piece.
  farray<double, max_medium_elements> mol_a;  // u
  farray<double, max_medium_elements> mol_z;
  farray<double, max_medium_elements> mol_w;  // mass fractions
  int32_t mol_n;                              // elements
  double mol_rho;                             // g/cm3, density of the scattering constants
  double mol_z2;                              // charge squared
  farray<double, max_medium_elements> mol_h;  // w Z (Z + 1) / A per element
  double mol_zs;                              // sum of w Z (Z + 1) / A over the elements
  double mol_ze;                              // minus 2/3 of the same sum weighted with ln Z
  double mol_e;                               // MeV, total energy of the last piece
  double mol_chicc;
  double mol_z2s;                        // z^2 times the piece length
  const double* range_column = nullptr;  // cm at the nominal density, on the grid tr
  double range_scale = 1.0;              // nominal to local range: 1 / density ratio
  int32_t ncopy = static_cast<int32_t>(grid_nodes);
  double sum_na;  // sum of n_i A_i
  double sum_nz;  // sum of n_i Z_i
  double rho;     // g/cm3, local density
  double radl;    // cm, radiation length at the local density
  // Quantities of the step's particle and medium that every piece reads, formed once per step.
  double nucleons;  // nucleons of the particle, by which the energies per nucleon are multiplied
  double za;        // sum_nz / sum_na, 0 without nucleons
  double me_m;      // electron mass over the particle's mass
};
inline straggling_state_block straggling_state;

// Outcomes of a straggled step (kstrag of step_straggling).
constexpr int32_t straggling_reached_end = 3;  // the whole distance was travelled
constexpr int32_t straggling_stopped = 4;      // the particle stopped inside the distance

// Result of the last stragl run.
struct step_straggling_block {
  double tstep;             // MeV per nucleon at the end of the step
  farray<double, 3> defl;   // cm, end point in the frame of the start direction
  double path;              // cm, accumulated path (the routine's own)
  farray<double, 3> dispv;  // cos theta, sin phi, cos phi of the final direction
  int32_t kstrag;           // straggling_reached_end or straggling_stopped
};
inline step_straggling_block step_straggling;

// Direction cosines at the start of the step, of the chord after the trial run and at the end.
struct step_direction_block {
  farray<double, 3> cxs;
  farray<double, 3> cxm;
  farray<double, 3> cxe;
};
inline step_direction_block step_direction;

// Mass density (g/cm3) at the particle's position, written before every charged step.
struct local_density_block {
  float rhocur;
};
inline local_density_block local_density;

}  // namespace kv
