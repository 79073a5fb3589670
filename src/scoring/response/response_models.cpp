// placeholder until the response models are built
#include "scoring/response/response_models.hpp"

namespace kv {

int32_t kv_moca(uint32_t, moca_record& out, double, double) {
  out = moca_record{};
  return 0;
}
double kv_moca_zeff(double, double) { return 0.0; }
double _moca_table_value(int32_t, int32_t, int32_t, int32_t) { return 0.0; }
int32_t _moca_index(int32_t zi, int32_t i, int32_t j, int32_t q) {
  return zi * 270 + i * 30 + j * 3 + q;
}
void _moca_print(const moca_record&) {}
void _bicubic_coefficients(const double*, const double*, const double*, const double*, double,
                           double, double c[16]) {
  for (int k = 0; k < 16; ++k) c[k] = 0.0;
}
double _bicubic_interpolate(const double*, double, double) { return 0.0; }
double _particle_mdedx(double, int32_t, const particle_record&) { return 0.0; }
double _particle_range(double, int32_t, const particle_record&) { return 0.0; }
double kv_niel(int32_t, double) { return 0.0; }
double kv_niel_f(const double&, const int32_t&) { return 0.0; }
double kv_nkerma(int8_t, double) { return 0.0; }
double kv_alanine(const particle_record&, double) { return 0.0; }
double kv_icrp_q(double) { return 0.0; }
double kv_icrp_wr(double, const particle_record&) { return 0.0; }
double kv_wr_neutron(double) { return 0.0; }
void kv_model_trace(const score_estimator&, const score_step&, const particle_record&) {}
double kv_model_user1(const score_hook_record&) { return 0.0; }
double kv_model_user2(const score_hook_record&) { return 0.0; }

}  // namespace kv
