// The fixed-column detectors: their descriptions, accumulators, scoring types and card reader.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/farray.hpp"
#include "run/text_utils.hpp"
#include "scoring/legacy/detector_slots.hpp"

namespace kv {

constexpr long max_detectors = 500;          // detectors, auxiliary and SPC-generated included
constexpr long max_depth_boundaries = 1000;  // boundaries of one depth grid
constexpr long det_slots = 10;               // real-valued description words per detector
constexpr long idet_slots = 13;              // integer description words per detector
constexpr int detfile_length = 4096;         // characters of an output file name
constexpr int geotyp_length = 10;            // characters of a detector kind keyword
constexpr int detector_card_length = 4165;   // characters of one card buffer
constexpr int spc_depth_steps = 80;          // boundaries of the SPC depth grid
constexpr int spc_default_species = 6;       // fragment charges 1 to 6 of an SPC group

// Scoring type codes (idet(5, n)).
namespace score_type {
constexpr int32_t none = 0, energy = 1, fluence = 2, crossflu = 3, letflu = 4, dose = 5, dlet = 6,
                  tlet = 7, avg_energy = 8, avg_beta = 9, spc = 10, material = 11, ddd = 12,
                  alanine = 13, counter = 14, pet = 15, dletg = 16, tletg = 17, zone = 18,
                  medium = 19, rho = 20, q = 21, flu_char = 22, flu_neut = 23, mevneq = 24;
}  // namespace score_type

// Differential variables (idet(10, n)).
namespace diff_variable {
constexpr int32_t energy = 1, let = 2, angle = 3;
}

using detfile_text = std::array<char, detfile_length>;  // blank-padded
using geotyp_text = std::array<char, geotyp_length>;    // blank-padded

struct detector_tables_block {
  // Column n: z boundaries (cm) of the depth grid of detector n.
  farray<double, max_depth_boundaries, max_detectors> zgrid;
  // Column n: 1-3 start (cm) or plane point, 4-6 end (cm) or normal, 7-8 differential bounds
  // (MeV, keV/um or rad), 9 inverse voxel volume (1/cm3), 10 threshold (MeV per nucleon).
  farray<double, det_slots, max_detectors> det;
  // Column n: 1-3 bins, 4 particle, 5 scoring type, 6 Z, 7 A, 8 LETFLU medium, 9 differential
  // bins (negative: logarithmic), 10 differential variable, 11 first zone, 12 placeholders,
  // 13 spatial bins.
  farray<int32_t, idet_slots, max_detectors> idet;
  int64_t nplace;  // placeholders of all detectors
  int32_t ndet;    // detectors, auxiliary and SPC-generated included
  farray<detfile_text, max_detectors> detfile;
  farray<geotyp_text, max_detectors> geotyp;  // columns 1-10 of the first card
};
inline detector_tables_block detector_tables;

// The accumulators of all detectors, nplace each; element k (from 1) is bin[k - 1].
struct detector_bins_block {
  std::vector<double> bin;   // sums of the run
  std::vector<double> bin2;  // working storage of the writers
};
inline detector_bins_block detector_bins;

// Reads detect.dat (fixed-column form), fills detector_tables, writes the GEOMAP maps and
// allocates the accumulators.
void initdet();
// The unit vector of polar cosine ct and azimuth sine sf and cosine cf.
void vectfly(const double& ct, const double& sf, const double& cf, double& u, double& v, double& w);

// The scoring types by their keywords, each with the type of its auxiliary detector (the
// denominator of a ratio type).
struct type_name {
  const char* name;
  int32_t code;
  int32_t auxiliary;  // -1 for no ratio
};

inline constexpr type_name type_names[] = {
    {"NONE", score_type::none, -1},
    {"ENERGY", score_type::energy, -1},
    {"FLUENCE", score_type::fluence, -1},
    {"CROSSFLU", score_type::crossflu, -1},
    {"LETFLU", score_type::letflu, -1},
    {"DOSE", score_type::dose, -1},
    {"DLET", score_type::dlet, score_type::energy},
    {"TLET", score_type::tlet, score_type::flu_char},
    {"AVG-ENERGY", score_type::avg_energy, score_type::fluence},
    {"AVG-BETA", score_type::avg_beta, score_type::fluence},
    {"SPC", score_type::spc, -1},
    {"MATERIAL", score_type::material, score_type::fluence},
    {"DDD", score_type::ddd, -1},
    {"ALANINE", score_type::alanine, -1},
    {"COUNTER", score_type::counter, -1},
    {"PET", score_type::pet, -1},
    {"DLETG", score_type::dletg, score_type::energy},
    {"TLETG", score_type::tletg, score_type::flu_char},
    {"ZONE", score_type::zone, -1},
    {"MEDIUM", score_type::medium, -1},
    {"RHO", score_type::rho, -1},
    {"Q", score_type::q, score_type::energy},
    {"FLU-CHAR", score_type::flu_char, -1},
    {"FLU-NEUT", score_type::flu_neut, -1},
    {"1MEVNEQ", score_type::mevneq, -1},
};

// Accessors of the blocks, shared by the fixed-column modules.

// The text of a blank-padded field without its trailing blanks and NULs.
inline std::string_view field_text(std::span<const char> text) {
  return std::string_view(text.data(), static_cast<std::size_t>(lengthzero(text)));
}

// True when the kind keyword of detector n is exactly the given text.
inline bool geotyp_is(long n, std::string_view k) {
  return field_text(detector_tables.geotyp(n)) == k;
}

// The auxiliary type of a ratio type (its denominator), or -1 when the type is no ratio.
inline int32_t auxiliary_type(int32_t type) {
  for (const type_name& t : type_names)
    if (t.code == type) return t.auxiliary;
  return -1;
}

// Column n of det and idet as spans of their 10 and 13 words.
inline std::span<double> det_column(long n) {
  return std::span<double>(&detector_tables.det(det_slot::low_1, n), det_slots);
}
inline std::span<int32_t> idet_column(long n) {
  return std::span<int32_t>(&detector_tables.idet(idet_slot::bins_1, n), idet_slots);
}

// Counts the bins of detector n (column n of idet) and adds its placeholders to nplace.
inline void idetmem(std::span<int32_t> idet, int64_t& nplace) {
  idet[index_of(idet_slot::spatial_bins)] = idet[index_of(idet_slot::bins_1)] *
                                            idet[index_of(idet_slot::bins_2)] *
                                            idet[index_of(idet_slot::bins_3)];
  idet[index_of(idet_slot::placeholders)] =
      idet[index_of(idet_slot::spatial_bins)] * std::abs(idet[index_of(idet_slot::diff_bins)]);
  nplace += idet[index_of(idet_slot::placeholders)];
}

}  // namespace kv
