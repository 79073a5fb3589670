// Once-per-run set-up of the string model's switches, units and constants.
#include "hadron/decays.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "transport/reaction_services.hpp"

namespace kv {

void initam() {
  auto& s = qgsm_settings;
  s.e_switch = static_cast<double>(4.4f);
  s.inunit = 18;
  s.spare_units(1) = 17;
  s.spare_units(2) = 5;
  s.prunit = 6;  // standard output until the first interaction sets 16
  s.nodcay = 0;
  s.notre = 0;

  qgsm_print_switch.print_switch = 0;
  cascade_pair_tables.elastic_switch = 0;
  qgsm_run_mode.run_mode = 0;
  cascade_nuclei.qgsm_switch = 0;
  interaction_scalars.iseamode = 0;
  interaction_scalars.idifmode = 0;
  fragmentation_switch.formation_rule = 0;
  cascade_pair_tables.iform = 0;
  cascade_work.slot_order = 1;
  qgsm_event_flags.mode_switch = 1;
  s.cm_output = 1;

  setcon();
  const int32_t no_listing = 0;
  setdky(no_listing);
}

}  // namespace kv
