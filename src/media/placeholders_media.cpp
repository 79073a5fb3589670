// placeholder until media tables are built
#include "media/media_setup.hpp"

namespace kv {

void inmacr2() {}
void bdprin() {}
void calmac(int32_t&) {}
void calmhi(int32_t&) {}

}  // namespace kv
