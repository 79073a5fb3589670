// Whole runs of korvesta with beam.dat and its side files: printout, refusals, overrides, loop.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.hpp"

namespace {

using files = std::vector<std::pair<std::string, std::string>>;

// A working directory with the run fixtures and the given beam.dat and side files.
void prepare(const kvtest::temp_dir& dir, const std::string& beam, const files& side) {
  // beam.dat is left out of the copied fixtures because it is the input under test: the caller
  // supplies it as text.
  for (const char* f : {"geo.dat", "mat.dat", "detect.dat"})
    dir.copy_fixture(std::string("run/") + f);
  // The text goes in unchanged, so the line numbers quoted in the expected refusals count from the
  // first line of this string.
  dir.write("beam.dat", beam);
  // Side files land beside beam.dat. A bare name in beam.dat is looked up in the run directory,
  // which is why the messages quote it as ./spots.dat or ./m.dat.
  for (const auto& [name, text] : side) dir.write(name, text);
}

// Plain substring search, exact in case and blanks. An empty part is found in any text, so an
// empty expected string would make a positive check pass without testing anything.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Splits at line feeds. Empty lines in the middle are kept, while a final line feed adds no extra
// entry: "a\n\nb\n" gives "a", "" and "b", and an empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The printout is checked line by line: every console line carries the two-blank prefix of
// informational messages, and a message starting with "\n" leaves a line of the prefix alone.
const char* const pencil_config =
    "  Beam configuration:\n"
    "  -----------------------------------------------------\n"
    "  Requested number of primaries NSTAT      : 250\n"
    "  Save every NSAVE number of particles     : OFF\n"
    "  Random number seed RNDSEED               : 4711\n"
    "  Random number seed offset                : -1\n"
    "  \n"
    "  DeltaE/E           : 0.050000\n"
    "  OLN                : 2.500000 MeV or MeV/n\n"
    "  DeltaE min         : 0.100000 MeV or MeV/n\n"
    "  \n"
    "  Scatter mode       : GAUSSIAN\n"
    "  Straggl mode       : OFF\n"
    "  Nuclear reactions  : OFF\n"
    "  Apcorr mode        : ON\n"
    "  Beam mode          : SINGLE\n"
    "  Make LN            : ON\n"
    "  Fast neutrons      : OFF\n"
    "  \n"
    "  \n"
    "\n"
    "  Primary particle:\n"
    "  -----------------------------------------------------\n"
    "  JPART       : 2\n"
    "  ID          : 1\n"
    "  Z           : 1\n"
    "  A           : 1\n"
    "  amass       : 938.27209    MeV/c**2\n"
    "  amu         : 1.00728      u\n"
    "  Generation  : 0\n"
    "  Stat.weight : 1.000000\n"
    "  \n"
    "  Position           : 0.500  -1.000  -10.000  cm\n"
    "  Size or sigma      : 0.250  0.500  cm\n"
    "  Divergence         : 1.500  -2.000  mrad\n"
    "  Focus              : 20.000  cm\n"
    "  \n"
    "  TMax0              : 150.000  MeV or MeV/n\n"
    "  TSigma0            : 1.500  MeV or MeV/n\n"
    "  TSigma type        : 0\n"
    "  Theta              : 30.000  deg\n"
    "  Phi                : 270.000  deg\n"
    "  \n"
    "  Stat.Weight        : 1.000\n"
    "  Spot ID            : 0\n"
    "  Layer ID           : 0\n"
    "  Shape            : GAUSSIAN\n";

// One accepted run. The blocks are looked up independently of each other, so neither their
// relative order nor the text between them is checked; a row lists just the parts its input
// influences.
struct printout_case {
  const char* name;
  const char* beam;
  files side;
  // Placed before the fixed arguments of the loop. Whether this is empty also selects the log file
  // that is read back, and a row with arguments is expected to write korvesta_0005.log; another -N
  // value would need that choice extended.
  std::vector<std::string> args;
  // A block is one string with its line breaks inside, so a match also proves that nothing was
  // printed between its lines.
  std::vector<std::string> blocks;  // each must appear in the console output as consecutive lines
};

// Ion energies are given per nucleon and printed as totals: for carbon 12, TMAX0 290 0.5 becomes
// 290 x 12 = 3480 and 0.5 x 12 = 6. A negative TMAX0 switches to momentum, which shows in the
// MeV/c unit of the TCut0 line.
TEST(BeamRun, ConfigurationPrintoutLineByLine) {
  // The spot list mixes five, six and seven columns. In its last row the second number is the
  // energy spread, so x is 0.0 and y is 3.0, which gives Y_max. Four spots share three energies
  // (0.290 GeV twice), hence three layers, and the weights add up to 10 + 10 + 5 + 2.5 = 27.5. The
  // second row spells its keys jpart0 and HiProj to show that case does not matter, and leaves out
  // RNDSEED to show the default seed.
  const printout_case cases[] = {
      {"pencil proton",
       "JPART0 2\nTMAX0 150 1.5\nBEAMPOS 0.5 -1 -10\nBEAMSIGMA 0.25 0.5\nBEAMDIV 1.5 -2 20\n"
       "BEAMDIR 30 270\nDELTAE 0.05\nNEUTRLCUT 2.5\nDEMIN 0.1\nMSCAT 1\nSTRAGG 0\nNUCRE 0\n"
       "APCORR\nMAKELN 1\nNEUTRFAST 0\nNSTAT 250\nRNDSEED 4711\n",
       {},
       {},
       {std::string("  \n\n") + pencil_config}},
      {"carbon ion",
       "jpart0 25\nHiProj 12 6\nTMAX0 290\nNSTAT 20 10\n",
       {},
       {},
       {"  Requested number of primaries NSTAT      : 20\n"
        "  Save every NSAVE number of particles     : 10\n"
        "  Random number seed RNDSEED               : 89736501\n",
        "  JPART       : 25\n"
        "  ID          : 1\n"
        "  Z           : 6\n"
        "  A           : 12\n"
        "  amass       : 11174.86324  MeV/c**2\n"
        "  amu         : 12.00000     u\n",
        "  Position           : 0.000  0.000  0.000  cm\n"
        "  Size or sigma      : 0.000  0.000  cm\n"
        "  Divergence         : 0.000  0.000  mrad\n"
        "  Focus              : 0.000  cm\n"
        "  \n"
        "  TMax0              : 3480.000  MeV or MeV/n\n"
        "  TSigma0            : 0.000  MeV or MeV/n\n",
        "  Shape            : PENCIL\n"}},
      // TCUT0 is total kinetic energy while TMAX0 is per nucleon: these bounds keep the carbon
      // ions between 289.17 and 290.83 MeV/u.
      {"carbon ion cut in total kinetic energy",
       "JPART0 25\nHIPROJ 12 6\nTMAX0 290 0.5\nTCUT0 3470 3490\nNSTAT 20 10\n",
       {},
       {},
       {"  TMax0              : 3480.000  MeV or MeV/n\n"
        "  TSigma0            : 6.000  MeV or MeV/n\n"
        "  TSigma type        : 0\n"
        "  TCut0              : 3470.000  3490.000  MeV (total kinetic energy)\n"}},
      {"proton cut in momentum",
       "JPART0 2\nTMAX0 -500 -5\nTCUT0 495 505\nNSTAT 20 10\n",
       {},
       {},
       {"  TCut0              : 495.000  505.000  MeV/c (momentum)\n"}},
      {"scanned carbon beam with a spot list, seed offset 5",
       "* scanned carbon beam\nJPART0 25\nHIPROJ 12 6\nTMAX0 290 0.5\nUSECBEAM spots.dat\n"
       "NSTAT 5 2\nRNDSEED 1000\n",
       {{"spots.dat",
         "! E(GeV/u) x y FWHM w\n0.290 -1.0 0.0 0.8 10\n0.290  1.0 0.0 0.8 10\n"
         "0.280  0.5 -2.0 0.6 0.6 5\n0.270 0.001 0.0 3.0 0.7 0.7 2.5   # own spread\n"}},
       {"-N", "5"},
       {"  Loading ./spots.dat ...\n"
        "  \n"
        "\n"
        "  SOBP data:\n"
        "  -----------------------------------------------------\n"
        "  Number of spots    : 4\n"
        "  Numper of layers   : 3\n"
        "  T_min              : 270.00000 MeV or MeV/n\n"
        "  T_max              : 290.00000 MeV or MeV/n\n"
        "  X_min              : -1.00000 [cm]\n"
        "  X_max              : 1.00000 [cm]\n"
        "  Y_min              : -2.00000 [cm]\n"
        "  Y_max              : 3.00000 [cm]\n"
        "  Cummulative weight : 27.500000\n",
        "  Random number seed RNDSEED               : 1000\n"
        "  Random number seed offset                : 5\n",
        "  Beam mode          : SOBP\n",
        "  TMax0              : 3480.000  MeV or MeV/n\n"
        "  TSigma0            : 6.000  MeV or MeV/n\n",
        "  Shape            : GAUSSIAN\n"}},
  };
  // A fresh directory per row keeps the log and side files of one run from satisfying the checks
  // of the next.
  for (const auto& c : cases) {
    kvtest::temp_dir dir("kv-beam");
    prepare(dir, c.beam, c.side);
    // The table is const, so the row's arguments are copied before the common ones are appended.
    std::vector<std::string> args = c.args;
    // The printout reports the NSTAT of beam.dat even with -n 0 on the command line: the first row
    // still expects 250.
    args.insert(args.end(), {"-n", "0", "."});
    const auto r = kvtest::run_korvesta(args, dir.path());
    // A failed run ends the whole test here, since its output could not be compared in a useful
    // way. The block checks below use EXPECT, so one missing block does not hide the others.
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    for (const auto& b : c.blocks)
      EXPECT_TRUE(has(r.out, b)) << c.name << ":\n" << b << "\n" << r.out;
    // The same printout goes to the log.
    const std::string log = dir.read(c.args.empty() ? "korvesta.log" : "korvesta_0005.log");
    // The blocks are searched unchanged, so the log must carry the same two-blank prefix and line
    // breaks as the console. With -N 5 the log name gains the number padded to four digits.
    for (const auto& b : c.blocks) EXPECT_TRUE(has(log, b)) << c.name << " (log):\n" << b;
  }
}

// One refused run. In the table, status 69 goes with an unknown key and with a side file that
// cannot be opened; the other rows, where a value or a file's content is rejected, expect 78.
struct bad_case {
  // An owning string, unlike the pointer in printout_case, because many rows are built by with(),
  // whose result is a temporary; a pointer into it would dangle by the time the test runs.
  std::string beam;
  files side;
  int status;
  const char* message;  // expected on standard error after "*** Error: "
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of bad_case. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const bad_case& c, std::ostream* os) { *os << c.beam; }

// Carries no state of its own; the row comes in through GetParam().
class BadBeamFile : public ::testing::TestWithParam<bad_case> {};

// Checks one refusal from four sides: the exit status, the message on standard error, the absence
// of the configuration printout, and the log. The checks are EXPECTs, so a failing row reports
// everything that differs at once.
TEST_P(BadBeamFile, IsRefusedNamingFileLineAndValue) {
  const bad_case& c = GetParam();
  kvtest::temp_dir dir("kv-beam-bad");
  prepare(dir, c.beam, c.side);
  // No -n 0 here: the refusal has to come from reading the input, before the number of primaries
  // matters.
  const auto r = kvtest::run_korvesta({"."}, dir.path());
  EXPECT_EQ(r.status, c.status) << c.beam << "\n" << r.err;
  // The prefix and the message are searched as one string, so the message must follow "*** Error:
  // " directly. Text after the expected part is not checked.
  EXPECT_TRUE(has(r.err, std::string("*** Error: ") + c.message)) << c.beam << "\n" << r.err;
  // The configuration is printed after the input has been accepted. This also holds for conflicts
  // between keys, such as TCUT0 bounds that TMAX0 cannot reach.
  EXPECT_FALSE(has(r.out, "Beam configuration:")) << c.beam;
  // Nothing already written is lost: the log holds the error too.
  EXPECT_TRUE(has(dir.read("korvesta.log"), c.message)) << c.beam;
}

// A valid start for the line under test, which is line 3.
std::string with(const std::string& extra) { return "JPART0 2\nTMAX0 100\n" + extra; }

INSTANTIATE_TEST_SUITE_P(
    Table, BadBeamFile,
    ::testing::Values(
        bad_case{
            "JPART0 2\nBEAMENERGY 100\n", {}, 69, "in ./beam.dat line 2: unknown key 'BEAMENERGY'"},
        bad_case{"JPART0 2\nEXTSPEC spec.dat\n",
                 {},
                 78,
                 "in ./beam.dat line 2: EXTSPEC not implemented"},
        bad_case{"JPART0 26\n", {}, 78, "in ./beam.dat line 1: invalid JPART0 number '26'"},
        bad_case{"TMAX0 100\n", {}, 78, "in ./beam.dat: the key JPART0 is missing"},
        bad_case{"JPART0 2\nBEAMPOS 0 0 1\n", {}, 78, "in ./beam.dat: the key TMAX0 is missing"},
        bad_case{with("BEAMSIGMA abc\n"), {}, 78, "in ./beam.dat line 3: parse error 'abc'"},
        bad_case{
            with("BEAMSIGMA 0.5 nan\n"), {}, 78, "in ./beam.dat line 3: parse error '0.5 nan'"},
        bad_case{with("BEAMDIV inf\n"), {}, 78, "in ./beam.dat line 3: parse error 'inf'"},
        bad_case{
            with("BEAMPOS 0 0 -2e10\n"), {}, 78, "in ./beam.dat line 3: parse error '0 0 -2e10'"},
        bad_case{with("DELTAE 0.05 0.1\n"), {}, 78, "in ./beam.dat line 3: parse error '0.05 0.1'"},
        bad_case{with("RNDSEED 12x\n"), {}, 78, "in ./beam.dat line 3: parse error '12x'"},
        bad_case{with("NSTAT 100 abc\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: NSTAT value is not an integer '100 abc'"},
        bad_case{"JPART0 2\nTMAX0 150 0 junk\n",
                 {},
                 78,
                 "in ./beam.dat line 2: parse error '150 0 junk'"},
        bad_case{"JPART0 2\nTMAX0 1e11\n", {}, 78, "in ./beam.dat line 2: parse error '1e11'"},
        bad_case{"JPART0 0\n", {}, 78, "in ./beam.dat line 1: invalid JPART0 number '0'"},
        bad_case{"JPART0 proton\n", {}, 78, "in ./beam.dat line 1: parse error 'proton'"},
        bad_case{"JPART0 25\nTMAX0 100\n", {}, 78, "in ./beam.dat line 1: JPART0 25 needs HIPROJ"},
        bad_case{"JPART0 25\nHIPROJ 12\n", {}, 78, "in ./beam.dat line 2: parse error '12'"},
        bad_case{"JPART0 25\nHIPROJ 300 200\nTMAX0 100\n",
                 {},
                 78,
                 "in ./beam.dat line 2: HIPROJ A 300 and Z 200 are not a beam nucleus"},
        bad_case{"HIPROJ 4 6\nJPART0 25\nTMAX0 100\n",
                 {},
                 78,
                 "in ./beam.dat line 1: HIPROJ A 4 and Z 6 are not a beam nucleus"},
        bad_case{"JPART0 25\nHIPROJ 1e30 6\n",
                 {},
                 78,
                 "in ./beam.dat line 2: HIPROJ value out of range '1e30 6'"},
        bad_case{with("BEAMPOS 1 2\n"), {}, 78, "in ./beam.dat line 3: parse error '1 2'"},
        bad_case{with("BEAMDIR ! comment\n"), {}, 78, "in ./beam.dat line 3: parse error ''"},
        bad_case{with("BEAMDIR 181 0\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: theta must be within [0:180] deg"},
        bad_case{with("BEAMDIR 90 -1\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: phi must be within [0:360] deg"},
        bad_case{"JPART0 2\n\n* comment\nTMAX0 0.05\n",
                 {},
                 78,
                 "in ./beam.dat line 4: TMAX0 is below transport threshold '0.05'"},
        bad_case{with("TCUT0 50 20\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: TCUT0 upper bound must be larger than lower bound."},
        bad_case{with("TCUT0 -10 5\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: TCUT0 upper bound must be larger than lower bound."},
        bad_case{"TCUT0 120 200\nJPART0 2\nTMAX0 100 1\n",
                 {},
                 78,
                 "in ./beam.dat line 1: TCUT0 bounds 120 and 200 cannot be met by the energy "
                 "distribution (mean 100, sigma 1)"},
        bad_case{with("DELTAE 0\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: DELTAE must be above 0 and below 1 '0'"},
        bad_case{with("DELTAE 1\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: DELTAE must be above 0 and below 1 '1'"},
        bad_case{with("DEMIN -0.01\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: DEMIN must not be negative '-0.01'"},
        bad_case{with("MSCAT 3\n"), {}, 78, "in ./beam.dat line 3: invalid MSCAT mode '3'"},
        bad_case{
            with("MSCAT moliere\n"), {}, 78, "in ./beam.dat line 3: unknown MSCAT mode 'moliere'"},
        bad_case{with("STRAGG -1\n"), {}, 78, "in ./beam.dat line 3: invalid STRAGG mode '-1'"},
        bad_case{with("NUCRE 2\n"), {}, 78, "in ./beam.dat line 3: invalid NUCRE mode '2'"},
        bad_case{with("MAKELN 2\n"), {}, 78, "in ./beam.dat line 3: invalid MAKELN mode '2'"},
        bad_case{
            with("NEUTRFAST yes\n"), {}, 78, "in ./beam.dat line 3: unknown NEUTRFAST mode 'yes'"},
        bad_case{with("NEUTRFAST 2\n"), {}, 78, "in ./beam.dat line 3: invalid NEUTRFAST mode '2'"},
        bad_case{with("EMTRANS\n"), {}, 78, "in ./beam.dat line 3: unknown EMTRANS mode ''"},
        bad_case{with("BEAMSAD 0 100\n"), {}, 78, "In ./beam.dat line 3: SAD must be > 0.0."},
        bad_case{with("RNDSEED 99999999999\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: parse error '99999999999'"},
        bad_case{with("NSTAT 5000000000\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: NSTAT value out of range '5000000000'"},
        bad_case{with("NSTAT 1e6\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: NSTAT value is not an integer '1e6'"},
        bad_case{with("NSTAT many\n"),
                 {},
                 78,
                 "in ./beam.dat line 3: NSTAT value is not an integer 'many'"},
        bad_case{with("USEPARLEV\n"), {}, 78, "in ./beam.dat line 3: USEPARLEV needs a file name"},
        bad_case{with("USEBMOD 3\n"), {}, 78, "in ./beam.dat line 3: USEBMOD needs a file name"},
        bad_case{
            with("USECBEAM ! spots\n"), {}, 78, "in ./beam.dat line 3: USECBEAM needs a file name"},
        bad_case{with("USECBEAM missing.dat\n"),
                 {},
                 69,
                 "kv_fopen() cannot open file ./missing.dat for reading: No such file or "
                 "directory."},
        // parameter 23 is a count that the generator truncates to an integer
        bad_case{with("USEPARLEV par.dat\n"),
                 {{"par.dat", "3 0.5\n23 1e20\n"}},
                 78,
                 "./par.dat line 2: parameter 23 value 1e+20 is beyond the 32-bit range."},
        bad_case{with("USEPARLEV par.dat\n"),
                 {{"par.dat", "3 0.5\n41 1.0\n"}},
                 78,
                 "./par.dat line 2: parameter number 41 is not within 1 to 40."},
        bad_case{with("USEPARLEV par.dat\n"),
                 {{"par.dat", "3 0.5\nPIDABS 1.0\n"}},
                 78,
                 "./par.dat line 2: invalid format."},
        bad_case{with("USECBEAM s.dat\n"),
                 {{"s.dat", "! none\n"}},
                 78,
                 "./s.dat : no spots found in file."},
        bad_case{with("USECBEAM s.dat\n"),
                 {{"s.dat", "0.1 0 0 1 1\n0.1 0 0 1\n"}},
                 78,
                 "./s.dat line 2: invalid format."},
        bad_case{with("USECBEAM s.dat\n"),
                 {{"s.dat", "0.1 0 0 1 -1\n"}},
                 78,
                 "./s.dat line 1: spot weight must not be negative."},
        bad_case{with("USEBMOD 2 m.dat\n"),
                 {{"m.dat", "0\n0 0.0\n0.5 0.2 7\n"}},
                 78,
                 "./m.dat line 3: invalid file format, wrong column count."},
        bad_case{with("USEBMOD 2 m.dat\n"),
                 {{"m.dat", "0\n0 0.1\n0.5 0.2\n0.2 0.3\n"}},
                 78,
                 "./m.dat line 4: invalid file format, grid positions must rise."},
        bad_case{with("USEBMOD 2 m.dat\n"),
                 {{"m.dat", "origin\n0\n"}},
                 78,
                 "./m.dat line 2: invalid file format, wrong column count."},
        bad_case{with("USEBMOD 2 m.dat\n"),
                 {{"m.dat", "# empty\n"}},
                 78,
                 "./m.dat line 1: invalid file format."}),
    [](const ::testing::TestParamInfo<bad_case>& info) {
      // GoogleTest requires unique names of letters, digits and underscores, which rules out the
      // beam text itself. The index does the job, but inserting a row renames those after it, so a
      // test filter on row5 may then pick a different case.
      return "row" + std::to_string(info.index);
    });

// A broken modulator line is reported by file, line and the one field at fault: the rest of the
// line (of whatever file the user named) is not echoed.
TEST(BeamRun, ModulatorErrorShowsOnlyTheFaultyField) {
  kvtest::temp_dir dir("kv-beam-bmod");
  // The second field has 60 characters so that the cut at 40 becomes visible, and the third word
  // stands for content of the line that must not be shown.
  const std::string secret = "0.5 " + std::string(60, 'z') + " private-text";
  prepare(dir, with("USEBMOD 2 m.dat\n"), {{"m.dat", "0\n0 0.0\n" + secret + "\n"}});
  const auto r = kvtest::run_korvesta({"."}, dir.path());
  EXPECT_EQ(r.status, 78) << r.err;
  // This detail is expected on standard output, unlike the error message itself. The quote right
  // after the 40th z proves that the field was cut there.
  EXPECT_TRUE(has(r.out, "./m.dat line 3: field 2 '" + std::string(40, 'z') + "'")) << r.out;
  EXPECT_FALSE(has(r.out + r.err, "private-text")) << r.out;
  // A run of 41 would mean that more than the permitted 40 characters got through, on either
  // stream.
  EXPECT_FALSE(has(r.out + r.err, std::string(41, 'z'))) << r.out;
}

// Covers three states of a parameter: 2 is overridden with a new value, 24 is overridden with the
// value it already has, and 1 is left alone. The console lists what par.dat set, while the table
// in the log marks what really differs from the defaults.
TEST(BeamRun, OverridesAreMarkedInTheGeneratorTable) {
  kvtest::temp_dir dir("kv-beam-par");
  // An absolute name is opened as it stands.
  const std::string par = (dir / "par.dat").string();
  prepare(dir, "JPART0 2\nTMAX0 100\nusePARLEV " + par + "\n",
          {{"par.dat", "* overrides\n2 30.0   ! TLIMIT\n24 3\n"}});
  const auto r = kvtest::run_korvesta({"-n", "0", "."}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Parameter 24 is listed here although its value equals the default, because this list follows
  // par.dat and not the comparison with the defaults.
  EXPECT_TRUE(has(r.out,
                  "  Externally overridden PARLEV parameters:\n"
                  "  -----------------------------------------------------\n"
                  "   PARLEV(2) : 30.000000\n"
                  "   PARLEV(24) : 3.000000\n"))
      << r.out;
  const std::string log = dir.read("korvesta.log");
  EXPECT_TRUE(has(log, "      2. ORX parameter TLIMIT:            30.00000 *USER OVERRIDE*\n"))
      << log;
  // An override equal to its default is not marked.
  EXPECT_TRUE(has(log, "     24. DEEX parameter IMA:                     3 (default)\n"));
  // Control case: a parameter that par.dat does not mention keeps its default and the plain mark.
  EXPECT_TRUE(has(log, "      1. ORX parameter PIDABS:             0.01000 (default)\n"));
}

// The numbers of the saves reported in the log, and the progress lines on the console.
std::vector<int> saves_in(const std::string& log) {
  // Has to agree with the log text to the blank, including the three leading ones; otherwise the
  // result is empty and the comparison with the expected saves fails.
  const std::string head = "   Saved detectors after primary ";
  std::vector<int> out;
  // Matches at the start of the line only, and a line shorter than the head does not compare
  // equal. std::stoi skips padding before the number and ignores what follows it, but throws if no
  // number is there.
  for (const auto& l : lines_of(log))
    if (l.compare(0, head.size(), head) == 0) out.push_back(std::stoi(l.substr(head.size())));
  // Log order and repeats are preserved, so a save made twice after the last primary would show up
  // as 3, 6, 7, 7.
  return out;
}

// The second NSTAT number is the saving interval, and a save also follows the last primary: 7
// primaries with interval 3 save after 3, 6 and 7. An interval of 0 leaves just the final save.
// The row 0x5 shows that a hexadecimal count is read, as 5.
TEST(BeamRun, NstatAndNsaveDriveTheHistoryLoop) {
  const struct {
    const char* nstat_line;
    int last;
    // Primary numbers after which a save is expected, in order and including the final one.
    std::vector<int> saves;
  } rows[] = {
      {"NSTAT 7 3", 7, {3, 6, 7}},
      {"NSTAT 4", 4, {4}},  // one number: no periodic saving
      {"NSTAT 0x5 0", 5, {5}},
  };
  for (const auto& row : rows) {
    kvtest::temp_dir dir("kv-beam-loop");
    prepare(dir, std::string("JPART0 2\nTMAX0 100\n") + row.nstat_line + "\n", {});
    // Run without -n, so that the NSTAT line alone sets the number of primaries.
    const auto r = kvtest::run_korvesta({"."}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // The text takes 21 characters and the number 11, so 33 bytes with the terminator fit well
    // within 64.
    char last[64], beyond[64];
    // The fixed width guards against false matches: 7 is preceded by ten blanks, whereas 70 would
    // have nine and cannot match.
    std::snprintf(last, sizeof last, "Primary particle no. %11d", row.last);
    std::snprintf(beyond, sizeof beyond, "Primary particle no. %11d", row.last + 1);
    EXPECT_TRUE(has(r.out, last)) << row.nstat_line;
    // Seeing the last primary is not enough; the absence of its successor, 8 in the first row,
    // shows that the loop stopped there.
    EXPECT_FALSE(has(r.out, beyond)) << row.nstat_line;
    // Compares whole vectors, so a missing, additional or misplaced save fails the row.
    EXPECT_EQ(saves_in(dir.read("korvesta.log")), row.saves) << row.nstat_line;
  }
}

}  // namespace
