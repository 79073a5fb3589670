// Process-wide blocks of the combinatorial geometry: bodies, zones, CT placement, track state.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr int max_bodies = 5000;        // bodyda capacity
constexpr int max_zones = 5000;         // zoneda capacity
constexpr int max_body_words = 185000;  // bodydb capacity
constexpr int max_zone_words = 25000;   // zonedb capacity
constexpr int ct_name_length = 1024;    // characters of the CT volume name

// Body type codes, in the order of the type-name table.
namespace body {
constexpr int sph = 1, wed = 2, arb = 3, box = 4, vox = 5, rpp = 6, rcc = 7, rec = 8, trc = 9,
              ell = 10, end = 11;
}  // namespace body

// The eleven three-character type names in code order.
inline constexpr char ssymb[] = "SPHWEDARBBOXVOXRPPRCCRECTRCELLEND";
// Surfaces per body type code 1 to 11.
inline constexpr int nbsurf[11] = {1, 5, 6, 6, 6, 6, 3, 3, 3, 1, 0};
// Coefficients per surface kind 1 to 9.
inline constexpr int nspar[9] = {1, 1, 1, 4, 4, 1, 2, 2, 3};

// Geometry tolerances, single-precision values widened to double.
constexpr double no_crossing = 1e10;                 // cm, distance when nothing is crossed
constexpr double surface_tol = 9.9999998245167e-14;  // surface function units
constexpr double nudge = 9.999999974752427e-07;      // cm, look-ahead for points on a surface
constexpr double default_min_step = 9.999999747378752e-05;  // cm
constexpr double wall_tol = 1.0000000116860974e-07;         // orthogonality test of the reader

// Bodies and zones as the reader stores them (records laid out word by word).
struct geometry_bodies_zones_block {
  int32_t numbod;                          // number of bodies
  int32_t numzon;                          // number of zones
  farray<int32_t, max_zones> zoneda;       // first word of each zone record in zonedb
  farray<int32_t, max_zone_words> zonedb;  // zone records: count, medium, flag, entries
  farray<int32_t, max_bodies> bodyda;      // first word of each body record in bodydb
  farray<double, max_body_words> bodydb;   // body records: type, placement, surfaces
};
inline geometry_bodies_zones_block geometry_bodies_zones;

// Placement of the CT volume body.
struct geo_ct_placement_block {
  int32_t voxzone;                // last zone holding the CT body positively; 0 when none
  int32_t voxzoneda;              // zoneda of that zone
  char scrname[ct_name_length];   // CT volume name, leading blanks removed
  double cang;                    // rad, couch angle
  double gang;                    // rad, gantry angle
  double icntx, icnty, icntz;     // cm, isocentre in the CT volume
  double ctlenx, ctleny, ctlenz;  // cm, side lengths of the CT cube; 0 without a VOX body
};
inline geo_ct_placement_block geo_ct_placement;

// Per-body results of the last geometry query.
struct body_ray_cache_block {
  farray<int32_t, 3, max_bodies> jflsuf;  // (1) in/out or in play, (2) entry surface, (3) code
  farray<double, max_bodies> btrzlt;      // cm, distance to the body's crossing
  double stepmin = default_min_step;      // cm, minimum boundary distance
};
inline body_ray_cache_block body_ray_cache;

// Track state shared by the transport and the geometry.
struct gdatap_block {
  farray<double, 3> x;    // cm, current position
  farray<double, 3> cx;   // current direction cosines
  farray<double, 3> xn;   // cm, position in the frame of the body being examined
  farray<double, 3> cxn;  // direction in that frame
  int32_t nzono;          // zone before the last crossing
  int32_t nmed_prev;      // medium before the last crossing
  int32_t nbpo;           // nbpc before the last crossing
  int32_t nso;            // nsco before the last crossing
  int32_t nzonc;          // current zone; 0 outside every zone
  int32_t nmed;           // current medium; 1000 vacuum; 0 outside every zone
  int32_t nbpc;           // body whose surface bounds the current step
  int32_t nsci;           // entry surface of nbpc
  int32_t nsco;           // surface code of the crossing that ends the step
  int32_t pinsfl;         // on-surface tie-break flag
  int32_t nterm;          // term of a union zone in which the point was found
};
inline gdatap_block gdatap;

}  // namespace kv
