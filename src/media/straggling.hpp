// Straggling and scattering of a charged step: energy loss with fluctuations (Gaussian,
// Vavilov, Landau), multiple scattering (Gaussian, Moliere) and lateral displacement.
#pragma once

#include <cstdint>

#include "media/media_tables.hpp"
#include "media/particle_codes.hpp"
#include "media/range_tables.hpp"
#include "recio/farray.hpp"
#include "run/directions.hpp"
#include "run/random.hpp"
#include "run/vector_math.hpp"

namespace kv {

// Energy-loss law of a straggled piece by its Vavilov parameter kappa: Landau up to 0.01 (the
// single-precision constant 0.0099999998, against which the double kappa is compared), Vavilov
// up to 10, Gaussian above.
enum class loss_law { landau, vavilov, gaussian };
inline loss_law straggling_law(double kappa) {
  if (kappa > 10.0) return loss_law::gaussian;
  return kappa <= double(0.01f) ? loss_law::landau : loss_law::vavilov;
}

// Constants of particle jpart at t MeV per nucleon in the medium for the coming step: charge,
// mass, medium sums, ranges at the local density; returns the charge squared (from initmol).
double prepstr(const int32_t& jpart, const double& t, const int32_t& medium);
// Energy loss with straggling and scattering over the distance s down to tcut, piece by piece;
// result in step_straggling; score 1 hands each piece to the step-scoring hook (0 trial run).
void stragl(const double& tcut, const double& s, const int32_t& score);
// The real run over the distance s after the trial run of the same step: the pieces that it
// would repeat go to the step-scoring hook from the trial's log, the generator is set to where
// the trial stood before the first piece that differs (from the state saved before the trial,
// by drawing again what the trial drew) and the run goes on from there. Same result and same
// generator state as restoring saved and running stragl(tcut, s, 1). False (nothing done) when
// the trial left nothing to take.
bool stragl_reuse(const double& tcut, const double& s, const ranshi_save_area& saved);
// cxs composed with the chord direction of defl into cxm; returns its cos theta.
double muldi1();
// cxs composed with the final direction dispv into cxe; returns its cos theta.
double muldi2();
// One piece of path s at t MeV per nucleon with mean loss de: energy at its end tend, lateral
// displacement (x, y) and deflection (cth, sph, cph) in the piece's own frame.
void scat(const double& t, const double& s, const double& de, double& tend, double& x, double& y,
          double& cth, double& sph, double& cph);
// Two independent standard normal deviates from one azigen azimuth and one uniform radius draw.
void norgen(double& g1, double& g2);
// Sine and cosine of a uniformly distributed azimuth, by rejection from the half disc.
void azigen(double& sph, double& cph);
// acos(cth) to the bit, for Moliere's single-precision cosine; the angles of cosines close to 1
// are kept once computed.
double moliere_polar_angle(const double& cth);
// Logs a particle turning backwards at energy t, depth z and cos theta cth after steps steps.
void print2(const double& t, const double& z, const double& cth, const int32_t& steps);

// Moliere scattering.
// Element constants of the medium for the Moliere theory; returns the charge squared.
double initmol(const int32_t& medium);
// B of Bethe's form of the theory for b = ln omega0: the root B >= b of B - ln B = b in single
// precision, by Newton's iteration to steps below 1e-4; false when it does not converge.
bool moliere_expansion_b(float b, float& bb);
// Cumulative probability of the reduced angle at node (1 to 40) of the table for u = 1/B.
float moliere_cumulative(int32_t node, float u);
// Cosine cth of a Moliere scattering angle for a piece of path s at t MeV per nucleon; returns it.
double moliere(const double& t, const double& s, double& cth);
// Scattered direction (sin theta cos phi, sin theta sin phi, cos theta) sampled from Bethe's
// expansion for omega0 collisions at beta squared beta2; (0, 0, 1) when B has no solution.
void gmolie(const double& omega0, const double& beta2, kv_vect3& direction);
// Thiele continued-fraction interpolation y(x) through four nodes (xs, ys) to within eps;
// status 0 done (converged, or no node left to exchange), 1 not converged, 2 equal abscissae.
void gmol4(float& y, const float& x, const float* ys, const float* xs, const float& eps,
           int32_t& status);
// n uniform deviates in double precision from the single-precision generator.
void grndm(double* values, const int32_t& n);

}  // namespace kv
