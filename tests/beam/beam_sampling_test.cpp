// Sampling of primaries: shapes, divergence, beam direction, energy and its bounds, spot lists,
// the order of the random draws, placing the primary, and the modulator in transport.
#include "transport/beam/beam_sampling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/geometry_blocks.hpp"
#include "geometry/geometry_fixture.hpp"
#include "run/particles.hpp"
#include "run/random.hpp"
#include "run/run_blocks.hpp"
#include "run/vector_math.hpp"
#include "support/sample_stats.hpp"
#include "support/test_support.hpp"
#include "transport/beam/beam_model.hpp"
#include "transport/beam/beam_setup.hpp"
#include "transport/capacities.hpp"
#include "transport/particle_tree.hpp"

namespace {

using files = std::vector<std::pair<std::string, std::string>>;
using kvtest::expect_distribution;

constexpr int samples = 100000;

// Reads beam.dat (and side files) from a fresh directory into a fresh workspace.
struct beam_run {
  kvtest::temp_dir dir{"kv-beam-sampling"};
  kv::kv_workspace ws{};
  explicit beam_run(const std::string& beam, const files& side = {}) {
    dir.write("beam.dat", beam);
    for (const auto& [name, text] : side) dir.write(name, text);
    kv::kv_beam_workspace_init(ws);
    const std::string wdir = dir.path().string() + "/";
    kv::kv_beam_setup((dir / "beam.dat").c_str(), wdir.c_str(), *ws.beam);
    kv::workspace_slots.beam_ws = ws.beam;
  }
  ~beam_run() {
    kv::workspace_slots.beam_ws = nullptr;
    kv::kv_beam_workspace_free(ws.beam);
  }
  kv::beam_workspace& wb() { return *ws.beam; }
};

// n primaries: positions, direction cosines and kinetic energies, one vector per coordinate.
struct sampled {
  std::vector<double> pos[3], dir[3], t;
  std::vector<int> code;
};

sampled sample(const kv::beam_workspace& wb, int n = samples) {
  sampled out;
  kv::particle_state s;
  kv::beam_spot spot;
  for (int i = 0; i < n; ++i) {
    kv::_beam_sample_primary(wb, s, spot);
    const double angles[3] = {s.ct, s.sf, s.cf};
    double d[3];
    kv::_angles_to_dir(angles, d);
    const double p[3] = {s.x, s.y, s.z};
    for (int k = 0; k < 3; ++k) {
      out.pos[k].push_back(p[k]);
      out.dir[k].push_back(d[k]);
    }
    out.t.push_back(s.t);
    out.code.push_back(s.code);
  }
  return out;
}

const double third = std::sqrt(1.0 / 3.0);

struct shape_case {
  const char* name;
  const char* keys;
  double pos_mean[3], pos_sd[3];  // cm
  double dir_mean[3], dir_sd[3];
};

// Every shape at BEAMPOS (1, -2, 3): the spot's moments follow from its shape (a square of
// half-width h has sd h / sqrt 3, a disc of radius R has sd R / 2 on each axis, a sphere of
// radius f has sd f / sqrt 3), the beam frame turns BEAMSIGMA x and y into the two axes across
// BEAMDIR, and an isotropic source has direction cosines of mean 0 and sd 1 / sqrt 3.
TEST(BeamSampling, SpotShapesAndDirectionsMatchTheBeamFile) {
  const double s3 = std::sqrt(3.0);
  const shape_case cases[] = {
      {"pencil", "BEAMSIGMA 0 0\n", {1, -2, 3}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}},
      {"gaussian", "BEAMSIGMA 0.5 0.3\n", {1, -2, 3}, {0.5, 0.3, 0}, {0, 0, 1}, {0, 0, 0}},
      {"square", "BEAMSIGMA -1 -2\n", {1, -2, 3}, {1 / s3, 2 / s3, 0}, {0, 0, 1}, {0, 0, 0}},
      {"circular", "BEAMSIGMA 0 -0.5\n", {1, -2, 3}, {0.25, 0.25, 0}, {0, 0, 1}, {0, 0, 0}},
      {"isotropic",
       "BEAMDIV 7000 0 5\n",
       {1, -2, 3},
       {5 / s3, 5 / s3, 5 / s3},
       {0, 0, 0},
       {third, third, third}},
      // Along +x the frame's first axis is -y and its second -z (d x z and d x (d x z)).
      {"gaussian along +x",
       "BEAMSIGMA 0.5 0.3\nBEAMDIR 90 0\n",
       {1, -2, 3},
       {0, 0.5, 0.3},
       {1, 0, 0},
       {0, 0, 0}},
      {"square along -y",
       "BEAMSIGMA -1 -2\nBEAMDIR 90 270\n",
       {1, -2, 3},
       {1 / s3, 0, 2 / s3},
       {0, -1, 0},
       {0, 0, 0}},
  };
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.name);
    beam_run b(std::string("JPART0 2\nTMAX0 100\nBEAMPOS 1 -2 3\n") + c.keys);
    const sampled s = sample(b.wb());
    const char* axis[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
      expect_distribution(s.pos[k], c.pos_mean[k], c.pos_sd[k], axis[k]);
      expect_distribution(s.dir[k], c.dir_mean[k], c.dir_sd[k], axis[k]);
    }
    for (int code : s.code) ASSERT_EQ(code, kv::state_final);
  }
}

// Shape-specific facts that the moments alone do not show.
TEST(BeamSampling, DiscAndSphereStayOnTheirSupport) {
  {
    // Uniform on a disc of radius R: r^2 is uniform on [0, R^2] (mean R^2 / 2, sd R^2 / sqrt 12).
    beam_run b("JPART0 2\nTMAX0 100\nBEAMSIGMA 0 -0.5\n");
    const sampled s = sample(b.wb());
    std::vector<double> r2;
    for (int i = 0; i < samples; ++i) {
      r2.push_back(s.pos[0][i] * s.pos[0][i] + s.pos[1][i] * s.pos[1][i]);
      ASSERT_LE(r2.back(), 0.25 * (1 + 1e-6));
    }
    expect_distribution(r2, 0.125, 0.25 / std::sqrt(12.0), "r^2");
  }
  {
    // The isotropic source lies on the sphere of the focus radius around BEAMPOS.
    beam_run b("JPART0 2\nTMAX0 100\nBEAMPOS 1 -2 3\nBEAMDIV 7000 0 5\n");
    const sampled s = sample(b.wb(), 10000);
    for (int i = 0; i < 10000; ++i) {
      const double dx = s.pos[0][i] - 1, dy = s.pos[1][i] + 2, dz = s.pos[2][i] - 3;
      ASSERT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 5.0, 1e-9);
    }
  }
  {
    // A square of half-widths 1 and 2 cm.
    beam_run b("JPART0 2\nTMAX0 100\nBEAMSIGMA -1 -2\n");
    const sampled s = sample(b.wb(), 10000);
    for (int i = 0; i < 10000; ++i) {
      ASSERT_LE(std::fabs(s.pos[0][i]), 1.0);
      ASSERT_LE(std::fabs(s.pos[1][i]), 2.0);
    }
  }
}

// Divergence: projected angles Gaussian with the BEAMDIV sigmas (mrad), or flat within
// +-|BEAMDIV| when negative (sd |d| / sqrt 3); with a focus distance f the position moves by
// f times the projected angle. Along BEAMDIR the direction spreads the same way about the axis:
// the squared angle to it has the mean sx^2 + sy^2.
TEST(BeamSampling, DivergenceAboutTheBeamDirection) {
  struct div_case {
    const char* name;
    const char* keys;
    double dir_sd[2];
    double pos_sd[2];
  };
  const double s3 = std::sqrt(3.0);
  const div_case cases[] = {
      {"gaussian", "BEAMDIV 3 5\n", {0.003, 0.005}, {0, 0}},
      {"flat", "BEAMDIV -4 -2\n", {0.004 / s3, 0.002 / s3}, {0, 0}},
      {"gaussian with focus", "BEAMDIV 3 5 100\n", {0.003, 0.005}, {0.3, 0.5}},
      {"flat x, gaussian y", "BEAMDIV -4 5\n", {0.004 / s3, 0.005}, {0, 0}},
  };
  for (const div_case& c : cases) {
    SCOPED_TRACE(c.name);
    beam_run b(std::string("JPART0 2\nTMAX0 100\n") + c.keys);
    const sampled s = sample(b.wb());
    for (int k = 0; k < 2; ++k) {
      expect_distribution(s.dir[k], 0.0, c.dir_sd[k], k == 0 ? "direction x" : "direction y");
      expect_distribution(s.pos[k], 0.0, c.pos_sd[k], k == 0 ? "x" : "y");
    }
    if (c.pos_sd[0] > 0.0) {
      // The offset is f times the projected angle, which the direction cosine equals to O(r^3).
      for (int i = 0; i < samples; ++i) ASSERT_NEAR(s.pos[0][i], 100.0 * s.dir[0][i], 1e-4);
    }
  }
  {
    SCOPED_TRACE("theta 60, phi 30");
    beam_run b("JPART0 2\nTMAX0 100\nBEAMDIV 3 5\nBEAMDIR 60 30\n");
    const sampled s = sample(b.wb());
    const double t = 60 * M_PI / 180, p = 30 * M_PI / 180;
    const double axis[3] = {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
    std::vector<double> angle2;
    for (int i = 0; i < samples; ++i) {
      const double c = s.dir[0][i] * axis[0] + s.dir[1][i] * axis[1] + s.dir[2][i] * axis[2];
      angle2.push_back(2.0 * (1.0 - c));  // r^2 to O(r^4)
    }
    const kvtest::sample_stats a = kvtest::stats_of(angle2);
    EXPECT_NEAR(a.mean, 0.003 * 0.003 + 0.005 * 0.005, 3.0 * a.se_mean);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(kvtest::stats_of(s.dir[k]).mean, axis[k], 1e-4);
  }
}

// A pencil at BEAMPOS (1, 2, 3) with BEAMDIR 90 0 starts at (1, 2, 3) moving along +x.
TEST(BeamSampling, PencilAlongXStartsAtBeamPos) {
  beam_run b("JPART0 2\nTMAX0 100\nBEAMPOS 1 2 3\nBEAMDIR 90 0\n");
  const sampled s = sample(b.wb(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(s.pos[0][i], 1.0, 1e-12);
    EXPECT_NEAR(s.pos[1][i], 2.0, 1e-12);
    EXPECT_NEAR(s.pos[2][i], 3.0, 1e-12);
    EXPECT_NEAR(s.dir[0][i], 1.0, 1e-12);
    EXPECT_NEAR(s.dir[1][i], 0.0, 1e-12);
    EXPECT_NEAR(s.dir[2][i], 0.0, 1e-12);
    EXPECT_EQ(s.t[i], 100.0);
  }
}

// Truncated normal at +-a sigma: sd = sigma sqrt(1 - 2 a phi(a) / (2 Phi(a) - 1)).
double truncated_sd(double sigma, double a) {
  const double phi = std::exp(-0.5 * a * a) / std::sqrt(2.0 * M_PI);
  return sigma * std::sqrt(1.0 - 2.0 * a * phi / std::erf(a / std::sqrt(2.0)));
}

// The energy is Gaussian with TMAX0's spread and TCUT0 cuts it, in the unit of the sampled
// value: for a carbon beam TMAX0 is per nucleon and becomes a total (12 x), while TCUT0 is
// already the total kinetic energy and stays as given; with a momentum spread the bounds apply
// to the momentum.
TEST(BeamSampling, EnergySpreadAndItsBounds) {
  {
    beam_run b("JPART0 2\nTMAX0 100 2\n");
    expect_distribution(sample(b.wb()).t, 100.0, 2.0, "proton 100 +- 2 MeV");
  }
  {
    beam_run b("JPART0 25\nHIPROJ 12 6\nTMAX0 290 10\nTCUT0 3360 3600\n");
    EXPECT_DOUBLE_EQ(b.wb().beam_spot0->tcut[0], 3360.0);
    EXPECT_DOUBLE_EQ(b.wb().beam_spot0->tcut[1], 3600.0);
    const sampled s = sample(b.wb());
    for (double t : s.t) {
      ASSERT_GE(t, 3360.0);
      ASSERT_LE(t, 3600.0);
    }
    expect_distribution(s.t, 3480.0, truncated_sd(120.0, 1.0), "carbon 290 MeV/u cut at 1 sigma");
  }
  {
    beam_run b("JPART0 2\nTMAX0 -500 -5\nTCUT0 495 505\n");
    const double m = b.wb().beam_spot0->particle->amass;
    const auto kin = [m](double p) { return std::sqrt(p * p + m * m) - m; };
    std::vector<double> p;
    for (double t : sample(b.wb()).t) {
      ASSERT_GE(t, kin(495.0) * (1 - 1e-12));
      ASSERT_LE(t, kin(505.0) * (1 + 1e-12));
      p.push_back(std::sqrt(t * (t + 2 * m)));
    }
    expect_distribution(p, 500.0, truncated_sd(5.0, 1.0), "momentum 500 +- 5 MeV/c cut at 1 sd");
  }
}

// A spot list draws its spots in proportion to their weights, each with its own position and
// energy (GeV in the file).
TEST(BeamSampling, SpotListDrawsSpotsByWeight) {
  beam_run b("JPART0 2\nTMAX0 100\nUSECBEAM spots.dat\n",
             {{"spots.dat", "0.1 -1 0 0 1\n0.12 0 0 0 2\n0.15 1 0 0 3\n"}});
  const sampled s = sample(b.wb());
  double hits[3] = {0, 0, 0};
  const double energy[3] = {100, 120, 150};
  for (int i = 0; i < samples; ++i) {
    const int j = static_cast<int>(std::lround(s.pos[0][i])) + 1;
    ASSERT_GE(j, 0);
    ASSERT_LE(j, 2);
    ASSERT_NEAR(s.t[i], energy[j], 1e-4);
    hits[j] += 1;
  }
  kvtest::expect_frequency(hits[0], samples, 1.0 / 6.0, "weight 1");
  kvtest::expect_frequency(hits[1], samples, 2.0 / 6.0, "weight 2");
  kvtest::expect_frequency(hits[2], samples, 3.0 / 6.0, "weight 3");
}

// The random draws of one primary, in order: 'g' one grn, 'P' one Gaussian (a polar pair, all
// rejected pairs included), 'S' one ranshi pair (a symmetric pair), 'O' one point on the sphere.
void replay(const char* ops) {
  for (const char* o = ops; *o; ++o) {
    if (*o == 'g') {
      kv::grn();
    } else if (*o == 'P') {
      kv::_rand_gauss(0.0f, 1.0f);
    } else if (*o == 'O') {
      double p[3];
      kv::_rand_sphere_point(p);
    } else {
      float a, b;
      kv::_rand_symmetric2(a, b);
    }
  }
}

TEST(BeamSampling, RandomDrawsFollowTheSamplingOrder) {
  struct draw_case {
    const char* keys;
    const char* ops;
  };
  const draw_case cases[] = {
      {"", "P"},                               // pencil: only the energy's pair
      {"BEAMSIGMA 0.5 0.3\n", "PP"},           // energy, then the spot's pair
      {"BEAMSIGMA -1 -2\n", "PS"},             // square
      {"BEAMSIGMA 0 -1\n", "PS"},              // disc
      {"BEAMDIV 3 5\n", "PP"},                 // divergence pair after the shape
      {"BEAMDIV -3 -5\n", "Pgg"},              // flat divergence: x then y
      {"BEAMDIV -3 5\n", "PPg"},               // the pair first, then the flat x
      {"BEAMDIV 7000 0 2\n", "POgg"},          // isotropic: sphere point, then two angles
      {"USECBEAM spots.dat\n", "gPP"},         // spot choice first
      {"TMAX0 100 50\nTCUT0 99 101\n", "P*"},  // repeated tries, checked below
  };
  for (const draw_case& c : cases) {
    SCOPED_TRACE(c.keys);
    beam_run b(std::string("JPART0 2\nTMAX0 100\n") + c.keys, {{"spots.dat", "0.1 0 0 1 1\n"}});
    for (int i = 0; i < 50; ++i) {
      kv::ranshi_save_area before, after, expected;
      kv::ranout(before);
      kv::particle_state s;
      kv::beam_spot spot;
      kv::_beam_sample_primary(b.wb(), s, spot);
      kv::ranout(after);
      kv::ranin(before);
      if (std::string(c.ops) == "P*") {
        // One Gaussian per try until one lands within the bounds.
        int tries = 0;
        for (float v = -1.0f; !(v >= 99.0f && v <= 101.0f); ++tries) v = kv::_rand_gauss(100, 50);
        EXPECT_GE(tries, 1);
      } else {
        replay(c.ops);
      }
      kv::ranout(expected);
      ASSERT_EQ(after, expected);
      kv::ranin(after);
    }
  }
}

// Body 1 the world box, body 2 a box in it: zone 1 inside body 2, zone 2 the rest of the world.
void two_zone_geometry() {
  kv::clear_geometry();
  kv::store_body(kv::body::rpp, kvtest::card({-50, 50, -50, 50, -50, 50}), "test");
  kv::store_body(kv::body::rpp, kvtest::card({-10, 10, -10, 10, -10, 10}), "test");
  kvtest::zone({2});
  kvtest::zone({1, -2});
}

void fresh_history() {
  kv::dimar();
  kv::tree_control = {};
  kv::tree_control.ntake = 2;
  kv::tree_control.nneutr = 2;
  kv::particle_tree.tree.fill(0.0f);
  kv::particle_tree.itree.fill(0);
  kv::neutron_store.s.fill(0.0f);
  kv::neutron_store.is.fill(0);
}

TEST(BeamSampling, PrimaryIsPlacedIntoTheTreeOrTheNeutronStore) {
  struct put_case {
    const char* keys;
    float t_row;       // MeV (per nucleon for an ion)
    float a, z;        // row words 14 and 15
    float k0;          // row word 10
    bool to_neutrons;  // a neutron below 14.5 MeV
  };
  const put_case cases[] = {
      {"JPART0 2\nTMAX0 100\n", 100.0f, 1, 1, 0, false},
      {"JPART0 25\nHIPROJ 12 6\nTMAX0 290\n", 290.0f, 12, 6, 0, false},
      {"JPART0 10\nTMAX0 500\n", 500.0f, 0, 0, 1, false},
      {"JPART0 1\nTMAX0 10\n", 10.0f, 1, 0, 0, true},
      {"JPART0 1\nTMAX0 20\n", 20.0f, 1, 0, 0, false},
  };
  two_zone_geometry();
  for (const put_case& c : cases) {
    SCOPED_TRACE(c.keys);
    beam_run b(std::string(c.keys) + "BEAMPOS 0 0 -20\nBEAMDIR 90 0\n");
    fresh_history();
    ASSERT_EQ(kv::kv_beam_next_primary(7), 1);
    const auto& rp = *b.wb().beam_spot0->particle;
    // The track state is at BEAMPOS moving along +x, in zone 2.
    EXPECT_DOUBLE_EQ(kv::gdatap.x(3), -20.0);
    EXPECT_NEAR(kv::gdatap.cx(1), 1.0, 1e-12);
    const auto& wp = kv::working_particle.wp;
    const auto& iwp = kv::working_particle.iwp;
    // Words 4 to 6: cos theta 0 (to rounding), sin phi 0, cos phi 1; word 9 the zone.
    const float expected_real[15] = {0,    0,    -20, 0, 0, 1,   c.t_row, 1.0f,
                                     2.0f, c.k0, 0,   0, 0, c.a, c.z};
    const int32_t expected_int[7] = {rp.jpart, 7, 0, 0, 0, -1, -1};
    EXPECT_NEAR(wp(4), 0.0f, 1e-7f);
    for (int k = 1; k <= 15; ++k) {
      if (k == 4) continue;
      EXPECT_FLOAT_EQ(wp(k), expected_real[k - 1]) << "word " << k;
    }
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(iwp(k), expected_int[k - 1]) << "word " << k;
    if (c.to_neutrons) {
      EXPECT_EQ(kv::tree_control.nneutr, 3);
      for (int k = 1; k <= 13; ++k) EXPECT_FLOAT_EQ(kv::sourn(k, 2), wp(k)) << "word " << k;
      for (int k = 1; k <= 7; ++k) EXPECT_EQ(kv::isourn(k, 2), iwp(k)) << "word " << k;
      for (int k = 1; k <= 15; ++k) EXPECT_EQ(kv::tree(k, 2), 0.0f);
      for (int k = 1; k <= 7; ++k) EXPECT_EQ(kv::itree(k, 2), 0);
    } else {
      EXPECT_EQ(kv::tree_control.nneutr, 2);
      for (int k = 1; k <= 15; ++k) EXPECT_EQ(kv::tree(k, 2), wp(k));
      for (int k = 1; k <= 7; ++k) EXPECT_EQ(kv::itree(k, 2), iwp(k));
    }
  }
}

// The modulator shifts z by its thickness after a crossing into its zone, and only then.
TEST(BeamSampling, ModulatorShiftsZAfterEnteringItsZone) {
  beam_run b("JPART0 2\nTMAX0 100\nUSEBMOD 2 rifi.dat\n",
             {{"rifi.dat", "0\n0 0.0\n0.5 0.2\n1.0 0.0\n"}});
  struct rifi_case {
    int32_t from, to;
    double y;
    double dz;  // cm
  };
  const rifi_case cases[] = {
      {1, 2, 0.3, 0.2},  // first grid point at or above 0.3
      {1, 2, 1.3, 0.2},  // one period further
      {1, 2, 0.0, 0.0},  // a grid point of zero thickness
      {2, 2, 0.3, 0.0},  // no crossing
      {2, 1, 0.3, 0.0},  // leaving the zone
      {1, 3, 0.3, 0.0},  // another zone
  };
  for (const rifi_case& c : cases) {
    kv::gdatap.nzono = c.from;
    kv::gdatap.nzonc = c.to;
    kv::gdatap.x(1) = 0.7;
    kv::gdatap.x(2) = c.y;
    kv::gdatap.x(3) = 5.0;
    kv::gdatap.cx(3) = 1.0;
    EXPECT_EQ(kv::kv_beam_apply_rifi(), 1);
    EXPECT_DOUBLE_EQ(kv::gdatap.x(3), 5.0 + c.dz) << c.from << " -> " << c.to << " at " << c.y;
    EXPECT_DOUBLE_EQ(kv::gdatap.x(1), 0.7);
    EXPECT_DOUBLE_EQ(kv::gdatap.x(2), c.y);
  }
  kv::workspace_slots.beam_ws = nullptr;
  EXPECT_EQ(kv::kv_beam_apply_rifi(), 0);
}

TEST(BeamSamplingDeath, ShapesWithoutASamplerAndUnknownModes) {
  struct bad_case {
    int8_t shape;
    int status;
    const char* text;
  };
  const bad_case cases[] = {
      {kv::shape_ellipse, 78, "ELLIPTIC not implemented"},
      {kv::shape_lorenzian, 78, "LORENZIAN not implemented"},
      {9, 69, "Invalid beam shape '9'"},
  };
  for (const bad_case& c : cases) {
    beam_run b("JPART0 2\nTMAX0 100\n");
    b.wb().beam_spot0->shape = c.shape;
    kv::particle_state s;
    kv::beam_spot spot;
    EXPECT_EXIT(kv::_beam_sample_primary(b.wb(), s, spot), testing::ExitedWithCode(c.status),
                c.text);
  }
  beam_run b("JPART0 2\nTMAX0 100\n");
  b.wb().beam_mode = 5;
  kv::particle_state s;
  kv::beam_spot spot;
  EXPECT_EXIT(kv::_beam_sample_primary(b.wb(), s, spot), testing::ExitedWithCode(69),
              "Invalid beam mode");
}

}  // namespace
