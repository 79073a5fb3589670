// placeholder until the low-energy neutrons are built
#include "transport/low_energy_neutrons.hpp"

namespace kv {

void lnmacr() {}  // placeholder until the low-energy neutrons are built
void clerln() {}  // placeholder until the low-energy neutrons are built
void neutlo() {}  // placeholder until the low-energy neutrons are built

}  // namespace kv
