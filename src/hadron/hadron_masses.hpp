// Hadron masses and widths: table masses, resonance samplers and width routines.
#pragma once

#include <cstdint>

namespace kv {

// amass: mass of a code in GeV, sampled for the rho and Delta while mode_switch is 1.
double amass(const int32_t& id);
// amassf: the table or constituent mass of a code, never sampled.
double amassf(const int32_t& id);
// amas: mass of a low-energy index (1..18 mesons, 37..54 baryons), sampled like amass.
double amas(const int32_t& ik);
// gamhe: width of a meson or baryon of u, d, s, c from the width tables.
double gamhe(const int32_t& id);
// gdm: energy-dependent width of the Delta at mass amd.
double gdm(const double& amd);
// mdelta: draws a Delta mass amd and its width gamma.
void mdelta(double& amd, double& gamma);
// mrho: draws a rho mass amr and its width gamma.
void mrho(double& amr, double& gamma);
// width: a random mass shift x with |x| <= gamma.
double width(const double& gamma);

}  // namespace kv
