// Isotope masses of the particle database, for code that needs no other part of it.
#pragma once

namespace kv {

double kv_isotope_mass_u(unsigned z, unsigned a);    // A when not found
double kv_isotope_mass_mev(unsigned z, unsigned a);  // A x amu_mev when not found or negative
// The bare nucleus's mass (MeV), the transport's mass of the ion: the atom's less Z electrons.
double kv_nucleus_mass_mev(unsigned z, unsigned a);

}  // namespace kv
