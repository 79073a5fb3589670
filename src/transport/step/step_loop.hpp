// Step loop: transport of the working particle zone by zone and step by step.
#pragma once

#include <cstdint>

namespace kv {

// State of the step loop that lasts for the whole run.
struct step_loop_state_block {
  int32_t discarded;      // particles discarded in undefined zones
  int32_t photon_warned;  // the experimental photon transport has been announced
};
inline step_loop_state_block step_loop_state;

// Transports the particle of tree row LINE2 and writes its end into row LINE2 + 1; failed = 1
// when it needed a 5000th step record.
void range(int32_t& failed);
// Step of a charged particle: energy Tend and length s at the end, end state kstate (0, 3, 4).
void passz(float& tau, const int32_t& jpart, const double& t, const float& tcut,
           const int32_t& medium, const double& sprim_defl, double& tend, double& s,
           int32_t& kstate, const double& sprim);
// Step of a neutral hadron; end state 0 or 3.
void passn(float& tau, const int32_t& jpart, const double& t, const int32_t& medium,
           const double& sprim, double& tend, double& s, int32_t& kstate);
// Photon step: straight to the zone boundary.
void passphot(float& tau, const int32_t& jpart, const double& t, const double& unused,
              const int32_t& medium, const double& sprim, double& tend, double& s, int32_t& kstate);
// Lists the step records of the last particle in the log.
void strggl();

}  // namespace kv
