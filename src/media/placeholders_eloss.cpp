// placeholder until energy loss is built
#include "media/media_setup.hpp"

namespace kv {

void replacement(const char*) {}

}  // namespace kv
