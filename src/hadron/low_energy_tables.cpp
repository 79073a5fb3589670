/*
 * Builds one constant block of hadron properties and quark-content tables, and adds lookups of
 * strangeness and charge and a boost of a single momentum. The block is filled once and then read
 * in place by the toolkit and the two-body channels, so the index scheme binds them all: mesons
 * use 1..18, baryons 37..54, and baryon arrays are read at the index minus 36. isle and iqle apply
 * that shift for their callers, while lorlle uses no table.
 */
#include "hadron/low_energy_tables.hpp"

#include <cmath>
#include <cstdio>

#include "hadron/qgsm_settings.hpp"
#include "recio/formatted_write.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

using low_energy_detail::table;

low_energy_tables_block make_tables() {
  low_energy_tables_block t;
  t.icham = table<int32_t, 18>({1, -1, 1, -1, 0, 0, 0, 0, 0, 1, -1, 1, -1, 0, 0, 0, 0, 0});
  t.ichab = table<int32_t, 18>({1, 0, 1, -1, 0, -1, 0, 0, 2, 1, -1, 0, 1, -1, 0, -1, 0, -1});
  t.istr = table<int32_t, 36>({0,  0,  1,  -1, 1,  -1, 0,  0,  0,  0,  0,  1,
                               -1, 1,  -1, 0,  0,  0,  0,  0,  -1, -1, -1, -2,
                               -2, -1, 0,  0,  0,  0,  -1, -1, -1, -2, -2, -3});
  // The f suffixes matter: each literal is rounded to single precision before it is widened, so
  // 0.14 in place of 0.14f would shift a mass in its low digits.
  t.pmasm = table<double, 18>({0.14f, 0.14f, 0.492f, 0.492f, 0.492f, 0.492f, 0.14f, 0.549f,
                               0.958f, 0.77f, 0.77f, 0.896f, 0.896f, 0.896f, 0.896f, 0.77f,
                               0.783f, 1.02f});
  t.pmasb = table<double, 18>({0.94f, 0.94f, 1.189f, 1.189f, 1.189f, 1.315f, 1.315f, 1.116f,
                               1.232f, 1.232f, 1.232f, 1.232f, 1.385f, 1.385f, 1.385f, 1.53f,
                               1.53f, 1.672f});
  t.pgamm = table<double, 18>({0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 8.3e-7f, 0.00029f, 0.152f,
                               0.152f, 0.049f, 0.049f, 0.049f, 0.049f, 0.152f, 0.01f, 0.004f});
  t.pgamb = table<double, 18>({0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.122f, 0.122f, 0.122f,
                               0.122f, 0.035f, 0.042f, 0.035f, 0.0091f, 0.01f, 0.f});
  // The first index runs fastest: 18 quarks, then 18 antiquarks. Rows 7, 8, 9, 16 and 17 hold 1,
  // -1, which split_one overrides with a drawn pair.
  t.iflm = table<int32_t, 18, 2>({1,  2,  1,  3,  2,  3,  1,  1,  1,  1,  2,  1,
                                  3,  2,  3,  1,  1,  3,  -2, -1, -3, -1, -3, -2,
                                  -1, -1, -1, -2, -1, -3, -1, -3, -2, -1, -1, -3});
  t.iflb = table<int32_t, 18, 3>({1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 2, 1, 1, 2, 1, 2, 1, 3,
                                  1, 2, 1, 2, 2, 3, 3, 2, 1, 1, 2, 2, 1, 2, 2, 3, 3, 3,
                                  2, 2, 3, 3, 3, 3, 3, 3, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3});
  t.dqq = table<int32_t, 3, 3>({4, 6, 7, 6, 5, 8, 7, 8, 9});
  t.meso = table<int32_t, 9, 2>({7, 1, 3, 2, 8, 5, 4, 6, 9, 7, 2, 4, 1, 8, 6, 3, 5, 9});
  t.cmix = table<double, 6, 2>(
      {0.5f, 0.5f, 1.f, 0.5f, 0.5f, 1.f, 0.25f, 0.25f, 0.5f, 0.f, 0.f, 1.f});
  // The row is q + 3 (d - 4): quark 3 with diquark 6 gives row 9, hence 41 or 51. A zero marks
  // three equal flavours, where ki2 falls back to the second column.
  t.kbar = table<int32_t, 18, 2>({0,  37, 39, 38, 0,  40, 37, 38, 41, 39, 44, 43,
                                  44, 40, 42, 43, 42, 0,  45, 46, 49, 48, 47, 50,
                                  46, 48, 51, 49, 51, 53, 51, 50, 52, 53, 52, 54});
  // Listed by diquark column d - 3 = 1..6, rows q = 1..3.
  t.pod810 = table<double, 3, 6>({1.f, 0.667f, 0.667f, 0.667f, 1.f, 0.667f, 0.89f, 0.89f, 0.667f,
                                  0.89f, 0.667f, 0.89f, 0.667f, 0.89f, 0.89f, 0.667f, 0.667f,
                                  1.f});
  t.podsa = table<double, 8, 3>({0.12f, 1.f, 0.25f, 0.f,   0.25f, 0.f,   1.f,   0.75f,
                                 1.f,   0.12f, 0.f,  0.25f, 0.25f, 1.f,   0.f,   0.75f,
                                 0.f,   0.f,  1.f,   1.f,   1.f,   0.25f, 0.25f, 1.f});
  return t;
}

}  // namespace

// This is filled during static initialisation, so the initialiser of a global in another source
// file must not read it.
const low_energy_tables_block low_energy_tables = make_tables();

int32_t isle(const int32_t& k) {
  if (k < 1) {
    const std::string text = recio::format("(' ISLE check border, K=',I4,',   Event',I8)", k,
                                           history_counters.numtre);
    std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s", text.c_str());
    kv_log(message_text.msgbuf);
    qgsm_event_flags.event_abort = 1;
    // -1 is also a valid strangeness, so a caller can recognise the failure only by event_abort.
    return -1;
  }
  if (k <= 36) return low_energy_tables.istr(k);
  return low_energy_tables.istr(k - 18);
}

int32_t iqle(const int32_t& k) {
  // Nothing checks k here: icham has 18 entries, so mesons must stay within 1..18.
  if (k <= 36) return low_energy_tables.icham(k);
  return low_energy_tables.ichab(k - 36);
}

void lorlle(const farray<double, 3>& beta, farray<double, 3>& p, const double& e,
            const int32_t& isign) {
  const double b2 = beta(1) * beta(1) + beta(2) * beta(2) + beta(3) * beta(3);
  const double gamma = 1.0 / std::sqrt(std::fabs(1.0 - b2));
  const double bp = beta(1) * p(1) + beta(2) * p(2) + beta(3) * p(3);
  // With isign = -1, beta = (0, 0, 0.6), p = 0 and e = 1, gamma is 1.25 and p(3) becomes 0.75. The
  // caller has to update the energy itself.
  const double a = gamma * (gamma * bp / (gamma + 1.0) - isign * e);
  for (int i = 1; i <= 3; ++i) p(i) += a * beta(i);
}

}  // namespace kv
