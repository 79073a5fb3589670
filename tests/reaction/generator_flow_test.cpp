#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deexcitation/reaction_blocks.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade_blocks.hpp"
#include "reaction/generator_entry.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "support/test_support.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"

namespace kv {
double kv_isotope_mass_mev(unsigned z, unsigned a);  // the particle database's isotope masses
}  // namespace kv

namespace {

struct vec {
  double x, y, z;
};

// Cascade products of the synthetic cascade, in the generator's frame (z along the projectile).
int32_t cascade_particles_wanted = 0;  // 0: the four products below; otherwise that many protons
double cascade_target_pz = 0.0;        // GeV/c, the target residue's momentum the cascade reports
double cascade_target_u = 0.02;        // GeV, the target residue's excitation the cascade reports
double cascade_projectile_a = 4.0, cascade_projectile_z = 2.0;  // the projectile's residue
vec cascade_projectile_p = {0, 0, 0};  // GeV/c, its momentum as the cascade reports it

void put(int32_t e, int32_t code, int32_t q, int32_t b, vec p, double mass) {
  auto& pme = kv::memorx.pme;
  pme(4, e) = p.x;
  pme(5, e) = p.y;
  pme(6, e) = p.z;
  pme(9, e) = mass;
  pme(8, e) = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z + mass * mass) - mass;
  kv::memorx.ime(1, e) = q;
  kv::memorx.ime(4, e) = b;
  kv::idpme_block.idpme(e) = code;
}

void synthetic_cascade(int32_t& ntrans, const double&, const double&, int32_t& mv, int32_t& ircas,
                       int32_t& iret) {
  ntrans = 3;
  ircas = 0;
  iret = 0;
  if (cascade_particles_wanted > 0) {
    mv = cascade_particles_wanted;
    for (int32_t e = 1; e <= mv; ++e) put(e, 1120, 1, 1, {0, 0, 0.5}, 0.94);
  } else {
    put(1, 1120, 1, 1, {0, 0, 0.6}, 0.94);     // proton along z
    put(2, 12, -1, 0, {0.2, 0, 0}, 0.000511);  // electron along x
    kv::memorx.ime(2, 2) = 12;
    put(3, 20, 0, 0, {0, 0, 0.3}, 0.4977);  // K short: not handed to the transport
    put(4, 120, 1, 0, {0, 0.25, 0}, 0.14);  // pi+ along y
    mv = 4;
  }
  auto& is = kv::interaction_scalars;
  for (int k = 1; k <= 2; ++k) {
    is.acas(k) = k == 1 ? cascade_projectile_a : 26.0;
    is.zcas(k) = k == 1 ? cascade_projectile_z : 13.0;
    is.ucas(k) = k == 2 ? cascade_target_u : 0.02;
    for (int i = 1; i <= 3; ++i) is.pcas(i, k) = 0.0;
    if (k == 2) is.pcas(3, k) = cascade_target_pz;
    if (k == 1) {
      is.pcas(1, k) = cascade_projectile_p.x;
      is.pcas(2, k) = cascade_projectile_p.y;
      is.pcas(3, k) = cascade_projectile_p.z;
    }
    is.exn(k) = 3;
    is.exh(k) = 1;
    is.expz(k) = 1;
  }
}

int preco_calls = 0;
bool emit_ejectile = true;

// One neutron ejectile against the projectile's direction for the target residue.
void synthetic_preco(float& u, float& a, float& z, float&, float&, float&, const float&,
                     const float&, const float&, int32_t& knext, const int32_t&, const float&,
                     const float&, const float&, int32_t& kstart) {
  kstart = knext;
  if (emit_ejectile && preco_calls++ == 0) {
    put(knext, 0, 0, 1, {0, 0, -0.1}, 0.94);
    ++knext;
    a -= 1.0f;
  }
  kv::interaction_scalars.res_uaz(1) = 1000.0f * u;
  kv::interaction_scalars.res_uaz(2) = a;
  kv::interaction_scalars.res_uaz(3) = z;
}

int deex_calls = 0;

// The target residue breaks up completely (snu column 2 empty, an alpha along y in spt); the
// projectile residue leaves two nuclei, one along z and one along x.
void synthetic_deex(const float&, const float&, const float&, const float&, const float&,
                    const float&, int32_t& kstart, int32_t& nstart, int32_t&) {
  auto& t = kv::secondary_particle_table;
  if (deex_calls++ == 0) {
    t.snu(4, nstart) = 6.0f;
    t.spt(1, kstart) = 0.0f;
    t.spt(2, kstart) = 1.0f;
    t.spt(3, kstart) = 0.0f;
    t.spt(4, kstart) = 50.0f;
    t.spt(5, kstart) = 2.0f;
    t.spt(6, kstart) = 3760.0f;
    ++kstart;
    return;
  }
  const float rows[2][7] = {{3, 1, 1.5f, 3, 0, 0, 300}, {2, 1, 0, 3, 100, 0, 0}};
  for (const auto& r : rows) {
    for (int i = 0; i < 7; ++i) t.snu(i + 1, nstart) = r[i];
    ++nstart;
  }
}

void set_up_reaction(int32_t jpart) {
  kv::inlevr();
  kv::initis();
  kv::initam();
  auto& t = kv::secondary_particle_table;
  t.nspt1 = 6;
  t.nspt2 = 400;
  t.nsnu1 = 10;
  t.nsnu2 = 51;
  // Beam along the laboratory x axis: cos theta 0, sin phi 0, cos phi 1.
  t.in_dir(1) = 0.0f;
  t.in_dir(2) = 0.0f;
  t.in_dir(3) = 1.0f;
  t.in_t = 500.0f;
  t.in_jpart = jpart;
  t.in_nuclid = 13;  // aluminium 27
  kv::projectile_az.aproj = 4.0f;
  kv::projectile_az.zproj = 2.0f;
  kv::interaction_scalars.inverse_flag = 0;
  kv::qgsm_event_flags.event_abort = 0;
  kv::generator_stages.cascade = synthetic_cascade;
  kv::generator_stages.preequilibrium = synthetic_preco;
  kv::generator_stages.deexcitation = synthetic_deex;
  preco_calls = deex_calls = 0;
  emit_ejectile = true;
  cascade_particles_wanted = 0;
  cascade_target_pz = 0.0;
  cascade_target_u = 0.02;
  cascade_projectile_a = 4.0;
  cascade_projectile_z = 2.0;
  cascade_projectile_p = {0, 0, 0};
}

void restore_stages() { kv::generator_stages = kv::generator_stages_block{}; }

vec lab_direction(int32_t j) {
  const auto& spt = kv::secondary_particle_table.spt;
  const double ct = spt(1, j), st = std::sqrt(1.0 - ct * ct);
  return {st * spt(3, j), st * spt(2, j), ct};
}

void expect_vec(vec got, vec want, double tol, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST(Genorx, NucleusPathEndsInTheLaboratoryFrameWithTransportKinds) {
  set_up_reaction(24);  // an alpha projectile: both residues are treated
  const int32_t ntrans_before = kv::interaction_scalars.ntrans_sum;
  int32_t iret = -1;
  kv::genorx(iret);
  restore_stages();
  EXPECT_EQ(iret, 0);
  EXPECT_EQ(kv::interaction_scalars.ntrans_sum, ntrans_before + 3);

  // The K short is dropped and the later products move up; the electron does not end the list.
  const auto& spt = kv::secondary_particle_table.spt;
  const float kinds[] = {2, 13, 4, 1, 24};
  for (int j = 1; j <= 5; ++j) {
    EXPECT_EQ(spt(5, j), kinds[j - 1]) << j;
    EXPECT_EQ(spt(6, j), 1.0f) << j;
  }
  EXPECT_EQ(spt(5, 6), 0.0f);

  // The generator's z axis is the beam, +x in the laboratory. Its x and y axes (the electron and
  // the pi+) must come out as a right-handed orthonormal frame with it: a proper rotation.
  const vec ez = lab_direction(1), ex = lab_direction(2), ey = lab_direction(3);
  expect_vec(ez, {1, 0, 0}, 1e-6, "proton");
  const auto dot = [](vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  EXPECT_NEAR(dot(ex, ex), 1.0, 1e-6);
  EXPECT_NEAR(dot(ey, ey), 1.0, 1e-6);
  EXPECT_NEAR(dot(ex, ey), 0.0, 1e-6);
  EXPECT_NEAR(dot(ex, ez), 0.0, 1e-6);
  EXPECT_NEAR(dot(ey, ez), 0.0, 1e-6);
  const vec cross{ex.y * ey.z - ex.z * ey.y, ex.z * ey.x - ex.x * ey.z, ex.x * ey.y - ex.y * ey.x};
  expect_vec(cross, ez, 1e-6, "x cross y");
  expect_vec(lab_direction(4), {-ez.x, -ez.y, -ez.z}, 1e-6, "ejectile against the beam");
  expect_vec(lab_direction(5), ey, 1e-6, "alpha of the break-up");
  // Kinetic energies are frame-independent: the pi+ keeps sqrt(p^2 + m^2) - m.
  EXPECT_NEAR(spt(4, 3), 1000.0 * (std::sqrt(0.25 * 0.25 + 0.14 * 0.14) - 0.14), 1e-3);

  const auto& snu = kv::secondary_particle_table.snu;
  EXPECT_EQ(snu(1, 1), 27.0f);
  EXPECT_EQ(snu(2, 1), 13.0f);
  EXPECT_EQ(snu(4, 1), 2.0f);
  EXPECT_EQ(snu(1, 2), 0.0f);  // the target residue broke up completely
  EXPECT_EQ(snu(4, 2), 6.0f);
  EXPECT_EQ(snu(5, 2), 0.0f);
  // The projectile's nuclei behind the empty column are turned as well, with |p| kept.
  const vec p3{snu(5, 3), snu(6, 3), snu(7, 3)}, p4{snu(5, 4), snu(6, 4), snu(7, 4)};
  expect_vec(p3, {300 * ez.x, 300 * ez.y, 300 * ez.z}, 1e-3, "nucleus along z");
  expect_vec(p4, {100 * ex.x, 100 * ex.y, 100 * ex.z}, 1e-3, "nucleus along x");
  EXPECT_EQ(snu(4, 5), 0.0f);
}

// Momentum (GeV/c) and excitation (GeV) of the residue the pre-equilibrium stage was last given.
vec residue_momentum{0, 0, 0};
struct four {
  double px, py, pz, e;
};
four handed{0, 0, 0, 0};         // GeV/c and GeV
double target_excitation = 0.0;  // GeV, the target residue's as handed on
double residue_excitation = 0.0;
void recording_preco(float& u, float& a, float& z, float& px, float& py, float& pz,
                     const float& alev, const float& a8, const float& r0, int32_t& knext,
                     const int32_t& n, const float& p, const float& h, const float& pzc,
                     int32_t& kstart) {
  residue_momentum = {px, py, pz};
  residue_excitation = u;
  if (preco_calls == 0) {
    // The four products' and the two residues' momentum and energy (cascade masses) as the
    // generator hands the target's residue on.
    const auto& is = kv::interaction_scalars;
    handed = {0, 0, 0, 0};
    target_excitation = u;
    for (int32_t e = 1; e <= 4; ++e) {
      const auto& pme = kv::memorx.pme;
      handed.px += pme(4, e);
      handed.py += pme(5, e);
      handed.pz += pme(6, e);
      handed.e += pme(8, e) + pme(9, e);
    }
    for (int k = 1; k <= 2; ++k) {
      const double m = 0.94 * is.acas(k);
      handed.px += is.pcas(1, k);
      handed.py += is.pcas(2, k);
      handed.pz += is.pcas(3, k);
      handed.e += std::sqrt(is.pcas(1, k) * is.pcas(1, k) + is.pcas(2, k) * is.pcas(2, k) +
                            is.pcas(3, k) * is.pcas(3, k) + m * m);
    }
  }
  synthetic_preco(u, a, z, px, py, pz, alev, a8, r0, knext, n, p, h, pzc, kstart);
}

// Runs the set-up reaction with the pre-equilibrium stage recorded; it must succeed.
void run_recorded() {
  kv::generator_stages.preequilibrium = recording_preco;
  int32_t iret = -1;
  kv::genorx(iret);
  restore_stages();
  EXPECT_EQ(iret, 0);
}

// A hadron projectile leaves one residue, which recoils with what the cascade's products leave
// of the projectile's momentum (here the cascade reports none); with two nuclei the residues
// keep the momenta the cascade gave them.
TEST(Genorx, TargetResidueTakesTheMomentumTheProductsLeave) {
  const struct {
    int32_t jpart;
    vec want;
  } cases[] = {{2, {-0.2, -0.25, std::sqrt(0.5 * (0.5 + 2.0 * 0.94)) - 0.9}}, {24, {0, 0, 0}}};
  for (const auto& c : cases) {
    set_up_reaction(c.jpart);
    kv::generator_stages.preequilibrium = recording_preco;
    residue_momentum = {9, 9, 9};
    int32_t iret = -1;
    kv::genorx(iret);
    restore_stages();
    EXPECT_EQ(iret, 0);
    // A proton leaves only the target's residue; of the alpha's two the projectile's is the
    // last recorded, and both keep the cascade's zero momentum.
    expect_vec(residue_momentum, c.want, 1e-6, "residue of JPART " + std::to_string(c.jpart));
  }
}

// The cascade leaves 27Al as 26Al (one neutron out) with 20 MeV, having charged eps = 7 MeV for
// the neutron; the neutron's separation energy from the isotope masses is charged in full, so
// 20 - (S_n - 7) MeV reaches the pre-equilibrium stage (within the de-excitation's mass formula).
// Behind a proton the residue recoils with the momentum the products leave, and that recoil's
// kinetic energy is paid from the excitation once: the cascade already paid the recoil of the
// momentum it reported (here 0 or 0.3 GeV/c along z), which is given back. The alpha
// projectile's residue lost no nucleon and keeps its 20 MeV.
TEST(Genorx, ResidueExcitationPaysTheSeparationEnergyBeyondEpsAndItsRecoilOnce) {
  const double s_n = kv::kv_isotope_mass_mev(13, 26) + kv::kv_isotope_mass_mev(0, 1) -
                     kv::kv_isotope_mass_mev(13, 27);
  ASSERT_GT(s_n, 12.0);
  // Recoil kinetic energy (MeV) of the 26Al residue with the cascade's mass 0.94 A GeV.
  const auto recoil = [](double px, double py, double pz) {
    const double m = 0.94 * 26.0;
    return 1000.0 * (std::sqrt(px * px + py * py + pz * pz + m * m) - m);
  };
  // What the four products leave of the 500 MeV proton's momentum.
  const double t_new = recoil(-0.2, -0.25, std::sqrt(0.5 * (0.5 + 2.0 * 0.94)) - 0.9);
  const struct {
    int32_t jpart;
    double cascade_pz, want_mev, tol_mev;
  } cases[] = {{2, 0.0, 20.0 - (s_n - 7.0) - t_new, 0.5},
               {2, 0.3, 20.0 - (s_n - 7.0) - (t_new - recoil(0, 0, 0.3)), 0.5},
               {24, 0.0, 20.0, 1e-4}};
  for (const auto& c : cases) {
    set_up_reaction(c.jpart);
    cascade_target_pz = c.cascade_pz;
    run_recorded();
    EXPECT_NEAR(1000.0 * residue_excitation, c.want_mev, c.tol_mev)
        << c.jpart << " with the cascade's residue momentum " << c.cascade_pz;
  }
}

// The alpha on 27Al: the target's residue 26Al lost a neutron and holds 1 MeV, less than the
// S_n - 7 MeV its binding asks beyond eps. The rest comes out of the products' and residues'
// motion in their centre-of-mass frame: the event keeps its momentum and loses exactly that energy.
TEST(Genorx, BindingTheExcitationCannotPayComesFromTheMotionWithTheMomentumKept) {
  const double s_n = kv::kv_isotope_mass_mev(13, 26) + kv::kv_isotope_mass_mev(0, 1) -
                     kv::kv_isotope_mass_mev(13, 27);
  set_up_reaction(24);
  cascade_target_u = 0.001;
  kv::generator_stages.preequilibrium = recording_preco;
  int32_t iret = -1;
  kv::genorx(iret);
  restore_stages();
  EXPECT_EQ(iret, 0);
  // What the synthetic cascade hands on: its four products; both residues at rest.
  const double p[4][3] = {{0, 0, 0.6}, {0.2, 0, 0}, {0, 0, 0.3}, {0, 0.25, 0}};
  const double m[4] = {0.94, 0.000511, 0.4977, 0.14};
  four before{0, 0, 0, 0.94 * (4.0 + 26.0)};
  for (int e = 0; e < 4; ++e) {
    before.px += p[e][0];
    before.py += p[e][1];
    before.pz += p[e][2];
    before.e += std::sqrt(p[e][0] * p[e][0] + p[e][1] * p[e][1] + p[e][2] * p[e][2] + m[e] * m[e]);
  }
  EXPECT_NEAR(handed.px, before.px, 1e-9);
  EXPECT_NEAR(handed.py, before.py, 1e-9);
  EXPECT_NEAR(handed.pz, before.pz, 1e-9);
  EXPECT_NEAR(1000.0 * (before.e - handed.e), s_n - 7.0 - 1.0, 1e-3);
  EXPECT_NEAR(target_excitation, 0.0, 1e-9);
}

// The cascade moves the projectile's residue with its rounded mass 0.94 A GeV; it is handed on
// with the kinetic energy that momentum has with that mass and its direction, the momentum
// following from the nucleus's own (bare) mass. Kept momentum would give the lighter real
// nucleus more kinetic energy, (1 - 1/gamma) (0.94 A GeV - M): about 2 MeV for a 3He spectator
// at 200 MeV/u, 5 MeV for a triton at 800 MeV/u.
TEST(Genorx, ProjectileResidueKeepsTheCascadesKineticEnergyWithItsOwnMass) {
  const double electron_mev = 0.51099895;  // MeV (CODATA 2018)
  const struct {
    double a, z;
    vec p;  // GeV/c, the cascade's residue momentum
  } cases[] = {
      // A spectator 3He of a 200 MeV/u alpha: beta gamma of 200 MeV a 0.94 GeV nucleon.
      {3, 2, {0, 0, 3 * std::sqrt(0.2 * (0.2 + 2 * 0.94))}},
      {3, 2, {0.15, -0.1, 2.0}},  // off the beam's axis
      {3, 1, {0.05, 0.0, 3 * std::sqrt(0.8 * (0.8 + 2 * 0.94))}},
  };
  for (const auto& c : cases) {
    set_up_reaction(24);
    cascade_projectile_a = c.a;
    cascade_projectile_z = c.z;
    cascade_projectile_p = c.p;
    run_recorded();
    const std::string what = "A " + std::to_string(c.a) + " Z " + std::to_string(c.z);
    const double mg = 0.94 * c.a, p0 = std::sqrt(c.p.x * c.p.x + c.p.y * c.p.y + c.p.z * c.p.z);
    const double m =
        0.001 * (kv::kv_isotope_mass_mev(unsigned(c.z), unsigned(c.a)) - c.z * electron_mev);
    const vec h = residue_momentum;  // the projectile's residue is the last handed on
    const double p1 = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    EXPECT_NEAR(1000.0 * (std::sqrt(p1 * p1 + m * m) - m),
                1000.0 * (std::sqrt(p0 * p0 + mg * mg) - mg), 2e-3)
        << what;
    expect_vec({h.x / p1, h.y / p1, h.z / p1}, {c.p.x / p0, c.p.y / p0, c.p.z / p0}, 1e-6, what);
  }
}

TEST(Genorx, OverfullCascadeFailsButIsStillConverted) {
  kvtest::temp_dir dir;
  const std::string log = (dir / "t.log").string();
  kv::kv_setup_logger(log.c_str(), 1);
  set_up_reaction(2);
  cascade_particles_wanted = 420;
  emit_ejectile = false;
  kv::history_counters.ixinit = 4711;
  kv::history_counters.numtre = 12;
  int32_t iret = -1;
  kv::genorx(iret);
  restore_stages();
  kv::kv_close_logger();
  EXPECT_EQ(iret, 1);
  EXPECT_NE(dir.read("t.log").find(" GENORX DIAGNOSTIC: OVERFILLING OF SPTMV= 420  IXINIT="
                                   "        4711  NUMTRE=    12"),
            std::string::npos)
      << dir.read("t.log");
  // 399 cascade protons in columns 1..399. The overflow leaves the next free column at 399 (the
  // event is discarded anyway), so the break-up's alpha takes column 399; all are converted.
  const auto& spt = kv::secondary_particle_table.spt;
  for (int32_t j = 1; j <= 398; ++j) ASSERT_EQ(spt(5, j), 2.0f) << j;
  EXPECT_EQ(spt(5, 399), 24.0f);
  EXPECT_EQ(spt(5, 400), 0.0f);
  for (int32_t j = 1; j <= 399; ++j) ASSERT_EQ(spt(6, j), 1.0f) << j;
}

TEST(Genorx, ClearingAnEventLeavesTheWholeCascadeMemoryZero) {
  // The clear zeroes only the columns the last reaction reached: after reactions of every size,
  // large ones before small ones, no word of the memory may be left over for the next one.
  struct c {
    int32_t jpart;
    float t_mev;
    int32_t nuclid;
  };
  const c cases[] = {{2, 1000.0f, 13}, {24, 500.0f, 13}, {2, 150.0f, 8},
                     {1, 60.0f, 6},    {2, 2000.0f, 29}, {2, 80.0f, 8}};
  kv::init_ran(4242);
  const auto& m = kv::memorx;
  const auto& id = kv::idpme_block;
  for (const auto& k : cases) {
    set_up_reaction(k.jpart);
    restore_stages();
    auto& t = kv::secondary_particle_table;
    t.in_t = k.t_mev;
    t.in_nuclid = k.nuclid;
    for (int rep = 0; rep < 3; ++rep) {
      int32_t iret = -1;
      kv::genorx(iret);
      EXPECT_GT(m.pme.used(), 0) << k.jpart << " at " << k.t_mev;
      kv::clear_event();
      long dirty = 0;
      for (long e = 1; e <= kv::memorx_capacity; ++e) {
        bool any = id.idpme(e) != 0;
        for (long w = 1; w <= 9; ++w) any |= m.pme(w, e) != 0.0;
        for (long w = 1; w <= 5; ++w) any |= m.ime(w, e) != 0;
        dirty += any;
      }
      EXPECT_EQ(dirty, 0) << k.jpart << " at " << k.t_mev << " MeV on Z " << k.nuclid;
    }
  }
}

TEST(Initam, SetsTheStringModelAndGenorxItsPerInteractionWords) {
  kv::qgsm_settings.cm_output = 0;
  kv::qgsm_settings.nodcay = 1;
  kv::qgsm_settings.notre = 1;
  kv::cascade_work.slot_order = 0;
  kv::cascade_pair_tables.elastic_switch = 1;
  kv::cascade_pair_tables.iform = 1;
  kv::interaction_scalars.iseamode = 1;
  kv::interaction_scalars.idifmode = 1;
  kv::qgsm_run_mode.run_mode = 1;
  kv::qgsm_print_switch.print_switch = 1;
  kv::initam();
  const auto& s = kv::qgsm_settings;
  EXPECT_EQ(s.e_switch, 4.400000095367432);
  EXPECT_EQ(s.inunit, 18);
  EXPECT_EQ(s.spare_units(1), 17);
  EXPECT_EQ(s.spare_units(2), 5);
  EXPECT_EQ(s.prunit, 6);
  EXPECT_EQ(s.nodcay, 0);
  EXPECT_EQ(s.notre, 0);
  EXPECT_EQ(s.cm_output, 1);
  EXPECT_EQ(kv::qgsm_print_switch.print_switch, 0);
  EXPECT_EQ(kv::qgsm_run_mode.run_mode, 0);
  EXPECT_EQ(kv::qgsm_event_flags.mode_switch, 1);
  EXPECT_EQ(kv::cascade_pair_tables.elastic_switch, 0);
  EXPECT_EQ(kv::cascade_pair_tables.iform, 0);
  EXPECT_EQ(kv::cascade_nuclei.qgsm_switch, 0);
  EXPECT_EQ(kv::cascade_work.slot_order, 1);
  EXPECT_EQ(kv::interaction_scalars.iseamode + kv::interaction_scalars.idifmode, 0);
  EXPECT_EQ(kv::fragmentation_switch.formation_rule, 0);

  set_up_reaction(2);
  kv::qgsm_settings.cm_output = 0;
  int32_t iret = -1;
  kv::genorx(iret);
  restore_stages();
  EXPECT_EQ(kv::qgsm_settings.prunit, 16);
  EXPECT_EQ(kv::qgsm_settings.cm_output, 1);
}

TEST(Genorx, FailedCascadeReturnsAtOnceAndCasevpDoesNothing) {
  set_up_reaction(2);
  // A cascade that never excites the target: genorx returns at once, leaving the tables cleared.
  kv::generator_stages.cascade = [](int32_t& ntrans, const double&, const double&, int32_t& mv,
                                    int32_t& ircas, int32_t& iret) {
    ntrans = 10000;
    mv = 0;
    ircas = 0;
    iret = 1;
  };
  kv::secondary_particle_table.spt(5, 1) = 3.0f;
  int32_t iret = 0;
  kv::genorx(iret);
  restore_stages();
  EXPECT_EQ(iret, 1);
  EXPECT_EQ(kv::secondary_particle_table.spt(5, 1), 0.0f);
  EXPECT_EQ(kv::secondary_particle_table.snu(1, 1), 0.0f);
  kv::secondary_particle_table.spt(4, 1) = 7.0f;
  iret = -1;
  kv::casevp(iret);
  EXPECT_EQ(iret, 0);
  EXPECT_EQ(kv::secondary_particle_table.spt(4, 1), 7.0f);
}

}  // namespace
