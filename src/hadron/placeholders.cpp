// Minimal definitions of the high-energy diagram routines that keep the driver running.
#include "hadron/string_diagrams.hpp"

namespace kv {

// placeholder until the string diagrams are built: each asks the driver for a new attempt.
void diftri(int32_t& iret) { iret = 1; }
void regtri(int32_t& iret) { iret = 1; }
void planar(int32_t& iret) { iret = 1; }
void uncyli(int32_t& iret) { iret = 1; }
void annih(int32_t& iret) { iret = 1; }
void difsma(int32_t& iret) { iret = 1; }
void chains(int32_t& iret) { iret = 1; }
void cylin(int32_t& iret) { iret = 1; }
void doubdi(int32_t& iret) { iret = 1; }

}  // namespace kv
