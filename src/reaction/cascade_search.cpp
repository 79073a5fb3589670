// Next-event search of the cascade and its five candidate searches: nucleon-nucleon collisions of
// the two nuclei, particle-nucleon collisions, decays and particle-particle collisions.
#include <cmath>

#include "hadron/hadron_cross_sections.hpp"
#include "reaction/cascade.hpp"
#include "reaction/cascade_diagnostics.hpp"
#include "reaction/kinematics.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

constexpr double no_candidate = -0.1;
constexpr double geometric = sp(31.41592025756836f);  // 10 pi: mb to fm^2 over pi

// Position of nucleon n of nucleus k in the calculation frame (contracted, about the centre).
// The same with the velocity v of nucleus k and the factor g / (g + 1) of its Lorentz factor g
// given.
inline void nucleon_position(int k, int n, const double* v, double gfactor, double* out) {
  double d[3];
  for (int a = 0; a < 3; ++a) d[a] = cascade_nuclei.xc(k, n, a + 1);
  const double f = gfactor * dot3(d, v);
  for (int a = 0; a < 3; ++a) out[a] = cascade_pair_tables.rnuc(a + 1, k) + d[a] - f * v[a];
}
double contraction_factor(double g) { return g / (g + 1.0); }
void nucleon_position(int k, int n, double* out) {
  double v[3];
  vnuc_of(k, v);
  nucleon_position(k, n, v, contraction_factor(lorentz(v)), out);
}

bool formed_by(int n, double t) {
  return memorx.pme(7, n) <= t ||
         (cascade_pair_tables.clider(n) >= 0.3 && cascade_pair_tables.iform == 1);
}

struct kind1_state {
  particle_record r1, r2;
  code_record i1, i2;
  int32_t i = 0, j = 0;
  double b = 0.0;
};

struct kind23_state {
  particle_record rec;
  code_record ime;
  int32_t i = 0, j = 0;
  double b = 0.0;
};

// Kept between the passes of one call of pointn.
kind1_state k1;
kind23_state k23[2];
int32_t k4i = 0, k5i = 0, k5j = 0;

// Velocities, Lorentz factors and momenta per nucleon of the two nuclei, and the invariants of
// a nucleon pair of theirs.
struct nuclei_motion {
  double va[3], vb[3];
  double ga, gb;
  double pa[3], pb[3];
  double dv[3];
  double s;    // GeV2, s of a nucleon of each at rest in its nucleus
  double dv2;  // squared relative velocity
};

nuclei_motion motion_of_nuclei() {
  nuclei_motion n;
  vnuc_of(1, n.va);
  vnuc_of(2, n.vb);
  n.ga = lorentz(n.va);
  n.gb = lorentz(n.vb);
  double ps[3];
  for (int a = 0; a < 3; ++a) {
    n.pa[a] = nucleon_mass_rounded_gev_widened * n.ga * n.va[a];
    n.pb[a] = nucleon_mass_rounded_gev_widened * n.gb * n.vb[a];
    n.dv[a] = n.va[a] - n.vb[a];
    ps[a] = n.pa[a] + n.pb[a];
  }
  const double e =
      nucleon_mass_rounded_gev_widened * n.ga + nucleon_mass_rounded_gev_widened * n.gb;
  n.s = e * e - dot3(ps, ps);
  n.dv2 = dot3(n.dv, n.dv);
  return n;
}

// The earliest closest approach within impact parameter b of a nucleon of nucleus 1 and one of
// nucleus 2 (no_candidate when none): its time and the pair (bi, bj). A nucleon of nucleus 1
// with no partner is no longer searched.
double earliest_nucleon_pair(const nuclei_motion& n, const int32_t& na1, const int32_t& na2,
                             double b, int32_t& bi, int32_t& bj) {
  auto& pt = cascade_pair_tables;
  auto& tt = cascade_time_tables;
  // The positions of the nucleons of nucleus 2 are the same for every nucleon of nucleus 1:
  // found once, when the first nucleon of nucleus 1 needs them, by coordinate, so that the
  // separations from one nucleon of nucleus 1 and their rates of approach are formed for all
  // partners in one pass (each with the operations of the pair's own).
  static double rbx[max_nucleons], rby[max_nucleons], rbz[max_nucleons];
  static double dx[max_nucleons], dy[max_nucleons], dz[max_nucleons], approach[max_nucleons];
  bool rbs_found = false;
  const double fa = contraction_factor(n.ga);
  const bool skip_last = pt.iretry == 1 && pt.lastk == event_two_nuclei;
  const int32_t last_a = pt.lastij(1), last_b = pt.lastij(2);
  const double* dv = n.dv;
  const double dv2 = n.dv2, s = n.s;
  double best = no_candidate;
  for (int ia = 1; ia <= na1; ++ia) {
    if (tt.mpa(ia) == 0) continue;
    if (na2 < 1) {
      tt.mpa(ia) = 0;
      continue;
    }
    if (!rbs_found) {
      const double fb = contraction_factor(n.gb);
      for (int ib = 1; ib <= na2; ++ib) {
        double rb[3];
        nucleon_position(2, ib, n.vb, fb, rb);
        rbx[ib - 1] = rb[0];
        rby[ib - 1] = rb[1];
        rbz[ib - 1] = rb[2];
      }
      rbs_found = true;
    }
    double ra[3];
    nucleon_position(1, ia, n.va, fa, ra);
    for (int j = 0; j < na2; ++j) {
      dx[j] = ra[0] - rbx[j];
      dy[j] = ra[1] - rby[j];
      dz[j] = ra[2] - rbz[j];
      approach[j] = dx[j] * dv[0] + dy[j] * dv[1] + dz[j] * dv[2];
    }
    bool any = false;
    for (int ib = 1; ib <= na2; ++ib) {
      const double x = approach[ib - 1];
      if (x >= 0.0 && dv2 > 0.0) continue;  // m below is not negative: no division needed
      const double m = x / dv2;
      // A pair at its closest approach now has met there: the clock was just moved to it, and
      // what rounding leaves of its time (about -1e-15 fm/c) must not find it again. Found
      // again, a blocked pair would be tried at that instant without end, since so small an
      // advance of the clock leaves every position as it was. The same margin as for two
      // cascade particles.
      if (m > -sp(1.0e-7f)) continue;
      // A pair later than the earliest so far changes nothing once this nucleon has a partner
      // (which made the earliest time positive).
      if (any && -m > best) continue;
      const double d[3] = {dx[ib - 1], dy[ib - 1], dz[ib - 1]};
      const double nn = dot3(n.pa, d), oo = dot3(n.pb, d);
      const double b2 =
          dot3(d, d) +
          4.0 *
              (nn * oo * s - sp(nucleon_mass_rounded_gev_squared_single) * (nn + oo) * (nn + oo)) /
              (s * (s - sp(two_nucleon_mass_rounded_gev_squared_single)));
      if (b2 > b * b) continue;
      if (skip_last && last_a == ia && last_b == ib) continue;
      any = true;
      if (best < 0.0 || -m <= best) {
        best = -m;
        bi = ia;
        bj = ib;
      }
    }
    if (!any) tt.mpa(ia) = 0;
  }
  return best;
}

// Record r of nucleon idx of nucleus k at time t1 from now, in the calculation frame: its
// momentum on the mass shell of its kinetic energy, boosted with its nucleus, at the cascade's
// nucleon mass; its hole booked in holerec.
void nucleon_at_collision(int k, int32_t idx, double t1, particle_record& r, code_record& c) {
  auto& tt = cascade_time_tables;
  partn(k, idx, r.data(), c.data());
  const double t = r(8), ms = r(9);
  const double p2 = r(4) * r(4) + r(5) * r(5) + r(6) * r(6);
  double praw[3] = {r(4), r(5), r(6)};
  if (p2 > 1.0e-10) {
    const double f = std::sqrt((2.0 * ms + t) * t) / std::sqrt(p2);
    for (int a = 0; a < 3; ++a) r(4 + a) *= f;
  }
  tt.holerec(12 + k) = t;
  tt.holerec(14 + k) = nucleon_mass_rounded_gev_widened - ms + t;
  for (int a = 0; a < 3; ++a) {
    tt.holerec(3 * (k - 1) + 1 + a) = -praw[a];
    tt.holerec(6 + 3 * (k - 1) + 1 + a) = r(1 + a);
  }
  double v[3], q[3];
  vnuc_of(k, v);
  const double p[3] = {r(4), r(5), r(6)};
  boosted(p, v, q, ms);
  double pos[3];
  nucleon_position(k, idx, pos);
  for (int a = 0; a < 3; ++a) {
    r(4 + a) = q[a];
    r(1 + a) = pos[a] + v[a] * t1;
  }
  r(7) = 0.0;
  r(9) = nucleon_mass_rounded_gev_widened;
  r(8) = std::sqrt(dot3(q, q) + sp(nucleon_mass_rounded_gev_squared_single)) -
         nucleon_mass_rounded_gev_widened;
}

void rapid1(const int32_t& na1, const int32_t& na2, const double& bext, double& t1) {
  t1 = no_candidate;
  const double gab = cascade_pair_tables.vframe(8);
  const double b = 1.0 / (sp(4.7564f) * std::sqrt(gab * gab - 1.0)) + bext;
  k1.b = b;
  const nuclei_motion n = motion_of_nuclei();
  int32_t bi = 0, bj = 0;
  t1 = earliest_nucleon_pair(n, na1, na2, b, bi, bj);
  if (t1 < 0.0) return;
  k1.i = bi;
  k1.j = bj;
  nucleon_at_collision(1, bi, t1, k1.r1, k1.i1);
  nucleon_at_collision(2, bj, t1, k1.r2, k1.i2);
}

// Kinds 2 (k = 1) and 3 (k = 2); the candidate time handed back is the calculation-frame time,
// and candidates are ranked by it, since the clock advances by that time.
void rapid23(int k, const int32_t& mv, const int32_t& na, const double& bext, double& tb) {
  auto& pt = cascade_pair_tables;
  auto& tt = cascade_time_tables;
  auto& m = memorx;
  auto& flag = k == 1 ? tt.myp : tt.myt;
  auto& nuk = k == 1 ? pt.nukp : pt.nukt;
  const int kind = k == 1 ? event_on_nucleus1 : event_on_nucleus2;
  kind23_state& st = k23[k - 1];
  tb = no_candidate;
  double v[3], mvv[3];
  vnuc_of(k, v);
  for (int a = 0; a < 3; ++a) mvv[a] = -v[a];
  const double g = lorentz(v);
  for (int n = 1; n <= mv; ++n) {
    if (flag(n) < 1) continue;
    double d[3];
    for (int a = 0; a < 3; ++a) d[a] = m.pme(a + 1, n) - pt.rnuc(a + 1, k);
    const double f = g * g / (g + 1.0) * dot3(d, v);
    for (int a = 0; a < 3; ++a) d[a] += f * v[a];
    const double p[3] = {m.pme(4, n), m.pme(5, n), m.pme(6, n)};
    double q[3], cth, sth, cph, sph, tp;
    const double mass = m.pme(9, n);
    cinema(p, mvv, q, cth, sth, cph, sph, tp, mass);
    const double pp = std::sqrt((2.0 * mass + tp) * tp);
    const double b = 1.0 / (sp(inv_hbarc_rounded_single) * pp) + bext;
    const double e[3] = {sth * cph, sth * sph, cth};
    const double beta = pp / (mass + tp);
    particle_record path;
    for (int a = 0; a < 3; ++a) {
      path(1 + a) = d[a];
      path(4 + a) = q[a];
    }
    // Tries the candidates nearest first; the first that does not fail is the partner.
    const auto try_list = [&](const int32_t* cand, int32_t count) {
      for (int ci = 0; ci < count; ++ci) {
        const int mm = cand[ci];
        double xm[3];
        for (int a = 0; a < 3; ++a) xm[a] = cascade_nuclei.xc(k, mm, a + 1);
        const double s = (xm[0] - d[0]) * e[0] + (xm[1] - d[1]) * e[1] + (xm[2] - d[2]) * e[2];
        if (s <= 0.0) continue;
        if (pt.iretry == 1 && pt.lastk == kind && pt.lastij(1) == n && pt.lastij(2) == mm) continue;
        const double tn = s / beta;
        const double tc = g * (1.0 + beta * dot3(v, e)) * tn;
        if (m.pme(7, n) > tc && !(pt.clider(n) >= 0.3 && pt.iform == 1)) continue;
        nuk(n) = mm;
        if (tb > 0.0 && tb <= tc) return true;
        tb = tc;
        st.i = n;
        st.j = mm;
        st.b = b;
        for (int a = 0; a < 3; ++a) {
          st.rec(1 + a) = d[a] + s * e[a];
          st.rec(4 + a) = q[a];
        }
        st.rec(7) = m.pme(7, n);
        st.rec(8) = tp;
        st.rec(9) = mass;
        for (int w = 1; w <= 5; ++w) st.ime(w) = m.ime(w, n);
        return true;
      }
      return false;
    };
    bool found = false;
    if (pt.iretry == 1 && nuk(n) >= 1 && nuk(n) <= na) {
      const int32_t one = nuk(n);
      found = try_list(&one, 1);
    }
    if (!found) {
      int32_t c = 0, idx = 0, fl = 0;
      code_record none;
      cenum1(na, path.data(), none.data(), b, c, idx, fl, 0, k);
      int32_t cand[candidate_nucleons];
      for (int i = 0; i < c; ++i) cand[i] = pt.nukc(i + 1);
      found = try_list(cand, c);
    }
    if (!found) flag(n) = 0;
  }
}

void rapidd(const int32_t& mv, double& t4) {
  t4 = no_candidate;
  const auto& m = memorx;
  const bool late =
      qgsm_event_flags.decay_cut_switch == 1 && cascade_pair_tables.tcasc > cascade_nuclei.tlate;
  for (int n = 1; n <= mv; ++n) {
    if (m.ime(5, n) == 0) continue;
    const int32_t id = idpme_block.idpme(n);
    if (late && (id == 220 || id == 221 || id == 331)) continue;
    const double x = m.ime(5, n) / 1000.0;
    if (t4 < 0.0 || x <= t4) {
      t4 = x;
      k4i = n;
    }
  }
}

void rapid4(const int32_t& mv, double& t5) {
  auto& pt = cascade_pair_tables;
  auto& tt = cascade_time_tables;
  auto& m = memorx;
  auto& cw = cascade_work;
  const auto& is = interaction_scalars;
  t5 = no_candidate;
  if (mv < 2) return;
  if (pt.naccep != 0 && pt.iretry != 1) {
    static farray<int32_t, memorx_capacity> w;
    for (int n = 1; n <= mv; ++n) w(n) = tt.myy(n);
    const auto nucleon_like = [&](int n) {
      return m.ime(2, n) == 0 && m.ime(3, n) == 0 && m.ime(4, n) == 1 && m.ime(5, n) == 0;
    };
    for (int i = 2; i <= mv; ++i) {
      for (int j = 1; j < i; ++j) {
        if (cw.icoll(i) == cw.icoll(j)) continue;
        if (tt.myy(i) != 1 && tt.myy(j) != 1) continue;
        if (!(nucleon_like(i) || nucleon_like(j) || is.cmode3 != 1)) continue;
        double d[3], dv[3];
        for (int a = 0; a < 3; ++a) {
          d[a] = m.pme(a + 1, i) - m.pme(a + 1, j);
          dv[a] = m.pme(a + 4, i) / (m.pme(8, i) + m.pme(9, i)) -
                  m.pme(a + 4, j) / (m.pme(8, j) + m.pme(9, j));
        }
        const double ddv = dot3(d, dv);
        if (ddv >= 0.0) continue;
        const double jj = ddv / dot3(dv, dv);
        if (jj > -sp(1.0e-7f)) continue;
        const double t = -jj;
        if (pt.tcasc + t > cascade_nuclei.tlate) continue;
        if (!formed_by(i, t) || !formed_by(j, t)) continue;
        double sigma = sgij(i, j);
        if (pt.iform == 1) sigma *= pt.clider(i) * pt.clider(j);
        if (b2ij(i, j) > sigma / geometric) continue;
        if (pt.npair >= pair_table_capacity) continue;
        pt.npair += 1;
        cw.tij4(pt.npair) = t;
        pt.int4(pt.npair) = j + 10000 * i;
        w(i) += 1;
        w(j) += 1;
      }
    }
    for (int n = 1; n <= mv; ++n) {
      if (w(n) != tt.myy(n)) {
        tt.myy(n) = (w(n) == 1 && tt.myy(n) == 0) ? 2 : w(n);
      } else if (w(n) < 2) {
        tt.myy(n) = 0;
      }
    }
  }
  int k = 1;
  while (k <= pt.npair) {
    int32_t i, j;
    decode_pair(pt.int4(k), i, j);
    const double t = cw.tij4(k);
    bool drop = t < 0.01 || i == j;
    if (!drop && pt.iretry == 1 && pt.lastk == event_pair && i + j == pt.lastij(1) + pt.lastij(2) &&
        i * j == pt.lastij(1) * pt.lastij(2))
      drop = true;
    if (!drop && pt.tcasc + t > cascade_nuclei.tlate) drop = true;
    if (!drop && (i > mv || j > mv || !formed_by(i, t) || !formed_by(j, t))) drop = true;
    if (drop) {
      pt.int4(k) = pt.int4(pt.npair);
      cw.tij4(k) = cw.tij4(pt.npair);
      pt.npair -= 1;
      continue;
    }
    if (t5 < 0.0 || t <= t5) {
      t5 = t;
      k5i = i;
      k5j = j;
    }
    ++k;
  }
}

}  // namespace

void cenum1(const int32_t& na, const double* rec, const int32_t* ime, const double& radius,
            int32_t& count, int32_t& index, int32_t& flag, const int32_t& mode, const int32_t& k) {
  const auto& cn = cascade_nuclei;
  auto& pt = cascade_pair_tables;
  if (mode == 1) {
    const int32_t mm = index;
    index = 0;
    if (na < 2 || ime[3] == 1) return;
    int32_t best = mm == 1 ? 2 : 1;
    double bd = 1e300;
    for (int n = best; n <= na; ++n) {
      if (n == mm) continue;
      double d2 = 0.0;
      for (int a = 1; a <= 3; ++a) d2 += std::pow(cn.xc(k, n, a) - cn.xc(k, mm, a), 2);
      if (d2 < bd) {
        bd = d2;
        best = n;
      }
    }
    index = best;
    return;
  }
  count = 0;
  flag = 0;
  const double r[3] = {rec[0], rec[1], rec[2]};
  const double p[3] = {rec[3], rec[4], rec[5]};
  const double pl = std::sqrt(dot3(p, p));
  if (pl <= 0.0) return;
  const double t = dot3(r, p) / pl;
  const double off = std::sqrt(std::fmax(0.0, dot3(r, r) - t * t));
  if (off > interaction_scalars.rmax(k) + radius) return;
  static double wv[candidate_nucleons + 1];
  for (int n = 1; n <= na; ++n) {
    const double x[3] = {cn.xc(k, n, 1), cn.xc(k, n, 2), cn.xc(k, n, 3)};
    const double w = dot3(x, p) / pl;
    const double dw = w - t;
    if (dw < 0.0 || std::fabs(dw) < sp(1.0e-4f)) continue;
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) d2 += (x[a] - r[a]) * (x[a] - r[a]);
    if (d2 - dw * dw > radius * radius) continue;
    int pos = count;
    while (pos > 0 && wv[pos - 1] >= w) --pos;
    if (count == candidate_nucleons) {
      flag = 1;
      if (pos >= count) continue;
      --count;
    }
    for (int q = count; q > pos; --q) {
      wv[q] = wv[q - 1];
      pt.nukc(q + 1) = pt.nukc(q);
    }
    wv[pos] = w;
    pt.nukc(pos + 1) = n;
    ++count;
  }
}

void partn(const int32_t& k, const int32_t& n, double* rec, int32_t* ime) {
  const auto& is = interaction_scalars;
  const auto& cn = cascade_nuclei;
  for (int a = 0; a < 3; ++a) rec[a] = cn.xc(k, n, a + 1);
  const double r = std::sqrt(dot3(rec, rec));
  const double tf = is.tfermi0(k) * fermi_shape(k, r) * fermi_dilution(k);
  const double t = tf * std::pow(rndmd(), sp(0.6666666865348816f));
  const double ct = 1.0 - 2.0 * rndmd();
  const double phi = sp(twopi_7digits_single) * rndmd();
  const double p = std::sqrt((sp(two_nucleon_mass_rounded_gev_single) + t) * t);
  const double st = std::sqrt(1.0 - ct * ct);
  rec[3] = p * st * std::cos(phi);
  rec[4] = p * st * std::sin(phi);
  rec[5] = p * ct;
  rec[6] = 0.0;
  rec[7] = t;
  ime[0] = cn.iz(k, n);
  ime[1] = 0;
  ime[2] = 0;
  ime[3] = 1;
  ime[4] = 0;
  rec[8] = nucleon_mass_rounded_gev_widened - poten(rec, ime, k) + t;
}

double sgij(const int32_t& i, const int32_t& j) {
  const auto& m = memorx;
  double s = 0.0;
  crosec(1, idpme_block.idpme(i), idpme_block.idpme(j), m.pme(4, i), m.pme(5, i), m.pme(6, i),
         m.pme(9, i), m.pme(4, j), m.pme(5, j), m.pme(6, j), m.pme(9, j), s, 0);
  return s;
}

double b2ij(const int32_t& i, const int32_t& j) {
  const auto& m = memorx;
  double p_i[3], pj[3], pp[3], dr[3];
  for (int a = 0; a < 3; ++a) {
    p_i[a] = m.pme(4 + a, i);
    pj[a] = m.pme(4 + a, j);
    pp[a] = p_i[a] + pj[a];
    dr[a] = m.pme(1 + a, i) - m.pme(1 + a, j);
  }
  const double ei = m.pme(8, i) + m.pme(9, i), ej = m.pme(8, j) + m.pme(9, j);
  const double e = ei + ej;
  const double mm = std::sqrt(e * e - dot3(pp, pp));
  double drs[3], qi[3], qj[3], q[3];
  const double u = dot3(dr, pp) / ((e + mm) * mm);
  const double fi = dot3(p_i, pp) / (e + mm) - ei, fj = dot3(pj, pp) / (e + mm) - ej;
  for (int a = 0; a < 3; ++a) {
    drs[a] = dr[a] + pp[a] * u;
    qi[a] = p_i[a] + pp[a] / mm * fi;
    qj[a] = pj[a] + pp[a] / mm * fj;
    q[a] = (qi[a] - qj[a]) / 2.0;
  }
  const double q2 = dot3(q, q);
  if (q2 <= 0.0) return dot3(drs, drs);
  return dot3(drs, drs) - dot3(drs, q) * dot3(drs, q) / q2;
}

double bim2(const double* r1, const double* r2) {
  const double m1 = r1[8], m2 = r2[8];
  const double e1 = r1[7] + m1, e2 = r2[7] + m2;
  double pp[3], dr[3];
  for (int a = 0; a < 3; ++a) {
    pp[a] = r1[3 + a] + r2[3 + a];
    dr[a] = r1[a] - r2[a];
  }
  const double e = e1 + e2;
  const double mm = std::sqrt(e * e - dot3(pp, pp));
  const double u = dot3(dr, pp);
  const double es = (mm * mm + m1 * m1 - m2 * m2) / (2.0 * mm);
  const double aa = mm - es + e2;
  double drs[3], q[3];
  for (int a = 0; a < 3; ++a) {
    drs[a] = dr[a] + pp[a] * u / ((e + mm) * mm);
    q[a] = (aa * r1[3 + a] - (es + e1) * r2[3 + a]) / (e + mm);
  }
  const double q2 = dot3(q, q);
  if (q2 <= 0.0) return dot3(drs, drs);
  return dot3(drs, drs) - dot3(drs, q) * dot3(drs, q) / q2;
}

void slqek(int32_t& sum2, int32_t& s, int32_t& b, int32_t& cls, int32_t& q, const int32_t* irec1,
           const int32_t* irec2) {
  sum2 = irec1[1] + irec2[1];
  s = irec1[2] + irec2[2];
  b = irec1[3] + irec2[3];
  q = irec1[0] + irec2[0];
  const int32_t q1 = irec1[0], q2 = irec2[0], s1 = irec1[2], b1 = irec1[3], l1 = irec1[4];
  int step = 0;
  if (l1 != 0 && b1 == 1) {
    if (s1 == 0) {
      cls = q1 * (q2 - 1) + q2 * (q1 - 1) + 5;
      return;
    }
    step = s == 0 ? 4 : 3;
  } else if (s == 0) {
    step = 4;
  } else if (b1 != 0) {
    step = 3;
  } else {
    if (s == 1) {
      if (q1 == 1)
        cls = q2 == 1 ? 1 : q2 == 0 ? 2 : cls;
      else if (q1 == 0)
        cls = q == 1 ? 2 : q == 0 ? 1 : cls;
    } else if (s == -1) {
      if (q1 == -1)
        cls = q2 == 1 ? 2 : q2 == 0 ? 1 : cls;
      else if (q1 == 0)
        cls = q == 1 ? 1 : q == 0 ? 2 : cls;
    }
    return;
  }
  if (step == 3) {
    if (s == -1) {
      if (q1 == 1)
        cls = q2 == 1 ? 1 : q2 == 0 ? 4 : cls;
      else if (q1 == -1)
        cls = q2 == 1 ? 2 : q2 == 0 ? 5 : cls;
      else if (q1 == 0)
        cls = q == 1 ? 3 : q == 0 ? 6 : cls;
    } else if (s == -2) {
      if (q1 == -1)
        cls = q2 == 1 ? 1 : q2 == 0 ? 3 : cls;
      else if (q1 == 0)
        cls = q == 1 ? 2 : q == 0 ? 4 : cls;
    } else if (s == -3 && q1 == -1) {
      cls = q2 == 1 ? 1 : q2 == 0 ? 2 : cls;
    }
    return;
  }
  if (sum2 > 0)
    cls = 1;
  else if (b <= 1) {
    if (q == 2 || q == -1)
      cls = 1;
    else if (q == 0)
      cls = q1 == -1 ? 2 : 3;
    else
      cls = q1 == 1 ? 2 : 3;
  } else if (b == 2 && q == 1)
    cls = 2;
  else
    cls = 1;
}

double potbar(const int32_t& k, const double& x, const double& y, const double& z) {
  const auto& is = interaction_scalars;
  const double r = std::sqrt(x * x + y * y + z * z);
  if (r > sp(1.5f) * is.rmax(k)) return 0.0;
  if (is.anucl(k) <= 10.0) return sp(0.2f) * std::exp(-std::pow(r / is.rnucl(k), 2));
  return sp(0.2f) * density_shape(k, r);
}

namespace {

// The earliest time of each of the five searches (no_candidate when there is none). On a retry
// a search whose candidate is still ahead and valid keeps it, moved by the last step.
struct candidate_times {
  double t1 = no_candidate;
  double t23[2] = {no_candidate, no_candidate};
  double t4 = no_candidate;
  double t5 = no_candidate;
};

candidate_times search_candidates(const int32_t& na1, const int32_t& na2, const int32_t& mv,
                                  const double& bext, double d0) {
  auto& pt = cascade_pair_tables;
  auto& cw = cascade_work;
  candidate_times c;
  double dc[3];
  for (int a = 0; a < 3; ++a) dc[a] = pt.rnuc(a + 1, 1) - pt.rnuc(a + 1, 2);
  if (std::sqrt(dot3(dc, dc)) <= d0 && na1 > 0 && na2 > 0) {
    if (pt.iretry == 1) {
      if (cw.tcand(1) <= 0.0)
        c.t1 = no_candidate;
      else if (cw.tcand(1) - cw.dtstep > sp(1.0e-4f))
        c.t1 = cw.tcand(1) - cw.dtstep;
      else
        rapid1(na1, na2, bext, c.t1);
    } else {
      rapid1(na1, na2, bext, c.t1);
    }
  }
  if (mv > 0) {
    for (int k = 1; k <= 2; ++k) {
      const int32_t na = k == 1 ? na1 : na2;
      if (na <= 0) continue;
      const double kept = cw.tcand(k + 1) - cw.dtstep;
      const int32_t ki = k23[k - 1].i;
      if (pt.iretry == 1 && cw.tcand(k + 1) <= 0.0) continue;
      if (pt.iretry == 1 && kept > sp(1.0e-4f) && ki >= 1 && ki <= mv && formed_by(ki, kept)) {
        c.t23[k - 1] = kept;
      } else {
        rapid23(k, mv, na, bext, c.t23[k - 1]);
      }
    }
    rapidd(mv, c.t4);
    if (mv > 1 && interaction_scalars.cmode3 != 0 && pt.tcasc <= cascade_nuclei.tlate) {
      if (pt.iretry != 1 || cw.tcand(4) > 0.0) rapid4(mv, c.t5);
    }
  }
  return c;
}

// The kind of the earliest candidate (0 when there is none) and its time w. Of kinds 2 and 3 a
// tie goes to kind 2; kinds 1, 4 and 5 then win a tie with what was chosen before them.
int earliest_kind(const candidate_times& c, double& w) {
  int kind = 0;
  w = 0.0;
  if (c.t23[0] > 0.0 && (c.t23[1] <= 0.0 || c.t23[0] <= c.t23[1])) {
    kind = event_on_nucleus1;
    w = c.t23[0];
  } else if (c.t23[1] > 0.0) {
    kind = event_on_nucleus2;
    w = c.t23[1];
  }
  if (c.t1 > 0.0 && (kind == 0 || c.t1 <= w)) {
    kind = event_two_nuclei;
    w = c.t1;
  }
  if (c.t4 >= 0.0 && (kind == 0 || c.t4 <= w)) {
    kind = event_decay;
    w = c.t4;
  }
  if (c.t5 >= 0.0 && (kind == 0 || c.t5 <= w)) {
    kind = event_pair;
    w = c.t5;
  }
  return kind;
}

// The partners i, j of the chosen candidate and the impact-parameter bound of its search.
void chosen_pair(int kind, int32_t& i, int32_t& j, double& bsel) {
  switch (kind) {
    case event_two_nuclei:
      i = k1.i;
      j = k1.j;
      bsel = k1.b;
      break;
    case event_on_nucleus1:
    case event_on_nucleus2:
      i = k23[nucleus_of_event(kind) - 1].i;
      j = k23[nucleus_of_event(kind) - 1].j;
      bsel = k23[nucleus_of_event(kind) - 1].b;
      break;
    case event_decay:
      i = k4i;
      break;
    default:
      i = k5i;
      j = k5j;
  }
}

// Moves every cascade particle, the two nuclei and the pair times on by w fm/c; a particle
// whose formation time has passed is formed.
void advance_clock(double w, const int32_t& na1, const int32_t& na2, const int32_t& mv) {
  auto& pt = cascade_pair_tables;
  auto& cw = cascade_work;
  auto& m = memorx;
  cw.dtstep = w;
  for (int n = 1; n <= mv; ++n) {
    const double e = m.pme(8, n) + m.pme(9, n);
    for (int a = 1; a <= 3; ++a) m.pme(a, n) += m.pme(a + 3, n) / e * w;
    if (m.pme(7, n) - w > 0.0) {
      m.pme(7, n) -= w;
    } else {
      m.pme(7, n) = 0.0;
      pt.clider(n) = 1.0;
    }
    if (m.ime(5, n) != 0) m.ime(5, n) = std::max(1, m.ime(5, n) - idintg(1000.0 * w));
  }
  const double t_before = pt.tcasc;
  pt.tcasc += w;
  if (cw.ishock == 1) shockf(t_before, pt.tcasc, na1, na2, mv, 0);
  for (int p = 1; p <= pt.npair; ++p) cw.tij4(p) -= w;
  for (int k = 1; k <= 2; ++k)
    for (int a = 1; a <= 3; ++a) pt.rnuc(a, k) += pt.vnuc(a, k) * w;
}

// Keeps the event found so that a retry does not find the same pair again.
void remember_event(int kind, int32_t i, int32_t j) {
  auto& pt = cascade_pair_tables;
  pt.iretry = 1;
  pt.lastk = kind;
  pt.lastij(1) = i;
  pt.lastij(2) = j;
}

// Records of a cascade particle i meeting nucleon j of nucleus k: the nucleon at the cascade's
// nucleon mass, its hole booked in holerec, and the particle with the potential it gains.
void load_particle_nucleon(cascade_event& ev, int k, int32_t i, int32_t j) {
  auto& pt = cascade_pair_tables;
  auto& tt = cascade_time_tables;
  ev.rec1 = k23[k - 1].rec;
  ev.irec1 = k23[k - 1].ime;
  partn(k, j, ev.rec2.data(), ev.irec2.data());
  const double tn = ev.rec2(8);
  const double v = nucleon_mass_rounded_gev_widened - ev.rec2(9) + tn;
  tt.holerec(12 + k) = tn;
  tt.holerec(14 + k) = v;
  for (int a = 0; a < 3; ++a) {
    tt.holerec(3 * (k - 1) + 1 + a) = -ev.rec2(4 + a);
    tt.holerec(6 + 3 * (k - 1) + 1 + a) = ev.rec2(1 + a);
  }
  ev.rec2(9) = nucleon_mass_rounded_gev_widened;
  double vp = 0.0;
  if (ev.irec1(3) == 0 && ev.irec1(5) == 0) {
    if (ev.irec1(4) == 1)
      vp = v;
    else if (ev.irec1(4) == 0)
      vp = interaction_scalars.vpi;
    else if (ev.irec1(4) == -1)
      vp = potbar(k, ev.rec1(1), ev.rec1(2), ev.rec1(3));
  }
  tt.vpart = vp;
  const double t = ev.rec1(8), ms = ev.rec1(9), tp = t + vp;
  if (t > 0.0) {
    const double f = std::sqrt(tp * (tp + 2.0 * ms) / (t * (t + 2.0 * ms)));
    for (int a = 4; a <= 6; ++a) ev.rec1(a) *= f;
  }
  ev.rec1(8) = tp;
  pt.idcros(1) = idpme_block.idpme(i);
  pt.idcros(2) = ev.irec2(1) == 1 ? 1120 : 1220;
}

// Records of two cascade particles i and j.
void load_particle_pair(cascade_event& ev, int32_t& i, int32_t& j) {
  auto& m = memorx;
  // A meson meets a baryon as particle 1, so that the pair's channels do not depend on
  // where the two sit in memory.
  if (m.ime(4, i) != 0 && m.ime(4, j) == 0) {
    std::swap(i, j);
    ev.i = i;
    ev.j = j;
  }
  for (int wd = 1; wd <= 9; ++wd) {
    ev.rec1(wd) = m.pme(wd, i);
    ev.rec2(wd) = m.pme(wd, j);
  }
  for (int wd = 1; wd <= 5; ++wd) {
    ev.irec1(wd) = m.ime(wd, i);
    ev.irec2(wd) = m.ime(wd, j);
  }
  cascade_pair_tables.idcros(1) = idpme_block.idpme(i);
  cascade_pair_tables.idcros(2) = idpme_block.idpme(j);
}

// Records of the two nucleons of the two nuclei found by rapid1.
void load_nucleon_pair(cascade_event& ev) {
  auto& pt = cascade_pair_tables;
  ev.rec1 = k1.r1;
  ev.rec2 = k1.r2;
  ev.irec1 = k1.i1;
  ev.irec2 = k1.i2;
  pt.idcros(1) = ev.irec1(1) == 1 ? 1120 : 1220;
  pt.idcros(2) = ev.irec2(1) == 1 ? 1120 : 1220;
}

// The pair's total cross section, invariants and, for a pion on a nucleus of more than two
// nucleons with charge, the absorption cross section.
void pair_cross_sections(cascade_event& ev, int kind) {
  auto& pt = cascade_pair_tables;
  const auto& is = interaction_scalars;
  crosec(1, pt.idcros(1), pt.idcros(2), ev.rec1(4), ev.rec1(5), ev.rec1(6), ev.rec1(9), ev.rec2(4),
         ev.rec2(5), ev.rec2(6), ev.rec2(9), ev.sigtot, 0);
  int32_t sum2 = 0, s = 0, b = 0, cls = 0, q = 0;
  slqek(sum2, s, b, cls, q, ev.irec1.data(), ev.irec2.data());
  tinvu(ev.rec1.data(), ev.rec2.data(), ev.sqrts, ev.vcm, ev.tlab);
  cascade_time_tables.scoll = ev.sqrts * ev.sqrts;
  ev.sigabs = 0.0;
  if (is_particle_on_nucleus(kind)) {
    const int k = nucleus_of_event(kind);
    const int32_t id = pt.idcros(1);
    if (is.acas(k) >= sp(2.1f) && is.zcas(k) >= sp(1.1f) && (id == 120 || id == -120 || id == 110))
      ev.sigabs = croseg(sum2, s, b, cls, 3, ev.rec1(8), ev.rec1(9), ev.irec1(5)) *
                  qgsm_event_flags.xsec_factor;
  }
}

// Whether the pair collides: by its impact parameter against the cross section's, for two
// cascade particles always, otherwise with the probability sigma / (pi b^2) of the search's
// bound b (one draw).
bool collides(const cascade_event& ev, int kind, double bsel, double cl1, double cl2) {
  double sg = ev.sigtot;
  if (cascade_pair_tables.iform == 1) sg *= cl1 * cl2;
  if (interaction_scalars.cmode1 == 2)
    return bim2(ev.rec1.data(), ev.rec2.data()) <= sg / geometric;
  if (kind == event_pair) return true;
  const double p = sg / (geometric * bsel * bsel);
  return rndmd() >= 1.0 - p;
}

}  // namespace

void pointn(int32_t& found, cascade_event& ev, const int32_t& na1, const int32_t& na2,
            const int32_t& mv, const double& bext, const double& x0, const double& y0,
            const double& z0) {
  auto& pt = cascade_pair_tables;
  auto& cw = cascade_work;
  pt.iretry = 0;
  const double clock0 = pt.tcasc;
  const double d0 = sp(1.01f) * std::sqrt(x0 * x0 + y0 * y0 + z0 * z0);
  for (;;) {
    const candidate_times c = search_candidates(na1, na2, mv, bext, d0);
    double w = 0.0;
    const int kind = earliest_kind(c, w);
    if (kind == 0) {
      found = 0;
      return;
    }
    int32_t i = 0, j = 0;
    double bsel = 0.0;
    chosen_pair(kind, i, j, bsel);
    double cl1 = 1.0, cl2 = 1.0;
    if (kind != event_two_nuclei) cl1 = pt.clider(i);
    if (kind == event_pair) cl2 = pt.clider(j);
    advance_clock(w, na1, na2, mv);
    ev.kind = kind;
    ev.i = i;
    ev.j = j;
    if (kind == event_decay) {
      remember_event(kind, i, j);
      found = 1;
      cw.dtsrch = pt.tcasc - clock0;
      return;
    }
    if (is_particle_on_nucleus(kind))
      load_particle_nucleon(ev, nucleus_of_event(kind), i, j);
    else if (kind == event_pair)
      load_particle_pair(ev, i, j);
    else
      load_nucleon_pair(ev);
    pair_cross_sections(ev, kind);
    remember_event(kind, i, j);
    cw.tcand(1) = c.t1;
    cw.tcand(2) = c.t23[0];
    cw.tcand(3) = c.t23[1];
    cw.tcand(4) = c.t5;
    if (collides(ev, kind, bsel, cl1, cl2)) {
      found = 1;
      cw.dtsrch = pt.tcasc - clock0;
      return;
    }
  }
}

}  // namespace kv
