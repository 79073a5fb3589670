#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hadron/qgsm_settings.hpp"
#include "reaction/generator_entry.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "support/test_support.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"

namespace {

// The listings of one seeded 1 GeV p + 12C reaction. The golden file was written by this
// program and checked by hand against the quoted formats (column widths, exponents, names, the
// sums of the star); it is a regression guard of the layout. Set KV_WRITE_GOLDEN=1 to rewrite it
// after a deliberate change of the cascade's random sequence.
TEST(EventPrintouts, SeededProtonOnCarbonMatchesTheGoldenListing) {
  kv::inlevr();
  kv::initis();
  kv::initam();
  kv::generator_stages = kv::generator_stages_block{};
  auto& t = kv::secondary_particle_table;
  t.nspt1 = 6;
  t.nspt2 = 400;
  t.nsnu1 = 10;
  t.nsnu2 = 51;
  t.in_dir(1) = 1.0f;
  t.in_dir(2) = 0.70710677f;
  t.in_dir(3) = 0.70710677f;
  t.in_jpart = 2;
  t.in_t = 1000.0f;
  t.in_nuclid = 6;
  kv::interaction_scalars.inverse_flag = 0;
  kv::qgsm_event_flags.event_abort = 0;
  kv::history_counters.numtre = 3;
  kv::init_ran(12345);

  kvtest::temp_dir dir;
  const std::string log = (dir / "t.log").string();
  kv::kv_setup_logger(log.c_str(), 1);
  kv::debug_switches.genprint = 2;
  int32_t iret = -1;
  kv::genorx(iret);
  kv::debug_switches.genprint = 0;
  kv::kv_close_logger();
  ASSERT_EQ(iret, 0);
  const std::string got = dir.read("t.log");
  const auto golden = kvtest::test_data("reaction/star_p_c12.txt");
  if (std::getenv("KV_WRITE_GOLDEN")) kvtest::write_file(golden, got);
  EXPECT_EQ(got, kvtest::read_file(golden));
}

}  // namespace
