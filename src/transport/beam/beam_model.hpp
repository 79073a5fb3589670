// Records of the beam model: the beam workspace, its default spot and the three side-file records.
#pragma once

#include <cstdint>

#include "run/keyword_reader.hpp"

namespace kv {

struct particle_record;

// Transverse shapes of a spot.
enum beam_shape : int8_t {
  shape_pencil = 0,
  shape_circular = 1,
  shape_square = 2,
  shape_ellipse = 3,
  shape_gaussian = 4,
  shape_lorenzian = 5,
  shape_isotropic = 6,
};

// Beam modes: one default spot, or a list of spots of a scanned beam.
enum beam_mode : int8_t {
  beam_single = 0,
  beam_sobp = 1,
  beam_phasespace = 2,  // known to the printout only
};

constexpr double default_tcut_high = 1e32;  // MeV or MeV/c, TCUT0 upper bound without a line

// One spot of the beam; the sampler works on copies of it.
struct beam_spot {
  particle_record* particle = nullptr;        // owned
  double transform[16] = {};                  // rotation into the beam direction, rows
  double position[3] = {};                    // cm, BEAMPOS
  double size[2] = {};                        // cm: sigmas, half-widths or radius (BEAMSIGMA)
  double divergence[2] = {};                  // rad; negative: flat distribution
  double sad[2] = {1e9, 1e9};                 // cm, source-to-axis distances
  double tcut[2] = {0.0, default_tcut_high};  // MeV total kinetic energy (MeV/c momentum),
                                              // TCUT0 bounds of the sampled value
  double t = 0.0;                             // MeV, kinetic energy (total after the reading)
  double dt = 0.0;                            // MeV, energy spread (sigma)
  double p = 0.0;                             // MeV/c, momentum
  double dp = 0.0;                            // MeV/c, momentum spread
  double focus = 0.0;                         // cm, third BEAMDIV value
  double theta = 0.0;                         // rad, BEAMDIR
  double phi = 0.0;                           // rad, BEAMDIR
  double weight = 1.0;                        // statistical weight
  int32_t spot_id = 0;
  int32_t layer_id = 0;
  int8_t shape = shape_pencil;
  int8_t spread_type = 0;
  int8_t t_is_momentum = 0;   // TMAX0 was given as a momentum
  int8_t dt_is_momentum = 0;  // the spread was given as a momentum spread
  int8_t divergence_on = 0;
  int8_t sad_on = 0;
};

// Overrides of the reaction-generator parameters (USEPARLEV).
struct parlev_overrides {
  input_file* file = nullptr;
  int32_t n = 0;             // number of overrides
  int32_t* index = nullptr;  // parameter numbers, 1 to 40
  float* value = nullptr;
};

// Beam modulator (ripple filter) with a periodic thickness profile (USEBMOD).
struct rifi {
  input_file* file = nullptr;
  double* dza = nullptr;  // cm, thickness of grid point (ix, iy) at ix * ny + iy
  double* xa = nullptr;   // cm, x grid
  double* ya = nullptr;   // cm, y grid
  double x0 = 0.0;        // cm, origin
  double y0 = 0.0;
  double min = 0.0;  // cm, smallest and largest thickness
  double max = 0.0;
  double px = 0.0;  // cm, periods: the last x and y grid values
  double py = 0.0;
  int64_t nx = 0;
  int64_t ny = 0;
  int32_t zone = -1;  // zone the modulator is attached to
  int32_t line = 0;   // line of the beam file that named the zone
  int8_t mc = 0;      // Monte Carlo mode (BMODMC); 0 normal mode
  int8_t trans = 0;   // transmission wording of the printout (BMODTRANS)
  int8_t dim = 0;     // 1 or 2; 0 before loading
};

// One spot of a scanned beam, as read from the spot list.
struct sobp_spot {
  float x, y;          // cm
  float fwhmx, fwhmy;  // cm
  float e;             // MeV, total after loading
  float de;            // MeV, total after loading
  float w;             // weight
};

// Spot list of a scanned beam (USECBEAM).
struct sobp {
  input_file* file = nullptr;
  sobp_spot** spots = nullptr;
  double* weights = nullptr;  // cumulative weights, one per spot
  int64_t layers = 0;
  int64_t n = 0;      // number of spots
  double tmin = 0.0;  // MeV per nucleon
  double tmax = 0.0;
  double xmin = 0.0;  // cm
  double xmax = 0.0;
  double ymin = 0.0;
  double ymax = 0.0;
  double total = 0.0;  // total weight
};

// The beam model's state, read-only once beam.dat has been read.
struct beam_workspace {
  beam_spot* beam_spot0 = nullptr;  // the default spot
  sobp* spots = nullptr;
  rifi* modulator = nullptr;
  parlev_overrides* overrides = nullptr;
  char* sobp_fname = nullptr;  // path of the USECBEAM file
  char* wdir = nullptr;        // copy of the working directory
  int64_t nstat = 10000;       // number of primaries
  int64_t nsave = 5000;        // save every nsave primaries; 0 no periodic saving
  int32_t rndseed = 89736501;
  int32_t seed_offset = -1;  // the -N value, negative when not given
  float deltae = 0.03f;      // relative energy-loss step control
  float neutrlcut = 0.0f;    // MeV, low-energy neutron cut-off
  float demin = 0.025f;      // minimum energy loss per step control
  int8_t stragg = 2;         // 0 OFF, 1 GAUSSIAN, 2 VAVILOV
  int8_t mscat = 2;          // 0 OFF, 1 GAUSSIAN, 2 MOLIERE
  int8_t nucre = 1;          // nuclear reactions
  int8_t emtrans = 0;        // photon transport: code of the character given
  int8_t apcorr = 0;
  int8_t beam_mode = beam_single;
  int8_t makeln = 0;     // listing of the stored low-energy neutron sources
  int8_t neutrfast = 1;  // transport of fast neutrons
};

// Side files (read while beam.dat is read).
void kv_beam_parlev_init(parlev_overrides*& par);
void kv_beam_parlev_load(const char* path, parlev_overrides& par);
void kv_beam_parlev_free(parlev_overrides* par);
// Loads the defaults of the generator parameters, then applies the overrides in file order.
void _beam_apply_parlev(beam_workspace& wb);

void kv_beam_rifi_init(rifi*& r);
void kv_beam_rifi_load(const char* path, int32_t zone, rifi& r);
void kv_beam_rifi_free(rifi* r);
// Thickness in cm of the modulator at (x, y).
double _rifi_thickness(const rifi& r, double x, double y);

void kv_beam_sobp_init(sobp*& s);
void kv_beam_sobp_load(const char* path, const beam_spot& spot0, sobp& s);
void kv_beam_sobp_free(sobp* s);
// A copy of the default spot carrying the spot chosen by u.
void kv_beam_get_sobp_spot(const beam_workspace& wb, beam_spot& result, double u);

// The configuration printout.
void _print_beam_config(const beam_workspace& wb);
// Diagnostics of the working particle and of the track position and direction (no caller).
void _print_working_particle();
void _print_track_state();

}  // namespace kv
