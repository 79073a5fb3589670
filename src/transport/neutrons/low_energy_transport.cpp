/*
 * Follows the low-energy neutrons stored during a history, with their secondaries, until each is
 * absorbed, leaves the geometry or falls to the cutoff. neutlo loads a source into the shared
 * neutron words, and loent alternates flights by rangln with collisions by collide, taking
 * secondaries from a stack. The steps hand on results through low_energy_neutron, so their order
 * is fixed: group before flight, prepln before typeln, and prepin or prepfi before tneut. histln
 * books the events in the run tallies.
 */
#include "transport/neutrons/low_energy_transport.hpp"

#include <cmath>

#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "media/media_tables.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/directions.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/random.hpp"
#include "transport/low_energy_neutrons.hpp"
#include "transport/particle_tree.hpp"
#include "transport/reaction_services.hpp"
#include "transport/scoring_services.hpp"
#include "transport/track_state.hpp"

namespace kv {

namespace {

// cm, the path offered in a zone of matter without a boundary ahead.
constexpr double unbounded_zone_length = 1.0e10;
constexpr float thermal_top_mev = 2.15e-7f;  // below it elastic scattering keeps the energy
constexpr float q_b10_excited = 2.31f;       // MeV, 10B(n,alpha)7Li* branch
constexpr float q_b10_ground = 2.792f;       // MeV, 10B(n,alpha)7Li branch

auto& ln = low_energy_neutron;
// Words as used here: 1 to 3 position, 4 to 6 direction as polar cosine and sine and cosine of the
// azimuth, 7 energy in MeV, 8 weight, 9 zone, 10 start time, 11 current time. The stack remln
// holds the same words.
auto& nt = ln.neut;

// Words of the source neutron that loent started from, for its diagnostic.
farray<float, ln_neutron_words> source_words;
// MeV, energy the last inelastic or elastic collision took from the neutron.
float energy_change = 0.0f;

// Zone tallies are kept for zones 1..ln_zones; a neutron outside every zone has none.
bool zone_tallied(int32_t zone) {
  // Checked before any zone tally is written, since the number is used directly as an index.
  if (zone > ln_zones) {
    kv_err(recio::format("(' HISTLN DIAGNOSTIC: LNZON TOO MACH, LNZON=',I4,                  "
                         "', IXINIT=',I12,', NUMTRE=',I6)",
                         zone, history_counters.ixinit, history_counters.numtre),
           ex::software);
  }
  return zone >= 1;
}

// Files the neutron under its present energy: weight 0.5 at 2 MeV adds 0.5 to word 1 and 1.0 to
// word 2 of group 4.
void add_spectrum(fixed_array<double, ln_group, dim<1, 2>>& s) {
  const int32_t g = ngroup(nt(7));
  s(g, 1) += nt(8);
  s(g, 2) += double(nt(8)) * nt(7);
}

// Uses the position and zone that rangln left at the collision, so it is valid only after a flight
// that ended in one.
void score_point(double deposit) {
  kv_score_point_f(nt(1), nt(2), nt(3), deposit, kind_neutron, ln.lnzon);
}

// The flight is tracked in double precision in gdatap; the neutron words get the end point only
// through this copy.
void copy_position() {
  for (int a = 1; a <= 3; ++a) nt(a) = static_cast<float>(gdatap.x(a));
}

// Puts a secondary of energy e on the stack: at the collision point, isotropic, with the
// parent's weight, zone and current time.
void push_secondary(float e) {
  // There is no capacity test here: the caller must have checked that all its secondaries fit.
  ++ln.nstack;
  const int32_t k = ln.nstack;
  auto& r = ln.remln;
  for (int w = 1; w <= 3; ++w) r(w, k) = nt(w);
  // A cosine uniform between -1 and 1 with a random azimuth gives an isotropic direction.
  r(4, k) = 2.0f * grn() - 1.0f;
  float sf, cf;
  unifi(sf, cf);
  r(5, k) = sf;
  r(6, k) = cf;
  r(7, k) = e;
  r(8, k) = nt(8);
  // Start time and current time are both the parent's time at the collision.
  r(9, k) = nt(9);
  r(10, k) = nt(11);
  r(11, k) = nt(11);
}

void overfilling(const char* count_name, int32_t count) {
  kv_log(
      recio::format("(' LOENT DIAGNOSTIC: NEUTRON MEMORY OVERFILLING, ',              A,'=',"
                    "I2,', IXINIT=',I12,', NUMTRE=',I6)",
                    count_name, count, history_counters.ixinit, history_counters.numtre));
}

// The collision at the end of a flight; true when the neutron has ended, status 2 when the
// stack cannot take its secondaries.
bool collide(int32_t& status) {
  const auto& c = neutron_constants;
  // typeln needs the nucleus that prepln picks.
  prepln();
  typeln();
  const int32_t g = ln.group, nuc = ln.lnnuc;
  // Kept because elastic scattering overwrites nt(7); histln books the capture energy from
  // e_before.
  const float e = nt(7), w = nt(8);
  ln.e_before = e;
  switch (ln.lntype) {
    case 3: {
      const float s_in = c.sgln(g, 4, nuc);
      // The excess of SUMMA over S-IN is read as the chance of a second neutron: S-IN 1.0 b and
      // SUMMA 1.2 b give two neutrons in 20 percent of the collisions. S-IN is positive here,
      // since typeln could not have chosen this type otherwise.
      const float extra = g <= ln_last_transfer ? c.suv(13, g, nuc) - s_in : 0.0f;
      ln.nsecn = 1;
      if (extra > 0.0f && extra / s_in >= grn()) ln.nsecn = 2;
      // Room is checked before any secondary is stored, so a full stack never holds part of a
      // collision.
      if (ln.nstack + ln.nsecn > ln_stack_capacity) {
        overfilling("NSECN", ln.nsecn);
        status = 2;
        return true;
      }
      prepin();
      // Energies are drawn independently, so a pair can add up to more than the neutron had; both
      // are then redrawn together until their sum is below E.
      float e1 = tneut(3), e2 = 0.0f;
      if (ln.nsecn == 2) {
        e2 = tneut(3);
        // In the top groups a pair may never fit below E: after the last redraw one neutron
        // is kept with the first energy drawn.
        for (int32_t draws = 1; e1 + e2 >= e && draws < ln_max_pair_draws; ++draws) {
          e1 = tneut(3);
          e2 = tneut(3);
        }
        if (e1 + e2 >= e) {
          // histln files the collision by nsecn, so after this it counts among those with one
          // neutron out.
          ln.nsecn = 1;
          e2 = 0.0f;
          ++low_energy_tallies.capped_redraws;
        }
      }
      push_secondary(e1);
      if (ln.nsecn == 2) push_secondary(e2);
      // Set before histln(6), which reads it. The energy not carried off by the secondaries is
      // deposited here.
      energy_change = e - e1 - e2;
      histln(6);
      score_point(double(w) * energy_change);
      return true;
    }
    case 4: {
      float mu, sf, cf, enew;
      elscln(mu, sf, cf, enew);
      float ct2, sf2, cf2, st2;
      // Turns the scattering angles, given relative to the flight, into a new direction. Results
      // go through locals because the old direction words are inputs of the call.
      subrot(nt(4), nt(5), nt(6), mu, sf, cf, ct2, sf2, cf2, st2);
      nt(4) = ct2;
      nt(5) = sf2;
      nt(6) = cf2;
      energy_change = e - enew;
      nt(7) = enew;
      histln(7);
      score_point(double(w) * energy_change);
      // The same neutron flies on from here with its new energy and direction.
      return false;
    }
    case 2: {
      double deposit = double(w) * e;
      if (nuc == ln_boron10) {
        // Draws the branch first, as its Q value is part of the deposit: a thermal capture to the
        // excited state deposits about 2.31 MeV per unit weight.
        boron10();
        deposit = double(w) * (ln.q_b10 + e);
      }
      histln(5);
      score_point(deposit);
      return true;
    }
    default: {
      const float nu = c.sgln(g, 2, nuc);
      const int32_t whole = fort::int_(nu);
      // Rounds nu at random so that the mean is kept: 2.416 gives two neutrons, and a third with
      // probability 0.416.
      ln.nfisn = whole + (nu - float(whole) >= grn() ? 1 : 0);
      if (ln.nstack + ln.nfisn > ln_stack_capacity) {
        overfilling("NFISN", ln.nfisn);
        status = 2;
        return true;
      }
      // Builds the spectrum for this nu, from which tneut(1) draws each energy below.
      prepfi(nu);
      for (int32_t k = 1; k <= ln.nfisn; ++k) push_secondary(tneut(1));
      histln(4);
      score_point(double(w) * e);
      return true;
    }
  }
}

}  // namespace

// A bound belongs to the group below it: exactly 14.0 MeV gives group 0, and 1.0 MeV gives group
// 5. Energies above 14.5 MeV also fall in group -1.
int32_t ngroup(const float& e) {
  const auto& egr = neutron_constants.egr;
  if (e > egr(2)) return ln_top_group;
  for (int32_t g = 0; g < ln_thermal_group; ++g) {
    if (e > egr(g + 3)) return g;
  }
  return ln_thermal_group;
}

// Follows one source neutron and all its descendants. status is 0 when all have ended, 1 when a
// flight has too many steps, 2 when the stack is full and 3 for an unknown flight result. On a
// nonzero status the neutrons still on the stack are given up.
void loent(int32_t& status) {
  status = 0;
  for (int w = 1; w <= ln_neutron_words; ++w) source_words(w) = nt(w);
  // Booked before the cutoff test, so a source that is already below the cutoff still counts as a
  // source.
  histln(8);
  ln.nstack = 0;
  for (;;) {
    bool ended = true;
    if (nt(7) <= beam_parameters.neutrlcut) {
      histln(1);
    } else {
      // The flight needs the group for its cross section and the collision for its constants.
      // Energy does not change in flight, so it is set once per flight.
      ln.group = ngroup(nt(7));
      int32_t flag;
      rangln(flag);
      if (flag != 0) {
        status = 1;
        return;
      }
      histln(2);
      if (ln.lnstat == 3) {
        histln(3);
      } else if (ln.lnstat != 0) {
        kv_log(
            recio::format("(' LOENT DIAGNOSTIC: UNRECOGNIZED PARTICLE STATUS AFTER',        "
                          "' RANGE.')"));
        kv_log(recio::format("(19X,'LNSTAT=',I3,', IXINIT=',I12,', NUMTRE=',I6)", ln.lnstat,
                             history_counters.ixinit, history_counters.numtre));
        kv_log(recio::format("(' SOURCE NEUTRON:   ',3F7.2,1X,3F7.4,2X,2F8.5)", source_words(1),
                             source_words(2), source_words(3), source_words(4), source_words(5),
                             source_words(6), source_words(7), source_words(8)));
        status = 3;
        return;
      } else {
        ended = collide(status);
        if (status != 0) return;
      }
    }
    // After an elastic collision the loop starts again with the cutoff test and a new group.
    if (!ended) continue;
    if (ln.nstack == 0) return;
    // The last secondary stored is followed first, so a branch is finished before its older
    // siblings, which keeps the stack short.
    for (int w = 1; w <= ln_neutron_words; ++w) {
      nt(w) = ln.remln(w, ln.nstack);
      ln.remln(w, ln.nstack) = 0.0f;
    }
    --ln.nstack;
  }
}

// Flies the neutron to its next collision or out of the geometry. The optical path is drawn once
// and used up zone by zone. lnstat becomes 0 for a collision and 3 for leaving; flag is 1 when the
// step store is full.
void rangln(int32_t& flag) {
  auto& g = gdatap;
  flag = 0;
  ln.nsteps = 0;
  load_track_state(nt);
  int32_t zone = fort::int_(nt(9));
  // A neutron stored outside every zone has left the geometry before its first step.
  if (zone <= 0) {
    ln.lnstat = 3;
    nt(9) = 0.0f;
    return;
  }
  // The distance to collision in mean free paths; the draw must not be zero, as its logarithm
  // would be infinite.
  float tau = -std::log(grn_positive());
  for (;;) {
    double sprim;
    gcurzl(zone, sprim);
    const int32_t medium = g.nmed;
    // Medium 0, or vacuum without a boundary ahead (gcurzl gives 0 in an unbounded zone such as
    // the outside of the world): the neutron has left the geometry.
    if (medium == 0 || (medium == vacuum_medium && sprim <= 0.0)) {
      ln.lnstat = 3;
      nt(9) = static_cast<float>(zone);
      copy_position();
      return;
    }
    // An unbounded zone of matter: the neutron can only collide there.
    if (sprim <= 0.0) sprim = unbounded_zone_length;
    const int32_t istep = ln.nsteps + 1;
    float sigma = 0.0f, s;
    bool boundary;
    if (medium == vacuum_medium) {
      // Vacuum is crossed to its boundary and uses up none of tau.
      s = static_cast<float>(sprim);
      boundary = true;
    } else {
      sigma = simaln(ln.group, 1, medium);
      // A medium without data has no collisions.
      boundary = true;
      if (sigma > 0.0f) {
        // With tau 1.2 and sigma 0.5 per cm the collision lies 2.4 cm ahead. If the boundary is at
        // 1 cm, the step ends there and 0.7 is left for the next zone.
        s = tau / sigma;
        boundary = sprim < double(s);
      }
      if (boundary) {
        s = static_cast<float>(sprim);
        tau = tau - s * sigma;
      }
    }
    double start[3] = {g.x(1), g.x(2), g.x(3)};
    // Scoring takes the point where the step starts, so it comes before the move below.
    kv_score_prepare_f(medium, g.x(1), g.x(2), g.x(3), kind_neutron);
    kv_score_step_f(1.0, 0.0, nt(7), s, s, 0.0, 0.0, s);
    for (int a = 1; a <= 3; ++a) g.x(a) += double(s) * g.cx(a);
    // Flight time from the non-relativistic speed, c times sqrt(2E/M); with c in cm per
    // microsecond the time is in microseconds.
    nt(11) = nt(11) + s / light_speed_cm_per_us_single *
                          std::sqrt(nucleon_mass_rounded_single / (2.0f * nt(7)));
    if (istep > ln_step_capacity) {
      kv_log(
          recio::format("(' RANGLN DIAGNOSTIC: STEPLN OVERFILLING.',                        "
                        "'  ISTEP=',I3,', NUMTRE=',I6,', IXINIT=',I12)",
                        istep, history_counters.numtre, history_counters.ixinit));
      flag = 1;
      return;
    }
    // Counted only once the step is known to fit, so nsteps is the number of rows strggln can
    // print.
    ln.nsteps = istep;
    auto& st = ln.stepln;
    st(1, istep) = nt(7);
    st(2, istep) = sigma;
    st(3, istep) = static_cast<float>(sprim);
    st(4, istep) = s;
    for (int a = 1; a <= 3; ++a) {
      st(4 + a, istep) = static_cast<float>(start[a - 1]);
      st(7 + a, istep) = static_cast<float>(g.x(a));
    }
    ln.itepln(1, istep) = istep;
    ln.itepln(2, istep) = ln.group;
    ln.itepln(3, istep) = medium;
    ln.itepln(4, istep) = zone;
    // The medium and zone kept here are what prepln and the scoring of the collision use.
    if (!boundary) {
      ln.lnstat = 0;
      ln.lnmed = medium;
      ln.lnzon = zone;
      nt(9) = static_cast<float>(zone);
      copy_position();
      return;
    }
    // The neutron enters the next zone with what is left of tau; zone 0 or medium 0 means there is
    // none to enter.
    gnextz(zone);
    if (zone == 0 || g.nmed == 0) {
      ln.lnstat = 3;
      nt(9) = static_cast<float>(zone);
      copy_position();
      return;
    }
  }
}

// Picks the nucleus hit in proportion to its amount times S-TOT, the same products that lnmacr
// sums into the macroscopic total. With weights 3 and 1, a draw of 0.8 gives the target 3.2 and so
// the second element.
void prepln() {
  const auto& mt = medium_tables;
  const auto& c = neutron_constants;
  const int32_t m = ln.lnmed, n = mt.nelemd(2, m), g = ln.group;
  auto weight = [&](int32_t k) {
    const int32_t e = fort::int_(mt.elmix(1, k, m));
    const int32_t nuc = e >= 1 && e <= ln_nuclei ? c.iren(e) : -1;
    return nuc < 1 ? 0.0f : c.sgln(g, 7, nuc) * mt.elmix(2, k, m);
  };
  int32_t chosen = 1;
  // A medium of one element needs no choice and uses no random number.
  if (n > 1) {
    float total = 0.0f;
    for (int32_t k = 1; k <= n; ++k) total += weight(k);
    const float target = grn() * total;
    float cum = 0.0f;
    // The last element stands if rounding leaves the running sum just below the target.
    chosen = n;
    for (int32_t k = 1; k <= n; ++k) {
      const float wk = weight(k);
      cum += wk;
      // Elements without data never take a collision.
      if (wk > 0.0f && cum >= target) {
        chosen = k;
        break;
      }
    }
  }
  ln.lnelem = fort::int_(mt.elmix(1, chosen, m));
  ln.lnnuc = c.iren(ln.lnelem);
}

// Chooses the reaction by its share of the total: 1 fission, 2 capture, 3 inelastic, 4 elastic.
// With 0, 1, 2 and 5 b, a draw of 0.5 gives 4 b, past the first three, so elastic.
void typeln() {
  const auto& c = neutron_constants;
  const int32_t g = ln.group, n = ln.lnnuc;
  const float a = c.sgln(g, 1, n), b = c.sgln(g, 3, n), cc = c.sgln(g, 4, n), d = c.sgln(g, 5, n);
  float u;
  // A draw of zero would pass the first test even when the fission cross section is zero, so it is
  // repeated.
  do {
    u = grn();
  } while (u == 0.0f);
  const float e = u * (a + b + cc + d);
  if (a >= e)
    ln.lntype = 1;
  else if (a + b >= e)
    ln.lntype = 2;
  else if (a + b + cc >= e)
    ln.lntype = 3;
  else
    ln.lntype = 4;
}

// Draws the scattering cosine, then gets the new energy from it by two-body kinematics, so angle
// and energy loss always agree. The azimuth is independent of both.
void elscln(float& mu, float& sinphi, float& cosphi, float& enew) {
  const float e = nt(7);
  const float u = grn();
  // Element index 1 is treated as having the neutron's mass: no backward scattering, and the
  // energy falls with the square of the cosine.
  if (ln.lnelem == 1) {
    mu = std::sqrt(u);
    enew = e * mu * mu;
  } else {
    const float m = neutron_constants.sgln(ln.group, 6, ln.lnnuc);
    const float a = element_table.atwei(ln.lnelem);
    // A mean cosine of zero means isotropic scattering, and the linear law below would divide by
    // it.
    if (m == 0.0f) {
      mu = 2.0f * u - 1.0f;
    } else if (std::fabs(m) < 1.0f / 3.0f) {
      // The linear law (1 + 3 m mu) / 2 inverted.
      const float k = 1.0f / (3.0f * m);
      // Selects the root that lies in -1 to 1 for either sign of m. For m = 0.2 and a draw of 0.5,
      // k is 1.667 and mu about 0.277.
      const float s = m > 0.0f ? 1.0f : -1.0f;
      mu = s * std::sqrt(4.0f * k * u + (k - 1.0f) * (k - 1.0f)) - k;
    } else {
      // For a stronger mean cosine the linear law would turn negative at one end. This power law
      // has mean m: with m = 0.5 the exponent is 1/3, and a draw of 0.125 gives mu = 0.
      mu = 2.0f * std::pow(u, (1.0f - m) / (1.0f + m)) - 1.0f;
    }
    mu = std::fmin(1.0f, std::fmax(-1.0f, mu));
    // Ratio of new to old speed. For a = 12, straight ahead gives 1 and no loss, while straight
    // back gives 11/13, which leaves about 72 percent of the energy.
    const float r = (std::sqrt(std::fmax(0.0f, a * a + mu * mu - 1.0f)) + mu) / (a + 1.0f);
    enew = e * r * r;
  }
  unifi(sinphi, cosphi);
  // Without this, each thermal collision could only lower the energy further; the new direction
  // still applies.
  if (e < thermal_top_mev) enew = e;
}

// Prepares the running sums for tneut(3) from the transfer row of the group and nucleus of this
// collision. Groups above 12 have no such row and are an error.
void prepin() {
  const int32_t g = ln.group;
  if (g > ln_last_transfer) {
    kv_err(recio::format("(' PREPIN DIAGNOSTIC: ILLEAGAL NGRUP=',I3,', IXINIT=',           I12,"
                         "', NUMTRE=',I6)",
                         g, history_counters.ixinit, history_counters.numtre),
           ex::software);
  }
  float cum = 0.0f;
  for (int32_t k = 1; k <= 12; ++k) {
    // Word 13 is left out because it is the total. The sums are not normalized; tneut scales its
    // draw by the last one.
    cum += neutron_constants.suv(k, g, ln.lnnuc);
    ln.inelastic_cdf(k) = cum;
  }
}

// Interpolates the fission spectrum between the two tabulated nu values around nu: 2.5 lies
// between 2.416 and 2.6, so t is about 0.457. Stopping at column 9 keeps j + 1 in the table; a nu
// outside the range is extrapolated from the end pair.
void prepfi(const float& nu) {
  const auto& c = neutron_constants;
  int32_t j = 1;
  while (j < 9 && nu > c.vnu(j + 1)) ++j;
  const float t = (nu - c.vnu(j)) / (c.vnu(j + 1) - c.vnu(j));
  auto share = [&](int32_t row) {
    return c.fission_spectrum(row, j) +
           t * (c.fission_spectrum(row, j + 1) - c.fission_spectrum(row, j));
  };
  float cum = share(1);
  ln.fission_cdf(-1) = cum;
  for (int32_t g = 0; g <= 13; ++g) {
    cum += share(g + 2);
    ln.fission_cdf(g) = cum;
  }
}

// Draws a group from the prepared sums, then an energy spread evenly over that group. Mode 1 needs
// prepfi first and mode 3 prepin; other modes are an error.
float tneut(const int32_t& mode) {
  const auto& egr = neutron_constants.egr;
  int32_t g;
  if (mode == 1) {
    // Scaled by the last sum, so the interpolated fractions need not add up to exactly 1.
    const float target = grn() * ln.fission_cdf(13);
    g = 13;
    for (int32_t k = -1; k <= 13; ++k) {
      if (ln.fission_cdf(k) >= target) {
        g = k;
        break;
      }
    }
  } else if (mode == 3) {
    const float target = grn() * ln.inelastic_cdf(12);
    int32_t found = -1;
    for (int32_t k = 1; k <= 12; ++k) {
      if (ln.inelastic_cdf(k) >= target) {
        found = k - 1;
        break;
      }
    }
    if (found < 0) return 0.0f;
    g = ln.group + found;
    const float lo = egr(g + 3);
    // A neutron that stays in its group cannot gain energy, so its own energy is the upper limit.
    // At 5 MeV, in group 2, staying draws from 4 to 5 MeV and one group down from 2.5 to 4 MeV.
    const float hi = found == 0 ? nt(7) : egr(g + 2);
    return lo + grn() * (hi - lo);
  } else {
    kv_err(recio::format("(' TNEUT DIAGNOSTIC: ILLEGAL IPR=',I3)", mode), ex::software);
  }
  const float lo = egr(g + 3), hi = egr(g + 2);
  return lo + grn() * (hi - lo);
}

// Draws the capture branch and fills the boron-10 tallies of the zone; collide still books the
// same collision as an ordinary capture through histln(5).
void boron10() {
  const auto& c = neutron_constants;
  const int32_t g = ln.group;
  const float u = grn();
  // In the thermal group the excited state has 3596 of 3836.5 b, about 94 percent of the captures.
  ln.q_b10 = u <= c.alpha1(g) / (c.alpha0(g) + c.alpha1(g)) ? q_b10_excited : q_b10_ground;
  if (zone_tallied(ln.lnzon)) {
    low_energy_tallies.capt_b10(ln.lnzon) += nt(8);
    low_energy_tallies.dose_b10(ln.lnzon) += double(ln.q_b10 + nt(7)) * nt(8);
  }
}

// Books one event: 1 cutoff, 2 end of flight (nothing booked), 3 left the geometry, 4 fission, 5
// capture, 6 inelastic, 7 elastic, 8 source. Events 4 to 7 rely on values that collide has set
// just before, such as energy_change and nsecn.
void histln(const int32_t& ev) {
  auto& t = low_energy_tallies;
  const double w = nt(8);
  switch (ev) {
    case 1:
      add_spectrum(t.cutoff_spectrum);
      return;
    case 2:
      return;
    case 3:
      add_spectrum(t.leaving_spectrum);
      return;
    case 8: {
      add_spectrum(t.source_spectrum);
      t.sources += 1.0;
      // Taken from the neutron itself: no flight has been made yet, so lnzon still belongs to an
      // earlier one.
      const int32_t zone = fort::int_(nt(9));
      if (zone_tallied(zone)) {
        t.estim(1, zone) += w;
        t.estim(2, zone) += w * nt(7);
      }
      return;
    }
    default:
      break;
  }
  if (ev < 1 || ev > 8) {
    kv_err(recio::format("(' HISTLN DIAGNOSTIC: ILLEGAL LPOINT=',I3)", ev), ex::software);
  }
  const int32_t zone = ln.lnzon;
  // nsecn decides which pair of words is used below, so any other value is stopped first.
  if (ev == 6 && ln.nsecn != 1 && ln.nsecn != 2) {
    kv_err(recio::format("(' HISTLN DIAGNOSTIC: ILLEGAL NSECN=',I3,', IXINIT=',              "
                         "I12,', NUMTRE=',I6)",
                         ln.nsecn, history_counters.ixinit, history_counters.numtre),
           ex::software);
  }
  if (!zone_tallied(zone)) return;
  switch (ev) {
    case 4:
      t.estim(13, zone) += w;
      break;
    case 5:
      t.estim(5, zone) += w;
      t.estim(6, zone) += w * ln.e_before;
      break;
    case 6: {
      // One neutron out goes to words 7 and 8, two to words 9 and 10.
      const int32_t k = ln.nsecn == 1 ? 7 : 9;
      t.estim(k, zone) += w;
      t.estim(k + 1, zone) += w * energy_change;
      break;
    }
    // Only event 7, elastic scattering, can get here.
    default:
      t.estim(11, zone) += w;
      t.estim(12, zone) += w * energy_change;
      break;
  }
}

// Logs the steps of the latest flight only, because rangln starts its step count again each time.
// The coordinates are the end points of the steps, from words 8 to 10.
void strggln() {
  kv_log("");
  kv_log(recio::format("(20X,'Array STEPLN(K,J)')"));
  kv_log(recio::format("(10X,'Neutron, En<14.5 MeV')"));
  kv_log(recio::format("('   J = entry, NST = step, MED = medium, ZON = zone, S = step length')"));
  kv_log(
      recio::format("('   J NST MED ZON     S_cm     X_cm     Y_cm     Z_cm',         "
                    "'   E_MeV/A')"));
  for (int32_t j = 1; j <= ln.nsteps; ++j) {
    const auto& st = ln.stepln;
    kv_log(recio::format("(4I4,4F9.5,F10.3)", j, ln.itepln(1, j), ln.itepln(3, j), ln.itepln(4, j),
                         st(4, j), st(8, j), st(9, j), st(10, j), st(1, j)));
  }
}

void neutlo() {
  int32_t count = isourn(7, 1);
  // The first row of the store is its header, so it holds one neutron fewer than its capacity, and
  // neutron i is in row i + 1.
  if (count > neutron_store_capacity - 1) count = static_cast<int32_t>(neutron_store_capacity - 1);
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t row = i + 1;
    for (int w = 1; w <= 9; ++w) nt(w) = sourn(w, row);
    // A stored source starts at time 0.
    nt(10) = 0.0f;
    nt(11) = nt(10);
    int32_t status;
    loent(status);
    // A source that could not be finished is only logged; the next one starts afresh, since loent
    // empties the stack.
    if (status != 0) {
      kv_log(
          recio::format("(' NEUTLO DIAGNOSTIC: LABNOR=',I2,', IXINIT=',I12,                 "
                        "', NUMTRE=',I6)",
                        status, history_counters.ixinit, history_counters.numtre));
    }
  }
}

}  // namespace kv
