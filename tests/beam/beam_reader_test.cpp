// The beam reader in process: spot, modes, export blocks, seeding and the side-file records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/particles.hpp"
#include "run/random.hpp"
#include "run/workspace.hpp"
#include "support/test_support.hpp"
#include "transport/beam/beam_model.hpp"
#include "transport/beam/beam_setup.hpp"
#include "transport/generator_parameters.hpp"

namespace {

using files = std::vector<std::pair<std::string, std::string>>;

// Reads beam.dat (and side files) from a fresh directory into a fresh workspace.
struct beam_run {
  // Declared before ws, so the directory exists before the constructor body writes into it and is
  // destroyed after the destructor body has freed the beam workspace.
  kvtest::temp_dir dir{"kv-beam-unit"};
  kv::kv_workspace ws{};
  // The side files are written before the set-up runs, because beam.dat names them. The seed
  // offset is set between the workspace's init and the set-up, which takes it into account when it
  // seeds the generator.
  explicit beam_run(const std::string& beam, const files& side = {}, int seed_offset = -1) {
    dir.write("beam.dat", beam);
    for (const auto& [name, text] : side) dir.write(name, text);
    kv::kv_beam_workspace_init(ws);
    kv::kv_beam_set_seed_offset(*ws.beam, seed_offset);
    const std::string wdir = dir.path().string() + "/";
    kv::kv_beam_setup((dir / "beam.dat").c_str(), wdir.c_str(), *ws.beam);
  }
  ~beam_run() { kv::kv_beam_workspace_free(ws.beam); }
  // The reference points into the workspace of this run, so it must not outlive the beam_run.
  kv::beam_workspace& wb() { return *ws.beam; }
  kv::beam_spot& spot() { return *ws.beam->beam_spot0; }
};

// JPART0 and TMAX0 are the two keys without a default; a file of them alone keeps the rest.
TEST(BeamReader, MinimalFileKeepsTheDefaults) {
  beam_run b("JPART0 2\nTMAX0 100\n");
  EXPECT_EQ(b.wb().nstat, 10000);
  EXPECT_EQ(b.wb().nsave, 5000);
  EXPECT_EQ(b.wb().rndseed, 89736501);
  EXPECT_EQ(b.spot().particle->jpart, 2);
  EXPECT_EQ(b.spot().position[0], 0.0);
  EXPECT_EQ(b.spot().theta, 0.0);
  // The set-up also exports to blocks shared by the whole process. A second beam_run in the same
  // test overwrites them, so exported values are checked before the next one is built.
  EXPECT_EQ(kv::primary_counts.nstat, 10000);
  EXPECT_EQ(kv::primary_counts.nsave, 5000);
  EXPECT_EQ(kv::beam_parameters.deltae, 0.03f);
  EXPECT_EQ(kv::beam_parameters.stragg, 2);
  EXPECT_EQ(kv::beam_parameters.bmod_zone, -1);
  EXPECT_EQ(kv::beam_parameters.target_dose, -1.0f);
  EXPECT_EQ(kv::beam_parameters.beam_word13, 1);
  // This comes from the fixture's default seed_offset, not from a key of beam.dat.
  EXPECT_EQ(kv::beam_parameters.ioffset, -1);
}

TEST(BeamReader, SwitchesOddValuesAndNumberForms) {
  // Keys are given in lower and upper case. The three NSTAT lines set nsave in turn: the middle
  // one gives 10, and the last, with no second number, puts it at 0 rather than leaving 10 or the
  // default 5000.
  beam_run b(
      "apcorr 0\nEMTRANS 0\nBMODMC 0\nRNDSEED 0x10\nmakeln 1\nNEUTRFAST 0\nNSTAT 100\n"
      "DELTAE 0.1\nJPART0 24\nTMAX0 50 2\nNSTAT 100 10\nNSTAT 100\n");
  EXPECT_EQ(b.wb().apcorr, 1);     // the key alone switches it on
  EXPECT_EQ(b.wb().emtrans, '0');  // the code of the character
  EXPECT_EQ(b.wb().modulator->mc, '0');
  EXPECT_EQ(b.wb().rndseed, 16);  // base from the prefix, as "%i" reads
  EXPECT_EQ(b.wb().nstat, 100);
  EXPECT_EQ(b.wb().nsave, 0);  // the last NSTAT line with one number
  EXPECT_FLOAT_EQ(b.wb().deltae, 0.1f);
  EXPECT_EQ(kv::beam_parameters.apcorr, 1);
  // The character code is exported unchanged: '0' is 48, so the argument 0 arrives here as a
  // nonzero word, unlike neutrfast below, which is read as a number.
  EXPECT_EQ(kv::beam_parameters.emtrans, 48);
  EXPECT_EQ(kv::beam_parameters.bmodmc, 48);
  EXPECT_EQ(kv::beam_parameters.makeln, 1);
  EXPECT_EQ(kv::beam_parameters.neutrfast, 0);
  // An alpha: energies per nucleon become totals, momentum from the total.
  const double m = b.spot().particle->amass;
  // Four nucleons: 50 * 4 = 200 for the energy and 2 * 4 = 8 for its spread.
  EXPECT_DOUBLE_EQ(b.spot().t, 200.0);
  EXPECT_DOUBLE_EQ(b.spot().dt, 8.0);
  EXPECT_DOUBLE_EQ(b.spot().p, std::sqrt((200.0 + m) * (200.0 + m) - m * m));
  EXPECT_EQ(kv::projectile_az.aproj, 0.0f);  // only kind 25 exports A and Z
}

TEST(BeamReader, HeavyIonMomentumAndDirection) {
  // The mass number is cut to 12 before the energy is scaled: 80 * 12 = 960, where 12.9 would give
  // 1032.
  beam_run b("JPART0 25\nHIPROJ 12.9 6\nTMAX0 80\nBEAMDIR 90 0\n");
  EXPECT_DOUBLE_EQ(b.spot().t, 960.0);
  EXPECT_EQ(b.spot().particle->a, 12);  // truncated
  EXPECT_EQ(kv::projectile_az.aproj, 12.0f);
  EXPECT_EQ(kv::projectile_az.zproj, 6.0f);
  // The third column of the rotation is the beam direction, here +x.
  EXPECT_NEAR(b.spot().transform[2], 1.0, 1e-15);
  // The entries 2, 6 and 10 are one column of rows four long. The tolerance is needed because the
  // cosine of 90 degrees does not come out as exactly 0 in floating point.
  EXPECT_NEAR(b.spot().transform[6], 0.0, 1e-15);
  EXPECT_NEAR(b.spot().transform[10], 0.0, 1e-15);

  // A negative TMAX0 value is a momentum, and each of the two numbers has its own flag. The
  // kinetic energy then follows from the momentum as sqrt(p * p + m * m) - m.
  beam_run q("JPART0 2\nTMAX0 -500 -5\n");
  const double m = q.spot().particle->amass;
  EXPECT_EQ(q.spot().t_is_momentum, 1);
  EXPECT_EQ(q.spot().dt_is_momentum, 1);
  EXPECT_DOUBLE_EQ(q.spot().p, 500.0);
  EXPECT_DOUBLE_EQ(q.spot().dp, 5.0);
  EXPECT_DOUBLE_EQ(q.spot().t, std::sqrt(500.0 * 500.0 + m * m) - m);
}

TEST(BeamReader, SpotShapesBySigmaSigns) {
  const struct {
    const char* line;
    int shape;
    // The expected sizes 0.3f and 0.4f are floats widened to double, since the reader's values
    // carry float precision; a plain 0.3 would differ by about 1e-8 and fail EXPECT_DOUBLE_EQ.
    double sx, sy;
  } rows[] = {
      {"BEAMSIGMA -1 -2", kv::shape_square, 1, 2},
      {"BEAMSIGMA -1 2", kv::shape_pencil, 0, 0},
      {"BEAMSIGMA 0 -0.5", kv::shape_circular, 0.5, 0},
      {"BEAMSIGMA 0.3 0.4", kv::shape_gaussian, 0.3f, 0.4f},
      {"BEAMSIGMA 0.3 0", kv::shape_gaussian, 0.3f, 0},
      {"BEAMSIGMA 0 0", kv::shape_pencil, 0, 0},
      {"BEAMSIGMA", kv::shape_pencil, 0, 0},
      {"BEAMDIV 7000 0", kv::shape_isotropic, 0, 0},
  };
  for (const auto& r : rows) {
    beam_run b(std::string("JPART0 2\nTMAX0 100\n") + r.line + "\n");
    EXPECT_EQ(b.spot().shape, r.shape) << r.line;
    EXPECT_DOUBLE_EQ(b.spot().size[0], r.sx) << r.line;
    EXPECT_DOUBLE_EQ(b.spot().size[1], r.sy) << r.line;
  }
}

TEST(BeamReader, TcutBoundsAreTheAbsoluteValues) {
  beam_run b("JPART0 2\nTMAX0 100 5\nTCUT0 -90 110\n");
  EXPECT_EQ(b.spot().tcut[0], 90.0);
  EXPECT_EQ(b.spot().tcut[1], 110.0);
}

TEST(BeamReader, SadNeedsASpotList) {
  // With a single number sad[1] takes that number too. The distance is stored although sad_on
  // stays 0 without a spot list.
  beam_run b("JPART0 2\nTMAX0 100\nBEAMSAD 200\n");
  EXPECT_EQ(b.spot().sad_on, 0);
  EXPECT_EQ(b.spot().sad[1], 200.0);
  beam_run s("JPART0 2\nTMAX0 100\nBEAMSAD 200 300\nUSECBEAM s.dat\n",
             {{"s.dat", "0.1 0 0 1 1\n"}});
  EXPECT_EQ(s.spot().sad_on, 1);
  EXPECT_EQ(s.spot().sad[1], 300.0);
}

TEST(BeamReader, SeedIsRndseedPlusTheOffset) {
  // Offset -1 means no offset: it gives 1000, the same as offset 0, and not 999.
  const struct { int offset, seed; } rows[] = {{5, 1005}, {0, 1000}, {-1, 1000}};
  for (const auto& r : rows) {
    beam_run b("JPART0 2\nTMAX0 100\nRNDSEED 1000\n", {}, r.offset);
    // Drawn before init_ran reseeds the one shared generator. A braced list is evaluated left to
    // right, so the three values are in drawing order.
    float drawn[3] = {kv::grn(), kv::grn(), kv::grn()};
    kv::init_ran(r.seed);
    for (float d : drawn) EXPECT_EQ(d, kv::grn()) << r.offset;
    EXPECT_EQ(kv::beam_parameters.ioffset, r.offset);
  }
}

TEST(BeamReader, SpotListScalesEnergiesOnceAndChoosesByWeight) {
  beam_run b("JPART0 25\nHIPROJ 12 6\nTMAX0 290 0.5\nUSECBEAM s.dat\n",
             {{
                 "s.dat",
                 "0.200 1 2 0.5 1\n"            // five numbers: one FWHM
                 "0.250 -1 0 0.4 0.6 3\n"       // six numbers: the beam's spread
                 "0.300 0.002 0 1 0.2 0.2 4\n"  // seven numbers: its own spread
             }});
  const kv::sobp& s = *b.wb().spots;
  ASSERT_EQ(s.n, 3);
  EXPECT_EQ(s.layers, 3);
  // The lowest energy stays per nucleon, 0.200 read as 200, while the spots hold totals: 200 * 12
  // = 2400.
  EXPECT_DOUBLE_EQ(s.tmin, 200.0);
  // The weights are the last number of each row: 1 + 3 + 4 = 8.
  EXPECT_DOUBLE_EQ(s.total, 8.0);
  EXPECT_EQ(kv::beam_parameters.dose_particles, 8);
  EXPECT_FLOAT_EQ(s.spots[0]->e, 2400.0f);
  EXPECT_FLOAT_EQ(s.spots[0]->de, 6.0f);  // 0.5 MeV per nucleon times 12, once
  EXPECT_FLOAT_EQ(s.spots[1]->de, 6.0f);
  // The row's own spread 0.002 is in the unit of its energy: 2 MeV per nucleon times 12 is 24.
  EXPECT_FLOAT_EQ(s.spots[2]->de, 24.0f);
  EXPECT_FLOAT_EQ(s.spots[0]->fwhmy, 0.5f);

  // The cumulative weights divided by 8 are 0.125, 0.5 and 1. Each bound belongs to the spot it
  // closes, so 0.125 still picks spot 0 and 0.126 picks spot 1.
  const struct {
    double u;
    int spot;
  } picks[] = {{0.0, 0}, {0.125, 0}, {0.126, 1}, {0.5, 1}, {0.51, 2}, {1.0, 2}};
  for (const auto& pk : picks) {
    kv::beam_spot out;
    kv::kv_beam_get_sobp_spot(b.wb(), out, pk.u);
    const kv::sobp_spot& sp = *s.spots[pk.spot];
    EXPECT_DOUBLE_EQ(out.position[0], sp.x) << pk.u;
    // The factor is 1 / (2 * sqrt(2 * ln 2)), which turns a full width at half maximum into a
    // sigma.
    EXPECT_DOUBLE_EQ(out.size[0], sp.fwhmx * 0.42466090014400953) << pk.u;
    EXPECT_DOUBLE_EQ(out.t, sp.e) << pk.u;
    EXPECT_EQ(out.shape, kv::shape_gaussian);
    EXPECT_EQ(out.particle, b.spot().particle);
  }
}

TEST(BeamReader, ModulatorGridsAndThickness) {
  // One-dimensional profile; the first coordinate -1.0 is a grid point like any other.
  beam_run b("JPART0 2\nTMAX0 100\nUSEBMOD 7 m.dat\n",
             {{"m.dat", "-1\n-1.0 0.0\n-0.5 0.2\n0.0 0.0\n"}});
  const kv::rifi& r = *b.wb().modulator;
  EXPECT_EQ(r.dim, 1);
  // Three points from four lines: the first line of the file is a header and not a grid point.
  EXPECT_EQ(r.ny, 3);
  EXPECT_EQ(r.nx, 1);
  // No geometry is set up here, so the reader accepts any zone number such as 7;
  // check_modulator_zone compares it with the geometry later, in set_up_physics.
  EXPECT_EQ(r.zone, 7);
  EXPECT_DOUBLE_EQ(r.ya[0], -1.0);
  EXPECT_DOUBLE_EQ(r.max, 0.2);
  EXPECT_EQ(kv::beam_parameters.bmod_zone, 7);

  beam_run part("JPART0 2\nTMAX0 100\nUSEBMOD 1 m.dat\n",
                {{"m.dat", "0\n0 0.0\n0.5 0.2\n1.0 0.0\n"}});
  const kv::rifi& q = *part.wb().modulator;
  EXPECT_DOUBLE_EQ(q.py, 1.0);
  // The profile repeats with period 1, so 1.3 and -0.7 both fold to 0.3. The thickness is that of
  // the first grid point at or above the folded value, without interpolation: 0.3 takes 0.2 from
  // 0.5, and 0.8 takes 0.0 from 1.0. The x of 5.0 has no effect on a one-dimensional profile.
  const struct {
    double y, t;
  } at[] = {{0.3, 0.2}, {1.3, 0.2}, {-0.7, 0.2}, {0.0, 0.0}, {0.8, 0.0}};
  for (const auto& a : at) EXPECT_DOUBLE_EQ(kv::_rifi_thickness(q, 5.0, a.y), a.t) << a.y;

  // Two-dimensional grid, y running fastest.
  beam_run two("JPART0 2\nTMAX0 100\nBMODTRANS 1\nUSEBMOD 2 m.dat\n",
               {{"m.dat", "0 0\n0 0 0.1\n0 1 0.2\n1 0 0.3\n1 1 0.4\n2 0 0.5\n2 1 0.6\n"}});
  const kv::rifi& t = *two.wb().modulator;
  EXPECT_EQ(t.nx, 3);
  EXPECT_EQ(t.ny, 2);
  EXPECT_EQ(t.trans, '1');
  EXPECT_DOUBLE_EQ(t.px, 2.0);
  // The index is ix * ny + iy, here 2 * 2 + 1 = 5, the last row of the file.
  EXPECT_DOUBLE_EQ(t.dza[2 * t.ny + 1], 0.6);
  // Both coordinates go up to the next grid point, x to 1 and y to 1, which gives 0.4; the nearest
  // point would be (1, 0) with 0.3.
  EXPECT_DOUBLE_EQ(kv::_rifi_thickness(t, 0.6, 0.4), 0.4);
}

TEST(BeamReader, ParameterOverridesApplyAfterTheDefaults) {
  beam_run b("JPART0 2\nTMAX0 100\nUSEPARLEV a.dat\nUSEPARLEV b.dat\n",
             {{"a.dat", "5 9.0\n"}, {"b.dat", "3 0.5\n3 0.75\n23 0.9\n"}});
  EXPECT_EQ(kv::level_parameters.parlev(3), 0.75f);   // the last of two wins
  // The 9.0 of a.dat is gone and the default is back.
  EXPECT_EQ(kv::level_parameters.parlev(5), 0.007f);  // a later file replaces the list
  EXPECT_EQ(kv::level_parameters.parlev(23), 0.9f);
  // Overrides change only the working values; the table of defaults keeps its own.
  EXPECT_EQ(kv::level_defaults.dflt(3), 0.2f);
}

}  // namespace
