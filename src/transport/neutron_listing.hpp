// Listing of the neutron sources stored during each history (file "for028").
#pragma once

#include <cstdint>

namespace kv {

// Appends the neutrons of the neutron store of history n to the listing.
void writln(const int32_t& n);

}  // namespace kv
