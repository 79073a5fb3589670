// External stopping-power tables: file names, reading, installation and the replaced rows.
#include "media/external_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/test_support.hpp"
#include "eloss_water.hpp"
#include "media/media_setup.hpp"
#include "run/beam_parameters.hpp"
#include "run/messages.hpp"
#include "transport/generator_parameters.hpp"

namespace {

using namespace kv;

// The fixture Water.txt lists, at the 53 print energies, the internal stopping powers of
// water times 1 + Z/100 for the ion of charge Z.
double factor(long z) { return 1.0 + 0.01 * double(z); }

// Drops the newline of each line, so a test can edit single rows and put the text together again
// with joined.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Every line gets a newline, the last one too, whether or not the source text ended with one.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Index in the fixture's lines of data row r (1-based).
std::size_t data_line(const std::vector<std::string>& lines, int r) {
  // Blank lines and lines starting with '*' are not counted, because the short-circuit keeps
  // ++seen from running for them.
  int seen = 0;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (!lines[k].empty() && lines[k][0] != '*' && ++seen == r) return k;
  // One past the last index: callers use the result as an index unchecked, so they must ask for a
  // row that exists.
  return lines.size();
}

// Replacing a table overwrites the global ranmac and ranion, so the suite builds the internal
// tables once, keeps copies of both blocks and puts them back before each test. The copies also
// serve as the reference that replaced values are compared with.
class ExternalTables : public ::testing::Test {
 protected:
  // The order matters: water and the scale factors have to be in place before the tables are
  // built, and the copies are taken only after that.
  static void SetUpTestSuite() {
    elosstest::make_water();
    inlevr();  // the cross-section scale factors
    build_internal();
    internal_ranmac = new ranmac_block(ranmac);
    internal_ranion = new ranion_block(ranion);
    fixture = kvtest::read_file(kvtest::test_data("eloss/Water.txt"));
  }
  // The external-table marks of medium 1 are cleared before the rebuild, so that suites running
  // later in the same process find internal data again.
  static void TearDownTestSuite() {
    icru_dedx(1) = 0;
    stopping_tables_ext.irepl(1) = 0;
    build_internal();
    delete internal_ranmac;
    delete internal_ranion;
  }
  void SetUp() override { restore(); }

  static void build_internal() {
    // calmac comes before the range tables because optical depths are built from the macroscopic
    // cross sections it fills.
    projectile_az = {12.0f, 6.0f};
    calmac(0);
    roptpr(0);
    allions(0);
  }
  // Brings back these two blocks only; icru_dedx and stopping_tables_ext keep what the last
  // replacement left. Tests that replace several times call it between the runs.
  static void restore() {
    ranmac = *internal_ranmac;
    ranion = *internal_ranion;
  }
  // Runs the replacement for medium 1 with the given id in dir, logging to a file; the log.
  static std::string replace(const kvtest::temp_dir& dir, int32_t id, std::string wdir = "",
                             int level = 0) {
    // The directory is handed over with its trailing slash; a caller passing its own wdir has to
    // add the slash too.
    if (wdir.empty()) wdir = dir.path().string() + "/";
    // This id selects the table that replacement looks for.
    icru_dedx(1) = id;
    const std::string log = (dir / "t.log").string();
    kv_setup_logger(log.c_str(), level);
    replacement(wdir.c_str());
    // The logger is closed before the file is read, so that the log is complete.
    kv_close_logger();
    return kvtest::read_file(log);
  }
  // Compares ranges, optical depths and stopping powers of medium 1 for exact equality at all 432
  // nodes and 12 rows. It looks at ranmac alone, not at ranion.
  static bool internal_kept() {
    for (int j = 1; j <= 432; ++j)
      for (int row = 1; row <= 12; ++row)
        if (ranmac.ranmac(j, row, 1) != internal_ranmac->ranmac(j, row, 1) ||
            ranmac.optmac(j, row, 1) != internal_ranmac->optmac(j, row, 1) ||
            ranmac.dedxrd(j, row, 1) != internal_ranmac->dedxrd(j, row, 1))
          return false;
    return true;
  }

  static inline ranmac_block* internal_ranmac = nullptr;
  static inline ranion_block* internal_ranion = nullptr;
  static inline std::string fixture;
};

// Ids below 99 are elements, 99 to 278 compounds, and 906 is graphite. Element 27 has no table
// although its neighbours 26 and 28 do; the test of damaged files uses it to reach the message on
// unsupported ids.
TEST(IcruTableName, ElementsCompoundsAndGraphite) {
  const std::pair<int32_t, const char*> cases[] = {{276, "Water.txt"},
                                                   {906, "Graphite.txt"},
                                                   {125, "N-ButylAlcohol.txt"},
                                                   {1, "H.txt"},
                                                   {98, "Cf.txt"},
                                                   {26, "Fe.txt"},
                                                   {28, "Ni.txt"},
                                                   {99, "A-150.txt"},
                                                   {278, "Xylene.txt"},
                                                   {27, ""},
                                                   {0, ""},
                                                   {279, ""}};
  for (const auto& [id, name] : cases) EXPECT_EQ(icru_table_name(id), name) << id;
}

TEST_F(ExternalTables, WaterTableReplacesTheLightIonsAndRescalesTheRows) {
  kvtest::temp_dir dir("kv-exstp");
  dir.write("Water.txt", fixture);
  // Kept to show that a replacement leaves the projectile of the run as it was.
  const projectile_az_block before = projectile_az;
  const std::string log = replace(dir, 276);
  ASSERT_EQ(stopping_tables_ext.irepl(1), 1);
  EXPECT_EQ(projectile_az.aproj, before.aproj);
  EXPECT_EQ(projectile_az.zproj, before.zproj);
  EXPECT_NE(log.find("Data for medium No. 1, ICRU_DEDX=276 have been replaced with ICRU -data."),
            std::string::npos);
  // The first and last grid nodes that the table covers. Outside nodes 6 to 402 the internal data
  // continue, scaled.
  EXPECT_EQ(stopping_tables_ext.nbb1, 6);
  EXPECT_EQ(stopping_tables_ext.nbb2, 402);

  const auto& x = stopping_tables_ext;
  const auto& raw = stopping_table_raw;
  for (long z = 1; z <= 18; ++z) {
    // The table's own rows at their nodes, the internal data scaled to join beyond them.
    for (int r = 1, j = 1; j <= 432; ++j)
      if (nw(j) == 1) {
        // The table has a row only for nodes with nw(j) equal to 1, so r moves on at those nodes
        // while j runs over the whole grid.
        EXPECT_NEAR(x.stpbbz(j, z, 1) / raw.stab(r, z), 1.0, 1e-12) << z << " " << j;
        ++r;
      }
    // The ratios of external to internal stopping power at the two edge nodes. Nodes below 6 must
    // carry r1 and nodes above 402 must carry r2, which makes the curve join the table without a
    // step.
    const double r1 = x.stpbbz(6, z, 1) / internal_ranion->stpion(6, z, 1);
    const double r2 = x.stpbbz(402, z, 1) / internal_ranion->stpion(402, z, 1);
    for (int j : {2, 5, 403, 432}) {
      EXPECT_NEAR(x.stpbbz(j, z, 1) / internal_ranion->stpion(j, z, 1), j < 6 ? r1 : r2, 1e-12);
    }
    EXPECT_EQ(x.ranbbz(1, z, 1), 0.0);
    EXPECT_EQ(x.opdbbz(1, z, 1), 0.0);
    // A stopping power larger by the factor everywhere gives ranges smaller by it.
    for (int j : {250, 402}) {
      // Within what the quadratic interpolation of 53 rows allows.
      EXPECT_NEAR(internal_ranion->ranion(j, z, 1) / x.ranbbz(j, z, 1) / factor(z), 1.0, 5e-3)
          << z << " " << j;
      // What the transport blocks hold must be a plain copy of the external tables, hence equality
      // instead of a tolerance.
      EXPECT_EQ(ranion.ranion(j, z, 1), x.ranbbz(j, z, 1));
      EXPECT_EQ(ranion.stpion(j, z, 1), x.stpbbz(j, z, 1));
    }
  }
  // Ions 19 and 20 keep their internal tables.
  for (long z : {19, 20})
    for (int j = 1; j <= 432; ++j)
      ASSERT_EQ(ranion.stpion(j, z, 1), internal_ranion->stpion(j, z, 1));

  // lpartz turns a particle code into its row in ranmac: proton, deuteron, triton, helium-3 and
  // alpha.
  const int p = particle_codes.lpartz(2), d = particle_codes.lpartz(21),
            t = particle_codes.lpartz(22), h = particle_codes.lpartz(23),
            a = particle_codes.lpartz(24);
  for (int j = 1; j <= 432; ++j) {
    ASSERT_EQ(ranmac.ranmac(j, p, 1), x.ranbbz(j, 1, 1));
    ASSERT_EQ(ranmac.optmac(j, p, 1), x.opdbbz(j, 1, 1));
    ASSERT_EQ(ranmac.dedxrd(j, a, 1), x.stpbbz(j, 2, 1));
    ASSERT_EQ(ranmac.optmac(j, a, 1), x.opdbbz(j, 2, 1));
    // At equal energy per nucleon, ions of equal charge have the same stopping power and a range
    // proportional to their mass number. The deuteron and triton therefore take 2 and 3 times the
    // proton range, and helium-3 takes 3/4 of the alpha range.
    ASSERT_EQ(ranmac.ranmac(j, d, 1), 2.0 * ranmac.ranmac(j, p, 1));
    ASSERT_EQ(ranmac.ranmac(j, t, 1), 3.0 * ranmac.ranmac(j, p, 1));
    ASSERT_EQ(ranmac.ranmac(j, h, 1), 0.75 * ranmac.ranmac(j, a, 1));
    ASSERT_EQ(ranmac.dedxrd(j, d, 1), ranmac.dedxrd(j, p, 1));
    ASSERT_EQ(ranmac.dedxrd(j, t, 1), ranmac.dedxrd(j, p, 1));
    ASSERT_EQ(ranmac.dedxrd(j, h, 1), ranmac.dedxrd(j, a, 1));
    // Pions are never replaced.
    for (int row : {2, 3}) ASSERT_EQ(ranmac.dedxrd(j, row, 1), internal_ranmac->dedxrd(j, row, 1));
  }
  // The optical depths are built again with each row's own cross sections: a stopping power
  // larger by the factor gives depths smaller by it.
  const std::pair<int, long> depth_rows[] = {{p, 1}, {d, 1}, {t, 1}, {h, 2}, {a, 2}};
  for (const auto& [row, ion] : depth_rows) {
    EXPECT_EQ(ranmac.optmac(1, row, 1), 0.0);
    for (int j : {250, 402}) {
      // The next check divides by this depth, so a zero has to stop the test here.
      ASSERT_GT(ranmac.optmac(j, row, 1), 0.0);
      // For helium-3 and the alpha the factor is 1.02, so the internal depth must be about 1.02
      // times the new one.
      EXPECT_NEAR(internal_ranmac->optmac(j, row, 1) / ranmac.optmac(j, row, 1) / factor(ion), 1.0,
                  5e-3)
          << row << " " << j;
    }
  }
}

// A damaged or missing file warns and keeps the internal data; a comment line is skipped.
TEST_F(ExternalTables, DamagedFilesKeepTheInternalData) {
  const auto lines = lines_of(fixture);
  struct damage {
    const char* what;
    std::vector<std::string> text;
    int32_t status;
  };
  // Each helper works on its own copy of the lines, so every case holds exactly one kind of
  // damage.
  auto without_row = [&](int r) {
    auto l = lines;
    l.erase(l.begin() + long(data_line(l, r)));
    return l;
  };
  auto short_row = [&](int r) {
    auto l = lines;
    std::string& s = l[data_line(l, r)];
    // Cuts at the last blank, which removes one number as long as the row does not end in a blank.
    s = s.substr(0, s.find_last_of(' '));  // 18 numbers
    return l;
  };
  auto with_comment = [&](int r) {
    auto l = lines;
    l.insert(l.begin() + long(data_line(l, r)), "* a comment between two data rows");
    return l;
  };
  const damage cases[] = {
      {"52 rows", without_row(53), 2},
      {"18 numbers", short_row(20), 2},
      {"word in a row",
       [&] {
         // Row 7 gets a word after its numbers, and row 8 a letter in place of its first
         // character.
         auto l = lines;
         l[data_line(l, 7)] += " x";
         l[data_line(l, 8)].replace(0, 1, "x");
         return l;
       }(),
       2},
      {"comment between rows", with_comment(30), 0},
  };
  for (const damage& c : cases) {
    kvtest::temp_dir dir("kv-exstp");
    dir.write("Water.txt", joined(c.text));
    // Starts from a value that no case expects, so a status that was never written cannot pass.
    int32_t status = -1;
    const std::string path = (dir / "Water.txt").string();
    // The reader is tried alone first, for its status, and then through replacement, for the
    // effect on the tables and the log. The path goes in as a span with its length, without a
    // terminating null.
    read_stp(std::span<const char>(path.data(), path.size()), status);
    EXPECT_EQ(status, c.status) << c.what;
    restore();
    const std::string log = replace(dir, 276);
    EXPECT_EQ(stopping_tables_ext.irepl(1), c.status == 0 ? 1 : 0) << c.what;
    if (c.status != 0) {
      EXPECT_TRUE(internal_kept()) << c.what;
      EXPECT_NE(log.find("is absent or damaged."), std::string::npos) << c.what;
      // the path stands apart from the words before it
      EXPECT_NE(log.find("The file " + dir.path().string()), std::string::npos) << log;
      EXPECT_NE(log.find("external stopping power table cancelled."), std::string::npos);
    }
  }
  // No file, and an id without a table name.
  kvtest::temp_dir dir("kv-exstp");
  // Graphite has a table name but no file in this directory, while 27 has no table name. Both keep
  // the internal data and share the closing message; only the reason given differs.
  for (int32_t id : {906, 27}) {
    restore();
    const std::string log = replace(dir, id);
    EXPECT_EQ(stopping_tables_ext.irepl(1), 0);
    EXPECT_TRUE(internal_kept());
    EXPECT_NE(log.find("used. No replacement has been made."), std::string::npos);
    EXPECT_NE(log.find(id == 27 ? " Unsupported ICRU ID in the input file mat.dat."
                                : "is absent or damaged."),
              std::string::npos)
        << id;
  }
}

// The full path is used: a working directory longer than 128 characters still finds its table.
TEST_F(ExternalTables, LongWorkingDirectory) {
  kvtest::temp_dir dir("kv-exstp");
  std::string sub = dir.path().string();
  while (sub.size() < 300) sub += "/a-rather-long-folder-name";
  // Every folder name is short in itself; only the whole path, at least 300 characters, exceeds
  // the 128.
  std::filesystem::create_directories(sub);
  kvtest::write_file(sub + "/Water.txt", fixture);
  replace(dir, 276, sub + "/");
  EXPECT_EQ(stopping_tables_ext.irepl(1), 1);
}

// Energies that do not fit the grid end the run, naming the file and the line.
TEST_F(ExternalTables, EnergiesOffTheGridEndTheRun) {
  const auto lines = lines_of(fixture);
  struct bad {
    int row;
    const char* energy;
    const char* message;
  };
  // Energies 0.026 and 999.0 miss the grid node where the table should start or end, so that node
  // stays unset. In row 10 the energy falls below that of the row before it. The messages are
  // regex patterns, hence the escaped parentheses.
  const bad cases[] = {
      {1, "0.0", "Water.txt, line [0-9]+: energy 0 MeV/u is not above 0"},
      {1, "0.026", "REPLACEMENT\\(\\) NBB1=0 or NBB2=0"},
      {53, "999.0", "REPLACEMENT\\(\\) NBB1=0 or NBB2=0"},
      {10, "0.01", "Water.txt, line [0-9]+: energy 0.01 MeV/u does not exceed"},
  };
  for (const bad& c : cases) {
    kvtest::temp_dir dir("kv-exstp");
    auto l = lines;
    std::string& s = l[data_line(l, c.row)];
    // Swaps the text up to the first blank, the energy, and keeps the stopping powers that follow
    // it.
    s = std::string(c.energy) + s.substr(s.find(' '));
    dir.write("Water.txt", joined(l));
    // The replacement runs in a child process, so the tables of this process stay untouched and
    // need no restore between cases.
    EXPECT_EXIT(replace(dir, 276, "", 2), testing::ExitedWithCode(65), c.message) << c.energy;
  }
}

}  // namespace
