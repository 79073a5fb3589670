// Listings of one interaction ("stars"): the cascade memory, the pre-equilibrium and
// de-excitation products, the string model's product list and the final products. They are
// written on unit 36, which the program sends to the log like the string model's own lines.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/reaction_blocks.hpp"
#include "hadron/print_unit.hpp"
#include "hadron/product_list.hpp"
#include "media/media_tables.hpp"
#include "reaction/reaction_stages.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"
#include "run/interaction_scalars.hpp"
#include "run/particle_kinds.hpp"
#include "run/secondary_particle_table.hpp"

namespace kv {

namespace {

// Turns the state left by each stage of one interaction into fixed-column text and sends it line
// by line to a single print unit. Each listing reads shared global tables and changes none of
// them, so it has to be called while the stage's results still stand there. Energies and momenta
// held in GeV are scaled to MeV on the way out, and directions held as angles become Cartesian
// momenta first. The cascade memory has one line printer, used both before and after coalescence,
// and nuclei go through a common line that works out their kinetic energy from momentum and mass
// number.
constexpr int printout_unit = 36;

// The integer columns take ime(1), ime(3), ime(4) and the idpme code, in the order of the header's
// E S B IDP; ejectile_line is the same layout without the code.
constexpr std::string_view entry_line = "(I3,1X,3E11.4,E13.4,F11.1,3X,3I2,I6)";
constexpr std::string_view ejectile_line = "(I3,1X,3E11.4,E13.4,F11.1,3X,3I2)";
constexpr std::string_view rule_line = "(1X,49('-'))";

// A name as the listings hold it: a text of fixed length w, blank-padded.
std::string padded(std::string_view name, std::size_t w) {
  // A longer name is cut to w characters and a shorter one filled up, so "NU E" with w = 7 gets
  // three blanks and the column keeps its width.
  std::string s(name.substr(0, w));
  s.resize(w, ' ');
  return s;
}

template <class... Args>
void print(std::string_view format_text, const Args&... args) {
  // The arguments must follow the format's edit descriptors in number, order and kind: integers
  // for I, reals for E and F, text for A.
  unit_print(printout_unit, recio::format(format_text, args...));
}

// Kinetic energy of a nucleus of mass number a with momentum p (MeV/c), MeV.
double recoil(double px, double py, double pz, double a) {
  // The mass is a whole number of rounded nucleon masses, with no binding or excitation energy in
  // it; zero momentum gives exactly 0.
  const double m = nucleon_mass_rounded * a;
  return std::sqrt(px * px + py * py + pz * pz + m * m) - m;
}

// The format must take seven reals: three momentum components, kinetic energy, a, z and u. Only
// the kinetic energy is computed here, so momenta must come in MeV/c and u is printed in whatever
// unit it is passed.
void nucleus_line(std::string_view format_text, double px, double py, double pz, double a, double z,
                  double u) {
  print(format_text, px, py, pz, recoil(px, py, pz, a), a, z, u);
}

void memorx_lines(const int32_t& mv) {
  const auto& pme = memorx.pme;
  const auto& ime = memorx.ime;
  for (int32_t i = 1; i <= mv; ++i)
    print(entry_line, i, mev_per_gev * pme(4, i), mev_per_gev * pme(5, i), mev_per_gev * pme(6, i),
          mev_per_gev * pme(8, i), mev_per_gev * pme(9, i), ime(1, i), ime(3, i), ime(4, i),
          idpme_block.idpme(i));
}

// Per JPART 1..24: rest mass (MeV) of the star listing, name, charge, baryon number, strangeness.
struct star_kind {
  // Turns kinetic energy into momentum in star, so the momenta listed there rest on these rounded
  // values. A row's position is its JPART less one, and the rows must keep that order.
  double mass;
  const char* name;
  int32_t q, b, s;
};
// The leptons take their masses from the transport's particle table (0.511, 105, 0 MeV).
constexpr star_kind star_kinds[24] = {
    {940, "NEUTRON", 0, 1, 0},    {940, "PROTON", 1, 1, 0},    {140, "PI-", -1, 0, 0},
    {140, "PI+", 1, 0, 0},        {140, "PI0", 0, 0, 0},       {940, "ANTI N", 0, -1, 0},
    {940, "ANTI P", -1, -1, 0},   {495, "K-", -1, 0, -1},      {495, "K+", 1, 0, 1},
    {495, "K0", 0, 0, 1},         {495, "ANTI K0", 0, 0, -1},  {0, "GAMMA", 0, 0, 0},
    {0.511, "ELECTRN", -1, 0, 0}, {0.511, "POSITRN", 1, 0, 0}, {105, "MU-", -1, 0, 0},
    {105, "MU+", 1, 0, 0},        {0, "NU E", 0, 0, 0},        {0, "ANTINUE", 0, 0, 0},
    {0, "NU MU", 0, 0, 0},        {0, "ANTINUM", 0, 0, 0},     {1880, "DEUTRON", 1, 2, 0},
    {2820, "TRITIUM", 1, 3, 0},   {2820, "HELIUM3", 2, 3, 0},  {3760, "ALPHA", 2, 4, 0}};

// Cartesian momentum from (cos theta, sin phi, cos phi) and the modulus p.
void momentum(double ct, double sf, double cf, double p, double& px, double& py, double& pz) {
  // Single-precision cosines can come out slightly above 1; fabs then gives a tiny sine instead of
  // the NaN a negative root would give.
  const double st = std::sqrt(std::fabs(1.0 - ct * ct));
  px = p * st * cf;
  py = p * st * sf;
  pz = p * ct;
}

}  // namespace

void star_header(const int32_t& numtre) {
  print("(/20X,'************** STAR No.',I4,' **************')", numtre);
}

// The text is itself a format, so a title needs its own parentheses and quotes, as in "(' MEMORX
// after PRECO')".
void printout_title(std::string_view format_text) { print(format_text); }

void priorx(const int32_t& mv) {
  print(
      "(/' MEMORX after CASCAN'/                                   4X,'  Px(MeV/c)  Py(MeV/c)  "
      "Pz(MeV/c)    Ekin(MeV)  MASS(MeV)',   3X,' E S B   IDP')");
  memorx_lines(mv);
  const auto& pme = memorx.pme;
  // Three momentum components and the kinetic energy in MeV; rest masses stay out, and so do the
  // residues listed below the sum.
  double sum[4] = {0, 0, 0, 0};
  for (int32_t i = 1; i <= mv; ++i) {
    for (int a = 0; a < 3; ++a) sum[a] += mev_per_gev * pme(4 + a, i);
    sum[3] += mev_per_gev * pme(8, i);
  }
  print(rule_line);
  print("('Sum:',3E11.4,E13.4)", sum[0], sum[1], sum[2], sum[3]);
  print("('     Excited residues:',33X,'A*   Z*    U*(MeV)')");
  const auto& is = interaction_scalars;
  const std::string_view names[2] = {"('TRG ',3E11.4,E13.4,2X,2F5.1,E11.4)",
                                     "('PRJ ',3E11.4,E13.4,2X,2F5.1,E11.4)"};
  // Target before projectile: k = 2 picks names[0] (TRG) and k = 1 picks names[1] (PRJ).
  for (int k : {2, 1})
    nucleus_line(names[2 - k], 1000.0 * is.pcas(1, k), 1000.0 * is.pcas(2, k),
                 1000.0 * is.pcas(3, k), is.acas(k), is.zcas(k), 1000.0 * is.ucas(k));
}

// The range excludes klast: kfirst = 5 and klast = 8 list entries 5, 6 and 7. An empty range
// prints the title alone, without a residue line.
void prespt_listing(const int32_t& kfirst, const int32_t& klast, const float& px, const float& py,
                    const float& pz) {
  print("(' MEMORX after PRECO')");
  const auto& pme = memorx.pme;
  const auto& ime = memorx.ime;
  for (int32_t i = kfirst; i < klast; ++i)
    print(ejectile_line, i, mev_per_gev * pme(4, i), mev_per_gev * pme(5, i),
          mev_per_gev * pme(6, i), mev_per_gev * pme(8, i), mev_per_gev * pme(9, i), ime(1, i),
          ime(3, i), ime(4, i));
  if (klast <= kfirst) return;
  print(rule_line);
  // Holds excitation energy, mass number and charge in that order, hence the reordered arguments;
  // the excitation energy is printed unscaled, unlike the momenta.
  const auto& r = interaction_scalars.res_uaz;
  nucleus_line("('RES ',3E11.4,E13.4,2X,2F5.1,E11.4)", 1000.0 * px, 1000.0 * py, 1000.0 * pz, r(2),
               r(3), r(1));
}

void prsptu() {
  const auto& s = sptu_list.sptu;
  // The first entry without a positive mass ends the list, so an empty list prints not even its
  // title.
  if (s(9, 1) <= 0.0f) return;
  print("(' SPTU after DEEX')");
  // The index test must come first, as a completely filled table has no terminating entry.
  for (int32_t i = 1; i <= sptu_entries && s(9, i) > 0.0f; ++i) {
    const double m = 1000.0 * s(9, i), t = 1000.0 * s(7, i);
    // The mass number is recovered from the mass: 3.98 nucleon masses round to 4.
    const int32_t a = static_cast<int32_t>(std::lround(m / nucleon_mass_rounded));
    const int32_t z = static_cast<int32_t>(std::lround(s(8, i)));
    double px = 0, py = 0, pz = 0;
    // The modulus follows from p² = t(t + 2m): t = 10 and m = 940 give about 137.5 MeV/c.
    momentum(s(4, i), s(5, i), s(6, i), std::sqrt(t * (t + 2.0 * m)), px, py, pz);
    // Neutron, proton, deuteron, triton, He-3 and alpha print as particles with their stored
    // energy and mass. Any other pair, such as a = 2 with z = 2, prints as a nucleus, whose
    // kinetic energy is recomputed from the momentum with a rounded mass and may differ slightly
    // from t.
    const bool light = (a == 1 && (z == 0 || z == 1)) || (a == 2 && z == 1) ||
                       (a == 3 && (z == 1 || z == 2)) || (a == 4 && z == 2);
    if (light) {
      const int32_t no_strangeness = 0;
      print(ejectile_line, i, px, py, pz, t, m, z, no_strangeness, a);
    } else {
      nucleus_line("('RES ',3E11.4,E13.4,2X,2F5.1,E11.4)", px, py, pz, static_cast<double>(a),
                   static_cast<double>(z), static_cast<double>(s(10, i)));
    }
  }
}

void prihh() {
  print(
      "(' PPTCL after ORXH1'/                                      4X,'  Px(MeV/c)  Py(MeV/c)  "
      "Pz(MeV/c)    Ekin(MeV)  MASS(MeV)',   ' IORG IDNT IDCY')");
  const auto& pl = pptcl_block;
  // Slot 4 is the total energy and slot 5 the mass, so their difference is the kinetic energy.
  for (int32_t i = 1; i <= pl.nptcl; ++i)
    print("(I3,1X,3E11.4,E13.4,E11.4,3I5)", i, 1000.0 * pl.pptcl(1, i), 1000.0 * pl.pptcl(2, i),
          1000.0 * pl.pptcl(3, i), 1000.0 * (pl.pptcl(4, i) - pl.pptcl(5, i)),
          1000.0 * pl.pptcl(5, i), pl.iorig(i), pl.ident(i), pl.idcay(i));
}

void star(const int32_t& numtre) {
  print("(/ 20X,'COMPLETED STAR No.',I3)", numtre);
  print("(4X,'  Px(MeV/c)  Py(MeV/c)  Pz(MeV/c)    Ekin(MeV)',                 ' PARTICLE')");
  const auto& t = secondary_particle_table;
  const auto& spt = t.spt;
  double sum[4] = {0, 0, 0, 0}, mmeson = 0;
  int32_t q = 0, b = 0, s = 0;
  for (int32_t j = 1; j <= t.nspt2; ++j) {
    const int32_t jpart = static_cast<int32_t>(spt(5, j));
    // An empty kind ends the listing even when nspt2 is larger.
    if (jpart == kind_none) break;
    const double tk = spt(4, j);
    // Momentum equals energy for a photon. A code outside the table keeps this value too: it
    // prints with a blank name and enters the momentum and energy sums, but not Q, B or S.
    double p = tk;
    const char* name = "";
    if (jpart >= kind_neutron && jpart <= kind_alpha) {
      const star_kind& k = star_kinds[jpart - 1];
      // A proton of 100 MeV gives sqrt(100 * 1980), about 445 MeV/c.
      if (jpart != kind_photon) p = std::sqrt(tk * (tk + 2.0 * k.mass));
      name = k.name;
      q += k.q;
      b += k.b;
      s += k.s;
      if ((jpart >= kind_pi_minus && jpart <= kind_pi_zero) ||
          (jpart >= kind_k_minus && jpart <= kind_k_zero))
        mmeson += k.mass;
    }
    double px = 0, py = 0, pz = 0;
    momentum(spt(1, j), spt(2, j), spt(3, j), p, px, py, pz);
    print("(I3,1X,3E11.4,E13.4,2X,A7)", j, px, py, pz, tk, padded(name, 7));
    sum[0] += px;
    sum[1] += py;
    sum[2] += pz;
    sum[3] += tk;
  }
  print("(66('-'))");
  const int32_t fourth_sum = 0;
  print(
      "('Sum:',3E11.4,E13.4,'   Q   B   S   L'/                          30X,'MMESON=',E13.4,"
      "4I4)",
      sum[0], sum[1], sum[2], sum[3], mmeson, q, b, s, fourth_sum);
  print("('     Residual nuclei:',34X,'A*   Z*    U*(MeV)')");
  const auto& snu = t.snu;
  // Entry 1 is the target nucleus and has only its mass number and charge printed; the residues
  // start at entry 2.
  const int32_t first = 1;
  print("(I3,1X,32X,'Nucleus-target  ',2F5.1)", first, snu(1, 1), snu(2, 1));
  // Slot 4 is a status: 0 ends the list, and 6 marks a nucleus that broke up completely, for which
  // no momentum or excitation is printed.
  for (int32_t j = 2; j <= t.nsnu2 && snu(4, j) != 0.0f; ++j) {
    if (snu(4, j) == 6.0f)
      print("(I3,1X,27X,'Full desintegration  ',2F5.1)", j, snu(1, j), snu(2, j));
    else
      print("(I3,1X,3E11.4,E13.4,2X,2F5.1,E11.4)", j, snu(5, j), snu(6, j), snu(7, j),
            recoil(snu(5, j), snu(6, j), snu(7, j), snu(1, j)), snu(1, j), snu(2, j), snu(3, j));
  }
}

// mv must be the count that coales gives back, since merging moves entries up and zeroes those
// beyond it.
void pricoa(const int32_t& mv) {
  print("(/' MEMORX after COALES')");
  memorx_lines(mv);
}

void stitle() {
  print(
      "(' Printout of stars'/                                             ' of the "
      "Hadron-Nucleus and Nucleus-Nucleus'/                     ' Generator of the VARNOK "
      "Code (ORBAX-generator).')");
  const auto& in = secondary_particle_table;
  const auto& is = interaction_scalars;
  const auto symbol = [](double z) {
    const auto& e = element_table.symb(static_cast<int32_t>(std::lround(z)));
    return std::string(e.data(), e.size());
  };
  // Codes above the last kaon are taken as ions, with charge and mass number read from the
  // interaction scalars and T0 given per nucleon; for the others T0 is the particle's whole
  // kinetic energy.
  if (in.in_jpart > kind_anti_k_zero) {
    print(
        "(5X,'INCIDENT HEAVY ION IS ',A2,'(',I2,',',I3,').'/                5X,'T0=',F11.1,"
        "' MEV/A.')",
        symbol(is.znucl(1)), static_cast<int32_t>(std::lround(is.znucl(1))),
        static_cast<int32_t>(std::lround(is.anucl(1))), in.in_t);
  } else {
    static constexpr const char* names[11] = {"NEUTRON", "PROTON",   "PI-MINUS", "PI-PLUS",
                                              "PI-ZERO", "ANTINEUT", "ANTIPROT", "K-MINUS",
                                              "K-PLUS",  "K0",       "ANTIK0"};
    // The table starts at the neutron's code, so a smaller code gets a blank name instead of an
    // index below zero.
    const char* name = in.in_jpart >= kind_neutron ? names[in.in_jpart - 1] : "";
    print(
        "(5X,'INCIDENT PARTICLE IS ',A8/                                    5X,'T0=',F11.1,"
        "' MEV.')",
        padded(name, 8), in.in_t);
  }
  // The rounded charge is the index into the element table, so the target must be set before the
  // title is printed.
  const int32_t zt = static_cast<int32_t>(std::lround(is.znucl(2)));
  print("(5X,'NUCLEUS-TARGET IS ',A2,'(',I2,',',F7.3,').')", symbol(is.znucl(2)), zt,
        element_table.atwei(zt));
}

}  // namespace kv
