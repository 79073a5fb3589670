// Step-scoring hook that the straggling calls once per step; defined by the scoring.
#pragma once

namespace kv {

void kv_score_step_f(double& n, double& de, double& t, double& len, double& d, double& ux,
                     double& uy, double& uz);

}  // namespace kv
