// Evaporation of 34 ejectiles with fission competing.
#include "deexcitation/evaporation.hpp"

#include <cmath>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/deex_messages.hpp"
#include "deexcitation/fission.hpp"
#include "deexcitation/kinematics.hpp"
#include "deexcitation/masses.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

template <class... V>
constexpr farray<float, evap_channels> table(V... v) {
  // Exactly evap_channels values must be passed, since the loop reads that many; the first value
  // becomes entry 1.
  farray<float, evap_channels> t;
  float vals[] = {static_cast<float>(v)...};
  for (long i = 0; i < evap_channels; ++i) t.data()[i] = vals[i];
  return t;
}

}  // namespace

// The four tables share one channel index, so an ejectile must keep its place in all of them:
// entry 6 has mass number 4 and charge 2, and entry 33 is zero throughout because it has no
// ejectile.
const farray<float, evap_channels> aj =
    table(1, 1, 2, 3, 3, 4, 5, 6, 5, 6, 7, 8, 7, 8, 9, 10, 9, 10, 11, 12, 11, 12, 13, 14, 13, 14,
          15, 16, 15, 16, 17, 18, 0, 18, 24);
const farray<float, evap_channels> zj = table(0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                                              5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 0, 9, 11);
// Spin factor times mass number: entry 3 is 3 * 2 = 6. add_excited_levels builds the factor of a
// level the same way.
const farray<float, evap_channels> gj_ground =
    table(2, 2, 6, 6, 6, 4, 20, 6, 20, 18, 28, 40, 28, 8, 36, 10, 36, 70, 44, 36, 44, 12, 26, 14,
          26, 42, 30, 80, 30, 16, 102, 18, 0, 54, 216);
const farray<float, evap_channels> gj_full =
    table(2, 2, 6, 6, 6, 4, 20, 30, 20, 54, 73, 101, 73, 8, 146, 100, 100, 343, 174, 393, 186, 61,
          202, 113, 213, 233, 180, 696, 194, 120, 458, 590, 0, 2790, 216);

namespace {

// exp(-x), 0 beyond 160.
float expm(float x) { return x > 160.0f ? 0.0f : std::exp(-x); }

// Setting 0 opens the six ejectiles up to mass number 4, 1 goes on to entry 32, 2 adds entries 34
// and 35 to the six, and other values open everything.
bool channel_open_by_ican(int32_t j) {
  const int32_t ican = deex_settings.ican;
  if (ican == 0) return j <= 6;
  if (ican == 1) return j <= 32;
  if (ican == 2) return j <= 6 || j == 34 || j == 35;
  return true;
}

// Without a fixed value the radius shrinks as the charge product grows: 2.173 at zz = 0, about
// 1.71 for charge 2 against 80. It reads zfj, which must already be set for the channel.
float radius_parameter(int32_t j) {
  if (deex_settings.rncl >= 0.1f) return deex_settings.rncl;
  const float zz = zj(j) * evap_state.zfj(j);
  return 2.173f * (1.0f + 0.006103f * zz) / (1.0f + 0.009443f * zz);
}

// Mass excesses of the ejectiles, computed once.
const farray<float, evap_channels>& ejectile_excess() {
  static const farray<float, evap_channels> dm = [] {
    farray<float, evap_channels> t;
    for (long j = 1; j <= evap_channels; ++j)
      t(j) = j == fission_channel ? 0.0f : mass_excess(aj(j), zj(j));
    return t;
  }();
  return dm;
}

void overflow_message() {
  deex_console(
      "(35X,37HMASSIV SPT EXCEEDED AFTER EVAPORATION/40X,2HU=,     F10.5,4H  A=,"
      "F5.1,4H  Z=,F4.1)",
      evap_state.uev, evap_state.aev, evap_state.zev);
  // The flag stops the dispatcher's loops over the remaining pieces and makes deex return with
  // iret = 1.
  deex_failure.failed = 1;
}

// Takes MeV and stores GeV. Words 1, 2, 3 and 10 are left to the callers; the mass must be
// positive, because the driver stops reading sptu at the first entry whose word 9 is not.
void write_entry(int32_t k, const vec3f& p, float mass, float charge, float& t) {
  float ct, st, cf, sf;
  pint(p, ct, st, cf, sf, t, mass);
  auto& s = sptu_list.sptu;
  s(4, k) = ct;
  s(5, k) = sf;
  s(6, k) = cf;
  s(7, k) = gev_per_mev_single * t;
  s(8, k) = charge;
  s(9, k) = gev_per_mev_single * mass;
}

// Adds to the width w of channel j the emission into each excited level of its ejectile: the
// width with the level's statistical factor and the energy above the barrier lowered by the
// level's excitation.
void add_excited_levels(int32_t j, float& w) {
  auto& lv = ejectile_levels;
  auto& ev = evap_state;
  // A factor below 0.1 ends the channel's list, so an empty level table adds nothing.
  for (long k = 1; k <= max_ejectile_levels && lv.glev(k, j) >= 0.1f; ++k) {
    const float gj = gj_table.gj(j), rj = ev.rj(j);
    // gammac reads the factor and energy from shared state, so both are swapped in for the call
    // and restored afterwards. The level {11, 2, 0.48} gives 2 * 7 = 14 and an energy 0.48 MeV
    // lower.
    gj_table.gj(j) = lv.glev(k, j) * aj(j);
    ev.rj(j) = rj - lv.elev(k, j);
    w += gammac(j, ev.aev, ev.uev, ev.an, ev.an, ev.af, radius_parameter(j));
    gj_table.gj(j) = gj;
    ev.rj(j) = rj;
  }
}

// Starts the chain of the nucleus (u GeV, a, z, p GeV/c): the fission record of a first
// nucleus, evap_state in MeV; returns the momentum in MeV/c.
vec3f start_chain(float u, float a, float z, float px, float py, float pz, bool fragment) {
  auto& ev = evap_state;
  auto& fis = fission_record.word;
  gj_table.gj = gj_full;
  // Word 1 is copied into word 3 of the sptu entries, from which the driver files a nucleus as
  // kind 3 instead of 2. A fragment leaves words 3 to 8 as the last first nucleus set them.
  if (fragment) {
    fis(1) = 1.0f;
  } else {
    fis(1) = 0.0f;
    fis(3) = u;
    fis(4) = a;
    fis(5) = z;
    fis(6) = px;
    fis(7) = py;
    fis(8) = pz;
  }
  ev.uev = mev_per_gev_single * u;
  ev.aev = a;
  ev.zev = z;
  return {mev_per_gev_single * px, mev_per_gev_single * py, mev_per_gev_single * pz};
}

// Separation energies q, Coulomb barriers and energies above threshold of every channel of the
// nucleus in evap_state, and the level-density parameters; a fragment has no fission channel.
void set_up_channels(bool fragment, farray<float, evap_channels>& q) {
  auto& ev = evap_state;
  const auto& dm_ejectile = ejectile_excess();
  ev.vj.fill(0.0f);
  // The negative energy is the mark of a closed channel: gamma1 returns zero width for it, so
  // channels skipped below need no further handling.
  ev.rj.fill(-1000.0f);
  float d0 = 0.0f, dp = 0.0f, bf = 0.0f;
  delam(ev.aev, ev.zev, d0, dp, bf);
  ev.an = deex_settings.ams;
  if (!fragment) {
    const float zc = ev.zev;
    // The fission level-density factor falls linearly from 1.08 at charge 85 to 1.04 at 89; charge
    // 87 gives 1.06.
    ev.af = zc <= 85.0f   ? deex_settings.ams * 1.08f
            : zc >= 89.0f ? deex_settings.ams * 1.04f
                          : deex_settings.ams * (1.04f + 0.01f * (89.0f - zc));
  }
  for (int32_t j = 1; j <= evap_channels; ++j) {
    if (j == fission_channel) continue;
    // Set before the channel can be rejected, because channel_widths asks for the radius parameter
    // of closed channels too.
    ev.afj(j) = ev.aev - aj(j);
    ev.zfj(j) = ev.zev - zj(j);
    if (!channel_open_by_ican(j)) continue;
    // The residue must be at least as heavy and as charged as the ejectile: mass number 4 can
    // leave a nucleus of 8 but not of 7. This also keeps the square root below positive.
    if (!(ev.zfj(j) <= ev.afj(j) && aj(j) <= ev.afj(j) && zj(j) <= ev.zfj(j))) continue;
    const int32_t iz = fort::int_(ev.zfj(j) + 0.5f);
    const int32_t ia = fort::int_(ev.afj(j) + 0.5f);
    const int32_t in = ia - iz;
    // Pairing shift of the residue: twice 11 / sqrt(A) when both its proton and neutron numbers
    // are even, once when one is odd, zero when both are. An even-even residue of 36 gets 22 / 6 =
    // 3.67 MeV.
    const float delta = static_cast<float>(2 - iz % 2 - in % 2) * 11.0f / std::sqrt(ev.afj(j));
    ev.vj(j) = colomb(j, radius_parameter(j));
    q(j) = mass_excess(ev.afj(j), ev.zfj(j)) + dm_ejectile(j) - d0;
    const float above = ev.uev - (q(j) + ev.vj(j));
    // The shift applies in full up to mass number 55 and fades out linearly by 65; at 60 half of
    // it is subtracted.
    if (ev.aev <= 55.0f)
      ev.rj(j) = above - delta;
    else if (ev.aev < 65.0f)
      ev.rj(j) = above - (1.0f - (ev.aev - 55.0f) / 10.0f) * delta;
    else
      ev.rj(j) = above;
  }
  if (fragment) {
    ev.rj(fission_channel) = -1001.0f;
  } else {
    // The barrier is recorded for light nuclei as well, although fission opens only above mass
    // number 100.
    fission_record.word(2) = bf;
    if (ev.aev > 100.0f) ev.rj(fission_channel) = ev.uev - bf;
  }
}

// Widths of every channel with their excited levels; returns their sum.
float channel_widths(farray<float, evap_channels>& width) {
  const auto& ev = evap_state;
  float total = 0.0f;
  for (int32_t j = 1; j <= evap_channels; ++j) {
    width(j) = gammac(j, ev.aev, ev.uev, ev.an, ev.an, ev.af, radius_parameter(j));
    add_excited_levels(j, width(j));
    total += width(j);
  }
  return total;
}

// Emits the particle of channel j (separation energy q MeV) into sptu at k: the nucleus of
// momentum p and velocity v (MeV/c, c) becomes the residue and recoils.
void emit_particle(int32_t j, float q, bool fragment, vec3f& p, vec3f& v, int32_t& k) {
  auto& ev = evap_state;
  const float t = tkin1(j, ev.an, ev.af);
  const float mj = nucleon_mass_rounded_single * aj(j);
  // t already contains the Coulomb barrier. As tkin1 returns at most rj + vj, the excitation left
  // over cannot fall below the pairing shift taken off in rj, rounding aside.
  ev.uev = ev.uev - q - t;
  ev.aev = ev.afj(j);
  ev.zev = ev.zfj(j);
  // From here ev.aev is the residue's mass. t is the energy of relative motion, so the speed comes
  // from the reduced mass, and pm below equals mu * speed, the momentum shared by both partners.
  const float mu = mj * ev.aev / (aj(j) + ev.aev);
  const float speed = std::sqrt(2.0f * t / mu);
  isangl();
  const auto& d = isangl_state;
  const float pm = mj * speed / (1.0f + aj(j) / ev.aev);
  const vec3f prel = {pm * d.st * d.cf, pm * d.st * d.sf, pm * d.ct};
  const vec3f mrel = {-prel[0], -prel[1], -prel[2]};
  const float p2 = pm * pm;
  const float mres = nucleon_mass_rounded_single * ev.aev;
  vec3f p1, p2v;
  clpv(prel, v, p1, std::sqrt(p2 + mj * mj));
  clpv(mrel, v, p2v, std::sqrt(p2 + mres * mres));
  // Both boosts need the emitter's old velocity, so p and v are replaced only after them.
  p = p2v;
  v = velocity(p, mres);
  float t1 = 0.0f;
  write_entry(k, p1, mj, zj(j), t1);
  sptu_list.sptu(2, k) = static_cast<float>(j);
  if (fragment) sptu_list.sptu(3, k) = fission_record.word(1);
  ++k;
}

// Files the residual nucleus of the chain (momentum p MeV/c) into sptu at k and hands it back
// in GeV and GeV/c.
void file_residual(const vec3f& p, float& u, float& a, float& z, float& px, float& py, float& pz,
                   int32_t& k) {
  const auto& ev = evap_state;
  u = gev_per_mev_single * ev.uev;
  a = ev.aev;
  z = ev.zev;
  px = gev_per_mev_single * p[0];
  py = gev_per_mev_single * p[1];
  pz = gev_per_mev_single * p[2];
  float t = 0.0f;
  write_entry(k, p, nucleon_mass_rounded_single * ev.aev, ev.zev, t);
  sptu_list.sptu(1, k) = 1.0f;
  sptu_list.sptu(3, k) = fission_record.word(1);
  // Excitation stays in MeV here, unlike the energies in words 7 and 9; the driver copies it
  // unchanged into snu.
  sptu_list.sptu(10, k) = ev.uev;
  ++k;
}

// The chain shared by evanuc and evapin (fragment = true).
void evaporate(float& u, float& a, float& z, float& px, float& py, float& pz, int32_t& k,
               bool fragment) {
  auto& ev = evap_state;
  vec3f p = start_chain(u, a, z, px, py, pz, fragment);
  vec3f v = velocity(p, nucleon_mass_rounded_single * a);
  if (k > sptu_entries) {
    overflow_message();
    return;
  }
  farray<float, evap_channels> q{};
  farray<float, evap_channels> width{};
  int32_t previous = 0;  // the channel of the chain's previous step
  for (;;) {
    set_up_channels(fragment, q);
    const float total = channel_widths(width);
    // No channel is open: whatever excitation remains is filed with the residual nucleus.
    if (total <= 0.0f) break;
    const int32_t chosen = evap_channel_choice(width, grn() * total, previous);
    previous = chosen;
    if (chosen == fission_channel) {
      if (fragment) {
        deex_console("(2X,' ERROR IN EPAPIN - FALSE FISSION')");
        break;
      }
      // Must be set before fision runs, so that what it files can carry the mark. The chain then
      // returns without a residual entry, since the nucleus has split.
      fission_record.word(1) = 1.0f;
      // Copies: the fragments' evaporation overwrites evap_state while fision still runs.
      float uf = ev.uev, af = ev.aev, zf = ev.zev, pxm = p[0], pym = p[1], pzm = p[2];
      fision(uf, af, zf, pxm, pym, pzm, k);
      return;
    }
    emit_particle(chosen, q(chosen), fragment, p, v, k);
    // A slot must always remain for the next entry: a particle written into the last one leaves
    // none for the residual nucleus, so the chain fails.
    if (k >= sptu_entries + 1) {
      overflow_message();
      return;
    }
  }
  file_residual(p, u, a, z, px, py, pz, k);
}

}  // namespace

// Walks the running sum of the widths until it exceeds r. The strict comparison skips closed
// channels: widths 0, 2, 3 with r = 2 give sums 0, 2, 5 and select channel 3.
int32_t evap_channel_choice(const farray<float, evap_channels>& width, const float& r,
                            const int32_t& previous) {
  float sum = 0.0f;
  for (int32_t j = 1; j <= evap_channels; ++j) {
    sum += width(j);
    if (r - sum < 0.0f) return j;
  }
  // A draw of 1.0 (or sums that round below it) selects nothing: the previous step's channel
  // is taken again. At the first step, or when that channel has closed since (emitting from a
  // closed channel would sample a spectrum that does not exist), the last open channel.
  if (previous >= 1 && previous <= evap_channels && width(previous) > 0.0f) return previous;
  for (int32_t j = evap_channels; j >= 1; --j)
    if (width(j) > 0.0f) return j;
  // Reached only when no width is positive, which evaporate rules out by testing the total first.
  return evap_channels;
}

// On a normal end the arguments return the residual nucleus; after fission or a full table they
// keep the values passed in.
void evanuc(float& u, float& a, float& z, float& px, float& py, float& pz, int32_t& k) {
  evaporate(u, a, z, px, py, pz, k, false);
}

void evapin(float& u, float& a, float& z, float& px, float& py, float& pz, int32_t& k) {
  evaporate(u, a, z, px, py, pz, k, true);
}

// Barrier of two touching spheres with radii r0 * A^(1/3). Channel 1 is neutral and has none.
float colomb(const int32_t& j, const float& r0) {
  if (j <= 1) return 0.0f;
  const float v = (coulomb_mev_fm_single / r0) * zj(j) * evap_state.zfj(j) /
                  (std::pow(aj(j), 0.33333f) + std::pow(evap_state.afj(j), 0.33333f));
  return v > 0.0f ? v : 0.0f;
}

float gammac(const int32_t& j, const float& a, const float& u, const float& an, const float& an2,
             const float& af, const float& /*r0: only the alternative widths*/) {
  return gamma1(j, a, u, an, an2, af);
}

float gamma1(const int32_t& j, const float& a, const float& u, const float& an, const float& an2,
             const float& af) {
  const float e = evap_state.rj(j);
  if (e <= 0.0f || u <= 0.0f) return 0.0f;
  // Each width carries the parent's factor exp(-h). Folding it into the exponents keeps the ratios
  // between channels and avoids evaluating the large growing exponentials on their own.
  const float h = 2.0f * std::sqrt(an * a * u);
  if (j == fission_channel) {
    const float a_f = a * af;
    const float c = 2.0f * std::sqrt(a_f * e);
    const float g = (0.0795773f / a_f) * (expm(h) + (c - 1.0f) * expm(h - c));
    return g < 0.01974f ? g : 0.01974f;
  }
  const float ar = evap_state.afj(j);
  const float ap = an2 * ar;
  const float s = std::sqrt(ap * e);
  // Channels 3 to 6 keep these values. For neutrons and a residue of 125, alpha is 0.76 + 2.2 / 5
  // = 1.2 and beta about 0.058; an ejectile of 5 on a residue of 40 gets 1.25.
  float alpha = 1.1f, beta = 0.0f;
  if (j == 1) {
    const float a1 = evap_state.afj(1);
    alpha = 0.76f + 2.2f / std::pow(a1, 0.33333f);
    beta = 2.0f * (2.12f / std::pow(a1, 0.66667f) - 0.05f) / alpha;
  } else if (j == 2) {
    alpha = 1.2f;
  } else if (j >= 7) {
    alpha = 1.0f + std::pow(aj(j) / ar, 0.6666667f);
  }
  // gj contains the ejectile's mass number, so multiplying by ar / (aj + ar) yields the reduced
  // one: 4 on 196 gives 3.92.
  const float w = std::pow(ar, 0.66667f) * gj_table.gj(j) * alpha / (ap * ap) * ar / (aj(j) + ar) *
                  7.0685997f / 819.18097f;
  const float b = ap * beta - 3.0f;
  return w *
         ((0.5f * b + ap * e) * expm(h) + ((s - 0.5f) * b + 2.0f * ap * e) * expm(h - 2.0f * s));
}

// Rejection sampling in x, where the energy above the barrier is (1 - x * x) * e. The channel must
// be open, since e = 0 would make h zero and divide by it.
float tkin1(const int32_t& j, const float& an2, const float& /*af*/) {
  const auto& ev = evap_state;
  const float e = ev.rj(j);
  const float ar = ev.afj(j);
  const float h = std::sqrt(4.0f * an2 * ar * e);
  const float eh = h > 160.0f ? 0.0f : std::exp(-h);
  float y = 1.0f;
  if (j == 1)
    y = 1.0f +
        (2.12f / std::pow(ar, 0.66667f) - 0.05f) / (2.2f / std::pow(ar, 0.33333f) + 0.76f) / e;
  float x = 0.0f;
  int32_t draws = 0;
  for (;;) {
    float g = grn();
    // A draw of zero would send log to minus infinity once eh has been cut to 0, so g is drawn
    // again.
    if (g <= 0.0f || g > 1.0f) g = grn();
    // Inverts a density rising as exp(h * x) on 0 to 1: g = 1 gives x = 1, and g near 0 gives x
    // near 0.
    x = 1.0f + std::log(g + (1.0f - g) * eh) / h;
    // The factor 2.598076 scales the peak of x - x^3, 0.3849 at x = 0.577, to 1; dividing by y^1.5
    // does the same for neutrons.
    const float acc =
        j == 1 ? 2.598076f * (y * x - x * x * x) / std::pow(y, 1.5f) : 2.598076f * (x - x * x * x);
    ++draws;
    if (grn() <= acc) break;
    // Tested after acceptance, so a draw accepted at the cap still counts; giving up keeps the
    // last x, which lies within range.
    if (draws >= sampler_draw_cap) {
      deex_give_up("TKIN1", ev.aev, ev.zev, draws);
      break;
    }
  }
  note_sampler_draws(draws);
  return (1.0f - x * x) * e + ev.vj(j);
}

namespace {

// The excited levels of the ejectiles (2J+1, MeV) by channel, in order.
struct ejectile_level {
  int32_t channel;
  float g, e;
};
// Rows of one channel fill consecutive slots in the order they stand, so channel 16 takes 1 to 4.
// No channel may have more than max_ejectile_levels rows.
constexpr ejectile_level level_list[] = {
    {10, 1, 3.56f},  {11, 2, 0.48f},  {12, 3, 0.98f},  {13, 2, 0.43f},  {16, 5, 3.37f},
    {16, 8, 5.96f},  {16, 1, 6.18f},  {16, 5, 6.26f},  {18, 3, 0.72f},  {18, 1, 1.74f},
    {18, 3, 2.15f},  {18, 5, 3.59f},  {19, 2, 2.13f},  {19, 6, 4.44f},  {19, 4, 5.02f},
    {19, 10, 6.76f}, {19, 6, 7.29f},  {19, 4, 7.98f},  {19, 6, 8.56f},  {20, 5, 0.95f},
    {20, 5, 1.67f},  {20, 4, 2.65f},  {21, 2, 2.0f},   {21, 6, 4.32f},  {21, 4, 4.8f},
    {21, 2, 6.34f},  {21, 8, 6.48f},  {21, 6, 6.9f},   {21, 4, 7.5f},   {21, 4, 8.1f},
    {21, 6, 8.42f},  {21, 8, 8.66f},  {22, 5, 4.44f},  {23, 2, 3.09f},  {23, 4, 3.68f},
    {23, 6, 3.85f},  {24, 3, 6.09f},  {24, 8, 6.69f},  {24, 6, 6.96f},  {24, 5, 7.34f},
    {26, 1, 2.31f},  {26, 3, 3.95f},  {26, 1, 4.92f},  {26, 5, 5.11f},  {26, 3, 5.69f},
    {26, 7, 5.83f},  {26, 3, 6.2f},   {26, 7, 6.44f},  {26, 5, 7.03f},  {27, 8, 5.28f},
    {27, 4, 6.32f},  {27, 10, 7.22f}, {27, 8, 7.57f},  {27, 2, 8.31f},  {27, 4, 8.57f},
    {27, 14, 9.15f}, {27, 14, 9.79f}, {27, 8, 10.0f},  {28, 1, 0.12f},  {28, 7, 0.3f},
    {28, 3, 0.4f},   {29, 8, 5.22f},  {29, 4, 6.18f},  {29, 10, 6.83f}, {29, 8, 7.28f},
    {30, 8, 6.1f},   {30, 5, 6.92f},  {30, 3, 7.12f},  {31, 2, 0.87f},  {31, 2, 3.06f},
    {31, 6, 3.84f},  {32, 5, 1.98f},  {32, 10, 3.57f}, {32, 5, 3.92f},  {32, 3, 4.46f},
    {32, 7, 5.1f},   {32, 13, 5.33f}, {32, 5, 5.53f},  {32, 3, 6.2f},   {32, 12, 6.38f},
    {32, 1, 6.88f}};

}  // namespace

void fillev() {
  auto& lv = ejectile_levels;
  // Clearing first leaves a zero factor behind each channel's last level, which ends the loop in
  // add_excited_levels, and makes repeated calls give the same table.
  lv = ejectile_levels_block{};
  farray<int32_t, evap_channels> n{};
  for (const auto& l : level_list) {
    const long k = ++n(l.channel);
    lv.glev(k, l.channel) = l.g;
    lv.elev(k, l.channel) = l.e;
  }
}

void datevp(const int32_t& ilev) {
  if (ilev <= 2) {
    gj_table.gj = gj_ground;
    // Other settings leave the level table as it is.
    if (ilev == 2) fillev();
  } else {
    gj_table.gj = gj_full;
  }
}

}  // namespace kv
