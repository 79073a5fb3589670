// Fixed-column detectors: cards, tables, SPC groups and depth grid, and their output files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/body_records.hpp"
#include "geometry/ct_volume.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/geometry_fixture.hpp"
#include "media/range_tables.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/particles.hpp"
#include "run/run_blocks.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/legacy_token_files.hpp"
#include "scoring/legacy/spc_grid.hpp"
#include "scoring/legacy/unformatted_files.hpp"
#include "scoring/output/compress.hpp"
#include "support/test_support.hpp"
#include "transport/beam/beam_model.hpp"

namespace {

using kvtest::temp_dir;
auto& tables = kv::detector_tables;

// A card of ten-column fields, the first left-aligned and the others right-aligned, followed
// by the rest of the card (the file name from column 61 when six fields precede it).
std::string card(const std::vector<std::string>& fields, const std::string& rest = "") {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string pad(10 - fields[i].size(), ' ');
    s += i == 0 ? fields[i] + pad : pad + fields[i];
  }
  return s + rest + "\n";
}

std::string text_of(std::span<const char> field) { return std::string(kv::field_text(field)); }

// Reads a detect.dat written into a fresh working directory with the given -N and -l.
struct legacy_setup {
  temp_dir dir{"legacy"};
  std::string out, err;

  std::string path(const std::string& name) const { return (dir / name).string(); }
  void prepare(const std::string& text, int ioffset, int legacybdo) const {
    dir.write("detect.dat", text);
    std::snprintf(kv::input_file_paths.fname_det, kv::path_slot_size, "%s",
                  path("detect.dat").c_str());
    std::snprintf(kv::input_file_paths.wdir, kv::path_slot_size, "%s/",
                  dir.path().string().c_str());
    kv::beam_parameters.ioffset = ioffset;
    kv::run_options.legacybdo = legacybdo;
    kv::ct_header.ctloaded = 0;
  }
  void load(const std::string& text, int ioffset = -1, int legacybdo = 0) {
    prepare(text, ioffset, legacybdo);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    kv::initdet();
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
  }
};

std::string run_reader(const std::string& kind, const std::string& file) {
  temp_dir d("reader");
  const auto r =
      kvtest::run_program("/bin/sh",
                          {"-c", "python3 " KV_SOURCE_DIR "/tests/scoring/legacy_files_reader.py " +
                                     kind + " '" + file + "' > " + (d / "out").string()},
                          d.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return kvtest::read_file(d / "out");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string repr(double v) {
  // Python's repr of a double: the shortest text that reads back to it.
  char s[40];
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(s, sizeof s, "%.*g", p, v);
    if (std::strtod(s, nullptr) == v) break;
  }
  std::string t = s;
  if (t.find_first_of(".en") == std::string::npos) t += ".0";
  return t;
}

// ---- Cards and tables -------------------------------------------------------------------

const std::string summary_file =
    "* every kind of card\n" + card({"MSH", "0.", "0.", "0.", "1.", "1.", "10."}) +
    card({"", "1", "1", "10", "2", "DOSE"}, "dose") +
    // z end 30000 without a decimal point reads as 30.000 (three implied decimals)
    card({"DMSHZ", "0.", "0.", "0.", "1.", "1.", "30000"}) +
    card({"", "1", "1", "30", "-1", "SPC"}, "spc") +
    card({"", "0.", "500.", "100", "15.0", "ENERGY"}) +
    card({"CYL", "0.", "0.", "0.", "2.", "6.283", "10."}) +
    card({"", "5", "1", "10", "2", "DOSE"}, "cyl") +
    card({"ZONE", "1", "3", "", "2", "DOSE"}, "zone") + card({"PLANE", "0.", "0.", "5."}) +
    card({"", "", "", "", "2", "FLUENCE"}, "plane") +
    card({"TRACE", "1", "5", "", "", ""}, "trace") +
    card({"VOXSCORE", "", "", "", "2", "DOSE"}, "vox") +
    card({"GEOMAP", "0.", "0.", "0.", "1.", "1.", "1."}) +
    card({"", "2", "2", "2", "", "ZONE"}, "map") +
    card({"MSH", "0.", "0.", "0.", "1.", "1.", "10."}) +
    card({"", "1", "1", "10", "2", "DLET"}, "let");

TEST(LegacyCards, EveryKindSetsUpItsTableColumnsAndTheSummary) {
  legacy_setup s;
  s.prepare(summary_file, 7, 0);
  kv::ct_header.ctloaded = 1;
  kv::ct_header.ctdimx = kv::ct_header.ctdimy = kv::ct_header.ctdimz = 2;
  kv::ct_header.ctpxsize = 10.0;  // mm
  kv::ct_header.ctsldist = 5.0;   // mm
  testing::internal::CaptureStdout();
  kv::initdet();
  const std::string out = testing::internal::GetCapturedStdout();
  kv::ct_header.ctloaded = 0;

  // 1 MSH, 2-9 SPC group (entry, depth dose, six fragments), 10 CYL, 11 ZONE, 12 PLANE,
  // 13 TRACE, 14 VOXSCORE, 15 GEOMAP, 16 DLET and 17 its ENERGY denominator.
  EXPECT_EQ(tables.ndet, 17);
  const int64_t places = 10 + 30 + 6 * 80 * 100 + 50 + 3 + 1 + 0 + 8 + 20;
  EXPECT_EQ(tables.nplace, places);
  EXPECT_EQ(kv::detector_bins.bin.size(), static_cast<size_t>(places));
  EXPECT_NE(
      out.find("Number of detectors initialized   :" + std::string(20, ' ') + "17  (including"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("Placeholders needed               :                 48122"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Memory to be allocated for scoring:                769952  bytes"),
            std::string::npos);
  EXPECT_NE(out.find("If -N option is specified, then GEOMAP cards will be ignored."),
            std::string::npos);
  const std::string d = s.dir.path().string() + "/";
  for (const char* f :
       {"dose0007.bdo", "spc0007.spc", "cyl0007.bdo", "zone0007.bdo", "plane0007.bdo",
        "trace0007.csv", "vox0007.bdo", "map0007.bdo", "let0007.bdo"})
    EXPECT_NE(out.find("Detector output filename: " + d + f), std::string::npos) << f;
  EXPECT_FALSE(kvtest::fs::exists(s.dir / "map0007.bdo"));  // no map with -N

  struct column {
    int n;
    const char* geotyp;
    std::vector<int32_t> idet;  // slots 1 to 13
  };
  const column columns[] = {
      {1, "MSH", {1, 1, 10, 2, 5, -1, -1, -1, 1, -1, -1, 10, 10}},
      {2, "DMSHZ", {0, 0, 0, -1, 10, -1, -1, -1, 0, 1, -1, 0, 0}},
      {3, "MSH", {1, 1, 30, -1, 1, -1, -1, -1, 1, 1, -1, 30, 30}},
      {4, "DMSHZ", {1, 1, 80, 25, 3, 1, -1, -1, 100, 1, -1, 8000, 80}},
      {9, "DMSHZ", {1, 1, 80, 25, 3, 6, -1, -1, 100, 1, -1, 8000, 80}},
      {10, "CYL", {5, 1, 10, 2, 5, -1, -1, -1, 1, -1, -1, 50, 10 * 5}},
      {11, "ZONE", {3, 1, 1, 2, 5, -1, -1, -1, 1, -1, 1, 3, 3}},
      {12, "PLANE", {1, 1, 1, 2, 2, -1, -1, -1, 1, -1, -1, 1, 1}},
      {13, "TRACE", {1, 5, 0, -1, 0, -1, -1, -1, 1, -1, -1, 0, 0}},
      {14, "VOXSCORE", {2, 2, 2, 2, 5, -1, -1, -1, 1, -1, -1, 8, 8}},
      {16, "MSH", {1, 1, 10, 2, 6, -1, -1, -1, 1, -1, -1, 10, 10}},
      {17, "MSH", {1, 1, 10, 2, 1, -1, -1, -1, 1, -1, -1, 10, 10}},
  };
  for (const column& c : columns) {
    EXPECT_EQ(text_of(tables.geotyp(c.n)), c.geotyp) << c.n;
    for (int k = 1; k <= 13; ++k) EXPECT_EQ(tables.idet(k, c.n), c.idet[k - 1]) << c.n << " " << k;
  }
  EXPECT_EQ(text_of(tables.detfile(16)), text_of(tables.detfile(17)));
  EXPECT_DOUBLE_EQ(tables.det(6, 3), 30.0);  // the depth-dose curve keeps the card's depth
  EXPECT_DOUBLE_EQ(tables.det(8, 4), 500.0);
  // Short PLANE card: the normal is the (empty) source direction, the z axis.
  EXPECT_DOUBLE_EQ(tables.det(3, 12), 5.0);
  EXPECT_DOUBLE_EQ(tables.det(6, 12), 1.0);
  EXPECT_DOUBLE_EQ(tables.det(4, 12), 0.0);
  // VOXSCORE: 2 x 2 x 2 voxels of 1 x 1 x 0.5 cm.
  EXPECT_DOUBLE_EQ(tables.det(4, 14), 2.0);
  EXPECT_DOUBLE_EQ(tables.det(6, 14), 1.0);
  EXPECT_DOUBLE_EQ(tables.det(9, 14), 2.0);
}

TEST(LegacyCards, SpcDepthGridIsTheRangeScaledFractions) {
  legacy_setup s;
  s.load(card({"MSH", "0.", "0.", "0.", "1.", "1.", "10."}) +
         card({"", "1", "1", "10", "2", "DOSE"}, "dose") +
         card({"DMSHZ", "0.", "0.", "0.", "1.", "1.", "30000"}) +
         card({"", "1", "1", "30", "-1", "SPC"}, "spc") +
         card({"", "0.", "500.", "100", "15.0", "ENERGY"}));
  // z0 + r f(i) for r = 15 cm: the published grid runs 0.75, 1.5, ..., 29.985, 30.
  const double expect[][2] = {{1, 0.0},    {2, 0.75},     {3, 1.5},     {17, 12.0},   {18, 12.15},
                              {32, 14.25}, {33, 14.325},  {40, 14.85},  {49, 14.985}, {50, 14.9925},
                              {51, 15.0},  {52, 15.0075}, {61, 15.135}, {62, 15.15},  {66, 15.27},
                              {67, 15.3},  {68, 15.375},  {69, 15.45},  {76, 16.5},   {77, 18.0},
                              {78, 22.5},  {79, 29.985},  {80, 30.0}};
  for (int m = 4; m <= 9; ++m) {
    for (const auto& e : expect) EXPECT_NEAR(tables.zgrid(e[0], m), e[1], 1e-12) << e[0];
    for (int i = 2; i <= 80; ++i) EXPECT_GT(tables.zgrid(i, m), tables.zgrid(i - 1, m)) << i;
    EXPECT_DOUBLE_EQ(tables.det(6, m), 30.0);
  }
}

TEST(LegacyCards, TableRulesOfSmallFiles) {
  struct small_case {
    std::string text;
    int ndet;
    int64_t nplace;
  };
  const std::string msh1 = card({"MSH", "0.", "0.", "0.", "1.", "1.", "1."});
  const small_case cases[] = {
      {"", 0, 0},
      {"* only comments\n* here\n", 0, 0},
      {msh1, 0, 0},  // the file ends after a first card
      // a blank line after a comment line ends the list
      {"* c\n\n" + msh1 + card({"", "1", "1", "1", "2", "DOSE"}, "d"), 0, 0},
      // ZONE 5 to 3 scores zone 5 only
      {card({"ZONE", "5", "3", "", "2", "DOSE"}, "z"), 1, 1},
      // a Q detector and its ENERGY denominator
      {msh1 + card({"", "2", "1", "1", "2", "Q"}, "q"), 2, 4},
      // a heavy-ion selection card after a comment line
      {msh1 + card({"", "1", "1", "1", "25", "DOSE"}, "hi") + "* ions\n" + card({"", "6", "12"}), 1,
       1},
      {card({"TRACE", "", ""}, std::string(30, ' ') + "averylongtracename"), 1, 0},
  };
  for (const small_case& c : cases) {
    legacy_setup s;
    s.load(c.text);
    EXPECT_EQ(tables.ndet, c.ndet) << c.text;
    EXPECT_EQ(tables.nplace, c.nplace) << c.text;
    EXPECT_NE(s.out.find("Number of detectors initialized"), std::string::npos);
  }
  legacy_setup s;
  s.load(cases[4].text);
  EXPECT_EQ(tables.idet(1, 1), 1);
  EXPECT_EQ(tables.idet(11, 1), 5);
  s.load(cases[5].text);
  EXPECT_EQ(tables.det(10, 1), 0.10000000149011612);
  EXPECT_EQ(tables.det(10, 2), 0.10000000149011612);
  EXPECT_EQ(tables.idet(5, 2), kv::score_type::energy);
  s.load(cases[6].text);
  EXPECT_EQ(tables.idet(6, 1), 6);
  EXPECT_EQ(tables.idet(7, 1), 12);
  s.load(cases[7].text);
  EXPECT_EQ(tables.idet(1, 1), 0);
  EXPECT_EQ(tables.idet(2, 1), 100);
  EXPECT_EQ(text_of(tables.detfile(1)), s.dir.path().string() + "/averylongt.csv");
}

struct bad_card {
  std::string text;
  int status;
  const char* message;  // regular expression; FILE stands for the path of detect.dat
};

std::string many_doses(int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += card({"MSH", "0.", "0.", "0.", "1.", "1.", "1."}) +
         card({"", "1", "1", "1", "2", "DOSE"}, "d");
  return s;
}

TEST(LegacyCardsDeathTest, BadCardsEndTheRunNamingTheLine) {
  const std::string msh = card({"MSH", "0.", "0.", "0.", "1.", "1.", "1."});
  const std::string dmsh = card({"DMSH", "0.", "0.", "0.", "1.", "1.", "1."}) +
                           card({"", "1", "1", "1", "2", "DOSE"}, "d");
  const std::string spc_head = card({"", "1", "1", "8", "-1", "SPC"}, "s");
  const std::string diff = card({"", "0.", "100.", "10", "5.", "ENERGY"});
  const bad_card cases[] = {
      {card({"GEOMAP", "x"}), 78,
       "Parsing GEODAT card in detect.dat in line +1 +: -->GEOMAP +x<--"},
      {"* c\n" + card({"ZONE", "a"}), 78, "parsing ZONE card in detect.dat in line +2 +: -->"},
      {card({"TRACE", "1", "q"}), 78, "parsing TRACE card in detect.dat: in line +1 +:"},
      {card({"TRACE", "200", ""}), 78,
       "in line +1 : stop particle smaller than start particle. Start,stop: +200 +100"},
      {card({"GEOMAP", "0.", "0.", "0.", "1.", "1.", "1."}) +
           card({"", "0", "1", "1", "", "ZONE"}, "m"),
       78, "In detect.dat, detector +1 +Bin size must be larger than zero. In FILE line 2"},
      {"* c\n" + msh + card({"", "1", "0", "1", "2", "DOSE"}, "d"), 78,
       "In detect.dat, detector 1\nBin size must be larger than zero. In FILE line 3"},
      {card({"VOXSCORE", "", "", "", "2", "DOSE"}, "v"), 78,
       "VOXSCORE activated, but no CT was loaded."},
      {msh + card({"", "1", "1", "1", "2", "DOSIS"}, "d"), 78,
       "Unknown detector scoring type >     DOSIS< in detector no: +1"},
      {msh + card({"", "1", "1", "1", "2", "DDD"}, "d"), 78, "DDD supports only CYL mesh"},
      {dmsh + card({"", "0.", "10.", "-5", "", "ENERGY"}), 78,
       "For logarithmic binning, lower bound must be larger than zero. In FILE line 3"},
      {dmsh + card({"", "1.", "10.", "5", "", "ENERGIE"}), 78,
       "Unknown differential scoring type +ENERGIE in detector no: +1 +in FILE line 3"},
      {dmsh + card({"", "5.", "5.", "20", "", "ENERGY"}), 78,
       "Upper differential bin must be larger than lower differential bin at detector number +1"
       " DMSH in FILE line 3"},
      {card({"DMSHZ", "0.", "0.", "1.", "1.", "1.", "9."}) + spc_head + diff, 78,
       "DMSHZ/DCYLZ must start in Zmin=0.0"},
      {card({"DZONE", "1", "2", "", "-1", "SPC"}, "s") + diff, 70,
       "SETUPSPC\\(\\) called, but estimator is neither DMSHZ or DCYLZ:DZONE"},
      {card({"DCYLZ", "0.", "0.", "0.", "1.", "1.", "9."}) + spc_head + diff, 69,
       "DCYLZ is not supported. Use DMSHZ instead."},
      {card({"DMSHZ", "0.", "0.", "0.", "1.", "1.", "9."}) + spc_head +
           card({"", "0.", "100.", "10", "", "ENERGY"}),
       78, "In FILE line 3: the SPC detector needs its depth parameter"},
      {"* c\n" + card({"MSHZ", "0.", "0.", "0.", "1.", "1.", "1."}) +
           card({"", "1", "1", "1", "2", "DOSE"}, "d"),
       78, "In FILE line 3: MSHZ is only available through an SPC detector"},
      {many_doses(499) + msh + card({"", "1", "1", "1", "2", "DLET"}, "l"), 78,
       "In FILE line 1000: detector 500 of type DLET needs 2 detector slots; only 1 of 500 "
       "remain."},
      {many_doses(493) + card({"DMSHZ", "0.", "0.", "0.", "1.", "1.", "9."}) + spc_head + diff, 78,
       "In FILE line 988: detector 494 of type SPC needs 8 detector slots; only 7 of 500"},
      {msh + card({"", "1", "1", "x1", "2", "DOSE"}, "d"), 65, "FILE line 2: .*x1"},
      // A first card of no kind: the file is neither form; a later one is a mistyped kind.
      {card({"SPHERE", "1."}), 78,
       "Unknown format of detect.dat: In FILE line 1: unknown detector kind >SPHERE"},
      {"Filter\n  Name f\n  Z == 6\n", 78,
       "Unknown format of detect.dat: In FILE line 1: unknown detector kind >Filter"},
      {msh + card({"", "1", "1", "1", "2", "DOSE"}, "d") + card({"SPHERE", "1."}), 78,
       "Error: In FILE line 3: unknown detector kind >SPHERE"},
  };
  for (const bad_card& b : cases) {
    legacy_setup s;
    std::string re = b.message;
    for (size_t at; (at = re.find("FILE")) != std::string::npos;)
      re.replace(at, 4, s.path("detect.dat"));
    EXPECT_EXIT(
        {
          s.prepare(b.text, -1, 0);
          kv::initdet();
          std::exit(0);
        },
        testing::ExitedWithCode(b.status), re)
        << b.text.substr(0, 300);
  }
}

// ---- Depth grid, range and peak ---------------------------------------------------------

TEST(LegacySpcGrid, TripgridGivesEightyBoundariesAroundTheRange) {
  double zg[kv::max_depth_boundaries] = {};
  double det[10] = {0, 0, 2.0, 1, 1, 9, 0, 0, 0, 0};
  int32_t idet[13] = {1, 1, 9, 25, 3, 1, -1, -1, 10, 1, -1, 90, 9};
  kv::tripgrid(zg, det, idet, 10.0);
  EXPECT_EQ(idet[2], 80);
  EXPECT_DOUBLE_EQ(det[5], 22.0);  // z0 + 2 r
  EXPECT_DOUBLE_EQ(zg[0], 2.0);
  EXPECT_DOUBLE_EQ(zg[49], 11.995);
  EXPECT_DOUBLE_EQ(zg[50], 12.0);  // z0 + r: the Bragg peak depth
  EXPECT_DOUBLE_EQ(zg[78], 21.99);
  EXPECT_DOUBLE_EQ(zg[79], 22.0);
}

TEST(LegacySpcGrid, RionInterpolatesTheRangeTableQuadratically) {
  // On a quadratic R(E) = 0.002 E^2 + 0.1 E the three-point interpolation is exact, inside the
  // table and in its last interval.
  auto& t = kv::ranmac;
  const int32_t row = 1;
  auto range = [](double e) { return 0.002 * e * e + 0.1 * e; };
  for (int j = 1; j <= t.ntr; ++j) t.ranmac(j, row, 1) = range(t.tr(j));
  const double last = t.tr(t.ntr), before = t.tr(t.ntr - 1);
  for (double e : {0.37, 5.5, 99.9, 150.0, 233.3, 0.5 * (last + before)})
    EXPECT_NEAR(kv::rion(row, e), range(e), 1e-9 * range(e)) << e;
  // At a node the table value itself.
  EXPECT_NEAR(kv::rion(row, t.tr(100)), t.ranmac(100, row, 1), 1e-12 * t.ranmac(100, row, 1));
  for (int j = 1; j <= t.ntr; ++j) t.ranmac(j, row, 1) = 0.0;
}

TEST(LegacySpcGrid, GetpeakFindsTheCentreOfTheFirstMaximum) {
  const double det[10] = {0, 0, 0, 1, 1, 20, 0, 0, 0, 0};
  const int32_t idet[13] = {1, 1, 40, -1, 1, -1, -1, -1, 1, -1, -1, 40, 40};
  std::vector<double> curve(40);
  for (int i = 0; i < 40; ++i) curve[i] = i < 10 ? i + 1.0 : 10.0 - 0.1 * i;
  curve[3] = std::nan("");
  // Maximum in the 10th of 40 bins over 0 to 20 cm.
  EXPECT_DOUBLE_EQ(kv::getpeak(det, idet, curve), 4.75);
  curve[25] = 10.0;  // a later equal value does not move the peak
  EXPECT_DOUBLE_EQ(kv::getpeak(det, idet, curve), 4.75);
}

TEST(LegacySpcGrid, MassNumbersAreThoseOfTheMostAbundantIsotopes) {
  // Standard atomic weights name these as the dominant isotopes.
  const int32_t expect[][2] = {{1, 1},  {2, 4},  {3, 7},  {4, 9},   {5, 11},  {6, 12},
                               {7, 14}, {8, 16}, {9, 19}, {10, 20}, {26, 56}, {82, 208}};
  for (const auto& e : expect) EXPECT_EQ(kv::iz2a(e[0]), e[1]) << e[0];
}

// ---- Output files -----------------------------------------------------------------------

// An SPC group: depth dose of 40 bins over 20 cm, six fragments with 3 energy bins.
const std::string spc_cards = card({"DMSHZ", "0.", "0.", "0.", "1.", "1.", "20."}) +
                              card({"", "1", "1", "40", "-1", "SPC"}, "frag") +
                              card({"", "10.", "310.", "3", "10.", "ENERGY"});

// A MSH dose detector of 2 x 1 x 2 bins, a GEOMAP, a DLET ratio on 4 bins and an SPC group.
const std::string save_file = card({"MSH", "0.", "0.", "0.", "2.", "1.", "2."}) +
                              card({"", "2", "1", "2", "2", "DOSE"}, "dose") +
                              card({"GEOMAP", "-1.", "0.", "0.", "3.", "1.", "1."}) +
                              card({"", "4", "1", "1", "", "ZONE"}, "map") +
                              card({"MSH", "0.", "0.", "0.", "1.", "1.", "4."}) +
                              card({"", "1", "1", "4", "2", "DLET"}, "let") + spc_cards;

// A box from x = 0 to 2 as zone 1 inside a box from -0.75 to 2.25 as zone 2.
void small_geometry() {
  kv::clear_geometry();
  kv::store_body(kv::body::rpp, kvtest::card({0, 2, -5, 5, -5, 5}), "test");
  kv::store_body(kv::body::rpp, kvtest::card({-0.75, 2.25, -5, 5, -5, 5}), "test");
  kvtest::zone({1}, 1);
  kvtest::zone({2, -1}, 2);
  kv::end_zones();
}

// Fills bin with 1, 2, 3, ... and gives the DLET denominator zeros in its 2nd and 4th bins.
void fill_bins() {
  auto& bin = kv::detector_bins.bin;
  for (size_t k = 0; k < bin.size(); ++k) bin[k] = static_cast<double>(k + 1);
  bin[4 + 4 + 1] = 0.0;
  bin[4 + 4 + 3] = 0.0;
}

struct beam_fixture {
  kv::particle_record carbon{};
  kv::beam_spot spot;
  kv::beam_workspace wb;
  beam_fixture() {
    kv::kv_particle_init(25, 6, 12, carbon);
    spot.particle = &carbon;
    spot.t = 12 * 290.0;  // MeV, total kinetic energy
    wb.beam_spot0 = &spot;
    kv::workspace_slots.beam_ws = &wb;
  }
  ~beam_fixture() {
    spot.particle = nullptr;
    wb.beam_spot0 = nullptr;
    kv::workspace_slots.beam_ws = nullptr;
  }
};

TEST(LegacyFiles, TokenFilesOfRevisionOneHoldTheTablesAndTheSums) {
  small_geometry();
  legacy_setup s;
  s.load(save_file);
  ASSERT_EQ(tables.ndet, 12);  // dose, map, DLET and its denominator, SPC entry + 1 + 6
  fill_bins();
  kv::history_counters.numtre = 42;
  kv::primary_counts.iprim = 42;
  beam_fixture beam;
  testing::internal::CaptureStdout();
  kv::kv_legacy_save_f();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Saving detector file: " + s.path("dose.bdo")), std::string::npos) << out;

  const auto dose = lines_of(run_reader("token", s.path("dose.bdo")));
  std::vector<std::string> tags;
  for (size_t i = 1; i < dose.size(); ++i) tags.push_back(dose[i].substr(0, 4));
  std::vector<std::string> expect = {"0000", "0001", "0005", "0002"};
  size_t at = 4;
  while (at < tags.size() && (tags[at] == "0003" || tags[at] == "0004"))
    expect.push_back(tags[at++]);
  for (const char* t :
       {"CC00", "CC01", "CC04", "CC10", "CC02", "CC03", "CC05", "CC06", "CC07", "CC08", "CC09",
        "CC0A", "CC0B", "CC0C", "CC0D", "CC0E", "CC0F", "CB00", "CB01", "CB02", "CB03", "CB04",
        "CB05", "CB06", "CB07", "CB08", "CB09", "CB0A", "CB0B", "CB0C", "CB0D", "CB0E", "AA00",
        "EE00", "EE01", "DD00", "DD01", "DD02", "DD03", "DD04", "DD05", "DD06", "DD07", "DD08",
        "DD09", "DD0A", "DD0B", "DD0C", "DD0D", "DD0E", "DD0F", "DD10", "DD11", "DDBB"})
    expect.push_back(t);
  EXPECT_EQ(tags, expect);
  auto token = [](const std::vector<std::string>& f, const std::string& tag) {
    for (const auto& l : f)
      if (l.compare(0, 4, tag) == 0) return l.substr(5);
    return std::string("missing");
  };
  EXPECT_EQ(token(dose, "0005"), "<i8 1 1");
  EXPECT_EQ(token(dose, "AA00"), "<i8 1 42");
  EXPECT_EQ(token(dose, "EE00"), "S8 1 MSH");
  EXPECT_EQ(token(dose, "EE01"), "<i8 1 1");
  EXPECT_EQ(token(dose, "DD01"), "<i8 3 2 1 2");
  EXPECT_EQ(token(dose, "DD03"), "<i8 1 5");  // idet(5): DOSE
  EXPECT_EQ(token(dose, "DD0D"), "<f8 3 2.0 1.0 2.0");
  EXPECT_EQ(token(dose, "DDBB"), "<f8 4 1.0 2.0 3.0 4.0");
  // The ratio: own sums 5..8 over the denominator 9, 0, 11, 0; zero where it is 0.
  const auto let = lines_of(run_reader("token", s.path("let.bdo")));
  EXPECT_EQ(token(let, "DDBB"), "<f8 4 " + repr(5.0 / 9.0) + " 0.0 " + repr(7.0 / 11.0) + " 0.0");
  // The map placed before the DLET detector does not shift its data; zones at x = -0.5,
  // 0.5, 1.5 and 2.5 are 2, 1, 1 and none.
  const auto map = lines_of(run_reader("token", s.path("map.bdo")));
  EXPECT_EQ(token(map, "DDBB"), "<f8 4 2.0 1.0 1.0 0.0");
  // The SPC group is written as its SPC file, also without -l, and as nothing else.
  EXPECT_TRUE(kvtest::fs::exists(s.dir / "frag.spc"));
  int files = 0;
  for (const auto& e : kvtest::fs::directory_iterator(s.dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 5);  // detect.dat, dose.bdo, map.bdo, let.bdo, frag.spc

  // Compressed, the token file inflates back to exactly its bytes.
  const std::string bdo = kvtest::read_file(s.dir / "dose.bdo");
  std::FILE* src = std::fopen(s.path("dose.bdo").c_str(), "rb");
  std::FILE* dst = std::fopen(s.path("dose.bdz").c_str(), "wb");
  ASSERT_EQ(kv::kv_file_compress(src, dst), 1);
  std::fclose(src);
  std::fclose(dst);
  const std::string z = kvtest::read_file(s.dir / "dose.bdz");
  std::vector<unsigned char> back(bdo.size() + 16);
  uLongf len = back.size();
  ASSERT_EQ(uncompress(back.data(), &len, reinterpret_cast<const Bytef*>(z.data()), z.size()),
            Z_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()), len), bdo);
}

TEST(LegacyFiles, UnformattedRecordsAndTheSpcFile) {
  small_geometry();
  legacy_setup s;
  s.prepare(save_file + card({"VOXSCORE", "", "", "", "2", "DOSE"}, "vox"), -1, 1);
  kv::ct_header.ctloaded = 1;
  kv::ct_header.ctdimx = 1;
  kv::ct_header.ctdimy = 1;
  kv::ct_header.ctdimz = 2;
  kv::ct_header.ctpxsize = kv::ct_header.ctsldist = 10.0;
  testing::internal::CaptureStdout();
  kv::initdet();
  testing::internal::GetCapturedStdout();
  kv::ct_header.ctloaded = 0;
  ASSERT_EQ(tables.ndet, 13);
  fill_bins();
  kv::beam_parameters.target_dose = 2.5f;
  kv::beam_parameters.dose_particles = 123456789012LL;
  beam_fixture beam;
  int32_t primaries = 10;
  testing::internal::CaptureStdout();
  kv::savedet(primaries);
  testing::internal::GetCapturedStdout();

  // Read back through the record layer.
  using namespace kv::recio;
  open_options o;
  o.status = file_status::old;
  o.form = file_form::unformatted;
  ASSERT_TRUE(open_unit(73, s.path("dose.bdo"), o).ok());
  std::string rec;
  ASSERT_TRUE(read_record(73, rec).ok());
  EXPECT_EQ(rec, "MSH       ");
  ASSERT_TRUE(read_record(73, rec).ok());
  int32_t n = 0;
  ASSERT_TRUE(record_unpacker(rec).get(n).ok());
  EXPECT_EQ(n, 10);
  ASSERT_TRUE(read_record(73, rec).ok());
  double det[8];
  ASSERT_TRUE(record_unpacker(rec).get(det).ok());
  EXPECT_EQ(det[3], 2.0);
  ASSERT_TRUE(read_record(73, rec).ok());
  EXPECT_EQ(rec.size(), 44u);
  ASSERT_TRUE(read_record(73, rec).ok());
  double data[4];
  ASSERT_TRUE(record_unpacker(rec).get(data).ok());
  EXPECT_EQ(data[3], 4.0);
  EXPECT_TRUE(read_record(73, rec).eof());
  close_unit(73);

  // And by the independent reader: record lengths with matching markers.
  auto lengths = [&](const std::string& f) {
    std::vector<int> out;
    for (const auto& l : lines_of(run_reader("records", s.path(f)))) out.push_back(std::stoi(l));
    return out;
  };
  EXPECT_EQ(lengths("dose.bdo"), (std::vector<int>{10, 4, 64, 44, 32}));
  EXPECT_EQ(lengths("let.bdo"), (std::vector<int>{10, 4, 64, 44, 32}));
  EXPECT_EQ(lengths("map.bdo"), (std::vector<int>{10, 4, 64, 44, 32}));
  EXPECT_EQ(lengths("vox.bdo"), (std::vector<int>{10, 4, 4, 8, 64, 44, 16}));
  const auto vox = lines_of(run_reader("records", s.path("vox.bdo")));
  float dose_target;
  int64_t particles;
  const std::string r3 = vox[2].substr(2), r4 = vox[3].substr(2);
  auto unhex = [](const std::string& h) {
    std::string b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
      b += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return b;
  };
  std::memcpy(&dose_target, unhex(r3).data(), 4);
  std::memcpy(&particles, unhex(r4).data(), 8);
  EXPECT_EQ(dose_target, 2.5f);
  EXPECT_EQ(particles, 123456789012LL);

  // SPC: 9 file records, then per depth step 3 records and 7 per species.
  const auto spc = lines_of(run_reader("spc", s.path("frag.spc")));
  ASSERT_EQ(spc.size(), 9u + 80u * (3u + 6u * 7u));
  std::vector<int> head;
  for (int i = 0; i < 9; ++i) head.push_back(std::stoi(spc[i]));
  EXPECT_EQ(head, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(spc[0], "1 80 SPCI");
  EXPECT_EQ(spc[1], "2 80 19980704");
  EXPECT_EQ(spc[3], "4 80 H2O");
  EXPECT_EQ(spc[4], "5 8 12 C");
  EXPECT_EQ(spc[5], "6 8 290.0");
  // The depth dose holds 13..52 (after dose 4, DLET 8): its first maximum is its last bin,
  // centre 19.75 cm of 40 bins over 20 cm.
  EXPECT_EQ(spc[6], "7 8 19.75");
  EXPECT_EQ(spc[8], "9 8 80");
  EXPECT_EQ(spc[9], "10 8 0.0");
  EXPECT_EQ(spc[9 + 45], "10 8 0.5");  // second depth boundary: 0.05 r with r = 10
  EXPECT_EQ(spc[11], "12 8 6");
  // First species of the first step: Z 1, A 1, boundaries 10, 110, 210, 310.
  EXPECT_EQ(spc[12], "13 24 1.0 1.0 1 1");
  EXPECT_EQ(spc[16], "17 32 10.0 110.0 210.0 310.0");
  EXPECT_EQ(spc[12 + 7], "13 24 2.0 4.0 2 4");
  EXPECT_EQ(spc[12 + 7 + 4], "18 8 0");
  // Species Z = 1 at depth 1: elements 53, 53 + 80, 53 + 160 of bin (from 1).
  const double v[3] = {53.0, 133.0, 213.0};
  EXPECT_EQ(spc[13], "14 8 " + repr((v[0] + v[1] + v[2]) / 10));
  EXPECT_EQ(spc[17], "19 24 " + repr(v[0] / 10 / 100.0) + " " + repr(v[1] / 10 / 100.0) + " " +
                         repr(v[2] / 10 / 100.0));
  EXPECT_EQ(spc[18], "20 32 0.0 " + repr(v[0] / 10) + " " + repr(v[0] / 10 + v[1] / 10) + " " +
                         repr(v[0] / 10 + v[1] / 10 + v[2] / 10));

  // Without primaries the spectra are zeros, not divisions by zero.
  primaries = 0;
  testing::internal::CaptureStdout();
  kv::savedet(primaries);
  testing::internal::GetCapturedStdout();
  const auto zero = lines_of(run_reader("spc", s.path("frag.spc")));
  EXPECT_EQ(zero[13], "14 8 0.0");
  EXPECT_EQ(zero[17], "19 24 0.0 0.0 0.0");
}

// Writes beyond 100 bytes of a file fail from now on, as on a full disk.
void limit_file_size() {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {100, 100};
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(LegacyFilesDeathTest, AFailedSaveKeepsThePreviousFile) {
  small_geometry();
  struct writer {
    int legacybdo;
    const std::string& text;
    const char* file;  // the first file the save writes
  };
  const writer writers[] = {{0, save_file, "dose.bdo"},
                            {1, save_file, "dose.bdo"},
                            {0, spc_cards, "frag.spc"},
                            {1, spc_cards, "frag.spc"}};
  for (const writer& w : writers) {
    legacy_setup s;
    s.load(w.text, -1, w.legacybdo);
    s.dir.write(w.file, "previous");
    EXPECT_EXIT(
        {
          limit_file_size();
          int32_t n = 1;
          if (w.legacybdo == 1)
            kv::savedet(n);
          else
            kv::kv_legacy_save_f();
          std::exit(0);
        },
        testing::ExitedWithCode(74), std::string("Could not save '.*") + w.file);
    EXPECT_EQ(s.dir.read(w.file), "previous") << w.file;
    for (const auto& e : kvtest::fs::directory_iterator(s.dir.path()))
      EXPECT_EQ(e.path().filename().string().find("temp_"), std::string::npos) << e.path();
  }
}

// The repeat-value writers give one token of count equal items: tag, type text, count, then
// the items (a single-precision 0.1 widened exactly, not rounded to the double 0.1).
TEST(LegacyFiles, RepeatedValueTokens) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  kv::_write_int_token_repeated(f, 0xE004, -7, 3);
  kv::_write_float_token_repeated(f, 0xE006, 0.1f, 2);
  std::rewind(f);
  auto word = [&] {
    uint64_t w = 0;
    EXPECT_EQ(std::fread(&w, 8, 1, f), 1u);
    return w;
  };
  auto type = [&] {
    char t[9] = {};
    EXPECT_EQ(std::fread(t, 8, 1, f), 1u);
    return std::string(t + 1);  // after the byte-order mark
  };
  EXPECT_EQ(word(), 0xE004u);
  EXPECT_EQ(type(), "i8");
  EXPECT_EQ(word(), 3u);
  for (int i = 0; i < 3; ++i) {
    int64_t v = 0;
    ASSERT_EQ(std::fread(&v, 8, 1, f), 1u);
    EXPECT_EQ(v, -7);
  }
  EXPECT_EQ(word(), 0xE006u);
  EXPECT_EQ(type(), "f8");
  EXPECT_EQ(word(), 2u);
  for (int i = 0; i < 2; ++i) {
    double v = 0;
    ASSERT_EQ(std::fread(&v, 8, 1, f), 1u);
    EXPECT_EQ(v, static_cast<double>(0.1f));
  }
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
}

}  // namespace
