// The 65 particle kinds of the reaction generator: names, identity codes and the lookups between
// table index, identity code, name and the quantum numbers of a cascade particle.
#pragma once

#include <array>
#include <cstdint>

namespace kv {

constexpr int32_t hadron_kinds = 65;
using hadron_name = std::array<char, 8>;  // upper case, left-justified, blank-padded

// Table rows by index: 1..18 mesons, 19..36 antibaryons, 37..54 baryons (each group of 18 in
// the same order), 55..56 K short and long, 57 photon, 58..65 leptons.
extern const std::array<hadron_name, hadron_kinds> namep;
extern const std::array<int32_t, hadron_kinds> identp;

// panuid_by_code: index of the identity code (0 when not in the table) and, when found, its name.
void panuid_by_code(const int32_t& code, int32_t& index, hadron_name& name);
// panuid_by_name: index of the 8-character name (0 when not found) and, when found, its code.
void panuid_by_name(int32_t& code, int32_t& index, const hadron_name& name);
// panuid_by_index: code and name of table row index; an index outside 1..65 gives code 0 and a
// blank name.
void panuid_by_index(int32_t& code, const int32_t& index, hadron_name& name);
// panun: table index of a cascade particle given its pme words 1..9 and ime words 1..5
// (charge, photon or lepton code, strangeness, baryon number, decay-time code); 0 when none.
void panun(const double* pme_entry, const int32_t* ime_entry, int32_t& index);

}  // namespace kv
