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
int kv_score_setup(paths& p, options& o, workspace_scorer& ws);
int kv_score_workspace_init(workspace_scorer*& ws);
void kv_score_workspace_free(workspace_scorer* ws);
bool _is_section_key(const char* key);
[[noreturn]] void _parse_error(int lineno);

// --- geometries ----------------------------------------------------------------------------
// Type id of a geometry type text; -1 for a text that names no type (an empty text is none).
int32_t _geometry_type_id(const char* text);
int kv_score_geometry_init(score_geometry*& g, const char* type_text);
int kv_score_geometry_parse(input_file& kvf, score_geometry& g, int32_t index);
int kv_score_geometry_finalize(score_geometry* g);
int kv_score_geometry_get_volume(const score_geometry& g, uint64_t bin, double& value);
int _find_geometry(const char* name, score_geometry** geos, uint64_t count, score_estimator& est);
int _score_voxel_setup(score_geometry& g);
void kv_score_geometry_free(score_geometry* g);

// --- estimators and pages ------------------------------------------------------------------
int32_t _lookup_quantity(const char* word);
int kv_score_estimator_init(score_estimator*& est);
int kv_score_estimator_parse(input_file& kvf, const options& o, score_estimator& est, int32_t index,
                             score_geometry** geos, uint64_t ngeo, score_filter** fils,
                             uint64_t nfil, score_settings** sets, uint64_t nset);
int kv_score_page_init(score_page*& page, const char* word);
int _has_filter(const char* name, score_filter** fils, uint64_t count);
int _has_settings(const char* name, score_settings** sets, uint64_t count);
void _find_filter(const char* name, score_filter** fils, uint64_t count, score_filter*& slot);
void _find_settings(const char* name, score_settings** sets, uint64_t count, score_settings*& slot);
void kv_score_page_free(score_page* page);
void kv_score_estimator_free(score_estimator* est);

// --- filters and settings ------------------------------------------------------------------
int kv_score_filter_init(score_filter*& fil);
int kv_score_filter_parse(input_file& kvf, score_filter& fil, int32_t index);
int kv_score_filter_check(score_filter* const* fils, uint64_t nfil, double energy,
                          particle_record particle);
int kv_score_filter_cp(const score_filter& src, score_filter*& dst);
void kv_score_filter_free(score_filter* fil);
void kv_score_filter_print(const score_filter& fil);
int kv_score_settings_init(score_settings*& set);
int kv_score_settings_parse(input_file& kvf, score_settings& set, int32_t index);
int _setup_settings(score_page& page);
void kv_score_settings_free(score_settings* set);
void kv_score_settings_print(const score_settings& set);

// --- units ---------------------------------------------------------------------------------
char* _lookup_unit(int32_t id);
char* _make_dunit(int32_t id1, int32_t id2, int32_t id3, const char* separator);
int32_t _quantity_unit(int32_t quantity);
void _geometry_axis_units(int32_t type, int32_t (&units)[3]);
void _assign_units(workspace_scorer& ws);

// --- finalization --------------------------------------------------------------------------
int kv_score_setup_finalize(workspace_scorer& ws);
int _add_default_geometry(workspace_scorer& ws);
int _check_double_scorer(score_page& page);
// Path of an output file of the estimator: its name when absolute, else the working directory
// followed by the name.
std::string _output_path(const score_estimator& est);
int _setup_trace(workspace_scorer& ws, score_estimator& est, score_page& page);
void _fill_geometry_maps(workspace_scorer& ws);
int8_t _normalisation_class(int32_t quantity);

}  // namespace kv
