// Response models of the keyword scoring: microdosimetry, displacement damage, neutron kerma,
// alanine efficiency, ICRP quality and weighting factors, the step trace and the user hooks.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/score_records.hpp"
#include "run/particles.hpp"
#include "scoring/keyword/score_records.hpp"

namespace kv {

// --- microdosimetry ------------------------------------------------------------------------

// Results of the microdosimetry model for one ion, energy and site, in this order.
struct moca_record {
  double w;    // eV, mean energy per ionisation (differential w-value)
  double ud;   // fraction of dose due to delta events
  double uf;   // fraction of delta events
  double jF;   // frequency-mean number of ionisations
  double ji;   // jF of ion events only
  double jd;   // jF of delta events only
  double yF;   // keV/um, frequency-mean lineal energy
  double yD;   // keV/um, dose-mean lineal energy
  double LET;  // keV/um, linear energy transfer of the ion
  double C;    // extrapolated C parameter
};

// Microdosimetric figures of an ion of charge z (1..8) at e MeV per nucleon (0.3..20) in a
// water sphere of diameter d nm (1..1000); 1 with out filled, or 0 with out all zero.
int32_t kv_moca(uint32_t z, moca_record& out, double e, double d);
// Effective charge of an ion of charge z at e MeV per nucleon.
double kv_moca_zeff(double e, double z);
// Table value: q 0..2 the main table (a, b, jd), q 3 the ud table; indices clamped.
double _moca_table_value(int32_t zi, int32_t i, int32_t j, int32_t q);
// Flat index of the main table.
int32_t _moca_index(int32_t zi, int32_t i, int32_t j, int32_t q);
// Prints the ten results of a record.
void _moca_print(const moca_record& r);

// An integer matrix with arbitrary index bounds (rows row_lo.., columns col_lo..).
struct int_matrix {
  std::vector<int32_t> data;
  int32_t row_lo = 0, col_lo = 0, rows = 0, cols = 0;
  int32_t& operator()(int32_t r, int32_t c) {
    return data[std::size_t(r - row_lo) * std::size_t(cols) + std::size_t(c - col_lo)];
  }
};
// A cleared matrix of rows row_lo..row_hi and columns col_lo..col_hi; a failed allocation
// ends the run with status 1.
int_matrix _int_matrix(int32_t row_lo, int32_t row_hi, int32_t col_lo, int32_t col_hi);
void _free_int_matrix(int_matrix& m);

// Bicubic interpolation in one cell: corner values y, slopes along the first axis y1, along
// the second y2 and cross derivatives y12, corners counter-clockwise from the lower left;
// d1, d2 the cell widths. c(i, j) is the coefficient of t^i u^j, stored c[4 * i + j].
void _bicubic_coefficients(const double y[4], const double y1[4], const double y2[4],
                           const double y12[4], double d1, double d2, double c[16]);
// Value at t, u in [0, 1] of the cell whose coefficients are c.
double _bicubic_interpolate(const double c[16], double t, double u);

// --- response models -----------------------------------------------------------------------

// Mass stopping power (MeV cm2/g) of the particle at kinetic energy e (whole particle, MeV).
double _particle_mdedx(double e, int32_t medium, const particle_record& particle);
// CSDA range (g/cm2) of the particle at kinetic energy e.
double _particle_range(double e, int32_t medium, const particle_record& particle);
// Silicon displacement damage relative to 1 MeV neutrons; cls the particle kind (JPART).
double kv_niel(int32_t cls, double e);
// The same, arguments by reference, for the fixed-column scorer.
double kv_niel_f(const double& e, const int32_t& cls);
// Neutron kerma coefficient (Gy cm2) in kerma medium 1..7 at e MeV.
double kv_nkerma(int8_t medium, double e);
// Relative efficiency of alanine for the particle at kinetic energy e (whole particle, MeV).
double kv_alanine(const particle_record& particle, double e);
// Quality factor of ICRP 60 at unrestricted LET l (MeV/cm).
double kv_icrp_q(double l);
// Radiation weighting factor of ICRP 103 for the particle at kinetic energy e (MeV).
double kv_icrp_wr(double e, const particle_record& particle);
// Neutron radiation weighting factor of ICRP 103 at e MeV.
double kv_wr_neutron(double e);

// --- trace file and user hooks -------------------------------------------------------------

// What a user hook is told of one step or point.
struct score_hook_record {
  score_estimator estimator;  // copy of the estimator being scored
  score_page page;            // copy of the page being scored
  score_step step;            // the step (not filled for a point)
  score_point point;          // the point (not filled for a step)
  particle_record particle;   // the scored particle
  double fluence_term;        // cm-2, step: f L / V; point: 0
  double energy;              // MeV, step: mean kinetic energy; point: its energy
  double dose_term;           // MeV g-1, f dE / V / rho; 0 when rho <= 1e-9
  double stopping_term;       // step: LET, MeV/cm; point: mass stopping power, MeV cm2/g
  double bin;                 // the full bin number
  double fraction;            // step: f; point: 1
  double ratio;               // step: stopping-power ratio R; not filled for a point
  int8_t is_step;             // 1 step, 0 point
};

// Writes the step as one line of the estimator's trace file (the header line first, once).
void kv_model_trace(const score_estimator& est, const score_step& step,
                    const particle_record& particle);
// User hooks of the user, user1 and user2 quantities.
double kv_model_user1(const score_hook_record& hook);
double kv_model_user2(const score_hook_record& hook);

}  // namespace kv
