#include "hadron/low_energy_strings.hpp"

#include <cmath>

#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/low_energy_tables.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/qgsm_settings.hpp"
#include "run/constants.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double w(float v) { return static_cast<double>(v); }
constexpr int32_t trunc(double x) { return static_cast<int32_t>(x); }

constexpr int max_side_hadrons = 50;      // hadrons split off one end of a string
constexpr int zdist_proposal_cap = 1000;  // proposals of one zdist call before it gives up
constexpr double end_pt_scale = static_cast<double>(1e-6f);  // GeV/c
constexpr double reserved_mt2 = static_cast<double>(0.6f);   // GeV^2
constexpr double light_cone_limit = static_cast<double>(0.9f);
constexpr double popcorn_probability = static_cast<double>(0.1f);

int32_t new_flavour() { return trunc(rndmd() / light_quark_probability) + 1; }

struct side_hadron {
  int32_t idx;
  double px, py, pz, e, m;
};

void put_row(int32_t r, const side_hadron& h) {
  auto& p = pr_block;
  p.ipr(r) = h.idx;
  p.pr(1, r) = h.px;
  p.pr(2, r) = h.py;
  p.pr(3, r) = h.pz;
  p.pr(4, r) = h.e;
  p.ampr(r) = h.m;
}

side_hadron get_row(int32_t r) {
  const auto& p = pr_block;
  return {p.ipr(r), p.pr(1, r), p.pr(2, r), p.pr(3, r), p.pr(4, r), p.ampr(r)};
}

bool strange_end(int32_t f) { return std::abs(f) == 3; }

}  // namespace

double wmx(const int32_t& ispin, const int32_t&, const int32_t&, const double& c1,
           const double& c2) {
  return ispin > 0 ? c2 : c1;
}

void ptdget(double& px, double& py, const double& b) {
  double pt;
  getpt(pt, b);
  const double phi = twopi * rndmd();
  px = pt * std::cos(phi);
  py = pt * std::sin(phi);
}

void flavd(const int32_t& d, int32_t& q1, int32_t& q2) {
  switch (d) {
    case 5:
      q1 = q2 = 2;
      return;
    case 9:
      q1 = q2 = 3;
      return;
    case 6:
      q1 = 1;
      q2 = 2;
      break;
    case 7:
      q1 = 1;
      q2 = 3;
      break;
    case 8:
      q1 = 2;
      q2 = 3;
      break;
    default:
      q1 = q2 = 1;
      return;
  }
  if (rndmd() <= 0.5) std::swap(q1, q2);
}

double zdist(const int32_t& fe, const int32_t& fn, const double& zmin, const double& zmax,
             const int32_t& ipop) {
  const double a = w(0.12f);
  for (int k = 0; k < zdist_proposal_cap; ++k) {
    const double z = zmin + (zmax - zmin) * rndmd();
    const double u = rndmd();
    bool ok;
    if (fe <= 3) {
      if (ipop == 1)
        ok = 3.0 * (1.0 - z) * (1.0 - z) >= 3.0 * u;
      else if (std::abs(fn) == 3)
        ok = std::sqrt(1.0 - z) >= u;
      else
        ok = (1.0 - z) * 2.0 * a + 1.0 - a >= 2.0 * u;
    } else {
      ok = u <= w(0.8f) + w(0.2f) * std::exp(-25.0 * (1.0 - z)) / 0.9999999999861121;
    }
    if (ok) return z;
  }
  return -1.0;
}

void clusle(const int32_t& f1, const int32_t& f2, const int32_t& ispin, const double& wc) {
  auto& cw = collision_words;
  cw.ierrcol = 0;
  const int32_t n = pr_block.npr;
  const bool diquark = f1 > 3 || f2 > 3;
  int32_t draws = 0;  // quark-antiquark clusters share one draw counter over all attempts
  for (int32_t attempt = 1; attempt <= qgsm_settings.max_tries; ++attempt) {
    const int32_t g = new_flavour();
    int32_t fa, ca, sa, fb, cb, sb;
    if (!diquark) {
      const int32_t c = f1 > 0 ? -g : g;
      fa = f1, ca = c, sa = 0, fb = f2, cb = -c, sb = 0;
    } else if (f1 > 3) {
      fa = f1, ca = g, sa = ispin, fb = f2, cb = -g, sb = 0;
    } else {
      fa = f1, ca = -g, sa = 0, fb = f2, cb = g, sb = ispin;
    }
    if (diquark) draws = 0;
    const int32_t limit = diquark ? 10 : 11;
    while (draws < limit) {
      ++draws;
      const int32_t ka = ki2(fa, ca, sa, 0), kb = ki2(fb, cb, sb, 0);
      const double ma = amas(ka), mb = amas(kb);
      if (ma + mb >= wc) continue;
      const double p =
          std::sqrt(std::fmax((wc * wc - ma * ma - mb * mb) * (wc * wc - ma * ma - mb * mb) -
                                  (2.0 * ma * mb) * (2.0 * ma * mb),
                              0.0)) /
          (2.0 * wc);
      const double ct = 2.0 * rndmd() - 1.0;
      const double phi = twopi * rndmd();
      const double st = std::sqrt(std::fmax(1.0 - ct * ct, 0.0));
      const double px = p * st * std::cos(phi), py = p * st * std::sin(phi), pz = p * ct;
      pr_block.npr = n;
      const int32_t ra = pr_next_row();
      put_row(ra, {ka, px, py, pz, std::sqrt(ma * ma + p * p), ma});
      pr_block.npr = ra;
      const int32_t rb = pr_next_row();
      put_row(rb, {kb, -px, -py, -pz, std::sqrt(mb * mb + p * p), mb});
      pr_block.npr = rb;
      return;
    }
  }
  cw.ierrcol = 1;
}

namespace {

// One attempt at breaking a string: the flavours and transverse momenta at its two ends, the
// light-cone momenta left (wp, wm), the diquark's quarks while a popcorn break is open, and the
// hadrons split off each end.
struct string_state {
  int32_t f[2] = {0, 0};
  int32_t spin = 0;
  double pt[2][2] = {};
  double wp = 0.0, wm = 0.0;
  int nside[2] = {0, 0};
  int32_t dq1 = 0, dq2 = 0;
  double ptq1[2] = {0.0, 0.0};
  side_hadron side[2][max_side_hadrons];
};

// The ends of a string of flavours f1, f2 and mass wstr, with opposite transverse momenta.
void start_string(string_state& st, int32_t f1, int32_t f2, int32_t ispin, double wstr) {
  st.f[0] = f1;
  st.f[1] = f2;
  st.spin = ispin;
  st.wp = st.wm = wstr;
  double a, b;
  ptdget(a, b, end_pt_scale);
  st.pt[0][0] = a, st.pt[0][1] = b, st.pt[1][0] = -a, st.pt[1][1] = -b;
  if (f1 > 3 || f2 > 3) {
    const int de = f2 > 3 ? 1 : 0;
    flavd(st.f[de], st.dq1, st.dq2);
    // The first quark carries the diquark end's momentum, so that every break conserves it.
    st.ptq1[0] = st.pt[de][0];
    st.ptq1[1] = st.pt[de][1];
  }
}

// true while what is left of the string can still form its lightest hadron with a margin.
bool remaining_ok(const string_state& st) {
  const int32_t k = ki2(st.f[0], st.f[1], st.spin, 2);
  const double m = amas(k);
  const double margin = (strange_end(st.f[0]) || strange_end(st.f[1])) ? 0.5 : w(0.2f);
  const double ptx = st.pt[0][0] + st.pt[1][0], pty = st.pt[0][1] + st.pt[1][1];
  return (m + margin) * (m + margin) <= st.wp * st.wm - ptx * ptx - pty * pty;
}

// The squared mass below which the rest of the string becomes the last cluster.
double wmax2(const string_state& st) {
  const double x = wmx(st.spin, st.f[0], st.f[1], w(1.4f), 2.0);
  return x * x;
}

// Splits one hadron off a randomly chosen end (through a popcorn break at a diquark end with
// probability popcorn_probability); false when the break is rejected.
bool split_one_hadron(string_state& st, int32_t nb) {
  auto& f = st.f;
  auto& pt = st.pt;
  const int k = trunc(2.0 * rndmd() + 1.0) - 1;
  if (st.nside[k] >= max_side_hadrons || st.nside[0] + st.nside[1] + 2 > max_low_energy_rows - nb)
    return false;
  int32_t fe = f[k];
  int32_t popcorn = 0;
  double pop[2] = {0.0, 0.0};
  int32_t g, c, pass_spin = 0;
  if (fe > 3 && rndmd() <= popcorn_probability) {
    popcorn = 1;
    ptdget(pop[0], pop[1], string_pt_scale);
    pt[k][0] = -pop[0];
    pt[k][1] = -pop[1];
    fe = st.dq1;
  }
  if (fe > 3) {
    g = new_flavour();
    c = g;
    pass_spin = st.spin;
  } else {
    g = new_flavour();
    c = fe > 0 ? -g : g;
  }
  const int32_t idx = ki2(fe, c, pass_spin, 0);
  if (pass_spin != 0) st.spin = 0;
  double nx, ny;
  ptdget(nx, ny, string_pt_scale);
  const double hx = nx + pt[k][0], hy = ny + pt[k][1];
  const double m = amas(idx);
  const double mt2 = hx * hx + hy * hy + m * m;
  const double ww = st.wp * st.wm;
  if (mt2 + reserved_mt2 >= light_cone_limit * ww) return false;
  const double zmin = mt2 / ww, zmax = 1.0 - reserved_mt2 / ww;
  if (zmax <= zmin) return false;
  const double z = zdist(fe, c, zmin, zmax, popcorn);
  if (z < 0.0) return false;
  const double pp = z * (k == 0 ? st.wp : st.wm);
  const double e = (pp + mt2 / pp) / 2.0;
  const double pz = (k == 0 ? 1.0 : -1.0) * (pp - mt2 / pp) / 2.0;
  st.side[k][st.nside[k]++] = {idx, hx, hy, pz, e, m};
  if (popcorn == 0) {
    f[k] = -c;
    pt[k][0] = -nx;
    pt[k][1] = -ny;
  } else {
    f[k] = low_energy_tables.dqq(st.dq2, g);
    pt[k][0] = st.ptq1[0] + pop[0] - nx;
    pt[k][1] = st.ptq1[1] + pop[1] - ny;
    st.ptq1[0] = pt[k][0];
    st.ptq1[1] = pt[k][1];
    st.dq1 = g;
    if (f[k] == 4 || f[k] == 5 || f[k] == 9) st.spin = 2;
  }
  st.wp -= e + pz;
  st.wm -= e - pz;
  return remaining_ok(st);
}

// The rest of the string decays as a cluster; its two hadrons are boosted to the string frame
// and the rows are written from the end-1 side to the end-2 side after row nb. false (with
// ierrcol set) when the cluster fails.
bool close_with_cluster(const string_state& st, int32_t nb) {
  auto& p = pr_block;
  const double wp = st.wp, wm = st.wm;
  const double ptx = st.pt[0][0] + st.pt[1][0], pty = st.pt[0][1] + st.pt[1][1];
  const double mc = std::sqrt(wp * wm - ptx * ptx - pty * pty);
  farray<double, 3> beta;
  const double ec = (wp + wm) / 2.0;
  beta(1) = ptx / ec;
  beta(2) = pty / ec;
  beta(3) = (wp - wm) / 2.0 / ec;
  p.npr = nb;
  clusle(st.f[0], st.f[1], st.spin, mc);
  if (collision_words.ierrcol == 1) return false;
  lorple(beta, nb + 1, nb + 2, -1);
  const side_hadron c1 = get_row(nb + 1), c2 = get_row(nb + 2);
  int32_t r = nb;
  for (int i = 0; i < st.nside[0]; ++i) put_row(++r, st.side[0][i]);
  put_row(++r, c1);
  put_row(++r, c2);
  for (int i = st.nside[1] - 1; i >= 0; --i) put_row(++r, st.side[1][i]);
  p.npr = r;
  return true;
}

// Formation points of rows nb + 1..nend from the energy and pz taken from end 1 up to each
// row, averaged between neighbours.
void set_formation_points(int32_t nb, int32_t nend, double wstr) {
  auto& p = pr_block;
  double se = 0.0, sz = 0.0;
  for (int32_t j = nb + 1; j < nend; ++j) {
    se += p.pr(4, j);
    sz += p.pr(3, j);
    p.pr(5, j) = p.pr(6, j) = 0.0;
    p.pr(7, j) = (wstr - 2.0 * se) / (2.0 * tension);
    p.pr(8, j) = (wstr - 2.0 * sz) / (2.0 * tension);
  }
  p.pr(5, nend) = p.pr(6, nend) = 0.0;
  p.pr(7, nend) = p.pr(7, nend - 1);
  p.pr(8, nend) = p.pr(8, nend - 1);
  if (nend - nb >= 3 && nend >= 3) {
    double prev_z = p.pr(7, nb + 1), prev_t = p.pr(8, nb + 1);
    for (int32_t j = nb + 2; j <= nend - 1; ++j) {
      const double z = p.pr(7, j), t = p.pr(8, j);
      p.pr(7, j) = 0.5 * (prev_z + z);
      p.pr(8, j) = 0.5 * (prev_t + t);
      prev_z = z;
      prev_t = t;
    }
  }
}

}  // namespace

void strile(const int32_t& f1, const int32_t& f2, const int32_t& ispin, const double& wstr) {
  auto& cw = collision_words;
  auto& p = pr_block;
  cw.ierrcol = 0;
  const int32_t nb = p.npr;
  const int32_t ntry = qgsm_settings.max_tries;
  for (int32_t attempt = 1; ntry >= 2 && attempt < ntry; ++attempt) {
    p.npr = nb;
    string_state st;
    start_string(st, f1, f2, ispin, wstr);
    bool rejected = false;
    if (wstr * wstr <= wmax2(st)) {
      rejected = !remaining_ok(st);
    } else {
      do {
        if (!split_one_hadron(st, nb)) {
          rejected = true;
          break;
        }
      } while (wmax2(st) <= st.wp * st.wm);
    }
    if (rejected) continue;
    if (!close_with_cluster(st, nb)) {
      cw.ierrcol = 0;
      continue;
    }
    set_formation_points(nb, p.npr, wstr);
    for (int32_t j = nb + 1; j <= p.npr; ++j) p.plder(j) = 0.0;
    leading_weights(nb + 1, p.npr);
    return;
  }
  p.npr = nb;
  cw.ierrcol = 1;
}

}  // namespace kv
