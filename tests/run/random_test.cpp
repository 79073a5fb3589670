/*
 * Pins the random number generator bit for bit. Its whole state is ranshi_state.mbuff, counted
 * from 1: words 1 to 512 are the table, word 513 is the ball, which selects the word to use next,
 * and word 514 is carried from one draw to the next. Tests set or seed this state, draw through
 * grn, ranshi, ran or the buffered integer draws, and save and restore it with ranout and ranin to
 * replay a sequence. Because the state is global, tests that need a known sequence seed or set it
 * first.
 */
#include "run/random.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "recio/units.hpp"
#include "support/test_support.hpp"

namespace {

using kv::ranshi_state;

// Comparing bit patterns catches a change in the last digit that a tolerance would hide.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Sets a state whose ball sits on word b holding d, with carried word c.
void set_state(std::uint32_t b, std::uint32_t d, std::uint32_t c) {
  ranshi_state.mbuff.fill(0);
  ranshi_state.mbuff(b) = d;
  ranshi_state.mbuff(513) = b;
  ranshi_state.mbuff(514) = c;
}

// With d the word under the ball and c the carried word, a single draw returns (d >> 1) / 2^31
// plus 1e-10, stores d rotated right by 15 and XORed with c, moves the ball to ((d + 1) mod 512) +
// 1, and carries d. For d = 0x0001FFFF and c = 0xF, the rotation gives 0xFFFE0003, the XOR
// 0xFFFE000C, and the ball lands on 1.
TEST(Random, OneDrawUpdatesTableBallAndCarriedWord) {
  struct Case {
    std::uint32_t b, d, c;
    float value;
    std::uint32_t new_word, new_ball;
  };
  const Case cases[] = {
      {1, 0xFFFFFFFFu, 0, 1.0f, 0xFFFFFFFFu, 1},            // upper 31 bits all ones
      {7, 0xFFFFFF80u, 0, 1.0f, 0xFF01FFFFu, 0x182},        // d >> 1 = 2^31 - 64 rounds up
      {512, 0, 0x12345678u, 1e-10f, 0x12345678u, 2},        // smallest value
      {300, 1, 0, 1e-10f, 0x00020000u, 3},                  // 1 rotated right by 15
      {5, 0x80000000u, 0xFFFFFFFFu, 0.5f, 0xFFFEFFFFu, 2},  // exact half
      {9, 0x0001FFFFu, 0x0000000Fu, 0x0000FFFFp-31f + 1e-10f, 0xFFFE000Cu, 1},
  };
  for (const Case& k : cases) {
    set_state(k.b, k.d, k.c);
    const float v = kv::grn();
    EXPECT_EQ(bits(v), bits(k.value)) << "d = " << k.d;
    EXPECT_EQ(ranshi_state.mbuff(k.b), k.new_word) << "d = " << k.d;
    EXPECT_EQ(ranshi_state.mbuff(513), k.new_ball) << "d = " << k.d;
    EXPECT_EQ(ranshi_state.mbuff(514), k.d);
  }
}

TEST(Random, FirstDrawsAfterSeedingAreFixed) {
  // Computed once by this generator; any change to seeding or drawing shows up here, in every
  // build type.
  struct Case {
    // ball and carried are read right after seeding, before any draw. The four ranshi values
    // continue from the state that the six single draws leave, so the order of the checks matters.
    int seed;
    std::uint32_t ball, carried;
    std::uint32_t grn[6];
    std::uint32_t ranshi4[4];
  };
  const Case cases[] = {
      {1,
       105,
       3751083624u,
       {0x3e052d35, 0x3f5a4458, 0x3cc4a7d2, 0x3f71a5c8, 0x3e659a2e, 0x3f062354},
       {0x3eff12f4, 0x3f4d3d8f, 0x3bbfc599, 0x3f6f56a4}},
      {137,
       498,
       2785639409u,
       {0x3f4ac92c, 0x3f0d2b26, 0x3e83aed0, 0x3eb6e8b4, 0x3f44e120, 0x3f612bbf},
       {0x3f695907, 0x3f192448, 0x3f228a8d, 0x3eeb3eb6}},
  };
  for (const Case& k : cases) {
    kv::init_ran(k.seed);
    EXPECT_EQ(ranshi_state.mbuff(513), k.ball);
    EXPECT_EQ(ranshi_state.mbuff(514), k.carried);
    for (std::uint32_t want : k.grn) EXPECT_EQ(bits(kv::grn()), want) << "seed " << k.seed;
    float v[4];
    kv::ranshi(4, v);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bits(v[i]), k.ranshi4[i]) << "seed " << k.seed;
  }
}

// Both ends of the range are reachable: a zero word gives 1e-10, and rounding to float can give
// exactly 1. The 5000 numbers are nearly ten times the table size.
TEST(Random, ValuesStayInRangeAndBallInTable) {
  kv::init_ran(20260101);
  std::vector<float> v(5000);
  kv::ranshi(static_cast<int>(v.size()), v.data());
  for (float x : v) {
    ASSERT_GE(x, 1e-10f);
    ASSERT_LE(x, 1.0f);
  }
  EXPECT_GE(ranshi_state.mbuff(513), 1u);
  EXPECT_LE(ranshi_state.mbuff(513), 512u);
}

// Three numbers from one call and three single calls agree in the first two and then part. Code
// that regroups its draws therefore changes the sequence, even with the same seed.
TEST(Random, CallLengthMattersFromTheThirdNumber) {
  kv::init_ran(4711);
  kv::ranshi_save_area start;
  kv::ranout(start);
  float one_call[3];
  kv::ranshi(3, one_call);
  kv::ranin(start);
  float singles[3];
  for (float& x : singles) x = kv::grn();
  EXPECT_EQ(bits(one_call[0]), bits(singles[0]));
  EXPECT_EQ(bits(one_call[1]), bits(singles[1]));
  EXPECT_NE(bits(one_call[2]), bits(singles[2]));
  // ran is ranshi with its arguments swapped.
  kv::ranin(start);
  float via_ran[3];
  kv::ran(via_ran, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(via_ran[i]), bits(one_call[i]));
}

TEST(Random, EmptyCallAndSaveAreaLeaveStateExact) {
  kv::init_ran(99);
  kv::ranshi_save_area before, after;
  kv::ranout(before);
  float untouched = -3.0f;
  // A count of zero or less must write nothing and leave the state as it was.
  kv::ranshi(0, &untouched);
  kv::ranshi(-5, &untouched);
  kv::ranout(after);
  EXPECT_EQ(before, after);
  EXPECT_EQ(untouched, -3.0f);

  std::vector<float> first(700);
  kv::ranshi(200, first.data());
  for (int i = 200; i < 700; ++i) first[i] = kv::grn();
  // before equals after, so this returns to the point where first was drawn. The replay keeps the
  // same split into one call of 200 and 500 single draws, because another split would give other
  // numbers.
  kv::ranin(before);
  std::vector<float> again(700);
  kv::ranshi(200, again.data());
  for (int i = 200; i < 700; ++i) again[i] = kv::grn();
  for (int i = 0; i < 700; ++i) ASSERT_EQ(bits(first[i]), bits(again[i])) << i;
}

TEST(Random, IntegerDrawsComeFromTheirOwnBuffers) {
  kv::init_ran(5);
  kv::ranshi_save_area start;
  kv::ranout(start);
  std::int32_t words[24];
  // Three calls of eight, like the refills of the integer buffers, and not one call of 24, which
  // would give a different sequence.
  for (int block = 0; block < 3; ++block) kv::iranshi(8, words + 8 * block);
  kv::ranin(start);
  // Position 0 makes the next draw refill its buffer, so words left from earlier draws cannot be
  // handed out.
  kv::igrn_buffer.position = 0;
  kv::lgrn_buffer.position = 0;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kv::igrn(), words[i]);  // refill at the start
  std::int32_t l = 0;
  kv::lgrn(l);  // its own buffer, refilled from the next block
  EXPECT_EQ(l, words[8]);
  // igrn used up block 0 and lgrn took block 1 for itself, so igrn's refill is block 2, starting
  // at word 16, while lgrn goes on with word 9.
  EXPECT_EQ(kv::igrn(), words[16]);  // the 9th draw refills again
  kv::lgrn(l);
  EXPECT_EQ(l, words[9]);
}

TEST(Random, SeedsDifferFromTheFirstDraw) {
  kv::init_ran(1000);
  const float a = kv::grn();
  kv::init_ran(1001);
  const float b = kv::grn();
  kv::init_ran(1000);
  EXPECT_EQ(bits(kv::grn()), bits(a));
  EXPECT_NE(bits(a), bits(b));
}

TEST(Random, StateListing) {
  kv::init_ran(3);
  kvtest::temp_dir dir("ran");
  ASSERT_TRUE(kv::recio::open_unit(31, (dir / "state.txt").string()).ok());
  kv::out_ran(31);
  // The unit is closed before the file is read back, so that the listing is complete on disk.
  kv::recio::close_unit(31);
  std::istringstream in(dir.read("state.txt"));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // Four heading lines, then the 512 table words in 128 rows of four.
  ASSERT_EQ(lines.size(), 4u + 128u);
  EXPECT_EQ(lines[0], " Final state of RANSHI random generator.");
  EXPECT_EQ(lines[1], " ANGLE" + std::string(" ") +
                          std::string(11 - std::to_string(ranshi_state.mbuff(513)).size(), ' ') +
                          std::to_string(ranshi_state.mbuff(513)));
  EXPECT_EQ(lines[3], " MBUFF(512):");
  long long red = 0;
  std::istringstream(lines[2].substr(9)) >> red;
  // The listing shows the words as signed numbers, so those with the top bit set appear negative
  // and both sides are compared as signed 32-bit values.
  EXPECT_EQ(static_cast<std::int32_t>(red), static_cast<std::int32_t>(ranshi_state.mbuff(514)));
  for (int r = 0; r < 128; ++r) {
    std::istringstream words(lines[4 + r]);
    for (int k = 1; k <= 4; ++k) {
      long long w = 0;
      words >> w;
      ASSERT_EQ(w, static_cast<std::int32_t>(ranshi_state.mbuff(4 * r + k))) << r;
    }
  }
}

}  // namespace

// While a script is set, rndmd takes its values from there. The first call skips 1.0 and 0.0 and
// returns 0.25, the second skips 1.0 and returns 0.5, and the differing arguments play no part.
TEST(Rndmd, DrawsAgainOnZeroAndOneAndWidensTheDraw) {
  const double script[] = {1.0, 0.0, 0.25, 1.0, 0.5};
  kv::rndmd_script = {script, 5, 0};
  EXPECT_EQ(kv::rndmd(0), 0.25);
  EXPECT_EQ(kv::rndmd(1.5f), 0.5);
  EXPECT_EQ(kv::rndmd_script.next, 5);
  // Clearing the script returns rndmd to the generator and drops the pointer to the local array.
  kv::rndmd_script = {};
  kv::init_ran(1);
  kv::ranshi_save_area saved;
  kv::ranout(saved);
  const float first = kv::grn();
  kv::ranin(saved);
  EXPECT_EQ(kv::rndmd(), static_cast<double>(first));  // an ordinary draw is grn's, widened
}
