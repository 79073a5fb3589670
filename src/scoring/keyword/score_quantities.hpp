// Quantity ids of the keyword detectors (a page's quantity and the types of its differential
// axes), as the Quantity and Diff1type/Diff2type words name them.
#pragma once

#include <cstdint>

namespace kv {

namespace qty {
constexpr int32_t none = 0;  // no quantity; also a differential axis that is not used
constexpr int32_t energy = 1, fluence = 2, crossflu = 3, letflu = 4, dose = 5, dlet = 6, tlet = 7,
                  avg_energy = 8, avg_beta = 9, spc = 10, material = 11, ddd = 12, alanine = 13,
                  normcount = 14, petcount = 15, dletg = 16, tletg = 17, zone = 18, nmedium = 19,
                  rho = 20, mevneq = 24, angle = 25, trace = 26;
// Quantities of the particle itself, used as differential axes.
constexpr int32_t ekin = 27, enuc = 28, eamu = 29, nucleons = 30, amass = 31, generation = 33,
                  id = 34, let = 35, mdedx = 36;
constexpr int32_t nkerma = 38, dosegy = 39, doseeqv = 40, eqvdose = 41, user1 = 42, user2 = 43,
                  neqvdose = 44, dz2beta2 = 46, tz2beta2 = 47, dq = 48, tq = 49, dzeff2beta2 = 53,
                  tzeff2beta2 = 54, count = 55, normcountpoint = 56, countpoint = 57, moca_yf = 58,
                  moca_yd = 59, dqeff = 61, tqeff = 62, mcpl = 63;
}  // namespace qty

// The quantities averaged over the loss or the length of a step: their pages hold the weighted
// sum and the sum of the weights.
constexpr bool is_weighted_quantity(int32_t q) {
  switch (q) {
    case qty::dlet:
    case qty::tlet:
    case qty::avg_energy:
    case qty::avg_beta:
    case qty::dletg:
    case qty::tletg:
    case qty::angle:
    case qty::dz2beta2:
    case qty::tz2beta2:
    case qty::dq:
    case qty::tq:
    case qty::dzeff2beta2:
    case qty::dqeff:
    case qty::tzeff2beta2:
    case qty::tqeff:
    case qty::moca_yf:
    case qty::moca_yd:
      return true;
    default:
      return false;
  }
}

// How a page's bins are normalised (score_page::norm_class, written to the token file): maps,
// counts, per primary, a weighted sum over its weights, a particle list.
namespace norm {
constexpr int8_t map = 0, count = 1, per_primary = 2, weighted = 3, list = 4;
}  // namespace norm

// Doubles of one particle of a particle-list (mcpl) page, in their order in the page.
namespace list_slot {
constexpr int pdg = 0, x = 1, y = 2, z = 3, u = 4, v = 5, w = 6, ekin = 7;
constexpr int words = 8;
}  // namespace list_slot

}  // namespace kv
