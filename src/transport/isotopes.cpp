// Natural isotope tables and the isotope choice by abundance.
#include "transport/isotopes.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "recio/formatted_write.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// Minimal-standard generator of Park and Miller: multiplier 16807, modulus 2^31 - 1.
constexpr int64_t lehmer_multiplier = 16807;
constexpr int64_t lehmer_modulus = 2147483647;

// The next uniform number in [0, 1): the state less one with its nine lowest bits cleared,
// times 2^-31, which is exact in single precision.
float isotope_uniform() {
  auto& st = isotope_tables.seed;
  st = static_cast<int32_t>(static_cast<int64_t>(st) * lehmer_multiplier % lehmer_modulus);
  const int32_t bits = (st - 1) & ~int32_t{511};
  return static_cast<float>(bits) * 0x1p-31f;
}

bool end_of_table(const natural_isotope_entry& e) {
  return std::strcmp(e.symbol, "ZZ") == 0 || e.z == -1 || e.count == -1;
}

}  // namespace

void initis() {
  auto& t = isotope_tables;
  t.nucadr.fill(0);
  t.abunor.fill(0.0f);
  int32_t position = 0;
  int32_t entries = 0;
  for (int i = 0; i < natural_isotope_entries && i < max_isotope_elements; ++i) {
    const natural_isotope_entry& e = natural_isotope_table[i];
    if (end_of_table(e)) break;
    const int32_t first = position + 1;
    for (int32_t k = 0; k < e.count; ++k) {
      ++position;
      t.aist(position) = e.isotopes[k].a;
      t.perc(position) = e.isotopes[k].percent;
    }
    t.nucadr(1, i + 1) = first;
    t.nucadr(2, i + 1) = position;
    ++entries;
  }
  t.izmax = entries;
  for (int32_t i = 1; i <= t.izmax; ++i) {
    const int32_t first = t.nucadr(1, i), last = t.nucadr(2, i);
    for (int32_t j = first; j <= last; ++j) t.abunor(j) = t.perc(j);
    for (int32_t j = first + 1; j <= last; ++j) t.abunor(j) += t.abunor(j - 1);
    const float total = t.abunor(last);
    for (int32_t j = first; j <= last; ++j) t.abunor(j) /= total;
  }
}

float amixis(const int32_t& nuclid) {
  auto& t = isotope_tables;
  // An index below 1 has no entry either; it ends the run with the same diagnostic instead of
  // reading before the table.
  if (nuclid > t.izmax || nuclid < 1) {
    const std::string text = recio::format(
        "(' AMIXIS DIAGNOSTIC: NUCLID=',I3,' exceeds IZMAX=',I3,            ';  IXINIT=',I12,"
        "'  NUMTRE=',I7)",
        nuclid, t.izmax, history_counters.ixinit, history_counters.numtre);
    std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s", text.c_str());
    kv_err(message_text.msgbuf, ex::software);
  }
  const float u = isotope_uniform();
  for (int32_t j = t.nucadr(1, nuclid); j <= t.nucadr(2, nuclid); ++j)
    if (u <= t.abunor(j)) return t.aist(j);
  return -1.0f;
}

}  // namespace kv
