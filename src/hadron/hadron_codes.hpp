// Hadron identity codes: flavours, names, charge, strangeness, baryon number, low-energy index.
#pragma once

#include <cstdint>

#include "hadron/hadron_blocks.hpp"
#include "recio/farray.hpp"

namespace kv {

constexpr int32_t nqlidx = 41;    // table positions of the codes below 80
constexpr int32_t nmesmul = 2;    // meson spin multiplets of 36 positions
constexpr int n_low_energy = 54;  // hadrons of the low-energy index

// Identity codes that the collisions and decays test by name: the hadron tables' own
// numbering (quark flavours and spin digit), not the transport's particle kinds.
namespace hcode {
constexpr int32_t gamma = 10, electron = 12, pi0 = 110, rho0 = 111, eta = 220, omega = 221,
                  k0 = 230, eta_prime = 330, phi = 331, proton = 1120, neutron = 1220;
}  // namespace hcode
// The neutral mesons that are mixtures of u ubar, d dbar (and s sbar): their quark content is
// drawn when they are split.
inline bool is_mixed_flavour_meson(int32_t id) {
  return id == hcode::pi0 || id == hcode::rho0 || id == hcode::omega || id == hcode::eta ||
         id == hcode::eta_prime;
}
inline bool is_nucleon_code(int32_t k) { return k == hcode::proton || k == hcode::neutron; }

// Low-energy indices: 1..18 the mesons, 19..36 the antibaryons, then the baryons (37 proton,
// 38 neutron, 45..48 the four Deltas).
constexpr int32_t le_last_antibaryon = 36, le_proton = 37, le_neutron = 38, le_first_delta = 45,
                  le_last_delta = 48;
inline bool is_le_baryon(int32_t l) { return l > le_last_antibaryon; }
inline bool is_le_nucleon(int32_t l) { return l == le_proton || l == le_neutron; }
inline bool is_le_delta(int32_t l) { return l >= le_first_delta && l <= le_last_delta; }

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
