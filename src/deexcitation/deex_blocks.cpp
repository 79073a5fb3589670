// State that the de-excitation producers share with their driver.
#include "deexcitation/deex_blocks.hpp"

#include <string>

#include "deexcitation/deex_messages.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/level_parameters.hpp"

namespace kv {

// Refreshes the shared de-excitation settings from the parameter table and records producers that
// gave up. Both functions work through global blocks, so a later change in parlev reaches
// deex_settings only with the next copy.
void copy_deex_settings() {
  const auto& p = level_parameters.parlev;
  deex_settings.ican = fort::int_(p(23));
  deex_settings.ima = fort::int_(p(24));
  deex_settings.epsil0 = p(25);
  deex_settings.fkacol = p(26);
  deex_settings.rncl = p(27);
  deex_settings.ams = p(28);
  deex_settings.amfs = p(29);
}

void deex_give_up(const char* routine, float a, float z, int32_t count) {
  // Control returns to the caller after logging; the flag is raised here, not cleared.
  deex_failure.failed = 1;
  const std::string line =
      recio::format("(' DEEX DIAGNOSTIC: ',A,' GAVE UP AFTER',I7,' TRIES, A=',F6.1,' Z=',F5.1)",
                    routine, count, a, z);
  deex_log(line);
}

}  // namespace kv
