// placeholder until the particle tree and the low-energy neutrons are built
#include "transport/low_energy_neutrons.hpp"
#include "transport/particle_tree.hpp"

namespace kv {

void gentre(const int32_t&) {}  // placeholder until the particle tree is built
void lnmacr() {}                // placeholder until the low-energy neutrons are built
void clerln() {}                // placeholder until the low-energy neutrons are built
void neutlo() {}                // placeholder until the low-energy neutrons are built

}  // namespace kv
