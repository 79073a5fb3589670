// placeholder until media tables are built
#include "media/media_setup.hpp"

namespace kv {

void inmacr2() {}
void bdprin() {}

}  // namespace kv
