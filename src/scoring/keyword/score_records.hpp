// Records of the keyword detectors: the scorer workspace, estimators, pages, filters, settings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/score_records.hpp"
#include "scoring/keyword/score_quantities.hpp"

namespace kv {

// Coordinate systems of a step, a point and a geometry (csys, scoring_frame).
namespace score_frame {
constexpr int8_t world = 1, ct = 3;  // world coordinates, CT grid coordinates
}  // namespace score_frame

// Geometry type ids beyond those the grid tracers tell apart.
namespace score_geo {
constexpr int32_t none = 0, zone = 3, all = 7, sphsurf = 8, cylsurf = 9;
}  // namespace score_geo

// Quantity codes of a filter rule.
namespace rule {
constexpr int32_t none = 0, id = 1, z = 10, a = 20, amass = 21, amu = 22, e = 30, enuc = 31,
                  eamu = 32, gen = 40, nprim = 41;
}  // namespace rule

// Comparison operators of a rule.
namespace rule_op {
constexpr int32_t less = 1, less_equal = 2, greater = 3, greater_equal = 4, equal = 5,
                  not_equal = 6;
}  // namespace rule_op

// One rule of a Filter section: the particle's quantity compared with a value.
struct filter_rule {
  int32_t type = 0;    // rule quantity code (rule)
  int32_t op = -1;     // operator code (rule_op); -1 not recognised
  double value = 0.0;  // comparison value
};

// One Filter section: rules on the identity, energy and history of a particle.
struct score_filter {
  std::vector<filter_rule> rules;  // in the order of the section's lines
  char* name = nullptr;            // Name value; null when not given
  double _emin = 0.0;              // MeV
  double _emax = 1e99;             // MeV
  int32_t count = 0;               // index among the Filter sections
  int8_t active = 0;               // 1 once a page has attached the filter
};

// Where the density of a page comes from (score_settings::density_source): the step's own
// (none), the nominal density of the Medium given, the Density given with the step's medium,
// or the Density given with the Medium given.
namespace density_from {
constexpr int8_t step = 0, medium = 1, given_density = 2, given_density_and_medium = 3;
}  // namespace density_from

// The media of the neutron kerma tables (score_settings::nkmedium).
namespace nkerma_medium {
constexpr int32_t a150 = 1, air = 2, bone = 3, muscle = 4, te_methane = 5, te_propane = 6,
                  water = 7;
}  // namespace nkerma_medium

// One Settings section, or the private settings of a page merged from the attached ones.
struct score_settings {
  char* name = nullptr;
  double rescale = 1.0;
  double offset = 0.0;
  double site_diameter = 500.0;  // um
  double density = 0.0;          // g/cm3
  double medium_density = 0.0;   // g/cm3, nominal density of the medium
  int64_t maxcount = 0;
  int32_t medium = -1;
  int32_t nkmedium = -1;    // an nkerma_medium code; -1 not given
  int32_t count = -1;       // index among the Settings sections
  int32_t medium_line = 0;  // line of the Medium key in the detectors file, for messages
  int8_t active_offset = 0;
  int8_t active_rescale = 0;
  int8_t active_site_diameter = 0;
  int8_t active_density = 0;
  int8_t active_maxcount = 0;
  int8_t attached = 0;        // 1 once a page has attached the section
  int8_t density_source = 0;  // a density_from code: 2 density given + 1 medium given
};

// One Quantity line of an Output section.
struct score_page {
  uint64_t diff1_bins = 1, diff2_bins = 1;
  double diff1_min = 0.0, diff2_min = 0.0;
  double diff1_max = 0.0, diff2_max = 0.0;
  score_filter** filters = nullptr;     // shared with the workspace
  score_settings** settings = nullptr;  // shared with the workspace
  score_settings* own_settings = nullptr;
  double* data = nullptr;
  double* data_variance = nullptr;
  double* data2 = nullptr;
  double* data2_variance = nullptr;
  uint64_t page_length = 0;  // data elements of one block
  uint64_t nfilters = 0, nsettings = 0;
  uint64_t page_index = 0;
  uint64_t event_counter = 0;
  uint64_t list_fill = 0;  // doubles used so far in a particle-list page
  int32_t diff1_type = 0, diff2_type = 0;
  int32_t unit[3] = {};  // quantity, diff1, diff2
  int32_t quantity = 0;
  int8_t diff1_log = 0, diff2_log = 0;
  int8_t diff_axes = 0;
  int8_t variance = 0;
  int8_t two_accumulators = 0;
  int8_t norm_class = 0;  // a norm code
  int8_t list_width = 0;  // doubles per particle of a particle-list page
  int8_t list_full = 0;
};

// Output file formats of an estimator.
namespace est_format {
constexpr int32_t token = 2, text = 3, csv = 4, trace = 5;
}  // namespace est_format

// One Output section: one output file scored in one geometry.
struct score_estimator {
  score_geometry* geometry = nullptr;
  score_page** pages = nullptr;
  std::FILE* trace_file = nullptr;
  char* name = nullptr;           // file name pattern
  long line = 0;                  // line of the Output header in the detectors file
  const char* workdir = nullptr;  // shared with the paths record
  const char* coffset = nullptr;  // shared with the paths record
  double primaries = 1.0;
  int32_t index = 0;
  int32_t npages = 0;
  int32_t format = est_format::token;
  int8_t zipped = 0;
  int8_t time_stamped = 0;  // 1 under -p: the name is a strftime pattern, else taken as written
};

// The keyword detectors of a run.
struct workspace_scorer {
  score_geometry** geometries = nullptr;
  score_filter** filters = nullptr;
  score_settings** settings = nullptr;
  score_estimator** estimators = nullptr;
  uint64_t ngeometries = 0;
  uint64_t nfilters = 0;
  uint64_t nsettings = 0;
  uint64_t nestimators = 0;
  std::string filename;  // path of the detectors file, for messages of the finalizer
};

}  // namespace kv
