// Stages of one reaction that the generator entry calls: the cascade, the hadron-nucleon
// collision, the nuclear density set-up and the event printouts.
#pragma once

#include <cstdint>
#include <string_view>

#include "recio/farray.hpp"

namespace kv {

// A particle as the hadron-nucleon path carries it: x, y, z fm, px, py, pz GeV/c, a time word,
// kinetic energy GeV, mass GeV (the layout of a memorx column).
using particle_record = farray<double, 9>;
// Its codes: charge, 0, strangeness, baryon number, 0.
using code_record = farray<int32_t, 5>;

// cascan(ntrans, rcore, bext, mv, ircas, iret): the intranuclear cascade of one interaction;
// fills memorx with mv particles and the residues in interaction_scalars; iret := 1 when the
// target stayed unexcited in every attempt.
void cascan(int32_t& ntrans, const double& rcore, const double& bext, int32_t& mv, int32_t& ircas,
            int32_t& iret);
// ghelp(r0, a, r, c, d, tf0, rmax): density radius, Fermi energy and cut-off radius of a nucleus.
void ghelp(const double& r0, const double& a, double& r, const double& c, const double& d,
           double& tf0, double& rmax);

// cnorxh(kp, ip, kt, it): the projectile and the target proton of a hadron-nucleon collision.
void cnorxh(particle_record& kp, code_record& ip, particle_record& kt, code_record& it);
// orxh1(kp, ip, kt, it): cross sections and one string-model collision of the two.
void orxh1(particle_record& kp, code_record& ip, particle_record& kt, code_record& it);
// orxcnh(kspt, iret2): decays the collision products and writes them to spt.
void orxcnh(int32_t& kspt, int32_t& iret2);

// Listings of one interaction, written while genprint asks for them.
void star_header(const int32_t& numtre);
void printout_title(std::string_view format_text);
void priorx(const int32_t& mv);
// prespt_listing(kfirst, klast, px, py, pz): the ejectiles kfirst..klast-1 of memorx and the
// residue left by pre-equilibrium emission (momentum GeV/c).
void prespt_listing(const int32_t& kfirst, const int32_t& klast, const float& px, const float& py,
                    const float& pz);
void prsptu();
void prihh();
void star(const int32_t& numtre);
// pricoa(mv): the cascade memory after coalescence; stitle(): the banner of a star listing.
void pricoa(const int32_t& mv);
void stitle();

}  // namespace kv
