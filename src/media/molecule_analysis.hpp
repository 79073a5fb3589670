// Whole-molecule composition of hydrogenous media and the hydrogen bound to each element.
#pragma once

#include <cstdint>
#include <span>

namespace kv {

// Atom counts and hydrogen sites of medium m (run for every medium when APCORR is on).
void molecule_analysis(const int32_t& m);
// Lowers the sites of element k of medium m to its next allowed valence; count follows.
void forbidden_valency(std::span<int64_t> sites, int64_t& count, const int32_t& k,
                       const int32_t& bound, const int32_t& m);

}  // namespace kv
