// Reading the keyword form of the detectors file: the section loop and the workspace.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "run/messages.hpp"
#include "run/options.hpp"
#include "run/paths.hpp"
#include "run/vector_math.hpp"
#include "scoring/keyword/format_detect.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/section_reader.hpp"
#include "scoring/output/safe_save.hpp"

namespace kv {
namespace {

template <class T>
T** slots(uint64_t n, const char* what) {
  if (n == 0) return nullptr;
  T** a = static_cast<T**>(std::calloc(n, sizeof(T*)));
  if (!a) kv_error_malloc(what);
  return a;
}

// What a Geometry section must give, checked where the header line is still known: bins to score
// in (a CT grid has its own checks) and, for a plane, a normal that has a direction.
void check_geometry(const input_file& kvf, const score_geometry& geo, int header) {
  const long line = kv_line_of(kvf, header);
  if (geo.type != score_geo::voxel && _geometry_data_elements(geo) < 1)
    kv_error(ex::config, "in %s line %li: in geometry setup: number of data elements < 1 :0\n",
             kvf.filename, line);
  if (geo.type == score_geo::plane && !(kv_vect_len2(geo.stop) > 0.0))
    kv_error(ex::config,
             "in %s line %li: the Vector (normal) of plane geometry '%s' has no length.\n",
             kvf.filename, line, geo.name ? geo.name : "");
}

// Path of an Output file as the saves write it: its name when absolute, else the working
// directory followed by the name.
std::string output_path(const score_estimator& est) {
  return est.name[0] == '/' || !est.workdir ? std::string(est.name)
                                            : std::string(est.workdir) + est.name;
}

// Two Output sections writing one file would overwrite each other's results at every save, and
// an Output file that is an input or the log would be destroyed at the first save.
void check_output_name(const input_file& kvf, const paths& p, score_estimator** ests, uint64_t e,
                       int header) {
  const char* name = ests[e]->name;
  if (!name) return;
  const std::string path = output_path(*ests[e]);
  const long line = kv_line_of(kvf, header);
  for (uint64_t i = 0; i < e; ++i)
    if (ests[i]->name && kv_same_file(output_path(*ests[i]), path))
      kv_error(ex::config,
               "in %s line %li: Output section writes the file '%s', which Output section %lu "
               "writes too.\n",
               kvf.filename, line, name, static_cast<unsigned long>(i + 1));
  const std::pair<const char*, const std::string*> inputs[] = {
      {"beam file", &p.beam},
      {"geometry file", &p.geo},
      {"media file", &p.mat},
      {"detector file", &p.detect},
      {"log", &p.log},
      {"geometry scratch file", &p.for017},
      {"neutron-source listing", &p.neutron}};
  for (const auto& [what, input] : inputs)
    if (kv_same_file(path, *input))
      kv_error(ex::config,
               "in %s line %li: Output section writes the file '%s', which is the %s %s.\n",
               kvf.filename, line, name, what, input->c_str());
  ests[e]->line = line;
}

}  // namespace

int kv_score_setup(paths& p, options& o, workspace_scorer& ws) {
  input_file* kvf = new (std::nothrow) input_file{};
  if (!kvf) kv_error(ex::unavailable, "kv_score_setup(): could not allocate memory.\n");
  const char* fname = p.detect.c_str();
  kv_debug("open file %s\n", fname);
  kv_fopen(*kvf, fname);

  kv_message("\n");
  kv_message("Parsing %s...\n", fname);
  kv_debug("in score_setup_fp()\n");

  uint64_t ngeo, nest, nfil, nset, npag;
  if (_count_sections(*kvf, ngeo, nest, nfil, nset, npag) == 0)
    kv_error(ex::config, "Unknown format of detect.dat\n");
  kv_debug("numbers to be allocated: NGEO:%lu  NEST:%lu  NFIL: %lu  NSET: %lu  NPAG:%lu \n", ngeo,
           nest, nfil, nset, npag);

  score_geometry** geos = slots<score_geometry>(ngeo, "geometry");
  score_estimator** ests = slots<score_estimator>(nest, "output");
  score_filter** fils = slots<score_filter>(nfil, "filter");
  score_settings** sets = slots<score_settings>(nset, "settings");
  // Stored at once, so that what a refusal in a section leaves behind stays reachable.
  ws.geometries = geos;
  ws.filters = fils;
  ws.settings = sets;
  ws.estimators = ests;
  uint64_t g = 0, e = 0, f = 0, s = 0;

  key_line l;
  while (l.next(*kvf)) {
    if (key_is(l.key, "geometry")) {
      const char* type = l.value ? l.value : "";
      kv_debug("line %i: ... FOUND NEW GEOMETRY... #%i: %s\n", l.lineno, static_cast<int>(g + 1),
               l.key);
      // A mistyped type would silently score nothing anywhere.
      if (_geometry_type_id(type) < 0)
        kv_error(ex::config, "in %s line %i: unknown geometry type '%s'.\n", fname, l.lineno, type);
      const int header = l.lineno;
      kv_score_geometry_init(geos[g], type);
      kv_score_geometry_parse(*kvf, *geos[g], static_cast<int32_t>(g));
      check_geometry(*kvf, *geos[g], header);
      ++g;
    } else if (key_is(l.key, "output")) {
      kv_debug("line %i ... FOUND NEW ESTIMATOR... #%i: %s\n", l.lineno, static_cast<int>(e + 1),
               l.key);
      const int header = l.lineno;
      kv_score_estimator_init(ests[e]);
      ests[e]->workdir = p.workdir.c_str();
      ests[e]->coffset = p.coffset;
      kv_score_estimator_parse(*kvf, o, *ests[e], static_cast<int32_t>(e), geos, g, fils, f, sets,
                               s);
      check_output_name(*kvf, p, ests, e, header);
      ++e;
    } else if (key_is(l.key, "filter")) {
      kv_debug("line %i : FOUND NEW FILTER SECTION ... #%i: %s\n", l.lineno,
               static_cast<int>(f + 1), l.key);
      const int header = l.lineno;
      kv_score_filter_init(fils[f]);
      kv_score_filter_parse(*kvf, *fils[f], static_cast<int32_t>(f));
      // A section without a name can never be attached to a page.
      if (!fils[f]->name)
        kv_error(ex::config, "in %s line %i: Filter section has no Name.\n", fname, header);
      ++f;
    } else if (key_is(l.key, "settings")) {
      kv_debug("line %i : FOUND NEW SETTINGS SECTION ... #%i: %s\n", l.lineno,
               static_cast<int>(s + 1), l.key);
      const int header = l.lineno;
      kv_score_settings_init(sets[s]);
      kv_score_settings_parse(*kvf, *sets[s], static_cast<int32_t>(s));
      if (!sets[s]->name)
        kv_error(ex::config, "in %s line %i: Settings section has no Name.\n", fname, header);
      ++s;
    } else if (key_is(l.key, "quantity")) {
      // Its page would be missing from the results without a word.
      kv_warning("in %s line %li: Quantity stands outside an Output section and is ignored.\n",
                 fname, kv_line_of(*kvf, l.lineno));
    } else {
      kv_warning("in %s line %li: key '%s' stands outside any section and is ignored.\n", fname,
                 kv_line_of(*kvf, l.lineno), l.key);
    }
  }

  ws.ngeometries = g;
  ws.nfilters = f;
  ws.nsettings = s;
  ws.nestimators = e;
  ws.filename = fname;
  kv_message("  detector parsing completed.\n\n");
  kv_fclose(kvf);
  delete kvf;
  return 1;
}

int kv_score_workspace_init(workspace_scorer*& ws) {
  ws = new (std::nothrow) workspace_scorer{};
  if (!ws) kv_error_malloc("kv_score_workspace_init()");
  return 1;
}

void kv_score_workspace_free(workspace_scorer* ws) {
  if (!ws) return;
  for (uint64_t i = 0; i < ws->ngeometries; ++i) kv_score_geometry_free(ws->geometries[i]);
  std::free(ws->geometries);
  for (uint64_t i = 0; i < ws->nestimators; ++i) kv_score_estimator_free(ws->estimators[i]);
  std::free(ws->estimators);
  // The workspace owns the filter and settings sections too; pages only point to them.
  for (uint64_t i = 0; i < ws->nfilters; ++i) kv_score_filter_free(ws->filters[i]);
  std::free(ws->filters);
  for (uint64_t i = 0; i < ws->nsettings; ++i) kv_score_settings_free(ws->settings[i]);
  std::free(ws->settings);
  delete ws;
}

}  // namespace kv
