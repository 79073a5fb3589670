// Liquid water as a medium of the energy-loss tests, built from the element table.
#pragma once

#include "media/media_tables.hpp"

namespace elosstest {

// Medium 1: water at 1 g/cm3 (H 0.111894, O 0.888106 by weight), condensed-compound I-values.
inline void make_water() {
  auto& mt = kv::medium_tables;
  mt.nummed = 1;
  mt.rhomed(1) = 1.0f;
  mt.nelemd(2, 1) = 2;
  const long ids[2] = {1, 8};
  const float weight[2] = {0.111894f, 0.888106f};
  float sum_z = 0, sum_a = 0, sum_n = 0, radl = 0;
  for (int k = 1; k <= 2; ++k) {
    const long id = ids[k - 1];
    const float a = kv::element_table.atwei(id), z = kv::element_table.znuc(id);
    const float conc = weight[k - 1] * kv::avogadro_e27 / a;
    mt.elmix(1, k, 1) = float(id);
    mt.elmix(2, k, 1) = conc;
    mt.elmix(3, k, 1) = weight[k - 1];
    mt.elmix(4, k, 1) = z;
    mt.elmix(5, k, 1) = a;
    mt.elmix(6, k, 1) = kv::element_table.elrho(id);
    mt.elmix(7, k, 1) = kv::elivc(id, 2);
    mt.elmix(8, k, 1) = kv::elradl(id);
    sum_n += conc;
    sum_z += conc * z;
    sum_a += conc * a;
    radl += weight[k - 1] / kv::elradl(id);
  }
  kv::medium_summary(1, 1) = sum_z / sum_n;
  kv::medium_summary(2, 1) = sum_a / sum_n;
  kv::medium_summary(3, 1) = 75.0f;
  kv::medium_summary(4, 1) = 1.0f / radl;  // cm at 1 g/cm3
}

}  // namespace elosstest
