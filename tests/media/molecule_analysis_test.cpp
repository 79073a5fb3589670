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
#include "support/test_support.hpp"

namespace {

using namespace kv;

void read_with_apcorr(const std::string& text) {
  kvtest::temp_dir dir("mol");
  dir.write("mat.dat", text);
  ASSERT_TRUE(
      recio::open_unit(unit_media, (dir / "mat.dat").string(), {.status = recio::file_status::old})
          .ok());
  beam_parameters.apcorr = 1;
  inmacr2();
  beam_parameters.apcorr = 0;
}

std::string nuclid_medium(const std::vector<std::pair<int, double>>& parts) {
  std::string s = "MEDIUM 1\nSTATE 2\nRHO 1.0\n";
  for (auto [id, n] : parts) s += "NUCLID " + std::to_string(id) + " " + std::to_string(n) + "\n";
  return s + "END\n";
}

TEST(MoleculeAnalysis, AtomCountsAndSites) {
  struct expect {
    const char* name;
    std::string text;
    int molkey;
    std::vector<int> natom, natom2;
    double molval;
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
  EXPECT_EQ(molecule_tables.natom(1, 1), 5);
  EXPECT_EQ(molecule_tables.natom(2, 1), 4);
  // Thirteen-element tissues need more atoms than 64 bits hold; A-150 fits in 64 bits but
  // would take billions of steps to settle its hydrogen sites.
  const std::pair<const char*, const char*> cases[] = {
      {"261", "exceed the 64-bit integer range"},
      {"99", "too large to settle their hydrogen sites"}};
  for (auto [id, text] : cases)
    EXPECT_EXIT(read_with_apcorr(std::string("MEDIUM 1\nICRU ") + id + "\nEND\n"),
                testing::ExitedWithCode(78), text)
        << id;
}

}  // namespace
