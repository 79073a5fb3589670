// Pauli blocking and acceptance of collision and decay outcomes of the cascade: holes, capture,
// recoil, exciton counts, formation times and the storing of the products in memorx.
#include <cmath>

#include "reaction/cascade.hpp"
#include "reaction/cascade_diagnostics.hpp"
#include "reaction/kinematics.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

void swap_product(int a, int b) {
  auto& m = memorx;
  for (int w = 1; w <= 9; ++w) std::swap(m.pme(w, a), m.pme(w, b));
  for (int w = 1; w <= 5; ++w) std::swap(m.ime(w, a), m.ime(w, b));
  std::swap(cascade_pair_tables.clider(a), cascade_pair_tables.clider(b));
  std::swap(idpme_block.idpme(a), idpme_block.idpme(b));
}

// The channel choice puts the second of two products at n+3; brings them to n+1..n+g.
void normalise_slots(int n, int g) {
  if (g == 2)
    copy_cascade_product(n + 3, n + 2);
  else if (g > 2)
    swap_product(n + 2, n + 3);
}

// Kinetic energy of product p in a frame reached by boosting with v (nucleon mass in place of
// its own).
double t_in(const double* p, const double* v, double mass) {
  double q[3], c, s, cp, spp, t;
  cinema(p, v, q, c, s, cp, spp, t, mass);
  return t;
}

// Hole of nucleon j of nucleus k: the last nucleon takes its place; acas, zcas follow.
void remove_nucleon(int k, int j, int last, int charge) {
  auto& cn = cascade_nuclei;
  for (int a = 1; a <= 3; ++a) cn.xc(k, j, a) = cn.xc(k, last, a);
  cn.iz(k, j) = cn.iz(k, last);
  if (k == 1) cascade_time_tables.mpa(j) = cascade_time_tables.mpa(last);
  interaction_scalars.acas(k) -= 1.0;
  interaction_scalars.zcas(k) -= charge;
}

void book_hole(int k) {
  auto& tt = cascade_time_tables;
  auto& is = interaction_scalars;
  const int o = 3 * (k - 1);
  recul(k, tt.holerec(o + 1), tt.holerec(o + 2), tt.holerec(o + 3), tt.holerec(6 + o + 1),
        tt.holerec(6 + o + 2), tt.holerec(6 + o + 3));
  is.ucas(k) += (tt.holerec(14 + k) - is.eps(k)) - tt.holerec(12 + k);
}

// Creation steps 2 to 8 of product p once its momentum and kinetic energy are in the calculation
// frame. kind 1/5: mid-point in the calculation frame; kinds 2/3: contracted from nucleus k.
void finish_product(int p, int g, int n, int kind, int k, const double* vcm, const double* ra,
                    const double* rb, int inherit_a, int inherit_b) {
  auto& m = memorx;
  auto& pt = cascade_pair_tables;
  auto& cw = cascade_work;
  auto& tt = cascade_time_tables;
  double kin[3], tk = 0.0;
  kinemr(vcm, p, kin, tk);
  m.pme(7, p) = tmatur(g, p, n);
  cw.tborn(p) = pt.tcasc;
  cw.icoll(p) = cw.ncoll;
  memorx_aux.aux(1, p) = pt.idcros(1);
  memorx_aux.aux(2, p) = pt.idcros(2);
  memorx_aux.aux(3, p) = 0;
  cw.sqrts_origin(p) = cascade_channel.collision_sqrts;
  if (g == 2) {
    for (int src : {inherit_a, inherit_b}) {
      if (src <= 0 || idpme_block.idpme(p) != idpme_block.idpme(src)) continue;
      memorx_aux.aux(1, p) = memorx_aux.aux(1, src);
      memorx_aux.aux(2, p) = memorx_aux.aux(2, src);
      memorx_aux.aux(3, p) = memorx_aux.aux(3, src) + 1;
      cw.sqrts_origin(p) = cw.sqrts_origin(src);
    }
  }
  const int32_t fl = m.ime(2, p) != 0 ? 0 : 1;
  tt.myp(p) = tt.myt(p) = tt.myy(p) = fl;
  if (m.ime(5, p) != 0) {
    const double gamma = 1.0 + m.pme(8, p) / m.pme(9, p);
    const int32_t life = idintg(1000.0 * (gamma * m.ime(5, p) / 1000.0 + m.pme(7, p)));
    m.ime(5, p) = life == 0 ? 1 : life;
  }
  const double u1 = rndmd();
  const double phi = sp(twopi_7digits_single) * rndmd();
  const double ct = 1.0 - 2.0 * rndmd();
  const double rr = cascade_channel.rspread * std::cbrt(u1);
  const double st = std::sqrt(1.0 - ct * ct);
  const double spread[3] = {rr * st * std::cos(phi), rr * st * std::sin(phi), rr * ct};
  double mid[3];
  for (int a = 0; a < 3; ++a) mid[a] = (ra[a] + rb[a]) / 2.0;
  if (kind == event_two_nuclei || kind == event_pair) {
    for (int a = 0; a < 3; ++a) m.pme(a + 1, p) = mid[a] + spread[a];
  } else {
    double v[3];
    vnuc_of(k, v);
    const double g2 = lorentz(v);
    const double s = dot3(v, mid);
    for (int a = 0; a < 3; ++a)
      m.pme(a + 1, p) = pt.rnuc(a + 1, k) + mid[a] - v[a] * s * g2 / (1.0 + g2) + spread[a];
  }
}

// Kinds 1 and 5: the pair-frame momentum into the calculation frame.
void boost_product(int p, const double* vcm) {
  auto& m = memorx;
  const double pp[3] = {m.pme(4, p), m.pme(5, p), m.pme(6, p)};
  double q[3], c, s, cp, spp, t;
  kinema(pp, vcm, q, c, s, cp, spp, t, m.pme(9, p));
  for (int a = 0; a < 3; ++a) m.pme(4 + a, p) = q[a];
  m.pme(8, p) = t;
}

bool testable(int p) {
  const auto& m = memorx;
  return m.ime(3, p) == 0 && m.ime(5, p) == 0 && m.ime(2, p) == 0;
}

// A resonance or a strange hadron (baryon number 0 or 1) feels no potential, so it cannot shed
// the well energy at the well's edge as a nucleon or a pion does.
bool feels_no_well(int p) {
  const auto& m = memorx;
  const int32_t b = m.ime(4, p);
  return m.ime(2, p) == 0 && (m.ime(5, p) != 0 || m.ime(3, p) != 0) && (b == 0 || b == 1);
}

// The well energy each product of a kind-2/3 outcome that feels no potential has to shed: the
// well energy given to the two partners (the potential of the incoming particle and V_h of the
// struck nucleon) less what the products that feel the well shed on leaving it (V_h per nucleon,
// vpi per meson that came in), shared among them. A Delta formed from a pion and a nucleon thus
// leaves with the energy the two had outside the well.
double well_share(int n, int g, double given, double vh, double vpi, int mesons_given) {
  const auto& m = memorx;
  int free_products = 0, mesons = 0;
  double left = given;
  for (int p = n + 1; p <= n + g; ++p) {
    const int32_t b = m.ime(4, p);
    if (feels_no_well(p))
      ++free_products;
    else if (testable(p) && b == 1)
      left -= vh;
    else if (testable(p) && b == 0 && mesons++ < mesons_given)
      left -= vpi;
  }
  return free_products > 0 && left > 0.0 ? left / free_products : 0.0;
}

// Takes the well energy from product p (kinetic energy tk in the nucleus frame): first from its
// kinetic energy; what that cannot give a Delta gives from its mass, down to the nucleon-pion
// threshold; the rest is the residue's (its excitation less). Returns the kinetic energy kept.
double shed_well_energy(int p, double tk, double shed, int k) {
  auto& m = memorx;
  if (tk >= shed) return tk - shed;
  double rest = shed - tk;
  if (m.ime(4, p) == 1) {
    const double floor = sp(1.082f);
    const double lower = std::fmin(rest, std::fmax(0.0, m.pme(9, p) - floor));
    m.pme(9, p) -= lower;
    rest -= lower;
  }
  interaction_scalars.ucas(k) -= rest;
  return 0.0;
}

// A collision of a nucleon of each nucleus (kind 1) takes both nucleons on the free mass shell,
// and their holes book the depth of each below the Fermi level: each nucleon brings into the
// collision the well energy it had in its nucleus beyond the energy 0.94 + T_h - V_h the hole
// leaves it (in its nucleus's frame, with the hole's momentum). The products leave the wells
// without that energy: it is taken from their kinetic energies in the calculation frame, in
// proportion to them, and whatever they cannot give is the target residue's.
void shed_pair_well_energy(const cascade_event& ev, int n, int g) {
  auto& m = memorx;
  const auto& tt = cascade_time_tables;
  double excess = 0.0;
  for (int k = 1; k <= 2; ++k) {
    double v[3];
    vnuc_of(k, v);
    const int o = 3 * (k - 1);
    const double vh =
        v[0] * tt.holerec(o + 1) + v[1] * tt.holerec(o + 2) + v[2] * tt.holerec(o + 3);
    const double left = nucleon_mass_rounded_gev_widened + tt.holerec(12 + k) - tt.holerec(14 + k);
    const double brought = (k == 1 ? ev.rec1(8) : ev.rec2(8)) + nucleon_mass_rounded_gev_widened;
    excess += brought - lorentz(v) * (left - vh);
  }
  double kinetic = 0.0;
  for (int p = n + 1; p <= n + g; ++p) kinetic += m.pme(8, p);
  if (kinetic <= 0.0 || excess == 0.0) return;
  const double f = std::fmax(0.0, 1.0 - excess / kinetic);
  for (int p = n + 1; p <= n + g; ++p) {
    const double t = m.pme(8, p), mass = m.pme(9, p), tn = t * f;
    const double pl = std::sqrt(m.pme(4, p) * m.pme(4, p) + m.pme(5, p) * m.pme(5, p) +
                                m.pme(6, p) * m.pme(6, p));
    const double pn = std::sqrt(tn * (tn + 2.0 * mass));
    for (int a = 4; a <= 6; ++a) m.pme(a, p) = pl > 0.0 ? m.pme(a, p) * pn / pl : 0.0;
    m.pme(8, p) = tn;
  }
  if (excess > kinetic) interaction_scalars.ucas(2) -= excess - kinetic;
}

}  // namespace

double tmatur(const int32_t& g, const int32_t& p, const int32_t& n) {
  auto& pt = cascade_pair_tables;
  const int32_t ck = cascade_channel.channel_kind;
  double tform = 0.0;
  if (g <= 2 || ck <= 2 || (ck == 4 && interaction_scalars.rtype_flags(7) == 1)) {
    pt.clider(p) = 1.0;
    htforl(p, tform);
    return tform;
  }
  const double mf = (memorx.ime(4, p) > 0 || p == n + 2) ? cascade_nuclei.formation(2)
                                                         : cascade_nuclei.formation(1);
  const double gamma = 1.0 + memorx.pme(8, p) / memorx.pme(9, p);
  (void)rndmd();  // the shape factor of the formation time is flat; its draw stays in sequence
  tform = gamma * (1.0 / (sp(5.059999942779541f) * mf));
  if (tform < 0.0) tform = 0.0;
  if (ck == 3) pt.clider(p) = 1.0;
  htforl(p, tform);
  return tform;
}

void pauli1(cascade_event& ev, const int32_t& g, int32_t& n, int32_t& naccep) {
  auto& is = interaction_scalars;
  auto& tt = cascade_time_tables;
  auto& m = memorx;
  naccep = 0;
  normalise_slots(n, g);
  double v1[3], v2[3];
  vnuc_of(1, v1);
  vnuc_of(2, v2);
  for (int a = 0; a < 3; ++a) {
    v1[a] = -v1[a];
    v2[a] = -v2[a];
  }
  for (int p = n + 1; p <= n + 2 && p <= n + g; ++p) {
    if (!testable(p)) continue;
    const double pp[3] = {m.pme(4, p), m.pme(5, p), m.pme(6, p)};
    double lab[3], c, s, cp, spp, t;
    kinema(pp, ev.vcm, lab, c, s, cp, spp, t, nucleon_mass_rounded_gev_widened);
    if (tt.holerec(15) - is.eps(1) >= t_in(lab, v1, nucleon_mass_rounded_gev_widened)) return;
    if (tt.holerec(16) - is.eps(2) >= t_in(lab, v2, nucleon_mass_rounded_gev_widened)) return;
  }
  auto& cw = cascade_work;
  cw.ncoll += 1;
  const int l2 = static_cast<int>(is.acas(2) + 0.1);
  remove_nucleon(2, ev.j, l2, ev.irec2(1));
  const int l1 = static_cast<int>(is.acas(1) + 0.1);
  remove_nucleon(1, ev.i, l1, ev.irec1(1));
  book_hole(1);
  book_hole(2);
  const double ra[3] = {ev.rec1(1), ev.rec1(2), ev.rec1(3)};
  const double rb[3] = {ev.rec2(1), ev.rec2(2), ev.rec2(3)};
  for (int p = n + 1; p <= n + g; ++p) boost_product(p, ev.vcm);
  shed_pair_well_energy(ev, n, g);
  for (int p = n + 1; p <= n + g; ++p) finish_product(p, g, n, 1, 0, ev.vcm, ra, rb, 0, 0);
  naccep = 1;
  n += g;
  is.exn(1) += 1;
  is.exn(2) += 1;
  is.exh(1) += 1;
  is.exh(2) += 1;
}

namespace {

// Whether a nucleon among the first two products of a particle-nucleon collision in nucleus k
// falls below the Fermi level there (the collision is then Pauli blocked). vh is the struck
// nucleon's well depth.
bool leading_nucleon_blocked(const cascade_event& ev, int k, int n, double vh) {
  const auto& m = memorx;
  for (int p = n + 1; p <= n + 2; ++p) {
    if (m.ime(4, p) != 1 || !testable(p)) continue;
    const double pp[3] = {m.pme(4, p), m.pme(5, p), m.pme(6, p)};
    if (t_in(pp, ev.vcm, nucleon_mass_rounded_gev_widened) <= vh - interaction_scalars.eps(k))
      return true;
  }
  return false;
}

// A pion absorbed on a nucleon pair takes the second nucleon (record nuc2, codes ime2, index j2)
// out of nucleus k too: its hole is booked as excitation and recoil.
void remove_second_nucleon(int k, const particle_record& nuc2, const code_record& ime2,
                           int32_t j2) {
  auto& is = interaction_scalars;
  const double r2[3] = {nuc2(1), nuc2(2), nuc2(3)};
  const double v2 = poten(r2, ime2.data(), k);
  is.exn(k) += 1;
  is.exh(k) += 1;
  is.ucas(k) += v2 - is.eps(k) - nuc2(8);
  recul(k, -nuc2(4), -nuc2(5), -nuc2(6), nuc2(1), nuc2(2), nuc2(3));
  const int l2 = std::max(j2, static_cast<int>(is.acas(k) + 0.1));
  remove_nucleon(k, j2, l2, ime2(1));
}

// The momentum the incoming particle gained with the potential it was given (tt.vpart), taken
// from the nucleus's well: subtracted from well.
void momentum_lent_by_well(const cascade_event& ev, double* well) {
  const double tp = ev.rec1(8), ms = ev.rec1(9), t0 = tp - cascade_time_tables.vpart;
  const double f =
      t0 > 0.0 && tp > 0.0 ? std::sqrt(t0 * (t0 + 2.0 * ms) / (tp * (tp + 2.0 * ms))) : 1.0;
  for (int a = 0; a < 3; ++a) well[a] -= ev.rec1(4 + a) * (1.0 - f);
}

// Product p (momentum pk in the nucleus, kinetic energy tout outside its well) stays in
// nucleus k: its energy becomes excitation, its momentum recoil; a nucleon takes the place of
// the first (ra) or second (rb) partner, a charged meson turns a nucleon's charge.
void capture_product(int k, int p, double tout, const double* pk, const double* ra,
                     const double* rb, bool& first_baryon) {
  auto& is = interaction_scalars;
  auto& cn = cascade_nuclei;
  auto& m = memorx;
  const int32_t q = m.ime(1, p), b = m.ime(4, p);
  // The meson's kinetic energy outside the well and its mass: the well energy vpi it
  // was given in the collision stays with the well.
  is.ucas(k) += tout + is.eps(k) * b + m.pme(9, p) * (1 - b);
  recul(k, pk[0], pk[1], pk[2], ra[0], ra[1], ra[2]);
  is.acas(k) += b;
  is.zcas(k) += q;
  const int l = static_cast<int>(is.acas(k) + 0.1);
  if (b == 1) {
    const double* at = first_baryon ? rb : ra;
    first_baryon = false;
    for (int a = 1; a <= 3; ++a) cn.xc(k, l, a) = at[a - 1];
    cn.iz(k, l) = q;
    if (k == 1) cascade_time_tables.mpa(l) = 1;
    is.exn(k) += 1;
    is.expz(k) += q;
  } else if (q != 0) {
    const int from = q > 0 ? 0 : 1;
    for (int nn = 1; nn <= l; ++nn) {
      if (cn.iz(k, nn) == from) {
        cn.iz(k, nn) = 1 - from;
        break;
      }
    }
  }
}

// Product p leaves the well with kinetic energy t2: its momentum pk in the nucleus scaled to
// it, the difference booked on the well, then boosted by the nucleus's velocity vk.
void leave_well(int p, const double* pk, double t2, const double* vk, double* well) {
  auto& m = memorx;
  const double mass = m.pme(9, p);
  const double pl = std::sqrt(dot3(pk, pk));
  const double pn = std::sqrt(std::fmax(0.0, (2.0 * mass + t2) * t2));
  double pr[3];
  for (int a = 0; a < 3; ++a) pr[a] = pl > 0.0 ? pk[a] * pn / pl : 0.0;
  double pc[3], c, s, cp, spp, tk;
  for (int a = 0; a < 3; ++a) well[a] += pk[a] - pr[a];
  cinema(pr, vk, pc, c, s, cp, spp, tk, mass);
  for (int a = 0; a < 3; ++a) m.pme(4 + a, p) = pc[a];
  m.pme(8, p) = tk;
}

}  // namespace

void pauli23(const int32_t& k, cascade_event& ev, const particle_record& nuc2,
             const code_record& ime2, const int32_t& j2, const int32_t& g, int32_t& n,
             int32_t& naccep, const double& vc) {
  auto& is = interaction_scalars;
  auto& tt = cascade_time_tables;
  auto& cw = cascade_work;
  auto& m = memorx;
  naccep = 0;
  normalise_slots(n, g);
  const double vh = tt.holerec(14 + k);
  if (g >= 2 && leading_nucleon_blocked(ev, k, n, vh)) return;
  const int32_t iin = ev.i;
  const int32_t nold = n;
  const bool two = g == 2 && ev.irec1(4) == 0 && m.ime(4, n + 1) + m.ime(4, n + 2) == 2 && j2 > 0;
  cw.ncoll += 1;
  int last = static_cast<int>(is.acas(k) + 0.1);
  if (two && last == j2) last -= 1;
  remove_nucleon(k, ev.j, last, ev.irec2(1));
  book_hole(k);
  if (two) remove_second_nucleon(k, nuc2, ime2, j2);
  const bool anti = ev.irec1(4) == -1 && ev.irec1(3) == 0 && ev.irec1(5) == 0;
  const double ra[3] = {ev.rec1(1), ev.rec1(2), ev.rec1(3)};
  const double rb[3] = {ev.rec2(1), ev.rec2(2), ev.rec2(3)};
  double vk[3];
  vnuc_of(k, vk);
  // Only a meson that came in was given the pion potential vpi (tt.vpart); one that the
  // collision makes was never given it, and leaves the well with the energy it was made with.
  const int mesons_given = ev.irec1(4) == 0 && ev.irec1(3) == 0 && ev.irec1(5) == 0 ? 1 : 0;
  int mesons_shed = 0;
  const double shed = well_share(n, g, vh + tt.vpart, vh, is.vpi, mesons_given);
  // The momentum the incoming particle gained with the potential tt.vpart, and that its
  // products give back on leaving the well, is the nucleus's.
  double well[3] = {0.0, 0.0, 0.0};
  momentum_lent_by_well(ev, well);
  int gp = g;
  bool first_baryon = true;
  int i = 1;
  while (i <= gp) {
    const int p = n + i;
    const int32_t q = m.ime(1, p), b = m.ime(4, p);
    const double pp[3] = {m.pme(4, p), m.pme(5, p), m.pme(6, p)};
    double pk[3], c, s, cp, spp, tk;
    cinema(pp, ev.vcm, pk, c, s, cp, spp, tk, m.pme(9, p));
    bool capture_applies =
        m.ime(5, p) == 0 && m.ime(3, p) == 0 && m.ime(2, p) == 0 && (b == 0 || b == 1);
    if (capture_applies && b == 0 && q > 0)
      capture_applies = (is.acas(k) - is.zcas(k)) * (is.acas(k) - 1.0) / 2.0 >= sp(1.1f);
    if (capture_applies && b == 0 && q < 0)
      capture_applies = (is.acas(k) - 1.0) * is.zcas(k) / 2.0 >= sp(1.1f);
    double t2 = tk;
    bool gone = false;
    if (capture_applies) {
      const double teff = tk - vh * b - (1 - b) * is.vpi;
      const double barrier = q >= 0 ? q * vc * is.zcas(k) / is.znucl(k) + is.eps(k) * b : 0.0;
      // The well energy this product gives back on leaving: V_h for a nucleon, vpi for a meson
      // that came in, nothing for one the collision made (captured or not as before).
      const double given_back = b == 1 ? vh : (mesons_shed++ < mesons_given ? is.vpi : 0.0);
      const double tout = tk - given_back;
      if (teff < 0.0 || teff - barrier <= 0.0) {
        gone = true;
        capture_product(k, p, tout, pk, ra, rb, first_baryon);
      } else {
        t2 = tout;
      }
    } else if (feels_no_well(p) && shed > 0.0) {
      t2 = shed_well_energy(p, tk, shed, k);
    } else if (anti && b == -1 && m.ime(3, p) == 0) {
      if (tk - tt.vpart <= 0.0) {
        gone = true;
        is.acas(k) -= 1.0;
        is.ucas(k) += tk + nucleon_mass_rounded_gev_widened;
        is.zcas(k) += q;
        recul(k, pk[0], pk[1], pk[2], ra[0], ra[1], ra[2]);
      } else {
        t2 = tk - tt.vpart;
      }
    }
    if (gone) {
      if (i < gp) {
        copy_cascade_product(n + gp, p);
        gp -= 1;
        continue;
      }
      gp -= 1;
      break;
    }
    leave_well(p, pk, t2, vk, well);
    finish_product(p, g, n, 2, k, ev.vcm, ra, rb, iin, 0);
    ++i;
  }
  naccep = 1;
  for (int a = 0; a < 3; ++a) cascade_well.p[k - 1][a] += well[a];
  move_cascade_record(n + gp, iin);
  n = n + gp - 1;
  eraij(iin);
  if (gp == 0) repij(iin, nold);
  is.exn(k) += 1;
  is.exh(k) += 1;
}

void pauli4(cascade_event& ev, const int32_t& g, int32_t& n, int32_t& naccep) {
  auto& is = interaction_scalars;
  auto& m = memorx;
  naccep = 0;
  normalise_slots(n, g);
  const double ra[3] = {ev.rec1(1), ev.rec1(2), ev.rec1(3)};
  const double rb[3] = {ev.rec2(1), ev.rec2(2), ev.rec2(3)};
  if (g >= 2 && std::abs(ev.irec1(4)) + std::abs(ev.irec2(4)) > 0) {
    double mid[3];
    for (int a = 0; a < 3; ++a) mid[a] = (ra[a] + rb[a]) / 2.0;
    for (int p = n + 1; p <= n + 2; ++p) {
      if (m.ime(3, p) != 0 || m.ime(5, p) != 0 || m.ime(4, p) != 1) continue;
      const double pp[3] = {m.pme(4, p), m.pme(5, p), m.pme(6, p)};
      double lab[3], c, s, cp, spp, t;
      kinema(pp, ev.vcm, lab, c, s, cp, spp, t, nucleon_mass_rounded_gev_widened);
      for (int k = 1; k <= 2; ++k) {
        if (k == 1 && is.anucl(1) < sp(2.1f)) continue;
        double v[3], x, y, z;
        vnuc_of(k, v);
        for (double& a : v) a = -a;
        rpts(mid[0], mid[1], mid[2], x, y, z, k);
        if (tfermi(x, y, z, k) >= t_in(lab, v, nucleon_mass_rounded_gev_widened)) return;
      }
    }
  }
  auto& cw = cascade_work;
  cw.ncoll += 1;
  for (int p = n + 1; p <= n + g; ++p) {
    boost_product(p, ev.vcm);
    finish_product(p, g, n, 5, 0, ev.vcm, ra, rb, ev.i, ev.j);
  }
  const int32_t ia = ev.i, ib = ev.j;
  eraij(ia);
  eraij(ib);
  if (g >= 2) {
    move_cascade_record(n + g - 1, ia);
    move_cascade_record(n + g, ib);
  } else {
    // One product: it takes the place of ia and the last particle that of ib.
    move_cascade_record(n + 1, ia);
    if (ib != n) {
      move_cascade_record(n, ib);
      repij(ib, n);
    }
  }
  n = n + g - 2;
  naccep = 1;
}

void paulid(int32_t& n, const int32_t& ir, const int32_t& idr, const int32_t& itest,
            const int32_t& npr, int32_t& naccep) {
  auto& is = interaction_scalars;
  auto& m = memorx;
  auto& pt = cascade_pair_tables;
  auto& cw = cascade_work;
  auto& tt = cascade_time_tables;
  naccep = 0;
  if (itest != 0 && npr > 0) {
    for (int p = n + 1; p <= n + npr; ++p)
      for (int a = 1; a <= 3; ++a) m.pme(a, p) = m.pme(a, ir);
    int tested = 0;
    for (int p = n + 1; p <= n + npr; ++p)
      if (m.ime(4, p) == 1 && m.ime(3, p) == 0) tested = p;
    if (tested != 0) {
      for (int k = 1; k <= 2; ++k) {
        if (is.anucl(k) < sp(2.1f)) continue;
        double r[3];
        rpts(m.pme(1, tested), m.pme(2, tested), m.pme(3, tested), r[0], r[1], r[2], k);
        if (std::sqrt(dot3(r, r)) > is.rmax(k)) continue;
        double v[3];
        vnuc_of(k, v);
        for (double& a : v) a = -a;
        const double pp[3] = {m.pme(4, tested), m.pme(5, tested), m.pme(6, tested)};
        const double t = t_in(pp, v, m.pme(9, tested));
        const double vv = poten(r, &m.ime(1, tested), k);
        if (t <= vv - is.eps(k)) {
          const double tau = taun(idr);
          m.pme(7, ir) = 0.0;
          const double gamma = 1.0 + m.pme(8, ir) / m.pme(9, ir);
          const int32_t life = idintg(1000.0 * gamma * tau);
          m.ime(5, ir) = life == 0 ? 1 : life;
          return;
        }
      }
    }
  }
  cw.ncoll += 1;
  naccep = 1;
  const auto book = [&](int p) {
    m.pme(7, p) = 0.0;
    memorx_aux.aux(1, p) = pt.idcros(1);
    memorx_aux.aux(2, p) = 0;
    memorx_aux.aux(3, p) = 0;
    cw.icoll(p) = cw.ncoll;
    const int32_t fl = m.ime(2, p) != 0 ? 0 : itest;
    tt.myp(p) = tt.myt(p) = tt.myy(p) = fl;
    cw.tborn(p) = pt.tcasc;
    cw.sqrts_origin(p) = m.pme(9, ir);
    pt.clider(p) = 1.0;
  };
  if (npr > 0) {
    for (int p = n + 1; p <= n + npr; ++p) book(p);
    move_cascade_record(n + npr, ir);
    eraij(ir);
    n = n + npr - 1;
    return;
  }
  move_cascade_record(n, ir);
  book(ir);
  eraij(ir);
  repij(ir, n);
  n -= 1;
}

}  // namespace kv
