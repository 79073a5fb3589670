// placeholder until the cascade, the hadron-nucleon path and the event printouts are built
#include "hadron/qgsm_settings.hpp"
#include "reaction/reaction_stages.hpp"

namespace kv {

// placeholder until the hadron-nucleon path is built: the collision is abandoned.
void cnorxh(particle_record&, code_record&, particle_record&, code_record&) {}
void orxh1(particle_record&, code_record&, particle_record&, code_record&) {}
void orxcnh(int32_t& kspt, int32_t& iret2) {
  kspt = 1;
  iret2 = 1;
  qgsm_event_flags.event_abort = 1;
}

// placeholder until the event printouts are built
void star_header(const int32_t&) {}
void printout_title(std::string_view) {}
void priorx(const int32_t&) {}
void prsptu() {}
void prihh() {}
void star(const int32_t&) {}

}  // namespace kv
