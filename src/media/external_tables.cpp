/*
 * Puts stopping powers read from text files in place of the internally calculated ones, medium by
 * medium. replacement drives the work: for a medium with a positive icru_dedx it has the file
 * parsed into the single buffer stopping_table_raw, then stpropt brings the rows onto the energy
 * grid and integrates range and optical depth into stopping_tables_ext. The flag irepl(m) links
 * the steps: read_exstp sets it on success, and only flagged media are installed and copied.
 * putdata comes last, since it overwrites ranion.stpion, from which stpropt takes its join ratios.
 * Media without a usable file keep their internal data.
 */
#include "media/external_tables.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "media/ion_table_cache.hpp"
#include "media/media_setup.hpp"
#include "media/table_lookups.hpp"
#include "recio/formatted_write.hpp"
#include "recio/list_directed.hpp"
#include "run/beam_parameters.hpp"
#include "run/messages.hpp"
#include "run/text_utils.hpp"

namespace kv {

namespace {

constexpr std::size_t line_limit = 512;  // characters of a table line that are read

// Compound names of the ICRU ids 99..278, in id order.
constexpr const char* compound_names[num_icru_compounds] = {
    "A-150",       "Acetone",     "Acetylene",
    "Adenine",     "Adipose",     "Air",
    "Alanine",     "Al2O3",       "Amber",
    "Ammonia",     "Aniline",     "Anthracene",
    "B-100",       "Bakelite",    "BaF2",
    "BaSO4",       "Benzene",     "BeO",
    "BiGeO",       "BloodICRP",   "BoneICRU",
    "BoneICRP",    "B4C",         "BoronOxide",
    "BrainICRP",   "Butane",      "N-ButylAlcohol",
    "C-552",       "CdTe",        "CdWO4",
    "CaCO3",       "CaF2",        "CaO",
    "CaSO4",       "CaWO4",       "CO2",
    "CCl4",        "Cellophane",  "CAB",
    "CelNitrate",  "CeSO4Dos",    "CsF",
    "CsI",         "ClBenzene",   "CHCl3",
    "Concrete",    "Cyclohexane", "DClBenzene",
    "DClDEtyEth",  "DClEthane",   "DEtyEther",
    "DMF",         "DMSO",        "C2H6",
    "Ethanol",     "EthylCell",   "C2H4",
    "Eyelens",     "Fe2O3",       "FeB",
    "FeO",         "FeSO4Dos",    "Freon-12",
    "Freon-12B2",  "Freon-13",    "Freon-13B1",
    "Freon-13I1",  "GOS",         "GaAs",
    "GelPhot",     "GlassPyrex",  "GlassLead",
    "GlassPlate",  "Glucose",     "Glutamine",
    "Glycerol",    "Guanine",     "Gypsum",
    "Heptane",     "Hexane",      "Kapton",
    "LaBrO",       "La2O2S",      "PbO",
    "LiNH2",       "Li2CO3",      "LiF",
    "LiH",         "LiI",         "Li2O",
    "Li4borate",   "Lung",        "M3wax",
    "MgCO3",       "MgF2",        "MgO",
    "MgB4O7",      "HgI2",        "CH4",
    "Methanol",    "MixDwax",     "MS20",
    "MuscleICRP",  "MuscleICRU",  "MuscleSuc",
    "MuscleNoSuc", "Naphthalene", "NitroBenz",
    "N2O",         "Elvamide",    "Nylon",
    "Nylon6-10",   "Rilsan",      "Octane",
    "Paraffin",    "Pentane",     "Emulsion",
    "Plasscin",    "PuO2",        "PAN",
    "Polycarb",    "Polyclst",    "Polyeth",
    "Mylar",       "Lucite",      "POM",
    "PP",          "PS",          "Teflon",
    "PTFCE",       "PVAc",        "PVOH",
    "PVB",         "PVC",         "Saran",
    "PVDF",        "PVP",         "KI",
    "K2O",         "Propane",     "PropaneLiq",
    "NPropylOH",   "Pyridine",    "RubberB",
    "Rubber",      "Neoprene",    "SiO2",
    "AgBr",        "AgCl",        "AgHaEmul",
    "AgI",         "Skin",        "Na2CO3",
    "NaI",         "Na2O",        "NaNO3",
    "Stilbene",    "Sucrose",     "Terphenyl",
    "Testes",      "C2Cl4",       "TlCl",
    "TissueICRP",  "TissueICRU",  "Tissmeth",
    "Tissprop",    "TiO2",        "Toluene",
    "Trichlor",    "Triethphos",  "WF6",
    "UC2",         "UC",          "UO",
    "Urea",        "Valine",      "Viton",
    "Water",       "H2Ovapor",    "Xylene",
};

// The view points into element_table and keeps the full stored width, blanks included. That suits
// the A2 fields of the log; icru_table_name strips leading blanks itself.
std::string_view symbol(long z) {
  const auto& s = element_table.symb(z);
  return std::string_view(s.data(), s.size());
}

// The array has no terminating NUL, so its length is passed along. The result is always five
// characters wide, as the A5 fields of the headings expect.
std::string_view tag() { return std::string_view(dedx_tag.data(), dedx_tag.size()); }

// The text of a field up to its first NUL, trailing blanks removed.
std::string field_text(std::span<const char> text) {
  // A span without a NUL is used up to its end. Blanks inside the text stay, so a directory name
  // with a blank survives; only the padding at the end goes.
  std::size_t n = 0;
  while (n < text.size() && text[n] != '\0') ++n;
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.data(), n);
}

// Ends the run, unlike a line that cannot be parsed, which only cancels the replacement of the
// medium. The message is built in the shared message_text.msgbuf, where snprintf cuts a path that
// is too long. The line number counts comment lines too, so it matches the file as an editor shows
// it.
[[noreturn]] void refuse(const std::string& path, long line, double energy, const char* why) {
  std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf,
                "External stopping-power table %s, line %ld: energy %g MeV/u %s", path.c_str(),
                line, energy, why);
  kv_err(message_text.msgbuf, ex::dataerr);
}

// The 19 numbers of one data line; false when the line does not yield them.
bool read_row(const std::string& line, double (&values)[19]) {
  recio::ref_list refs;
  // Each target starts as NaN because list-directed input leaves the variable of a null value
  // untouched. In a line with "1.0,,3.0" the second number stays NaN, and the loop after the read
  // rejects the line.
  for (double& v : values) {
    v = std::nan("");
    refs.push_back({recio::ref_kind::real8, &v, 0});
  }
  // The reader is given this one line only, so a short line cannot borrow numbers from the next
  // one and is rejected.
  recio::text_records src(line);
  const recio::io_status st = recio::read_list_items(src, refs);
  if (!st.ok()) return false;
  for (double v : values)
    if (std::isnan(v)) return false;  // a null value or "/" left a number unread
  return true;
}

// Optical depth of row `row` of medium m recomputed from its stopping powers for the ion in
// projectile_az.
void recompute_depth(int32_t row, int32_t m, std::vector<double>& depth) {
  // Needs ranmac.dedxrd of the row to be filled and calmhi to have run for the ion, as putdata
  // arranges. s points at node 1 of the column and is read as ntr consecutive values. depth is
  // scratch space of the caller with at least ntr elements; the running sum starts at 0 on node 1
  // and adds one grid interval per step.
  const int32_t n = ranmac.ntr;
  const double* s = &ranmac.dedxrd(1, row, m);
  depth[0] = 0.0;
  for (int32_t j = 2; j <= n; ++j) {
    const double t1 = ranmac.tr(j - 1), t2 = ranmac.tr(j);
    depth[j - 1] = depth[j - 2] + opt1t2_qi(m, t1, t2, s, n);
  }
  for (int32_t j = 1; j <= n; ++j) ranmac.optmac(j, row, m) = depth[j - 1];
}

// The three pointers address node 1 of columns that lie consecutively in memory. The test on nw
// thins out the printout only; the tables themselves keep every node.
void print_columns(const double* stopping, const double* range, const double* depth) {
  for (int32_t j = 1; j <= ranmac.ntr; ++j)
    if (nw(j) == 1)
      kv_log(recio::format("(E12.4,3E12.4)", ranmac.tr(j), stopping[j - 1], range[j - 1],
                           depth[j - 1]));
}

// Media without a replacement are skipped here, while print_particle_tables lists all of them. The
// ion index serves as the charge too: symbol(i) and the printed Z both take i, so the ions must
// stay ordered by charge from 1.
void print_ion_tables() {
  const auto& x = stopping_tables_ext;
  kv_log("");
  kv_log(" Stopping powers, Ranges and Optical depths for");
  kv_log(" Ions with the charge in the interval Z=1-18");
  kv_log(" as have been calculated according to Tabulated");
  kv_log(
      recio::format("(                                                                "
                    "1X,A5,'-data for media with available ICRU/MSTAR data.')",
                    tag()));
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    if (x.irepl(m) != 1) continue;
    for (int32_t i = 1; i <= external_ions; ++i) {
      kv_log(recio::format(
          "(5X,                                                             'dE/dX, "
          "Range-Energy dependence and optical depth',               ' for Nucleus ',A2,  "
          "                                             '(',I2,',',I2,') in Medium No.:',I2,  "
          "                            ', RHO=',E12.5,' g/cm^3',' ICRU_DEDX=',I3,            "
          "            ',',2X,A5,'-data.')",
          symbol(i), i, int32_t(ion_list.apr20(i)), m, medium_tables.rhomed(m), icru_dedx(m),
          tag()));
      kv_log(recio::free_list().t("    E(MeV/A)    dE/dX(E)").t("Range(E)   Opt Depth").str());
      kv_log(recio::format("(12X,'  MeV*cm^2/g          cm  (unitless)')"));
      print_columns(&x.stpbbz(1, i, m), &x.ranbbz(1, i, m), &x.opdbbz(1, i, m));
    }
  }
}

void print_particle_tables() {
  static const char* const titles[] = {
      "(12X,10('-'),' PROTON ',    10('-'))", "(12X,10('-'),'    PI- ',    10('-'))",
      "(12X,10('-'),'    PI+ ',    10('-'))", "(12X,10('-'),' DEUTRON ', 9('-'))",
      "(12X,10('-'),' TRITON ', 10('-'))",    "(12X,10('-'),' HELIUM3 ', 9('-'))",
      "(12X,11('-'),' ALPHA ',  10('-'))"};
  // Matched with titles by position, so both arrays must change together: row 1 is the proton, 2
  // and 3 the pions, 9 to 11 deuteron, triton and helium-3, 12 the alpha. putdata takes its rows
  // from particle_codes.lpartz instead, and these literals have to agree with that mapping.
  constexpr int32_t rows[] = {1, 2, 3, 9, 10, 11, 12};
  kv_log("");
  kv_log(" Stopping powers, Ranges and Optical depths for");
  kv_log(" Protons, Pions, Deuterons, Tritons, He3 and Alphas");
  kv_log(" for all media EITHER as have been calculated");
  kv_log(" acc. to Modified Bethe-Bloch and Lindhard-Scharff");
  kv_log(
      recio::format("(                                                                "
                    "' formulas OR as have been replaced with ',A5,'-data')",
                    tag()));
  kv_log(" with rescaling of the Range and recalculation");
  kv_log(" of the Optical depth if necessary.");
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    kv_log(
        recio::format("(5X,'dE/dX, RANGE-ENERGY DEPENDENCE AND'                         "
                      "' OPTICAL DEPTH FOR MEDIUM NO.',I2,                               "
                      "', RHO=',E12.5,' g/cm^3')",
                      m, medium_tables.rhomed(m)));
    if (stopping_tables_ext.irepl(m) == 1)
      kv_log(
          recio::format("(5X,' Data for medium No.',I2,', ICRU_DEDX=',I3,                 "
                        "' have been replaced with ',A5,'-data.')",
                        m, icru_dedx(m), tag()));
    else
      kv_log(
          recio::format("(5X,' For medium No.',I2,                                        "
                        "' the VARNOK data are',                                           "
                        "' used. No replacement has been made.')",
                        m));
    for (int k = 0; k < 7; ++k) {
      const int32_t row = rows[k];
      kv_log("");
      kv_log(recio::format(titles[k]));
      kv_log(recio::format("('    E(MeV/A)    dE/dX(E)    Range(E)   Opt Depth')"));
      kv_log(recio::format("('              MeV*cm^2/g          cm  (unitless)')"));
      print_columns(&ranmac.dedxrd(1, row, m), &ranmac.ranmac(1, row, m),
                    &ranmac.optmac(1, row, m));
    }
  }
}

}  // namespace

// An empty result means that the id has no table; the suffix is then left off so that the caller
// can test with empty(). Elements use their symbol, except id 27, which has none here. Compounds
// are found by offset: id 99 is entry 0, "A-150.txt", and id 276 is entry 177, "Water.txt".
std::string icru_table_name(int32_t id) {
  std::string name;
  if (id >= 1 && id <= 98 && id != 27) {
    const std::string_view s = symbol(id);
    // A symbol stored as " C" has to give "C.txt", not a name that begins with a blank.
    name = std::string(s.substr(s.find_first_not_of(' ')));
  } else if (id >= 99 && id <= 278) {
    name = compound_names[id - 99];
  } else if (id == icru_graphite_id) {
    name = "Graphite";
  }
  return name.empty() ? name : name + ".txt";
}

void replacement(const char* wdir) {
  // Kept heavy-ion tables may date from before the replacement, so they are dropped before any
  // medium changes.
  clear_ion_tables();
  auto& x = stopping_tables_ext;
  // Runs over max_media rather than nummed, so no flag of an earlier call with more media is left
  // set.
  for (long m = 1; m <= max_media; ++m) x.irepl(m) = 0;
  dedx_tag = {'I', 'C', 'R', 'U', ' '};
  kv_info(
      recio::format("(' Looking for external replacement ',                           "
                    "'stopping power tables...')"));
  const std::span<const char> dir(wdir, std::strlen(wdir));
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    if (icru_dedx(m) > 0) {
      kv_info(recio::format("('   MEDIUM No.',I2,', ICRU ID=', I3)", m, icru_dedx(m)));
      // stopping_table_raw holds one table at a time, so stpropt must use it before the next
      // medium is read. A failed read leaves irepl(m) at 0 and stpropt is skipped.
      read_exstp(m, dir);
      if (x.irepl(m) == 1) stpropt(m);
    } else {
      kv_info(
          recio::format("('   Internal stopping power data will be used',                 "
                        "' for medium no.',I2,'.')",
                        m));
    }
  }
  // Called even when nothing was replaced: the copying then does nothing and the printout still
  // appears in the log.
  putdata();
}

// Does not stop the run for a missing or damaged file or an unsupported id. It warns and returns
// with irepl(m) still 0 from replacement, so the medium goes on with its internal data. Bad
// energies are the exception, as read_stp ends the run on them.
void read_exstp(const int32_t& m, std::span<const char> wdir) {
  const int32_t id = icru_dedx(m);
  stopping_table_raw.icrutab = id;
  const std::string name = icru_table_name(id);
  if (name.empty()) {
    kv_warn(recio::free_list().t("Unsupported ICRU ID in the input").t(" file mat.dat.").str());
    kv_warn(recio::format("('For MED=',I2,' replacement is cancelled.')", m));
    return;
  }
  // The whole path is kept: a long working directory must not hide the table file.
  std::vector<char> path(message_buffer_size, ' ');
  // The name is copied without a NUL, and the blanks that fill the buffer mark its end. The
  // directory is the reverse case: its span has no terminator, so a copy with a NUL appended is
  // passed on.
  std::memcpy(path.data(), name.data(), name.size());
  std::vector<char> dir(wdir.begin(), wdir.end());
  dir.push_back('\0');
  dirfilename(dir, path);
  // Taken after dirfilename so that the messages name the path that is really opened.
  const std::string shown = field_text(path);
  int32_t status = 0;
  read_stp(path, status);
  if (status == 0) {
    kv_info(
        recio::format("('   The file ',A,                                              "
                      "'   for media no.',I2,', ID=',I3,                                   "
                      "', was successfully read.')",
                      shown, m, id));
    // The only place that sets the flag. From here on stpropt and putdata treat the medium as
    // replaced.
    stopping_tables_ext.irepl(m) = 1;
    return;
  }
  // Reached for any nonzero status. stopping_table_raw may then be partly filled, which does no
  // harm as long as irepl(m) stays 0.
  kv_warn(
      recio::format("('The file ',A,                                                  "
                    "' for media no.',I2,', ID=',I3,                                   "
                    "', is absent or damaged.')",
                    shown, m, id));
  kv_warn(
      recio::free_list().t("Replacement by ").t("external stopping power table cancelled.").str());
}

void read_stp(std::span<const char> name, int32_t& status) {
  status = 0;
  const std::string path = field_text(name);
  std::error_code ec;
  // With the error_code argument a failed query does not throw; it counts as an absent file.
  if (!std::filesystem::exists(path, ec)) {
    status = 1;
    return;
  }
  std::ifstream in(path);
  if (!in) {
    status = 2;  // present but not readable
    return;
  }
  auto& raw = stopping_table_raw;
  std::string line;
  long line_number = 0;
  // i counts accepted data rows and advances only at the end of the body, so comment lines use up
  // no row. A file that ends early is damaged; lines after the last needed row are not looked at.
  for (long i = 1; i <= external_rows;) {
    if (!std::getline(in, line)) {
      status = 2;
      return;
    }
    ++line_number;
    // All 19 numbers must stand within the limit; text behind it, such as a remark, is dropped.
    if (line.size() > line_limit) line.resize(line_limit);
    if (!line.empty() && line[0] == '*') continue;
    double values[19];
    if (!read_row(line, values)) {
      status = 2;
      return;
    }
    // Energy 0 is node 1 of tr, where the internal stopping power is 0: the join ratio and
    // every range would be NaN. Unordered energies break the interpolation of every column.
    if (i == 1 && !(values[0] > 0.0)) refuse(path, line_number, values[0], "is not above 0");
    // Equal energies are refused as well as falling ones, because interpolation divides by energy
    // differences: after a row at 2.0 the next must lie above 2.0.
    if (i > 1 && !(values[0] > raw.etab(i - 1)))
      refuse(path, line_number, values[0], "does not exceed the energy of the row before");
    raw.etab(i) = values[0];
    // values[0] is the energy, so the ion of charge z sits at index z: values[1] is the proton and
    // values[18] the ion with Z=18.
    for (long z = 1; z <= external_ions; ++z) raw.stab(i, z) = values[z];
    ++i;
  }
}

void stpropt(const int32_t& m) {
  auto& x = stopping_tables_ext;
  const auto& raw = stopping_table_raw;
  // The quadratures and calmhi work for the ion in projectile_az, so the loop below overwrites it
  // with each listed ion. The copy brings back the caller's ion at the end.
  const projectile_az_block saved = projectile_az;
  int32_t ntr = ranmac.ntr;
  std::vector<double> range(ntr), depth(ntr), s(ntr);
  double column[external_rows];
  const int32_t rows = static_cast<int32_t>(external_rows);
  for (int32_t i = 1; i <= external_ions; ++i) {
    for (long r = 1; r <= external_rows; ++r) column[r - 1] = raw.stab(r, i);
    x.nbb1 = 0;
    x.nbb2 = 0;
    // The comparison is exact on purpose of the join: the first and last table energies must be
    // grid nodes themselves. On a grid 1, 2, 5, 10 a table from 2 to 5 gives nbb1=2 and nbb2=3,
    // while one that starts at 2.5 leaves nbb1 at 0 and ends the run.
    for (int32_t j = 1; j <= ntr; ++j) {
      if (ranmac.tr(j) == raw.etab(1)) x.nbb1 = j;
      if (ranmac.tr(j) == raw.etab(external_rows)) x.nbb2 = j;
    }
    if (x.nbb1 == 0 || x.nbb2 == 0) {
      // A table off the energy grid is bad input data: status 65.
      std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s",
                    recio::free_list().t("REPLACEMENT() NBB1=0 or NBB2=0").str().c_str());
      kv_err(message_text.msgbuf, ex::dataerr);
    }
    // Only nodes inside the table range are interpolated, so fquint is not asked to extrapolate.
    for (int32_t j = x.nbb1; j <= x.nbb2; ++j) {
      x.stpbbz(j, i, m) = fquint(ranmac.tr(j), &raw.etab(1), column, rows);
    }
    // Below the first and above the last table energy the internal stopping power is scaled to
    // join the table continuously.
    const double r1 = x.stpbbz(x.nbb1, i, m) / ranion.stpion(x.nbb1, i, m);
    const double r2 = x.stpbbz(x.nbb2, i, m) / ranion.stpion(x.nbb2, i, m);
    // With 220 in the table and 200 internally at node nbb1, r1 is 1.1 and each lower node gets
    // 1.1 times its internal value. The end nodes belong to these loops too, where the product
    // gives the table value back apart from rounding.
    for (int32_t j = 1; j <= x.nbb1; ++j) x.stpbbz(j, i, m) = r1 * ranion.stpion(j, i, m);
    for (int32_t j = x.nbb2; j <= ntr; ++j) x.stpbbz(j, i, m) = r2 * ranion.stpion(j, i, m);

    projectile_az.aproj = ion_list.apr20(i);
    projectile_az.zproj = ion_list.zpr20(i);
    kv_info(recio::format("(' Interpolating for Ion  ',A2,I3,' ...')", symbol(i),
                          int32_t(ion_list.apr20(i))));
    // Fills the heavy-ion cross sections for the ion just set, without printing. It must precede
    // the integration, or the optical depth would use those of the previous ion.
    calmhi(0);

    for (int32_t j = 1; j <= ntr; ++j) s[j - 1] = x.stpbbz(j, i, m);
    // Range and depth are running sums over the grid intervals, starting from 0 at node 1.
    // Interval ranges of 0.1 and 0.3 give 0, 0.1 and 0.4 at the first three nodes.
    range[0] = 0.0;
    depth[0] = 0.0;
    for (int32_t j = 2; j <= ntr; ++j) {
      const double t1 = ranmac.tr(j - 1), t2 = ranmac.tr(j);
      range[j - 1] = range[j - 2] + rt1t2_qi(m, t1, t2, s.data(), ntr);
      depth[j - 1] = depth[j - 2] + opt1t2_qi(m, t1, t2, s.data(), ntr);
    }
    for (int32_t j = 1; j <= ntr; ++j) {
      x.ranbbz(j, i, m) = range[j - 1];
      x.opdbbz(j, i, m) = depth[j - 1];
    }
  }
  projectile_az = saved;
}

// Needs stpropt to have run for each flagged medium. Ion tables are copied as they are, protons
// and alphas are taken from ions 1 and 2, and the remaining light nuclei are scaled from these.
// Pion rows are not written, so they keep internal data even in a replaced medium.
void putdata() {
  const auto& x = stopping_tables_ext;
  const projectile_az_block saved = projectile_az;
  const int32_t ntr = ranmac.ntr;
  std::vector<double> depth(ntr);
  // Range factor and ion column of the deuteron, triton and helium-3 rows, and their A and Z.
  struct scaled_row {
    int32_t jpart;
    double range_factor;
    int32_t ion;
    float a, z;
  };
  // The factor is the ratio of mass numbers to the listed ion of the same charge: 2/1 and 3/1
  // against the proton for deuteron and triton, 3/4 = 0.75 against the alpha for helium-3.
  constexpr scaled_row scaled[] = {
      {21, 2.0, 1, 2.0f, 1.0f}, {22, 3.0, 1, 3.0f, 1.0f}, {23, 0.75, 2, 3.0f, 2.0f}};
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    if (x.irepl(m) != 1) continue;
    for (long i = 1; i <= external_ions; ++i)
      for (int32_t j = 1; j <= ntr; ++j) {
        ranion.ranion(j, i, m) = x.ranbbz(j, i, m);
        ranion.opdion(j, i, m) = x.opdbbz(j, i, m);
        ranion.stpion(j, i, m) = x.stpbbz(j, i, m);
      }
    // Protons and alphas are the listed ions of charge 1 (A = 1) and 2 (A = 4).
    for (const auto& [jpart, ion] : {std::pair{2, 1}, std::pair{24, 2}}) {
      const int32_t row = particle_codes.lpartz(jpart);
      for (int32_t j = 1; j <= ntr; ++j) {
        ranmac.ranmac(j, row, m) = x.ranbbz(j, ion, m);
        ranmac.optmac(j, row, m) = x.opdbbz(j, ion, m);
        ranmac.dedxrd(j, row, m) = x.stpbbz(j, ion, m);
      }
    }
    // At equal energy per nucleon the stopping power is that of the same charge and the range
    // scales with the mass number; the optical depth is built again with the row's own
    // cross sections.
    for (const scaled_row& r : scaled) {
      const int32_t row = particle_codes.lpartz(r.jpart);
      for (int32_t j = 1; j <= ntr; ++j) {
        ranmac.ranmac(j, row, m) = r.range_factor * x.ranbbz(j, r.ion, m);
        ranmac.dedxrd(j, row, m) = x.stpbbz(j, r.ion, m);
      }
      projectile_az.aproj = r.a;
      projectile_az.zproj = r.z;
      calmhi(0);
      // Reads the stopping powers back from ranmac.dedxrd and uses the cross sections of the ion,
      // so the copy loop and calmhi must both come before it.
      recompute_depth(row, m, depth);
    }
  }
  // Restores mass and charge only. After a replacement the cross-section slot still holds the last
  // scaled nucleus, and has to be set up again before a heavy ion is transported.
  projectile_az = saved;
  print_ion_tables();
  print_particle_tables();
}

}  // namespace kv
