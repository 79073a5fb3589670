// Statistical multifragmentation: partition sums, grand-canonical multiplicities, partition
// draws and the temperature of a drawn partition.
#include "deexcitation/multifragmentation.hpp"

#include <cmath>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/kinematics.hpp"
#include "deexcitation/masses.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Working state shared by the routines below and kept between calls. framik or fragte fills these
// blocks for one source; the draws that follow (chosaz after framik, select after fragte) and
// findt read the coefficients, tables and multiplicities left there, so preparing another source
// in between changes their results.
auto& md = multifrag_model;
auto& tb = multifrag_tables;
// Failed temperature or potential searches are counted here instead of stopping the run: framik
// resets errmi, fragte resets errma and findt resets errfr.
auto& er = multifrag_errors;

float p23(float a) { return std::pow(a, 2.0f / 3.0f); }
float p13(float a) { return std::cbrt(a); }
float p53(float a) { return std::pow(a, 5.0f / 3.0f); }

// ia0 is the rounded mass number that bounds the table loops, so it is capped at the table size,
// while a0 keeps the value given for the energy formulas.
void set_source(float a, float z) {
  md.a0 = a;
  md.z0 = z;
  md.ia0 = fort::int_(a + 0.5f);
  if (md.ia0 > mf_max_mass) md.ia0 = static_cast<int32_t>(mf_max_mass);
}

// Level-density parameter by mass: epsil0 shrinks slowly with size, e.g. a = 100 gives r = 4 and
// epsil0 / 1.032. Entry 1 is zero because a single nucleon holds no heat, so the per-fragment
// formulas must not divide by it.
void build_e11(float epsil0) {
  tb.e11(1) = 0.0f;
  for (int32_t a = 2; a <= md.ia0; ++a) {
    const float r = static_cast<float>(a) / 25.0f;
    tb.e11(a) = epsil0 / (1.0f + 0.002f * r * r);
  }
}

// Ground-state energy of the source as bulk plus symmetry, surface and Coulomb terms. It reads w0,
// gamma, b0 and r0, so param has to run first.
float source_e0() {
  const float s = 1.0f - 2.0f * md.z0 / md.a0;
  return (md.gamma * s * s - md.w0) * md.a0 + md.b0 * p23(md.a0) +
         0.864f * md.z0 * md.z0 / (md.r0 * p13(md.a0));
}

// Charges drawn around a mean for every fragment, the sum matched to iz (chosz and selecz).
template <class Mean, class Width>
void draw_charges(const char* routine, int32_t iz, int32_t nf, const float* pa, float* paz,
                  Mean&& mean, Width&& width) {
  // The whole set of charges is redrawn until its sum is within one unit of iz. The charges are
  // independent draws, so nothing else ties them to the total.
  for (int32_t draw = 1;; ++draw) {
    int32_t sum = 0;
    for (int32_t i = 0; i < nf; ++i) {
      const float ai = pa[i];
      const int32_t top = fort::int_(ai + 0.5f);
      // Evaluated once per fragment and draw, before the retries: the mean passed by selecz is
      // itself random for single nucleons and must stay fixed while the pairs below are tried.
      const float m = mean(ai), w = width(ai);
      int32_t q = -1;
      // rannor yields two deviates at a time, and the second is used only if the first gives a
      // charge outside 0..A. If no pair fits within the cap, the rounded mean is taken instead.
      for (int32_t pair = 0; pair < sampler_draw_cap && q < 0; ++pair) {
        float g1 = 0.0f, g2 = 0.0f;
        rannor(g1, g2);
        const int32_t c1 = fort::int_(g1 * w + m + 0.5f);
        const int32_t c2 = fort::int_(g2 * w + m + 0.5f);
        if (c1 >= 0 && c1 <= top)
          q = c1;
        else if (c2 >= 0 && c2 <= top)
          q = c2;
      }
      if (q < 0) q = fort::int_(m + 0.5f);
      paz[i] = static_cast<float>(q);
      sum += q;
    }
    const int32_t diff = iz - sum;
    if (std::abs(diff) <= 1 || draw >= sampler_draw_cap) {
      // The first fragment absorbs the remainder, so the charges add up to iz on every exit. With
      // iz = 50 and a drawn sum of 49, its charge rises by one; after the last permitted draw it
      // takes the whole difference, however large.
      paz[0] += static_cast<float>(diff);
      if (std::abs(diff) > 1)
        deex_give_up(routine, md.a0, md.z0, sampler_draw_cap);
      else
        note_sampler_draws(draw);
      return;
    }
  }
}

}  // namespace

void param(const float& t, const float& epsil0) {
  md.w0 = 16.0f;
  md.tc = 18.0f;
  md.r0 = 1.17f;
  md.gamma = 25.0f;
  md.b0 = 18.0f;
  // Above the critical temperature x would turn negative and the fractional powers would be
  // undefined, hence the separate branch.
  if (t < 18.0f) {
    const float x = (324.0f - t * t) / (324.0f + t * t);
    const float d = 324.0f + t * t;
    md.bt = 18.0f * std::pow(x, 1.25f);
    md.dbt = -18.0f * 5.0f * t * 324.0f / (d * d) * std::pow(x, 0.25f);
  } else {
    md.bt = 0.0f;
    md.dbt = 0.0f;
  }
  // An epsil0 this large selects a surface that does not depend on temperature; it overrides both
  // branches above, so it has to come last.
  if (epsil0 > 9999.0f) {
    md.bt = 18.0f;
    md.dbt = 0.0f;
  }
}

// Finds the temperature at which the undivided source holds the excitation energy ua per nucleon,
// then its entropy s0, the reference for the partition weights in calcwe. ua must be above zero
// because the residual is divided by u.
void scompa(const float& ua, const float& epsil0, float& s0) {
  const float u = ua * md.a0;
  const int32_t ia = md.ia0;
  const float sym = 1.0f - 2.0f * tb.xz(ia);
  // Starting guess from E = (A/8) T^2, e.g. ua = 2 gives T = 4; the floor keeps the start above
  // zero.
  float t = std::fmax(std::sqrt(8.0f * ua), 0.0012f);
  const bool ok = halve({0.5f, 0.003f, 121, 29, true}, t, [&](float tt) {
    param(tt, epsil0);
    // The surface part of the energy is bt - T dbt, not bt alone, because bt is a free energy and
    // the entropy part has to be added back.
    const float e = (tt * tt / tb.e11(ia) - md.w0 + md.gamma * sym * sym) * md.a0 +
                    (md.bt - tt * md.dbt) * p23(md.a0) +
                    0.864f * md.z0 * md.z0 / (md.r0 * p13(md.a0));
    return (md.e0 + u - e) / u;
  });
  md.tcomp = t;
  if (!ok) {
    er.errmi += 1.0f;
    s0 = 0.0f;
    return;
  }
  // Entropy as minus the temperature derivative of the free energy. dbt is the value left by the
  // last param call inside the search.
  s0 = 2.0f * t * md.a0 / tb.e11(ia) - md.dbt * p23(md.a0);
}

// Steps tb.j to the next partition of the mass into nf ascending parts, keeping the sum constant.
// The caller starts from zeros with the whole mass in j(nf). For mass 6 and nf = 3 the calls give
// 1,1,4, then 1,2,3, then 2,2,2, and then set disa_end, after which tb.j no longer holds a valid
// partition.
void disa(const int32_t& nf) {
  auto& j = tb.j;
  int32_t a = j(1), b = j(nf);
  ++j(1);
  --j(nf);
  int32_t m = 2;
  for (;;) {
    if (j(m - 1) <= j(m) && j(nf - 1) <= j(nf)) return;
    // Carry step: part m-1 goes back to 1, the last part gets the freed mass, and the next part is
    // raised instead. When no part is left to raise, the list is finished.
    j(nf) = a + b - 1;
    j(m - 1) = 1;
    if (m == nf) {
      tb.disa_end = 1;
      return;
    }
    a = j(m);
    b = j(nf);
    ++j(m);
    --j(nf);
    ++m;
  }
}

// Weight w of the partition in tb.j relative to the undivided source, whose weight is 1: the
// exponential of the entropy difference at equal energy. Also returns its temperature tp and
// Coulomb energy ec. A partition that is energetically closed or whose temperature search fails
// returns w = 0 and so drops out of the sums in framik.
void calcwe(const int32_t& nf, const float& s0, const float& ua, const float& epsil0, float& w,
            float& tp, float& ec) {
  const auto& j = tb.j;
  const float u = ua * md.a0;
  float sym_fact = 1.0f, a32 = 1.0f, gprod = 1.0f;
  int32_t run = 1;
  for (int32_t i = 1; i <= nf; ++i) {
    const float ai = static_cast<float>(j(i));
    a32 *= ai * std::sqrt(ai);
    gprod *= tb.ga(j(i));
    // Builds the product of factorials for identical fragments, e.g. 1,1,1,7 gives 2 * 3 = 6. It
    // relies on equal masses being neighbours, which the ascending order of disa ensures.
    if (i > 1 && j(i) == j(i - 1)) {
      ++run;
      sym_fact *= static_cast<float>(run);
    } else {
      run = 1;
    }
  }
  float c[mf_max_fragments];
  float ground = 0.0f, csum = 0.0f, cself = 0.0f;
  for (int32_t i = 1; i <= nf; ++i) {
    const int32_t ia = j(i);
    const float ai = static_cast<float>(ia);
    const float xz = tb.xz(ia);
    // Coulomb self-energy of the fragment already reduced by the factor 1 - x held in cc. Together
    // with ec0 and the full self-energies in cself it leaves ec as the interaction between
    // fragments.
    c[i - 1] = ia == 1 ? md.cc * xz * xz : md.cc * xz * xz * p53(ai);
    csum += c[i - 1];
    cself += 0.864f * xz * xz * p53(ai) / md.r0;
    const float sym = 1.0f - 2.0f * xz;
    // Masses 2 to 4 use fixed binding energies, as the drop formula is meant for heavier fragments
    // only.
    switch (ia) {
      case 1:
        ground += c[i - 1];
        break;
      case 2:
        ground += c[i - 1] - 2.796f;
        break;
      case 3:
        ground += c[i - 1] - 9.224f;
        break;
      case 4:
        ground += c[i - 1] - 30.11f;
        break;
      default:
        ground += (md.gamma * sym * sym - md.w0) * ai + md.b0 * p23(ai) + c[i - 1];
    }
  }
  const float ec0 = 0.864f * md.z0 * md.z0 * md.x / (md.r0 * p13(md.a0));
  ec = csum + ec0 - cself;
  w = 0.0f;
  tp = 0.0f;
  // Even at zero temperature this partition would use up the available energy, so there is no
  // temperature to search for.
  if (md.e0 + u - (ground + ec0) < 0.003f) return;
  float t = std::fmax(std::sqrt(8.0f * ua), 0.0012f);
  const bool ok = halve({0.5f, 0.003f, 121, 29, true}, t, [&](float tt) {
    param(tt, epsil0);
    // nf - 1 rather than nf, since the motion of the centre of mass is not thermal energy.
    float e = 1.5f * tt * static_cast<float>(nf - 1) + ec0;
    for (int32_t i = 1; i <= nf; ++i) {
      const int32_t ia = j(i);
      const float ai = static_cast<float>(ia);
      const float sym = 1.0f - 2.0f * tb.xz(ia);
      switch (ia) {
        case 1:
          e += c[i - 1];
          break;
        case 2:
          e += c[i - 1] - 2.796f;
          break;
        case 3:
          e += c[i - 1] - 9.224f;
          break;
        case 4:
          // Mass 4 stores heat through the bulk term only; masses up to 3 have no internal
          // excitation at all.
          e += 4.0f * tt * tt / tb.e11(4) + c[i - 1] - 30.11f;
          break;
        default:
          e += (tt * tt / tb.e11(ia) - md.w0 + md.gamma * sym * sym) * ai +
               (md.bt - tt * md.dbt) * p23(ai) + c[i - 1];
      }
    }
    return (md.e0 + u - e) / u;
  });
  if (!ok) {
    er.errmi += 1.0f;
    return;
  }
  tp = t;
  float sint = 0.0f;
  for (int32_t i = 1; i <= nf; ++i) {
    const int32_t ia = j(i);
    const float ai = static_cast<float>(ia);
    if (ia == 4) sint += 8.0f * t / tb.e11(4);
    if (ia >= 5) sint += 2.0f * t * ai / tb.e11(ia) - md.dbt * p23(ai);
  }
  const float fnf = static_cast<float>(nf);
  // The free volume grows with the number of fragments: for nf = 2 and A = 100, chi is about
  // 1.067, so chi^3 - 1 gives 0.215 of v0. With nf = 1 it would be zero and its logarithm
  // undefined.
  const float chi = 1.0f + 1.4f * (std::cbrt(fnf) - 1.0f) / (md.r0 * p13(md.a0));
  const float lam = 16.15f / std::sqrt(t);
  md.lambda = lam;
  const float st = std::log(a32 / (sym_fact * md.a0 * std::sqrt(md.a0))) +
                   (fnf - 1.0f) * std::log(md.v0 * (chi * chi * chi - 1.0f) / (lam * lam * lam)) +
                   1.5f * (fnf - 1.0f);
  // The translational part is not allowed to go below zero; the degeneracies and internal entropy
  // are then added and the entropy of the undivided source taken off.
  w = std::exp(std::fmax(st, 0.0f) + std::log(gprod) + sint - s0);
}

// Enumerates all partitions into two up to maxnf fragments, weights them with calcwe and returns
// the mean temperature t and mean multiplicity m. The shares, lists and mean numbers it leaves in
// tb are normalised to a total of 1 and are what chosaz draws from.
void framik(const float& a, const float& z, const float& ua, const float& fkacol,
            const float& epsil0, float& t, float& m) {
  er.errmi = 0.0f;
  set_source(a, z);
  build_e11(epsil0);
  md.tcomp = std::sqrt(8.0f * ua);
  // Must precede v0, e0 and cc, which are built from the coefficients it sets.
  param(0.0f, epsil0);
  md.v0 = 4.1888f * md.r0 * md.r0 * md.r0 * md.a0;
  md.zda = md.z0 / md.a0;
  md.e0 = source_e0();
  md.x = std::pow(1.0f + fkacol, -1.0f / 3.0f);
  md.cc = 0.864f / md.r0 * (1.0f - md.x);
  const int32_t ia0 = md.ia0;
  for (int32_t i = 1; i <= ia0; ++i) {
    // Fragments share the charge-to-mass ratio of the source, except masses 2 to 4, which are set
    // to one half below.
    tb.xz(i) = md.zda;
    tb.ga(i) = 1.0f;
    tb.n(i) = 0.0f;
  }
  tb.xz(2) = tb.xz(3) = tb.xz(4) = 0.5f;
  // Spin degeneracies; mass 1 has 4 because neutron and proton are counted together.
  tb.ga(1) = 4.0f;
  tb.ga(2) = 3.0f;
  tb.ga(3) = 4.0f;
  tb.ga(4) = 1.0f;
  tb.pshare.fill(0.0f);
  tb.nw2 = tb.nw3 = tb.nw4 = 0;
  float s0 = 0.0f;
  scompa(ua, epsil0, s0);
  // The undivided source enters every sum first with weight 1, so total can never be zero.
  float total = 1.0f;
  tb.pshare(1) = 1.0f;
  tb.n(ia0) += 1.0f;
  m = 1.0f;
  t = md.tcomp;
  const int32_t ima = deex_settings.ima;
  // Four-fragment partitions are limited to mass 110, which also keeps the two-digit fields of
  // iaf4 valid: the second and third parts stay at or below 36 and 54.
  const int32_t maxnf = ima == 2 ? 2 : (ima == 4 && ia0 <= 110 ? 4 : 3);
  for (int32_t nf = 2; nf <= maxnf && nf <= ia0; ++nf) {
    for (int32_t i = 1; i < nf; ++i) tb.j(i) = 0;
    tb.j(nf) = ia0;
    tb.disa_end = 0;
    for (;;) {
      disa(nf);
      if (tb.disa_end) break;
      float w = 0.0f, tp = 0.0f, ec = 0.0f;
      calcwe(nf, s0, ua, epsil0, w, tp, ec);
      total += w;
      for (int32_t i = 1; i <= nf; ++i) tb.n(tb.j(i)) += w;
      m += static_cast<float>(nf) * w;
      t += tp * w;
      tb.pshare(nf) += w;
      // Partitions beyond the list capacity still count in the sums and in pshare; they just
      // cannot be drawn individually.
      if (nf == 2 && tb.nw2 < mf_list2) {
        ++tb.nw2;
        tb.w2(tb.nw2) = w;
        tb.iaf2(tb.nw2) = 1000 * tb.j(1) + tb.j(2);
      } else if (nf == 3 && tb.nw3 < mf_list3) {
        ++tb.nw3;
        tb.w3(tb.nw3) = w;
        tb.iaf3(tb.nw3) = 1000000 * tb.j(1) + 1000 * tb.j(2) + tb.j(3);
      } else if (nf == 4 && tb.nw4 < mf_list4) {
        ++tb.nw4;
        tb.w4(tb.nw4) = w;
        // Packs the ascending masses into one integer, e.g. 5,12,30,53 becomes 51230053; chosaz
        // unpacks it with the same factors.
        tb.iaf4(tb.nw4) = 10000000 * tb.j(1) + 100000 * tb.j(2) + 1000 * tb.j(3) + tb.j(4);
      }
    }
  }
  for (int32_t i = 1; i <= ia0; ++i) tb.n(i) /= total;
  for (long i = 1; i <= 4; ++i) tb.pshare(i) /= total;
  for (int32_t i = 1; i <= tb.nw2; ++i) tb.w2(i) /= total;
  for (int32_t i = 1; i <= tb.nw3; ++i) tb.w3(i) /= total;
  for (int32_t i = 1; i <= tb.nw4; ++i) tb.w4(i) /= total;
  t /= total;
  m /= total;
}

namespace {

// Index in list w (1..count) where start plus the running sum first exceeds r; a draw past the
// rounded sum takes the last entry of positive weight.
template <class W>
int32_t pick(const W& w, int32_t count, float start, float r) {
  // Starting from the shares of the smaller multiplicities lets one random number choose both the
  // class and the partition within it.
  float run = start;
  int32_t last_positive = 0;
  for (int32_t i = 1; i <= count; ++i) {
    run += w(i);
    if (w(i) > 0.0f) last_positive = i;
    if (run > r && w(i) > 0.0f) return i;
  }
  return last_positive;
}

}  // namespace

// Draws one partition from the lists of framik. With shares 0.5 and 0.3 for one and two fragments,
// r = 0.62 selects a pair, the one where 0.5 plus the running weights passes 0.62. If the class
// has no entry of positive weight, nf stays 1 and the source is returned unchanged.
void chosaz(const float& a, const float& z, const float& t, int32_t& nf, float* pa, float* paz) {
  const float r = grn();
  const auto& p = tb.pshare;
  int32_t code[4] = {0, 0, 0, 0};
  nf = 1;
  if (r > p(1) && r <= p(1) + p(2)) {
    const int32_t i = pick(tb.w2, tb.nw2, p(1), r);
    if (i > 0) {
      nf = 2;
      code[0] = tb.iaf2(i) / 1000;
      code[1] = tb.iaf2(i) % 1000;
    }
  } else if (r > p(1) + p(2) && r <= p(1) + p(2) + p(3)) {
    const int32_t i = pick(tb.w3, tb.nw3, p(1) + p(2), r);
    if (i > 0) {
      nf = 3;
      code[0] = tb.iaf3(i) / 1000000;
      code[1] = tb.iaf3(i) / 1000 % 1000;
      code[2] = tb.iaf3(i) % 1000;
    }
  } else if (r > p(1) + p(2) + p(3) && p(4) > 0.0f) {
    const int32_t i = pick(tb.w4, tb.nw4, p(1) + p(2) + p(3), r);
    if (i > 0) {
      nf = 4;
      code[0] = tb.iaf4(i) / 10000000;
      code[1] = tb.iaf4(i) / 100000 % 100;
      code[2] = tb.iaf4(i) / 1000 % 100;
      code[3] = tb.iaf4(i) % 1000;
    }
  }
  if (nf == 1) {
    pa[0] = a;
    paz[0] = z;
    return;
  }
  // The codes hold ascending mass numbers; the list is largest first.
  for (int32_t i = 0; i < nf; ++i) pa[i] = static_cast<float>(code[nf - 1 - i]);
  chosz(a, z, t, nf, pa, paz);
}

void chosz(const float& a, const float& z, const float& t, const int32_t& nf, const float* pa,
           float* paz) {
  const int32_t iz = fort::int_(z + 0.5f);
  draw_charges(
      "CHOSZ", iz, nf, pa, paz,
      [&](float ai) { return ai > 1.5f && ai < 4.5f ? ai / 2.0f : z * ai / a; },
      [&](float ai) { return std::sqrt(ai * t / 200.0f); });
}

// Mean fragment numbers at trial potentials mu (per nucleon) and nu (per charge). v0, lambda, cc
// and bt must already be set by frag, and xz from mass 2 up by xza.
void multia(const float& t, const float& kappa, const float& mu, const float& nu) {
  const float f = kappa * md.v0 / (md.lambda * md.lambda * md.lambda);
  const float nn = 2.0f * f * std::exp(mu / t);
  const float np = 2.0f * f * std::exp((mu + nu - md.cc) / t);
  tb.light(1) = nn;
  tb.light(2) = np;
  tb.n(1) = nn + np;
  const auto& xz = tb.xz;
  // The prefactor is spin degeneracy times A^(3/2), here 3 * 2^1.5, and 3.174802 is 2^(5/3);
  // masses 3 and 4 follow the same pattern.
  tb.n(2) = 8.485281f * f *
            std::exp((2.0f * (mu + nu * xz(2)) + 2.796f - md.cc * xz(2) * xz(2) * 3.174802f) / t);
  tb.n(3) = 20.784609f * f *
            std::exp((3.0f * (mu + nu * xz(3)) + 9.224f - md.cc * xz(3) * xz(3) * 6.240251f) / t);
  tb.n(4) = 8.0f * f *
            std::exp((4.0f * (mu + nu * xz(4) + t * t / tb.e11(4)) + 30.11f -
                      md.cc * xz(4) * xz(4) * 10.079368f) /
                     t);
  tb.light(3) = tb.n(2);
  tb.light(4) = tb.n(3);
  tb.light(5) = tb.n(4);
  for (int32_t ia = 5; ia <= md.ia0; ++ia) {
    const float ai = static_cast<float>(ia);
    const float sym = 1.0f - 2.0f * xz(ia);
    const float p = ((mu + nu * xz(ia) + md.w0 + t * t / tb.e11(ia) - md.gamma * sym * sym) * ai -
                     md.bt * p23(ai) - md.cc * xz(ia) * xz(ia) * p53(ai)) /
                    t;
    // Large exponents are replaced by a number big enough to signal too much mass to calcmu
    // without overflowing. Tiny values become exactly zero, which entrop and seleca treat as
    // absent.
    float v = p > 30.0f ? 999.0f : ai * std::sqrt(ai) * f * std::exp(p);
    if (v < 1e-30f) v = 0.0f;
    tb.n(ia) = v;
  }
}

// Finds mu for a given nu so that the fragments add up to the source mass. The start value comes
// from the drop formula at mass 5. The residual is the missing share of the mass, positive while
// mu is too low, and each trial rewrites tb.n and tb.light through multia.
void calcmu(const float& t, const float& kappa, float& mu, const float& nu) {
  const auto& xz = tb.xz;
  const float s5 = 1.0f - 2.0f * xz(5);
  mu = -md.w0 - t * t / tb.e11(5) - nu * xz(5) + md.gamma * s5 * s5 +
       (2.0f / 3.0f) * md.bt / 1.71f + md.cc * 5.0f * xz(5) * xz(5) * 2.92f / 3.0f -
       1.5f * t / 5.0f;
  const bool ok = halve({1.0f, 0.001f, 61, 30, false}, mu, [&](float m) {
    multia(t, kappa, m, nu);
    float total = 0.0f;
    for (int32_t ia = 1; ia <= md.ia0; ++ia) total += static_cast<float>(ia) * tb.n(ia);
    return (md.a0 - total) / md.a0;
  });
  if (!ok) er.errma += 1.0f;
}

// Outer search: finds nu so that the fragments carry the source charge, solving mu anew in calcmu
// for every trial so that the mass balance holds too. The start value gives a fragment of the
// source's size the source's charge-to-mass ratio.
void xza(const float& t, const float& kappa, float& mu, float& nu) {
  const float g = md.gamma;
  nu = (2.0f * md.cc * p23(md.a0) + 8.0f * g) * md.z0 / md.a0 - 4.0f * g;
  const bool ok = halve({1.0f, 0.002f, 61, 30, false}, nu, [&](float v) {
    tb.xz(2) = tb.xz(3) = tb.xz(4) = 0.5f;
    for (int32_t ia = 5; ia <= md.ia0; ++ia) {
      const float d = 2.0f * md.cc * p23(static_cast<float>(ia)) + 8.0f * g;
      // Most probable charge fraction, (4 gamma + nu) over (8 gamma + 2 cc A^(2/3)); with nu = 0
      // and no Coulomb term it is one half.
      tb.xz(ia) = 4.0f * g / d + v / d;
    }
    calcmu(t, kappa, mu, v);
    // Known only after calcmu, since the proton share among free nucleons follows from their
    // computed numbers.
    tb.xz(1) = tb.light(2) / (tb.light(1) + tb.light(2));
    float total = 0.0f;
    for (int32_t ia = 1; ia <= md.ia0; ++ia) total += static_cast<float>(ia) * tb.xz(ia) * tb.n(ia);
    return (md.z0 - total) / md.z0;
  });
  if (!ok) er.errma += 1.0f;
}

void energa(const float& t) {
  const auto& xz = tb.xz;
  // xz enters linearly here because it is the share of protons, and only those carry Coulomb
  // energy.
  tb.ea(1) = md.cc * xz(1) + 1.5f * t;
  tb.ea(2) = md.cc * xz(2) * xz(2) * 3.174802f - 2.796f + 1.5f * t;
  tb.ea(3) = md.cc * xz(3) * xz(3) * 6.240251f - 9.224f + 1.5f * t;
  tb.ea(4) = md.cc * xz(4) * xz(4) * 10.079368f - 30.11f + 1.5f * t + 4.0f * t * t / tb.e11(4);
  for (int32_t ia = 5; ia <= md.ia0; ++ia) {
    const float ai = static_cast<float>(ia);
    const float sym = 1.0f - 2.0f * xz(ia);
    tb.ea(ia) = (t * t / tb.e11(ia) - md.w0 + md.gamma * sym * sym) * ai +
                (md.bt - t * md.dbt) * p23(ai) + md.cc * xz(ia) * xz(ia) * p53(ai) + 1.5f * t;
  }
}

// Excitation energy per nucleon u and multiplicity m at a given temperature. The order matters:
// param supplies the coefficients, the volume and Coulomb quantities follow, xza fills the
// multiplicities, and only then can energa and entrop use them.
void frag(const float& t, const float& kappa, float& mu, float& nu, float& u, float& m) {
  param(t, deex_settings.epsil0);
  const float rr0 = md.r0 * p13(md.a0);
  const float r = rr0 * std::cbrt(1.0f + kappa);
  md.v0 = 4.18879f * md.r0 * md.r0 * md.r0 * md.a0;
  md.x = rr0 / r;
  md.e0 = source_e0();
  md.lambda = 16.15f / std::sqrt(t);
  md.cc = 0.864f / md.r0 * (1.0f - md.x);
  xza(t, kappa, mu, nu);
  energa(t);
  float s = 0.0f;
  entrop(t, kappa, s);
  float e = 0.0f, mult = 0.0f;
  for (int32_t ia = 1; ia <= md.ia0; ++ia) {
    e += tb.n(ia) * tb.ea(ia);
    mult += tb.n(ia);
  }
  u = (0.864f * md.z0 * md.z0 / r + e - md.e0) / md.a0;
  m = mult;
}

// Finds the temperature at which frag reproduces the excitation energy ua, and stores the matching
// potentials for later draws. ua must be above zero, as the residual is divided by it.
void fragte(const float& a, const float& z, const float& ua, float& kappa, const float& epsil0,
            float& t, float& mu, float& nu, float& m) {
  er.errma = 0.0f;
  set_source(a, z);
  md.zda = md.z0 / md.a0;
  // Estimated multiplicity that fixes the free volume, e.g. ua = 5 and a = 100 give 4.465. The
  // minimum of 2 keeps kappa above zero, without which every multiplicity would vanish.
  const float me = std::fmax(2.0f, (1.0f + 2.31f * (ua - 3.5f)) * a / 100.0f);
  const float chi = 1.0f + coulomb_mev_fm_single * (std::cbrt(me) - 1.0f) / (1.17f * p13(a));
  kappa = chi * chi * chi - 1.0f;
  build_e11(epsil0);
  // Starting guess from ua = 0.12 T^2, so ua = 3 starts at T = 5.
  t = std::fmax(std::sqrt(ua / 0.12f), 0.0012f);
  const float kf = kappa;
  const bool ok = halve({1.0f, 0.003f, 61, 30, true}, t, [&](float tt) {
    float u = 0.0f;
    frag(tt, kf, mu, nu, u, m);
    return (ua - u) / ua;
  });
  if (!ok) er.errma += 1.0f;
  tb.mu = mu;
  tb.nu = nu;
}

// Draws masses in proportion to tb.n until they reach ia, and starts again if they overshoot. na
// receives the number of fragments of each mass and nf their total.
void seleca(const int32_t& ia, int32_t* na, int32_t& nf) {
  float c[mf_max_mass];
  float m = 0.0f;
  int32_t last_positive = 1;
  for (int32_t a = 1; a <= ia; ++a) {
    m += tb.n(a);
    c[a - 1] = m;
    if (tb.n(a) > 0.0f) last_positive = a;
  }
  // Accepted sets must also have a multiplicity near the mean m; for m = 6.25 the tolerance is 3,
  // which admits 4 to 9 fragments.
  const float tol = std::sqrt(m) + 0.5f;
  for (int32_t draw = 1; draw <= sampler_draw_cap; ++draw) {
    for (int32_t a = 0; a < ia; ++a) na[a] = 0;
    nf = 0;
    int32_t sum = 0, prev = last_positive;
    while (sum < ia) {
      const float r = m * grn();
      // Used if rounding lets r reach the last cumulative sum: the previous mass is repeated, or
      // at the start the heaviest mass with a positive number.
      int32_t pickd = prev;
      for (int32_t a = 1; a <= ia; ++a)
        if (r < c[a - 1]) {
          pickd = a;
          break;
        }
      prev = pickd;
      ++na[pickd - 1];
      ++nf;
      sum += pickd;
    }
    if (sum == ia && std::fabs(m - static_cast<float>(nf)) <= tol) {
      note_sampler_draws(draw);
      return;
    }
  }
  deex_give_up("SELECA", md.a0, md.z0, sampler_draw_cap);
}

void selecz(const float& t, const float& nu, const int32_t& iz, const int32_t& nf, const float* pa,
            float* paz) {
  const float nn = tb.light(1), np = tb.light(2);
  const float cc = md.cc;
  // Single nucleons take their charge from the neutron and proton numbers first; the common
  // charge draw then leaves them as they are (their interval is 0..1 around the drawn value).
  draw_charges(
      "SELECZ", iz, nf, pa, paz,
      [&](float ai) {
        if (ai < 1.5f) return grn() > nn / (nn + np) ? 1.0f : 0.0f;
        if (ai < 4.5f) return ai / 2.0f;
        // Same charge fraction as in xza, with gamma = 25 written out; the Coulomb term also
        // narrows the width below.
        return (100.0f + nu) * ai / (200.0f + 2.0f * cc * p23(ai));
      },
      [&](float ai) {
        if (ai < 1.5f) return 0.0f;
        return std::sqrt(ai * t / (200.0f + 2.0f * cc * p23(ai)));
      });
}

void select(const float& a, const float& z, const float& t, const float& nu, int32_t& nf, float* pa,
            float* paz) {
  const int32_t ia = fort::int_(a + 0.5f);
  const int32_t iz = fort::int_(z + 0.5f);
  int32_t na[mf_max_mass];
  seleca(ia, na, nf);
  int32_t k = 0;
  // Listing the heaviest fragment first means that the charge remainder in draw_charges falls on
  // it, where one unit matters least.
  for (int32_t m = ia; m >= 1; --m)
    for (int32_t c = 0; c < na[m - 1]; ++c) pa[k++] = static_cast<float>(m);
  selecz(t, nu, iz, nf, pa, paz);
}

// Temperature of one drawn partition from its energy balance, using the masses from mass_excess
// instead of the average formulas. t is the starting value on entry. x, dbt and e11 are taken as
// framik or fragte left them. If eq and ec alone exceed the available energy, no temperature can
// balance it; a failed search is counted and returned as false.
bool findt(const float& ua, const float* pa, const float* paz, const int32_t& nf, float& t,
           findt_terms& terms) {
  er.errfr = 0.0f;
  const float d0 = mass_excess(md.a0, md.z0);
  float dsum = 0.0f, es = 0.0f;
  for (int32_t i = 0; i < nf; ++i) {
    dsum += mass_excess(pa[i], paz[i]);
    es += 0.864f * paz[i] * paz[i] / (md.r0 * p13(pa[i]));
  }
  const float eq = dsum - d0;
  const float ec = md.x * (0.864f * md.z0 * md.z0 / (md.r0 * p13(md.a0)) - es);
  float ei = 0.0f, et = 0.0f;
  t = std::fmax(t, 0.0012f);
  const bool ok = halve({0.5f, 0.003f, 121, 30, true}, t, [&](float tt) {
    et = 1.5f * tt * static_cast<float>(nf);
    ei = 0.0f;
    for (int32_t i = 0; i < nf; ++i) {
      const int32_t ia = fort::int_(pa[i] + 0.1f);
      if (ia <= 3) continue;
      ei += pa[i] * tt * tt / tb.e11(ia);
      // Low-temperature form of the surface heat, 2.5 b0 A^(2/3) (T/tc)^2, which is what bt - T
      // dbt adds to b0 at second order. A zero dbt marks a surface without temperature dependence,
      // so the term is dropped.
      if (md.dbt != 0.0f && ia != 4)
        ei += 2.5f * pa[i] * tt * tt * md.b0 / (md.tc * md.tc * p13(pa[i]));
    }
    return (ua - (et + ei + eq + ec) / md.a0) / ua;
  });
  terms = {et, ec, es, ei, eq};
  if (!ok) er.errfr += 1.0f;
  return ok;
}

void entrop(const float& t, const float& kappa, float& s) {
  const float f = kappa * md.v0 / (md.lambda * md.lambda * md.lambda);
  // Translational (Sackur-Tetrode) entropy of n particles of degeneracy times A^(3/2) weight g.
  auto gas = [f](float n, float g) { return n > 0.0f ? n * (std::log(g * f / n) + 2.5f) : 0.0f; };
  float sum = gas(tb.light(1), 2.0f) + gas(tb.light(2), 2.0f) + gas(tb.n(2), 8.485281f) +
              gas(tb.n(3), 20.784609f) + gas(tb.n(4), 8.0f);
  if (tb.n(4) > 0.0f) sum += tb.n(4) * 8.0f * t / tb.e11(4);
  for (int32_t ia = 5; ia <= md.ia0; ++ia) {
    const float ai = static_cast<float>(ia);
    const float n = tb.n(ia);
    if (n <= 0.0f) continue;
    sum += gas(n, ai * std::sqrt(ai)) + n * (2.0f * t * ai / tb.e11(ia) - md.dbt * p23(ai));
  }
  s = sum;
  multifrag_entropy.s = sum;
}

}  // namespace kv
