// Services of the scoring that the transport and the program entry call; defined in scoring/.
#pragma once

#include <cstdint>

#include "media/step_hook.hpp"
#include "run/workspace.hpp"

namespace kv {

// Reads the fixed-column detectors file and sets up its detectors.
void initdet();
// Finishes the keyword detectors' set-up once the transport's tables exist; 1 on success.
int32_t kv_score_finalize_f();
// Scores the fragments left in the particle tree after a history into the fixed-column detectors.
void scorefrag();
// Ends a history for the keyword detectors: scores its fragments and keeps its contributions.
int32_t kv_score_stack_f();
// Saves the fixed-column detectors after n primaries.
void savedet(const int32_t& n);
// Saves the fixed-column detectors as token files after the current primary; 1 on success.
int32_t kv_legacy_save_f();
// Saves the keyword detectors after n primaries; 1 on success.
int32_t kv_score_save_f(const int32_t& n);
// Prepares a step of kind jpart from (x, y, z) in medium (the scorers take it from there).
void kv_score_prepare_f(const int32_t& medium, const double& x, const double& y, const double& z,
                        const int32_t& jpart);
// Scores a point event of kinetic energy e (MeV, whole particle) of kind jpart at (x, y, z) in
// zone.
void kv_score_point_f(const double& x, const double& y, const double& z, const double& e,
                      const int32_t& jpart, const int32_t& zone);
// Takes back everything the current history has scored, for a history that is run again.
void kv_score_history_restart_f();

}  // namespace kv
