#include "run/entry.hpp"

namespace kv {

int kv_main(int, char**) { return 0; }

}  // namespace kv
