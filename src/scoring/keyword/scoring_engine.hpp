// The keyword scoring engine: steps and points mapped onto the geometries and accumulated.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/score_records.hpp"
#include "media/step_hook.hpp"
#include "run/particles.hpp"
#include "scoring/keyword/score_records.hpp"
#include "transport/beam/beam_sampling.hpp"
#include "transport/particle_tree.hpp"

namespace kv {

// --- steps ---------------------------------------------------------------------------------
// Maps one step onto every geometry in use and accumulates it into every page; returns the
// number of accumulations.
int32_t map_geo_step(workspace_scorer& ws, const score_step& step, const particle_record& particle);
// Value of a differential axis of the given type for the step; 2 set, 1 zero (does not apply
// to this particle), 0 a type without a rule. medium < 0 or density < 0 mean the step's own.
int _diff_value_of_step(double& value, int32_t type, const particle_record& particle,
                        const score_step& step, int32_t medium, double density);
// Full bin number from the geometry bin and the differential values s and t; 0 outside,
// 1 without differential types (full = bin), 2 set.
int _page_bin_index(uint64_t& full, uint64_t bin, const score_page& page, const score_geometry& geo,
                    double s, double t);
// Adds the share f of the step in the full bin i to the page.
void _score_step_quantity(score_page& page, const score_estimator& est, uint64_t i, double f,
                          const score_step& step, const particle_record& particle);

// --- points --------------------------------------------------------------------------------
// Maps one point event onto every geometry in use and accumulates it; returns the count.
int32_t map_geo_point(workspace_scorer& ws, const score_point& point,
                      const particle_record& particle);
// The mesh bin of a point; 1 inside, 0 outside (the upper faces are outside).
int _mesh_bin_of_point(uint64_t& bin, const score_geometry& geo, const score_point& point);
// Adds a point to the page at bin; 1 when it accumulated.
int _score_point_quantity(score_page& page, const score_estimator& est, uint64_t bin,
                          const score_point& point, const particle_record& particle);
// Scores the fragments left in the particle tree after a history.
int _score_fragment_rows();
// The lab direction (x, y, z) of the piece vector (a, b, c) (the zero vector counts as +z) taken
// relative to the reference direction r, as _rotate_direction_by_vect gives it.
void _piece_direction(double a, double b, double c, const double (&r)[3], double& x, double& y,
                      double& z);
// The directions of n pieces (their end vectors p) about the same reference r, to the bit as
// _piece_direction gives them one by one; four at a time in vector registers.
void _piece_directions(const step_piece* pieces, int32_t n, const double (&r)[3], double (*dir)[3]);
// Scores one fragment as a point event at the position (the direction finds its zone).
int _score_fragment_point(const particle_record& particle, const double (&pos)[3],
                          const double (&dir)[3], double energy);
void _print_point(const score_point& point);
int _copy_point(score_point& dst, const score_point& src);
int _copy_step(score_step& dst, const score_step& src);

// --- the history journal -------------------------------------------------------------------
// Every accumulator word changed during the current history is journaled with its previous
// value, so that a history restarted by the transport can take its contributions back.
void kv_score_journal_record(void* word);
// Restores every journaled word, newest first, and empties the journal.
void kv_score_journal_rollback();
// Keeps the history's contributions and empties the journal.
void kv_score_journal_clear();

// One accumulation of v (and w on pages with two accumulators) into bin i of page p, with the
// event counter and the variance sums, journaled for a restart.
inline void score_accumulate(score_page& p, uint64_t i, double v, double w) {
  kv_score_journal_record(&p.data[i]);
  kv_score_journal_record(&p.event_counter);
  p.data[i] += v;
  if (p.two_accumulators) {
    kv_score_journal_record(&p.data2[i]);
    p.data2[i] += w;
  }
  ++p.event_counter;
  if (p.variance) {
    kv_score_journal_record(&p.data_variance[i]);
    p.data_variance[i] += v * v;
    if (p.two_accumulators) {
      kv_score_journal_record(&p.data2_variance[i]);
      p.data2_variance[i] += w * w;
    }
  }
}

// --- saving --------------------------------------------------------------------------------
// Saves every estimator of the workspace; 0 when it has none.
int kv_score_save(workspace_scorer& ws, int64_t primaries_done);
void save_estimator(const score_estimator& est, int64_t primaries_done);
// Path of the estimator's file at this moment: the name (its time stamp expanded under -p),
// after the working directory unless the name is absolute.
std::string _saved_path(const score_estimator& est);
// One warning at set-up when the detectors' bins or their files at each save pass 2 GiB.
void report_scoring_size(double memory_bytes, double file_bytes);
int _save_bdo_header(std::FILE* f, int64_t primaries_done);
int _save_bdo_estgeo(std::FILE* f, const score_geometry& geo);
int _save_bdo(std::FILE* f, const score_estimator& est, int64_t primaries_done);
int _save_txt(std::FILE* f, const score_estimator& est, int64_t primaries_done, bool csv);
int _save_txt_particles(std::FILE* f, const score_estimator& est);
// Type name of a geometry type in the token file.
const char* _geometry_type_name(int32_t type);

// Prints a sampled particle state: position, direction cosines and angles, its frame code.
void _print_particle_state(const particle_state& s);
// Prints the rows of a particle tree up to the first whose branch word is negative.
void _print_tree_rows(const particle_tree_block& t);
// Prints the particle tree of the run.
void _print_tree();

}  // namespace kv
