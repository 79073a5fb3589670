// Beamlet source list and the source particle words read by the output headers.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long max_beamlets = 1000000;  // beamlets of one source list
constexpr long beamlet_words = 8;       // columns per beamlet

// Nothing fills this block during a run, so the source kind and values read as zeros.
struct beam_source_block {
  // srcbeam(i, 1) the first number of line i times 1000, (i, 2..k-1) its further numbers as
  // they stand, (i, 7) its weight (the last number), (i, 8) the sum of the weights of
  // beamlets 1 to i.
  farray<float, max_beamlets, beamlet_words> srcbeam;
  int32_t nbeamlets;  // beamlets read
  int32_t srcform;    // numbers per line: 7 deltaE 2D FWHM, 6 2D FWHM, 5 1D FWHM
  int32_t srcspare;   // not written
  int32_t jpartsrc;   // source particle kind
  // srcvals(1) A, (2) charge, (8) MeV per nucleon, (10) polar angle, (11) azimuth.
  farray<float, 14> srcvals;
};
inline beam_source_block beam_source;

// Reads a beamlet list into beam_source and adds its total weight to dose_particles.
void readsource(const char* filename);
// Phase-space sources are not read; does nothing.
void readphsp(const char* filename);

}  // namespace kv
