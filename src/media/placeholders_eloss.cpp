// placeholder until energy loss is built
#include "media/media_setup.hpp"

namespace kv {

void roptpr(int32_t&) {}
void allions(int32_t&) {}
void replacement(const char*) {}
void ropthi20(int32_t&) {}
void ropthi(int32_t&) {}

}  // namespace kv
