// Mathematical and physical constants of the program, each with the source of its value.
//
// A constant that some formula uses in single precision or in a rounded form is named as
// such; it is not replaced by the more precise value, because the tables and the random
// sequences of a run are built with exactly these numbers.
#pragma once

#include <cstdint>

namespace kv {

// ---- Mathematics ---------------------------------------------------------------------------

constexpr double pi = 3.141592653589793;             // nearest double to pi
constexpr double twopi = 6.283185307179586;          // nearest double to 2 pi
constexpr double inv_pi = 0.3183098861837907;        // nearest double to 1 / pi
constexpr double deg_to_rad = 0.017453292519943295;  // nearest double to pi / 180
constexpr float pi_single = 3.1415927f;              // nearest float to pi
constexpr float half_pi_single = 1.5707964f;         // nearest float to pi / 2
constexpr float twopi_single = 6.2831855f;           // nearest float to 2 pi
// Other single-precision forms of 2 pi that formulas are written with; each gives its own
// sequence of angles, so each keeps its own name.
constexpr float twopi_7digits_single = 6.283185f;  // 2 pi to seven digits (one float below)
constexpr float twopi_low_single = 6.2831845f;     // two floats below the nearest
constexpr float twopi_6digits_single = 6.28318f;   // 2 pi to six digits
// 2 ln 10 = 4.60517 to four significant digits, as the Sternheimer-Peierls density-effect
// formula writes it.
constexpr double two_ln10_rounded = 4.606;
// Euler's constant 0.5772157 to six digits, as the Landau and Vavilov energy-loss laws use it.
constexpr double euler_gamma_rounded = 0.577216;
// Degrees per radian, 180 / pi in double precision.
constexpr double rad_to_deg = 180.0 / pi;

// ---- Units -------------------------------------------------------------------------------

// MeV <-> GeV. Code that multiplies by 0.001 keeps multiplying (gev_per_mev) and code that
// divides by 1000 keeps dividing (mev_per_gev): the two differ in the last bit.
constexpr double mev_per_gev = 1000.0;
constexpr double gev_per_mev = 0.001;
constexpr float mev_per_gev_single = 1000.0f;
constexpr float gev_per_mev_single = 0.001f;
// Gy per MeV/g: the elementary charge 1.602176634e-19 C (exact in the SI of 2019) times 1e6 V
// per MeV, per 1e-3 kg.
constexpr double gy_per_mev_per_g = 1.602176634e-10;
// Millimetres per centimetre, for the CT header's voxel sizes.
constexpr double mm_per_cm = 10.0;

// ---- Masses and amounts --------------------------------------------------------------------

constexpr double amu_mev = 931.49410242;  // MeV per u (CODATA 2018)
// Avogadro's number times 1e-27 (6.022169e23 / mol, the 1969 adjustment of Taylor, Parker and
// Langenberg), single precision: the media tables count atoms per cm3 in units of 10^27.
constexpr float avogadro_e27 = 6.022169e-4f;

constexpr double electron_mass_u = 5.485799090648e-4;  // u (CODATA 2018)
// Electron rest energy of the straggling and scattering formulas, MeV: an older value than
// CODATA 2018's 0.51099895, which these widths are given with.
constexpr double electron_mass_straggling = 0.511006;
// Twice the electron rest energy in eV, to the four digits of the Bethe formula's maximum
// energy transfer.
constexpr double two_electron_rest_energy_ev = 1.022e6;

// Rounded rest masses, MeV. The stopping power, the straggling of ions and the nuclear
// kinematics take a nucleus of mass number A as 940 A MeV and light particles at these round
// values, on purpose instead of the particle database's masses (kv_particle_mass_mev): the
// formulas are given with them, and the energy-loss tables of an ion then depend on A alone.
constexpr double nucleon_mass_rounded = 940.0;
constexpr float nucleon_mass_rounded_single = 940.0f;
constexpr double nucleon_mass_rounded_gev = 0.94;
// 0.94 GeV in single precision (0.939999998 widened to double where the cascade uses it).
constexpr float nucleon_mass_rounded_gev_single = 0.94f;
constexpr double pion_mass_rounded = 140.0;
constexpr double kaon_mass_rounded = 495.0;
constexpr double muon_mass_rounded = 105.0;
constexpr double deuteron_mass_rounded = 1880.0;  // 2 x 940
constexpr double triton_mass_rounded = 2820.0;    // 3 x 940, also helium-3
constexpr double alpha_mass_rounded = 3760.0;     // 4 x 940
// Electron rest energy of the decay kinematics, MeV, to three digits in single precision; the
// decays take the pions, kaons and muons at the rounded masses above as well.
constexpr float decay_electron_mass = 0.511f;

// Rest masses of the straggling and multiple-scattering step (rmass), MeV: particle-data
// values to three decimals. They differ from the particle database in the last digits; the
// straggling is defined with them.
constexpr double rmass_neutron = 939.566;
constexpr double rmass_proton = 938.272;
constexpr double rmass_charged_pion = 139.57;
constexpr double rmass_neutral_pion = 134.977;
constexpr double rmass_charged_kaon = 493.667;
constexpr double rmass_neutral_kaon = 497.614;
constexpr double rmass_muon = 105.658;

// Mass per nucleon of the nucleus-nucleus cross-section parametrisation, MeV, single
// precision: the fit's parameters belong to this value, not to amu_mev.
constexpr float sigion_nucleon_mass = 930.63f;
// e^2 / (4 pi epsilon0) = 1.439965 MeV fm, to the three digits of the Coulomb barrier of that
// parametrisation (single precision).
constexpr float coulomb_mev_fm_single = 1.44f;
// Masses the scoring's models are given with: the proton rest energy of the microdosimetry
// model, MeV, and the charged and neutral pion masses in u as the fixed-column ENERGY axis
// takes them (single precision) to turn a pion's energy per u into its own; the neutral one
// is 0.1448 there, a unit of the last digit below 134.977 / 931.494 = 0.14490.
constexpr double proton_mass_microdosimetry = 938.257;
constexpr float charged_pion_mass_per_u_single = 0.1498f;
constexpr float neutral_pion_mass_per_u_single = 0.1448f;

// ---- Stopping power ------------------------------------------------------------------------

// K = 4 pi N_A r_e^2 m_e c^2 = 0.307075 MeV cm2/mol, to the three digits of the Bethe formula.
constexpr double bethe_k = 0.307;
// Plasma energy of a medium, eV, is this times sqrt(rho Z / A) (28.816 to three digits).
constexpr double plasma_energy_ev = 28.8;

}  // namespace kv
