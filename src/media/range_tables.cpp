/*
 * Integrates the inverse stopping power over the energy grid tr, with and without the cross
 * section as a factor, to tabulate range, optical depth and stopping power in each medium. roptpr
 * fills the fixed particle rows, allions the tables of the light ions, and ropthi20 or ropthi row
 * 13 for the current heavy-ion projectile. ropthi20 only copies or rescales what allions has
 * stored, so allions has to run first, while ropthi integrates anew. The ion is passed through the
 * global projectile_az and the low-energy junctions through stopping_junction, so tables are built
 * one kind and medium at a time.
 */
#include "media/range_tables.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "media/cross_sections.hpp"
#include "media/external_tables.hpp"
#include "media/ion_table_cache.hpp"
#include "media/media_setup.hpp"
#include "media/stopping_power.hpp"
#include "media/table_lookups.hpp"
#include "recio/formatted_write.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/run_blocks.hpp"

namespace kv {

namespace {

// Five-point Gauss-Legendre rule, single-precision values widened.
constexpr double gl_node[5] = {-0.9061798453330994, -0.5384693145751953, 0.0, 0.5384693145751953,
                               0.9061798453330994};
// The weights add up to 2, the length of the interval from -1 to 1, which is why the integrals
// below multiply their sums by half the energy interval.
constexpr double gl_weight[5] = {0.2369268834590912, 0.47862866520881653, 0.5688889026641846,
                                 0.47862866520881653, 0.2369268834590912};

void log_line(const std::string& text) { kv_log(text); }
void log_empty() { kv_log(""); }

std::string_view symbol(long z) {
  const auto& s = element_table.symb(z);
  return std::string_view(s.data(), s.size());
}

// Range, optical depth and stopping power of one kind in medium m into the given columns.
void build_tables(int32_t jpart, double n, int32_t m, double* range, double* depth,
                  double* stopping) {
  // This has to come first: it stores the low-energy junctions of each element for this kind and
  // medium, and dedxmd reads them by element number alone. Without it the integrals would use the
  // junctions of the previous kind or medium.
  srgoldmd(jpart, m);
  const int32_t ntr = ranmac.ntr;
  // Range and depth count from the first grid node, not from zero energy.
  range[0] = 0.0;
  depth[0] = 0.0;
  for (int32_t j = 2; j <= ntr; ++j) {
    // tr is energy per nucleon while the integrals take total kinetic energy, so an alpha with n =
    // 4 is integrated from 40 to 60 MeV between nodes at 10 and 15.
    const double t1 = n * ranmac.tr(j - 1), t2 = n * ranmac.tr(j);
    range[j - 1] = range[j - 2] + rt1t2(jpart, m, t1, t2);
    depth[j - 1] = depth[j - 2] + opt1t2(jpart, m, t1, t2);
  }
  const double rho = medium_tables.rhomed(m);
  for (int32_t j = 1; j <= ntr; ++j) {
    const float t = static_cast<float>(n * ranmac.tr(j));
    // Dividing by the density turns MeV/cm into the MeV*cm^2/g that the tables hold and print; a
    // medium of zero density gets 0 instead of a division by zero.
    stopping[j - 1] = rho > 0.0 ? dedxmd(jpart, t, m) / rho : 0.0;
  }
}

// The columns come in the order stopping, range, depth, but build_tables takes range, depth,
// stopping. All are plain double pointers, so the compiler will not notice a swap.
void print_columns(const double* stopping, const double* range, const double* depth) {
  log_line("    E(MeV/A)    dE/dX(E)    Range(E)   Opt Depth");
  log_line(recio::format("(12X,'  MeV*cm^2/g          cm  (unitless)')"));
  for (int32_t j = 1; j <= ranmac.ntr; ++j)
    if (nw(j) == 1)
      log_line(recio::format("(E12.4,3E12.4)", ranmac.tr(j), stopping[j - 1], range[j - 1],
                             depth[j - 1]));
}

const char* const row_titles[] = {
    "(12X,10('-'),' PROTON ',    10('-'))", "(12X,10('-'),'    PI- ',    10('-'))",
    "(12X,10('-'),'    PI+ ',    10('-'))", "(12X,10('-'),' DEUTRON ', 9('-'))",
    "(12X,10('-'),' TRITON ', 10('-'))",    "(12X,10('-'),' HELIUM3 ', 9('-'))",
    "(12X,11('-'),' ALPHA ',  10('-'))"};
// Stopping-power rows that belong to row_titles, entry by entry: the fourth title, the deuteron's,
// goes with row 9. Both lists and the loop count of 7 in roptpr have to change together.
constexpr int32_t printed_rows[] = {1, 2, 3, 9, 10, 11, 12};

// Ends the run when one of the n values holds NaN or an infinity, naming the medium, the table
// and the first such value.
template <class T>
void refuse_not_finite(int32_t m, const char* table, long row, const T* v, long n) {
  for (long j = 0; j < n; ++j) {
    if (std::isfinite(static_cast<double>(v[j]))) continue;
    const medium_title_text& t = medium_titles.title(m);
    std::string title(t.data(), t.size());
    // Cuts the title at the first NUL or after its last nonblank character, whichever comes first.
    // With no NUL, find gives npos and the blanks decide; for an all-blank title npos + 1 wraps to
    // 0 and the title becomes empty.
    title.erase(std::min(title.find('\0'), title.find_last_not_of(' ') + 1));
    kv_err(std::string("medium ") + std::to_string(m) + " (" + title + ") of " +
               input_file_paths.fname_mat + ": its " + table + " holds " +
               std::to_string(static_cast<double>(v[j])) + " at node " + std::to_string(j + 1) +
               " of row " + std::to_string(row) + "; check its NUCLID counts and RHO.",
           ex::dataerr);
  }
}

}  // namespace

// Each call hands over the address of a row's first node and a count, which relies on the first
// index running contiguously in memory. The scan covers grid_nodes values whatever ntr is, and it
// needs the particle, ion and cross-section tables to be filled beforehand.
void check_tables_finite() {
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    for (long r = 1; r <= stopping_rows; ++r) {
      refuse_not_finite(m, "stopping-power table", r, &ranmac.dedxrd(1, r, m), grid_nodes);
      refuse_not_finite(m, "range table", r, &ranmac.ranmac(1, r, m), grid_nodes);
      refuse_not_finite(m, "optical-depth table", r, &ranmac.optmac(1, r, m), grid_nodes);
    }
    for (long z = 1; z <= table_ions; ++z) {
      refuse_not_finite(m, "ion stopping-power table", z, &ranion.stpion(1, z, m), grid_nodes);
      refuse_not_finite(m, "ion range table", z, &ranion.ranion(1, z, m), grid_nodes);
      refuse_not_finite(m, "ion optical-depth table", z, &ranion.opdion(1, z, m), grid_nodes);
    }
    for (long slot = 1; slot <= num_particle_slots; ++slot)
      refuse_not_finite(m, "cross-section table", slot, &macro_cross_sections.sigmac(1, slot, m),
                        num_enet);
  }
}

// Sums dE / (dE/dx) at five points. For t1 = 1, t2 = 3 and a constant stopping power of 2, h is 1
// and the weights give 2 / 2, so the range is 1 cm. The junctions from srgoldmd must already be
// those of jpart and m.
double rt1t2(const int32_t& jpart, const int32_t& m, const double& t1, const double& t2) {
  const double h = (t2 - t1) / 2, c = (t2 + t1) / 2;
  double sum = 0.0;
  for (int k = 0; k < 5; ++k) {
    const float x = static_cast<float>(c + h * gl_node[k]);
    const double s = dedxmd(jpart, x, m);
    // A point without positive stopping power adds nothing, so a medium with no elements, for
    // which dedxmd returns 0, gets range 0 rather than infinity.
    if (s > 0.0) sum += gl_weight[k] / s;
  }
  return h * sum;
}

double opt1t2(const int32_t& jpart, const int32_t& m, const double& t1, const double& t2) {
  // Kinds that slow down but have no cross-section row, such as the muons, get zero depth before
  // macros is called for them.
  if (particle_codes.lpart(jpart) < 0) return 0.0;
  const double h = (t2 - t1) / 2, c = (t2 + t1) / 2;
  double sum = 0.0;
  for (int k = 0; k < 5; ++k) {
    const float x = static_cast<float>(c + h * gl_node[k]);
    float sigma = 0.0f;
    macros(jpart, x, m, sigma);
    const double s = dedxmd(jpart, x, m);
    // Cross section per cm times path per MeV gives the depth per MeV, so the integral over energy
    // has no unit.
    if (s > 0.0) sum += gl_weight[k] * double(sigma) / s;
  }
  return h * sum;
}

double rt1t2_qi(const int32_t& m, const double& t1, const double& t2, const double* s,
                const int32_t& n) {
  const double rho = medium_tables.rhomed(m);
  double sum = 0.0;
  for (int k = 0; k < 5; ++k) {
    const double x = ((t2 - t1) * gl_node[k] + (t2 + t1)) / 2;
    const double sk = fquint(x, &ranmac.tr(1), s, n);
    // The row s holds MeV*cm^2/g, so the density brings it back to MeV/cm; the test also keeps a
    // zero density from dividing by zero.
    if (rho * sk > 0.0) sum += gl_weight[k] / (rho * sk);
  }
  // The integration ran over energy per nucleon, and the ion loses aproj times as much in total,
  // hence the last factor.
  return (t2 - t1) / 2 * sum * double(projectile_az.aproj);
}

double opt1t2_qi(const int32_t& m, const double& t1, const double& t2, const double* s,
                 const int32_t& n) {
  const double rho = medium_tables.rhomed(m);
  int32_t kind = kind_heavy_ion;
  double sum = 0.0;
  for (int k = 0; k < 5; ++k) {
    const double x = ((t2 - t1) * gl_node[k] + (t2 + t1)) / 2;
    const double sk = fquint(x, &ranmac.tr(1), s, n);
    // macros takes the total kinetic energy, while the interpolation in s uses energy per nucleon:
    // for aproj = 12, x = 100 is looked up as 1200 MeV.
    const float e = static_cast<float>(x) * projectile_az.aproj;
    float sigma = 0.0f;
    macros(kind, e, m, sigma);
    if (rho * sk > 0.0) sum += gl_weight[k] * double(sigma) / (rho * sk);
  }
  return (t2 - t1) / 2 * sum * double(projectile_az.aproj);
}

// Decides by value, not by node number, so the printed energies stay the same if nodes are added
// to the grid. The list is built once, on the first call.
int32_t nw(const int32_t& j) {
  static const std::vector<double> energies = [] {
    std::vector<double> e = {0.025, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09};
    constexpr int mult[] = {10, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90};  // tenths
    // Each decade gives eleven energies: with decade 0.1 the factors 10, 15 and 90 become 0.1,
    // 0.15 and 0.9. Four decades, the eight values below 0.1 and the final 1000 make 53.
    for (double decade : {0.1, 1.0, 10.0, 100.0})
      for (int f : mult) e.push_back(double(f) * decade / 10.0);
    e.push_back(1000.0);
    return e;
  }();
  // The decade products are formed from integers in thousandths so that each equals its node.
  const double t = ranmac.tr(j);
  // The relative tolerance absorbs the rounding of the products, which an exact comparison could
  // miss.
  for (double e : energies)
    if (std::fabs(t - e) <= 1e-12 * e) return 1;
  return 0;
}

// The loop ends at the alpha, so row 13 is left to ropthi20 and ropthi. Kinds without a
// stopping-power row are skipped, and print decides only about the listing, not about the tables.
void roptpr(const int32_t& print) {
  clear_ion_tables();
  for (int32_t jpart = kind_neutron; jpart <= kind_alpha; ++jpart) {
    const int32_t row = particle_codes.lpartz(jpart);
    if (row < 0) continue;
    kv_info(recio::format("('   Calculating for particle JPART=',I3,' ...')", jpart));
    const double n = nucleon_count(jpart);
    for (int32_t m = 1; m <= medium_tables.nummed; ++m)
      build_tables(jpart, n, m, &ranmac.ranmac(1, row, m), &ranmac.optmac(1, row, m),
                   &ranmac.dedxrd(1, row, m));
  }
  if (print < 1) return;
  log_empty();
  log_line(" Stopping powers, Ranges and Optical depths for");
  log_line(" Protons, Pions, Deuterons, Tritons, He3 and Alphas");
  log_line(" as have been calculated according to Modified");
  log_line(" Bethe-Bloch and Lindhard-Scharff formulas.");
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    log_empty();
    log_line(
        recio::format("(5X,'dE/dX, range-energy dependence and',                        "
                      "' optical depth for medium no.',I2,                               "
                      "', RHO=',E12.5,' g/cm^3')",
                      m, medium_tables.rhomed(m)));
    for (int i = 0; i < 7; ++i) {
      const int32_t row = printed_rows[i];
      if (i > 0) log_empty();
      log_line(recio::format(row_titles[i]));
      print_columns(&ranmac.dedxrd(1, row, m), &ranmac.ranmac(1, row, m),
                    &ranmac.optmac(1, row, m));
    }
  }
}

void allions(const int32_t& print) {
  clear_ion_tables();
  // The mass, charge and nucleon count of a heavy ion are read from projectile_az, so the loop has
  // to overwrite it for each ion; the copy keeps the run's real projectile.
  const projectile_az_block saved = projectile_az;
  for (long z = 1; z <= table_ions; ++z) {
    projectile_az.aproj = ion_list.apr20(z);
    projectile_az.zproj = ion_list.zpr20(z);
    kv_info(recio::format("('   Calculating for ion  ',A2,I3,' ...')", symbol(z),
                          int32_t(ion_list.apr20(z))));
    calmhi(0);
    // The nucleon count passed here must equal the aproj set above, because the stopping power
    // divides the total energy by aproj again.
    for (int32_t m = 1; m <= medium_tables.nummed; ++m)
      build_tables(kind_heavy_ion, double(ion_list.apr20(z)), m, &ranion.ranion(1, z, m),
                   &ranion.opdion(1, z, m), &ranion.stpion(1, z, m));
  }
  if (print >= 1) {
    log_empty();
    log_line(" Stopping powers, Ranges and Optical depths for");
    log_line(" Ions with charge in the interval Z=1-20");
    log_line(" as have been calculated according to Modified");
    log_line(" Bethe-Bloch and Lindhard-Scharff formulas.");
    for (int32_t m = 1; m <= medium_tables.nummed; ++m)
      for (long z = 1; z <= table_ions; ++z) {
        log_empty();
        log_line(recio::format(
            "(5X,'dE/dX, Range-Energy dependence and optical depth'           ' for Nucleus "
            "',A2,'(',I2,',',I2,') in Medium No.:'               ,I2,                          "
            "                                    ', RHO=',E12.5,' g/cm^3')",
            symbol(z), int32_t(z), int32_t(ion_list.apr20(z)), m, medium_tables.rhomed(m)));
        print_columns(&ranion.stpion(1, z, m), &ranion.ranion(1, z, m), &ranion.opdion(1, z, m));
      }
  }
  // Has to be reached on each way out, or later code would work with the last tabulated ion as
  // projectile.
  projectile_az = saved;
}

void ropthi20(const int32_t& print) {
  forget_loaded_ion();
  const float a = projectile_az.aproj;
  const int32_t z = static_cast<int32_t>(projectile_az.zproj);
  // z is used below as an index into ion tables that reach only to charge 20, so a heavier ion has
  // to stop here; ropthi handles those.
  if (z > 20) {
    const std::string text = recio::format(
        "(' ROPTHI20 Diagnostic: Ion (',I3                                "
        ",',',I3,') is too heavy')",
        z, static_cast<int32_t>(a));
    std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s", text.c_str());
    kv_err(message_text.msgbuf, ex::software);
  }
  const int32_t ntr = ranmac.ntr;
  std::vector<double> depth(ntr);
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    // With the mass number of the tabulated ion, all three columns hold as they are and nothing is
    // integrated.
    if (a == ion_list.apr20(z)) {
      for (int32_t j = 1; j <= ntr; ++j) {
        ranmac.ranmac(j, 13, m) = ranion.ranion(j, z, m);
        ranmac.optmac(j, 13, m) = ranion.opdion(j, z, m);
        ranmac.dedxrd(j, 13, m) = ranion.stpion(j, z, m);
      }
      continue;
    }
    // At equal energy per nucleon the stopping power does not depend on the mass number and
    // the range scales with it.
    const double scale = double(a) / double(ion_list.apr20(z));
    for (int32_t j = 1; j <= ntr; ++j) {
      ranmac.ranmac(j, 13, m) = scale * ranion.ranion(j, z, m);
      ranmac.dedxrd(j, 13, m) = ranion.stpion(j, z, m);
    }
    const int32_t n = ntr;
    depth[0] = 0.0;
    // The depth is integrated again rather than scaled, since the cross section enters it too.
    // This must follow the loop above, because opt1t2_qi interpolates in the whole of row 13.
    for (int32_t j = 2; j <= ntr; ++j) {
      const double t1 = ranmac.tr(j - 1), t2 = ranmac.tr(j);
      depth[j - 1] = depth[j - 2] + opt1t2_qi(m, t1, t2, &ranmac.dedxrd(1, 13, m), n);
    }
    for (int32_t j = 1; j <= ntr; ++j) ranmac.optmac(j, 13, m) = depth[j - 1];
  }
  if (print < 1) return;
  log_empty();
  log_line(" Stopping powers, Ranges and Optical depths for");
  log_line(" Ion-Projectile (APROJ,ZPROJ), ZPROJ=1-20,");
  log_line(" as have been resent from /RANION/ to /RANMAC/");
  log_line(" with rescaling of the Range and recalculation");
  log_line(" of the Optical depth if necessary.");
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    log_empty();
    log_line(
        recio::format("(5X,'dE/dX, Range-Energy dependence and optical depth',          "
                      "' for Nucleus ',A2,'(',I2,',',I2,') in Medium No.:',I2,           "
                      "', RHO=',E12.5,' g/cm^3')",
                      symbol(z), z, static_cast<int32_t>(a), m, medium_tables.rhomed(m)));
    // The flag selects only the note; the columns printed below come from row 13 either way.
    if (stopping_tables_ext.irepl(m) == 1)
      log_line(
          recio::format("(5X,' WARNING! Data for medium No.',I2,                          "
                        "', ICRU_DEDX=',I3,                                                "
                        "5X,' have been replaced with ',A5,'-data.')",
                        m, icru_dedx(m), std::string_view(dedx_tag.data(), dedx_tag.size())));
    else
      log_line(
          recio::format("(5X,' WARNING! For medium No.',I2,                               "
                        "' the VARNOK data are',                                           "
                        "' used. No replacement has been made.')",
                        m));
    print_columns(&ranmac.dedxrd(1, 13, m), &ranmac.ranmac(1, 13, m), &ranmac.optmac(1, 13, m));
  }
}

// Integrates the stopping power directly for the ion in projectile_az and does not use the tables
// of allions. It overwrites row 13 for each medium, so the row describes only the projectile set
// at the last call.
void ropthi(const int32_t& print) {
  forget_loaded_ion();
  const float a = projectile_az.aproj;
  const int32_t z = static_cast<int32_t>(projectile_az.zproj);
  kv_info(recio::format("(' Calculating for Ion-Projectile  ',A2,I3,' ...')", symbol(z),
                        static_cast<int32_t>(a)));
  for (int32_t m = 1; m <= medium_tables.nummed; ++m)
    build_tables(kind_heavy_ion, double(a), m, &ranmac.ranmac(1, 13, m), &ranmac.optmac(1, 13, m),
                 &ranmac.dedxrd(1, 13, m));
  if (print < 1) return;
  log_empty();
  log_line(" Stopping powers, Ranges and Optical depths for");
  log_line(" Ion-Projectile (APROJ,ZPROJ), ZPROJ>20,");
  log_line(" as have been calculated according to Modified");
  log_line(" Bethe-Bloch and Lindhard-Scharff formulas.");
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    log_empty();
    // The mass is printed with F5.1 from the float itself, whereas ropthi20 cuts it to an integer.
    log_line(
        recio::format("(5X,'dE/dX, Range-Energy dependence and optical depth',          "
                      "' for Nucleus ',A2,'(',I3,',',                                    "
                      "F5.1,') in Medium No.:',I2,                                    "
                      "', RHO=',E12.5,' g/cm^3')",
                      symbol(z), z, a, m, medium_tables.rhomed(m)));
    log_line(
        recio::format("(5X,' WARNING! For medium No.',I2,' the VARNOK data are',        "
                      "' used. No replacement have been made.')",
                      m));
    print_columns(&ranmac.dedxrd(1, 13, m), &ranmac.ranmac(1, 13, m), &ranmac.optmac(1, 13, m));
  }
}

}  // namespace kv
