// Reading the keyword form of the detectors file into the scorer workspace, and finishing it.
#pragma once

#include <cstdint>
#include <string>

#include "run/keyword_reader.hpp"
#include "run/particles.hpp"
#include "scoring/keyword/score_records.hpp"

namespace kv {

struct options;
struct paths;

// --- file and sections ---------------------------------------------------------------------
// Reads the keyword form of the detectors file named in p into the workspace.
int kv_score_setup(paths& p, options& o, workspace_scorer& ws);
// Allocates an empty workspace record.
int kv_score_workspace_init(workspace_scorer*& ws);
// Releases the workspace and every section it owns.
void kv_score_workspace_free(workspace_scorer* ws);
[[noreturn]] void _parse_error(int lineno);

// --- geometries ----------------------------------------------------------------------------
// Type id of a geometry type text; -1 for a text that names no type (an empty text is none).
int32_t _geometry_type_id(const char* text);
int kv_score_geometry_init(score_geometry*& g, const char* type_text);
int kv_score_geometry_parse(input_file& kvf, score_geometry& g, int32_t index);
int kv_score_geometry_finalize(score_geometry* g);
// Number of bins of the geometry (zones times the three axes); 0 when a range or count is empty.
uint64_t _geometry_data_elements(const score_geometry& g);
int kv_score_geometry_get_volume(const score_geometry& g, uint64_t bin, double& value);
int _find_geometry(const char* name, score_geometry** geos, uint64_t count, score_estimator& est);
void kv_score_geometry_free(score_geometry* g);

// --- estimators and pages ------------------------------------------------------------------
int32_t _lookup_quantity(const char* word);
int kv_score_estimator_init(score_estimator*& est);
int kv_score_estimator_parse(input_file& kvf, const options& o, score_estimator& est, int32_t index,
                             score_geometry** geos, uint64_t ngeo, score_filter** fils,
                             uint64_t nfil, score_settings** sets, uint64_t nset);
int kv_score_page_init(score_page*& page, const char* word);
void kv_score_page_free(score_page* page);
void kv_score_estimator_free(score_estimator* est);

// --- filters and settings ------------------------------------------------------------------
int kv_score_filter_init(score_filter*& fil);
int kv_score_filter_parse(input_file& kvf, score_filter& fil, int32_t index);
int kv_score_filter_check(score_filter* const* fils, uint64_t nfil, double energy,
                          const particle_record& particle);
int kv_score_filter_cp(const score_filter& src, score_filter*& dst);
void kv_score_filter_free(score_filter* fil);
void kv_score_filter_print(const score_filter& fil);
int kv_score_settings_init(score_settings*& set);
int kv_score_settings_parse(input_file& kvf, score_settings& set, int32_t index);
// Merges the page's attached settings; fname names the detectors file in messages.
int _setup_settings(score_page& page, const char* fname = "detect.dat");
void kv_score_settings_free(score_settings* set);
void kv_score_settings_print(const score_settings& set);

// --- units ---------------------------------------------------------------------------------
char* _lookup_unit(int32_t id);
char* _make_dunit(int32_t id1, int32_t id2, int32_t id3, const char* separator);
int32_t _quantity_unit(int32_t quantity);
void _assign_units(workspace_scorer& ws);

// --- finalization --------------------------------------------------------------------------
int kv_score_setup_finalize(workspace_scorer& ws);
int _setup_trace(workspace_scorer& ws, score_estimator& est, score_page& page);

}  // namespace kv
