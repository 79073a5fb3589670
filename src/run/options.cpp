/*
 * Turns the argument vector into one options record, and prints that record or the usage text.
 * kv_getopt runs the getopt_long loop, whose state (optind, optarg, optopt) is global to the
 * process, and passes argument texts to small helpers that check or convert them. Numbers after -n
 * and -N are checked as text before they are converted, because strtol and strtoll accept leading
 * blanks and ignore trailing characters. The seed offset and the working directory wait until the
 * loop is done.
 */
#include "run/options.hpp"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "run/banner.hpp"
#include "run/messages.hpp"

namespace kv {
namespace {

constexpr const char* short_options = "Vvspln:t:hb:g:m:d:N:";

// With a null flag member getopt_long returns the letter in the last column, so a long option runs
// the same case as its short form. The row of zeros ends the table; without it the parser would
// read past the array.
const struct option long_options[] = {{"version", no_argument, nullptr, 'V'},
                                      {"verbose", no_argument, nullptr, 'v'},
                                      {"silent", no_argument, nullptr, 's'},
                                      {"progress", no_argument, nullptr, 'p'},
                                      {"legacy-bdo", no_argument, nullptr, 'l'},
                                      {"nstat", required_argument, nullptr, 'n'},
                                      {"time", required_argument, nullptr, 't'},
                                      {"help", no_argument, nullptr, 'h'},
                                      {"beamfile", required_argument, nullptr, 'b'},
                                      {"geofile", required_argument, nullptr, 'g'},
                                      {"matfile", required_argument, nullptr, 'm'},
                                      {"detectfile", required_argument, nullptr, 'd'},
                                      {"seedoffset", required_argument, nullptr, 'N'},
                                      {nullptr, 0, nullptr, 0}};

// A decimal integer text that does not fit in 32 bits is clamped, so that later range checks
// see it as the too large (or too small) value it is instead of a wrapped one.
int32_t clamped_int32(const char* text) {
  errno = 0;
  // On overflow strtoll returns the nearest limit of long long, which the comparisons below catch
  // like any other large value: "99999999999" gives 2147483647.
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool fits_int32(const char* text) {
  // strtoll sets errno on overflow but does not clear it on success, so an old value left here
  // would make a good number fail.
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  return errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
}

// One "%d" conversion: white space, an optional sign, at least one digit; false when the
// number is missing or does not fit in an int.
bool scan_int(const char*& p, long long& value) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // The conversion starts here, in front of the sign, so that "-5" gives -5; p itself moves on to
  // test that a digit follows.
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(start, &end, 10);
  if (errno != 0 || value < INT_MIN || value > INT_MAX) return false;
  p = end;
  return true;
}

// Stores the operand so that a file name can be appended to it directly: "run1  " becomes "run1/",
// and "/" stays "/". The trimming stops at one character, so w.back() has something to read even
// when the name is all blanks.
void set_workdir(options& opt, const char* arg) {
  // An empty argument names no directory: the current one is meant.
  std::string w(arg[0] != '\0' ? arg : ".");
  std::size_t n = w.size();
  while (n > 1 && std::isspace(static_cast<unsigned char>(w[n - 1]))) --n;
  w.resize(n);
  if (w.back() != '/') w += '/';
  opt.wdir = std::move(w);
}

}  // namespace

// Stricter than strtol: "", "-", "+5", " 5" and "5x" all fail, while "-5" passes. It says nothing
// about size, so callers must handle the range themselves.
bool _is_integer_text(const char* text) {
  if (!text) return false;
  const char* p = text;
  if (*p == '-') ++p;
  if (!*p) return false;
  for (; *p; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

// The chain stops at the first failure, so nothing more is read once a ":" is missing, even if p
// has just stepped over the end of the text. Minutes and seconds are not limited to 59: "01:30:00"
// and "0:90:0" both give 5400.
int64_t _parse_time_text(const char* text) {
  const char* p = text;
  long long h = 0, m = 0, s = 0;
  if (!scan_int(p, h) || *p++ != ':' || !scan_int(p, m) || *p++ != ':' || !scan_int(p, s))
    return -1;
  return h * 3600 + m * 60 + s;
}

void kv_usage() {
  kv_console("%s",
             "Usage: korvesta [OPTIONS]... [WORKDIR]\n"
             "\n"
             "KORVESTA is a Monte Carlo particle transport code, which simulates "
             "transport of ions and neutrons.\n"
             "\n"
             "Options:\n"
             "  -h, --help              Print this screen.\n"
             "  -V, --version           Print version and exit.\n"
             "  -v, --verbose           Show debug output.\n"
             "  -s, --silent            No stdout and no logfiles are generated.\n"
             "  -p, --progress          Add a timestamp to each saved filename.\n"
             "  -l, --legacy-bdo        Legacy BDO file format.\n"
             "\n"
             "  -n, --nstat=NUM         Override NSTAT using NUM amount of particles instead.\n"
             "                          Useful for testing with short runs or dry runs, -n0.\n"
             "  -t, --time=\"HH:MM:SS\"   Set maximum total simluation time in HH:MM:SS (including "
             "initialization).\n"
             "  -N, --seedoffset=NUM    Add NUM to the random seed. Max 9999.\n"
             "\n"
             "  -b, --beamfile=FILE     Load FILE instead of WORKDIR/beam.dat\n"
             "  -g, --geofile=FILE      Load FILE instead of WORKDIR/geo.dat\n"
             "  -m, --matfile=FILE      Load FILE instead of WORKDIR/mat.dat\n"
             "  -d, --detectfile=FILE   Load FILE instead of WORKDIR/detect.dat\n"
             "\n"
             "\n");
  std::fflush(stdout);
}

options* kv_getopt(int argc, char** argv) {
  options* opt = new (std::nothrow) options{};
  if (!opt) kv_error_malloc("kv_getopt() *opt");

  const char* seed_offset = nullptr;
  opterr = 0;  // the unknown-option message below is the only one
  optind = 0;  // full re-initialisation of the parser
  for (;;) {
    int c = getopt_long(argc, argv, short_options, long_options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'V':
        kv_message("%s\n", product_name);
        kv_print_version();
        kv_check_for_update(1);
        std::exit(ex::ok);
      case 'v':
        // Both options write the verbose field, so each case tests for the value of the other.
        // That finds the pair in either order, while a repeated -v passes.
        if (opt->verbose == 255)
          kv_error(ex::config, "-v option cannot be used together with -s option.\n");
        opt->verbose = 1;
        break;
      case 's':
        if (opt->verbose == 1)
          kv_error(ex::config, "-s option cannot be used together with -v option.\n");
        opt->verbose = 255;
        break;
      case 'p':
        opt->progress = 1;
        break;
      case 'l':
        opt->legacybdo = 1;
        break;
      case 'n':
        // A value beyond 32 bits is refused like a malformed one instead of wrapping around.
        if (!_is_integer_text(optarg) || !fits_int32(optarg))
          kv_error(ex::config, "Error: -n option needs an integer as argument.\n");
        opt->nstat = static_cast<int32_t>(std::strtol(optarg, nullptr, 10));
        break;
      case 't': {
        int64_t t = _parse_time_text(optarg);
        if (t == -1)
          kv_error(ex::config, "-t option needs time format in the form HH:MM:SS. Got: '%s'\n",
                   optarg);
        opt->timer = t;
        break;
      }
      case 'h':
        kv_usage();
        std::exit(ex::ok);
      case 'b':
        // Only the pointer is kept, so the argument vector must outlive the record.
        opt->fname_beam = optarg;
        break;
      case 'g':
        opt->fname_geo = optarg;
        break;
      case 'm':
        opt->fname_mat = optarg;
        break;
      case 'd':
        opt->fname_det = optarg;
        break;
      case 'N':
        // Checked and converted after the loop, so of several -N options only the last one counts.
        seed_offset = optarg;
        break;
      default:
        // An unknown long option has no option character: name the argument as written.
        if (optopt == 0 && optind > 0 && optind <= argc)
          kv_error(ex::config, "Unknown option %s.\n", argv[optind - 1]);
        kv_error(ex::config, "Unknown option -%c.\n", optopt);
    }
  }

  if (seed_offset) {
    if (!_is_integer_text(seed_offset)) kv_error(ex::config, "-N option not a number.\n");
    // A huge offset arrives in kv_getpaths as 2147483647 and is refused there as too large; a
    // wrapped value could have landed in the permitted range.
    opt->ioffset = clamped_int32(seed_offset);
  }
  // The first operand is the working directory and further ones are ignored. Without one, wdir
  // keeps its default.
  if (optind < argc) {
    try {
      set_workdir(*opt, argv[optind]);
    } catch (const std::bad_alloc&) {
      kv_error(ex::unavailable, "Could not allocate memory for workdir string.\n");
    }
  }
  return opt;
}

void kv_options_print(const options& opt) {
  // Passing a null pointer for %s is undefined behaviour, so file names that were not given are
  // replaced by a text.
  auto text = [](const char* s) { return s ? s : "(null)"; };
  kv_console("timer        : %li seconds\n", static_cast<long>(opt.timer));
  kv_console("fname_beam   : %s\n", text(opt.fname_beam));
  kv_console("fname_geo    : %s\n", text(opt.fname_geo));
  kv_console("fname_mat    : %s\n", text(opt.fname_mat));
  kv_console("fname_det    : %s\n", text(opt.fname_det));
  kv_console("wdir         : %s\n", opt.wdir.c_str());
  kv_console("ioffset      : %i\n", opt.ioffset);
  kv_console("nstat        : %i\n", opt.nstat);
  kv_console("verbose      : %d\n", opt.verbose);
  kv_console("progress     : %d\n", opt.progress);
  kv_console("legacybdo    : %d\n", opt.legacybdo);
  kv_console("legacydet    : %d\n", opt.legacydet);
  std::fflush(stdout);
}

}  // namespace kv
