// Writers of the self-describing token files (".bdo"): file start, single tokens, identity.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kv {

// Tags of the token files. Header and run description first, then geometry, estimator, page.
namespace tag {
constexpr uint64_t version = 0x0000, build_date = 0x0001, save_time = 0x0002, user = 0x0003,
                   host = 0x0004, revision = 0x0005;
constexpr uint64_t source_jpart = 0xCB00, source_a = 0xCB01, source_z = 0xCB02,
                   source_energy = 0xCB08, source_total_energy = 0xCB0F,
                   source_energy_per_u = 0xCB10, source_energy_per_a = 0xCB11;
constexpr uint64_t deltae = 0xCC00, demin = 0xCC01, stragg = 0xCC02, mscat = 0xCC03,
                   neutrlcut = 0xCC04, nucre = 0xCC05, emtrans = 0xCC06, beam_word11 = 0xCC07,
                   neutrfast = 0xCC08, beam_word13 = 0xCC09, apcorr = 0xCC0A, ioffset = 0xCC0B,
                   bmodmc = 0xCC0C, bmodtrans = 0xCC0D, bmod_zone = 0xCC0E, dose_particles = 0xCC0F,
                   target_dose = 0xCC10, ixfirs = 0xCC11;
constexpr uint64_t primaries_simulated = 0xAA00, cpu_time_mark0 = 0xAA01, cpu_time_mark1 = 0xAA02;
constexpr uint64_t ct_angles = 0xCE00, ct_isocentre = 0xCE01, ct_lengths = 0xCE02;
constexpr uint64_t geo_type = 0xE000, geo_name = 0xE001, geo_start = 0xE002, geo_stop = 0xE003,
                   geo_bins = 0xE004, geo_volumes = 0xE006, geo_unit_texts = 0xE009,
                   geo_unit_ids = 0xE00A;
constexpr uint64_t est_name = 0xEE00, est_pages_legacy = 0xEE01, est_pages = 0xEE02,
                   est_primaries = 0xEE03;
constexpr uint64_t page_separator = 0xFFCD, page_quantity = 0xDD30, page_index = 0xDD31,
                   page_norm_class = 0xDD32, page_rescale = 0xDD33, page_offset = 0xDD34,
                   page_unit_ids = 0xDD37, page_data = 0xDDBB, page_unit_texts = 0xDDBC,
                   page_diff_types = 0xDDD1, page_diff_min = 0xDDD2, page_diff_max = 0xDDD3,
                   page_diff_bins = 0xDDD4, page_unit_slash = 0xDDD5, page_settings = 0xDDE0,
                   page_filters = 0xDDF0;
}  // namespace tag

constexpr int token_type_size = 8;      // bytes of the type text of a token
constexpr int token_version_size = 16;  // bytes of the version field of the file start
constexpr const char* token_magic = "xKRV7T";
constexpr const char* page_separator_text = "***    NEW PAGE    ***";

// Bytes that a text of the given length takes in a token: up to the next multiple of 8 above it.
constexpr uint64_t token_text_size(uint64_t length) { return length + 8 - length % 8; }

// Writes one token of doubles.
void wf(std::FILE* f, uint64_t tag, const double* values, uint64_t count);
// Writes one token of 64-bit integers.
void wi(std::FILE* f, uint64_t tag, const int64_t* values, uint64_t count);
// Widens 32-bit integers (count 1 to 3) to 64 bits and writes them as one integer token.
void write_token_int(std::FILE* f, uint64_t tag, const int32_t* values, uint64_t count);
// Writes one text token, NUL-padded.
void write_token_string(std::FILE* f, uint64_t tag, const char* text);
// Writes the file start: magic, byte-order marker and the "major.minor" version field.
void write_token_file_start(std::FILE* f);
// Writes the identity tokens that start every token file: version, build date, the format
// revision, the save time and, when they can be obtained, the login and host names.
void write_token_identity(std::FILE* f, int64_t revision);

}  // namespace kv
