// Whole-molecule atom counts and hydrogen sites of hydrogenous media.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "media/media_reader.hpp"
#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/file_units.hpp"
#include "run/messages.hpp"
#include "support/test_support.hpp"

namespace {

using namespace kv;

// Feeds small mat.dat texts through inmacr2 with apcorr switched on and checks the molecule tables
// it fills: atom counts, the position of hydrogen and the sums derived from them. The tables and
// the apcorr flag are globals, so each reading works on what the one before left behind, and the
// flag is put back to 0 after every reading. A failed open returns before the flag is set.
void read_with_apcorr(const std::string& text) {
  kvtest::temp_dir dir("mol");
  dir.write("mat.dat", text);
  ASSERT_TRUE(
      recio::open_unit(unit_mat, (dir / "mat.dat").string(), {.status = recio::file_status::old})
          .ok());
  beam_parameters.apcorr = 1;
  inmacr2();
  beam_parameters.apcorr = 0;
}

std::string nuclid_medium(const std::vector<std::pair<int, double>>& parts) {
  std::string s = "MEDIUM 1\nSTATE 2\nRHO 1.0\n";
  // The order of the parts becomes the element order in the tables, so expected counts must be
  // listed in the same order.
  for (auto [id, n] : parts) s += "NUCLID " + std::to_string(id) + " " + std::to_string(n) + "\n";
  return s + "END\n";
}

TEST(MoleculeAnalysis, AtomCountsAndSites) {
  struct expect {
    const char* name;
    std::string text;
    // Position of hydrogen in the element list: 1 in water, 2 in methane, 0 without hydrogen.
    int molkey;
    std::vector<int> natom, natom2;
    // Sum of natom2 over squared charge, hydrogen left out: glycine gives 4/36 for carbon and 1/49
    // for nitrogen.
    double molval;
    // Total charge of the molecule: ethanol gives 2*6 + 6*1 + 1*8 = 26. It stays 0 in the
    // two-element cases.
    int molsum;
  };
  const expect cases[] = {
      {"water", nuclid_medium({{1, 2}, {8, 1}}), 1, {2, 1}, {0, 0}, 0.0, 0},
      {"methane", nuclid_medium({{6, 1}, {1, 4}}), 2, {1, 4}, {0, 0}, 0.0, 0},
      {"no hydrogen", nuclid_medium({{6, 1}, {8, 2}}), 0, {0, 0}, {0, 0}, 0.0, 0},
      {"icru water", "MEDIUM 1\nICRU 276\nEND\n", 1, {2, 1}, {0, 0}, 0.0, 0},
      {"ethanol",
       nuclid_medium({{6, 2}, {1, 6}, {8, 1}}),
       2,
       {2, 6, 1},
       {6, -2, 0},
       6.0 / 36.0,
       26},
      {"glycine",
       nuclid_medium({{6, 2}, {1, 5}, {7, 1}, {8, 2}}),
       2,
       {2, 5, 1, 2},
       {4, -2, 1, 0},
       4.0 / 36.0 + 1.0 / 49.0,
       40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    read_with_apcorr(c.text);
    const auto& mo = molecule_tables;
    EXPECT_EQ(mo.molkey(1), c.molkey);
    // The tables count elements from 1, the vectors from 0. Both vectors of a case need the same
    // length.
    for (std::size_t k = 0; k < c.natom.size(); ++k) {
      EXPECT_EQ(mo.natom(k + 1, 1), c.natom[k]) << k + 1;
      EXPECT_EQ(mo.natom2(k + 1, 1), c.natom2[k]) << k + 1;
    }
    EXPECT_NEAR(mo.molval(1), c.molval, 1e-7);
    EXPECT_EQ(mo.molsum(1), c.molsum);
  }
}

TEST(MoleculeAnalysis, CtMediaHaveNoAtomCounts) {
  read_with_apcorr("MEDIUM 1\nVOXMED\nEND\n");
  // VOXMED stands alone here, so its 24 media start at number 1.
  for (int m = 1; m <= 24; ++m) {
    EXPECT_EQ(molecule_tables.natom(1, m), 0);
    if (medium_tables.nelemd(2, m) >= 3) {
      EXPECT_EQ(molecule_tables.molsum(m), 0);
    }
  }
  EXPECT_EQ(molecule_tables.molkey(1), 0);  // air
  EXPECT_EQ(molecule_tables.molkey(2), 1);
}

TEST(MoleculeAnalysis, CompositionsTooLargeForWholeMolecules) {
  read_with_apcorr("MEDIUM 1\nICRU 278\nEND\n");  // xylene: C8H10
  // Hydrogen comes first, and 10:8 is reduced to 5:4.
  EXPECT_EQ(molecule_tables.natom(1, 1), 5);
  EXPECT_EQ(molecule_tables.natom(2, 1), 4);
  // The ICRU tissues and plastics whose whole molecule does not fit in 64 bits (thirteen-element
  // tissues), or would take billions of steps to settle its hydrogen sites, keep no
  // molecule data, as the CT tissue media do, and the log names each once; the run goes on.
  kvtest::temp_dir dir("mollog");
  const std::string log = (dir / "run.log").string();
  ASSERT_EQ(kv_setup_logger(log.c_str(), 3), 1);
  const int ids[] = {99,  103, 111, 118, 119, 120, 123, 126, 144,
                     168, 190, 191, 200, 201, 215, 250, 258, 261};
  for (int id : ids) {
    SCOPED_TRACE(id);
    // Without these nonzero values, the zeros checked below could simply be old ones.
    molecule_tables.natom(1, 1) = molecule_tables.molsum(1) = 7;  // left by an earlier medium
    read_with_apcorr("MEDIUM 1\nICRU " + std::to_string(id) + "\nEND\n");
    // The position of hydrogen is still recorded when the counts are dropped.
    EXPECT_GT(molecule_tables.molkey(1), 0);
    for (int k = 1; k <= medium_tables.nelemd(2, 1); ++k) {
      EXPECT_EQ(molecule_tables.natom(k, 1), 0) << k;
      EXPECT_EQ(molecule_tables.natom2(k, 1), 0) << k;
    }
    EXPECT_EQ(molecule_tables.molsum(1), 0);
    EXPECT_EQ(molecule_tables.molval(1), 0.0);
  }
  // Closed before reading, so that no buffered line is missed.
  kv_close_logger();
  const std::string text = kvtest::read_file(log);
  for (int id : ids) {
    // The comma ends the number, so an id cannot match the start of a longer one.
    const std::string line = "Molecule analysis of medium 1 (ICRU id " + std::to_string(id) + ",";
    std::size_t count = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << id << "\n" << text;
  }
  EXPECT_NE(text.find("no hydrogen-capture correction"), std::string::npos);
}

}  // namespace
