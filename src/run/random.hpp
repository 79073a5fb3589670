// The program's one random-number generator: a shift-register generator with a wandering ball.
//
// State: 512 table words, the ball index (word 513, 1..512 once seeded) and the carried word
// (word 514, the table word read by the previous draw). A draw at position i of a call reads
// d = table(ball), writes table(ball) = rotr(d, 15) ^ carried, moves the ball to
// ((d + i) mod 512) + 1 and carries d. The float output is fl(fl(d >> 1) * 2^-31) + 1e-10 in
// single precision, so every value lies in [1e-10, 1.0]; 0 never occurs and 1.0 does.
//
// Because i restarts at 1 on every call, ranshi(n) is not the same as n calls of grn: the first
// two numbers agree and the sequences part from the third.
//
// The state is all zero until init_ran. Nothing here allocates; grn is inline for the step loop.
#pragma once

#include <array>
#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr int ranshi_table_words = 512;
constexpr int ranshi_state_words = 514;  // table, ball index, carried word

// mbuff(1..512): generator table; mbuff(513): ball index; mbuff(514): carried word.
struct ranshi_block {
  farray<std::uint32_t, ranshi_state_words> mbuff;
};
inline ranshi_block ranshi_state;

// Buffers of the integer draws igrn and lgrn: 8 words and the position of the last word used.
struct integer_draw_buffer {
  farray<std::int32_t, 8> ivecbuf;
  std::int32_t position = 0;
};
inline integer_draw_buffer igrn_buffer;
inline integer_draw_buffer lgrn_buffer;

// In-memory copy of the whole state (2056 bytes: the 514 words in order, machine byte order).
using ranshi_save_area = std::array<std::uint32_t, ranshi_state_words>;
static_assert(sizeof(ranshi_save_area) == 2056);

namespace ranshi_detail {
constexpr float two_to_minus_31 = 0x1p-31f;  // 4.656613e-10, exact power of two
constexpr float offset = 1e-10f;             // single-precision constant nearest 1e-10

// The ball index is kept in 1..512 by the generator itself; masking it here as well keeps a
// draw from an unseeded (all-zero) or damaged state inside the table instead of reading past it.
inline std::uint32_t ball(std::uint32_t word) { return ((word - 1u) & 511u) + 1u; }

inline std::uint32_t rotr15(std::uint32_t d) { return (d >> 15) | (d << 17); }

inline float to_uniform(std::uint32_t d) {
  // d >> 1 fits in 31 bits; the conversion rounds to nearest (ties to even) and the product is
  // exact, then the offset is added in single precision.
  const float f = static_cast<float>(static_cast<std::int32_t>(d >> 1));
  return f * two_to_minus_31 + offset;
}
}  // namespace ranshi_detail

// ranshi(n, values): draws n single-precision uniform numbers into values[0..n-1] (the
// values(1..n) of the caller). n <= 0 draws nothing and leaves the state unchanged.
void ranshi(const int& n, float* values);

// iranshi(n, words): draws n raw 32-bit table words into words[0..n-1].
void iranshi(const int& n, std::int32_t* words);

// grn(): one uniform number, exactly ranshi with n = 1. The random source of all physics code.
inline float grn() {
  auto& m = ranshi_state.mbuff;
  const std::uint32_t b = ranshi_detail::ball(m(513));
  const std::uint32_t d = m(b);
  m(b) = ranshi_detail::rotr15(d) ^ m(514);
  m(513) = ((d + 1u) & 511u) + 1u;
  m(514) = d;
  return ranshi_detail::to_uniform(d);
}

// grn_positive(): grn drawn again until it is greater than 0.
inline float grn_positive() {
  float u;
  do {
    u = grn();
  } while (u <= 0.0f);
  return u;
}

// ran(values, n): ranshi(n, values).
inline void ran(float* values, const int& n) { ranshi(n, values); }

// Scripted candidates of rndmd for tests of its callers: while next < count, rndmd takes its
// candidates from values instead of grn (the rejection of 0 and 1 applies to them as well).
struct rndmd_script_block {
  const double* values = nullptr;
  int count = 0;
  int next = 0;
};
inline rndmd_script_block rndmd_script;

// rndmd(): the reaction and collision models' uniform number in (0, 1), widened to double. grn
// never gives 0 but does give exactly 1.0, which would push every int(n u + 1) index of those
// models past its table: both are drawn again. The argument of the callers is ignored.
inline double rndmd() {
  for (;;) {
    const double r = rndmd_script.next < rndmd_script.count
                         ? rndmd_script.values[rndmd_script.next++]
                         : static_cast<double>(grn());
    if (r > 0.0 && r < 1.0) return r;
  }
}
template <class T>
inline double rndmd(const T&) {
  return rndmd();
}

// igrn(): one 32-bit integer from its own 8-word buffer, refilled by iranshi(8) when used up.
std::int32_t igrn();
// lgrn(result): the same from a separate buffer, delivered into result.
void lgrn(std::int32_t& result);

// init_ran(seed): seeds the state from the seed (RNDSEED plus the seed offset) and warms the
// generator up with 10240 draws.
void init_ran(const int& seed);

// ranout(area): copies the whole state into area; ranin(area): copies it back. A restore
// followed by the same calls repeats the same numbers bit for bit.
void ranout(ranshi_save_area& area);
void ranin(const ranshi_save_area& area);

// out_ran(unit): writes the state list-directed on a numbered output unit: a title record, the
// ball index ("ANGLE"), the carried word ("RED BALL") and the 512 table words four per record.
void out_ran(const int& unit);

}  // namespace kv
