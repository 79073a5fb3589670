// Services of the de-excitation that the transport calls at set-up; defined in deexcitation/.
#pragma once

namespace kv {

// Refuses de-excitation settings of parlev that would divide by zero or give NaN (exit 78).
void check_deex_settings();

}  // namespace kv
