// Whole histories in a water phantom: stopping depths, straggling, reproducibility, the error
// rules of the step loop and the density rule of a charged step.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "media/range_tables.hpp"
#include "media/straggling.hpp"
#include "media/table_lookups.hpp"
#include "phantom_run.hpp"
#include "run/beam_parameters.hpp"
#include "transport/cutoffs.hpp"
#include "transport/particle_tree.hpp"
#include "transport/step/step_loop.hpp"
#include "transport/tree/history.hpp"

namespace {

// Runs f in a child process (the set-up of a run happens once per process) and returns what it
// wrote; a child that does not end with status 0 gives "exit <status>".
std::string in_child(const std::function<std::string()>& f) {
  int fd[2];
  if (pipe(fd) != 0) return "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fd[0]);
    const std::string out = f();
    if (write(fd[1], out.data(), out.size()) < 0) _exit(3);
    ::close(fd[1]);
    _exit(0);
  }
  ::close(fd[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  ::close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
  return out;
}


// Primary row (start 2, end 3) of the last history: end depth, end state, end energy.
struct primary_end {
  double z;
  int32_t kstate;
  double t;
};
primary_end last_primary() { return {kv::tree(3, 3), kv::itree(7, 3), kv::tree(7, 3)}; }

struct depth_case {
  const char* particle;  // beam.dat lines naming the primary
  double t;              // MeV per nucleon
  int32_t jpart, z, a;
  double pstar;  // cm, published CSDA range in liquid water, 0 when not compared
};

// Without straggling and scattering every primary stops at the range of the run's table for its
// energy, less at most the residual range at the cut-off (0.8 um for a proton: the last piece
// carries the particle from its last energy to rest), and that range agrees with the published CSDA
// ranges of protons in water (NIST PSTAR: 7.718, 15.76 and 25.96 g/cm2 at 100, 150, 200 MeV;
// the table's own I-value of water differs slightly from PSTAR's 75 eV, hence 1 %).
TEST(StepLoop, StopsAtTheTableRangeWithoutFluctuations) {
  const depth_case cases[] = {
      {"JPART0 2\n", 100.0, 2, 1, 1, 7.718},
      {"JPART0 2\n", 150.0, 2, 1, 1, 15.76},
      {"JPART0 2\n", 200.0, 2, 1, 1, 25.96},
      {"JPART0 25\nHIPROJ 12 6\n", 290.0, 25, 6, 12, 0.0},
  };
  for (const auto& c : cases) {
    const std::string out = in_child([&] {
      phantom::set_up(phantom::pencil_beam(c.particle, c.t, 0, 0));
      const double range = kv::kv_range_wrap(c.t * c.a, c.jpart, 1, c.z, c.a);
      const double rcut = kv::kv_range_wrap(0.025 * c.a, c.jpart, 1, c.z, c.a);
      std::string bad;
      for (int32_t n = 1; n <= 3; ++n) {
        kv::gentre(n);
        const primary_end e = last_primary();
        if (e.z < range - rcut - 1e-6 * range || e.z > range + 1e-6 * range || e.kstate != 4 ||
            std::fabs(e.t - 0.025) > 1e-6)
          bad += "depth " + std::to_string(e.z) + " table " + std::to_string(range) + " cut " + std::to_string(rcut) + " state " + std::to_string(e.kstate) + "; ";
      }
      if (c.pstar > 0.0 && std::fabs(range / c.pstar - 1.0) > 0.01)
        bad += "table range " + std::to_string(range);
      return bad.empty() ? std::string("ok") : bad;
    });
    EXPECT_EQ(out, "ok") << c.particle << c.t << " MeV";
  }
}

// With the default Vavilov straggling and Moliere scattering the mean stopping depth stays
// within 0.2 % of the table range, and the spread of the depths is the range straggling of
// Bohr's theory, about 1.1 % of the range of protons in water (ICRU Report 49); the bounds
// allow for the statistical error of 200 histories (5 % of the spread).
TEST(StepLoop, StragglingSpreadsTheStoppingDepthsAsBohrsTheory) {
  const std::string out = in_child([] {
    phantom::set_up(phantom::pencil_beam("JPART0 2\n", 150.0, 2, 2));
    const double range = kv::kv_range_wrap(150.0, 2, 1, 1, 1);
    double s1 = 0.0, s2 = 0.0;
    const int n = 200;
    for (int32_t h = 1; h <= n; ++h) {
      kv::gentre(h);
      const double z = last_primary().z;
      s1 += z;
      s2 += z * z;
    }
    const double mean = s1 / n, spread = std::sqrt(s2 / n - mean * mean) / range;
    if (std::fabs(mean / range - 1.0) > 0.002 || spread < 0.0095 || spread > 0.0125)
      return "mean " + std::to_string(mean / range) + " spread " + std::to_string(spread);
    return std::string("ok");
  });
  EXPECT_EQ(out, "ok");
}

// Everything that a history leaves: the tree and the track store, as a text.
std::string history_records(int histories) {
  std::string r;
  char buf[64];
  for (int32_t n = 1; n <= histories; ++n) {
    kv::gentre(n);
    for (int32_t row = 1; row <= kv::tree_control.nstran; ++row) {
      std::snprintf(buf, sizeof buf, "%.17g %.17g %d;", kv::tran(1, row), kv::tran(5, row),
                    kv::itran(4, row));
      r += buf;
    }
    for (int32_t row = 1; row <= kv::tree_control.line2; ++row) {
      std::snprintf(buf, sizeof buf, "%.9g %.9g %d;", kv::tree(3, row), kv::tree(7, row),
                    kv::itree(7, row));
      r += buf;
    }
  }
  return r;
}

// One seed gives the same tree and track records bit for bit; another seed offset (-N) gives
// another sequence.
TEST(StepLoop, OneSeedRepeatsTheHistoriesAndAnOffsetChangesThem) {
  const std::string beam = phantom::pencil_beam("JPART0 2\n", 100.0, 2, 2);
  auto run = [&](int offset) {
    return in_child([&] {
      phantom::set_up(beam, phantom::geo_dat, offset);
      return history_records(5);
    });
  };
  const std::string a = run(-1), b = run(-1), c = run(7);
  EXPECT_GT(a.size(), 100u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

}  // namespace
