// Command line of korvesta: the options record and its parser.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

// The parsed command line; allocated once by kv_getopt and kept until the process ends.
struct options {
  int64_t timer = -1;                // s, -t limit; -1 no limit
  const char* fname_beam = nullptr;  // -b value (points into the command line), else null
  const char* fname_geo = nullptr;   // -g
  const char* fname_mat = nullptr;   // -m
  const char* fname_det = nullptr;   // -d
  std::string wdir = "./";           // working directory, always ending in "/"
  int32_t ioffset = -1;              // -N seed offset; -1 none
  int32_t nstat = -2;                // -n value; -2 not given
  uint8_t verbose = 0;               // 1 with -v, 255 (read as -1) with -s
  uint8_t legacybdo = 0;             // -l
  uint8_t legacydet = 0;             // set by the entry: 1 for the fixed-column detectors file
  uint8_t progress = 0;              // -p: time stamp in saved file names
};

// Parses the command line into a new options record. Option errors end the process with status
// 78; -h prints the usage and -V the version and update check, both then exit with status 0.
options* kv_getopt(int argc, char** argv);

// The usage text of -h, on standard output.
void kv_usage();

// Prints the record to standard output (plain print, not through the message system).
void kv_options_print(const options& opt);

// True for an optional "-" followed by one or more decimal digits and nothing else.
bool _is_integer_text(const char* text);

// Reads "H:M:S" as three integers; returns the seconds, or -1 when the text is malformed.
int64_t _parse_time_text(const char* text);

}  // namespace kv
