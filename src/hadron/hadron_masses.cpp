/*
 * Supplies hadron masses and widths, either from fixed tables or by random sampling for broad
 * resonances. amassf and amass both decode a code with flavor and look it up in table_mass; amass
 * then replaces rho and Delta masses by sampled ones when mode_switch is 1, and amas does the same
 * for low-energy indices. mdelta and mrho draw by rejection and consume a varying number of random
 * numbers, so turning sampling on changes the whole later random sequence. gdm gives the
 * mass-dependent Delta width that mdelta weighs with.
 */
#include "hadron/hadron_masses.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/low_energy_tables.hpp"
#include "hadron/print_unit.hpp"
#include "hadron/qgsm_settings.hpp"
#include "recio/formatted_write.hpp"
#include "recio/list_directed.hpp"
#include "run/constants.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double w(float v) { return static_cast<double>(v); }

// Masses of the table positions 1..52 of the codes below 100 (-1: no particle).
constexpr float amlep[52] = {
    0.14f,  0.14f,    0.45f,        1.6f,   4.9f,      30.f,     -1.f,   -1.f,   0.f,
    0.f,    0.f,      0.000511003f, 0.f,    0.105661f, 0.f,      1.807f, -1.f,   -1.f,
    -1.f,   0.49767f, 0.49767f,     100.3f, 100.3f,    100.5f,   101.6f, 104.9f, 130.f,
    -1.f,   -1.f,     100.f,        0.f,    100.f,     100.005f, 100.f,  100.1f, 100.f,
    101.8f, -1.f,     -1.f,         100.f,  100.f,     0.f,      0.f,    0.f,    0.f,
    0.f,    0.f,      0.f,          0.f,    0.f,       0.f,      0.f};
static_assert(sizeof amlep / sizeof amlep[0] == 52);

// Ten meson slots at spin 0 and, in ammes1, the same slots at spin 1. games0 and games1 share the
// slot numbers, so the four tables must stay aligned.
constexpr float ammes0[10] = {0.13496f, 0.13957f, 0.5488f, 0.49367f, 0.49767f,
                              0.9576f,  1.8633f,  1.8683f, 2.03f,    2.976f};
constexpr float ammes1[10] = {0.776f,  0.776f, 0.7826f, 0.8881f, 0.8922f,
                              1.0196f, 2.006f, 2.0086f, 2.14f,   3.097f};
// Thirty baryon slots with the same layout as ambar1, gambr0 and gambr1; -1 marks a slot without a
// particle.
constexpr float ambar0[30] = {-1.f,    0.93828f, 0.93957f, -1.f, -1.f, 1.1894f, 1.1925f, 1.1974f,
                              1.1156f, 1.3149f,  1.3213f,  -1.f, -1.f, -1.f,    2.43f,   2.43f,
                              2.43f,   2.26f,    2.5f,     2.5f, 2.6f, 2.4f,    2.4f,    3.55f,
                              3.55f,   3.7f,     -1.f,     -1.f, -1.f, -1.f};
constexpr float ambar1[30] = {1.232f, 1.232f,  1.232f, 1.232f,  -1.f, 1.3823f, 1.382f, 1.3875f,
                              -1.f,   1.5318f, 1.535f, 1.6722f, -1.f, -1.f,    2.63f,  2.63f,
                              2.63f,  -1.f,    2.7f,   2.7f,    2.8f, -1.f,    -1.f,   3.75f,
                              3.75f,  3.9f,    4.8f,   -1.f,    -1.f, -1.f};
constexpr float games0[10] = {0.f, 0.f, 8.3e-7f, 0.f, 0.f, 0.00029f, 0.f, 0.f, 0.f, 0.f};
constexpr float games1[10] = {0.152f, 0.152f, 0.01f, 0.049f, 0.049f, 0.004f, 0.f, 0.f, 0.f, 0.f};
constexpr float gambr0[30] = {-1.f, 0.f,  0.f,  -1.f, -1.f, 0.f, 0.f,  0.f,  0.f,  0.f,
                              0.f,  -1.f, -1.f, -1.f, 0.f,  0.f, 0.f,  0.f,  0.f,  0.f,
                              0.f,  0.f,  0.f,  0.f,  0.f,  0.f, -1.f, -1.f, -1.f, -1.f};
constexpr float gambr1[30] = {0.122f, 0.122f,  0.122f,  0.122f, -1.f, 0.035f, 0.034f, 0.042f,
                              -1.f,   0.0106f, 0.0091f, 0.f,    -1.f, -1.f,   0.f,    0.f,
                              0.f,    -1.f,    0.f,     0.f,    0.f,  -1.f,   -1.f,   0.f,
                              0.f,    0.f,     0.f,     -1.f,   -1.f, -1.f};

// Being declared noreturn, this relies on kv_err never coming back. The text is cut to 95
// characters if it is longer.
[[noreturn]] void outside_tables(const char* routine, int32_t value) {
  char text[96];
  std::snprintf(text, sizeof text, "%s: code or index %d outside the hadron tables", routine,
                value);
  kv_err(text, 70);
}

// Table mass without sampling; the flavour decoding of flavor is passed in.
double table_mass(int32_t id, int32_t ifl1, int32_t ifl2, int32_t ifl3, int32_t s, int32_t index) {
  if (id == 0) return 0.0;
  // Codes ending in 00 get the sum of their two constituent masses plus 0.5 GeV; two constituents
  // at table position 1 give 0.78.
  if (std::abs(id) % 100 == 0 && std::abs(id) >= 100)
    return w(amlep[std::abs(ifl1) - 1]) + w(amlep[std::abs(ifl2) - 1]) + w(0.5f);
  // Flavours beyond 4 have no table entry, so the mass is built from constituents: flavours 1 and
  // 5 at s = 1 give 0.14 + 4.9 - 0.03 + 0.04 = 5.05 GeV. A meson has ifl1 = 0 and adds no third
  // term.
  if (std::abs(ifl1) > 4 || std::abs(ifl2) > 4 || std::abs(ifl3) > 4) {
    double m = w(amlep[std::abs(ifl2) - 1]) + w(amlep[std::abs(ifl3) - 1]) - w(0.03f) +
               w(0.04f * static_cast<float>(s));
    if (ifl1 != 0) m += w(amlep[std::abs(ifl1) - 1]);
    return m;
  }
  if (ifl2 == 0) {
    if (index < 1 || index > 52) outside_tables("amass", id);
    return w(amlep[index - 1]);
  }
  if (ifl1 == 0) {
    // Turns the running index into a slot of 1 to 10; the spin-1 mesons start 36 places later. The
    // range test must come before the array access.
    const int32_t k = index - nqlidx - 11 - 36 * s;
    if (k < 1 || k > 10 || s > 1) outside_tables("amass", id);
    // With s equal to 0 or 1 this picks one of the two tables.
    return (1 - s) * w(ammes0[k - 1]) + s * w(ammes1[k - 1]);
  }
  // The baryons follow nmesmul blocks of 36 mesons, and their spin-1 table value lies 109 places
  // further on.
  const int32_t k = index - nqlidx - 11 - 36 * nmesmul - 109 * s;
  if (k < 1 || k > 30 || s > 1) outside_tables("amass", id);
  return (1 - s) * w(ambar0[k - 1]) + s * w(ambar1[k - 1]);
}

}  // namespace

double amassf(const int32_t& id) {
  int32_t ifl1, ifl2, ifl3, s, index;
  flavor(id, ifl1, ifl2, ifl3, s, index);
  return table_mass(id, ifl1, ifl2, ifl3, s, index);
}

double amass(const int32_t& id) {
  int32_t ifl1, ifl2, ifl3, s, index;
  flavor(id, ifl1, ifl2, ifl3, s, index);
  double m = table_mass(id, ifl1, ifl2, ifl3, s, index);
  // The table lookup above still runs first, so a bad code stops the program in either mode. Only
  // the positive Delta codes are sampled; their antiparticles keep the table mass.
  if (qgsm_event_flags.mode_switch == 1) {
    double gamma;
    if (id == 111 || id == 121 || id == -121)
      mrho(m, gamma);
    else if (id == 1111 || id == 1121 || id == 1221 || id == 2221)
      mdelta(m, gamma);
  }
  return m;
}

double amas(const int32_t& ik) {
  // An index below 1 does not stop the run: it raises event_abort, logs the event and returns -1,
  // so the caller must look at the flag before using the mass.
  if (ik < 1) {
    qgsm_event_flags.event_abort = 1;
    const std::string text =
        recio::format("(' AMAS check border, IK=',I4,',   Event',I8)", ik, history_counters.numtre);
    std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s", text.c_str());
    kv_info(message_text.msgbuf);
    return -1.0;
  }
  // Indices 19 to 36 belong to neither table. After this test ik <= 36 means a meson of 1 to 18,
  // and 37 to 54 map to baryon rows 1 to 18.
  if ((ik > 18 && ik < 37) || ik > 54) outside_tables("amas", ik);
  double gamma;
  if (ik <= 36) {
    double m = low_energy_tables.pmasm(ik);
    if (qgsm_event_flags.mode_switch == 1 && (ik == 10 || ik == 11 || ik == 16)) mrho(m, gamma);
    return m;
  }
  double m = low_energy_tables.pmasb(ik - 36);
  if (qgsm_event_flags.mode_switch == 1 && is_le_delta(ik)) mdelta(m, gamma);
  return m;
}

// An empty baryon slot returns its marker -1 as the width; the routine width turns that into a
// zero shift.
double gamhe(const int32_t& id) {
  int32_t ifl1, ifl2, ifl3, s, index;
  flavor(id, ifl1, ifl2, ifl3, s, index);
  if (ifl2 == 0 || s > 1 || std::abs(ifl1) > 4 || std::abs(ifl2) > 4 || std::abs(ifl3) > 4)
    outside_tables("gamhe", id);
  if (ifl1 == 0) {
    const int32_t k = index - nqlidx - 11 - 36 * s;
    return (1 - s) * w(games0[k - 1]) + s * w(games1[k - 1]);
  }
  const int32_t k = index - nqlidx - 11 - 36 * nmesmul - 109 * s;
  return (1 - s) * w(gambr0[k - 1]) + s * w(gambr1[k - 1]);
}

double gdm(const double& amd) {
  // Nucleon energy in the rest frame of the Delta, with 0.8836 = 0.94^2 and 0.0196 = 0.14^2. Below
  // 1.08 GeV the decay is closed and q2 is negative; that is printed and its absolute value used.
  const double e = (amd * amd + w(0.8836f) - w(0.0196f)) / (2.0 * amd);
  double q2 = e * e - w(0.8836f);
  if (q2 < 0.0) {
    unit_print(qgsm_settings.prunit, recio::list_write("GDM: QX,AMD=", q2, amd));
    q2 = std::fabs(q2);
  }
  const double q = std::sqrt(q2);
  // Both r and ff are normalised to 1 at the mass 1.232, where q is 0.2254, so the width there is
  // exactly the leading 0.11 GeV.
  const double r = q / 0.225412877106676;
  const double ff = w(0.09f) / (q * q + w(0.09f)) / 0.6391547879469471;
  return w(0.11f) * (r * r * r) * (w(1.232f) / amd) * (ff * ff);
}

// Draws a uniform mass between 1.081 and 1.7 GeV and accepts it with a Breit-Wigner weight that
// peaks at 1 for 1.232. The lower end lies just above 1.08, so gdm has a real momentum.
void mdelta(double& amd, double& gamma) {
  for (;;) {
    amd = w(0.619f) * rndmd() + w(1.081f);
    gamma = gdm(amd);
    const double d = amd - w(1.232f);
    const double bw = (gamma * gamma / 4.0) / (d * d + gamma * gamma / 4.0);
    if (rndmd() <= bw) return;
  }
}

// Same rejection scheme between 0.281 and 1.2 GeV. As 0.0784 is 0.28^2, the range keeps the root
// real; at 0.77 GeV q is 0.359 and the width about 0.151.
void mrho(double& amr, double& gamma) {
  for (;;) {
    amr = w(0.919f) * rndmd() + w(0.281f);
    const double q = std::sqrt(amr * amr - w(0.0784f)) / 2.0;
    const double f = (q / w(0.14f)) / (1.0 + (q / w(0.77f)) * (q / w(0.77f)));
    gamma = w(0.095f) * q * f * f;
    const double d = amr - w(0.77f);
    const double bw = (gamma * gamma / 4.0) / (d * d + gamma * gamma / 4.0);
    if (rndmd() <= bw) return;
  }
}

double width(const double& gamma) {
  // A zero width gives no shift; a negative one (a table marker) would never be accepted.
  if (gamma <= 0.0) return 0.0;
  for (;;) {
    const double u = rndmd();
    const double v = rndmd();
    // Box-Muller draw with standard deviation gamma / sqrt(2). Draws beyond gamma are repeated,
    // and about 84 percent pass. A zero u gives an infinite or undefined x, which also fails the
    // test and is redrawn.
    const double x = gamma * std::sqrt(-std::log(u)) * std::cos(twopi * v);
    if (std::fabs(x) <= gamma) return x;
  }
}

}  // namespace kv
