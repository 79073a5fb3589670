// The hadron-nucleon path: a hadron on hydrogen-1 reacts through one string-model collision with
// a proton at rest; the decayed products are written into spt.
#include <cmath>
#include <cstdint>

#include "hadron/collision_entry.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/event_products.hpp"
#include "reaction/hadron_table.hpp"
#include "reaction/reaction_messages.hpp"
#include "reaction/reaction_stages.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/particle_kinds.hpp"
#include "run/secondary_particle_table.hpp"

namespace kv {

namespace {

constexpr int elastic_type = 4;  // "ELASTIC SCATTERING DIAGRAM"
// Limits the repeated sweeps of orxcnh over the product list; particles still unstable after the
// last sweep are passed on as they are.
constexpr int max_decay_passes = 10;
constexpr double target_momentum = 1e-12;  // GeV/c, the proton "at rest"

// The integers stand in the order in which set_codes takes them. They separate kinds of equal
// charge and mass: the two neutral kaons differ only in strangeness, +1 for JPART 10 and -1 for
// 11.
struct projectile_kind {
  int32_t charge, strangeness, baryon;
  double mass;  // GeV
};

// By JPART 1..11; the pi0 (5) never comes here.
constexpr projectile_kind projectile_kinds[11] = {{0, 0, 1, nucleon_mass_rounded_gev_widened},
                                                  {1, 0, 1, nucleon_mass_rounded_gev_widened},
                                                  {-1, 0, 0, pion_mass_rounded_gev_widened},
                                                  {1, 0, 0, pion_mass_rounded_gev_widened},
                                                  {0, 0, 0, 0.0},
                                                  {0, 0, -1, nucleon_mass_rounded_gev_widened},
                                                  {-1, 0, -1, nucleon_mass_rounded_gev_widened},
                                                  {-1, -1, 0, kaon_mass_rounded_gev_widened},
                                                  {1, 1, 0, kaon_mass_rounded_gev_widened},
                                                  {0, 1, 0, kaon_mass_rounded_gev_widened},
                                                  {0, -1, 0, kaon_mass_rounded_gev_widened}};

// Words 2 and 5 are zeroed explicitly, so the record holds nothing left over from an earlier use.
void set_codes(code_record& c, int32_t charge, int32_t strangeness, int32_t baryon) {
  c(1) = charge;
  c(2) = 0;
  c(3) = strangeness;
  c(4) = baryon;
  c(5) = 0;
}

// Words 4 and 5, the transverse momentum, stay 0 from the fill: the collision is set up along z,
// and to_laboratory turns the products to the real direction later.
void set_particle(particle_record& r, double pz, double t, double m) {
  r.fill(0.0);
  r(6) = pz;
  r(8) = t;
  r(9) = m;
}

// The identity code of a particle record and its codes, through the hadron table.
int32_t identity_code(const particle_record& r, const code_record& c) {
  int32_t index = 0, code = 0;
  panun(r.data(), c.data(), index);
  hadron_name name{};
  panuid_by_index(code, index, name);
  return code;
}

// Copies one product with its identity, origin, decay and plider words. These lie in parallel
// arrays, so a field left out here would stay with the particle formerly in that slot.
void move_product(int32_t from, int32_t to) {
  auto& pl = pptcl_block;
  for (int w = 1; w <= 9; ++w) pl.pptcl(w, to) = pl.pptcl(w, from);
  pl.ident(to) = pl.ident(from);
  pl.iorig(to) = pl.iorig(from);
  pl.idcay(to) = pl.idcay(from);
  plider_block.plider(to) = plider_block.plider(from);
}

}  // namespace

// First of three steps sharing global state: this one sets the switches and both records, orxh1
// collides them, and orxcnh reads the product list and the same switches. They must run in this
// order for each interaction.
void cnorxh(particle_record& kp, code_record& ip, particle_record& kt, code_record& it) {
  auto& s = qgsm_settings;
  for (int k = 1; k <= n_reaction_types; ++k) s.reaction_on(k) = k == elastic_type ? 0 : 1;
  qgsm_run_mode.run_mode = 1;
  // Zero lets the decay loop of orxcnh run; any other value skips it, and the products are filed
  // undecayed.
  s.nodcay = 0;
  s.cm_output = 0;
  s.notre = 1;
  s.chains_mode = 1;
  s.e_switch = static_cast<double>(4.4f);
  cascade_nuclei.qgsm_switch = 0;
  interaction_scalars.iseamode = 0;
  interaction_scalars.idifmode = 0;
  fragmentation_switch.formation_rule = 0;
  // The collision model takes the elastic channel from this word, which a previous cascade may
  // have left at 0; below the pion threshold only elastic scattering is open, so it must be 1.
  cascade_pair_tables.elastic_switch = 1;

  const auto& in = secondary_particle_table;
  const int32_t jpart = in.in_jpart;
  // Checked before the table is indexed. The pi0 lies inside the range but has only a placeholder
  // row of mass 0, so it is refused separately.
  if (jpart < kind_neutron || jpart > kind_anti_k_zero || jpart == kind_pi_zero)
    generator_stop(recio::format(
        "('CNORXH DIAGNOSTIC: INVALID JPART= ',I2,'  IXINIT=',I12,    '  NUMTRE=',I4)", jpart,
        history_counters.ixinit, history_counters.numtre));
  const projectile_kind& k = projectile_kinds[jpart - 1];
  const double t = static_cast<double>(gev_per_mev_single * in.in_t);
  // Momentum from kinetic energy, p = sqrt(t (t + 2 m)). For a 1000 MeV proton, t = 1 and m = 0.94
  // GeV give sqrt(2.88), about 1.70 GeV/c.
  set_particle(kp, std::sqrt((2.0 * k.mass + t) * t), t, k.mass);
  set_codes(ip, k.charge, k.strangeness, k.baryon);
  set_particle(kt, target_momentum, 0.0, nucleon_mass_rounded_gev_widened);
  set_codes(it, 1, 0, 1);
}

// Needs the records filled by cnorxh. The cross sections come first because the collision call
// takes them as arguments.
void orxh1(particle_record& kp, code_record& ip, particle_record& kt, code_record& it) {
  auto& t = secondary_particle_table;
  for (int32_t j = 1; j <= t.nspt2; ++j)
    for (int32_t i = 1; i <= t.nspt1; ++i) t.spt(i, j) = 0.0f;
  for (int32_t j = 1; j <= t.nsnu2; ++j)
    for (int32_t i = 1; i <= t.nsnu1; ++i) t.snu(i, j) = 0.0f;
  const int32_t ik1 = identity_code(kp, ip), ik2 = identity_code(kt, it);
  const int32_t no_option = 0;
  double sig[4] = {0, 0, 0, 0};
  // The kind is also the index into sig, so sig[2] stays 0 and is not used. Mind the order in
  // collhh below, which takes elements 1, 3 and 0.
  for (int32_t kind : {0, 1, 3})
    crosec(kind, ik1, ik2, kp(4), kp(5), kp(6), kp(9), kt(4), kt(5), kt(6), kt(9), sig[kind],
           no_option);
  interaction_scalars.sighn0 = sig[0];
  interaction_scalars.sighn1 = sig[1];
  collhh(ik1, kp(9), kp(4), kp(5), kp(6), ik2, kt(9), kt(4), kt(5), kt(6), sig[1], sig[3], sig[0]);
}

// Decays the products in place, then files those the transport knows. iret2 = 1 makes genorx
// report the event for another run. If no product has a transport kind, kspt stays 1 and iret2
// stays 0.
void orxcnh(int32_t& kspt, int32_t& iret2) {
  auto& pl = pptcl_block;
  iret2 = 0;
  kspt = 1;
  if (pl.nptcl < 1) {
    iret2 = 1;
    return;
  }
  for (int pass = 1; pass <= max_decay_passes; ++pass) {
    int decays = 0;
    // The length is fixed at the start of a pass, so entries added by decays beyond it wait for
    // the next pass, where they may decay in turn.
    const int32_t n0 = pl.nptcl;
    for (int32_t i = 1; i <= n0 && i <= pl.nptcl && qgsm_settings.nodcay == 0; ++i) {
      int32_t flag = 0;
      decay(i, flag);
      if (flag < 0) continue;
      // The last entry overwrites the decayed parent, which keeps the list free of gaps. If a
      // decay of entry 1 leaves the list 5 long, entry 5 moves to slot 1 and the length becomes 4.
      // The moved entry is looked at again only in the next pass, since i moves on.
      move_product(pl.nptcl, i);
      --pl.nptcl;
      ++decays;
    }
    // A pass without a decay means the list is stable, and further passes would change nothing.
    if (decays == 0) break;
    if (pl.nptcl <= 0) {
      iret2 = 1;
      return;
    }
  }
  // The flags are shifted by one against the reaction types: type k sets flag k + 1. They are only
  // raised here, not cleared.
  for (int k = 1; k <= n_reaction_types; ++k)
    if (qgsm_settings.reaction_on(k) != 0) interaction_scalars.rtype_flags(k + 1) = 1;

  auto& t = secondary_particle_table;
  auto& spt = t.spt;
  int32_t n = 0;
  for (int32_t i = 1; i <= pl.nptcl; ++i) {
    // Total energy less mass, in GeV, turned into MeV for spt word 4 and the statistics of idpjpr.
    const float tk = static_cast<float>(mev_per_gev * (pl.pptcl(4, i) - pl.pptcl(5, i)));
    int32_t jpart = kind_none;
    idpjpr(pl.ident(i), jpart, tk);
    if (jpart == kind_none) continue;
    // Tested only once the product is known to need a column, so dropped kinds cannot cause an
    // overflow when spt is exactly full.
    if (n == t.nspt2) {
      // No column is left for this product: the event is discarded, as other overflows of spt.
      iret2 = 1;
      generator_log(recio::format(
          "(' ORXCNH DIAGNOSTIC: OVERFILLING OF SPT',                       'NPTCL=',I4,"
          "'  IXINIT=',I12,'  NUMTRE=',I6)",
          pl.nptcl, history_counters.ixinit, history_counters.numtre));
      break;
    }
    ++n;
    float px = static_cast<float>(pl.pptcl(1, i)), py = static_cast<float>(pl.pptcl(2, i)),
          pz = static_cast<float>(pl.pptcl(3, i));
    float p = 0, ct = 0, sf = 0, cf = 0;
    decars(px, py, pz, p, ct, sf, cf);
    spt(1, n) = ct;
    spt(2, n) = sf;
    spt(3, n) = cf;
    spt(4, n) = tk;
    // Charge code and mass go in for now; convert_kinds replaces them with JPART and 1.0 after
    // to_laboratory has turned the directions.
    spt_kind(jpart, spt(5, n), spt(6, n));
  }
  // Next free column, counted from the products filed and not from nptcl, which includes the
  // dropped ones.
  kspt = n + 1;
}

}  // namespace kv
