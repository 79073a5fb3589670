// Natural isotope compositions of the elements, used to choose a target nucleus.
#pragma once

namespace kv {

void initis();

}  // namespace kv
