// Lookups of the ICRU material tables: composition, density and state of a material id.
#include "media/element_data.hpp"

#include <string_view>

#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "recio/formatted_write.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// An ICRU id or element number that the tables do not hold ends the run (status 78) through
// the message system, which marks the text as an error on standard error and in the log.
[[noreturn]] void icru_fail(const char* text) { kv_err(text, ex::config); }

void check_id(int32_t id) {
  if (id < 1 || (id > num_icru_materials && id != icru_graphite_id)) icru_fail("invalid ICRU_ID.");
}

}  // namespace

int32_t icru_nelem(const int32_t& id) {
  check_id(id);
  if (id <= 98 || id == icru_graphite_id) return 1;
  return icru_tables.icru_nel(id - 98);
}

float icru_elfrac(const int32_t& n, const int32_t& id) {
  check_id(id);
  if (id <= 98 || id == icru_graphite_id) {
    if (n <= 1) return 1.0f;
    icru_fail("ICRU<99 906 only one element.");
  }
  return icru_tables.icru_frac(icru_tables.icru_offset(id - 98) + n - 1);
}

int32_t icru_elz(const int32_t& n, const int32_t& id) {
  check_id(id);
  if (id == icru_graphite_id) {
    if (n < 2) return 6;
    icru_fail("ICRU_ID 906 has only one element.");
  }
  if (id <= 98) {
    if (n < 2) return id;
    icru_fail("ICRU<99 906 only one element.");
  }
  return icru_tables.icru_nucl(icru_tables.icru_offset(id - 98) + n - 1);
}

float icru_rho(const int32_t& id) {
  check_id(id);
  if (id == icru_graphite_id) return icru_tables.graphite_rho;
  return icru_tables.icru_rrrho(id);
}

int32_t icru_state(const int32_t& id) {
  check_id(id);
  if (id <= 98 || id == icru_graphite_id) return 0;
  for (long j = 1; j <= num_icru_gases; ++j)
    if (icru_tables.gas_list(j) == id) return 1;
  return 2;
}

float icru_ival(const int32_t& id) {
  constexpr const char* text = "ICRU_IVAL not implemented.";
  if (id < 0) kv_err(text, ex::software);
  kv_warn(text);
  return -1.0f;
}

void bdprin() {
  kv_log("DEFAULT ATOMIC NUMBERS, SYMBOLS, WEIGHTS, DENSITIES");
  kv_log("AND MEAN EXCITATION ENERGIES FOR ELEMENTS IN KRV7T.");
  kv_log(recio::format("(' NUCLID',4X,'Z   SYMBOL  ATWEIGHT   DENSITY','   I(eV)  RL(g/cm^2)')"));
  const auto& t = element_table;
  for (int32_t id = 1; id <= num_nuclides; ++id)
    kv_log(recio::format("(I7,F6.0,4X,A2,2X,F10.5,F10.4,F8.1,F10.4)", id, t.znuc(id),
                         std::string_view(t.symb(id).data(), 2), t.atwei(id), t.elrho(id),
                         t.elival(id), elradl(id)));
}

}  // namespace kv
