// Fixed-capacity arrays with Fortran-style bounds and column-major (i, j, ...) access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace kv {

// One dimension running from Lo to Hi inclusive.
template <long Lo, long Hi>
struct dim {
  static_assert(Hi >= Lo, "empty dimension");
  static constexpr long lo = Lo;
  static constexpr long hi = Hi;
  static constexpr long extent = Hi - Lo + 1;
};

[[noreturn]] inline void farray_out_of_bounds(long index, long axis, long lo, long hi) {
  std::fprintf(stderr, "*** Error: array index %ld of axis %ld outside %ld..%ld\n", index, axis,
               lo, hi);
  std::abort();
}

// Array with explicit bounds per dimension; storage is column-major (first index fastest),
// the layout the unformatted records and the physics tables rely on. Bounds are checked in
// builds that define KV_BOUNDS_CHECK (Debug).
template <class T, class... Dims>
class fixed_array {
 public:
  static constexpr std::size_t rank = sizeof...(Dims);
  static constexpr std::size_t count = (static_cast<std::size_t>(Dims::extent) * ...);
  static_assert(rank >= 1, "at least one dimension");

  template <class... I>
  T& operator()(I... idx) {
    static_assert(sizeof...(I) == rank, "wrong number of indices");
    return data_[offset(static_cast<long>(idx)...)];
  }
  template <class... I>
  const T& operator()(I... idx) const {
    static_assert(sizeof...(I) == rank, "wrong number of indices");
    return data_[offset(static_cast<long>(idx)...)];
  }

  // Element k of the storage sequence, counted from 1 as a Fortran array passed as a vector.
  T& flat(long k) {
    check(k, 0, 1, static_cast<long>(count));
    return data_[k - 1];
  }
  const T& flat(long k) const {
    check(k, 0, 1, static_cast<long>(count));
    return data_[k - 1];
  }

  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  static constexpr std::size_t size() { return count; }
  void fill(const T& v) { data_.fill(v); }

  template <std::size_t Axis>
  static constexpr long lbound() {
    return lo_of<Axis, Dims...>();
  }
  template <std::size_t Axis>
  static constexpr long ubound() {
    return hi_of<Axis, Dims...>();
  }

 private:
  static inline void check([[maybe_unused]] long i, [[maybe_unused]] long axis,
                           [[maybe_unused]] long lo, [[maybe_unused]] long hi) {
#ifdef KV_BOUNDS_CHECK
    if (i < lo || i > hi) farray_out_of_bounds(i, axis, lo, hi);
#endif
  }

  template <std::size_t Axis, class D, class... Rest>
  static constexpr long lo_of() {
    if constexpr (Axis == 0)
      return D::lo;
    else
      return lo_of<Axis - 1, Rest...>();
  }
  template <std::size_t Axis, class D, class... Rest>
  static constexpr long hi_of() {
    if constexpr (Axis == 0)
      return D::hi;
    else
      return hi_of<Axis - 1, Rest...>();
  }

  template <class... I>
  static std::size_t offset(I... idx) {
    const long ix[] = {idx...};
    constexpr long los[] = {Dims::lo...};
    constexpr long ext[] = {Dims::extent...};
    long off = 0;
    long stride = 1;
    for (std::size_t a = 0; a < rank; ++a) {
      check(ix[a], static_cast<long>(a) + 1, los[a], los[a] + ext[a] - 1);
      off += (ix[a] - los[a]) * stride;
      stride *= ext[a];
    }
    return static_cast<std::size_t>(off);
  }

  std::array<T, count> data_{};
};

// The common case: every dimension runs from 1 to N.
template <class T, long... N>
using farray = fixed_array<T, dim<1, N>...>;

}  // namespace kv
