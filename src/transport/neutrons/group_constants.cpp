/*
 * Fills the 28-group constants from the generated tables, turns them into macroscopic cross
 * sections for each medium, and logs the constants and the run tallies. The constants are built as
 * the initial value of neutron_constants with the total column at zero. lnmacr completes that
 * column for the nuclei in use and then fills simaln, so it needs the media and must run before a
 * flight samples from simaln. clerln zeroes the tallies that the transport adds to, and prinln
 * reports them. Group numbers run from -1 to 26, hence the shifts of one or more wherever a plain
 * array is indexed.
 */
#include "transport/neutrons/group_constants.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry_blocks.hpp"
#include "media/media_tables.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "recio/list_directed.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "transport/low_energy_neutrons.hpp"

namespace kv {

namespace {

// MeV, in falling order, which the group search relies on. Through egr, counted from 1, group g
// spans egr(g + 3) to egr(g + 2): group -1 is 14.0 to 14.5, group 0 is 10.5 to 14.0 and group 26
// is 0 to 2.15e-7.
constexpr float group_bounds[29] = {14.5f,    14.0f,   10.5f,    6.5f,     4.0f,    2.5f,
                                    1.4f,     0.8f,    0.4f,     0.2f,     0.1f,    0.0465f,
                                    0.0215f,  0.01f,   0.00465f, 0.00215f, 0.001f,  4.65e-4f,
                                    2.15e-4f, 1.0e-4f, 4.65e-5f, 2.15e-5f, 1.0e-5f, 4.65e-6f,
                                    2.15e-6f, 1.0e-6f, 4.65e-7f, 2.15e-7f, 0.0f};

// Must rise strictly: prepfi finds the neighbouring columns by comparison and divides by the
// difference between them.
constexpr float fission_nu[10] = {2.2f, 2.416f, 2.6f, 2.8f, 2.862f, 3.0f, 3.2f, 3.4f, 3.6f, 3.746f};

// Fractions of fission neutrons born in groups 0..13, one row per group, one column per nu.
constexpr float fission_fractions[14][10] = {
    {0.0006f, 0.0006f, 0.0007f, 0.0008f, 0.0008f, 0.0009f, 0.001f, 0.0011f, 0.0012f, 0.0013f},
    {0.0146f, 0.0157f, 0.0166f, 0.0176f, 0.018f, 0.0187f, 0.0198f, 0.0209f, 0.022f, 0.0229f},
    {0.0845f, 0.0873f, 0.0897f, 0.0923f, 0.0931f, 0.0949f, 0.0974f, 0.0999f, 0.1024f, 0.1042f},
    {0.1803f, 0.1824f, 0.1841f, 0.1858f, 0.1864f, 0.1875f, 0.1892f, 0.1907f, 0.1922f, 0.1933f},
    {0.2703f, 0.2699f, 0.2693f, 0.2688f, 0.2686f, 0.2681f, 0.2677f, 0.2669f, 0.2661f, 0.2656f},
    {0.205f, 0.203f, 0.2014f, 0.1996f, 0.1991f, 0.1979f, 0.1961f, 0.1945f, 0.1928f, 0.1915f},
    {0.1434f, 0.1415f, 0.1399f, 0.1382f, 0.1376f, 0.1365f, 0.1348f, 0.1332f, 0.1317f, 0.1305f},
    {0.0625f, 0.0615f, 0.0607f, 0.0599f, 0.0596f, 0.059f, 0.0582f, 0.0574f, 0.0567f, 0.0561f},
    {0.0245f, 0.0241f, 0.0238f, 0.0234f, 0.0233f, 0.0231f, 0.0227f, 0.0224f, 0.0221f, 0.0219f},
    {0.0096f, 0.0095f, 0.0093f, 0.0092f, 0.0092f, 0.0091f, 0.0089f, 0.0088f, 0.0087f, 0.0086f},
    {0.0032f, 0.0031f, 0.0031f, 0.003f, 0.003f, 0.003f, 0.0029f, 0.0029f, 0.0028f, 0.0028f},
    {0.001f, 0.001f, 0.001f, 0.001f, 0.0009f, 0.0009f, 0.0009f, 0.0009f, 0.0009f, 0.0009f},
    {0.0003f, 0.0003f, 0.0003f, 0.0003f, 0.0003f, 0.0003f, 0.0003f, 0.0003f, 0.0003f, 0.0003f},
    {0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f}};

// b, boron-10 capture branches per group -1..26: to the ground state and to the excited state.
constexpr float b10_ground[28] = {0.0373f, 0.0408f, 0.0694f, 0.1266f, 0.1783f, 0.2556f, 0.103f,
                                  0.1302f, 0.1229f, 0.1285f, 0.161f,  0.222f,  0.317f,  0.46f,
                                  0.673f,  0.991f,  1.47f,   2.16f,   3.18f,   4.66f,   6.84f,
                                  10.0f,   14.7f,   21.6f,   31.8f,   46.6f,   68.4f,   240.5f};
// boron10 uses these two rows only as a ratio, to choose the branch; the chance of a capture
// itself comes from S-CAP in sgln.
constexpr float b10_excited[28] = {0.023f, 0.0178f, 0.0265f, 0.0831f, 0.0935f, 0.1288f, 0.1133f,
                                   0.479f, 0.9766f, 1.5366f, 2.183f,  3.135f,  4.577f,  6.733f,
                                   9.953f, 14.71f,  21.7f,   32.3f,   47.5f,   69.7f,   102.0f,
                                   150.0f, 220.0f,  323.6f,  475.2f,  696.8f,  1023.5f, 3596.0f};

// The view has the full width of the stored symbol, blanks included, and points at that storage
// without copying it.
std::string_view symbol_of(int32_t i) {
  const auto& s = element_table.symb(i);
  return std::string_view(s.data(), s.size());
}

// Drops leading blanks only; a string of blanks gives an empty view.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Reports an element without constants. A neutron cutoff below 14.5 MeV makes this a physics
// error, because neutrons would then have to be followed through the element; with a higher cutoff
// the report is only logged and set-up goes on.
void missing_data(int32_t e) {
  const int32_t z = fort::int_(element_table.znuc(e));
  const int32_t a = fort::nint(element_table.atwei(e));
  const std::string sorry = recio::format(
      "(' SORRY, THERE IS NO NEUTRON DATA FOR',                         ' NUCLEUS ',A2,'(',I2,"
      "',',I3,') IN ARRAY SGLN')",
      symbol_of(e), z, a);
  kv_log(sorry);
  if (beam_parameters.neutrlcut < ln_group_top_mev) {
    kv_err(recio::free_list()
               .t("TRANSPORT WILL NOT START")
               .t("\n")
               .t("No neutron data for nucleus ")
               .t(trimmed(symbol_of(e)))
               .t(" (Z=")
               .i(z)
               .t(")")
               .t("\n")
               .t("Transport can be enabled ")
               .t("by setting lower energy cutoff ")
               .t("for neutrons to value higher than 14.5 MeV ")
               .t("(see NEUTRLCUT in beam.dat)")
               .str(),
           ex::physics);
  }
  kv_log(sorry);
}

// Prints one row per group and one column per medium; word selects the cross section in simaln, 1
// for total and 2 for transport.
void write_table(const char* title, int32_t word) {
  const int32_t n = medium_tables.nummed;
  std::vector<int32_t> media(static_cast<size_t>(n));
  for (int32_t m = 1; m <= n; ++m) media[static_cast<size_t>(m - 1)] = m;
  kv_log("");
  kv_log(title);
  // The repeat count 1000 is just an upper limit: as in Fortran, output stops when the list of
  // media is used up.
  kv_log(recio::format("(' GR',1000('  MED ',I2))", std::span<const int32_t>(media)));
  std::vector<float> row(static_cast<size_t>(n));
  for (int32_t g = -1; g <= 26; ++g) {
    for (int32_t m = 1; m <= n; ++m) row[static_cast<size_t>(m - 1)] = simaln(g, word, m);
    kv_log(recio::format("(I3,1000F8.5)", g, std::span<const float>(row)));
  }
}

}  // namespace

// Works while static objects are being initialized, so it only copies constant tables. The plain
// arrays count from 0: nucleus i is at i - 1 and group g at g + 1.
neutron_constants_block make_neutron_constants() {
  neutron_constants_block c{};
  for (int32_t i = 1; i <= ln_nuclei; ++i) {
    c.iren(i) = neutron_data::iren_table[i - 1];
    for (int32_t w = 1; w <= 6; ++w) {
      for (int32_t g = -1; g <= 26; ++g)
        c.sgln(g, w, i) = neutron_data::sgln_table[i - 1][w - 1][g + 1];
    }
    // S-TOT has no source in the tables; it stays zero until lnmacr sums it for a nucleus that
    // some medium uses.
    for (int32_t g = -1; g <= 26; ++g) c.sgln(g, 7, i) = 0.0f;
    // The transfer table ends at group 12, so readers must check the group before they index suv.
    for (int32_t g = -1; g <= ln_last_transfer; ++g) {
      for (int32_t k = 1; k <= 13; ++k)
        c.suv(k, g, i) = neutron_data::suv_table[i - 1][g + 1][k - 1];
    }
  }
  for (int32_t k = 1; k <= 29; ++k) c.egr(k) = group_bounds[k - 1];
  for (int32_t j = 1; j <= 10; ++j) {
    c.vnu(j) = fission_nu[j - 1];
    // The fractions start at group 0, so group -1 in row 1 gets no fission neutrons; group g is in
    // row g + 2.
    c.fission_spectrum(1, j) = 0.0f;
    for (int32_t r = 2; r <= 15; ++r) c.fission_spectrum(r, j) = fission_fractions[r - 2][j - 1];
  }
  for (int32_t g = -1; g <= 26; ++g) {
    c.alpha0(g) = b10_ground[g + 1];
    c.alpha1(g) = b10_excited[g + 1];
  }
  return c;
}

// Works in two passes. The first completes S-TOT and reports missing elements; the second reads
// S-TOT to form the sums for each medium, so the passes cannot be swapped.
void lnmacr() {
  auto& c = neutron_constants;
  auto& mt = medium_tables;
  for (int32_t m = 1; m <= mt.nummed; ++m) {
    for (int32_t k = 1; k <= mt.nelemd(2, m); ++k) {
      const int32_t e = fort::int_(mt.elmix(1, k, m));
      // An element index outside the table is treated like an element without data, which also
      // keeps iren from being read out of bounds.
      const int32_t nuc = e >= 1 && e <= ln_nuclei ? c.iren(e) : -1;
      if (nuc < 1) {
        missing_data(e);
        // If set-up goes on after the report, the element adds nothing to either macroscopic cross
        // section and prepln never picks it.
        continue;
      }
      // A non-null entry names the element whose constants are used instead. It only adds a log
      // line; the numbers in sgln are used as they are.
      if (const char* stand_in = neutron_data::stand_in_table[e - 1]) {
        kv_log(recio::format("(' neutron constants of ',A,' taken from ',A)", trimmed(symbol_of(e)),
                             stand_in));
      }
      // Only the four reaction cross sections are summed; words 2 and 6 are a neutron number and a
      // cosine. The sum is assigned, not accumulated, so an element that occurs in several media
      // gets the same total each time.
      for (int32_t g = -1; g <= 26; ++g) {
        c.sgln(g, 7, nuc) =
            c.sgln(g, 1, nuc) + c.sgln(g, 3, nuc) + c.sgln(g, 4, nuc) + c.sgln(g, 5, nuc);
      }
      // Comes after the sum because it prints S-TOT. An element shared by two media is printed
      // twice.
      prbnab(e);
    }
  }
  for (int32_t m = 1; m <= mt.nummed; ++m) {
    for (int32_t g = -1; g <= 26; ++g) {
      float total = 0.0f, transport = 0.0f;
      for (int32_t k = 1; k <= mt.nelemd(2, m); ++k) {
        const int32_t e = fort::int_(mt.elmix(1, k, m));
        const int32_t nuc = e >= 1 && e <= ln_nuclei ? c.iren(e) : -1;
        // Skipped silently here, since the first pass has already reported it.
        if (nuc < 1) continue;
        const float x = mt.elmix(2, k, m);
        total += x * c.sgln(g, 7, nuc);
        // Elastic scattering counts only by 1 minus its mean cosine, because forward scattering
        // hardly changes the direction: 4 b with a mean cosine of 0.25 counts as 3 b. The other
        // reactions count in full.
        transport += x * (c.sgln(g, 1, nuc) + c.sgln(g, 3, nuc) + c.sgln(g, 4, nuc) +
                          (1.0f - c.sgln(g, 6, nuc)) * c.sgln(g, 5, nuc));
      }
      simaln(g, 1, m) = 1000.0f * total;
      simaln(g, 2, m) = 1000.0f * transport;
    }
  }
  write_table(
      recio::format("(38X,' 28-GROUP MACROSCOPIC TOTAL NEUTRON CROSS',      ' SECTIONS (1/CM)')")
          .c_str(),
      1);
  write_table(recio::format("(36X,' 28-GROUP MACROSCOPIC TRANSPORT NEUTRON CROSS',      "
                            "' SECTIONS (1/CM)')")
                  .c_str(),
              2);
  kv_log("");
}

// The tallies add up over all histories, so clearing them between histories would lose the earlier
// ones. Constants and macroscopic cross sections are left alone.
void clerln() {
  auto& t = low_energy_tallies;
  t.source_spectrum.fill(0.0);
  t.leaving_spectrum.fill(0.0);
  t.cutoff_spectrum.fill(0.0);
  t.estim.fill(0.0);
  t.capt_b10.fill(0.0);
  t.dose_b10.fill(0.0);
  t.sources = 0.0;
  t.capped_redraws = 0;
}

// The element must have data, because iren(i) is used as an index unchecked; lnmacr calls this
// only after that test.
void prbnab(const int32_t& i) {
  const auto& c = neutron_constants;
  const int32_t n = c.iren(i);
  kv_log("");
  kv_log(recio::format("(40X,'BNAB 28-GROUP NEUTRON CONSTANTS FOR ',      A2,'(',I3,',',F9.5,')')",
                       symbol_of(i), fort::int_(element_table.znuc(i)), element_table.atwei(i)));
  kv_log(recio::format("(50X,'MAIN GROUP CONSTANTS')"));
  kv_log(
      recio::format("(' GR.',5X,'ENERGY (MEV)',8X,'S-TOT',6X,'S-FIS',5X,                "
                    "'AVER NU',5X,'S-CAP',6X,'S-IN',7X,'S-EL',6X,'COS EL')"));
  for (int32_t g = -1; g <= 26; ++g) {
    // The total is stored last but printed first, to match the headings.
    float v[7] = {c.sgln(g, 7, n), c.sgln(g, 1, n), c.sgln(g, 2, n), c.sgln(g, 3, n),
                  c.sgln(g, 4, n), c.sgln(g, 5, n), c.sgln(g, 6, n)};
    // Bounds are printed from low to high, 10.5 to 14.0 for group 0. The last group has zero as
    // its lower bound and is labelled THERMAL instead.
    if (g < 26) {
      kv_log(recio::format("(1X,I2,2X,E10.3,'-',E10.3,7(2X,F9.4))", g, c.egr(g + 3), c.egr(g + 2),
                           std::span<const float>(v)));
    } else {
      kv_log(recio::format("(' 26',8X,'THERMAL',6X,7(2X,F9.4))", std::span<const float>(v)));
    }
  }
  kv_log("");
  kv_log(recio::format("(50X,'SIGMA IN (I,I+K)  AT K EQUAL:')"));
  kv_log(
      recio::format("('  I',3X,'K= 0',5X,'K= 1',5X,'K= 2',5X,'K= 3',5X,'K= 4',        "
                    "5X,'K= 5',5X,'K= 6',5X,'K= 7',5X,'K= 8',5X,'K= 9',                "
                    "5X,'K=10',5X,'K=11',5X,'SUMMA')"));
  for (int32_t g = -1; g <= ln_last_transfer; ++g) {
    float v[13];
    // Words 1 to 12 are the transfers to the same group and the next eleven; word 13 goes under
    // SUMMA.
    for (int32_t k = 1; k <= 13; ++k) v[k - 1] = c.suv(k, g, n);
    kv_log(recio::format("(1X,I2,13(2X,F7.4))", g, std::span<const float>(v)));
  }
  kv_log(recio::format("(1X,10('------------'))"));
}

// Prints the spectra by group, then one line per zone, each followed by its sums. It changes no
// tally, so it can be called more than once.
void prinln() {
  const auto& t = low_energy_tallies;
  kv_log("          TOTAL OUTPUT OF LOENT TRANSPORT CODE.");
  kv_log(recio::format("(10X,'STATISTICS IS ',I10,' SOURCE NEUTRONS.')",
                       static_cast<int32_t>(t.sources)));
  kv_log(recio::format("(13X,'NEUTRONS SPECTRA')"));
  kv_log("  NO.    NEUTRONS    OUTGOING    NEUTRONS");
  kv_log("GROUP      SOURCE    SPECTRUM WITH T<TMIN");
  double n[3] = {0, 0, 0}, e[3] = {0, 0, 0};
  for (int32_t g = -1; g <= 26; ++g) {
    const double v[3] = {t.source_spectrum(g, 1), t.leaving_spectrum(g, 1),
                         t.cutoff_spectrum(g, 1)};
    // n collects weights and e weight times energy; the energies appear only in the TSUM line, not
    // per group.
    n[0] += v[0], n[1] += v[1], n[2] += v[2];
    e[0] += t.source_spectrum(g, 2), e[1] += t.leaving_spectrum(g, 2);
    e[2] += t.cutoff_spectrum(g, 2);
    kv_log(recio::format("(I5,3F12.3)", g, std::span<const double>(v)));
  }
  kv_log(recio::format("('    N',3F12.2)", std::span<const double>(n)));
  kv_log(recio::format("(' TSUM',3E12.4)", std::span<const double>(e)));
  kv_log(recio::format("(45X,'DISTRIBUTIONS INSIDE TARGET')"));
  kv_log(recio::format(
      "(' INP. NO.','     Neutrons_<_14.5_MeV',      '     Neutrons_>_14.5_MeV',9X,'NO.  ',      "
      "'SUM ENERGY',9X,'NO.',5X,'DELTA E',9X,'NO.',5X,                   'DELTA E',9X,'NO.',5X,"
      "'DELTA E',      9X,'NO.',5X,'DELTA_E')"));
  kv_log(
      recio::format("(' ZONE MED',2('      Source  Sum_Energy'),      '      CAPTUR OF CAPTUR "
                    "N      (N,N'')',6X,'(N,N'')',             '      (N,2N)',6X,'(N,2N)     "
                    "EL.SCAT   EL. SCAT.',      ' Capture_B10 Capture_B10')"));
  double sum[14] = {};
  // Limited by the zones of the geometry and by the size of the tallies, whichever is smaller.
  const int32_t zones = geometry_bodies_zones.numzon < ln_zones ? geometry_bodies_zones.numzon
                                                                : static_cast<int32_t>(ln_zones);
  for (int32_t z = 1; z <= zones; ++z) {
    double v[14];
    // Words 1 to 12 of estim fill the first twelve columns and the boron-10 tallies the last two;
    // word 13, the fissions, has no column.
    for (int32_t k = 1; k <= 12; ++k) v[k - 1] = t.estim(k, z);
    v[12] = t.capt_b10(z);
    v[13] = t.dose_b10(z);
    for (int k = 0; k < 14; ++k) sum[k] += v[k];
    const auto& gb = geometry_bodies_zones;
    // zoneda gives the position of the zone's entry in zonedb; the word after it is printed as the
    // medium.
    const int32_t med = gb.zonedb(gb.zoneda(z) + 1);
    kv_log(recio::format("(2I4,1X,7(F12.1,E12.5))", z, med, std::span<const double>(v)));
  }
  kv_log(recio::format("(' SUMMA: ',1X,7(F12.1,E12.5))", std::span<const double>(sum)));
  kv_log(recio::format("(' RANDOM GENERATOR STATUS: IXFIRS=',I12/26X,'LASTIX=',I12)",
                       history_counters.ixfirs, history_counters.lastix));
}

}  // namespace kv
