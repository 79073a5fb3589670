// Token files (format revision 1) of the fixed-column detectors and their GEOMAP maps.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kv {

// Saves every fixed-column detector as a token file; returns 1.
int32_t kv_legacy_save_f();
// Computes and writes the map of GEOMAP detector n (from 1).
void savegeomap2(const int32_t& n);

// Index (from 0) of the first value of detector n (from 1) in bin.
int64_t _detector_data(int32_t n);
// Number of data values of detector n.
int64_t _detector_length(int32_t n);
// Writes the token file of detector n: its own sums, or the given values when data is not null.
void _save_detector_file(int32_t n, const double* data);
// Writes the file start and the header tokens of a revision-1 file for detector n.
void _save_legacy_header(std::FILE* f, int32_t n);
// Writes the one page of detector n with its length values.
void _save_page(std::FILE* f, int32_t n, const double* data);

// One token of count copies of an integer value, written as 64-bit integers.
void _write_int_token_repeated(std::FILE* f, uint64_t tag, int32_t value, uint64_t count);
// One token of count copies of a single-precision value, widened to doubles.
void _write_float_token_repeated(std::FILE* f, uint64_t tag, float value, uint64_t count);

}  // namespace kv
