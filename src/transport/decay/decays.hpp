// Decays of pions, kaons and muons: the channel table, one mode procedure per parent and the
// two- and three-body kinematics, filling the products table of one event.
#pragma once

namespace kv {

// Decays the particle of the tree row after the current one (end state 5 in flight, 6 at
// rest); the products go into the products table, which is cleared first.
void decay1();

// Mode procedures: read the input record of the products table, write its product list.
void decpim();  // negative pion
void decpip();  // positive pion
void decpi0();  // neutral pion
void deckmn();  // negative kaon
void deckpl();  // positive kaon
void deck0s();  // K0 short
void deck0l();  // K0 long
void decmum();  // negative muon
void decmup();  // positive muon

// Two-body decay of a parent of mass m (MeV) and kinetic energy t (MeV) moving along (ct, sf,
// cf) into masses m1 and m2: kinetic energies and directions of the two products.
void decay2(const float& m, const float& t, const float& ct, const float& sf, const float& cf,
            const float& m1, const float& m2, float& t1, float& ct1, float& sf1, float& cf1,
            float& t2, float& ct2, float& sf2, float& cf2);

// Three-body decay as two successive two-body decays, the pair (1, 2) first with a uniformly
// drawn mass.
void decay3(const float& m, const float& t, const float& ct, const float& sf, const float& cf,
            const float& m1, const float& m2, const float& m3, float& t1, float& ct1, float& sf1,
            float& cf1, float& t2, float& ct2, float& sf2, float& cf2, float& t3, float& ct3,
            float& sf3, float& cf3);

// One decay product in double precision: kinetic energy (MeV) and direction.
struct decay_product {
  double t;
  double ct, sf, cf;  // cos theta, sin phi, cos phi
};

// The kinematics of decay2 and decay3 in double precision, drawing the same numbers in the same
// order; decay2 and decay3 round its results to single precision. dir is (cos theta, sin phi,
// cos phi) of the parent.
void two_body_decay(double m, double t, const double* dir, double m1, double m2, decay_product& p1,
                    decay_product& p2);
void three_body_decay(double m, double t, const double* dir, double m1, double m2, double m3,
                      decay_product& p1, decay_product& p2, decay_product& p3);

}  // namespace kv
