// Whole runs of a 200 MeV proton beam in water with nuclear reactions: the neutrons that the
// reactions produce are scored on keyword meshes, in the phantom and in the vacuum beside it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

const kvtest::fs::path example = kvtest::fs::path(KV_SOURCE_DIR) / "examples/water_proton";

// The reaction generator makes the neutrons itself: no source neutrons are fed in by hand. Only
// a few slow neutrons per thousand protons reach the vacuum slab beside the phantom: 600
// histories make that page non-zero for any sequence, where 200 can leave it empty.
std::string proton_beam(const std::string& extra) {
  return "JPART0 2\nTMAX0 200.0 0.0\nBEAMPOS 0.0 0.0 -10.0\nSTRAGG 2\nMSCAT 2\nNUCRE 1\n"
         "RNDSEED 89736501\nNSTAT 600 0\n" +
         extra;
}

// Six 5 cm slices over the whole cross-section of the 20 x 20 x 30 cm phantom, and a slab of
// vacuum beside it (x from 12 to 40 cm, where no beam particle passes). Neutrons are Z 0, A 1;
// "slow" ones are those below 14.5 MeV, which only the 28-group transport follows.
const char* const detect_dat =
    "Geometry Mesh\n Name Phantom\n X -10.0 10.0 1\n Y -10.0 10.0 1\n Z 0.0 30.0 6\n\n"
    "Geometry Mesh\n Name Beside\n X 12.0 40.0 1\n Y -10.0 10.0 1\n Z 0.0 30.0 1\n\n"
    "Filter\n Name neutrons\n Z == 0\n A == 1\n\n"
    "Filter\n Name slow\n Z == 0\n A == 1\n E < 14.5\n\n"
    "Filter\n Name protons\n Z == 1\n A == 1\n\n"
    "Output\n Filename phantom.txt\n Geo Phantom\n"
    " Quantity Fluence neutrons\n Quantity Fluence protons\n\n"
    "Output\n Filename beside.txt\n Geo Beside\n"
    " Quantity Fluence neutrons\n Quantity Fluence slow\n Quantity Fluence protons\n";

// The data lines of a text table, one vector of numbers per line.
std::vector<std::vector<double>> read_table(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    std::vector<double> row;
    for (double v; l >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

struct tables {
  std::vector<std::vector<double>> phantom, beside;
};

tables run_with(const std::string& extra) {
  kvtest::temp_dir dir("kvneut");
  for (const char* f : {"geo.dat", "mat.dat"}) kvtest::fs::copy_file(example / f, dir / f);
  dir.write("beam.dat", proton_beam(extra));
  dir.write("detect.dat", detect_dat);
  const kvtest::run_result r = kvtest::run_korvesta({"."}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  if (r.status != 0) return {};
  return {read_table(dir.read("phantom.txt")), read_table(dir.read("beside.txt"))};
}

// In the phantom the neutron fluence is non-zero in every slice and, where the protons still
// fly (the first five slices, before their 25.9 cm range), below the proton fluence: only about a
// quarter of 200 MeV protons undergo a nuclear reaction before they stop in water. Beside
// the phantom, in vacuum, only neutrons arrive; below 14.5 MeV they come from the flights of
// the 28-group transport, so that page is non-zero, and it is empty when NEUTRLCUT 14.5 stops
// every neutron below the top group, while neutrons above it still cross the slab.
TEST(NeutronFluenceRun, ReactionNeutronsAreScoredInThePhantomAndInVacuum) {
  const tables t = run_with("");
  ASSERT_EQ(t.phantom.size(), 6u);
  for (size_t i = 0; i < t.phantom.size(); ++i) {
    const auto& row = t.phantom[i];
    ASSERT_EQ(row.size(), 3u);
    EXPECT_GT(row[1], 0.0) << "slice " << i;
    if (i < 5) {
      EXPECT_LT(row[1], row[2]) << "slice " << i;
    }
  }
  // Beside the phantom a single bin: no coordinate column, then the three pages.
  ASSERT_EQ(t.beside.size(), 1u);
  ASSERT_EQ(t.beside[0].size(), 3u);
  const double neutrons = t.beside[0][0], slow = t.beside[0][1], protons = t.beside[0][2];
  EXPECT_GT(slow, 0.0);  // slow neutrons flew through vacuum
  EXPECT_LE(slow, neutrons);
  EXPECT_GT(neutrons, protons);  // neutral particles dominate beside the beam

  const tables cut = run_with("NEUTRLCUT 14.5\n");
  ASSERT_EQ(cut.beside.size(), 1u);
  ASSERT_EQ(cut.beside[0].size(), 3u);
  EXPECT_GT(cut.beside[0][0], 0.0);
  EXPECT_EQ(cut.beside[0][1], 0.0);
}

}  // namespace
