// Filing of an event's products into the particle tree and the per-kind stores.
#pragma once

#include <cstdint>

namespace kv {

// Products filed by the last event, per destination.
struct event_counts_block {
  int32_t kprinu;  // 1 when the event files nuclei (elastic scattering or reaction)
  int32_t ksecnu;  // residual nuclei
  int32_t kcasc;   // products filed into the tree
  int32_t kneutr;
  int32_t kgamma;
  int32_t kemin;
  int32_t kepls;
  int32_t knuel;
  int32_t kanue;
  int32_t knumu;
  int32_t kanum;
};
inline event_counts_block event_counts;

// Files the products of the event at tree row LINE2 + 1; failed = 1 when the history must be
// restarted.
void send(int32_t& failed);
// Writes spt row i as a product into tree row `row` (code 1) or row `row` of store code 2..9.
void sendpr(const int32_t& i, const int32_t& row, const int32_t& code);
// Writes snu column j as a nucleus row into tree row `row`.
void sendnu(const int32_t& j, const int32_t& row);
// Turns energetic residual nuclei among tree rows first..last into waiting heavy ions;
// inserted = 1 when a placeholder nucleus row was added.
void nucpar(const int32_t& first, const int32_t& last, const int32_t& first_product,
            const int32_t& last_product, int32_t& inserted);

// Masses (MeV) of a residual nucleus of mass number a and charge z at filing: `kinematic`, with
// which its momentum gives its kinetic energy, and `rest`, the mass the transport gives the ion
// it becomes (a neutral residue leaves as a free neutrons).
struct residue_masses {
  double kinematic, rest;
};
residue_masses residue_masses_of(float a, float z);
// Kinetic energy per nucleon (MeV) the filing gives a residue of mass number a, charge z and
// momentum (px, py, pz) MeV/c.
float residue_energy_per_nucleon(float a, float z, float px, float py, float pz);

}  // namespace kv
