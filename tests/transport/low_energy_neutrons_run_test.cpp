// Whole runs: the low-energy neutron tables in the log and the stop for a medium without data.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace {

// Water, dry air and compact bone in three slabs of a box in vacuum.
const char* const geo_dat =
    "    1    0          Three slabs in vacuum\n"
    "  RPP    1   -50.000    50.000   -50.000    50.000   -20.000   100.000\n"
    "  RPP    2   -10.000    10.000   -10.000    10.000     0.000    10.000\n"
    "  RPP    3   -10.000    10.000   -10.000    10.000    10.000    20.000\n"
    "  RPP    4   -10.000    10.000   -10.000    10.000    20.000    30.000\n"
    "  END\n"
    "  VAC    0      1     -2     -3     -4\n"
    "  WAT    0      2\n"
    "  AIR    0      3\n"
    "  BON    0      4\n"
    "  OUT    0     -1\n"
    "  END\n"
    "    1    2    3    4    5\n"
    " 1000    1    2    3 1000\n";

const char* const mat_dat =
    "MEDIUM 1\nICRU 276\nEND\nMEDIUM 2\nICRU 104\nEND\nMEDIUM 3\nICRU 119\nEND\n";

struct run {
  kvtest::run_result r;
  std::string log;
};

run run_with(const std::string& mat, const std::string& beam_extra) {
  kvtest::temp_dir dir("kv-lowneut");
  dir.copy_fixture("transport/detect.dat");
  dir.write("geo.dat", geo_dat);
  dir.write("mat.dat", mat);
  dir.write("beam.dat",
            "JPART0 2\nTMAX0 100.0 0.0\nBEAMPOS 0.0 0.0 -10.0\nRNDSEED 89736501\n"
            "NSTAT 2 0\n" +
                beam_extra);
  run out;
  out.r = kvtest::run_korvesta({"."}, dir.path(), 60.0);
  out.log = dir.read("korvesta.log");
  return out;
}

TEST(LowEnergyNeutronRun, LogListsTheConstantsAndBothMacroscopicTables) {
  const run x = run_with(mat_dat, "");
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  // Water H O, air C N O Ar, bone H C N O Mg P S Ca (and more): every element with data.
  for (const char* e : {" H(  1,", " O(  8,", " N(  7,", "Ar( 18,", " P( 15,", "Ca( 20,"}) {
    EXPECT_NE(x.log.find(std::string("BNAB 28-GROUP NEUTRON CONSTANTS FOR ") + e),
              std::string::npos)
        << e;
  }
  EXPECT_NE(x.log.find(" neutron constants of Ca taken from Ca-44"), std::string::npos);
  for (const char* t : {" 28-GROUP MACROSCOPIC TOTAL NEUTRON CROSS SECTIONS (1/CM)",
                        " 28-GROUP MACROSCOPIC TRANSPORT NEUTRON CROSS SECTIONS (1/CM)"}) {
    const std::size_t at = x.log.find(t);
    ASSERT_NE(at, std::string::npos) << t;
    const std::size_t head = x.log.find("\n GR  MED  1  MED  2  MED  3  MED\n", at);
    ASSERT_NE(head, std::string::npos);
    // The heading ends with the text that precedes the next, missing item; 28 rows labelled
    // -1 to 26 follow it.
    std::size_t p = x.log.find('\n', head + 1) + 1;
    for (int g = -1; g <= 26; ++g) {
      char label[8];
      std::snprintf(label, sizeof label, "%3d", g);
      EXPECT_EQ(x.log.compare(p, 3, label), 0) << g;
      p = x.log.find('\n', p) + 1;
    }
  }
}

TEST(LowEnergyNeutronRun, NeonStopsTheRunBelowTheTopGroupOnly) {
  const std::string neon =
      std::string(mat_dat) + "MEDIUM 4\nSTATE 0\nRHO 0.0009\nNUCLID 10 1\nEND\n";
  const run stop = run_with(neon, "NEUTRLCUT 10\n");
  EXPECT_EQ(stop.r.status, 1) << stop.r.err;
  EXPECT_NE((stop.r.err + stop.r.out).find("TRANSPORT WILL NOT START"), std::string::npos);
  EXPECT_NE(stop.log.find("No neutron data for nucleus Ne"), std::string::npos);
  const run go = run_with(neon, "NEUTRLCUT 15\n");
  EXPECT_EQ(go.r.status, 0) << go.r.err;
  EXPECT_NE(go.log.find(" SORRY, THERE IS NO NEUTRON DATA FOR NUCLEUS Ne(10, 20) IN ARRAY SGLN"),
            std::string::npos);
}

}  // namespace
