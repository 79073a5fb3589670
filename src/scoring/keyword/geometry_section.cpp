// Geometry sections: reading, completion before transport, and the per-bin inverse volumes.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "geometry/ct_tracking.hpp"
#include "geometry/ct_volume.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/grid_tracers.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/number_scan.hpp"
#include "run/vector_math.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/section_reader.hpp"

namespace kv {
namespace {

// A name's position is its score_geo number, because _geometry_type_id returns the index: "mesh"
// gives 1 and "all" gives 7. The order must match the constants, and a new name also needs the
// loop bound of 10 raised there.
constexpr const char* type_names[] = {"none",  "mesh",   "cyl", "zone",    "plane",
                                      "voxel", "dddspc", "all", "sphsurf", "cylsurf"};

// Reads "min max bins" of an axis into slot a.
void read_axis(const input_file& kvf, const key_line& l, score_geometry& g, int a,
               const char* label) {
  double x[3];
  read_finite(kvf, l, 3, x);
  if (!(x[1] > x[0])) {
    const char* text =
        "*** Error in geometry setup: upper bound must be larger than lower bound.\n";
    kv_console_err("%s", text);
    kv_log_only("%s", text);
    _parse_error(l.lineno);
  }
  // A bin count below one gives no usable bins.
  if (!(x[2] >= 1.0) || x[2] > 2147483647.0) _parse_error(l.lineno);
  // A fractional count would be cut without a word, leaving bins of another width.
  if (x[2] != std::trunc(x[2])) refuse_value(kvf, l, "the bin count is not a whole number:");
  // For "0 10 20" the slot gets start 0, stop 10 and 20 bins; the width of 0.5 is worked out later
  // in kv_score_geometry_finalize.
  g.start[a] = x[0];
  g.stop[a] = x[1];
  g.nbin[a] = static_cast<int32_t>(x[2]);
  kv_debug("%i: GEO PARSED %s: %f %f %i\n", l.lineno, label, x[0], x[1], g.nbin[a]);
}

// "[a : b]" or a single zone number, both decimal.
void read_zone(const input_file& kvf, const key_line& l, score_geometry& g) {
  const char* v = need_value(l);
  int a = 0, b = 0, used = 0;
  // The %n is stored only once the closing bracket has matched and does not add to the result, so
  // "[3 : 7" still returns 2 but leaves used at 0. A reversed range passes here and is stopped in
  // kv_score_geometry_finalize, where it counts as zero elements.
  if (std::sscanf(v, " [ %d : %d ]%n", &a, &b, &used) == 2) {
    if (used == 0) refuse_value(kvf, l, "a zone range lacks its closing ']':");
    refuse_trailing_text(kvf, l, v + used);
    g.zone_range[0] = a;
    g.zone_range[1] = b;
    kv_debug("%i: GEO PARSED ZONE (range): '%i %i'\n", l.lineno, a, b);
    return;
  }
  long single = 0;
  const char* end = nullptr;
  if (scan::decimal(v, single, &end)) {
    refuse_trailing_text(kvf, l, end);
    g.zone_range[0] = static_cast<int32_t>(single);
  }
  // A single number becomes a range with equal ends, so zone 5 is stored as 5 to 5 and counts as
  // one element.
  g.zone_range[1] = g.zone_range[0];
  kv_debug("%i: GEO PARSED ZONE (single): '%i'\n", l.lineno, g.zone_range[0]);
}

// The single value lives on the heap so that kv_score_geometry_free can release it just like the
// per-ring table of a cylinder.
double* one_value_table(double v, const char* what) {
  double* t = static_cast<double*>(std::malloc(sizeof(double)));
  if (!t) kv_error_malloc(what);
  t[0] = v;
  return t;
}

// Call this only when limits, bin counts and widths are final, since the tracer is set up from the
// geometry record.
void make_tracer(score_geometry& g) {
  g.tracer = static_cast<mesh_tracer*>(std::calloc(1, sizeof(mesh_tracer)));
  if (!g.tracer) kv_error_malloc("kv_score_geometry_finalize() tracer");
  _msh_tracer_setup(g);
}

int _score_voxel_setup(score_geometry& g);

}  // namespace

// Missing or empty text means none, while an unknown name gives -1, so a caller can tell the two
// apart.
int32_t _geometry_type_id(const char* text) {
  if (!text || text[0] == '\0') return score_geo::none;
  for (int32_t i = 0; i < 10; ++i)
    if (strcasecmp(text, type_names[i]) == 0) return i;
  return -1;
}

uint64_t _geometry_data_elements(const score_geometry& g) {
  // Counted signed: a reversed zone range or a bad bin count must not wrap to a huge size.
  const int64_t zones = int64_t{g.zone_range[1]} - g.zone_range[0] + 1;
  // A 10 x 20 x 30 mesh keeps its zone range of 0 to 0, which is one zone, and has 6000 elements.
  // Zones 3 to 7 with one bin per axis give 5. Zero is the sign of bad input that
  // kv_score_geometry_finalize turns into an error.
  if (zones < 1 || g.nbin[0] < 1 || g.nbin[1] < 1 || g.nbin[2] < 1) return 0;
  return static_cast<uint64_t>(zones * int64_t{g.nbin[0]} * int64_t{g.nbin[1]} *
                               int64_t{g.nbin[2]});
}

int kv_score_geometry_init(score_geometry*& g, const char* type_text) {
  g = static_cast<score_geometry*>(std::calloc(1, sizeof(score_geometry)));
  if (!g) kv_error_malloc("kv_score_geometry_init()");
  const int32_t id = _geometry_type_id(type_text);
  // An unknown type name becomes none here without a message.
  g->type = id < 0 ? score_geo::none : id;
  kv_debug("INIT GEO TYPE '%s' - #%u\n", type_text ? type_text : "",
           static_cast<unsigned>(g->type));
  // An axis that the section never mentions keeps one bin and so counts as a factor of 1; the zero
  // left by calloc would make the whole size 0.
  g->nbin[0] = g->nbin[1] = g->nbin[2] = 1;
  g->uniform = 1;
  return 1;
}

// Keys may come in any order and are stored whether or not they suit the type;
// kv_score_geometry_finalize later picks the fields the type uses.
int kv_score_geometry_parse(input_file& kvf, score_geometry& g, int32_t index) {
  g.index = index;
  read_section(kvf, "kv_score_geometry_parse", [&](const key_line& l) {
    const char* k = l.key;
    if (key_is(k, "name")) {
      // Releasing the old name first keeps a repeated Name key from leaking memory.
      std::free(g.name);
      g.name = copy_text(need_value(l), "kv_score_geometry_parse() g->name");
      kv_debug("%i: GEO PARSED NAME: '%s'\n", l.lineno, g.name);
    } else if (key_is(k, "x") || key_is(k, "r")) {
      read_axis(kvf, l, g, 0, key_is(k, "x") ? "X" : "R");
    } else if (key_is(k, "y")) {
      read_axis(kvf, l, g, 1, "Y");
    } else if (key_is(k, "z")) {
      read_axis(kvf, l, g, 2, "Z");
    } else if (key_is(k, "orientation")) {
      double a[2];
      read_finite(kvf, l, 2, a);
      g.theta = a[0];
      g.phi = a[1];
      kv_debug("%i: GEO ORIENTATION Z: theta = %f   phi = %f [deg]\n", l.lineno, g.theta, g.phi);
    } else if (key_is(k, "point")) {
      // Point and Vector share start and stop with the axis limits; for a plane these hold a point
      // and a vector, not bounds.
      read_finite(kvf, l, 3, g.start);
      kv_debug("%i: GEO POINT: %f %f %f\n", l.lineno, g.start[0], g.start[1], g.start[2]);
    } else if (key_is(k, "vector")) {
      read_finite(kvf, l, 3, g.stop);
      kv_debug("%i: GEO VECTOR: %f %f %f\n", l.lineno, g.stop[0], g.stop[1], g.stop[2]);
    } else if (key_is(k, "zone")) {
      read_zone(kvf, l, g);
    } else if (key_is(k, "volume")) {
      double v;
      read_finite(kvf, l, 1, &v);
      if (v < 0.0) refuse_value(kvf, l, "a Volume must not be negative:");
      // A Volume of 4 is kept as 0.25. Zero leaves the field as it was, so an inverse volume of 0
      // means that no volume is known.
      if (v != 0.0) g.inverse_volume = 1.0 / v;
      kv_debug("%i: GEO PARSED VOLUME: %f cm^3\n", l.lineno,
               g.inverse_volume != 0.0 ? 1.0 / g.inverse_volume : 0.0);
    } else {
      warn_unknown_key(kvf, l, "geometry");
    }
  });
  return 0;
}

// Call this once per geometry after parsing, because each call allocates a new volume table and
// tracer. The voxel set-up goes first since it supplies the limits and bin counts that the size
// and the widths are made from.
int kv_score_geometry_finalize(score_geometry* gp) {
  if (!gp) return 0;
  score_geometry& g = *gp;
  if (g.type == score_geo::voxel) {
    _score_voxel_setup(g);
    g.scoring_frame = score_frame::ct;
  } else {
    g.scoring_frame = score_frame::world;
  }
  g.data_elements = _geometry_data_elements(g);
  if (g.data_elements < 1)
    kv_error(ex::config, "in geometry setup: number of data elements < 1 :%lu\n",
             static_cast<unsigned long>(g.data_elements));
  if (g.type == score_geo::cylinder) {
    // The azimuth runs up to a full turn; a start at or beyond it leaves no sectors.
    if (!(g.start[1] < twopi))
      kv_error(ex::config,
               "in geometry setup: azimuth of cylinder '%s' starts at %g rad, not below 2 pi.\n",
               g.name ? g.name : "", g.start[1]);
    // The last sector always ends at a full turn, whatever stop was read, and this must be set
    // before the widths are taken.
    g.stop[1] = twopi;
  }
  // The element check above guarantees at least one bin per axis, so this never divides by zero.
  for (int a = 0; a < 3; ++a) g.binw[a] = (g.stop[a] - g.start[a]) / g.nbin[a];

  switch (g.type) {
    case score_geo::mesh:
    case score_geo::voxel:
    case score_geo::dddspc:
      g.nvol = 1;
      // Bins of these types are all the same size, so one entry serves them all: 0.5 x 0.5 x 2 cm
      // is 0.5 cm^3 and is stored as 2.
      g.inverse_volumes = one_value_table(1.0 / (g.binw[0] * g.binw[1] * g.binw[2]),
                                          "kv_score_geometry_finalize()");
      make_tracer(g);
      break;
    case score_geo::cylinder: {
      g.nvol = static_cast<uint64_t>(g.nbin[0]);
      g.inverse_volumes = static_cast<double*>(std::malloc(g.nvol * sizeof(double)));
      if (!g.inverse_volumes) kv_error_malloc("kv_score_geometry_finalize()");
      const double r0 = g.start[0], w0 = g.binw[0], w2 = g.binw[2];
      // Each bin is one azimuth sector of its ring: the ring volume times the sector's share.
      const double share = g.binw[1] / twopi;
      // With r0 0, ring width 1, height 2 and four sectors, ring 1 has pi x (4 - 1) x 2 / 4 = 4.71
      // cm^3 per bin, stored as about 0.212.
      for (uint64_t i = 0; i < g.nvol; ++i) {
        const double ro = r0 + static_cast<double>(i + 1) * w0;
        const double ri = r0 + static_cast<double>(i) * w0;
        g.inverse_volumes[i] = 1.0 / (pi * (ro * ro - ri * ri) * w2 * share);
      }
      make_tracer(g);
      break;
    }
    case score_geo::zone:
    case score_geo::all:
      g.nvol = 1;
      g.inverse_volumes = one_value_table(g.inverse_volume, "kv_score_geometry_finalize()");
      if (g.used && g.inverse_volume == 0.0)
        kv_warning(
            "Geometry '%s' has no Volume: its dose, fluence and other per-volume "
            "quantities stay 0 until a Volume is given.\n",
            g.name ? g.name : "");
      break;
    case score_geo::plane:
      g.nvol = 0;
      // For the vector (0, 0, 1) and the point (0, 0, 5) this is 5. The vector is not normalised
      // here, so the value scales with its length.
      g.plane_d = kv_vect_dot(g.stop, g.start);
      break;
    default:
      break;
  }
  return 1;
}

// The value handed back is the inverse volume, by which a caller multiplies; types none and plane
// give 0.
int kv_score_geometry_get_volume(const score_geometry& g, uint64_t bin, double& value) {
  switch (g.type) {
    case score_geo::none:
    case score_geo::plane:
      value = 0.0;
      break;
    case score_geo::cylinder:
      // The radius index runs fastest, so the remainder is the ring: with 10 rings, bin 223 uses
      // entry 3.
      value = g.inverse_volumes[bin % static_cast<uint64_t>(g.nbin[0])];
      break;
    case score_geo::mesh:
    case score_geo::zone:
    case score_geo::voxel:
    case score_geo::dddspc:
    case score_geo::all:
      value = g.inverse_volumes[0];
      break;
    default:
      kv_error(ex::software, "kv_score_geometry_get_volume() unkown geometry type %i.\n", g.type);
  }
  return 1;
}

// The first match wins, case is ignored and unnamed geometries are skipped. Without a match
// est.geometry is left untouched.
int _find_geometry(const char* name, score_geometry** geos, uint64_t count, score_estimator& est) {
  for (uint64_t i = 0; i < count; ++i)
    if (geos[i]->name && strcasecmp(geos[i]->name, name) == 0) {
      est.geometry = geos[i];
      return 1;
    }
  return 0;
}

namespace {
// Takes the grid from the loaded CT header and its placement in the geometry, so both must be in
// place before the geometry is finalised.
int _score_voxel_setup(score_geometry& g) {
  if (kv_message_get_level() == 5) {
    const ct_header_block& h = ct_header;
    kv_message("---- Loaded from .hed (VOXELPLAN.F) ---- \n");
    kv_message("ctprimview : %s\n", h.ctprimview);
    kv_message("ctdttype   : %s\n", h.ctdttype);
    kv_message("ctbtorder  : %s\n", h.ctbtorder);
    kv_message("ctbtname   : %s\n", h.ctbtname);
    kv_message("ctpxsize   : %f mm\n", h.ctpxsize);
    kv_message("ctsldist   : %f mm\n", h.ctsldist);
    kv_message("ctnbytes   : %i\n", h.ctnbytes);
    kv_message("ctsldim    : %i\n", h.ctsldim);
    kv_message("ctslnr     : %i\n", h.ctslnr);
    kv_message("ctxoff, ctdimx : %i %i\n", h.ctxoff, h.ctdimx);
    kv_message("ctyoff, ctdimy : %i %i\n", h.ctyoff, h.ctdimy);
    kv_message("ctzoff, ctdimz : %i %i\n", h.ctzoff, h.ctdimz);
    kv_message("ctloaded   : %i\n", h.ctloaded);
    const geo_ct_placement_block& c = geo_ct_placement;
    kv_message("---- Loaded from geo.dat (GEMCA.F) ---- \n");
    kv_message("scrname    : %s\n", c.scrname);
    kv_message("cang       : %f rad\n", c.cang);
    kv_message("gang       : %f rad\n", c.gang);
    kv_message("icntx      : %f cm\n", c.icntx);
    kv_message("icnty      : %f cm\n", c.icnty);
    kv_message("icntz      : %f cm\n", c.icntz);
    kv_message("ctlenx     : %f cm\n", c.ctlenx);
    kv_message("ctleny     : %f cm\n", c.ctleny);
    kv_message("ctlenz     : %f cm\n", c.ctlenz);
  }
  const int32_t nzones = geometry_bodies_zones.numzon;
  int32_t zone = -1;
  // Zones are numbered from 1, and the search stops at the first one that holds a voxel body.
  for (int32_t z = 1; z <= nzones; ++z) {
    int32_t zz = z;
    if (indvoxinzone(zz) >= 1) {
      zone = z;
      break;
    }
  }
  kv_message("Voxel body found in zone number: %i out of %i zones\n", zone, nzones);
  // The grid is laid out in the box's own frame, from 0 to the box length. A length of 25.6 cm
  // with 256 voxels later gives a width of 0.1 cm.
  for (int a = 0; a < 3; ++a) g.start[a] = 0.0;
  g.stop[0] = geo_ct_placement.ctlenx;
  g.stop[1] = geo_ct_placement.ctleny;
  g.stop[2] = geo_ct_placement.ctlenz;
  g.nbin[0] = ct_header.ctdimx;
  g.nbin[1] = ct_header.ctdimy;
  g.nbin[2] = ct_header.ctdimz;
  // Equal ends keep the zone factor of the element count at 1, so the size is that of the CT grid
  // alone.
  g.zone_range[0] = g.zone_range[1] = zone;
  double t[16] = {};
  kv_gettvoxelct(zone, t);
  std::memcpy(g.transform, t, sizeof t);
  // The inverse is kept beside the matrix because _fill_geometry_maps applies it to every bin
  // centre of a CT map.
  kv_mat4_invert(&g.transform[0][0], &g.inverse_transform[0][0]);
  // There is one such pointer, so with several voxel geometries the last one finalised stays in
  // it.
  voxel_record = &g;
  return 1;
}
}  // namespace

// Releases the record with its name, tracer and volume table. Estimators may share a geometry, so
// free it through the workspace list once and not per estimator.
void kv_score_geometry_free(score_geometry* g) {
  if (!g) return;
  std::free(g->name);
  _msh_tracer_free(g->tracer);
  std::free(g->inverse_volumes);
  std::free(g);
}

}  // namespace kv
