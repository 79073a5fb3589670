// Products of the generator into the event tables: identity codes to transport kinds, the
// cascade memory and the pre-equilibrium ejectiles into spt, and spt's charge code and mass.
#pragma once

#include <cstdint>

#include "reaction/hadron_table.hpp"
#include "recio/farray.hpp"

namespace kv {

// Per-code statistics of idpjpr in the order of the hadron table; read by nobody.
struct idpjpr_tables_block {
  farray<float, hadron_kinds> tsum;      // MeV, kinetic energies converted so far
  farray<int32_t, hadron_kinds> ncount;  // products converted so far
  farray<int32_t, hadron_kinds> jplast;  // JPART given to the last of them
};
inline idpjpr_tables_block idpjpr_tables;

// spt_kind(jpart, code, mass): the charge code and the mass (MeV) that spt words 5 and 6 carry
// for a product of kind jpart until genorx converts them; both 0 for a kind without a row.
void spt_kind(const int32_t& jpart, float& code, float& mass);

// idpjpr(idp, jpart, t_mev): JPART of a hadron identity code (0: not handed to the transport),
// counting t_mev (MeV) in the code's statistics.
void idpjpr(const int32_t& idp, int32_t& jpart, const float& t_mev);
// orxcon(mv, kspt): the mv cascade particles of memorx into spt from column 1; kspt is the next
// free column.
void orxcon(const int32_t& mv, int32_t& kspt);
// prespt(kfirst, klast, kspt, iret, px, py, pz): memorx entries kfirst..klast-1 into spt from
// column kspt; iret := 1 when spt would overflow. px, py, pz are the residue's momentum.
void prespt(const int32_t& kfirst, const int32_t& klast, int32_t& kspt, int32_t& iret,
            const float& px, const float& py, const float& pz);
// typart(icharg, rmass, jpart): JPART of a charge code and a mass in MeV; a pair without a
// kind ends the run.
void typart(const int32_t& icharg, const float& rmass, int32_t& jpart);

}  // namespace kv
