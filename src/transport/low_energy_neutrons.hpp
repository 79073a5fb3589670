// Low-energy neutron transport: set-up of its cross sections and the transport after a history.
#pragma once

namespace kv {

void lnmacr();  // macroscopic group constants of every medium
void clerln();  // clears the run tallies
void neutlo();  // transports the neutron sources stored during the history

}  // namespace kv
