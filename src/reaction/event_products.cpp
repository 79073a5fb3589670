// Conversions between the generator's particle stores and the event tables.
#include "reaction/event_products.hpp"

#include <cmath>
#include <string>

#include "deexcitation/reaction_blocks.hpp"
#include "reaction/reaction_messages.hpp"
#include "reaction/reaction_stages.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/particle_kinds.hpp"
#include "run/secondary_particle_table.hpp"

namespace kv {

namespace {

// JPART of each row of the hadron table (0: not handed to the transport). The transport has no
// hyperons: Sigma and Lambda leave as nucleons; eta, omega and phi as pi0; resonances, Xi,
// Omega and the K short and long are dropped.
constexpr int32_t jpart_of_row[hadron_kinds] = {
    4, 3, 9,  8,  10, 11, 5,  5,  5,  4,  3, 9, 8, 10, 11, 5, 5, 5,  // mesons
    7, 6, 7,  6,  6,  0,  0,  6,  0,  0,  0, 0, 0, 0,  0,  0, 0, 0,  // antibaryons
    2, 1, 2,  1,  1,  0,  0,  1,  0,  0,  0, 0, 0, 0,  0,  0, 0, 0,  // baryons
    0, 0, 12, 13, 14, 16, 15, 17, 19, 18, 20};  // K short/long, photon, leptons

// The pair is a lookup key: spt_kind writes it into spt words 5 and 6, and typart later turns it
// back into a JPART. The two have to agree, so a changed row needs the matching branch in typart
// changed too. Neutron and antineutron share mass 940 and are told apart by codes 0 and 6, the two
// neutral kaons by 0 and 11.
struct kind_row {
  float code;  // charge code: the charge, or a code that tells apart equal charge and mass
  float mass;  // MeV
};

// Rows by JPART 1..24. The photon and the leptons carry their JPART in both words, so that a
// lepton neither ends the list (word 6 = 0) nor falls into a hadron's mass window.
constexpr kind_row kind_rows[24] = {
    {0, 940}, {1, 940}, {-1, 140}, {1, 140}, {0, 140},  {6, 940},  {-1, 940}, {-1, 495},
    {1, 495}, {0, 495}, {11, 495}, {12, 12}, {13, 13},  {14, 14},  {15, 15},  {16, 16},
    {17, 17}, {18, 18}, {19, 19},  {20, 20}, {1, 1880}, {1, 2820}, {2, 2820}, {2, 3760}};

// Bounds of the codes for which typart wants the mass word to equal the code itself.
constexpr int32_t first_lepton = kind_electron, last_lepton = kind_anti_nu_mu;

// The result is a 1-based row, as the farray statistics expect; a caller indexing a plain array
// must subtract 1. Should a code occur twice, the first row wins.
int32_t row_of_code(int32_t code) {
  for (int32_t i = 1; i <= hadron_kinds; ++i)
    if (identp[i - 1] == code) return i;
  return 0;
}

// Writes column j of spt: the direction of (px, py, pz), the kinetic energy, words 5 and 6.
void write_column(int32_t j, double px, double py, double pz, float t_mev, float w5, float w6) {
  // The momentum is narrowed to single precision for decars. Its length p is dropped afterwards,
  // because a column keeps the size of the motion only as the kinetic energy in word 4.
  float x = static_cast<float>(px), y = static_cast<float>(py), z = static_cast<float>(pz);
  float p = 0, ct = 0, sf = 0, cf = 0;
  decars(x, y, z, p, ct, sf, cf);
  auto& spt = secondary_particle_table.spt;
  spt(1, j) = ct;
  spt(2, j) = sf;
  spt(3, j) = cf;
  spt(4, j) = t_mev;
  spt(5, j) = w5;
  spt(6, j) = w6;
}

}  // namespace

void spt_kind(const int32_t& jpart, float& code, float& mass) {
  // The range is tested before the table is indexed. A mass of 0 in word 6 marks the end of the
  // spt list for to_laboratory and convert_kinds, so a kind without a row must not be given a
  // column.
  if (jpart < kind_neutron || jpart > kind_alpha) {
    code = 0.0f;
    mass = 0.0f;
    return;
  }
  code = kind_rows[jpart - 1].code;
  mass = kind_rows[jpart - 1].mass;
}

void idpjpr(const int32_t& idp, int32_t& jpart, const float& t_mev) {
  // Set before the early returns, so that a zero code and a code absent from the table both come
  // back as kind_none.
  jpart = kind_none;
  if (idp == 0) {
    generator_log(" IDPJPR DIAGNOSTIC: Input IDP=0");
    return;
  }
  const int32_t row = row_of_code(idp);
  if (row == 0) return;
  jpart = jpart_of_row[row - 1];
  // Counted also when the row maps to JPART 0, so the statistics include hadrons that the callers
  // then drop.
  idpjpr_tables.tsum(row) += t_mev;
  idpjpr_tables.ncount(row) += 1;
  idpjpr_tables.jplast(row) = jpart;
}

void orxcon(const int32_t& mv, int32_t& kspt) {
  const auto& pme = memorx.pme;
  const auto& ime = memorx.ime;
  // Starts as if each of the mv particles took a column and loses one for each particle dropped.
  // With mv = 5 and one dropped, columns 1 to 4 are filled and kspt ends at 5, which is n + 1.
  kspt = mv + 1;
  int32_t n = 0;
  for (int32_t e = 1; e <= mv; ++e) {
    const float t_mev = static_cast<float>(mev_per_gev * pme(8, e));
    int32_t jpart = kind_none;
    // An identity code of 0 marks a cluster of nucleons rather than a hadron; its kind then
    // follows from the mass number in ime word 4 and the charge in word 1.
    const int32_t idp = idpme_block.idpme(e);
    if (idp != 0) {
      idpjpr(idp, jpart, t_mev);
    } else {
      const int32_t a = ime(4, e), z = ime(1, e);
      if (a == 2 && z == 1)
        jpart = kind_deuteron;
      else if (a == 3 && z == 1)
        jpart = kind_triton;
      else if (a == 3 && z == 2)
        jpart = kind_helium3;
      else if (a == 4 && z == 2)
        jpart = kind_alpha;
      else
        generator_log(
            recio::format("(' ORXCON-COALES PROBLEMS, NUMTRE=',I8)", history_counters.numtre));
    }
    if (jpart == kind_none) {
      --kspt;
      continue;
    }
    // Columns are numbered apart from the entries so that dropped particles leave no gap: a column
    // with word 6 at 0 would hide those behind it from the later loops.
    ++n;
    float code = 0, mass = 0;
    spt_kind(jpart, code, mass);
    write_column(n, pme(4, e), pme(5, e), pme(6, e), t_mev, code, mass);
  }
  auto& is = interaction_scalars;
  // Sums over events, in MeV. In genorx this runs after the binding and recoil corrections but
  // before the residue stages, so it books the excitation with which the residues enter them.
  is.usum += mev_per_gev_single * static_cast<float>(is.ucas(1) + is.ucas(2));
  float recoil = 0.0f;
  for (int k = 1; k <= 2; ++k) {
    // The rounded nucleon mass is used for the recoil as sqrt(p2 + m * m) - m. For 12 nucleons of
    // 0.94 GeV and 0.3 GeV/c, m is 11.28 GeV and the recoil about 0.004 GeV, or 4 MeV.
    const float m = nucleon_mass_rounded_gev_single * static_cast<float>(is.acas(k));
    float p2 = 0.0f;
    for (int i = 1; i <= 3; ++i) {
      const float pa = static_cast<float>(is.pcas(i, k));
      p2 += pa * pa;
    }
    recoil += std::sqrt(p2 + m * m) - m;
  }
  is.trsum += mev_per_gev_single * recoil;
}

void prespt(const int32_t& kfirst, const int32_t& klast, int32_t& kspt, int32_t& iret,
            const float& px, const float& py, const float& pz) {
  if (debug_switches.genprint == 2) prespt_listing(kfirst, klast, px, py, pz);
  const auto& pme = memorx.pme;
  const auto& ime = memorx.ime;
  const int32_t nspt2 = secondary_particle_table.nspt2;
  // klast is exclusive. With kfirst = 6, klast = 8 and kspt = 5, entries 6 and 7 go to columns 5
  // and 6 and kspt becomes 7; equal bounds copy nothing.
  const int32_t count = klast - kfirst;
  int32_t kend = kspt + count;
  // The test is on the next free column, not the last one filled. On overflow iret is raised and
  // kend is held at nspt2 - 1; iret is not cleared otherwise, so an earlier failure survives this
  // call.
  if (kend >= nspt2 - 1) {
    iret = 1;
    generator_log(
        recio::format("(' PRESPT DIAGNOSTIC: OVERFILLING OF SPT',                       "
                      "'KFINIS=',I4,'  IXINIT=',I12,'  NUMTRE=',I6)",
                      kend, history_counters.ixinit, history_counters.numtre));
    kend = nspt2 - 1;
  }
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t e = kfirst + i - 1, j = kspt + i - 1;
    // kend does not limit the loop, so this check keeps the writes inside spt after an overflow.
    if (j > nspt2) break;
    // Word 6 gets the particle's own mass in MeV here, not the rounded one of kind_rows; the mass
    // windows of typart accept both.
    write_column(j, pme(4, e), pme(5, e), pme(6, e), static_cast<float>(mev_per_gev * pme(8, e)),
                 static_cast<float>(ime(1, e)), static_cast<float>(mev_per_gev * pme(9, e)));
  }
  kspt = kend;
}

void typart(const int32_t& icharg, const float& rmass, int32_t& jpart) {
  jpart = kind_none;
  // The comparison is strict: a centre of 940 and a width of 10 accept masses above 930 and below
  // 950, so 938.3 counts as a nucleon.
  const auto near = [&](float centre, float width) { return std::fabs(rmass - centre) < width; };
  // Exact equality is possible because both words were written from the same small integer, as in
  // the pair (13, 13). Testing this first keeps leptons out of the mass windows below.
  if (icharg >= first_lepton && icharg <= last_lepton && rmass == static_cast<float>(icharg)) {
    jpart = icharg;
  } else if (near(140, 10)) {
    // Within a window the charge code decides, and a code that does not fit leaves kind_none,
    // which ends in the stop below.
    jpart = icharg == -1  ? kind_pi_minus
            : icharg == 0 ? kind_pi_zero
            : icharg == 1 ? kind_pi_plus
                          : kind_none;
  } else if (near(495, 10)) {
    jpart = icharg == -1   ? kind_k_minus
            : icharg == 0  ? kind_k_zero
            : icharg == 1  ? kind_k_plus
            : icharg == 11 ? kind_anti_k_zero
                           : kind_none;
  } else if (near(940, 10)) {
    jpart = icharg == -1  ? kind_antiproton
            : icharg == 0 ? kind_neutron
            : icharg == 1 ? kind_proton
            : icharg == 6 ? kind_antineutron
                          : kind_none;
  } else if (near(1880, 10)) {
    jpart = icharg == 1 ? kind_deuteron : kind_none;
  } else if (near(2820, 10)) {
    jpart = icharg == 1 ? kind_triton : icharg == 2 ? kind_helium3 : kind_none;
  } else if (near(3760, 10)) {
    jpart = icharg == 2 ? kind_alpha : kind_none;
  } else if (near(12, 1)) {
    // The photon's mass word is its code 12, so a narrow window is enough here; the charge code
    // must match as well.
    jpart = icharg == kind_photon ? kind_photon : kind_none;
  }
  if (jpart != kind_none) return;
  generator_stop(recio::format(
      "(' TYPART DIAGNOSTIC: INVALID PARTICLE, ICHARG=',I3,             '  RMASS=',F7.1/20X,"
      "'IXINIT=',I12,'  NUMTRE=',I6,'   STOP')",
      icharg, rmass, history_counters.ixinit, history_counters.numtre));
}

}  // namespace kv
