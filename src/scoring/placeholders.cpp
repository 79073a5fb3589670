// placeholder until the fixed-column detectors are built
#include "transport/scoring_services.hpp"

namespace kv {

void scorefrag() {}
void prepscr(int32_t&, double&, double&, double&, int32_t&) {}
void scoreline(double&, double&, double&, double&, double&, double&, double&, double&) {}
void scorepoint(double&, double&, double&, double&, int32_t&, int32_t&) {}

}  // namespace kv
