// Microscopic nuclear cross sections: the hadron-nucleus table and the nucleus-nucleus formula.
#include "media/cross_sections.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "media/media_tables.hpp"
#include "media/particle_codes.hpp"
#include "recio/formatted_write.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/level_parameters.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/text_utils.hpp"

namespace kv {

namespace {

// Lays the diagnostic out by its format text in message_text and ends the run.
template <class... Args>
[[noreturn]] void microd_fail(const char* format_text, const Args&... args) {
  // The text is built in a string first, then copied with a bound, so a diagnostic longer than
  // msgbuf is cut off but still ends in a null.
  const std::string text = recio::format(format_text, args...);
  std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s", text.c_str());
  kv_err(message_text.msgbuf, ex::software);
}

// Three-point Lagrange interpolation through (x1, y1), (x2, y2), (x3, y3).
float quadratic(float x, float x1, float x2, float x3, float y1, float y2, float y3) {
  // Each term equals its own y at its own x and vanishes at the other two. The three x values must
  // differ, or a denominator is zero. Outside them the parabola extrapolates and can turn
  // negative.
  return y1 * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3)) +
         y2 * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3)) +
         y3 * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
}

// The hadron table, directly or between the neighbours of an untabulated nuclide in A^(2/3).
void table_path(int32_t row, float t, int32_t id, int32_t jpart, float& sigtot, float& sigin) {
  const auto& x = nuclear_xs_tables;
  // A negative record number marks a nuclide without a column of its own; pair then names the
  // columns to work from.
  const int32_t c = x.nrec(id);
  if (c >= 0) {
    miclin(row, t, c, sigtot, sigin);
  } else {
    const int32_t i1 = x.pair(1, id), i2 = x.pair(2, id);
    const float a23 = std::pow(element_table.atwei(id), 2.0f / 3.0f);
    const float a1 = std::pow(element_table.atwei(x.invern(i1)), 2.0f / 3.0f);
    float t1 = 0, n1 = 0;
    miclin(row, t, i1, t1, n1);
    // The last column has no upper neighbour, so its values are scaled by the ratio of A^(2/3)
    // instead.
    if (i1 == num_xs_nuclei) {
      sigtot = t1 * a23 / a1;
      sigin = n1 * a23 / a1;
    } else {
      const float a2 = std::pow(element_table.atwei(x.invern(i2)), 2.0f / 3.0f);
      float t2 = 0, n2 = 0;
      miclin(row, t, i2, t2, n2);
      // Linear weight in A^(2/3). For mass 27 between neighbours of mass 8 and 64 it is (9 - 4) /
      // (16 - 4) = 0.417.
      const float f = (a23 - a1) / (a2 - a1);
      sigtot = t1 + (t2 - t1) * f;
      sigin = n1 + (n2 - n1) * f;
    }
  }
  const float renorm = level_parameters.parlev(40);
  sigtot *= renorm;
  sigin *= renorm;
  if (beam_parameters.apcorr == 1 && jpart == kind_antiproton) {
    sigtot *= 1.08f;
    sigin *= 1.08f;
  }
}

// The nuclide that stands for a projectile nucleus hit by a proton at rest.
int32_t projectile_as_target(float ap, float zp) {
  struct entry {
    float a, z;
    int32_t id;
  };
  // Matches are exact float comparisons, so ap and zp must be whole numbers. A nucleus not listed
  // falls back to its charge as the nuclide id: ap 12, zp 6 gives 6.
  constexpr entry known[] = {{2, 1, 101}, {3, 1, 102},  {3, 2, 104},   {235, 92, 103},
                             {6, 3, 105}, {10, 5, 106}, {240, 94, 107}};
  for (const entry& e : known)
    if (ap == e.a && zp == e.z) return e.id;
  return static_cast<int32_t>(zp);
}

}  // namespace

void serch4(const float& t, const int32_t& n, const int32_t& i, const int32_t& row, int32_t& lo,
            int32_t& hi) {
  const auto& c = nuclear_xs_tables.crosec;
  // Keeps energy(lo) < t <= energy(hi) while halving, which needs energy(1) < t <= energy(n) on
  // entry and n of at least 2. With energies 10, 20, 50, 100, 200 and t = 30, mid 3 lowers hi to
  // 3, mid 2 raises lo to 2, and the loop ends at 2, 3.
  lo = 1;
  hi = n;
  do {
    const int32_t mid = (lo + hi) / 2;
    if (t <= c(mid, 1, i, row))
      hi = mid;
    else
      lo = mid;
  } while (hi != lo + 1);
}

void miclin(const int32_t& row, const float& t, const int32_t& i, float& sigtot, float& sigin) {
  const auto& c = nuclear_xs_tables.crosec;
  // The number of points is stored in the energy column itself, in the slot after the last
  // possible point.
  int32_t n = static_cast<int32_t>(c(max_xs_points + 1, 1, i, row));
  auto e = [&](int32_t k) { return c(k, 1, i, row); };
  // Fits both cross sections through points k, k + 1 and k + 2, so k may not exceed n - 2.
  auto through = [&](int32_t k) {
    sigtot = quadratic(t, e(k), e(k + 1), e(k + 2), c(k, 2, i, row), c(k + 1, 2, i, row),
                       c(k + 2, 2, i, row));
    sigin = quadratic(t, e(k), e(k + 1), e(k + 2), c(k, 3, i, row), c(k + 1, 3, i, row),
                      c(k + 2, 3, i, row));
  };
  if (t <= e(1)) {
    if (row == 5 || row == 6) {
      through(1);
    } else if (e(1) <= 0.0f) {
      sigtot = c(1, 2, i, row);
      sigin = c(1, 3, i, row);
      return;
    } else {
      const float a = element_table.atwei(nuclear_xs_tables.invern(i));
      // Falls from 1 at the first tabulated energy to 0 at t = 0, on an energy scale set by the
      // mass number. With a = 10, e(1) = 20 and t = 10 it is (e - 1) / (e^2 - 1) = 0.269.
      const float f = (std::exp(t / a) - 1.0f) / (std::exp(e(1) / a) - 1.0f);
      sigtot = c(1, 2, i, row) * f;
      sigin = c(1, 3, i, row) * f;
      return;
    }
  } else if (t >= e(n - 1)) {
    // Uses the last three points, also for energies beyond the table. Taking this branch from e(n
    // - 1) on keeps lo at n - 2 or less in the bisection below, so through(lo) stays inside the
    // table.
    through(n - 2);
  } else {
    int32_t lo = 0, hi = 0;
    serch4(t, n, i, row, lo, hi);
    through(lo);
  }
  // A parabola can dip below zero between or beyond its points.
  sigtot = std::max(sigtot, 0.0f);
  sigin = std::max(sigin, 0.0f);
}

float fc(const float& e, const float& b) {
  const auto& s = sigion_state;
  // Converts to centre-of-mass energy with the masses in sigion_state, which sigion must have set
  // beforehand.
  const float ec = e * s.mt / (s.mp + s.mt);
  const float x = (ec - b) / 1.2f;
  // For large x, ln(1 + exp(x)) is practically x (at 5 they differ by about 0.007), and skipping
  // exp avoids overflow. At the barrier itself x = 0 and the result is ln 2 / ec.
  if (x > 5.0f) return x / ec;
  return std::log(1.0f + std::exp(x)) / ec;
}

float fhs(const int32_t& k, const float& e, const float& c) {
  const auto& s = sigion_state;
  // Relativistic centre-of-mass momentum squared; 197.4 / p then gives the reduced wavelength in
  // fm, which enlarges the radius at low energy.
  const float p2 =
      s.mt * s.mt * e * (e + 2.0f * s.mp) / ((s.mp + s.mt) * (s.mp + s.mt) + 2.0f * s.mt * e);
  const float lambda = 197.4f / std::sqrt(p2);
  const float ecm = std::sqrt(s.mp * s.mp + p2) - s.mp + std::sqrt(s.mt * s.mt + p2) - s.mt;
  const float r = s.cp + s.ct + 1.85f * s.cp * s.ct / (s.cp + s.ct) + lambda - c;
  // The last factor is the Coulomb reduction. It turns negative when ecm is below the barrier, and
  // sigion cuts the result at zero.
  return static_cast<float>(k) * 38.013363f * r * r *
         (1.0f - (s.q / (s.rc * (s.cp + s.ct) + lambda)) / ecm);
}

float sigion(const int32_t& kind, const float& ap, const float& zp, const float& at,
             const float& zt, const float& e) {
  // Total (kind 1) gives the factor 2 and reaction (kind 2) gives 1; a kind of 3 or more is
  // rejected with a zero result.
  int32_t k = 3 - kind;
  if (k <= 0 || ap < 1.0f || ap > 240.0f || at < 3.0f || at > 240.0f || std::fabs(zp) < 1.0f ||
      e < 1.0f)
    return 0.0f;
  // The lighter nucleus is the projectile, at the same energy per nucleon.
  float pa = ap, pz = zp, ta = at, tz = zt, en_total = e;
  if (pa > ta) {
    std::swap(pa, ta);
    std::swap(pz, tz);
    // Mass 40 at 4000 MeV on mass 12 becomes mass 12 at 4000 * 12 / 40 = 1200 MeV on mass 40,
    // still 100 MeV per nucleon.
    en_total = e * at / ap;
  }
  const float en = en_total / pa;
  // fhs and fc read these fields rather than taking them as arguments, so all are filled, after
  // the swap, before either is called.
  auto& s = sigion_state;
  const bool alpha = std::fabs(pa - 4.0f) < 0.1f;
  s.mp = sigion_nucleon_mass * pa;
  s.mt = sigion_nucleon_mass * ta;
  s.cp = std::cbrt(pa);
  s.ct = std::cbrt(ta);
  s.q = coulomb_mev_fm_single * pz * tz;
  s.rc = alpha ? 1.3f : 1.4f;
  const auto& cx = nuclear_xs_tables.cx;
  // Each kind owns 25 entries of cx: one high-energy constant at base, then four mass classes of
  // six. For reaction, the heaviest class reads 2 to 7 and pa < 2.1 reads 14 to 19.
  const int32_t base = kind == 1 ? 26 : 1;
  // Mass classes of the projectile; the boundaries themselves go to the lighter class.
  int32_t g = base;
  if (pa < 2.1f)
    g = base + 12;
  else if (pa < 4.1f)
    g = base + 6;
  else if (pa < 9.1f)
    g = base + 18;
  const float t1 = cx(g + 1), a1 = cx(g + 2), b1 = cx(g + 3);
  const float t2 = cx(g + 4), a2 = cx(g + 5), b2 = cx(g + 6);
  float c = 0;
  if (en >= t1)
    c = cx(base);
  else if (en >= t2)
    c = a1 + b1 * std::log10(en);
  else
    c = a2 + b2 * std::log10(en);
  float sigma = 0;
  if (en >= 10.0f) {
    sigma = fhs(k, en_total, c);
  } else {
    const float e10 = 10.0f * pa;
    // log10(10) = 1, so a2 + b2 is the low-energy fit for c at 10 MeV per nucleon. The fc ratio
    // then carries that cross section down in energy and is 1 at the joint.
    const float sigma10 = fhs(k, e10, a2 + b2);
    const float rb = alpha ? 1.4f : 1.45f;
    const float b = coulomb_mev_fm_single * pz * tz / (rb * (s.cp + s.ct));
    s.rc = rb;
    sigma = sigma10 * fc(en_total, b) / fc(e10, b);
  }
  return std::max(sigma, 0.0f);
}

void microd(const int32_t& jpart, const float& t, const int32_t& id, float& sigtot, float& sigin) {
  if (id < 1 || id > 107) microd_fail("(' MICROD DIAGNOSTIC: INVALID NUCLID=',I6)", id);
  if (t < 0.0f) microd_fail("(' MICROD DIAGNOSTIC: INVALID TMEV=',F12.4)", t);
  const int32_t row = cross_section_row(jpart);
  if (row < 0)
    microd_fail("(' MICROD DIAGNOSTIC: PARTICLE TYPE JPART=',I2,' DON''T ESTABLISHED')", jpart);
  // Elementary kinds finish here with the table's renormalisation, parlev(40); the nucleus-nucleus
  // result takes parlev(39) at the end.
  if (is_elementary(jpart)) {
    table_path(row, t, id, jpart, sigtot, sigin);
    return;
  }
  float ap = 0, zp = 0;
  switch (jpart) {
    case kind_deuteron:
      ap = 2, zp = 1;
      break;
    case kind_triton:
      ap = 3, zp = 1;
      break;
    case kind_helium3:
      ap = 3, zp = 2;
      break;
    case kind_alpha:
      ap = 4, zp = 2;
      break;
    default:
      ap = projectile_az.aproj, zp = projectile_az.zproj;
      break;
  }
  const int32_t proton_row = particle_codes.lpart(kind_proton);
  if (ap == 1.0f && zp == 1.0f) {
    table_path(proton_row, t, id, kind_proton, sigtot, sigin);
    return;
  }
  if (id == 1) {
    // Inverse kinematics: a proton of the same energy per nucleon on the projectile nucleus.
    table_path(proton_row, t / ap, projectile_as_target(ap, zp), 2, sigtot, sigin);
    return;
  }
  const float at = element_table.atwei(id), zt = element_table.znuc(id);
  const float emin = std::min(at, ap);
  // The formula is evaluated no lower than emin; smaller energies are scaled down from there
  // further below.
  const float e = t < emin ? emin : t;
  const int32_t total = 1, reaction = 2;
  if (at == 2.0f && zt == 1.0f) {
    // Deuteron target: the cross section on an alpha particle, scaled.
    sigtot = 0.63f * sigion(total, ap, zp, 4.0f, 2.0f, e);
    sigin = 0.63f * sigion(reaction, ap, zp, 4.0f, 2.0f, e);
    if (ap == 2.0f && zp == 1.0f) sigin = std::min(sigtot, sigin);
  } else {
    sigtot = sigion(total, ap, zp, at, zt, e);
    float s2 = 0;
    if (e / ap > 450.0f && e / ap < 700.0f) {
      // Between 450 and 700 MeV per nucleon the reaction value is a spline through two close pairs
      // of points at the ends. For ap = 12 they lie at 5388, 5400, 8400 and 8412 MeV.
      float x[4] = {449.0f * ap, 450.0f * ap, 700.0f * ap, 701.0f * ap}, y[4];
      for (int j = 0; j < 4; ++j) y[j] = sigion(reaction, ap, zp, at, zt, x[j]);
      s2 = cspline(e, x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3]);
    } else {
      s2 = sigion(reaction, ap, zp, at, zt, e);
    }
    sigin = std::min(sigtot, s2);
  }
  if (t < emin) {
    // Computed in double: exp of a heavy ion's mass number overflows single precision.
    const double f = std::expm1(static_cast<double>(t)) / std::expm1(static_cast<double>(emin));
    sigtot = static_cast<float>(sigtot * f);
    sigin = static_cast<float>(sigin * f);
  }
  const float renorm = level_parameters.parlev(39);
  sigtot *= renorm;
  sigin *= renorm;
}

}  // namespace kv
