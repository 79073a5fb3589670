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
// pi to seven digits (3.141592), the form the cascade's angular samplers are written with.
constexpr float pi_7digits_single = 3.141592f;
// 2 ln 10 = 4.60517 to four significant digits, as the Sternheimer-Peierls density-effect
// formula writes it.
constexpr double two_ln10_rounded = 4.606;
// Euler's constant 0.5772157 to six digits, as the Landau and Vavilov energy-loss laws use it.
constexpr double euler_gamma_rounded = 0.577216;
// sqrt(2) to the nearest double, the string model's constant word.
constexpr double sqrt2 = 1.4142135623730951;
// Degrees per radian, 180 / pi in double precision.
constexpr double rad_to_deg = 180.0 / pi;

// ---- Units -------------------------------------------------------------------------------

// MeV <-> GeV. Code that multiplies by 0.001 keeps multiplying (gev_per_mev) and code that
// divides by 1000 keeps dividing (mev_per_gev): the two differ in the last bit.
constexpr double mev_per_gev = 1000.0;
constexpr double gev_per_mev = 0.001;
constexpr float mev_per_gev_single = 1000.0f;
constexpr float gev_per_mev_single = 0.001f;
// keV -> MeV by multiplication, single precision (the Fermi break-up's mass-excess table).
constexpr float mev_per_kev_single = 0.001f;
// 1 / (hbar c) = 5.0677 GeV^-1 fm^-1, rounded to 5.06 in single precision as the cascade's
// formation times and residue angular momenta take it.
constexpr float inv_hbarc_rounded_single = 5.06f;
// mb per GeV^-2, (hbar c)^2 as the string model's constant words hold it (0.3893794 today).
constexpr double mb_per_inverse_gev2 = 0.3893853425979614;
// keV per MeV: the energy grid of the media tables is laid out in keV (per nucleon).
constexpr double kev_per_mev = 1000.0;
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
// The rounded masses in GeV in single precision, and widened to double as the cascade and the
// reaction generator compute with them (0.94f widened is 0.939999998).
constexpr double nucleon_mass_rounded_gev_widened =
    static_cast<double>(nucleon_mass_rounded_gev_single);
constexpr float pion_mass_rounded_gev_single = 0.14f;
constexpr double pion_mass_rounded_gev_widened = static_cast<double>(pion_mass_rounded_gev_single);
constexpr float kaon_mass_rounded_gev_single = 0.495f;
constexpr double kaon_mass_rounded_gev_widened = static_cast<double>(kaon_mass_rounded_gev_single);
// Squares and sums of those masses as the cascade's kinematics write them, single precision.
constexpr float nucleon_mass_rounded_gev_squared_single = 0.8836f;      // 0.94^2 GeV^2
constexpr float two_nucleon_mass_rounded_gev_single = 1.88f;            // 2 x 0.94 GeV
constexpr float two_nucleon_mass_rounded_gev_squared_single = 3.5344f;  // 1.88^2 GeV^2
constexpr float pion_mass_rounded_gev_squared_single = 0.0196f;         // 0.14^2 GeV^2
// Constants of the hadron collisions, as the string model holds them: the fine-structure
// constant, the Fermi constant (GeV^-2, single precision), twice the electron mass of the
// Dalitz pairs (GeV), and the rounded masses (GeV, single precision) of the pair kinematics and
// the reaction thresholds.
constexpr double fine_structure_qgsm = 0.007297352887690067;
constexpr float fermi_constant_gev2_single = 1.1657e-5f;
constexpr double two_electron_mass_gev = 0.0010220060357823968;
constexpr float two_nucleon_mass_939_gev_single = 1.878f;  // 2 x 0.939
constexpr float pion_mass_139_gev_single = 0.139f;
constexpr float kaon_mass_497_gev_single = 0.497f;
constexpr float lambda_mass_gev_single = 1.1156f;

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
// Masses of the de-excitation in single precision: 939 MeV divides a rounded 940 A MeV mass to
// give its whole A; 0.939 GeV is the nucleon of a nucleus beyond the Fermi break-up's mass
// table, whose mass excesses go with 0.931437 GeV per u (an older value than amu_mev).
constexpr float nucleon_mass_939_single = 939.0f;
constexpr float nucleon_mass_939_gev_single = 0.939f;
constexpr float amu_gev_breakup_single = 0.931437f;
// The same in GeV fm (0.00144), single precision, as the cascade's Coulomb barriers take it.
constexpr float coulomb_gev_fm_single = 0.00144f;
// Step loop and low-energy neutrons, single precision: the rounded kaon mass (MeV), the K0-short
// decay length c tau (cm) and the speed of light to one digit (cm per microsecond).
constexpr float kaon_mass_rounded_single = 495.0f;
constexpr float k0s_ctau_cm = 2.6769f;
constexpr float light_speed_cm_per_us_single = 30000.0f;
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
// Vavilov's xi = 0.1536 rho (Z/A) z^2 s / beta^2 MeV: half of K (0.1535375 MeV cm2/mol) to the
// four digits the straggling widths are given with.
constexpr double vavilov_xi_factor = 0.1536;

}  // namespace kv
