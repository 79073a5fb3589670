// Saving the keyword estimators: token files, compressed token files, text and CSV tables.
#include <cstring>
#include <ctime>
#include <string>

#include "geometry/ct_volume.hpp"
#include "geometry/geometry_blocks.hpp"
#include "run/banner.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/signals_timers.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/scoring_engine.hpp"
#include "scoring/output/compress.hpp"
#include "scoring/output/safe_save.hpp"
#include "scoring/output/token_file.hpp"
#include "transport/beam_source.hpp"

namespace kv {
namespace {

constexpr size_t max_path = 4096;

// A unit text held for the length of a save.
struct unit_text {
  // Owned here and released with free(), so the constructor must be given a malloc-family pointer
  // or null.
  char* s;
  explicit unit_text(char* text) : s(text) {}
  ~unit_text() { std::free(s); }
  unit_text(const unit_text&) = delete;
  unit_text& operator=(const unit_text&) = delete;
};

std::string local_time_text(const char* format) {
  char buf[max_path];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const size_t n = std::strftime(buf, sizeof buf, format, &local);
  // strftime returns 0 both for a result that does not fit and for an empty one; a non-empty
  // format then comes back unexpanded, and an empty format gives an empty string.
  return n > 0 || format[0] == '\0' ? std::string(buf, n) : std::string(format);
}

// Value of bin i of a page as the output shows it: rescaled, offset, ratio pages divided
// (the offset alone where the denominator is 0).
double token_value(const score_page& p, uint64_t i) {
  // With data 6, data2 3, rescale 10 and offset 1 the result is 6 / 3 * 10 + 1 = 21. Per-primary
  // pages are not divided here, unlike in table_value; _save_bdo stores the normalisation class
  // and the primary counts beside the data.
  const score_settings& s = *p.own_settings;
  if (p.two_accumulators)
    return p.data2[i] == 0.0 ? s.offset : p.data[i] / p.data2[i] * s.rescale + s.offset;
  return p.data[i] * s.rescale + s.offset;
}

// The text table's value: ratio pages divided, class-2 pages per primary and scaled to the
// estimator's Primaries value; 0 where a division has nothing to divide by.
double table_value(const score_page& p, uint64_t i, int64_t n, double primaries) {
  // A per-primary page with data 50, rescale 2, n 100 and primaries 1000 gives 50 * 2 / 100 * 1000
  // = 1000. The offset is added last, so it is not scaled, and it is still added where the
  // division yields 0.
  const score_settings& s = *p.own_settings;
  double v = p.data[i] * s.rescale;
  if (p.two_accumulators)
    v = p.data2[i] != 0.0 ? v / p.data2[i] : 0.0;
  else if (p.norm_class == norm::per_primary)
    v = n > 0 ? v / static_cast<double>(n) * primaries : 0.0;
  return v + s.offset;
}

bool has_particle_list(const score_estimator& est) {
  for (int32_t i = 0; i < est.npages; ++i)
    if (est.pages[i]->quantity == qty::mcpl) return true;
  return false;
}

}  // namespace

// A time-stamped name is expanded at the moment of the call, so two calls may give different
// names; save_estimator calls this once and keeps the result. Name and workdir are joined as they
// stand, so workdir must bring its own trailing slash: "out/" and "dose.bdo" give "out/dose.bdo".
std::string _saved_path(const score_estimator& est) {
  const std::string name = est.time_stamped ? local_time_text(est.name) : std::string(est.name);
  return name[0] == '/' || !est.workdir ? name : std::string(est.workdir) + name;
}

// The type number is the index into the table, so the order of names must follow the numbering of
// the geometry types: 2 gives "CYL". A new name needs the bound raised as well.
const char* _geometry_type_name(int32_t type) {
  static const char* const names[] = {"NONE",     "MSH",    "CYL", "ZONE",    "PLANE",
                                      "VOXSCORE", "DDDSPC", "ALL", "SPHSURF", "CYLSURF"};
  return type >= 0 && type < 10 ? names[type] : "UNKNOWN";
}

// Writes the tokens that describe the run rather than one estimator. The file start has to come
// first. Some tokens are left out when they do not apply, so a reader has to find them by tag, not
// by position.
int _save_bdo_header(std::FILE* f, int64_t primaries_done) {
  write_token_file_start(f);
  write_token_identity(f, 2);
  const int32_t jpart = beam_source.jpartsrc;
  const int32_t a_src = static_cast<int32_t>(beam_source.srcvals(1));
  const int32_t z_src = static_cast<int32_t>(beam_source.srcvals(2));
  const int32_t z = kv_particle_z(jpart, z_src), a = kv_particle_a(jpart, a_src);
  // Kinds below kind_none get mass 0, which makes the test on amu further down drop the
  // energy-per-u token and avoids a division by zero.
  const double amu = jpart >= kind_none ? kv_particle_mass_u(jpart, z_src, a_src) : 0.0;
  write_token_int(f, tag::source_jpart, &jpart, 1);
  write_token_int(f, tag::source_z, &z, 1);
  if (a > 0) write_token_int(f, tag::source_a, &a, 1);
  const double e = beam_source.srcvals(8);
  // The source energy counts as per nucleon when a is positive: 100 with a = 12 gives a total of
  // 1200, and per_a below is 100 again. Otherwise it is taken as the total.
  const double etot = a > 0 ? e * a : e;
  wf(f, tag::source_energy, &e, 1);
  wf(f, tag::source_total_energy, &etot, 1);
  if (amu > 1e-6) {
    const double per_u = etot / amu;
    wf(f, tag::source_energy_per_u, &per_u, 1);
  }
  if (a > 0) {
    const double per_a = etot / a;
    wf(f, tag::source_energy_per_a, &per_a, 1);
  }
  const beam_parameters_block& b = beam_parameters;
  // Values and tags are matched by position, here and in the integer arrays below, so a change of
  // order in one needs the same change in the other.
  const double reals[4] = {b.deltae, b.demin, b.neutrlcut, b.target_dose};
  const uint64_t real_tags[4] = {tag::deltae, tag::demin, tag::neutrlcut, tag::target_dose};
  for (int i = 0; i < 4; ++i) wf(f, real_tags[i], &reals[i], 1);
  const int32_t ints[13] = {b.stragg,    b.mscat,       b.nucre,  b.emtrans, b.beam_word11,
                            b.neutrfast, b.beam_word13, b.apcorr, b.ioffset, b.bmodmc,
                            b.bmodtrans, b.bmod_zone,   0};
  const uint64_t int_tags[12] = {
      tag::stragg,      tag::mscat,  tag::nucre,   tag::emtrans, tag::beam_word11, tag::neutrfast,
      tag::beam_word13, tag::apcorr, tag::ioffset, tag::bmodmc,  tag::bmodtrans,   tag::bmod_zone};
  for (int i = 0; i < 12; ++i) write_token_int(f, int_tags[i], &ints[i], 1);
  wi(f, tag::dose_particles, &b.dose_particles, 1);
  write_token_int(f, tag::ixfirs, &history_counters.ixfirs, 1);
  wi(f, tag::primaries_simulated, &primaries_done, 1);
  const int64_t t0 = static_cast<int64_t>(kv_timer_elapsed(0));
  const int64_t t1 = static_cast<int64_t>(kv_timer_elapsed(1));
  wi(f, tag::cpu_time_mark0, &t0, 1);
  wi(f, tag::cpu_time_mark1, &t1, 1);
  if (ct_header.ctloaded != 0) {
    const geo_ct_placement_block& c = geo_ct_placement;
    const double ang[2] = {c.cang, c.gang}, iso[3] = {c.icntx, c.icnty, c.icntz},
                 len[3] = {c.ctlenx, c.ctleny, c.ctlenz};
    wf(f, tag::ct_angles, ang, 2);
    wf(f, tag::ct_isocentre, iso, 3);
    wf(f, tag::ct_lengths, len, 3);
  }
  return 1;
}

int _save_bdo_estgeo(std::FILE* f, const score_geometry& g) {
  write_token_string(f, tag::geo_type, _geometry_type_name(g.type));
  write_token_string(f, tag::geo_name, g.name ? g.name : "");
  wf(f, tag::geo_start, g.start, 3);
  wf(f, tag::geo_stop, g.stop, 3);
  write_token_int(f, tag::geo_bins, g.nbin, 3);
  write_token_int(f, tag::geo_unit_ids, g.axis_unit, 3);
  unit_text units(_make_dunit(g.axis_unit[0], g.axis_unit[1], g.axis_unit[2], ";"));
  write_token_string(f, tag::geo_unit_texts, units.s);
  if (g.nvol > 0) {
    double* vol = static_cast<double*>(std::calloc(g.nvol, sizeof(double)));
    if (!vol) kv_error(ex::physics, "in _save_bdo_estgeo(): cannot calloc geo->_nvol doubles.\n");
    // The geometry keeps inverse volumes, the file holds volumes: 0.25 becomes 4. An inverse of 0
    // is written as 0 rather than as infinity.
    for (uint64_t i = 0; i < g.nvol; ++i)
      vol[i] = g.inverse_volumes[i] != 0.0 ? 1.0 / g.inverse_volumes[i] : 0.0;
    wf(f, tag::geo_volumes, vol, g.nvol);
    std::free(vol);
  }
  return 1;
}

// Each page opens with a separator token, and the tokens up to the next separator belong to it,
// since the page tags repeat from page to page. Write errors stay in the stream's error flag,
// which commit() tests or, for the scratch file, save_estimator.
int _save_bdo(std::FILE* f, const score_estimator& est, int64_t primaries_done) {
  _save_bdo_header(f, primaries_done);
  if (est.geometry) _save_bdo_estgeo(f, *est.geometry);
  write_token_string(f, tag::est_name, est.name);
  wf(f, tag::est_primaries, &est.primaries, 1);
  write_token_int(f, tag::est_pages, &est.npages, 1);
  for (int32_t ip = 0; ip < est.npages; ++ip) {
    const score_page& p = *est.pages[ip];
    kv_debug("Save page [%lu] type:>%i<\n", static_cast<unsigned long>(p.page_index), p.quantity);
    write_token_string(f, tag::page_separator, page_separator_text);
    write_token_int(f, tag::page_quantity, &p.quantity, 1);
    const int64_t index = static_cast<int64_t>(p.page_index), norm = p.norm_class;
    wi(f, tag::page_index, &index, 1);
    wi(f, tag::page_norm_class, &norm, 1);
    wf(f, tag::page_rescale, &p.own_settings->rescale, 1);
    wf(f, tag::page_offset, &p.own_settings->offset, 1);
    if (p.diff1_type != qty::none || p.diff2_type != qty::none) {
      const int32_t types[2] = {p.diff1_type, p.diff2_type};
      const double mins[2] = {p.diff1_min, p.diff2_min}, maxs[2] = {p.diff1_max, p.diff2_max};
      const int64_t bins[2] = {static_cast<int64_t>(p.diff1_bins),
                               static_cast<int64_t>(p.diff2_bins)};
      write_token_int(f, tag::page_diff_types, types, 2);
      wf(f, tag::page_diff_min, mins, 2);
      wf(f, tag::page_diff_max, maxs, 2);
      wi(f, tag::page_diff_bins, bins, 2);
    }
    write_token_int(f, tag::page_unit_ids, p.unit, 3);
    unit_text slash(_make_dunit(p.unit[0], p.unit[1], p.unit[2], "/"));
    unit_text semi(_make_dunit(p.unit[0], p.unit[1], p.unit[2], ";"));
    write_token_string(f, tag::page_unit_slash, slash.s);
    write_token_string(f, tag::page_unit_texts, semi.s);
    std::string names;
    for (uint64_t i = 0; i < p.nsettings; ++i)
      names += (i ? " " : "") + std::string(p.settings[i]->name ? p.settings[i]->name : "");
    if (p.nsettings > 0) write_token_string(f, tag::page_settings, names.c_str());
    names.clear();
    for (uint64_t i = 0; i < p.nfilters; ++i)
      names += (i ? " " : "") + std::string(p.filters[i]->name ? p.filters[i]->name : "");
    if (p.nfilters > 0) write_token_string(f, tag::page_filters, names.c_str());
    if (p.quantity == qty::mcpl) {
      kv_debug("MCPL detector, will write %lu particles\n",
               static_cast<unsigned long>(p.list_fill / list_slot::words));
      // A particle list goes out as raw doubles, without rescale or offset, because its slots hold
      // particle properties, not accumulated scores. list_fill counts doubles, not particles.
      wf(f, tag::page_data, p.data, p.list_fill);
      continue;
    }
    kv_debug("******* Write data ******* %lu data points \n",
             static_cast<unsigned long>(p.page_length));
    // At least one element is requested, since calloc of size 0 may return null and an empty page
    // would then look like an allocation failure. The converted values go to this copy, so the
    // accumulators stay as they were.
    double* values = static_cast<double*>(std::calloc(p.page_length ? p.page_length : 1, 8));
    if (!values) kv_error_malloc("_save_bdo() page data");
    for (uint64_t i = 0; i < p.page_length; ++i) values[i] = token_value(p, i);
    wf(f, tag::page_data, values, p.page_length);
    std::free(values);
  }
  return 1;
}

// Returns 1 when the estimator has a particle list, which makes _save_txt stop before the table,
// and 0 with nothing written otherwise.
int _save_txt_particles(std::FILE* f, const score_estimator& est) {
  if (!has_particle_list(est)) return 0;
  for (int32_t ip = 0; ip < est.npages; ++ip) {
    const score_page& p = *est.pages[ip];
    if (p.quantity != qty::mcpl) continue;
    std::fprintf(f, "#\n# page number %li\n", static_cast<long>(p.page_index));
    std::fprintf(f, "# PDG, X[cm], Y[cm], Z[cm], vx, vy, vz, e_kin[MeV]\n");
    // The bound admits whole records only: an incomplete one at the end of the list is not
    // printed.
    for (uint64_t k = 0; k + list_slot::words <= p.list_fill; k += list_slot::words) {
      std::fprintf(f, "%12.0f", p.data[k + list_slot::pdg]);
      for (int j = list_slot::x; j < list_slot::ekin; ++j)
        std::fprintf(f, " %13.6e", p.data[k + j]);
      std::fprintf(f, " %13.6e\n", p.data[k + list_slot::ekin]);
    }
  }
  return 1;
}

namespace {

constexpr const char* axis_names[3] = {"X", "Y", "Z"};

// The columns of a text or CSV table: the axes with more than one bin (their bin widths), and
// whether any page is differential (then one data line per differential bin) with the largest
// differential bin counts.
struct table_layout {
  bool csv = false;
  const char* sep = " ";
  bool differential = false;
  bool axis[3] = {};
  double w[3] = {};
  uint64_t d1max = 1, d2max = 1;
};

// Needs est.geometry to be set. Five bins from 0 to 10 give width 2; an axis without bins gets
// width 0 instead of a division by zero. The maxima run over every page because the pages share
// one set of columns.
table_layout layout_of(const score_estimator& est, bool csv) {
  const score_geometry& g = *est.geometry;
  table_layout t{};
  t.csv = csv;
  t.sep = csv ? "," : " ";
  for (int32_t ip = 0; ip < est.npages; ++ip)
    t.differential |= est.pages[ip]->diff1_bins > 1 || est.pages[ip]->diff2_bins > 1;
  for (int a = 0; a < 3; ++a) {
    t.axis[a] = g.nbin[a] > 1;
    t.w[a] = g.nbin[a] > 0 ? (g.stop[a] - g.start[a]) / g.nbin[a] : 0.0;
  }
  for (int32_t ip = 0; ip < est.npages; ++ip) {
    t.d1max = std::max<uint64_t>(t.d1max, est.pages[ip]->diff1_bins);
    t.d2max = std::max<uint64_t>(t.d2max, est.pages[ip]->diff2_bins);
  }
  return t;
}

// The comment lines of a text table that name its columns and the pages' units.
void write_column_comments(std::FILE* f, const score_estimator& est, const table_layout& t) {
  const score_geometry& g = *est.geometry;
  std::fprintf(f, "# Columns are:\n");
  for (int a = 0; a < 3; ++a)
    if (t.axis[a]) {
      unit_text u(_lookup_unit(g.axis_unit[a]));
      std::fprintf(f, "# %s [%s]\n", axis_names[a], u.s);
    }
  for (int32_t ip = 0; ip < est.npages; ++ip) {
    const score_page& p = *est.pages[ip];
    unit_text u(_make_dunit(p.unit[0], p.unit[1], p.unit[2], "/"));
    std::fprintf(f, "# Page(%lu) is of type: >%i< [%s]\n", static_cast<unsigned long>(p.page_index),
                 p.quantity, u.s);
  }
  // The last "#" leaves its line open: write_column_names continues it, so the names sit on a
  // comment line such as "# X Z Page(0)".
  std::fprintf(f, "#\n#");
}

// The column-name line: only the columns that the data lines hold.
void write_column_names(std::FILE* f, const score_estimator& est, const table_layout& t) {
  bool first = true;
  auto column = [&](const std::string& name) {
    // Text output puts the separator before the first name too, because it follows the open "#";
    // CSV starts with the bare name. The data lines keep the same rule.
    std::fprintf(f, "%s%s", t.csv && first ? "" : t.sep, name.c_str());
    first = false;
  };
  for (int a = 0; a < 3; ++a)
    if (t.axis[a]) column(axis_names[a]);
  // The order and conditions of these columns must match the col calls in write_bin_lines, or
  // names and values shift against each other.
  if (t.differential) {
    if (est.npages > 1) column("Page()");
    if (t.d1max > 1) column("Diff1(bin#)");
    if (t.d2max > 1) column("Diff2(bin#)");
    column("Data");
  } else {
    for (int32_t ip = 0; ip < est.npages; ++ip)
      column("Page(" + std::to_string(est.pages[ip]->page_index) + ")");
  }
  std::fputc('\n', f);
}

// The data lines of the geometry bin (ix, iy, iz): one per page and differential bin, or one
// with every page's value.
void write_bin_lines(std::FILE* f, const score_estimator& est, const table_layout& t, int64_t n,
                     const int32_t (&idx)[3], uint64_t gbin) {
  const score_geometry& g = *est.geometry;
  const uint64_t G = g.data_elements;
  const bool csv = t.csv;
  const char* sep = t.sep;
  // Prints the bin centres of the shown axes and returns whether the line is still empty, so that
  // the next column knows if a CSV separator is due. With start 0, width 2 and index 1 the centre
  // is 0 + 1.5 * 2 = 3.
  auto centres = [&] {
    bool lead = true;
    for (int a = 0; a < 3; ++a)
      if (t.axis[a]) {
        std::fprintf(f, "%s%e", csv && lead ? "" : sep, g.start[a] + (idx[a] + 0.5) * t.w[a]);
        lead = false;
      }
    return lead;
  };
  if (t.differential) {
    for (int32_t ip = 0; ip < est.npages; ++ip) {
      const score_page& p = *est.pages[ip];
      for (uint64_t j = 0; j < p.diff1_bins; ++j)
        for (uint64_t k = 0; k < p.diff2_bins; ++k) {
          bool lead = centres();
          auto col = [&](unsigned long v) {
            std::fprintf(f, "%s%lu", csv && lead ? "" : sep, v);
            lead = false;
          };
          if (est.npages > 1) col(p.page_index);
          // The widest page decides on the column, so a page with a single bin prints 0 here and
          // the columns stay aligned.
          if (t.d1max > 1) col(j);
          if (t.d2max > 1) col(k);
          // Geometry bins vary fastest in the page data, then the first differential axis, then
          // the second. With G 100, 10 first-axis bins, gbin 7, j 2 and k 3 the index is 7 + 100 *
          // (2 + 10 * 3) = 3207.
          const uint64_t i = gbin + G * (j + p.diff1_bins * k);
          std::fprintf(f, "%s%e\n", csv && lead ? "" : sep, table_value(p, i, n, est.primaries));
        }
    }
  } else {
    bool lead = centres();
    for (int32_t ip = 0; ip < est.npages; ++ip) {
      std::fprintf(f, "%s%e", csv && lead ? "" : sep,
                   table_value(*est.pages[ip], gbin, n, est.primaries));
      lead = false;
    }
    std::fputc('\n', f);
  }
}

}  // namespace

int _save_txt(std::FILE* f, const score_estimator& est, int64_t n, bool csv) {
  const score_geometry& g = *est.geometry;
  if (!csv) {
    std::fprintf(f, "# KORVESTA version %s   Build: %s\n", kv_version_text(), kv_build_date_text());
    std::fprintf(f, "# Calculated %s\n", local_time_text("%a, %d %b %Y %H:%M:%S %z").c_str());
  }
  if (!csv && _save_txt_particles(f, est)) return 1;

  const table_layout t = layout_of(est, csv);
  if (!csv) write_column_comments(f, est, t);
  write_column_names(f, est, t);
  const uint64_t G = g.data_elements;
  // An axis without bins counts as one, so the loops still run once along it.
  const int32_t nx = std::max(g.nbin[0], 1), ny = std::max(g.nbin[1], 1),
                nz = std::max(g.nbin[2], 1);
  // Lines run with z fastest, while the data are stored with x fastest, so the index is computed
  // for each bin instead of counted up. With nx 4, ny 3 and bin (1, 2, 1) it is 1 + 4 * (2 + 3 *
  // 1) = 21.
  for (int32_t ix = 0; ix < nx; ++ix)
    for (int32_t iy = 0; iy < ny; ++iy)
      for (int32_t iz = 0; iz < nz; ++iz) {
        const int32_t idx[3] = {ix, iy, iz};
        const uint64_t gbin =
            G == 1 ? 0 : ix + static_cast<uint64_t>(nx) * (iy + static_cast<uint64_t>(ny) * iz);
        write_bin_lines(f, est, t, n, idx, gbin);
      }
  return 1;
}

void save_estimator(const score_estimator& est, int64_t primaries_done) {
  const std::string workdir = est.workdir ? est.workdir : "";
  // Checked on the unexpanded name first; the test after _saved_path is needed too, because a time
  // format can grow when expanded, as "%Y" does from two characters to four.
  if (workdir.size() + std::strlen(est.name) > max_path - 2)
    kv_error(ex::config, "save_estimator: working dir + filename is a too long pathname.\n");
  const std::string path = _saved_path(est);
  if (path.size() > max_path)
    kv_error(ex::config, "save_estimator: save path is too long. Max %i characters.\n",
             static_cast<int>(max_path));
  safe_save out(path);
  if (!est.zipped) {
    kv_message("   Saving estimator to '%s'\n", path.c_str());
    if (est.format == est_format::text || est.format == est_format::csv)
      _save_txt(out.file(), est, primaries_done, est.format == est_format::csv);
    else
      _save_bdo(out.file(), est, primaries_done);
  } else {
    // The zipped branch writes the token form whatever est.format says. The whole token file goes
    // to raw first and is then compressed into out; raw is removed at the end of this block,
    // before the commit.
    scratch_file raw(path);
    _save_bdo(raw.file(), est, primaries_done);
    // The token writers do not report short writes, so the error flag is tested here, before an
    // incomplete file gets compressed; the plain branch gets the same test in commit().
    if (std::fflush(raw.file()) != 0 || std::ferror(raw.file()))
      kv_error(ex::ioerr, "Could not save '%s': write failed; the previous file is kept.\n",
               path.c_str());
    // kv_file_compress reads from the current position, which is the end of the file after
    // writing.
    std::rewind(raw.file());
    kv_message("   Saving zipped estimator to '%s'\n", path.c_str());
    if (kv_file_compress(raw.file(), out.file()) != 1)
      kv_error(ex::software, "Could not compress '%s'.\n", path.c_str());
  }
  out.commit();
  kv_debug("   Saving estimator to '%s' completed\n", path.c_str());
}

// Saves the estimators one after another, each through its own temporary file and commit, so those
// already saved stay in place if a later one fails.
int kv_score_save(workspace_scorer& ws, int64_t primaries_done) {
  if (ws.nestimators == 0) return 0;
  for (uint64_t e = 0; e < ws.nestimators; ++e) {
    const score_estimator& est = *ws.estimators[e];
    if (est.format == est_format::token || est.format == est_format::text ||
        est.format == est_format::csv)
      save_estimator(est, primaries_done);
  }
  kv_message("   Saved all %ld estimator(s)\n", static_cast<long>(ws.nestimators));
  return 1;
}

}  // namespace kv
