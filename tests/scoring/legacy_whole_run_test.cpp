// Whole runs with fixed-column detectors: the same histories scored by both detector forms, and
// an SPC file of a carbon beam with nuclear reactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/table_lookups.hpp"
#include "support/test_support.hpp"
#include "transport/phantom_run.hpp"

namespace {

const kvtest::fs::path example = kvtest::fs::path(KV_SOURCE_DIR) / "examples/water_proton";

// A fixed-column card: the first field left-aligned in columns 1-10, the others right-aligned
// in ten columns each, then the rest of the line from column 11 + 10 n.
std::string card(const std::vector<std::string>& fields, const std::string& rest = "") {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string pad(10 - fields[i].size(), ' ');
    s += i == 0 ? fields[i] + pad : pad + fields[i];
  }
  return s + rest + "\n";
}

// The example's 30 cm water phantom in vacuum with the test's beam.dat and detect.dat; runs
// korvesta there.
kvtest::run_result run_in(const kvtest::temp_dir& dir, const std::string& beam,
                          const std::string& detect) {
  for (const char* f : {"geo.dat", "mat.dat"}) kvtest::fs::copy_file(example / f, dir / f);
  dir.write("beam.dat", beam);
  dir.write("detect.dat", detect);
  return kvtest::run_korvesta({"."}, dir.path());
}

// The lines of the independent reader of the detector files for one file.
std::vector<std::string> read_with(const std::string& kind, const kvtest::temp_dir& dir,
                                   const std::string& file) {
  const kvtest::run_result r = kvtest::run_program(
      "/usr/bin/env",
      {"python3", std::string(KV_SOURCE_DIR) + "/tests/scoring/legacy_files_reader.py", kind, file},
      dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The numbers after "tag type count" of the token with the given tag.
std::vector<double> token_values(const std::vector<std::string>& lines, const std::string& tag) {
  std::vector<double> v;
  for (const auto& l : lines) {
    if (l.compare(0, 5, tag + " ") != 0) continue;
    std::istringstream in(l.substr(5));
    std::string type;
    long count;
    in >> type >> count;
    for (double x; in >> x;) v.push_back(x);
  }
  return v;
}

// 150 MeV protons without nuclear reactions, a fixed seed: both runs follow the same histories,
// since the detector form does not touch the random numbers.
const std::string proton_beam =
    "JPART0 2\nTMAX0 150.0 0.0\nBEAMPOS 0.0 0.0 -10.0\nSTRAGG 2\nMSCAT 2\nNUCRE 0\n"
    "RNDSEED 89736501\nNSTAT 100 0\n";

// A MSH depth-dose detector and a MSH fluence detector of 30 slices over the phantom, and a
// keyword mesh of the same bins with a Dose and a Fluence page: the raw sums of every bin agree
// to the rounding of the two accumulations, and both files count the same primaries.
TEST(LegacyWholeRun, BothDetectorFormsScoreTheSameDoseAndFluence) {
  kvtest::temp_dir fixed("kvfixed"), keyword("kvkeyword");
  const auto mesh = card({"MSH", "-10.", "-10.", "0.", "10.", "10.", "30."});
  const kvtest::run_result a =
      run_in(fixed, proton_beam,
             mesh + card({"", "1", "1", "30", "-1", "DOSE"}, "dose") + mesh +
                 card({"", "1", "1", "30", "-1", "FLUENCE"}, "flu"));
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  const kvtest::run_result b =
      run_in(keyword, proton_beam,
             "Geometry Mesh\n Name Depth\n X -10.0 10.0 1\n Y -10.0 10.0 1\n Z 0.0 30.0 30\n\n"
             "Output\n Filename dose.bdo\n Geo Depth\n Quantity Dose\n\n"
             "Output\n Filename flu.bdo\n Geo Depth\n Quantity Fluence\n");
  ASSERT_EQ(b.status, 0) << b.out << b.err;
  for (const char* file : {"dose.bdo", "flu.bdo"}) {
    const auto f = read_with("token", fixed, file), k = read_with("token", keyword, file);
    EXPECT_EQ(token_values(f, "AA00"), std::vector<double>{100.0}) << file;
    EXPECT_EQ(token_values(k, "AA00"), std::vector<double>{100.0}) << file;
    const std::vector<double> fv = token_values(f, "DDBB"), kv = token_values(k, "DDBB");
    ASSERT_EQ(fv.size(), 30u) << file;
    ASSERT_EQ(kv.size(), 30u) << file;
    int scored = 0;
    for (size_t i = 0; i < fv.size(); ++i) {
      EXPECT_NEAR(fv[i], kv[i], 1e-12 * std::max(1.0, kv[i])) << file << " bin " << i;
      scored += kv[i] > 0.0;
    }
    EXPECT_GE(scored, 16) << file;  // the protons reach beyond 15 cm
  }
}

// The SPC file's records, read by the independent reader: tag, then the values.
struct spc_record {
  int tag;
  std::vector<double> values;
};

std::vector<spc_record> spc_records(const kvtest::temp_dir& dir, const std::string& file) {
  std::vector<spc_record> out;
  for (const auto& l : read_with("spc", dir, file)) {
    std::istringstream in(l);
    spc_record r{};
    long length;
    in >> r.tag >> length;
    for (double x; in >> x;) r.values.push_back(x);
    out.push_back(r);
  }
  return out;
}

// The table range of 290 MeV/u carbon in the water of the example, from a set-up run in this
// process.
double carbon_table_range() {
  const std::string out = kvtest::in_child([] {
    phantom::set_up(phantom::pencil_beam("JPART0 25\nHIPROJ 12 6\n", 290.0, 0, 0));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", kv::kv_range_wrap(12 * 290.0, 25, 1, 6, 12));
    return std::string(buf);
  });
  return std::stod(out);
}

// An SPC card on a 290 MeV/u carbon beam with nuclear reactions. The depth-dose peak that the
// file reports lies at the Bragg peak: within 3 mm before the table range (the peak of a carbon
// Bragg curve lies about 1 mm before the mean range, the straggling being 0.1 % of it), which
// itself is the published 16.2 cm within 1.5 % (ICRU 73). The fragment spectra hold charges 1 to
// 6, each with particles somewhere in depth, and the primaries' own charge 6 near the entrance.
// 100 primaries make a lithium and a beryllium fragment likely enough (30 left charge 3 out
// with this seed, 60 the beryllium spectrum once the reactions paid their binding in full).
TEST(LegacyWholeRun, SpcFileOfCarbonHoldsThePeakAndTheFragments) {
  kvtest::temp_dir dir("kvspc");
  const kvtest::run_result r =
      run_in(dir,
             "JPART0 25\nHIPROJ 12 6\nTMAX0 290.0 0.0\nBEAMPOS 0.0 0.0 -10.0\nSTRAGG 2\nMSCAT 2\n"
             "NUCRE 1\nRNDSEED 89736501\nNSTAT 100 0\n",
             card({"DMSHZ", "-10.", "-10.", "0.", "10.", "10.", "20."}) +
                 card({"", "1", "1", "200", "-1", "SPC"}, "frag") +
                 card({"", "0.", "400.", "40", "16.", "ENERGY"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto recs = spc_records(dir, "frag.spc");
  ASSERT_GT(recs.size(), 9u);
  ASSERT_EQ(recs[6].tag, 7);
  const double peak = recs[6].values.at(0);
  const double range = carbon_table_range();
  std::printf("SPC depth-dose peak %.3f cm, table range of 290 MeV/u carbon %.3f cm\n", peak,
              range);
  EXPECT_NEAR(range / 16.2, 1.0, 0.015);
  EXPECT_LE(peak, range + 0.05);
  EXPECT_GE(peak, range - 0.3);

  // Per species: the charge (record 13), its particles summed over energy (14), the spectrum
  // (19), and the particles of the first depth step that holds any.
  std::map<int, double> total, spectrum;
  double depth = -1.0, first_depth = -1.0;
  int z = 0;
  std::map<int, double> first;
  for (const auto& rec : recs) {
    if (rec.tag == 10) depth = rec.values.at(0);
    if (rec.tag == 13) z = int(rec.values.at(0));
    if (rec.tag == 14) {
      total[z] += rec.values.at(0);
      // The entrance plane (depth 0) counts only what leaves the phantom backwards, such as a
      // proton evaporated near the surface; the first boundary inside is the first step.
      if (rec.values.at(0) > 0.0 && first_depth < 0.0 && depth > 0.0) first_depth = depth;
      if (depth == first_depth) first[z] += rec.values.at(0);
    }
    if (rec.tag == 19)
      for (double v : rec.values) spectrum[z] += v;
  }
  for (int c = 1; c <= 6; ++c) {
    EXPECT_GT(total[c], 0.0) << "charge " << c;
    EXPECT_GT(spectrum[c], 0.0) << "charge " << c;
  }
  EXPECT_EQ(total.size(), 6u);
  // Nearly every primary crosses the first boundary (0.8 cm) before a reaction can take it.
  EXPECT_GE(first[6], 0.9);
  EXPECT_LE(first[6], 1.0);
}

// An SPC file of an oxygen beam lists every charge up to the beam's own: eight species per
// depth step, the primaries themselves filed under charge 8 with A = 16.
TEST(LegacyWholeRun, SpcFileOfOxygenListsChargesUpToEight) {
  kvtest::temp_dir dir("kvspco");
  const kvtest::run_result r =
      run_in(dir,
             "JPART0 25\nHIPROJ 16 8\nTMAX0 150.0 0.0\nBEAMPOS 0.0 0.0 -10.0\nSTRAGG 2\n"
             "MSCAT 2\nNUCRE 0\nRNDSEED 89736501\nNSTAT 5 0\n",
             card({"DMSHZ", "-10.", "-10.", "0.", "10.", "10.", "20."}) +
                 card({"", "1", "1", "100", "-1", "SPC"}, "oxy") +
                 card({"", "0.", "400.", "20", "6.", "ENERGY"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto recs = spc_records(dir, "oxy.spc");
  std::map<int, double> total;
  std::map<int, int> mass;
  int z = 0, steps = 0;
  for (const auto& rec : recs) {
    if (rec.tag == 12) {
      ++steps;
      EXPECT_EQ(rec.values.at(0), 8.0);
    }
    if (rec.tag == 13) {
      z = int(rec.values.at(0));
      mass[z] = int(rec.values.at(1));
    }
    if (rec.tag == 14) total[z] += rec.values.at(0);
  }
  EXPECT_EQ(steps, 80);
  ASSERT_EQ(total.size(), 8u);
  EXPECT_EQ(total.begin()->first, 1);
  EXPECT_EQ(mass[8], 16);
  EXPECT_GT(total[8], 0.0);
}

}  // namespace
