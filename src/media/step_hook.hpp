// Step-scoring hooks that the straggling calls once per step, or once for pieces known in
// advance; defined by the scoring.
#pragma once

#include <cstdint>

#include "run/vector_math.hpp"

namespace kv {

// Scores one piece of a step: n nucleons, loss de and start energy t per nucleon (MeV), length
// len and distance d along the start direction (cm), end (ux, uy, uz) relative to the step start.
void kv_score_step_f(const double& n, const double& de, const double& t, const double& len,
                     const double& d, const double& ux, const double& uy, const double& uz);

// One piece as kv_score_step_f takes it: nucleons, loss per nucleon (MeV), energy per nucleon
// at its start (MeV), length (cm), distance along the start direction at its end (cm) and its
// end relative to the start of the step (cm).
struct step_piece {
  double n, de, t, len, d;
  kv_vect3 p;
};

// The pieces of one step in order, exactly as count calls of kv_score_step_f would score them;
// the scoring forms their directions together.
void kv_score_pieces_f(const step_piece* pieces, int32_t count);

}  // namespace kv
