// Procedures of the intranuclear cascade: initial state, residue motion, potentials, searches,
// acceptance, channels, cross sections, angular samplers and kinematics.
//
// Units: GeV, GeV/c, fm, fm/c, mb. A particle record is the 9 words of a pme column (position,
// momentum, formation time, kinetic energy, mass), its codes the 5 words of an ime column.
#pragma once

#include <cmath>
#include <cstdint>

#include "reaction/cascade_blocks.hpp"
#include "reaction/reaction_stages.hpp"
#include "run/constants.hpp"

namespace kv {

// A single-precision constant widened to double, as the cascade holds most of its constants.
constexpr double sp(float x) { return static_cast<double>(x); }

// a . b of two 3-vectors.
inline double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// The Lorentz factor of the velocity v (units of c).
inline double lorentz(const double* v) { return 1.0 / std::sqrt(1.0 - dot3(v, v)); }
// The velocity of nucleus k (1 or 2) in the calculation frame, units of c.
inline void vnuc_of(int k, double* v) {
  for (int a = 0; a < 3; ++a) v[a] = cascade_pair_tables.vnuc(a + 1, k);
}

// Kinds of cascade event (cascade_event::kind), numbered as the search ranks its candidates.
constexpr int32_t event_two_nuclei = 1;   // a nucleon of each nucleus meet
constexpr int32_t event_on_nucleus1 = 2;  // a cascade particle meets a nucleon of nucleus 1
constexpr int32_t event_on_nucleus2 = 3;  // a cascade particle meets a nucleon of nucleus 2
constexpr int32_t event_decay = 4;        // a resonance of the cascade decays
constexpr int32_t event_pair = 5;         // two cascade particles meet
// A cascade particle on a nucleon of nucleus 1 or 2.
constexpr bool is_particle_on_nucleus(int32_t kind) {
  return kind == event_on_nucleus1 || kind == event_on_nucleus2;
}
// The nucleus (1 or 2) of an event of kind event_on_nucleus1 or event_on_nucleus2.
constexpr int32_t nucleus_of_event(int32_t kind) { return kind - event_on_nucleus1 + 1; }

// Event record handed from the search to the channel choice and the acceptance.
struct cascade_event {
  int32_t kind = 0;  // event_two_nuclei ... event_pair; 0 none
  int32_t i = 0, j = 0;
  particle_record rec1, rec2;
  code_record irec1, irec2;
  double vcm[3] = {0, 0, 0};
  double sqrts = 0.0, tlab = 0.0, sigtot = 0.0, sigabs = 0.0;
};

// --- Kinematics -------------------------------------------------------------------------------
// kinema: boosts p (mass m) by v; pout, its direction cosines and kinetic energy gamma(E+p.v)-m.
void kinema(const double* p, const double* v, double* pout, double& cth, double& sth, double& cph,
            double& sph, double& t, const double& m);
// cinema: the same boost; T from |pout| and other degenerate directions.
void cinema(const double* p, const double* v, double* pout, double& cth, double& sth, double& cph,
            double& sph, double& t, const double& m);
// boosted: kinema's and cinema's pout alone; boosted_energy: cinema's pout and T alone.
void boosted(const double* p, const double* v, double* pout, const double& m);
void boosted_energy(const double* p, const double* v, double* pout, double& t, const double& m);
// tinvu: invariant mass, CM velocity and kinetic energy of record 1 in the rest frame of 2.
void tinvu(const double* r1, const double* r2, double& sqrts, double* v, double& t);
// abel: two-body CM momenta of masses m1, m2 with polar cosine cth and azimuth phi about the CM
// direction of record r1.
void abel(const double* r1, const double* vcm, const double& sqrts, double* p1, double* p2,
          const double& cth, const double& phi, const double& m1, const double& m2);
// vmnsp: products and momentum magnitudes of pion production (word 8 holds |p| meanwhile).
void vmnsp(const double* r1, const int32_t* a1, const double& sqrts, const int32_t& n,
           int32_t& nprod, const int32_t& single, const int32_t& sbar, const double& t,
           int32_t& fail);
// direct: momentum vectors of the pion-production products, adding up to zero in the CM.
void direct(const double* vcm, const double& t, const int32_t& sbar, const int32_t& n,
            const int32_t& nprod, const double* r1, int32_t& fail, const int32_t& single);

// --- Angular and momentum samplers ------------------------------------------------------------
double costa(const int32_t& j, const double& t);                    // sampled cosine of set j
double costa1(const int32_t& j, const double& t, const double& r);  // cosine of set j at r
double costan(const int32_t& j, const double& t);                   // cosine with smoothed ends
// cosel: CM cosine of elastic scattering; cosex: of charge exchange.
double cosel(const int32_t& sid, const int32_t& sbar, const int32_t& cls, const double& t,
             const double& m);
double cosex(const int32_t& sid, const double& t, const double& m);
double cosal(const double& t);                   // two-component angular distribution
double pmom(const int32_t& j, const double& t);  // momentum of set j
double bhn(const double& t, const double& m);    // diffraction slope, GeV^-2
int32_t jtypa(const int32_t& single, const int32_t& sbar, const int32_t& i);  // angle set
int32_t jtypb(const int32_t& single, const int32_t& sbar, const int32_t& i);  // momentum set

// --- Cross sections ---------------------------------------------------------------------------
// croseg: cross section (mb, never negative) of channel k of the pair at lab kinetic energy t.
double croseg(const int32_t& sid, const int32_t& sst, const int32_t& sbar, const int32_t& cls,
              const int32_t& k, const double& t, const double& m1, const int32_t& res1);
// sigmag: value of the channel code at x (built channels may be negative).
double sigmag(const int32_t& sid, const int32_t& sst, const int32_t& sbar, const int32_t& cls,
              const int32_t& k, const double& x);
double qintg(const double& x, const int32_t& c);  // column c of the table at x
double far(const double& a, const double& b, const double& c, const double& d, const double& x);
double sig(const double& t, const int32_t& k);  // parametrised channel k at t
double sst(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
           const int32_t& kind, const double& t, const int32_t& sample);
// The channels (at most three, in table order) that sst takes for the pair and the final-state
// class; returns their count, 0 when the table lists none.
int32_t sst_channels(const int32_t& b1, const int32_t& b2, const int32_t& q1, const int32_t& q2,
                     const int32_t& kind, int32_t (&ch)[3]);
// The sum of the n channel cross sections s, or with sample 1 and two or three of them the one
// drawn in proportion to them.
double channel_sum_or_draw(const double (&s)[3], const int32_t& n, const int32_t& sample);
double spinet(const double& t);  // pi N -> eta N at pion kinetic energy t

// --- Nuclei, potentials, residue motion --------------------------------------------------------
void pinpn(const double& rcore, double& x, double& y, double& z, int32_t& mv, const double& bext,
           const int32_t& ntrans, int32_t& iret);
void rxyz(const double& bmax, double& x, double& y, double& z);
void rotnuc(const int32_t& k, const double& a);
void vinit(double* va, double* vb, const double& a1, const double& a2, const double& t0);
// Takes the recoil kinetic energy of residue k (momentum p in the calculation frame, in and out;
// v0 the velocity of the frame in which nucleus k started) out of its excitation, once.
void book_residue_recoil(int k, const double* v0, double* p);
// Gives the residues' relative motion the Coulomb energy cascade_well.coulomb back at the end of a
// nucleus-nucleus cascade (pcas in the calculation frame; m1 the projectile residue's mass).
void give_back_coulomb(double m1);
void dissip(const int32_t& naccep, const double& t0);
void cotran();
double potnu(const double& r);
double tfermi(const double& x, const double& y, const double& z, const int32_t& k);
// poten: potential of a particle at r in nucleus k (the nucleus is passed, not guessed).
double poten(const double* r, const int32_t* ime, const int32_t& k);
double rpoten(const double& x);
void rpts(const double& x, const double& y, const double& z, double& xr, double& yr, double& zr,
          const int32_t& k);
void recul(const int32_t& k, const double& px, const double& py, const double& pz, const double& x,
           const double& y, const double& z);
double density_shape(const int32_t& k, const double& r);  // rho(r)/rho0 of nucleus k
// The Fermi energy's fall with the density at r in nucleus k: exp(-2/3 (r/R)^2) for the light
// nuclei, (rho(r)/rho0)^(2/3) for the others.
double fermi_shape(const int32_t& k, const double& r);
// (A_cas / A)^(2/3) of nucleus k: how the Fermi energy falls as nucleons leave it.
double fermi_dilution(const int32_t& k);

// --- Searches ---------------------------------------------------------------------------------
void pointn(int32_t& found, cascade_event& ev, const int32_t& na1, const int32_t& na2,
            const int32_t& mv, const double& bext, const double& x0, const double& y0,
            const double& z0);
void slqek(int32_t& sum2, int32_t& s, int32_t& b, int32_t& cls, int32_t& q, const int32_t* irec1,
           const int32_t* irec2);
double potbar(const int32_t& k, const double& x, const double& y, const double& z);
double bim2(const double* rec1, const double* rec2);
void partn(const int32_t& k, const int32_t& n, double* rec, int32_t* ime);
void cenum1(const int32_t& na, const double* rec, const int32_t* ime, const double& radius,
            int32_t& count, int32_t& index, int32_t& flag, const int32_t& mode, const int32_t& k);
double sgij(const int32_t& i, const int32_t& j);
double b2ij(const int32_t& i, const int32_t& j);
// eraij(n): removes the pairs of entry n from the pair table; repij(inew, iold): entry iold's
// pairs become entry inew's.
void eraij(const int32_t& n);
void repij(const int32_t& inew, const int32_t& iold);
// Pair code of the pair table to its two entries i and j (i the larger).
inline void decode_pair(int32_t code, int32_t& i, int32_t& j) {
  i = (code + 1) / 10000;
  j = code - 10000 * i;
}
// Copies the product words (pme, ime, clider, idpme) of memorx entry a to entry b.
void copy_cascade_product(const int32_t& a, const int32_t& b);
// Moves the whole record of memorx entry a (product words, search flags, origin) to entry b.
void move_cascade_record(const int32_t& a, const int32_t& b);

// --- Channels, decays, acceptance --------------------------------------------------------------
void typnew(cascade_event& ev, const int32_t& n, int32_t& nprod, int32_t& absorbed,
            particle_record& partner, code_record& partner_att, int32_t& partner_index,
            const int32_t& nucleus, const int32_t& na1, const int32_t& na2);
void wmd(const double& m, double& tau, double& bw);  // Delta lifetime and Breit-Wigner weight
void decren(const int32_t& i, int32_t& index, const int32_t& n, int32_t& nnew);
double taun(const int32_t& k);  // sampled decay time (fm/c) of hadron-table index k
double ymem(const int32_t& i);  // rapidity of memorx entry i
void pauli1(cascade_event& ev, const int32_t& g, int32_t& n, int32_t& naccep);
void pauli23(const int32_t& k, cascade_event& ev, const particle_record& nuc2,
             const code_record& ime2, const int32_t& j2, const int32_t& g, int32_t& n,
             int32_t& naccep, const double& vc);
void pauli4(cascade_event& ev, const int32_t& g, int32_t& n, int32_t& naccep);
void paulid(int32_t& n, const int32_t& ir, const int32_t& idr, const int32_t& itest,
            const int32_t& npr, int32_t& naccep);
double tmatur(const int32_t& g, const int32_t& p, const int32_t& n);

}  // namespace kv
