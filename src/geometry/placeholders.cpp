// placeholder until geometry is built
#include "geometry/geometry_setup.hpp"

namespace kv {

void geoini() {}

}  // namespace kv
