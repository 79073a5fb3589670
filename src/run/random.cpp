#include "run/random.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "recio/units.hpp"

namespace kv {

namespace {

// Truncation toward zero to a 32-bit integer; a value outside the 32-bit range (or not a
// number) gives -2147483648, as the hardware conversion does.
std::int32_t trunc_to_int32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(x);
}

// One call of n draws; out(i, d) receives the table word read by draw i (1-based).
template <class Out>
void draw_words(int n, Out out) {
  if (n <= 0) return;
  auto& m = ranshi_state.mbuff;
  std::uint32_t b = ranshi_detail::ball(m(513));
  std::uint32_t c = m(514);
  for (int i = 1; i <= n; ++i) {
    const std::uint32_t d = m(b);
    m(b) = ranshi_detail::rotr15(d) ^ c;
    b = ((d + static_cast<std::uint32_t>(i)) & 511u) + 1u;
    c = d;
    out(i, d);
  }
  m(513) = b;
  m(514) = c;
}

std::int32_t next_buffered(integer_draw_buffer& buf) {
  const std::int32_t old = buf.position;
  buf.position = old % 8 + 1;
  if (old % 8 == 0) iranshi(8, buf.ivecbuf.data());
  return buf.ivecbuf(buf.position);
}

}  // namespace

void ranshi(const int& n, float* values) {
  draw_words(n, [values](int i, std::uint32_t d) { values[i - 1] = ranshi_detail::to_uniform(d); });
}

void iranshi(const int& n, std::int32_t* words) {
  draw_words(n, [words](int i, std::uint32_t d) { words[i - 1] = static_cast<std::int32_t>(d); });
}

std::int32_t igrn() { return next_buffered(igrn_buffer); }

void lgrn(std::int32_t& result) { result = next_buffered(lgrn_buffer); }

void init_ran(const int& seed) {
  constexpr double r = 1.0 / 1771875.0;  // 5.64373897707231e-7
  auto& m = ranshi_state.mbuff;
  double x = static_cast<double>(seed);
  for (int k = 1; k <= ranshi_state_words; ++k) {
    x = x * 2416.0 + 37444.0;
    x = x - static_cast<double>(trunc_to_int32(x * r)) * 1771875.0;
    m(k) = static_cast<std::uint32_t>(trunc_to_int32((x * r - 0.5) * 4294967296.0));
  }
  m(513) = (m(513) & 511u) + 1u;
  float scratch[ranshi_table_words];
  for (int k = 0; k < 20; ++k) ranshi(ranshi_table_words, scratch);
}

static_assert(sizeof(ranshi_state.mbuff) == sizeof(ranshi_save_area));

// The step loop saves and restores around every trial step: one block copy each.
void ranout(ranshi_save_area& area) {
  std::memcpy(area.data(), ranshi_state.mbuff.data(), sizeof area);
}

void ranin(const ranshi_save_area& area) {
  std::memcpy(ranshi_state.mbuff.data(), area.data(), sizeof area);
}

void out_ran(const int& unit) {
  auto word = [](int k) { return static_cast<std::int32_t>(ranshi_state.mbuff(k)); };
  recio::write_unit_list(unit, "Final state of RANSHI random generator.");
  recio::write_unit_list(unit, "ANGLE", word(513));
  recio::write_unit_list(unit, "RED BALL", word(514));
  recio::write_unit_list(unit, "MBUFF(512):");
  for (int k = 1; k <= ranshi_table_words; k += 4)
    recio::write_unit_list(unit, word(k), word(k + 1), word(k + 2), word(k + 3));
}

}  // namespace kv
