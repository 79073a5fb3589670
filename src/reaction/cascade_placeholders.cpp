// placeholder until the strange-particle add-on is built
#include "reaction/strange_addon.hpp"

namespace kv {

// placeholder until the strange-particle add-on is built: the estimators tally nothing.
void strann(double&, double&, const double*, const int32_t&, const int32_t&, const int32_t&,
            particle_record&, code_record&, particle_record&, code_record&, const int32_t&,
            const int32_t&, const double&, const double&) {}
void strang(double&, const double*, const int32_t&, const int32_t&, const int32_t&,
            particle_record&, code_record&, particle_record&, code_record&, const int32_t&,
            const int32_t&, const double&, const double&) {}
void strant(double&, const double*, const int32_t&, const int32_t&, const int32_t&,
            particle_record&, code_record&, particle_record&, code_record&, const int32_t&,
            const int32_t&, const double&, const double&) {}

}  // namespace kv
