// Per-reaction state shared by the reaction generator and the de-excitation: the cascade
// particle memory, the interaction scalars and the frame rebuild used by the Coulomb expansion.
#pragma once

#include <cstdint>

#include "recio/farray.hpp"
#include "run/interaction_scalars.hpp"

namespace kv {

constexpr long memorx_capacity = 5999;  // particles of the cascade memory

// An array of the cascade memory, one column per particle (the last index), that notes the
// highest column reached for writing since it was last cleared. A reaction uses a short prefix
// of the memory, so clearing it for the next one zeroes only that prefix: every column behind
// it is still zero.
template <class T, long... N>
class memory_columns {
 public:
  template <class... I>
  T& operator()(I... idx) {
    long column = 0;
    ((column = static_cast<long>(idx)), ...);  // the last index
    if (column > used_) used_ = column;
    return a_(idx...);
  }
  template <class... I>
  const T& operator()(I... idx) const {
    return a_(idx...);
  }
  // Zeroes the columns used since the last clear.
  void clear_used() {
    const long rows = static_cast<long>(a_.size()) / memorx_capacity;
    const long n = rows * (used_ < memorx_capacity ? used_ : memorx_capacity);
    for (long k = 0; k < n; ++k) a_.data()[k] = T{};
    used_ = 0;
  }
  void fill(const T& v) {
    a_.fill(v);
    used_ = v == T{} ? 0 : memorx_capacity;
  }
  long used() const { return used_; }

 private:
  farray<T, N...> a_;
  long used_ = 0;  // highest column written since the last clear
};

// The particle memory: every cascade particle that is not a bound nucleon, and the
// pre-equilibrium ejectiles appended after the cascade. The number of occupied entries is passed
// by the callers, not kept here. Pre-equilibrium and the acceptance routines call the same
// arrays pmemo and imemo.
struct memorx_block {
  // pme(1..3) position fm, (4..6) momentum GeV/c, (7) remaining formation time fm/c,
  // (8) kinetic energy GeV, (9) mass GeV.
  memory_columns<double, 9, memorx_capacity> pme;
  // ime(1) charge, (2) identity code of a photon or lepton else 0, (3) strangeness,
  // (4) baryon number, (5) remaining lifetime of a resonance in 0.001 fm/c (0 stable).
  memory_columns<int32_t, 5, memorx_capacity> ime;
};
inline memorx_block memorx;

// Hadron identity code of each memory particle (1120 proton, -120 pi-, ...); 0 for a nuclear
// fragment formed in the cascade.
struct idpme_table {
  memory_columns<int32_t, memorx_capacity> idpme;
};
inline idpme_table idpme_block;

}  // namespace kv
