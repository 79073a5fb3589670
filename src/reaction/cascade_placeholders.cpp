// placeholder until the cascade diagnostics and the strange-particle add-on are built
#include "reaction/cascade_diagnostics.hpp"

namespace kv {

// placeholder until the cascade diagnostics are built: the accumulators keep nothing.
void tevolv(const double&, const double&, const int32_t&) {}
void htforl(const int32_t&, const double&) {}
void kinemr(const double*, const int32_t&, double* out3, double& tk) {
  out3[0] = out3[1] = out3[2] = 0.0;
  tk = 0.0;
}
void htforp(const int32_t&, const double&) {}
void shockf(const double&, const double&, const int32_t&, const int32_t&, const int32_t&,
            const int32_t&) {}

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
