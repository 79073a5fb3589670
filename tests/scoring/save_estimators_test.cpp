// Saved estimator files: token layout read by an independent reader, zlib form, text tables.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "keyword_fixture.hpp"
#include "scoring/keyword/scoring_engine.hpp"

namespace {

using kvtest::keyword_run;

const std::string mesh10 =
    "Geometry mesh\n Name m\n X 0 10 10\n Y -1 1 1\n Z -1 1 1\n"
    "Settings\n Name lin\n Rescale 2\n Offset 1\n";

kv::particle_record proton() {
  kv::particle_record p{};
  kv::kv_particle_init(2, 0, 0, p);
  p.weight = 1.0;
  return p;
}

kv::score_step along_x(double x0, double x1, double de) {
  kv::score_step s{};
  s.x0 = x0, s.x1 = x1, s.cx = 1.0, s.length = x1 - x0;
  s.e0 = 100.0, s.e1 = 100.0 - de, s.de = de, s.rho = 1.0, s.medium = 1, s.zone = 1, s.csys = 1;
  return s;
}

std::string python_read(const kvtest::fs::path& file) {
  const auto r = kvtest::run_program(
      "/usr/bin/env",
      {"python3", std::string(KV_SOURCE_DIR) + "/tests/scoring/tools/read_tokens.py",
       file.string()},
      file.parent_path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r.out;
}

int files_in(const kvtest::fs::path& dir) {
  int n = 0;
  for (const auto& e : kvtest::fs::directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

TEST(SaveEstimators, TokenFileParsesCompletelyAndCarriesRescaledData) {
  keyword_run r;
  auto& ws = r.load(mesh10 +
                    "Output\n Filename d.bdo\n Geo m\n Quantity Energy lin\n"
                    "Output\n Filename d.bdz\n Geo m\n Quantity Energy lin\n");
  kv::map_geo_step(ws, along_x(0.0, 2.0, 4.0), proton());  // 2 MeV in each of bins 0 and 1
  testing::internal::CaptureStdout();
  EXPECT_EQ(kv::kv_score_save(ws, 3), 1);
  testing::internal::GetCapturedStdout();
  const std::string out = python_read(r.dir / "d.bdo");
  for (const char* token :
       {"0005 <i8 1 [2]", "AA00 <i8 1 [3]", "E000 S8 1 'MSH'", "E004 <i8 3 [10, 1, 1]",
        "EE02 <i8 1 [1]", "DD33 <f8 1 [2.0]", "DD34 <f8 1 [1.0]", "DDE0 S8 1 'lin'",
        "DDBB <f8 10 [5.0, 5.0, 1.0, 1.0]"})
    EXPECT_NE(out.find(token), std::string::npos) << token << "\n" << out;
  EXPECT_EQ(out.find("DDD1"), std::string::npos);  // no differential axes
  EXPECT_EQ(out.find("DDF0"), std::string::npos);  // no filters
  // The compressed file inflates to exactly the bytes of the plain one (same save second).
  const std::string plain = kvtest::read_file(r.dir / "d.bdo");
  const std::string z = kvtest::read_file(r.dir / "d.bdz");
  std::string back(plain.size() + 64, '\0');
  uLongf n = back.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &n,
                       reinterpret_cast<const Bytef*>(z.data()), z.size()),
            Z_OK);
  back.resize(n);
  // The save time may tick between the two files; compare everything else.
  ASSERT_EQ(back.size(), plain.size());
  int differing = 0;
  for (size_t i = 0; i < plain.size(); ++i) differing += plain[i] != back[i];
  EXPECT_LE(differing, 4);               // at most the seconds and minutes of the save time
  EXPECT_EQ(files_in(r.dir.path()), 3);  // detect.dat, d.bdo, d.bdz: no temporary left
}

TEST(SaveEstimators, TwoPageTextTableHasHeaderColumnsAndOneLinePerBin) {
  keyword_run r;
  auto& ws = r.load(mesh10 +
                    "Output\n Filename t.dat\n Geo m\n Quantity Dose\n Quantity Fluence\n"
                    "Output\n Filename t.csv\n Geo m\n Quantity Dose\n Quantity Fluence\n");
  kv::map_geo_step(ws, along_x(0.0, 10.0, 10.0), proton());
  testing::internal::CaptureStdout();
  kv::kv_score_save(ws, 2);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Saved all 2 estimator(s)"), std::string::npos);
  std::istringstream in(r.dir.read("t.dat"));
  std::vector<std::string> header, data;
  for (std::string l; std::getline(in, l);) (l[0] == '#' ? header : data).push_back(l);
  ASSERT_GE(header.size(), 7u);
  EXPECT_EQ(header[2], "# Columns are:");
  EXPECT_EQ(header[3], "# X [cm]");
  EXPECT_EQ(header.back(), "# X Page(0) Page(1)");
  ASSERT_EQ(data.size(), 10u);
  // Bin centres 0.5 ... 9.5; bins of 1 x 2 x 2 cm3. One history with 1 MeV and 1 cm of track
  // per bin, shown per primary of the 2 simulated: 1/4/2 MeV/g and 1/4/2 cm-2.
  for (int i = 0; i < 10; ++i) {
    double x, dose, flu;
    std::istringstream(data[i]) >> x >> dose >> flu;
    EXPECT_DOUBLE_EQ(x, i + 0.5);
    EXPECT_NEAR(dose, 0.125, 1e-12);
    EXPECT_NEAR(flu, 0.125, 1e-12);
  }
  std::istringstream csv(r.dir.read("t.csv"));
  std::string first, second;
  std::getline(csv, first);
  std::getline(csv, second);
  EXPECT_EQ(first, "X,Page(0),Page(1)");
  EXPECT_EQ(second.substr(0, 13), "5.000000e-01,");
}

TEST(SaveEstimators, RatioPagesWithoutDenominatorAndClassTwoWithoutPrimariesGiveZero) {
  keyword_run r;
  auto& ws =
      r.load(mesh10 + "Output\n Filename z.dat\n Geo m\n Quantity AvgEnergy\n Quantity Dose\n");
  testing::internal::CaptureStdout();
  kv::kv_score_save(ws, 0);
  testing::internal::GetCapturedStdout();
  const std::string t = r.dir.read("z.dat");
  EXPECT_EQ(t.find("nan"), std::string::npos);
  EXPECT_EQ(t.find("inf"), std::string::npos);
  EXPECT_NE(t.find(" 5.500000e+00 0.000000e+00 0.000000e+00\n"), std::string::npos) << t;
}

}  // namespace
