// Range, optical-depth and stopping-power tables on the fixed energy grid, per particle row, ion
// and medium.
#pragma once

#include <cstdint>

#include "media/media_tables.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr long grid_nodes = 432;    // nodes of the energy grid tr
constexpr long stopping_rows = 13;  // particle rows; row 13 is the heavy ion being transported
constexpr long table_ions = 20;     // ions of charge 1..20

// Tables per node j, row r and medium m: range (cm at rhomed) and optical depth from 0 to
// tr(j), and the mass stopping power (MeV cm2/g) at tr(j).
struct ranmac_block {
  ranmac_block();                 // fills tr
  farray<double, grid_nodes> tr;  // MeV per nucleon, ascending, tr(1) = 0
  farray<double, grid_nodes, stopping_rows, max_media> ranmac;
  farray<double, grid_nodes, stopping_rows, max_media> optmac;
  farray<double, grid_nodes, stopping_rows, max_media> dedxrd;
  int32_t nrowmac = static_cast<int32_t>(stopping_rows);
  int32_t ntr = static_cast<int32_t>(grid_nodes);
};
extern ranmac_block ranmac;

// The same for the ion of charge Z (second index) with mass number apr20(Z).
struct ranion_block {
  farray<double, grid_nodes, table_ions, max_media> ranion;
  farray<double, grid_nodes, table_ions, max_media> opdion;
  farray<double, grid_nodes, table_ions, max_media> stpion;
  int32_t ntrion = static_cast<int32_t>(grid_nodes);
};
extern ranion_block ranion;

// Mass numbers of the listed ions of charge 1..20, and their charges.
struct ion_list_block {
  farray<float, table_ions> apr20;
  farray<float, table_ions> zpr20;
};
extern const ion_list_block ion_list;

// The node j of the energy grid with tr(j) < x <= tr(j + 1) (1 for x up to tr(2), 431 above
// the grid), computed from the grid's uniform segments: what a bisection of tr gives.
int32_t tr_node_below(const double& x);

// Range (cm) and optical depth between total kinetic energies t1 and t2.
double rt1t2(const int32_t& jpart, const int32_t& m, const double& t1, const double& t2);
double opt1t2(const int32_t& jpart, const int32_t& m, const double& t1, const double& t2);

// Range and optical depth gained between energies per nucleon t1 and t2 by the ion in
// projectile_az, from a stopping-power row s(1..n) on tr.
double rt1t2_qi(const int32_t& m, const double& t1, const double& t2, const double* s,
                const int32_t& n);
double opt1t2_qi(const int32_t& m, const double& t1, const double& t2, const double* s,
                 const int32_t& n);

// 1 when tr(j) is one of the 53 print energies.
int32_t nw(const int32_t& j);

}  // namespace kv
