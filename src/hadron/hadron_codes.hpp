// Hadron identity codes: flavours, names, charge, strangeness, baryon number, low-energy index.
#pragma once

#include <cstdint>

#include "hadron/hadron_blocks.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr int32_t nqlidx = 41;    // table positions of the codes below 80
constexpr int32_t nmesmul = 2;    // meson spin multiplets of 36 positions
constexpr int n_low_energy = 54;  // hadrons of the low-energy index

// flavor: code to quark flavours, spin digit and table position.
void flavor(const int32_t& id, int32_t& ifl1, int32_t& ifl2, int32_t& ifl3, int32_t& jspin,
            int32_t& index);
// label: the 8-character name of a code into lab (at least 8 characters, not terminated).
void label(char* lab, const int32_t& id);
// charge: electric charge in units of e.
double charge(const int32_t& id);
// is: strangeness (-1 per s quark, +1 per s antiquark).
int32_t is(const int32_t& id);
// ib: baryon number (+1 for codes >= 1000, -1 for <= -1000).
int32_t ib(const int32_t& id);
// flavob: splits a hadron into a quark and the rest (antiquark or diquark).
void flavob(const int32_t& id, int32_t& iq, int32_t& idq);
// idpars: code of the hadron made of two constituents.
int32_t idpars(const int32_t& ifl1, const int32_t& ifl2, const int32_t& kforce,
               const int32_t& kspin);
// forid: low-energy index (1..54) to identity code.
void forid(const int32_t& lidx, int32_t& id);
// backid: identity code to low-energy index (0 when it has none).
void backid(const int32_t& id, int32_t& lidx);

}  // namespace kv
