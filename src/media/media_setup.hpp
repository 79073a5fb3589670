// Media and energy-loss set-up called by the main transport routine, in set-up order.
#pragma once

#include <cstdint>

namespace kv {

void inmacr2();                    // reads mat.dat from unit 22
void bdprin();                     // element table to the log
void calmac(const int32_t& mode);  // macroscopic nuclear cross sections
void calmhi(const int32_t& mode);  // heavy-ion cross sections of the beam ion
void roptpr(const int32_t& mode);  // stopping-power, range and optical-depth tables
void allions(const int32_t& mode);
void replacement(const char* wdir);  // external stopping-power tables
void ropthi20(const int32_t& mode);
void ropthi(const int32_t& mode);
// Ends the run (status 65) when a stopping-power, range, optical-depth or cross-section table
// of a medium holds NaN or an infinity, naming the medium.
void check_tables_finite();

}  // namespace kv
