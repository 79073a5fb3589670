// placeholder until the particle tree, the isotopes and the low-energy neutrons are built
#include "transport/isotopes.hpp"
#include "transport/low_energy_neutrons.hpp"
#include "transport/particle_tree.hpp"

namespace kv {

void gentre(const int32_t&) {}  // placeholder until the particle tree is built
void lnmacr() {}          // placeholder until the low-energy neutrons are built
void clerln() {}          // placeholder until the low-energy neutrons are built
void neutlo() {}          // placeholder until the low-energy neutrons are built
void initis() {}          // placeholder until the isotopes are built

}  // namespace kv
