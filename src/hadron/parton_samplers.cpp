/*
 * Draws the momentum fractions, transverse momenta and end masses that split a hadron into
 * partons. xquark and ptquar work on one side of the shared record qgsm_sea_chains, reached
 * through side(). xquark has to come first, because ptquar reads the fractions; it puts their
 * squares in root_work, from which fmq2 builds the energy balance that rzero solves. The smaller
 * samplers hand their results straight back to the caller and use inverse transforms or rejection
 * loops.
 */
#include "hadron/parton_samplers.hpp"

#include <algorithm>
#include <cmath>

#include "hadron/decays.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/print_unit.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/reaction_choice.hpp"
#include "hadron/string_model_words.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Beta(a, b) variate by Johnk's method.
double johnk_beta(double a, double b) {
  for (;;) {
    const double u1 = std::pow(rndmd(), 1.0 / a);
    const double u2 = std::pow(rndmd(), 1.0 / b);
    if (u1 + u2 < 1.0) return u1 / (u1 + u2);
  }
}

// Fractions, transverse momenta and end masses of one side, as references into the record.
struct side_view {
  farray<double, 3>& x;
  farray<double, max_sea_pairs>& xs1;
  farray<double, max_sea_pairs>& xs2;
  farray<double, 3>& px;
  farray<double, 3>& py;
  farray<double, max_sea_pairs>& pxs1;
  farray<double, max_sea_pairs>& pys1;
  farray<double, max_sea_pairs>& pxs2;
  farray<double, max_sea_pairs>& pys2;
  farray<double, 3>& amq;
  farray<double, max_sea_pairs>& amqs1;
  farray<double, max_sea_pairs>& amqs2;
  int32_t nc;
};

// The members are references, so what a caller writes through the view lands in qgsm_sea_chains;
// only nc is a copy.
side_view side(int32_t iside) {
  auto& c = qgsm_sea_chains;
  if (iside == 0)
    return {c.xa,    c.xasea1, c.xasea2, c.pxa,    c.pya,    c.pxas1, c.pyas1,
            c.pxas2, c.pyas2,  c.amqa,   c.amqas1, c.amqas2, c.nca};
  return {c.xb,    c.xbsea1, c.xbsea2, c.pxb,    c.pyb,    c.pxbs1, c.pybs1,
          c.pxbs2, c.pybs2,  c.amqb,   c.amqbs1, c.amqbs2, c.ncb};
}

}  // namespace

// -log(u) is exponential with mean 1, so each of the two components carries half of sigma^2; u =
// exp(-1) gives pt = sigma.
void gauspt(double& pt, const double& sigma) { pt = sigma * std::sqrt(-std::log(rndmd())); }

// Breaks the unit interval piece by piece: x(1) first, then both members of each sea pair, with
// the last parton taking what remains. On return x(3) holds the sum of the drawn fractions, so the
// last parton carries 1 - x(3), except after the annihilation branch, where x(2) and x(3) are
// fractions themselves. Both early exits print a message and leave the fractions as they were.
void xquark(const int32_t& iside, const double& xmin, const double& xmax, const double& a,
            const double& b, const int32_t& ibar) {
  auto& c = qgsm_sea_chains;
  const int s = iside == 0 ? 1 : 2;
  side_view v = side(iside);
  const double alpha = 1.0 - a;
  const int32_t k = 2 * v.nc;
  double bp = b;
  if (std::abs(c.iflval(s, 1)) > 1) bp += 1.0;
  if (s == 1 && std::abs(c.iflval(1, 3)) == 3) bp = 0.0;
  const int32_t nsea = v.nc - 1;
  if (nsea > max_sea_pairs) {
    unit_print(qgsm_settings.prunit,
               recio::format(s == 1 ? "(/10X,'NUMBER OF COLLISIONS TOO HIGH,NSA=',I5)"
                                    : "(/10X,'NUMBER OF COLLISIONS TOO HIGH,NSB=',I5)",
                             nsea));
    return;
  }
  // The first parton and the 2 * nsea sea partons each need at least xmin: with nsea = 2 and xmin
  // = 0.2 these five use up the whole interval and nothing is left for the last one.
  if ((2 * nsea + 1) * xmin >= 1.0) {
    unit_print(qgsm_settings.prunit,
               recio::format(s == 1 ? "(/10X,'...STOP IN XQUARK..XMIN=',E11.4,'NSA=',I3)"
                                    : "(/10X,'..STOP IN XQUARK...XMIN=',E11.4,'NSB=',I3)",
                             xmin, nsea));
    return;
  }
  for (;;) {
    double x;
    do {
      x = johnk_beta(alpha, (k - 2) * alpha + bp + 1.0);
    } while (x < xmin || x > xmax);
    v.x(1) = x;
    v.x(2) = 0.0;
    double sum = x;
    bool restart = false;
    for (int32_t p = 1; p <= nsea && !restart; ++p) {
      const int32_t j = 2 * v.nc - 4 - 2 * (p - 1);
      for (int half = 0; half < 2; ++half) {
        // No room is left for another xmin, so the whole side is drawn again, x(1) included.
        if (1.0 - sum <= xmin) {
          restart = true;
          break;
        }
        // The multiple of alpha counts the sea partons still to come: for nc = 3 it is 4 for x(1),
        // then 3, 2, 1, 0 over the two pairs.
        const double beta_b = (half == 0 ? j + 1 : j) * alpha + bp + 1.0;
        double xs;
        do {
          xs = xmin + (1.0 - sum - xmin) * johnk_beta(alpha, beta_b);
        } while (xs > xmax);
        sum += xs;
        (half == 0 ? v.xs1 : v.xs2)(p) = xs;
      }
    }
    if (restart) continue;
    v.x(3) = sum;
    // Half the time the first and last partons trade fractions: x(1) = 0.3 and sum = 0.5 become
    // x(1) = 0.5 and x(3) = 0.7, which leaves 0.3 to the last. The sea fractions stay put.
    if (s == 1 && ibar == 0 && std::abs(c.iflval(1, 3)) != 3 && rndmd() < 0.5) {
      const double old1 = v.x(1);
      v.x(1) = 1.0 - sum;
      v.x(3) = 1.0 - old1;
    }
    if (annihilation_mode.ianmode == 1 && (s == 2 || ibar != 0)) {
      double y1, y2;
      x2dist(y1, y2, c.iflval(s, 2), c.iflval(s, 3));
      // The pair from x2dist sums to 1, so x(2) and x(3) share exactly the remainder and the
      // fractions of the side add up to 1.
      v.x(2) = y1 * (1.0 - sum);
      v.x(3) = y2 * (1.0 - sum);
      if (v.x(2) < xmin || v.x(3) < xmin) continue;
    }
    return;
  }
}

// Needs the fractions from xquark and the current pcm. All partons share one squared transverse
// mass p2, chosen so that their energies add up to the hadron's; a squared end mass is then p2
// minus the parton's own pt squared and can come out negative.
void ptquar(const int32_t& iside, int32_t& iret) {
  const int s = iside == 0 ? 1 : 2;
  side_view v = side(iside);
  auto& rw = root_work;
  const auto& st = qgsm_settings;
  const bool anmode = annihilation_mode.ianmode == 1;
  const double m = st.amcoll(s);
  const int32_t nsea = v.nc - 1;
  iret = 0;
  // The balance has a root for all but rare draws; a bounded number of redraws keeps a
  // pathological side from looping for ever.
  for (int trial = 1; trial <= sampler_cap; ++trial) {
    rw.amh2 = m * m;
    rw.nxi = 0;
    // Follows the two meanings of x(3) that xquark leaves behind.
    const double xp = anmode ? v.x(3) : 1.0 - v.x(3);
    double sx = 0.0, sy = 0.0;
    auto draw = [&](double width, double& px, double& py) {
      double pt;
      gauspt(pt, width);
      const double phi = twopi * rndmd();
      px = pt * std::cos(phi);
      py = pt * std::sin(phi);
    };
    for (int32_t k = 1; k <= nsea; ++k) {
      draw(st.ptsig, v.pxs1(k), v.pys1(k));
      draw(st.ptsig, v.pxs2(k), v.pys2(k));
      sx += v.pxs1(k) + v.pxs2(k);
      sy += v.pys1(k) + v.pys2(k);
      rw.xi2(++rw.nxi) = v.xs1(k) * v.xs1(k);
      rw.xi2(++rw.nxi) = v.xs2(k) * v.xs2(k);
    }
    draw(st.ptsig, v.px(1), v.py(1));
    v.px(2) = v.py(2) = 0.0;
    rw.xi2(++rw.nxi) = v.x(1) * v.x(1);
    if (anmode) {
      draw(annihilation_pt_width, v.px(2), v.py(2));
      rw.xi2(++rw.nxi) = v.x(2) * v.x(2);
    }
    // The last parton takes the recoil, so the transverse momenta of the side sum to zero.
    v.px(3) = -(sx + v.px(1) + v.px(2));
    v.py(3) = -(sy + v.py(1) + v.py(2));
    rw.xi2(++rw.nxi) = xp * xp;
    if (fmq2(0.0) * fmq2(15.0) >= 0.0) continue;
    double p2, r;
    rzero(0.0, 15.0, p2, r, 0.001, 200, fmq2);
    if (r < 0.0) continue;
    for (int32_t k = 1; k <= nsea; ++k) {
      v.amqs1(k) = p2 - v.pxs1(k) * v.pxs1(k) - v.pys1(k) * v.pys1(k);
      v.amqs2(k) = p2 - v.pxs2(k) * v.pxs2(k) - v.pys2(k) * v.pys2(k);
    }
    v.amq(1) = p2 - v.px(1) * v.px(1) - v.py(1) * v.py(1);
    v.amq(2) = anmode ? p2 - v.px(2) * v.px(2) - v.py(2) * v.py(2) : 0.0;
    v.amq(3) = p2 - v.px(3) * v.px(3) - v.py(3) * v.py(3);
    return;
  }
  iret = 1;
}

// Falls as p2 grows, so there is at most one root. For two partons at fraction 0.5 and hadron mass
// m the root is m * m / 4, about 0.22 for m = 0.93828. root_work and pcm must be set before the
// call.
double fmq2(const double& p2) {
  const auto& rw = root_work;
  const double pcm2 = qgsm_settings.pcm * qgsm_settings.pcm;
  double e = std::sqrt(rw.amh2 + pcm2);
  for (int32_t i = 1; i <= rw.nxi; ++i) e -= std::sqrt(rw.xi2(i) * pcm2 + p2);
  return e;
}

// Regula falsi with the Illinois correction: every estimate stays inside the bracket, and the
// halving of the retained end's value keeps the convergence superlinear.
void rzero(const double& a, const double& b, double& x0, double& r, const double& eps,
           const int32_t& maxf, double (*f)(const double&)) {
  double lo = std::min(a, b), hi = std::max(a, b);
  double flo = f(lo), fhi = f(hi);
  int32_t nf = 2;
  // Both ends lie on the same side of zero. The result is r = -30 for the bracket 0 to 15, whereas
  // running out of evaluations gives minus half the remaining width.
  if (flo * fhi > 0.0) {
    x0 = 0.0;
    r = -2.0 * (hi - lo);
    return;
  }
  if (flo == 0.0 || fhi == 0.0) {
    x0 = flo == 0.0 ? lo : hi;
    r = 0.0;
    return;
  }
  const double tol = std::max(eps, 1e-6);
  double prev = lo;
  int side = 0;
  for (;;) {
    if (nf >= maxf) {
      x0 = 0.5 * (lo + hi);
      r = -std::fabs(hi - lo) / 2.0;
      return;
    }
    double x = (lo * fhi - hi * flo) / (fhi - flo);
    // The negated test also catches a NaN from the division and falls back to the midpoint.
    if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
    const double fx = f(x);
    ++nf;
    const double d = std::fabs(x - prev);
    // Convergence is judged by the step between successive estimates, not by the width of the
    // bracket.
    if (fx == 0.0 || d <= tol * (std::fabs(x) + 1.0)) {
      x0 = x;
      r = fx == 0.0 ? 0.0 : d;
      return;
    }
    prev = x;
    if (fx * flo < 0.0) {
      hi = x;
      fhi = fx;
      // Only a second move of the same end in a row halves the other end's value; its sign is
      // kept, so the bracket test still holds.
      if (side == -1) flo /= 2.0;
      side = -1;
    } else {
      lo = x;
      flo = fx;
      if (side == 1) fhi /= 2.0;
      side = 1;
    }
  }
}

// Rejection under a flat envelope at the density's peak. The exponents cross over: b2 goes with x1
// and b1 with 1 - x1. Flavours 1 and 2 give x^3 * (1 - x), which peaks at 0.75, so x1 tends to be
// the larger.
void x2dist(double& x1, double& x2, const int32_t& ifl1, const int32_t& ifl2) {
  constexpr double c = 2.5;
  const double b1 = std::abs(ifl1) <= 1 ? c - 1.0 : c + 1.0;
  const double b2 = std::abs(ifl2) <= 1 ? c - 1.0 : c + 1.0;
  auto f = [&](double x) { return std::pow(x, b2 - 0.5) * std::pow(1.0 - x, b1 - 0.5); };
  const double fmax = f((b2 - 0.5) / (b1 + b2 - 1.0));
  for (;;) {
    x1 = rndmd();
    if (rndmd() <= f(x1) / fmax) break;
  }
  x2 = 1.0 - x1;
}

void x3dist(double& x1, double& x2, double& x3, const int32_t& ifl1, const int32_t& ifl2,
            const int32_t& ifl3) {
  sbeta(x1, 0.5, std::abs(ifl1) > 1 ? 3.5 : 2.5);
  double y2, y3;
  x2dist(y2, y3, ifl2, ifl3);
  x2 = y2 * (1.0 - x1);
  x3 = y3 * (1.0 - x1);
}

// Picks one of the two terms by its share of the integral, then inverts that term alone. For xmin
// = 0.1 and xmax = 1 the areas are 0.164 and 2.303, so the cubic term serves about 6.6% of the
// draws. xmin must be positive because of the 1/x term.
void xsdis(double& x, const double& xmin, double& xmax) {
  if (xmax > 1.0) xmax = 1.0;
  constexpr double beta = 3.0;
  const double wa = (std::pow(1.0 - xmin, 4) - std::pow(1.0 - xmax, 4)) / 4.0;
  const double wl = std::log(xmax / xmin);
  if (rndmd() <= wa / (wa + wl)) {
    const double u = rndmd();
    x = 1.0 - std::pow(u * std::pow(1.0 - xmax, beta + 1.0) +
                           (1.0 - u) * std::pow(1.0 - xmin, beta + 1.0),
                       1.0 / (beta + 1.0));
  } else {
    x = xmin * std::pow(xmax / xmin, rndmd());
  }
}

void ptdist(double& px, double& py, const double& sigma) {
  double pt;
  gauspt(pt, sigma);
  const double phi = twopi * rndmd();
  px = pt * std::cos(phi);
  py = pt * std::sin(phi);
}

// Arcsine law, densest near 0 and 1. xmin has to stay below 0.5, otherwise no draw can pass and
// the loop does not end.
void xdisp2(const double& xmin, double& x1, double& x2) {
  do {
    const double u = rndmd();
    x1 = 0.5 + 0.5 * std::sin(pi * (u - 0.5));
  } while (!(x1 > xmin && x1 <= 1.0 - xmin));
  x2 = 1.0 - x1;
}

double xdistp(const double& xmin, const int32_t& iq, const int32_t& iflag, const int32_t& iq2) {
  double x;
  do {
    x = parton_fraction(iq, iflag, iq2);
  } while (!(x > xmin && x <= 1.0 - xmin));
  return x;
}

// x2 takes an arcsine-distributed share of what x1 leaves: two draws of 0.5 give 0.25, 0.375 and
// 0.375.
void xdist3(double& x1, double& x2, double& x3) {
  const double u = rndmd();
  x1 = u * u;
  const double s = std::sin(rndmd() * pi / 2.0);
  x2 = s * s * (1.0 - x1);
  x3 = 1.0 - x1 - x2;
}

double wprop(const double& s) {
  // The boson mass and width words are 0 and nothing sets them.
  constexpr double m = 0.0, gamma = 0.0;
  return (s - m * m) * (s - m * m) + (m * gamma) * (m * gamma);
}

}  // namespace kv
