/*
 * Keeps the forty numeric settings of the reaction models: it loads their defaults, lets a text
 * file replace single values and logs the result. inlevr writes the working copy parlev and the
 * reference copy dflt, readparams changes parlev alone, and prtlevr compares the two to mark
 * overrides. inlevr therefore has to run first; calling it after readparams would wipe the values
 * read.
 */
#include "transport/generator_parameters.hpp"

#include <array>
#include <cmath>
#include <string>

#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "recio/list_directed.hpp"
#include "recio/units.hpp"
#include "run/file_units.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// Defaults of the cascade, pre-equilibrium and de-excitation models; 35 to 38 are unused.
constexpr std::array<float, num_level_parameters> level_default_values = {
    0.01f,  25.0f, 0.2f,   999.999f, 0.007f, 0.025f, 0.545f, 0.05f,  1.097f, 2.704f,
    2.55f,  2.55f, 2.157f, 3.317f,   3.11f,  3.25f,  3.16f,  2.48f,  2.48f,  2.48f,
    2.48f,  1.0f,  0.0f,   3.0f,     16.0f,  2.0f,   0.0f,   0.125f, 0.125f, 16.0f,
    0.002f, 2.0f,  0.65f,  18.0f,    0.0f,   0.0f,   0.0f,   0.0f,   1.0f,   1.0f};

// Labels of the log table; parameters 35 to 38 have none and are not printed.
constexpr std::array<const char*, num_level_parameters> level_labels = {
    "ORX parameter PIDABS:          ",
    "ORX parameter TLIMIT:          ",
    "ORX parameter MMES:            ",
    "ORX parameter MBAR:            ",
    "ORX parameter EPS1,EPS2:       ",
    "ORX parameter VPI:             ",
    "ORX parameter C1,C2:           ",
    "ORX parameter D1,D2:           ",
    "ORX parameter R0N1,R0N2:       ",
    "ORX parameter R0N for H(2,1):  ",
    "ORX parameter R0N for H(3,1):  ",
    "ORX parameter R0N for He(3,2): ",
    "ORX parameter R0N for He(4,2): ",
    "ORX parameter R0N for Li(6,3): ",
    "ORX parameter R0N for Li(7,3): ",
    "ORX parameter R0N for Be(4,9): ",
    "ORX parameter R0N for B(10,5): ",
    "ORX parameter R0N for B(11,5): ",
    "ORX parameter R0N for C(Nat,6):",
    "ORX parameter R0N for N(Nat,7):",
    "ORX parameter R0N for O(Nat,8):",
    "PRECO parameter PRECOM:        ",
    "DEEX parameter ICAN:           ",
    "DEEX parameter IMA:            ",
    "DEEX parameter EPSIL0:         ",
    "DEEX parameter FKACOL:         ",
    "DEEX parameter RNCL:           ",
    "DEEX parameter AMS:            ",
    "DEEX parameter AMFS:           ",
    "DEEX parameter Amax for Fermi: ",
    "DEEX parameter Min(Umulf/A):   ",
    "DEEX parameter ILEVRA:         ",
    "DEEX parameter FKAP1-Coulomb:  ",
    "DEEX parameter FKAP2-Volume:   ",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "SIGION AA-Renorm parameter:    ",
    "MICROD hA-Renorm parameter:    "};

// Affects only how prtlevr prints a value; in parlev these parameters stay floats like the rest.
bool is_integer_parameter(long i) { return i == 23 || i == 24 || i == 32; }

// Characters past this width are dropped before a record is parsed, and so are missing from
// diagnostics too.
constexpr std::size_t params_record_width = 4096;

// Ends the run with the file name, line number and offending text. Being noreturn, it lets
// readparams carry on after each check without a branch of its own.
[[noreturn]] void bad_params_line(const char* filename, long line, const std::string& what,
                                  const std::string& text) {
  kv_err(std::string("Parameter file ") + filename + ", line " + std::to_string(line) + ": " +
             what + ": '" + text + "'",
         ex::dataerr);
}

}  // namespace

// The tables count from 1 and the array from 0, so parameter 1 takes element 0, which is 0.01.
void inlevr() {
  for (long i = 1; i <= num_level_parameters; ++i) {
    level_parameters.parlev(i) = level_default_values[static_cast<std::size_t>(i - 1)];
    level_defaults.dflt(i) = level_default_values[static_cast<std::size_t>(i - 1)];
  }
}

void prtlevr() {
  kv_log(" \n--- PARAMETERS of the VARNOK hA- and AA-GENERATOR ---");
  for (long i = 1; i <= num_level_parameters; ++i) {
    const char* label = level_labels[static_cast<std::size_t>(i - 1)];
    // Skipped parameters keep their place in the numbering, so the log goes from 34 to 39.
    if (label == nullptr) continue;
    const float value = level_parameters.parlev(i);
    const int32_t index = static_cast<int32_t>(i);
    std::string line = is_integer_parameter(i)
                           ? recio::format("(5X,I2,'. ',A,I10)", index, label, fort::int_(value))
                           : recio::format("(5X,I2,'. ',A,F10.5)", index, label, value);
    // Takes off the blanks that the formatting may leave at the end, so that the mark follows the
    // number directly.
    line.erase(line.find_last_not_of(' ') + 1);
    // Compares the stored floats exactly, not the printed digits: a value that differs beyond the
    // fifth decimal is still marked, and one set in the file to its default is not.
    line += value == level_defaults.dflt(i) ? " (default)" : " *USER OVERRIDE*";
    kv_log(line);
  }
}

// Applies the records one by one, so those before a bad line are already stored when the run ends.
void readparams(const char* filename) {
  open_unit_or_end(unit_generator_params, filename);
  long line_number = 0;
  std::string record;
  recio::io_status st;
  // st keeps the status that stopped the loop; the test after it tells the normal end of the file
  // from a read error.
  while ((st = recio::read_line(unit_generator_params, record)).ok()) {
    // Counted before comments are skipped, so the number in a diagnostic matches the line in the
    // file.
    ++line_number;
    if (record.size() > params_record_width) record.resize(params_record_width);
    // A record must start in the first column: one that begins with a blank is passed over like a
    // comment.
    if (record.empty() || record[0] == '*' || record[0] == ' ') continue;
    int32_t index = 0;
    float value = 0.0f;
    const recio::io_status got = recio::read_list(record, index, value);
    if (!got.ok()) bad_params_line(filename, line_number, "expected an index and a value", record);
    // An index outside the table would write past it.
    if (index < 1 || index > num_level_parameters) {
      bad_params_line(filename, line_number,
                      "parameter index " + std::to_string(index) + " is not 1 to 40", record);
    }
    // Some parameters are counts and switches that the generator truncates to an integer.
    if (!(std::fabs(value) < 2147483648.0f))
      bad_params_line(filename, line_number, "the value is beyond the 32-bit range", record);
    // The negated comparison above has also turned away NaN. The record "1 0.02" puts 0.02 in
    // parlev(1) while dflt(1) stays 0.01; if an index appears twice, the later record wins.
    level_parameters.parlev(index) = value;
  }
  if (!st.eof()) {
    kv_err(std::string("Cannot read the parameter file ") + filename + ": " + st.message,
           ex::ioerr);
  }
  recio::close_unit(unit_generator_params);
}

}  // namespace kv
