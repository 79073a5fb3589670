// Decays of pions, kaons and muons into the products table.
#pragma once

namespace kv {

// Decays the particle of tree row LINE2 + 1; its products go into spt.
void decay1();

}  // namespace kv
