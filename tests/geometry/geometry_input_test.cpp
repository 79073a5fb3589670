// The geo.dat reader: cards, comments, MOV copies, the echo file, and every refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "geometry/ct_volume.hpp"
#include "geometry/diagnostics.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/geometry_setup.hpp"
#include "geometry/neighbour_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "geometry_fixture.hpp"
#include "recio/units.hpp"
#include "run/run_blocks.hpp"
#include "support/test_support.hpp"

namespace {

using namespace kvtest;

// Points the reader's path globals at files in d, so it has to run before geoini. The working
// directory gets a trailing slash because relative names, such as the CT name on a VOX card, are
// appended to it. A path longer than path_slot_size would be cut off by snprintf.
void use_files(const temp_dir& d) {
  std::snprintf(kv::input_file_paths.fname_geo, kv::path_slot_size, "%s", (d / "geo.dat").c_str());
  std::snprintf(kv::input_file_paths.fname_for017, kv::path_slot_size, "%s",
                (d / "for017").c_str());
  std::snprintf(kv::input_file_paths.wdir, kv::path_slot_size, "%s/", d.path().c_str());
}

// Title, two bodies with comments and blank lines between cards (the RCC radius card with
// text after its one value), MOV, a union zone card and
// its continuation, the medium lists.
const char* good_geo =
    "    0    3          test geometry\n"
    "* a comment\n"
    "  RPP    1   -50000.    50000.    -50.0     50.0     -50.0     50.0\n"
    "\n"
    "  RCC    2       0.0       0.0       0.0       0.0       0.0      10.0\n"
    "<another comment\n"
    "                 1.0 radius only: the rest of the card is not read\n"
    "  MOV    3       2.0       0.0       5.0       0.0\n"
    "  SPH    4       0.0       0.0    -20.0       12\n"
    "  END\n"
    "  Z1     2     +2OR   +3\n"
    "  Z2     3     +1     -2     -3\n"
    "               -4\n"
    "  Z3     1     +4\n"
    "  END\n"
    "    1    1    1\n"
    "    1    2 1000\n";

// Reads good_geo once and checks the stored records first, then a ray through the result, then the
// echo file. Body values start two words past bodyda(n), so a sphere keeps its centre at +2 to +4
// and its squared radius at +5.
TEST(GeometryInput, ReadsCardsMovAndZones) {
  temp_dir d("geo");
  d.write("geo.dat", good_geo);
  use_files(d);
  kv::geoini();
  const auto& g = kv::geometry_bodies_zones;
  ASSERT_EQ(g.numbod, 4);
  ASSERT_EQ(g.numzon, 3);
  EXPECT_DOUBLE_EQ(kv::body_ray_cache.stepmin, 0.001);
  EXPECT_DOUBLE_EQ(g.bodydb(g.bodyda(1) + 2), -50000.0);       // RPP x1 read with its decimal point
  // A field without a decimal point takes three implied decimals, as Fortran F10.3 does: 12
  // becomes 0.012, and the record holds its square. The -50000. of the RPP card has a point and is
  // taken as written.
  EXPECT_DOUBLE_EQ(g.bodydb(g.bodyda(4) + 5), 0.012 * 0.012);  // "12" reads as 0.012
  // Zone 1: +2, OR, +3 with flag 0; zone 2 continued over two cards with flag -1.
  const int32_t z1[] = {3, 1, 0, 2, 0, 3};
  // Word 0 counts the words after the flag at +2, word 1 is the medium, and in a union a 0 stands
  // before each alternative. Here 2, 0, 3 follow the first flag, which gives 3.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g.zonedb(g.zoneda(1) + i), z1[i]) << i;
  // The four terms +1 -2 -3 -4 come from the zone card and its continuation, and without OR there
  // are no separators between them, so the count is 4.
  EXPECT_EQ(g.zonedb(g.zoneda(2)), 4);
  EXPECT_EQ(g.zonedb(g.zoneda(2) + 2), -1);
  EXPECT_EQ(g.zonedb(g.zoneda(2) + 1), 2);
  // The word at +1 comes from the second medium list (1, 2, 1000), not from the first, which holds
  // 1 for each zone.
  EXPECT_EQ(g.zonedb(g.zoneda(3) + 1), 1000);
  // The MOV copy is the cylinder moved by 5 cm in y.
  const auto w = walk({0, 5, -5}, {0, 0, 1});
  // The later entries are indexed directly, so a short walk has to end the test here. The dist of
  // an entry is the step that led into its zone: 5 cm from z = -5 to the cylinder's base at z = 0,
  // then 10 cm through its height to entry 2.
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w[1].zone, 1);
  EXPECT_NEAR(w[1].dist, 5, 1e-9);
  EXPECT_NEAR(w[2].dist, 10, 1e-9);
  const std::string echo = d.read("for017");
  // The echo shows the MOV card as the body it produced, an RCC numbered 3 with the shifted base
  // point, and prints three decimals.
  EXPECT_NE(echo.find("  RCC    3     0.000     5.000     0.000"), std::string::npos) << echo;
  EXPECT_NE(echo.find("  END"), std::string::npos);
}

// A sphere of radius 0 is read like any other; it holds no point, so a ray through its centre
// stays in the zone around it.
TEST(GeometryInput, SphereOfRadiusZeroIsAccepted) {
  temp_dir d("geo0");
  d.write("geo.dat",
          "    0    0          point sphere\n"
          "  RPP    1     -10.0      10.0     -10.0      10.0     -10.0      10.0\n"
          "  SPH    2       0.0       0.0       0.0       0.0\n"
          "  END\n"
          "  Z1     1     +1     -2\n"
          "  Z2     2     +2\n"
          "  END\n"
          "    1    1\n"
          "    1    2\n");
  use_files(d);
  kv::geoini();
  const auto& g = kv::geometry_bodies_zones;
  ASSERT_EQ(g.numbod, 2);
  EXPECT_EQ(g.bodydb(g.bodyda(2) + 5), 0.0);  // R squared
  // The ray runs from z = -5 through the sphere's centre at the origin to the box face at z = 10.
  // The expected 15 cm in one step shows that the sphere does not split the path, and zone 0 is
  // what lies beyond the box.
  const auto w = walk({0, 0, -5}, {0, 0, 1});
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].zone, 1);
  EXPECT_EQ(w[1].zone, 0);
  EXPECT_NEAR(w[1].dist, 15, 1e-9);
}

// One refused input: the two parts of geo.dat that vary, the exit status geoini must end with, and
// a regular expression that its error output must match.
struct failure_case {
  const char* name;
  std::string bodies;  // body cards between the title and END
  std::string zones;   // zone cards and medium lists
  int status;
  const char* text;
};

std::string geo(const std::string& bodies, const std::string& zones) {
  return "    1    0          t\n" + bodies + "  END\n" + zones;
}

// Builds inputs that pass a size limit by one card or more; an n of 0 gives an empty string.
std::string repeat(const std::string& card, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += card;
  return out;
}

// The smallest valid zone part: one zone inside body 1, its END card and two medium lists of one
// entry. Cases about body cards use it so that nothing but the body is at fault.
const std::string one_zone = "  Z1     1     +1\n  END\n    1\n    1\n";
const std::string rpp = "  RPP    1       0.0       1.0       0.0       1.0       0.0       1.0\n";

// Each case changes one thing in an otherwise readable file and expects the run to stop with a
// given status and message. Where a message carries a line number, it must be that of the
// offending card, so adding a card to a case means recounting.
TEST(GeometryInput, FailureTable) {
  const failure_case cases[] = {
      {"unknown type", "  XYZ    1\n", one_zone, 78,
       "GEOINI : invalid body type, in body *0 +\\(.*geo.dat line 2\\)"},
      {"ROT", "  ROT    1\n", one_zone, 69, "GBROT: ROT card is not ready."},
      {"negative radius", "  SPH    1       0.0       0.0       0.0      -1.0\n", one_zone, 78,
       "negative radius +\\(.*geo.dat line 2\\)"},
      {"WED not orthogonal",
       "  WED    1       0.0       0.0       0.0       0.0       0.0       1.0\n"
       "                 1.0       0.0       0.1       0.0       1.0       0.0\n",
       one_zone, 78, "vector H not orthogonal Ri."},
      {"ARB face off plane",
       "  ARB    1       0.0       0.0       0.0       1.0       0.0       0.0\n"
       "                 1.0       1.0       0.0       0.0       1.0       0.5\n"
       "                 0.0       0.0       1.0       1.0       0.0       1.0\n"
       "                 1.0       1.0       1.0       0.0       1.0       1.0\n"
       "               1234     5678     1265     4378     1485     2376\n",
       one_zone, 1, "The last point does not lie in the plane"},
      {"ARB face digit",
       "  ARB    1       0.0       0.0       0.0       1.0       0.0       0.0\n"
       "                 1.0       1.0       0.0       0.0       1.0       0.0\n"
       "                 0.0       0.0       1.0       1.0       0.0       1.0\n"
       "                 1.0       1.0       1.0       0.0       1.0       1.0\n"
       "               1239     5678     1265     4378     1485     2376\n",
       one_zone, 78, "outside 1 to 8"},
      {"BOX not orthogonal",
       "  BOX    1       0.0       0.0       0.0       1.0       0.0       0.0\n"
       "                 0.1       1.0       0.0       0.0       0.0       1.0\n",
       one_zone, 78, "vector Vec_1 not orthogonal Vec_i"},
      {"RPP order", "  RPP    1       1.0       1.0       0.0       1.0       0.0       1.0\n",
       one_zone, 78, "RPP body number +1 +X1 must be less than X2 +\\(.*geo.dat line 2\\)"},
      {"RCC negative radius",
       "  RCC    1       0.0       0.0       0.0       0.0       0.0       1.0\n"
       "                -1.0\n",
       one_zone, 78, "has negative radius"},
      {"REC not orthogonal",
       "  REC    1       0.0       0.0       0.0       0.0       0.0       1.0\n"
       "                 1.0       0.0       0.0       0.1       1.0       0.0\n",
       one_zone, 78, "vector R1 not orthogonal R2 !"},
      {"TRC radii",
       "  TRC    1       0.0       0.0       0.0       0.0       0.0       1.0\n"
       "                 1.0       1.0\n",
       one_zone, 78, "R2 must be less than R1."},
      {"ELL not orthogonal",
       "  ELL    1       0.0       0.0       0.0       1.0       0.0       0.0\n"
       "                 0.0       1.0       0.0       0.0       0.1       1.0\n",
       one_zone, 78, "vector Vec_2 not orthogonal Vec_3"},
      {"MOV zero", rpp + "  MOV    2       1.0\n", one_zone, 78,
       "cannot move! +\\(.*geo.dat line 3\\)"},
      {"MOV unknown body", rpp + "  MOV    2       7.0       1.0\n", one_zone, 78,
       "MOV names body +7 *, which is not an earlier body"},
      // beyond the int range the truncation of the field has no value
      {"MOV body beyond the integers", rpp + "  MOV    2   1.0e+30       1.0\n", one_zone, 78,
       "MOV names body +1\\.0[0-9]*E\\+0?30 *, which is not an earlier body"},
      {"undefined body", rpp, "  Z1     1     +2\n  END\n    1\n    1\n", 78,
       "undefined body number +\\(.*geo.dat line 4\\)"},
      {"no media", rpp, "  Z1     1     +1\n  END\n    0\n    1\n", 78,
       "To one zone no media was assigned.(.|\n)*definition= *0 +\\(.*geo.dat\\)"},
      {"medium 0", rpp, "  Z1     1     +1\n  END\n    1\n    0\n", 78, "names no medium"},
      {"no END zone", rpp, "  Z1     1     +1\n", 65, "ends before the END zone card"},
      {"bad number", "  SPH    1       0.0       abc\n", one_zone, 65, "line 2"},
      {"WED zero edge",
       "  WED    1       0.0       0.0       0.0       0.0       0.0       1.0\n"
       "                 1.0       0.0       0.0       0.0       0.0       0.0\n",
       one_zone, 78, "edge vector R2 is zero"},
      {"BOX zero edge",
       "  BOX    1       0.0       0.0       0.0       1.0       0.0       0.0\n"
       "                 0.0       0.0       0.0       0.0       0.0       1.0\n",
       one_zone, 78, "edge H2 is zero"},
      {"ELL zero axis",
       "  ELL    1       0.0       0.0       0.0       1.0       0.0       0.0\n"
       "                 0.0       0.0       0.0       0.0       0.0       1.0\n",
       one_zone, 78, "semi-axis A2 is zero"},
      {"WED parallel edges",
       "  WED    1       0.0       0.0       0.0       0.0       0.0       1.0\n"
       "                 1.0       0.0       0.0       2.0       0.0       0.0\n",
       one_zone, 78, "WED body number  *1 has a face through its centre"},
      {"ARB flat",
       "  ARB    1       0.0       0.0       0.0       1.0       0.0       0.0\n"
       "                 1.0       1.0       0.0       0.0       1.0       0.0\n"
       "                 0.0       0.0       0.0       1.0       0.0       0.0\n"
       "                 1.0       1.0       0.0       0.0       1.0       0.0\n"
       "               1234     5678     1265     4378     1485     2376\n",
       one_zone, 78, "ARB body number  *1 has a face through its centre"},
      {"TRC pointed base",
       "  TRC    1       0.0       0.0       0.0       0.0       0.0       1.0\n"
       "                 0.0      -1.0\n",
       one_zone, 78, "base radius R1 is zero"},
      {"too many bodies", repeat(rpp, 5001), one_zone, 78,
       "Current body number limit is  *5000 +\\(.*geo.dat line 5002\\)"},
      {"too many zones", rpp, repeat("  Z1     1     +1\n", 5001) + "  END\n", 78,
       "Current zone number limit is  *5000 +\\(.*geo.dat line 5004\\)"},
      {"too many zone words", rpp,
       "  Z1     1     +1\n" + repeat("               +1     +1     +1     +1     +1\n", 5000) +
           "  END\n",
       78, "words of zone records"},
  };
  for (const failure_case& c : cases) {
    // Names the case in each failure message, since all rows share the same assertion line.
    SCOPED_TRACE(c.name);
    temp_dir d("geo");
    d.write("geo.dat", geo(c.bodies, c.zones));
    // Has to come before the death test, whose child process takes over these paths.
    use_files(d);
    // geoini ends the process on bad input, so it runs in a child process; the test program
    // survives, and its own geometry globals stay as they were for the next case. Both the exit
    // status and the text on stderr must match.
    EXPECT_EXIT(kv::geoini(), testing::ExitedWithCode(c.status), c.text);
  }
}

// The CT name of the VOX card is taken in the working directory, or where an absolute path
// points (here the working directory is elsewhere).
TEST(GeometryInput, VoxBodyLoadsTheCtAndStepsVoxelByVoxel) {
  for (bool absolute : {false, true}) {
    SCOPED_TRACE(absolute ? "absolute CT path" : "CT in the working directory");
    // The second directory stays empty. It serves as working directory in the absolute case, where
    // the CT can be found only through its full path.
    temp_dir d("geo"), elsewhere("wdir");
    // Four voxels in a row along x. Sizes in the header are in mm, so 4 pixels of 10.0 give the
    // 4.0 cm expected for ctlenx below.
    d.write("ct.hed",
            "version 1.4\ndimx 4\ndimy 1\ndimz 1\npixel_size 10.0\nslice_distance 10.0\n"
            "num_bytes 2\nbyte_order aix\n");
    const int16_t hu[4] = {-1001, 0, 10005, 3000};
    std::string cube;
    // Writes each value high byte first whatever the byte order of the host, to match the header's
    // byte_order aix. The cast to uint16_t keeps the sign from spreading in the shift: -1001 is
    // 0xFC17 and becomes the bytes FC 17.
    for (int16_t h : hu) {
      cube += static_cast<char>((static_cast<uint16_t>(h) >> 8) & 0xff);
      cube += static_cast<char>(static_cast<uint16_t>(h) & 0xff);
    }
    d.write("ct.ctx", cube);
    // Both body cards carry the number 1, but the zones refer to the VOX body as 2: bodies are
    // numbered by their order in the file, not by the number on the card. The CT name stands on a
    // card of its own after the VOX card.
    d.write("geo.dat",
            "    0    0          ct\n"
            "  RPP    1     -50.0      50.0     -50.0      50.0     -50.0      50.0\n"
            "  VOX    1       0.0       0.0       0.0       0.0       0.0       2.0\n"
            "   " +
                (absolute ? (d / "ct").string() : std::string("ct")) +
                "\n"
                "  END\n"
                "  Z1     1     +2\n"
                "  Z2     1     +1     -2\n"
                "  END\n"
                "    1    1\n"
                "    3 1000\n");
    use_files(d);
    // Must follow use_files, which has just set the working directory to the one that holds the
    // CT.
    if (absolute)
      std::snprintf(kv::input_file_paths.wdir, kv::path_slot_size, "%s/", elsewhere.path().c_str());
    kv::geoini();
    ASSERT_EQ(kv::ct_header.ctloaded, 1);
    // The raw value stays in cthu while ctidx holds the medium index derived from it. Index 2 is
    // the third voxel, from x = 2 to 3.
    EXPECT_EQ(kv::ct_arrays.cthu[2], 10005);
    EXPECT_EQ(kv::ct_arrays.ctidx[2], 5);
    EXPECT_DOUBLE_EQ(kv::geo_ct_placement.ctlenx, 4.0);
    // The ray starts 1 cm before the voxels, which fill x = 0 to 4, and crosses them in four steps
    // of 1 cm. Zone 1 is therefore listed four times in a row: voxel walls end a step even though
    // the zone stays the same.
    const auto w = walk({-1, 0.5, 0.5}, {1, 0, 0});
    const int32_t zones[] = {2, 1, 1, 1, 1, 2};
    const double dists[] = {0, 1, 1, 1, 1, 1};
    ASSERT_GE(w.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(w[i].zone, zones[i]) << i;
      EXPECT_NEAR(w[i].dist, dists[i], 1e-9) << i;
    }
    // The zone numbers passed to the queries: the voxel zone, the box around it, and 0 for outside
    // the geometry.
    double x = 2.5, y = 0.5, z = 0.5;
    int32_t z1 = 1, z2 = 2, outside = 0;
    EXPECT_EQ(kv::gzmedxyz(x, y, z, z1), 5);  // 10005 names user medium 5
    x = 1.5;                                  // 0 HU: tissue class 6 after the user media
    EXPECT_EQ(kv::gzmedxyz(x, y, z, z1), 6 + kv::geo_links::ct_medium_offset());
    int16_t water = 0;
    // The density in the voxel zone is that of the voxel's own CT number, here 0, compared exactly
    // because both sides come from the same conversion.
    EXPECT_EQ(kv::gzrhoxyz(x, y, z, z1), kv::hu2rho(water));
    // This point lies beyond the box face at x = 50, yet the query for zone 2 still answers medium
    // 1000 with density 0: outside the voxel zone the zone number decides, not the position. Zone
    // 0 gives medium 0 and density 0.
    x = 60;
    EXPECT_EQ(kv::gzmedxyz(x, y, z, z2), 1000);
    EXPECT_EQ(kv::gzrhoxyz(x, y, z, z2), 0.0f);
    EXPECT_EQ(kv::gzmedxyz(x, y, z, outside), 0);
    EXPECT_EQ(kv::gzrhoxyz(x, y, z, outside), 0.0f);
  }
}

// Zone cards and medium lists written by gzwrt read back as the zones they describe.
TEST(GeometryInput, WrittenZoneCardsReadBack) {
  temp_dir d("geo");
  const std::string path = (d / "geo.dat").string();
  d.write("geo.dat", "");
  int32_t unit = 31;
  ASSERT_TRUE(kv::recio::open_unit(unit, path, {.status = kv::recio::file_status::replace}).ok());
  ASSERT_TRUE(kv::recio::write_line(unit, "    0    0          written").ok());
  // One call writes three cards, since rpp ends in a line break and another stands before END.
  ASSERT_TRUE(kv::recio::write_line(unit, rpp + "  RPP    2       2.0       3.0       0.0       1.0"
                                                "       0.0       1.0\n  END")
                  .ok());
  char ops[9][8], none[9][8];
  // The operator fields are fixed-width text without a terminating zero, so unused ones must be
  // blanks.
  std::memset(none, ' ', sizeof none);
  std::memcpy(ops, none, sizeof ops);
  // The operator belongs to the body that follows it: ops[1] is printed in front of the second
  // body, giving "    1OR    2" on the card.
  ops[1][0] = 'O', ops[1][1] = 'R';
  const char start[3] = {'Z', '1', ' '}, cont[3] = {' ', ' ', ' '}, end[3] = {'E', 'N', 'D'};
  // Unused body slots are 0. A card with nobody in it still carries its name and the number beside
  // it.
  const int32_t first[9] = {1, 2}, more[9] = {-1}, nobody[9] = {};
  const int32_t med1[2] = {1, 1}, med2[2] = {7, 1000};
  // The first two select what gzwrt writes: a zone card with 1, the medium lists with 0. The count
  // goes into the column after the name, and the reader does not take it as the number of terms:
  // Z2 also has 3 there but reads back with a single term.
  int32_t card = 1, lists = 0, count = 3;
  // geoini has not run yet, so the number of zones is set by hand to match the two entries of each
  // medium list.
  kv::geometry_bodies_zones.numzon = 2;
  kv::gzwrt(unit, card, start, count, ops, first, med1, med2);
  const char z2[3] = {'Z', '2', ' '};
  kv::gzwrt(unit, card, z2, count, none, nobody, med1, med2);
  // The blank name makes this a continuation card, so -1 becomes part of Z2, whose own card names
  // no body.
  kv::gzwrt(unit, card, cont, count, none, more, med1, med2);
  kv::gzwrt(unit, card, end, count, none, nobody, med1, med2);
  // The lists come after the END card, in the order in which geoini reads them.
  kv::gzwrt(unit, lists, start, count, none, nobody, med1, med2);
  // The file has to be closed before it is read back, so that all cards are on disk.
  ASSERT_TRUE(kv::recio::close_unit(unit).ok());
  EXPECT_NE(d.read("geo.dat").find("  Z1     3      1OR    2\n"), std::string::npos)
      << d.read("geo.dat");
  use_files(d);
  kv::geoini();
  const auto& g = kv::geometry_bodies_zones;
  ASSERT_EQ(g.numzon, 2);
  const int32_t z1[] = {3, 7, 0, 1, 0, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g.zonedb(g.zoneda(1) + i), z1[i]) << i;
  // One word after the flag, medium 1000 from the second list, then two values that look alike:
  // the first -1 is the flag of a zone without OR, the second is body 1 taken with a minus sign.
  const int32_t z2w[] = {1, 1000, -1, -1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.zonedb(g.zoneda(2) + i), z2w[i]) << i;
}

// A MOV copy keeps every digit of the body it copies, also values too wide for the echo file.
TEST(GeometryInput, MovCopiesAtFullPrecision) {
  temp_dir d("geo");
  // Fields are ten columns wide and may touch, so the SPH card splits by position into 123456789.,
  // 0.0001234, 0.0 and 1.23456789. The MOV card names body 1 and shifts it by 1 cm in x only.
  d.write("geo.dat",
          "    0    0          mov\n"
          "  SPH    1123456789. 0.0001234       0.01.23456789\n"
          "  MOV    2       1.0       1.0       0.0       0.0\n"
          "  END\n"
          "  Z1     1     +1\n"
          "  Z2     1     +2\n"
          "  END\n"
          "    1    1\n"
          "    1    1\n");
  use_files(d);
  kv::geoini();
  const auto& g = kv::geometry_bodies_zones;
  ASSERT_EQ(g.numbod, 2);
  const int32_t a = g.bodyda(1), b = g.bodyda(2);
  EXPECT_EQ(g.bodydb(b + 2), 123456789.0 + 1.0);
  // With the three decimals of the echo file this value would be 0.000, so the exact comparison
  // shows that the copy is made from the stored numbers.
  EXPECT_EQ(g.bodydb(b + 3), 0.0001234);
  EXPECT_EQ(g.bodydb(b + 5), g.bodydb(a + 5));  // R^2 of 1.23456789
  EXPECT_EQ(g.bodydb(a + 5), 1.23456789 * 1.23456789);
}

}  // namespace
