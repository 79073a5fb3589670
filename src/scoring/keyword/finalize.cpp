// Finishing the keyword detectors once the geometry and media are built.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "geometry/zone_queries.hpp"
#include "run/messages.hpp"
#include "run/run_blocks.hpp"
#include "run/vector_math.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/scoring_engine.hpp"
#include "scoring/output/safe_save.hpp"
#include "transport/scoring_services.hpp"

namespace kv {
namespace {

// Estimators without a geometry look this name up in check_estimator, so the first of them creates
// the catch-all geometry and later ones share it.
constexpr const char* default_geometry_name = "__GEOALL__";
constexpr int64_t default_list_particles = 10000;  // particle-list room without MaxCount
constexpr int8_t list_doubles = list_slot::words;  // doubles per particle of a particle list

// A length of zero gives a null pointer and no error, which is the normal case for a trace page,
// so anyone walking the array must go by page_length. Callers use the result unchecked and depend
// on kv_error_malloc ending the run.
double* zeroed(uint64_t n, const char* what) {
  if (n == 0) return nullptr;
  double* p = static_cast<double*>(std::calloc(n, sizeof(double)));
  if (!p) kv_error_malloc(what);
  return p;
}

// These quantities describe the geometry itself; _fill_geometry_maps writes their values at
// set-up.
bool is_map_quantity(int32_t q) {
  return q == qty::material || q == qty::zone || q == qty::nmedium || q == qty::rho;
}

// The weighted test comes first, so a quantity it accepts gets norm::weighted even if the switch
// also names it. Anything not listed falls to norm::per_primary, so a new quantity that needs
// another class has to be added here.
int8_t _normalisation_class(int32_t q) {
  if (is_weighted_quantity(q)) return norm::weighted;
  switch (q) {
    case qty::none:
    case qty::material:
    case qty::zone:
    case qty::nmedium:
    case qty::rho:
      return norm::map;
    case qty::count:
    case qty::countpoint:
      return norm::count;
    case qty::mcpl:
      return norm::list;
    default:
      return norm::per_primary;
  }
}

// This runs after kv_score_setup_finalize has finalised the other geometries, so the element
// count, volume table and frame which that step would supply are set here by hand. The inverse
// volume of 1 stands for 1 cm^3 and leaves per-volume quantities undivided.
int _add_default_geometry(workspace_scorer& ws) {
  auto* a = static_cast<score_geometry**>(
      std::realloc(ws.geometries, (ws.ngeometries + 1) * sizeof(score_geometry*)));
  if (!a) kv_error_malloc("_add_default_geometry()");
  // realloc may move the array, so the workspace takes the new address at once. Estimators point
  // to the geometry records and not to the array slots, so their pointers survive the move.
  ws.geometries = a;
  score_geometry* g = nullptr;
  kv_score_geometry_init(g, "all");
  g->name = strdup(default_geometry_name);
  if (!g->name) kv_error_malloc("_add_default_geometry() name");
  g->index = static_cast<int32_t>(ws.ngeometries);
  g->data_elements = 1;
  g->nvol = 1;
  g->inverse_volume = 1.0;
  g->inverse_volumes = zeroed(1, "_add_default_geometry() volumes");
  g->inverse_volumes[0] = 1.0;
  g->scoring_frame = score_frame::world;
  a[ws.ngeometries++] = g;
  return 1;
}

// Sets the normalisation class and, for norm::weighted, adds a second accumulator as long as the
// first, with its own variance array when variance is on. page_length must be final before the
// call. A weighted page of length zero gets the flag but no arrays.
int _check_double_scorer(score_page& page) {
  page.norm_class = _normalisation_class(page.quantity);
  if (page.norm_class != norm::weighted) return 1;
  const uint64_t n = page.page_length;
  kv_debug("  - Memory for data2 block: another %li bins which needs %li bytes.\n",
           static_cast<long>(n), static_cast<long>(n * 8));
  if (n > 0) {
    page.data2 = static_cast<double*>(std::calloc(n, sizeof(double)));
    if (!page.data2)
      kv_error(ex::unavailable, "_check_double_scorer: could not allocate memory.\n");
    if (page.variance) {
      page.data2_variance = static_cast<double*>(std::calloc(n, sizeof(double)));
      if (!page.data2_variance)
        kv_error(ex::unavailable, "_check_double_scorer: could not allocate memory.\n");
    }
  }
  page.two_accumulators = 1;
  return 1;
}

}  // namespace

// Either total alone triggers the warning. One plain page of 10^9 bins takes 8 x 10^9 bytes, about
// 7.5 GiB, against the limit of 2 GiB.
void report_scoring_size(double memory_bytes, double file_bytes) {
  // A mesh of 10^9 bins is easily asked for and fills a disk at every save: say so at set-up.
  constexpr double large_bytes = 2.0 * 1024 * 1024 * 1024;
  constexpr double gib = 1024.0 * 1024 * 1024;
  if (memory_bytes > large_bytes || file_bytes > large_bytes)
    kv_warning(
        "The detectors need %.1f GiB of memory and write %.1f GiB of output files at each "
        "save.\n",
        memory_bytes / gib, file_bytes / gib);
}

// Opens the trace file during set-up, so a path that cannot be written is reported here and not at
// the first record.
int _setup_trace(workspace_scorer& ws, score_estimator& est, score_page& page) {
  // The name may hold a time stamp pattern (-p): the trace file is named when it opens.
  const std::string path = _saved_path(est);
  if (path.size() > 4094)
    kv_error(ex::config, "_setup_trace: working dir + trace filename is a too long pathname.\n");
  est.trace_file = std::fopen(path.c_str(), "w");
  if (!est.trace_file)
    kv_error(ex::ioerr, "_setup_trace: could not open the trace file %s for writing: %s\n",
             path.c_str(), std::strerror(errno));
  est.format = est_format::trace;
  // set_up_page works out page_length again after this call, so it is the zero bin counts that
  // keep the length at 0 and leave the trace page without accumulators.
  page.diff1_bins = page.diff2_bins = 0;
  page.page_length = 0;
  // Filters the user attached replace the default limit; the two are not combined.
  if (page.nfilters > 0) return 1;

  // Without a filter a trace records the first 10 primaries.
  score_filter* f = nullptr;
  kv_score_filter_init(f);
  page.filters = static_cast<score_filter**>(std::malloc(sizeof(score_filter*)));
  auto* a = static_cast<score_filter**>(
      std::realloc(ws.filters, (ws.nfilters + 1) * sizeof(score_filter*)));
  if (!page.filters || !a) kv_error_malloc("_setup_trace() filter");
  f->rules.push_back({rule::nprim, rule_op::less_equal, 10.0});
  f->count = 0;
  f->active = 1;
  // The workspace list and the page both point to this one filter record, so it must be released
  // only once.
  ws.filters = a;
  a[ws.nfilters++] = f;
  page.filters[0] = f;
  page.nfilters = 1;
  return 1;
}

namespace {
// Stores in each bin a property of the geometry at the bin's centre. It needs the data arrays from
// set_up_page and the start, binw and CT transform from kv_score_geometry_finalize, so it runs
// after both. Geometry types other than mesh, cylinder and voxel are passed over.
void _fill_geometry_maps(workspace_scorer& ws) {
  for (uint64_t e = 0; e < ws.nestimators; ++e) {
    const score_estimator& est = *ws.estimators[e];
    const score_geometry& g = *est.geometry;
    if (g.type != score_geo::mesh && g.type != score_geo::cylinder && g.type != score_geo::voxel)
      continue;
    for (int32_t p = 0; p < est.npages; ++p) {
      score_page& page = *est.pages[p];
      if (!is_map_quantity(page.quantity) || g.nbin[2] == 0) continue;
      for (int32_t iz = 0; iz < g.nbin[2]; ++iz)
        for (int32_t iy = 0; iy < g.nbin[1]; ++iy)
          for (int32_t ix = 0; ix < g.nbin[0]; ++ix) {
            const int32_t idx[3] = {ix, iy, iz};
            double c[3];
            // With start 0 and width 0.5, index 3 gives a centre of 0 + 3.5 x 0.5 = 1.75.
            for (int a = 0; a < 3; ++a) c[a] = g.start[a] + (idx[a] + 0.5) * g.binw[a];
            if (g.type == score_geo::cylinder) {
              // The centre of a ring sector as a point: radius and azimuth about the z axis.
              const double radius = c[0], azimuth = c[1];
              c[0] = radius * std::cos(azimuth);
              c[1] = radius * std::sin(azimuth);
            } else if (g.scoring_frame == score_frame::ct) {
              // The CT grid has its origin at a corner of the voxel box, so the centre goes
              // through the inverse of the placement matrix before gzone sees it.
              double w[3];
              kv_mat4_apply_point(c, w, &g.inverse_transform[0][0]);
              std::memcpy(c, w, sizeof c);
            }
            // A bin centre has no direction of flight, so gzone gets a fixed one along +z.
            double u = 0.0, v = 0.0, w = 1.0;
            int32_t zone = 0;
            gzone(c[0], c[1], c[2], u, v, w, zone);
            // Material and nmedium share the last branch. Where the zone number is not positive,
            // medium and density are stored as -1, while a zone map keeps the number as it came.
            double value;
            if (page.quantity == qty::zone)
              value = zone;
            else if (page.quantity == qty::rho)
              value = zone > 0 ? static_cast<double>(gzrhoxyz(c[0], c[1], c[2], zone)) : -1.0;
            else
              value = zone > 0 ? gzmedxyz(c[0], c[1], c[2], zone) : -1;
            // The first index runs fastest: with nbin 10 and 20, the bin ix 3, iy 2, iz 1 is 3 +
            // 10 x (2 + 20 x 1) = 223. The casts come before the products so that a large grid is
            // not multiplied in 32 bits. kv_score_geometry_get_volume counts on the same order.
            const uint64_t bin =
                static_cast<uint64_t>(ix) +
                static_cast<uint64_t>(g.nbin[0]) *
                    (static_cast<uint64_t>(iy) + static_cast<uint64_t>(g.nbin[1]) * iz);
            page.data[bin] = value;
          }
    }
  }
}
// Checks estimator e (number e + 1 in the messages) and gives it the default geometry when it
// names none; warns of pages that would stay empty.
void check_estimator(workspace_scorer& ws, score_estimator& est, uint64_t e) {
  const long n = static_cast<long>(e + 1);
  // The order of the checks matters: the name is tested before messages print it, the page count
  // before pages[0] is read, and the geometry before its type is looked at.
  if (!est.name)
    kv_error(ex::config, "In detector configuration: no filename set in estimator number %li.\n",
             n);
  if (est.npages == 0)
    kv_error(ex::config,
             "In detector configuration: No 'Quantity' set in estimator number %li with "
             "filename: '%s'.\n",
             n, est.name);
  if (!est.geometry) {
    kv_message(
        "In detector configuration: No 'Geometry' attached to estimator number %li with "
        "filename: '%s'.\n",
        n, est.name);
    kv_message("For this estimator, everything will be scored everywhere.\n");
    // _find_geometry sets est.geometry itself on a match. Otherwise the new record is the last
    // one, read through ws.geometries because the array may have moved.
    if (_find_geometry(default_geometry_name, ws.geometries, ws.ngeometries, est) == 0) {
      _add_default_geometry(ws);
      est.geometry = ws.geometries[ws.ngeometries - 1];
    }
    est.geometry->used = 1;
  }
  kv_message("  Estimator %li : %s with %i page(s)\n", static_cast<long>(e), est.name, est.npages);
  // Past this loop a trace can only be the estimator's single page, which is why looking at
  // pages[0] is enough below.
  if (est.npages > 1)
    for (int32_t i = 0; i < est.npages; ++i)
      if (est.pages[i]->quantity == qty::trace)
        kv_error(ex::config,
                 "TRACE detector cannot be used together with other detectors in the same "
                 "OUTPUT section.");

  // A folder where no file can be made would lose the whole run at the first save; a trace
  // file is created below, at once.
  if (est.pages[0]->quantity != qty::trace)
    kv_check_output_creatable(_saved_path(est),
                              "in " + ws.filename + " line " + std::to_string(est.line));
  const int32_t gt = est.geometry->type;
  if (gt == score_geo::none || gt == score_geo::sphsurf || gt == score_geo::cylsurf)
    kv_warning(
        "Estimator '%s': its geometry '%s' receives no steps or points; its pages stay "
        "empty.\n",
        est.name, est.geometry->name ? est.geometry->name : "");
  for (int32_t i = 0; i < est.npages; ++i)
    if (is_map_quantity(est.pages[i]->quantity) && (gt == score_geo::zone || gt == score_geo::all))
      kv_warning("Estimator '%s': a map quantity on a zone or all geometry is not filled.\n",
                 est.name);
}

// Particles times the doubles of one particle of a particle-list page; 1 for other pages.
uint64_t list_length(score_page& page) {
  uint64_t c = 1;
  if (page.quantity != qty::mcpl) return c;
  // A MaxCount of zero or less counts as not set and falls back to room for 10000 particles. The
  // product lands in c, and an overflow ends in the allocation error.
  const int64_t maxcount = page.own_settings->maxcount;
  if (__builtin_mul_overflow(
          static_cast<uint64_t>(list_doubles),
          static_cast<uint64_t>(maxcount > 0 ? maxcount : default_list_particles), &c))
    kv_error_malloc("kv_score_setup_finalize() page length");
  page.list_width = list_doubles;
  kv_debug("  - MCPL has %li data elements per particle\n", static_cast<long>(list_doubles));
  kv_debug("    corresponding to %li bytes per particle\n", static_cast<long>(list_doubles * 8));
  return c;
}

// Settings, length and accumulators of page i of the estimator on a geometry of G bins; adds
// the bytes of its bins and of its part of the file at each save.
void set_up_page(workspace_scorer& ws, score_estimator& est, score_page& page, int32_t i,
                 uint64_t G, double& memory_bytes, double& file_bytes) {
  // Settings come first because list_length and the NKMEDIUM default below read own_settings. The
  // trace set-up must precede the length, since it zeroes the bin counts multiplied there.
  _setup_settings(page, ws.filename.c_str());
  kv_debug("  - Detector on page %li - detector type id : %i\n", static_cast<long>(i),
           page.quantity);
  if (page.quantity == qty::trace) _setup_trace(ws, est, page);
  const uint64_t c = list_length(page);
  uint64_t len = 0;
  // For example, 100 x 1 differential bins on a mesh of 1000 bins give 100000 values, or 800000
  // bytes. Each product is checked because a wrapped length would allocate an array far too small
  // for its bins.
  if (__builtin_mul_overflow(page.diff1_bins, page.diff2_bins, &len) ||
      __builtin_mul_overflow(len, G, &len) || __builtin_mul_overflow(len, c, &len))
    kv_error_malloc("kv_score_setup_finalize() page length");
  page.page_length = len;
  kv_debug("  - page length : %li data elements\n", static_cast<long>(len));
  kv_debug("  - Memory needed: [var x diff1 x diff2 x geo x count]\n");
  kv_debug("                    =   %i x %lu x %lu x %lu x %lu  = %lu bins\n", page.variance + 1,
           static_cast<unsigned long>(page.diff1_bins), static_cast<unsigned long>(page.diff2_bins),
           static_cast<unsigned long>(G), static_cast<unsigned long>(c),
           static_cast<unsigned long>(len));
  kv_debug("                    = %lu bytes.\n", static_cast<unsigned long>(len * 8));
  page.data = zeroed(len, "kv_score_setup_finalize() page data");
  if (page.variance) page.data_variance = zeroed(len, "kv_score_setup_finalize() variance");
  // Needs the page_length set above, and must come before the memory sum, which looks at which
  // data2 arrays exist.
  _check_double_scorer(page);
  // A weighted page of 1000 values with variance has 2 + 1 + 1 = 4 arrays, or 32000 bytes. Its
  // file share is 2000 values: 16000 bytes as tokens, 26000 as text. Sums are kept in double so
  // that totals over many pages cannot wrap.
  const double values = static_cast<double>(len);
  memory_bytes +=
      8.0 * values *
      ((page.data_variance ? 2 : 1) + (page.data2 ? 1 : 0) + (page.data2_variance ? 1 : 0));
  // A token file holds 8 bytes per value; a text table some 13 characters per value.
  file_bytes += values * (page.variance + 1) *
                (est.format == est_format::text || est.format == est_format::csv ? 13.0 : 8.0);
  if ((page.quantity == qty::nkerma || page.quantity == qty::neqvdose) &&
      page.own_settings->nkmedium <= 0) {
    kv_message("No NKMEDIUM set for NKERMA or NEQVDOSE detector. Defaulting to WATER.\n");
    page.own_settings->nkmedium = nkerma_medium::water;
  }
}

}  // namespace

// The phases depend on each other: geometries get their sizes, estimators are checked and their
// pages allocated from those sizes, then the maps are filled and units assigned.
int kv_score_setup_finalize(workspace_scorer& ws) {
  kv_message("\n");
  kv_message("Setup detectors...\n");
  kv_debug("Finalize: Number of geometries : %lu\n", static_cast<unsigned long>(ws.ngeometries));
  for (uint64_t i = 0; i < ws.ngeometries; ++i) kv_score_geometry_finalize(ws.geometries[i]);

  if (kv_message_get_level() == 5) {
    kv_debug("Finalize: Number of filters : %lu\n", static_cast<unsigned long>(ws.nfilters));
    for (uint64_t i = 0; i < ws.nfilters; ++i) kv_score_filter_print(*ws.filters[i]);
    kv_message("\n");
  }

  kv_debug("Finalize: Number of estimators : %lu\n", static_cast<unsigned long>(ws.nestimators));
  double memory_bytes = 0.0;  // bytes of the bins of every page
  double file_bytes = 0.0;    // bytes of the estimators' files at each save
  for (uint64_t e = 0; e < ws.nestimators; ++e) {
    score_estimator& est = *ws.estimators[e];
    check_estimator(ws, est, e);
    // Read only after check_estimator, which may just have attached the default geometry.
    const uint64_t G = est.geometry->data_elements;
    for (int32_t i = 0; i < est.npages; ++i)
      set_up_page(ws, est, *est.pages[i], i, G, memory_bytes, file_bytes);
  }

  report_scoring_size(memory_bytes, file_bytes);
  kv_debug("Check for GEOMAP detectors\n");
  _fill_geometry_maps(ws);
  _assign_units(ws);
  kv_message("  detector setup completed.\n");
  return 1;
}

// Returns 1 with or without a workspace; a null score_ws simply means there is nothing to set up.
int32_t kv_score_finalize_f() {
  if (workspace_slots.score_ws) kv_score_setup_finalize(*workspace_slots.score_ws);
  return 1;
}

}  // namespace kv
