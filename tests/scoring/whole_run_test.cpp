// Whole runs of korvesta on the water phantom of the bundled example: the depth-dose curve against
// the transport's stopping depths and the stopping power, independent seeds, a run stopped by
// SIGINT, response-model pages on proton and photon steps, and step-trace files.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "geometry/ct_volume.hpp"
#include "media/table_lookups.hpp"
#include "support/test_support.hpp"
#include "transport/particle_tree.hpp"
#include "transport/phantom_run.hpp"
#include "transport/tree/history.hpp"

namespace {

const kvtest::fs::path example = kvtest::fs::path(KV_SOURCE_DIR) / "examples/water_proton";

// The example's 30 cm water phantom (z from 0) with a beam.dat and a detect.dat of the test.
void prepare(const kvtest::temp_dir& dir, const std::string& beam, const std::string& detect) {
  for (const char* f : {"geo.dat", "mat.dat"}) kvtest::fs::copy_file(example / f, dir / f);
  dir.write("beam.dat", beam);
  dir.write("detect.dat", detect);
}

// A 150 MeV proton pencil beam starting in the vacuum 10 cm before the phantom, default
// straggling and scattering, no nuclear reactions.
std::string proton_beam(int histories, const std::string& extra = "") {
  return "JPART0 2\nTMAX0 150.0 0.0\nBEAMPOS 0.0 0.0 -10.0\nSTRAGG 2\nMSCAT 2\nNUCRE 0\n"
         "RNDSEED 89736501\nNSTAT " +
         std::to_string(histories) + " 0\n" + extra;
}

// A mesh over the whole 20 x 20 cm cross-section of the phantom, so that no particle passes
// beside it: the dose per primary times the area is the energy deposit per unit depth.
constexpr double mesh_area = 400.0;  // cm2
std::string depth_mesh(int bins) {
  return "Geometry Mesh\n Name Depth\n X -10.0 10.0 1\n Y -10.0 10.0 1\n Z 0.0 30.0 " +
         std::to_string(bins) + "\n\n";
}
std::string output(const std::string& file, const std::string& quantities) {
  return "Output\n Filename " + file + "\n Geo Depth\n" + quantities + "\n";
}

// The data lines of a text table: bin centre, then one column per page.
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

// Column c of the table.
std::vector<double> column(const std::vector<std::vector<double>>& rows, size_t c) {
  std::vector<double> v;
  for (const auto& r : rows) v.push_back(r.at(c));
  return v;
}

// Depth (cm) where the curve, sampled at bin centres z, falls to 80 % of its maximum behind the
// peak, linearly interpolated between the two bins around it.
double distal_80(const std::vector<double>& z, const std::vector<double>& d) {
  const size_t peak = size_t(std::max_element(d.begin(), d.end()) - d.begin());
  const double level = 0.8 * d[peak];
  for (size_t i = peak + 1; i < d.size(); ++i)
    if (d[i] < level) return z[i - 1] + (z[i] - z[i - 1]) * (d[i - 1] - level) / (d[i - 1] - d[i]);
  return -1.0;
}

using kvtest::in_child;

// The mean depth at which the primaries of the same beam stop (end point of the primary's row
// in the particle tree), and the table range at 150 MeV, from histories run in this process.
struct stopping {
  double mean_depth, table_range;
};
stopping stopping_depths(int histories) {
  const std::string out = in_child([&] {
    phantom::set_up(proton_beam(histories), kvtest::read_file(example / "geo.dat"));
    double sum = 0.0;
    for (int32_t n = 1; n <= histories; ++n) {
      kv::gentre(n);
      sum += kv::tree(3, 3);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g %.9g", sum / histories,
                  kv::kv_range_wrap(150.0, 2, 1, 1, 1));
    return std::string(buf);
  });
  stopping s{-1.0, -1.0};
  std::sscanf(out.c_str(), "%lf %lf", &s.mean_depth, &s.table_range);
  return s;
}

// The depth-dose curve of 150 MeV protons on a 1 mm mesh: its distal 80 % point lies where the
// transport's stopping depths put the mean projected range (the distal 80 % point of a Bragg
// curve is the mean range: T. Bortfeld, Med. Phys. 24 (1997) 2024), within 0.5 mm; the
// stopping depths themselves lie within 0.2 % of the table range, which agrees with the CSDA
// range of NIST PSTAR (15.76 g/cm2) within 1 %. The entrance dose per primary matches the
// stopping power of water at 150 MeV (5.445 MeV cm2/g, NIST PSTAR) within 2 %.
TEST(WholeRun, DepthDoseMeetsStoppingDepthsAndStoppingPower) {
  const int histories = 1000;
  kvtest::temp_dir dir("kvdd");
  prepare(dir, proton_beam(histories), depth_mesh(300) + output("dd.txt", " Quantity Dose"));
  const kvtest::run_result r = kvtest::run_korvesta({"."}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto rows = read_table(dir.read("dd.txt"));
  ASSERT_EQ(rows.size(), 300u);
  const std::vector<double> z = column(rows, 0), d = column(rows, 1);
  const double r80 = distal_80(z, d);

  const stopping s = stopping_depths(histories);
  ASSERT_GT(s.mean_depth, 0.0);
  EXPECT_NEAR(r80, s.mean_depth, 0.05) << "table range " << s.table_range;
  EXPECT_NEAR(s.mean_depth / s.table_range, 1.0, 0.002);
  EXPECT_NEAR(s.table_range / 15.76, 1.0, 0.01);

  // Dose in MeV/g per primary over the full cross-section: times the area, MeV cm2/g.
  EXPECT_NEAR(d[0] * mesh_area / 5.445, 1.0, 0.02);
}

// Runs korvesta once per seed offset -N k (k = 1 ... runs) at the same time, each in its own
// directory, and returns the depth-dose curves rebinned to 5 mm.
std::vector<std::vector<double>> seeded_curves(int runs, int histories) {
  std::vector<std::unique_ptr<kvtest::temp_dir>> dirs;
  std::vector<std::unique_ptr<kvtest::spawned>> procs;
  for (int k = 1; k <= runs; ++k) {
    dirs.push_back(std::make_unique<kvtest::temp_dir>("kvseed"));
    prepare(*dirs.back(), proton_beam(histories),
            depth_mesh(60) + output("dd.txt", " Quantity Dose"));
    procs.push_back(std::make_unique<kvtest::spawned>(
        kvtest::korvesta_path(), std::vector<std::string>{"-N", std::to_string(k), "."},
        dirs.back()->path()));
  }
  std::vector<std::vector<double>> curves;
  for (int k = 0; k < runs; ++k) {
    const kvtest::run_result r = procs[size_t(k)]->wait();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    char name[32];  // -N k appends the offset to the file names
    std::snprintf(name, sizeof name, "dd_%04d.txt", k + 1);
    curves.push_back(column(read_table(dirs[size_t(k)]->read(name)), 1));
  }
  return curves;
}

// Runs with -N 1 and -N 2 give statistically compatible curves. The standard error of each 5 mm
// bin of a run is estimated from the spread of 12 further runs of the same size (-N 3 ... 14);
// the chi-square of the difference of the two curves over the bins that receive dose must stay
// below 3 per bin: for 12 variance estimates each term has mean 1.2 and standard deviation 2, so
// that a sum over about 33 bins reaches 3 per bin with a probability well below 1e-3 even when
// neighbouring bins are correlated.
TEST(WholeRun, SeedOffsetsGiveCompatibleDepthDoseCurves) {
  const int runs = 14, histories = 250;
  const auto curves = seeded_curves(runs, histories);
  ASSERT_EQ(curves.size(), size_t(runs));
  const std::vector<double>&a = curves[0], &b = curves[1];
  ASSERT_EQ(a.size(), 60u);
  double chi2 = 0.0;
  int bins = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    double m = 0.0, v = 0.0;
    for (int k = 2; k < runs; ++k) m += curves[size_t(k)].at(i);
    m /= runs - 2;
    for (int k = 2; k < runs; ++k) v += std::pow(curves[size_t(k)].at(i) - m, 2);
    v /= runs - 3;
    if (v == 0.0) {
      EXPECT_EQ(a[i], b[i]) << "bin " << i;  // beyond the range: no dose in any run
      continue;
    }
    chi2 += std::pow(a[i] - b[i], 2) / (2.0 * v);
    ++bins;
  }
  EXPECT_GE(bins, 30);
  EXPECT_LT(chi2 / bins, 3.0) << "chi2 " << chi2 << " over " << bins << " bins";
  EXPECT_NE(a, b);  // another seed offset gives other histories
}

// A run stopped by SIGINT mid-way saves its estimators and ends normally: the token file parses
// to its end, its data are those of the text table saved at the same moment (raw sums divided by
// the primaries simulated), the text table has every bin, and no temporary file is left.
TEST(WholeRun, SigintMidRunLeavesCompleteFiles) {
  kvtest::temp_dir dir("kvint");
  prepare(
      dir, proton_beam(1000000),
      depth_mesh(300) + output("dd.bdo", " Quantity Dose") + output("dd.txt", " Quantity Dose"));
  kvtest::spawned run(kvtest::korvesta_path(), {"."}, dir.path());
  // Wait until the history loop runs: the log reports the first primary.
  for (int i = 0; i < 600; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (kvtest::fs::exists(dir / "korvesta.log") &&
        dir.read("korvesta.log").find("Primary particle no.") != std::string::npos)
      break;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run.signal(SIGINT);
  const kvtest::run_result r = run.wait();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Caught SIGINT"), std::string::npos) << r.out;

  const kvtest::run_result tokens = kvtest::run_program(
      "/usr/bin/env",
      {"python3", std::string(KV_SOURCE_DIR) + "/tests/scoring/tools/read_tokens.py", "dd.bdo"},
      dir.path());
  ASSERT_EQ(tokens.status, 0) << tokens.out << tokens.err;
  long primaries = 0;
  double first = 0.0;
  std::istringstream in(tokens.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("AA00 <i8 1 [", 0) == 0) primaries = std::stol(line.substr(12));
    if (line.rfind("DDBB <f8 300 [", 0) == 0) first = std::stod(line.substr(14));
  }
  EXPECT_GT(primaries, 0);
  EXPECT_LT(primaries, 1000000);
  const auto rows = read_table(dir.read("dd.txt"));
  ASSERT_EQ(rows.size(), 300u);
  ASSERT_EQ(rows[0].size(), 2u);
  EXPECT_NEAR(rows[0][1], first / double(primaries), 1e-6 * rows[0][1]);
  for (const auto& e : kvtest::fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "beam.dat" || name == "geo.dat" || name == "mat.dat" ||
                name == "detect.dat" || name == "korvesta.log" || name == "dd.bdo" ||
                name == "dd.txt")
        << name;
  }
}

// Response-model pages beside dose and fluence on 1 cm slices. Columns: Gy, Sv, 1 MeV neutron
// equivalent fluence, fluence, MeV/g.
// One trace line: primary, start and end point, particle id, Z, A, start energy, energy lost.
struct trace_line {
  int prim;
  double x0[3], x1[3];
  int id, z, a;
  double e, de;
};

const char* const response_pages =
    " Quantity DoseGy\n Quantity DoseEqv\n Quantity 1MeVNEQ\n Quantity Fluence\n Quantity Dose";

// 150 MeV protons: in the plateau (first 10 cm, LET below 1 keV/um) the quality factor is 1
// (ICRP 60: Q = 1 below 10 keV/um), so the dose equivalent in Sv equals the dose in Gy, which is
// the dose in MeV/g times 1.602176634e-10 Gy per MeV/g; in the Bragg peak Q exceeds 1. The
// fluence of a slice is at least 1/area per primary (no nuclear losses, every path at least as
// long as the slice), and over the first 5 cm the scattering adds less than 0.1 % of path (the
// Highland formula gives an rms angle below 0.02 rad there: less than 0.04 %). In the first slice
// (145 to 150 MeV) the 1 MeV neutron equivalent fluence is the fluence times the damage function of
// protons in silicon, which lies between 1.075 at 155 MeV and 1.099 at 145 MeV (G.P. Summers et
// al., IEEE Trans. Nucl. Sci. 40 (1993) 1372). A photon beam with photon transport takes steps that
// deposit nothing: every page but the fluence stays 0, the fluence is exactly 1/area per slice, and
// the run is not stopped by the damage function or the quality factor of a photon step.
TEST(WholeRun, ResponsePagesScoreProtonAndPhotonSteps) {
  {
    kvtest::temp_dir dir("kvresp");
    prepare(dir, proton_beam(200), depth_mesh(30) + output("pages.txt", response_pages));
    const kvtest::run_result r = kvtest::run_korvesta({"."}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto rows = read_table(dir.read("pages.txt"));
    ASSERT_EQ(rows.size(), 30u);
    for (int i = 0; i < 10; ++i) {
      const auto& c = rows[size_t(i)];
      ASSERT_EQ(c.size(), 6u);
      EXPECT_NEAR(c[2] / c[1], 1.0, 1e-9) << "slice " << i;
      // Two values of the table, each rounded to 7 digits.
      EXPECT_NEAR(c[1] / c[5], 1.602176634e-10, 2e-6 * 1.602176634e-10) << "slice " << i;
    }
    for (int i = 0; i < 5; ++i) {
      const double fluence = rows[size_t(i)][4] * mesh_area;
      EXPECT_GE(fluence, 1.0 - 1e-6) << "slice " << i;
      EXPECT_LE(fluence, 1.0 + 1e-3) << "slice " << i;
    }
    EXPECT_GT(rows[15][2], 1.2 * rows[15][1]);  // the slice of the Bragg peak
    const double damage = rows[0][3] / rows[0][4];
    EXPECT_GE(damage, 1.075);
    EXPECT_LE(damage, 1.099);
  }
  {
    kvtest::temp_dir dir("kvphot");
    prepare(dir, "JPART0 12\nTMAX0 10.0 0.0\nBEAMPOS 0.0 0.0 -10.0\nEMTRANS 1\nNSTAT 20 0\n",
            depth_mesh(30) + output("pages.txt", response_pages) +
                "\nOutput\n Filename ptrace.dat\n Quantity trace\n");
    const kvtest::run_result r = kvtest::run_korvesta({"."}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto rows = read_table(dir.read("pages.txt"));
    ASSERT_EQ(rows.size(), 30u);
    for (const auto& c : rows) {
      ASSERT_EQ(c.size(), 6u);
      EXPECT_EQ(c[1], 0.0);
      EXPECT_EQ(c[2], 0.0);
      EXPECT_EQ(c[3], 0.0);
      EXPECT_EQ(c[5], 0.0);
      EXPECT_DOUBLE_EQ(c[4], 1.0 / mesh_area);
    }
    // A photon step carries the photon's energy and loses none: every traced step of the
    // 10 MeV photons starts at 10 MeV.
    std::istringstream in(dir.read("ptrace.dat"));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    int traced = 0;
    while (std::getline(in, line)) {
      trace_line t{};
      ASSERT_EQ(std::sscanf(line.c_str(), "%d, %lf, %lf, %lf, %lf, %lf, %lf, %d, %d, %d, %lf, %lf",
                            &t.prim, &t.x0[0], &t.x0[1], &t.x0[2], &t.x1[0], &t.x1[1], &t.x1[2],
                            &t.id, &t.z, &t.a, &t.e, &t.de),
                12)
          << line;
      EXPECT_EQ(t.e, 10.0) << line;
      EXPECT_EQ(t.de, 0.0) << line;
      ++traced;
    }
    EXPECT_GT(traced, 0);
  }
}

// Two trace estimators each write the header once and then one line per step of the first 10
// primaries (the automatic filter): the lines of a primary form one chain of points, each step
// starts with the energy the previous one ended with, and the energy lost over the chain is the
// beam's 150 MeV (the protons stop; no nuclear reactions).
TEST(WholeRun, TraceFilesHoldTheStepsOfTheFirstPrimaries) {
  kvtest::temp_dir dir("kvtrace");
  prepare(dir, proton_beam(12),
          depth_mesh(1) +
              "Output\n Filename trace1.dat\n Quantity trace\n\n"
              "Output\n Filename trace2.dat\n Quantity trace\n");
  const kvtest::run_result r = kvtest::run_korvesta({"."}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string first = dir.read("trace1.dat");
  EXPECT_EQ(dir.read("trace2.dat"), first);
  std::istringstream in(first);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "#PRIM, X0, Y0, Z0, X1, Y1, Z1, PART_ID, Z, A, Ekin [MeV], delta_E [MeV]");
  std::vector<trace_line> steps;
  while (std::getline(in, line)) {
    trace_line t{};
    ASSERT_EQ(std::sscanf(line.c_str(), "%d, %lf, %lf, %lf, %lf, %lf, %lf, %d, %d, %d, %lf, %lf",
                          &t.prim, &t.x0[0], &t.x0[1], &t.x0[2], &t.x1[0], &t.x1[1], &t.x1[2],
                          &t.id, &t.z, &t.a, &t.e, &t.de),
              12)
        << line;
    steps.push_back(t);
  }
  for (int prim = 1; prim <= 10; ++prim) {
    std::vector<trace_line> chain;
    for (const auto& t : steps)
      if (t.prim == prim) chain.push_back(t);
    ASSERT_GT(chain.size(), 10u) << "primary " << prim;
    EXPECT_EQ(chain.front().e, 150.0);
    EXPECT_EQ(chain.front().x0[2], -10.0);
    double lost = 0.0;
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(chain[i].id, 1);
      EXPECT_EQ(chain[i].z, 1);
      EXPECT_EQ(chain[i].a, 1);
      lost += chain[i].de;
      if (i == 0) continue;
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(chain[i].x0[a], chain[i - 1].x1[a], 1e-5) << "primary " << prim;
      EXPECT_NEAR(chain[i].e, chain[i - 1].e - chain[i - 1].de, 1e-5 * chain[i - 1].e);
    }
    EXPECT_NEAR(lost, 150.0, 1e-3) << "primary " << prim;
  }
  for (const auto& t : steps) EXPECT_LE(t.prim, 10);
}

// Dose is energy per mass: in a phantom of density other than 1 the energy of a bin divided by
// the dose of the bin is the bin's mass, and the masses times the doses add up to the beam's
// energy, all of which stays in the phantom (the protons stop; no nuclear reactions). Water at
// 2 g/cm3 fills the example's phantom; a CT cube of bone-like voxels (1000 HU, 10 x 10 x 10 of
// 1 cm) takes the density of its voxels.
TEST(WholeRun, DoseIsTheEnergyPerMassAtEveryDensity) {
  {
    kvtest::temp_dir dir("kvdense");
    prepare(dir, proton_beam(50),
            depth_mesh(30) + output("dense.txt", " Quantity Dose\n Quantity Energy"));
    dir.write("mat.dat", "MEDIUM 1\nSTATE 2\nRHO 2.0\nNUCLID 1 2.0\nNUCLID 8 1.0\nEND\n");
    const kvtest::run_result r = kvtest::run_korvesta({"."}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto rows = read_table(dir.read("dense.txt"));
    ASSERT_EQ(rows.size(), 30u);
    double deposit = 0.0, from_dose = 0.0;
    for (const auto& c : rows) {
      ASSERT_EQ(c.size(), 3u);
      deposit += c[2];
      from_dose += c[1] * 2.0 * mesh_area;  // the bins are 1 cm deep
      if (c[2] > 0.0) {
        EXPECT_NEAR(c[2] / c[1], 2.0 * mesh_area, 1e-5 * mesh_area) << c[0];
      }
    }
    EXPECT_NEAR(deposit, 150.0, 0.15);
    EXPECT_NEAR(from_dose, 150.0, 0.15);
    // The range in g/cm2 does not depend on the density: the protons stop within the first
    // 8 cm (15.76 g/cm2 CSDA range, NIST PSTAR, at 2 g/cm3).
    for (size_t i = 9; i < rows.size(); ++i) EXPECT_EQ(rows[i][2], 0.0) << rows[i][0];
  }
  {
    kvtest::temp_dir dir("kvctdose");
    dir.write("geo.dat", kvtest::ct_box_geo);
    dir.write("mat.dat",
              "MEDIUM 1\nSTATE 2\nRHO 1.0\nNUCLID 1 2.0\nNUCLID 8 1.0\nEND\nMEDIUM 2\nVOXMED\n"
              "END\n");
    dir.write("ct.hed",
              "version 1.4\ndimx 10\ndimy 10\ndimz 10\npixel_size 10.0\nslice_distance 10.0\n"
              "num_bytes 2\nbyte_order aix\n");
    int16_t hu = 1000;
    std::string cube;
    for (int v = 0; v < 1000; ++v) cube += std::string{char(hu >> 8), char(hu & 0xff)};
    dir.write("ct.ctx", cube);
    dir.write("beam.dat",
              "JPART0 2\nTMAX0 100.0 0.0\nBEAMPOS 5.0 5.0 -10.0\nSTRAGG 2\nMSCAT 2\nNUCRE 0\n"
              "RNDSEED 89736501\nNSTAT 50 0\n");
    dir.write("detect.dat",
              "Geometry Mesh\n Name Cube\n X 0.0 10.0 1\n Y 0.0 10.0 1\n Z 0.0 10.0 10\n\n"
              "Output\n Filename ct.txt\n Geo Cube\n Quantity Dose\n Quantity Energy\n");
    const kvtest::run_result r = kvtest::run_korvesta({"."}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const double rho = kv::hu2rho(hu);
    ASSERT_GT(rho, 1.3);  // bone-like
    const auto rows = read_table(dir.read("ct.txt"));
    ASSERT_EQ(rows.size(), 10u);
    double deposit = 0.0, from_dose = 0.0;
    for (const auto& c : rows) {
      ASSERT_EQ(c.size(), 3u);
      deposit += c[2];
      from_dose += c[1] * rho * 100.0;
      if (c[2] > 0.0) {
        EXPECT_NEAR(c[2] / c[1], rho * 100.0, 1e-5 * rho * 100.0) << c[0];
      }
    }
    EXPECT_NEAR(deposit, 100.0, 0.1);
    EXPECT_NEAR(from_dose, 100.0, 0.1);
  }
}

}  // namespace
