// Services of the nuclear reaction generator that the transport calls; defined in reaction/.
#pragma once

#include <cstdint>

namespace kv {

// Event flags of the string model. The string model and the reaction generator set them; the
// transport reads event_abort after each reaction, so the block is declared here.
struct qgsm_event_flags_block {
  int32_t mode_switch = 0;       // 1: Delta and rho masses are sampled from their widths
  int32_t decay_cut_switch = 0;  // 1: late eta, omega, phi of the cascade are not decayed
  int32_t event_abort = 0;       // 1: a table border was reached, the event is abandoned
  double xsec_factor = 0.0;      // factor on the pion absorption cross section
};
inline qgsm_event_flags_block qgsm_event_flags;

// Generates one reaction of the secondary table's particle; failed = 1: run the event again.
void genorx(int32_t& failed);
// Closes the event of the reaction generator; flag is set to 0 (nothing to report).
void casevp(int32_t& flag);
// Sets up the string model's switches, units and constants, once per run.
void initam();

}  // namespace kv
