// Cascade diagnostics: histogram accumulators and the buffers that nothing reads.
#include "reaction/cascade_diagnostics.hpp"

#include <cmath>

#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade.hpp"
#include "reaction/cascade_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// Class 1..5 of a clider value; 0 for a value exactly on a class edge, which is not recorded.
int clider_class(double c) {
  // The edges are compared in single precision, so any double that rounds to an edge counts as
  // being on it: both 0.1 and the widened 0.1f are caught.
  const float f = static_cast<float>(c);
  if (f == 0.1f || f == 0.4f || f == 0.6f || f == 0.8f) return 0;
  if (c < sp(0.1f)) return 1;
  if (c < sp(0.4f)) return 2;
  if (c < sp(0.6f)) return 3;
  if (c < sp(0.8f)) return 4;
  return 5;
}

template <long C>
void fill(diag_histograms<C>& h, double x, double w, int32_t column) {
  // Each column is a histogram of diag_bins words, whose last five hold the sums described at
  // dhist1 rather than bins.
  dhist3(x, h.xmin, h.xmax, h.dx, h.rx.data(), static_cast<int32_t>(diag_bins),
         static_cast<int32_t>(C), w, column);
}

void classified(diag_histograms<5>* tables, farray<double, 3, 5>* sums, int32_t p, double x) {
  const int c = clider_class(cascade_pair_tables.clider(p));
  if (c == 0) return;
  // Particles with a nonzero ime(5, p) go to the second table and its sums, the others to the
  // first.
  const int table = memorx.ime(5, p) != 0 ? 1 : 0;
  diag_histograms<5>& h = tables[table];
  if (x < 0.0) {
    sums[table](1, c) += 1.0;
    return;
  }
  // The axis is logarithmic. Zero and values up to 10^xmin have no usable logarithm, so they are
  // put at xmin and fall into the first bin: with xmin = -1, x = 0.05 is filled as -1.
  const double y = x > std::pow(10.0, h.xmin) ? std::log10(x) : h.xmin;
  fill(h, y, 1.0, c);
  sums[table](1, c) += x;
  sums[table](2, c) += 1.0;
}

template <long C>
void prepare(diag_histograms<C>& h, double lo, double hi, double dx) {
  h.rx.fill(0.0);
  h.xmin = lo;
  h.xmax = hi;
  h.dx = dx;
}

template <long C>
void normalise(diag_histograms<C>& h) {
  const long n = diag_bins;
  for (long j = 1; j <= C; ++j) {
    // Turns the sums of x into means: slot n - 1 over the weight inside the range, slot n over the
    // whole weight including underflow and overflow. Empty columns are left alone. Run it once
    // after filling, as a second call would divide again.
    if (h.rx(n - 3, j) != 0.0) h.rx(n - 1, j) /= h.rx(n - 3, j);
    const double all = h.rx(n - 4, j) + h.rx(n - 3, j) + h.rx(n - 2, j);
    if (all != 0.0) h.rx(n, j) /= all;
  }
}

}  // namespace

void dhist1(const double& x, const double& xmin, const double& xmax, const double& dx, double* rx,
            const int32_t& n, const double& w) {
  // From the end of the array, the slots hold the sum of x over all entries, the sum inside the
  // range, the overflow weight, the weight inside the range and the underflow weight. This sum is
  // taken before the range tests, so it includes outliers.
  rx[n - 1] += x * w;
  if (x < xmin) {
    rx[n - 5] += w;
    return;
  }
  if (x >= xmax) {
    rx[n - 3] += w;
    return;
  }
  // The index stays a double until it has passed the test, because converting a double too large
  // for int32_t is undefined. For example, xmin = -1, dx = 0.2 and x = 0.3 give 6.5, hence index
  // 6.
  const double i = std::trunc((x - xmin) / dx);
  if (i <= n - 5) {
    rx[static_cast<int32_t>(i)] += w;
    rx[n - 2] += x * w;
    rx[n - 4] += w;
  }
}

void dhist2(const double& x, const double& xmin, const double& xmax, const double& dx, double* rx,
            const int32_t& n, const double& w, const int32_t& j) {
  double* c = rx + static_cast<long>(j - 1) * n;
  // Unlike dhist1, the sums of x here leave out the weight while the counts include it, so the two
  // agree only for w = 1.
  c[n - 1] += x;
  if (x < xmin) {
    c[n - 5] += w;
    return;
  }
  if (x >= xmax) {
    c[n - 3] += w;
    return;
  }
  const double i = std::trunc((x - xmin) / dx);
  if (i <= n - 5) {
    c[static_cast<int32_t>(i)] += w;
    c[n - 2] += x;
    c[n - 4] += w;
  }
}

void dhist3(const double& x, const double& xmin, const double& xmax, const double& dx, double* rx,
            const int32_t& n, const int32_t&, const double& w, const int32_t& j) {
  // Columns lie one after another, n words each, and j counts from 1. The number of columns is not
  // needed to find one, so that argument is ignored.
  dhist1(x, xmin, xmax, dx, rx + static_cast<long>(j - 1) * n, n, w);
}

void dhist4(const double& x, const double& xmin, const double& xmax, const double& dx, double* rx,
            const int32_t& n, const int32_t& m, const int32_t&, const double& w, const int32_t& j,
            const int32_t& k) {
  // The first index runs fastest, then j, then k. With n = 20, m = 5, j = 2 and k = 3 the column
  // starts at (2 * 5 + 1) * 20 = 220.
  dhist1(x, xmin, xmax, dx, rx + (static_cast<long>(k - 1) * m + (j - 1)) * n, n, w);
}

void tevolv(const double& e, const double& t, const int32_t& kind) {
  auto& h = cascade_diagnostics.event_times;
  // t must be positive. Columns 1 and 2 take every event, by count and weighted with e; columns 3
  // and 4 repeat this for kinds other than 1.
  const double y = std::log10(t);
  fill(h, y, 1.0, 1);
  fill(h, y, e, 2);
  if (kind != 1) {
    fill(h, y, 1.0, 3);
    fill(h, y, e, 4);
  }
}

void htforl(const int32_t& p, const double& tf) {
  classified(cascade_diagnostics.formation, cascade_diagnostics.formation_sums, p, tf);
}

void htforp(const int32_t& p, const double& tk) {
  classified(cascade_diagnostics.proper, cascade_diagnostics.proper_sums, p, tk);
}

void kinemr(const double*, const int32_t& p, double* out3, double& tk) {
  const auto& pme = memorx.pme;
  out3[0] = out3[1] = out3[2] = 0.0;
  // Lorentz factor from kinetic energy and mass, pme(8, p) and pme(9, p); the mass must not be
  // zero.
  const double g = (pme(8, p) + pme(9, p)) / pme(9, p);
  const double t7 = pme(7, p);
  // The factor times the interval between pme(7, p) and the position in pme(1..3, p). fabs keeps
  // the root real when the position part is the larger. tk is set before htforp records it.
  tk = g * std::sqrt(std::fabs(t7 * t7 - pme(1, p) * pme(1, p) - pme(2, p) * pme(2, p) -
                               pme(3, p) * pme(3, p)));
  htforp(p, tk);
}

namespace {

// Words of the state header of a snapshot or event record: time, particle count, nucleon
// counts, residue A, Z, U and momenta, exciton counts, collision counters.
constexpr int32_t state_header_words = 29;
// The room checks before a record is written and the stride of up1 rely on this count, so it must
// match what put_particles and upacov write.
constexpr int32_t record_particle_words = 11;  // pme(1..9), charge, identity code
constexpr int32_t record_nucleon_words = 4;    // position from the nucleus centre, proton flag

void put(float v) {
  auto& d = cascade_diagnostics;
  // Incremented before the write, so up2_fill is the index of the last word used and up2 counts
  // from 1. There is no bounds check here: callers make sure of the room for a whole record first.
  ++d.up2_fill;
  cascade_pair_tables.up2(d.up2_fill) = v;
}

// The layout of the records is this program's own: nothing reads them back.
void put_state(double t, int32_t mv, int32_t na1, int32_t na2) {
  // The words written must add up to state_header_words: 4 + 2 * 6 + 2 * 2 + 8 + 1 = 29.
  const auto& is = interaction_scalars;
  const auto& cw = cascade_work;
  put(static_cast<float>(t));
  put(static_cast<float>(mv));
  put(static_cast<float>(na1));
  put(static_cast<float>(na2));
  for (int k = 1; k <= 2; ++k) {
    put(static_cast<float>(is.acas(k)));
    put(static_cast<float>(is.zcas(k)));
    put(static_cast<float>(is.ucas(k)));
    for (int a = 1; a <= 3; ++a) put(static_cast<float>(is.pcas(a, k)));
  }
  for (int k = 1; k <= 2; ++k) {
    put(static_cast<float>(is.exn(k)));
    put(static_cast<float>(is.exh(k)));
  }
  for (int k = 1; k <= 8; ++k) put(static_cast<float>(cw.ncolk(k)));
  put(static_cast<float>(cw.ncoll));
}

void put_particles(int32_t mv) {
  const auto& m = memorx;
  for (int32_t p = 1; p <= mv; ++p) {
    for (int w = 1; w <= 9; ++w) put(static_cast<float>(m.pme(w, p)));
    put(static_cast<float>(m.ime(1, p)));
    put(static_cast<float>(idpme_block.idpme(p)));
  }
}

// A particle that no collision, absorption or decay of the cascade can reach any more: no
// nucleon of a nucleus that still has nucleons may meet it, it has no pair with another
// particle, it is no nucleon that the residue's potential could still hold, and it is stable.
bool finished(int32_t p, int32_t na1, int32_t na2) {
  const auto& tt = cascade_time_tables;
  const auto& m = memorx;
  const bool free1 = tt.myp(p) == 0 || na1 == 0;
  const bool free2 = tt.myt(p) == 0 || na2 == 0;
  // Baryon number 1 without strangeness. Such a particle never counts as finished, so upacov takes
  // it out only when called with all = 1.
  const bool nucleon = m.ime(4, p) == 1 && m.ime(3, p) == 0;
  return free1 && free2 && tt.myy(p) == 0 && !nucleon && m.ime(5, p) == 0;
}

}  // namespace

void shockf(const double& t1, const double& t2, const int32_t& na1, const int32_t& na2,
            const int32_t& mv, const int32_t& flag) {
  if (flag == 1) return;
  auto& d = cascade_diagnostics;
  for (long s = 1; s <= 15; ++s) {
    const double ts = d.shock_times(s);
    // The window is half open, so a snapshot time on the border of two adjoining steps is recorded
    // in one of them only. With t1 = 3 and t2 = 6 it covers 1 up to but not including 2.
    if (ts < t1 / 3.0 || ts >= t2 / 3.0) continue;
    // Checked before the first word, so a record is never begun without room. The 50 covers the 29
    // header words with some to spare.
    if (d.up2_fill + record_particle_words * mv + record_nucleon_words * (na1 + na2) + 50 > 69999)
      wtap10();
    put_state(ts, mv, na1, na2);
    put_particles(mv);
    const auto& nu = cascade_nuclei;
    const int32_t counts[2] = {na1, na2};
    for (int k = 1; k <= 2; ++k)
      for (int32_t i = 1; i <= counts[k - 1]; ++i) {
        for (int a = 1; a <= 3; ++a) put(static_cast<float>(nu.xc(k, i, a)));
        put(static_cast<float>(nu.iz(k, i)));
      }
    ++d.up2_records;
    // At most one snapshot per call: further times in the same window are passed over.
    return;
  }
}

void colec(const int32_t& mv) {
  auto& d = cascade_diagnostics;
  if (d.up2_fill + state_header_words + record_particle_words * mv > 69998) wtap10();
  // Zero nucleon counts mark a record without nucleon words, so a record's length follows from its
  // own header.
  put_state(cascade_pair_tables.tcasc, mv, 0, 0);
  put_particles(mv);
  ++d.up2_records;
}

void upacov(int32_t& mv, int32_t& nout, const int32_t& all, const int32_t& na1,
            const int32_t& na2) {
  auto& m = memorx;
  auto& cw = cascade_work;
  auto& up1 = cascade_time_tables.up1;
  nout = 0;
  int32_t p = 1;
  while (p <= mv) {
    if (all != 1 && !finished(p, na1, na2)) {
      // p advances only past a particle that stays. After a removal the same slot is tested again,
      // because it now holds the former last particle.
      ++p;
      continue;
    }
    const long base = static_cast<long>(record_particle_words) * nout;
    // When up1 is full the remaining particles stay where they are, with mv and nout still
    // consistent. With 11 words each, 5999 particles fit.
    if (base + record_particle_words > 65999) return;
    const double px = m.pme(4, p), py = m.pme(5, p), pz = m.pme(6, p);
    const double e = m.pme(8, p) + m.pme(9, p);
    // Back along the straight path to the clock reading at which the particle was made.
    const double back = cascade_pair_tables.tcasc - cw.tborn(p);
    const float words[record_particle_words] = {static_cast<float>(idpme_block.idpme(p)),
                                                static_cast<float>(memorx_aux.aux(1, p)),
                                                static_cast<float>(memorx_aux.aux(2, p)),
                                                static_cast<float>(m.pme(8, p)),
                                                static_cast<float>(m.pme(1, p) - px / e * back),
                                                static_cast<float>(m.pme(2, p) - py / e * back),
                                                static_cast<float>(m.pme(3, p) - pz / e * back),
                                                static_cast<float>(px),
                                                static_cast<float>(py),
                                                static_cast<float>(pz),
                                                static_cast<float>(cw.sqrts_origin(p))};
    for (int w = 0; w < record_particle_words; ++w) up1(base + w + 1) = words[w];
    ++nout;
    // The last particle fills the gap, so the order is not kept. Both calls need the old last
    // index, so mv may shrink only afterwards; if p is the last particle, nothing has to move.
    if (p != mv) {
      move_cascade_record(mv, p);
      repij(p, mv);
    }
    --mv;
  }
}

void prtfl1() {
  // The range from -1 to l - 1 is l wide, so a step of l / 15 makes 15 bins. tlate must be above 1
  // for the step to be positive; tlate = 100 gives l = 2 and a range of -1 to 1.
  const double l = std::log10(cascade_nuclei.tlate);
  for (auto& h : cascade_diagnostics.formation) prepare(h, -1.0, l - 1.0, l / 15.0);
}

void prtfp1() {
  const double l = std::log10(cascade_nuclei.tlate);
  for (auto& h : cascade_diagnostics.proper) prepare(h, -1.0, l - 1.0, l / 15.0);
}

void prfmt1(const int32_t& count) {
  const double l = std::log10(cascade_nuclei.tlate);
  // Event times start at 0 on the log axis, that is at t = 1, and again use 15 bins up to tlate.
  prepare(cascade_diagnostics.event_times, 0.0, l, l / 15.0);
  cascade_diagnostics.event_count = count;
}

void prtfl2() {
  for (auto& h : cascade_diagnostics.formation) normalise(h);
}

void prtfp2() {
  for (auto& h : cascade_diagnostics.proper) normalise(h);
}

void prfmt2() {}

void wtap10() {
  // Reached from shockf and colec when the next record would not fit into up2; the run is ended
  // rather than the buffer overwritten.
  kv_console_err("%s\n", " Error: WTAP10 called. Shoudn't happen.");
  kv_exit_f(ex::software);
}

}  // namespace kv
