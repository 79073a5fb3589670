// Stand-alone driver of the string-model collision of two cascade particles.
#include "reaction/lowpec.hpp"

namespace kv {

void lowpec(const particle_record& a, const particle_record&, const particle_record& b) {
  cascade_event ev;
  ev.rec1 = a;
  ev.rec2 = b;
  const int32_t offset = 0;
  for (int n = 0; n < 10; ++n) {
    int32_t count = 0, rejected = 0;
    actnam(ev, offset, count, rejected);
  }
}

}  // namespace kv
