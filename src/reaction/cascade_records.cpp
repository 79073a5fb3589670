// The entries of the cascade memory and the pair table: copying and moving an entry, and
// keeping the pair table in step when entries leave or move.
#include <utility>

#include "reaction/cascade.hpp"

namespace kv {

void copy_cascade_product(const int32_t& a, const int32_t& b) {
  auto& m = memorx;
  for (int w = 1; w <= 9; ++w) m.pme(w, b) = m.pme(w, a);
  for (int w = 1; w <= 5; ++w) m.ime(w, b) = m.ime(w, a);
  cascade_pair_tables.clider(b) = cascade_pair_tables.clider(a);
  idpme_block.idpme(b) = idpme_block.idpme(a);
}

void move_cascade_record(const int32_t& a, const int32_t& b) {
  if (a == b) return;
  copy_cascade_product(a, b);
  auto& tt = cascade_time_tables;
  auto& cw = cascade_work;
  tt.myp(b) = tt.myp(a);
  tt.myt(b) = tt.myt(a);
  tt.myy(b) = tt.myy(a);
  cw.tborn(b) = cw.tborn(a);
  cw.icoll(b) = cw.icoll(a);
  cw.sqrts_origin(b) = cw.sqrts_origin(a);
  for (int w = 1; w <= 3; ++w) memorx_aux.aux(w, b) = memorx_aux.aux(w, a);
}

void eraij(const int32_t& n) {
  auto& pt = cascade_pair_tables;
  int k = 1;
  while (k <= pt.npair) {
    int32_t i, j;
    decode_pair(pt.int4(k), i, j);
    if (i == n || j == n) {
      pt.int4(k) = pt.int4(pt.npair);
      cascade_work.tij4(k) = cascade_work.tij4(pt.npair);
      pt.npair -= 1;
      continue;
    }
    ++k;
  }
}

void repij(const int32_t& inew, const int32_t& iold) {
  auto& pt = cascade_pair_tables;
  for (int k = 1; k <= pt.npair; ++k) {
    int32_t i, j;
    decode_pair(pt.int4(k), i, j);
    if (i == iold) i = inew;
    if (j == iold) j = inew;
    // Keep the larger index first, as the code requires.
    if (i < j) std::swap(i, j);
    pt.int4(k) = j + 10000 * i;
  }
}

}  // namespace kv
