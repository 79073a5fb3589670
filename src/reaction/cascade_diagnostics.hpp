// Diagnostic accumulators of the cascade: histograms of event times, formation times and proper
// times, and the snapshot and particle buffers. Nothing reads them; they draw no random numbers
// and never change the cascade.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long diag_bins = 20;  // words of one histogram column (bins, under/overflow, sums)

// One family of histograms: a table of columns and its range words (0 unless prepared).
template <long Columns>
struct diag_histograms {
  farray<double, diag_bins, Columns> rx;
  double xmin = 0.0, xmax = 0.0, dx = 0.0;
};

struct cascade_diagnostics_block {
  diag_histograms<4> event_times;          // log10 of the clock: counts and energy weights
  int32_t event_count = 0;                 // count word of the event-time histogram
  diag_histograms<5> formation[2];         // by clider class: (0) stable particles, (1) resonances
  farray<double, 3, 5> formation_sums[2];  // per class: sum of tf, count, spare
  diag_histograms<5> proper[2];            // proper times by clider class, the same two tables
  farray<double, 3, 5> proper_sums[2];
  int32_t up2_fill = 0;            // fill index of up2 (words used)
  int32_t up2_records = 0;         // records written to up2
  int32_t ishock = 0;              // 1 would take snapshots; always 0
  farray<double, 15> shock_times;  // fm/c, preset snapshot times (all 0)
};
inline cascade_diagnostics_block cascade_diagnostics;

// dhist1(x, xmin, xmax, dx, rx, n, w): x with weight w into the n words of rx.
void dhist1(const double& x, const double& xmin, const double& xmax, const double& dx, double* rx,
            const int32_t& n, const double& w);
// dhist2: column j of rx(n, 2); the two sum words add x unweighted.
void dhist2(const double& x, const double& xmin, const double& xmax, const double& dx, double* rx,
            const int32_t& n, const double& w, const int32_t& j);
// dhist3: column j of rx(n, m).
void dhist3(const double& x, const double& xmin, const double& xmax, const double& dx, double* rx,
            const int32_t& n, const int32_t& m, const double& w, const int32_t& j);
// dhist4: column (j, k) of rx(n, m, l).
void dhist4(const double& x, const double& xmin, const double& xmax, const double& dx, double* rx,
            const int32_t& n, const int32_t& m, const int32_t& l, const double& w, const int32_t& j,
            const int32_t& k);

// tevolv(e, t, kind): a tested collision of energy e (GeV above the masses) at clock t (fm/c);
// kind 1 with a nucleon, 2 between cascade particles.
void tevolv(const double& e, const double& t, const int32_t& kind);
// htforl(p, tf): formation time tf (fm/c) of memorx entry p by the class of its clider.
void htforl(const int32_t& p, const double& tf);
// htforp(p, tk): proper time tk (fm/c) of entry p, by the same classes.
void htforp(const int32_t& p, const double& tk);
// kinemr(vcm, p, out3, tk): out3 := 0 and the proper time tk of entry p, which goes to htforp
// (vcm, the pair velocity, is passed and not used).
void kinemr(const double* vcm, const int32_t& p, double* out3, double& tk);
// shockf(t1, t2, na1, na2, mv, flag): appends to up2 a snapshot of the state, the mv particles
// and the na1 + na2 nucleons at a preset time between t1 / 3 and t2 / 3.
void shockf(const double& t1, const double& t2, const int32_t& na1, const int32_t& na2,
            const int32_t& mv, const int32_t& flag);
// colec(mv): appends an event record of the state and the mv particles to up2.
void colec(const int32_t& mv);
// upacov(mv, nout, all, na1, na2): moves the particles that the cascade can no longer change (or
// all of them when all is 1) from memorx into up1, 11 words each; nout of them, mv reduced. na1
// and na2 are the nucleons left in the two nuclei.
void upacov(int32_t& mv, int32_t& nout, const int32_t& all, const int32_t& na1, const int32_t& na2);
// Preparation and normalisation of the histograms.
void prtfl1();
void prtfp1();
void prfmt1(const int32_t& count);
void prtfl2();
void prtfp2();
void prfmt2();
// wtap10(): a full diagnostic buffer, which cannot happen: ends the run with status 70.
[[noreturn]] void wtap10();

}  // namespace kv
