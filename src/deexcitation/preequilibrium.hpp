// Pre-equilibrium emission of an excited residue by the exciton model, and its Gauss-Legendre rule.
#pragma once

#include <array>
#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long preco_ejectiles = 6;  // n, p, d, t, He-3, alpha

// Working state of one pre-equilibrium call (MeV, fm), rewritten before every use.
struct preco_state_block {
  float r0;                               // fm, nuclear radius parameter
  farray<float, preco_ejectiles> afj;     // A of the residue after ejectile j
  float exnum;                            // exciton number p + h
  farray<float, 4> isodir;                // last direction: cos theta, sin phi, cos phi, sin theta
  farray<float, preco_ejectiles> bj;      // MeV, binding energy of ejectile j
  farray<float, preco_ejectiles> tmaxj;   // MeV, largest kinetic energy of ejectile j
  farray<float, preco_ejectiles> vj;      // MeV, Coulomb barrier of ejectile j
  farray<float, preco_ejectiles> gb;      // formation factor of ejectile j
  float g0;                               // 1/MeV, single-particle level density per nucleon
  farray<float, preco_ejectiles> zfj;     // Z of the residue after ejectile j
  farray<float, preco_ejectiles> qj;      // combinatorial factor of ejectile j
  farray<float, preco_ejectiles> sigfac;  // inverse cross-section factor of ejectile j
  float betan;                            // MeV, neutron term of the inverse cross section
  farray<float, preco_ejectiles> vk;      // barrier factors of the residue's charge
  farray<float, preco_ejectiles> ck;      // cross-section factors of the residue's charge
  float u;                                // MeV, excitation of the current residue
  float a;                                // mass number of the current residue
  float z;                                // charge of the current residue
  float alev;                             // 1/MeV, level-density parameter per nucleon
};
inline preco_state_block preco_state;

// Nodes and weights of the 8-point Gauss-Legendre rule on [-1, 1]: the roots of P8 found by
// Newton's method and w = 2 / ((1 - x^2) P8'(x)^2), computed at compile time.
struct gauss_legendre8 {
  std::array<double, 8> x;
  std::array<double, 8> w;
};
gauss_legendre8 gauss_legendre8_rule();

// predel: mass excess (MeV) of the pre-equilibrium mass formula.
float predel(const float& a, const float& z);
// vhelp: barrier and cross-section factors of the current residue's charge.
void vhelp();
// subev: quadratic interpolation of table on the 5-point grid.
float subev(const float& x, const float* grid, const float* table, const int32_t& n);
// precol: Coulomb barrier (MeV) of ejectile j from the current residue.
float precol(const int32_t& j);
// gbeta: formation factors of the complex ejectiles.
void gbeta(const float& a);
// trans: transition rates n -> n+2, n-2 and n of the exciton state (p, h).
void trans(const float& p, const float& h, const float& g0, float& lplus, float& lminus,
           float& lzero);
// gu8: the integral of f over [a, b] by the 8-point Gauss-Legendre rule.
void gu8(const float& a, const float& b, float (*f)(const float&), float& result);
// gamagu: emission rate of ejectile j by the 8-point rule.
float gamagu(const int32_t& j);
// tkinm: kinetic energy (MeV) of ejectile j for the exciton state (p, h).
float tkinm(const int32_t& j, const float& p, const float& h);

}  // namespace kv
