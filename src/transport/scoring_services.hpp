// Services of the scoring that the transport and the program entry call; defined in scoring/.
#pragma once

#include <cstdint>

#include "media/step_hook.hpp"
#include "run/workspace.hpp"

namespace kv {

void initdet();
int32_t kv_score_finalize_f();
void scorefrag();
int32_t kv_score_stack_f();
void savedet(int32_t& n);
int32_t kv_legacy_save_f();
int32_t kv_score_save_f(int32_t& n);
void kv_score_prepare_f(int32_t& medium, double& x, double& y, double& z, int32_t& jpart);
void kv_score_point_f(double& x, double& y, double& z, double& e, int32_t& jpart, int32_t& zone);
// Takes back everything the current history has scored, for a history that is run again.
void kv_score_history_restart_f();

}  // namespace kv
