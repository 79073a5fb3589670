#include "transport/beam_source.hpp"

#include <cstdint>
#include <string>

#include "recio/list_directed.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/file_units.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

constexpr long weight_column = 7;
constexpr long sum_column = 8;

const char* form_text(int32_t numbers) {
  switch (numbers) {
    case 7:
      return "beamlets in deltaE 2D FWHM format.";
    case 6:
      return "beamlets in 2D FWHM format.";
    default:
      return "beamlets in 1D FWHM format.";
  }
}

[[noreturn]] void bad_line(const char* filename, long line, const std::string& what,
                           const std::string& text) {
  kv_err(std::string("Beamlet list ") + filename + ", line " + std::to_string(line) + ": " + what +
             ": '" + text + "'",
         ex::dataerr);
}

// The numbers of one line, at most 8 (one more than any form has, so that a longer line is
// seen); the count of numbers read is returned, -1 for a value that is not a number.
int read_numbers(const std::string& line, float (&v)[8], std::string& bad) {
  const recio::io_status st =
      recio::read_list(line, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  if (st.ok()) return 8;
  if (st.eof()) return static_cast<int>(st.count);
  bad = st.value.empty() ? st.message : st.value;
  return -1;
}

}  // namespace

void readsource(const char* filename) {
  open_unit_or_end(unit_beamlet_list, filename);
  beam_source.nbeamlets = 0;
  beam_source.srcform = 0;
  // The weights are summed in double precision and the total is added once, truncated, as the
  // spot list's total is; single-precision sums lose whole particles past 2^24.
  double total = 0.0;
  long line_number = 0;
  std::string line;
  recio::io_status st;
  while ((st = recio::read_line(unit_beamlet_list, line)).ok()) {
    ++line_number;
    if (!line.empty() && line[0] == '*') continue;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    float v[8];
    std::string bad;
    const int numbers = read_numbers(line, v, bad);
    if (numbers < 0) bad_line(filename, line_number, "not a number", bad);
    if (numbers < 5 || numbers > 7) {
      bad_line(filename, line_number, "a beamlet line holds 5, 6 or 7 numbers", line);
    }
    // One list, one form: the first beamlet line decides it.
    if (beam_source.srcform == 0) beam_source.srcform = numbers;
    if (numbers != beam_source.srcform) {
      bad_line(
          filename, line_number,
          "beamlet lines of this list hold " + std::to_string(beam_source.srcform) + " numbers",
          line);
    }
    if (beam_source.nbeamlets == max_beamlets) {
      bad_line(filename, line_number,
               "more than " + std::to_string(max_beamlets) + " beamlets in the list", line);
    }
    const long i = ++beam_source.nbeamlets;
    beam_source.srcbeam(i, 1) = v[0] * mev_per_gev_single;
    for (int k = 2; k < numbers; ++k) beam_source.srcbeam(i, k) = v[k - 1];
    const float weight = v[numbers - 1];
    beam_source.srcbeam(i, weight_column) = weight;
    total += weight;
    beam_source.srcbeam(i, sum_column) = static_cast<float>(total);
  }
  if (!st.eof()) {
    kv_err(std::string("Cannot read the beamlet list ") + filename + ": " + st.message, ex::ioerr);
  }
  recio::close_unit(unit_beamlet_list);
  beam_parameters.dose_particles += static_cast<int64_t>(total);
  kv_info(recio::free_list()
              .t("  Found")
              .i(beam_source.nbeamlets)
              .t(form_text(beam_source.srcform))
              .str());
}

void readphsp(const char*) {}

}  // namespace kv
