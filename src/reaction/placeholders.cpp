// placeholder until the reaction generator is built
#include "transport/reaction_services.hpp"

namespace kv {

void genorx(int32_t& failed) { failed = 1; }
void casevp(int32_t& flag) { flag = 0; }
void initam() {}

}  // namespace kv
