// Reading the fixed-column detectors file into the detector tables: the cards of each kind,
// the scoring types, the differential and selection cards, and the accumulators.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "geometry/ct_volume.hpp"
#include "recio/list_directed.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/card_reader.hpp"
#include "run/constants.hpp"
#include "run/file_units.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/run_blocks.hpp"
#include "run/text_utils.hpp"
#include "scoring/keyword/scoring_engine.hpp"
#include "scoring/legacy/beam_projectile.hpp"
#include "scoring/legacy/detector_slots.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/legacy_scoring.hpp"
#include "scoring/legacy/legacy_token_files.hpp"
#include "scoring/legacy/spc_grid.hpp"
#include "scoring/output/safe_save.hpp"
#include "transport/beam_source.hpp"

namespace kv {

namespace {

using recio::free_list;
using recio::io_status;

constexpr const char* diff_names[] = {"ENERGY", "LET", "ANGLE"};

// Threshold of the Q detectors: the single-precision 0.1 widened.
constexpr float q_threshold = 0.1f;  // MeV per nucleon

enum class kind { geomap, zone, trace, plane, voxscore, mesh };

// The card reader's state: the file, its current card and the line counter.
struct card_file {
  std::string path;
  std::array<char, detector_card_length> card{};
  int line = 0;  // lines read so far

  // The next card; false when it is blank (the end of the detector list).
  bool next() {
    skipcommlc(unit_detect, card, line);
    return lengthzero(card) > 0;
  }
  std::string_view text() const { return std::string_view(card.data(), card.size()); }
  std::string trimmed() const { return std::string(field_text(card)); }
  std::string where() const { return path + " line " + std::to_string(line); }
};

[[noreturn]] void refuse(const std::string& text) { kv_err(text, ex::config); }

// A card read with the pieces of the message of its kind on failure.
template <class... Args>
void read_or_refuse(const card_file& in, const char* what, const char* fmt, Args&&... vars) {
  const io_status st = recio::read_format(in.text(), fmt, vars...);
  if (st.ok()) return;
  refuse(free_list()
             .t(what)
             .t(" in line ")
             .i(in.line)
             .t(" :")
             .t(" -->")
             .t(in.trimmed())
             .t("<--")
             .str());
}

// A card without an error branch of its own: a bad field is bad input data.
template <class... Args>
void read_or_end(const card_file& in, const char* fmt, Args&&... vars) {
  const io_status st = recio::read_format(in.text(), fmt, vars...);
  if (st.ok()) return;
  kv_error(ex::dataerr, "%s: %s '%s' in column %d of the card '%s'\n", in.where().c_str(),
           st.message.c_str(), st.value.c_str(), st.column, in.trimmed().c_str());
}

void copy_field(std::span<char> dest, std::string_view src) {
  std::fill(dest.begin(), dest.end(), ' ');
  std::copy_n(src.begin(), std::min(src.size(), dest.size()), dest.begin());
}

bool starts_with(std::span<const char> text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

bool kind_of(std::span<const char> card, kind& k) {
  if (starts_with(card, "GEOMAP")) {
    k = kind::geomap;
  } else if (starts_with(card, "ZONE") || starts_with(card, "DZONE")) {
    k = kind::zone;
  } else if (starts_with(card, "TRACE")) {
    k = kind::trace;
  } else if (starts_with(card, "PLANE") || starts_with(card, "DPLANE")) {
    k = kind::plane;
  } else if (starts_with(card, "VOXSCORE")) {
    k = kind::voxscore;
  } else if (starts_with(card, "MSH") || starts_with(card, "DMSH") || starts_with(card, "CYL") ||
             starts_with(card, "DCYL")) {
    k = kind::mesh;
  } else {
    return false;
  }
  return true;
}

void clear_column(long n) {
  for (long s = 1; s <= idet_slots; ++s) detector_tables.idet(s, n) = -1;
  for (long s = 1; s <= det_slots; ++s) detector_tables.det(s, n) = 0.0;
}

void set_det(long n, const double (&v)[6], long first = 1) {
  for (long s = 0; s < 6; ++s) detector_tables.det(first + s, n) = v[s];
}

// Seed offset, suffix and working directory of detector n's file name; prints it.
void finish_file_name(long n, std::string_view name) {
  detfile_text& f = detector_tables.detfile(n);
  remleadspace(f);
  padnumber(f, beam_parameters.ioffset);
  const char* suffix = geotyp_is(n, "TRACE") ? ".csv" : name == "SPC" ? ".spc" : ".bdo";
  fixsuffix(f, std::span<const char>(suffix, 4));
  dirfilename(input_file_paths.wdir, f);
  kv_info(free_list().t("  Detector output filename: ").t(field_text(f)).str());
}

int32_t type_code(long n, const char (&raw)[10], std::string_view name) {
  for (const type_name& t : type_names)
    if (name == t.name) return t.code;
  refuse(free_list()
             .t("Unknown detector scoring type >")
             .t(std::string_view(raw, 10))
             .t("< in detector no:")
             .i(n)
             .str());
}

// The slots a detector of this type occupies beyond its own.
long extra_slots(int32_t type) {
  if (type == score_type::spc) return 1 + spc_species();
  return auxiliary_type(type) >= 0 ? 1 : 0;
}

// A detector's file is checked at set-up: an input or the log would be destroyed by the first
// save, and a folder where no file can be made would lose the run at that save.
void check_detector_file(int32_t n, const std::string& where) {
  const std::string path(field_text(detector_tables.detfile(n)));
  if (path.empty()) return;
  const auto& f = input_file_paths;
  for (const char* input : {f.fname_beam, f.fname_geo, f.fname_mat, f.fname_det, f.fname_for017,
                            f.fname_neutron, kv_log_file_name()})
    if (kv_same_file(path, input))
      kv_err("In " + where + ": detector " + std::to_string(n) + " writes the file '" + path +
                 "', which is the input or log file " + input,
             ex::config);
  kv_check_output_creatable(path, "In " + where);
}

// The name card's type of detector n, with its file name set and checked, and the checks of
// what the type needs.
int32_t read_type(const card_file& in, int32_t n, std::string_view name,
                  const char (&name_raw)[10]) {
  auto& t = detector_tables;
  finish_file_name(n, name);
  check_detector_file(n, in.where());
  const int32_t type = type_code(n, name_raw, name);
  t.idet(idet_slot::type, n) = type;
  if (type == score_type::ddd && !geotyp_is(n, "CYL")) refuse("DDD supports only CYL mesh");
  if (type == score_type::q) t.det(det_slot::threshold, n) = static_cast<double>(q_threshold);
  // A depth-sliced mesh needs the depth grid that only an SPC group builds.
  if ((geotyp_is(n, "MSHZ") || geotyp_is(n, "DMSHZ")) && type != score_type::spc)
    refuse("In " + in.where() + ": " + std::string(field_text(t.geotyp(n))) +
           " is only available through an SPC detector (it needs its depth grid).");
  if (n + extra_slots(type) > max_detectors)
    refuse("In " + in.where() + ": detector " + std::to_string(n) + " of type " +
           std::string(name) + " needs " + std::to_string(extra_slots(type) + 1) +
           " detector slots; only " + std::to_string(max_detectors - n + 1) + " of " +
           std::to_string(max_detectors) + " remain.");
  return type;
}

// A GEOMAP detector writes its map at once, unless -N is given.
void write_map(const card_file& in, int32_t n, const std::array<char, 10>& name_field) {
  auto& t = detector_tables;
  t.idet(idet_slot::diff_bins, n) = 1;  // a map has no differential axis
  if (beam_parameters.ioffset < 0) {
    if (run_options.legacybdo == 1)
      geomap(det_column(n), idet_column(n), name_field, t.detfile(n), t.geotyp(n));
    else
      savegeomap2(n);
  } else {
    kv_info(free_list()
                .t("Line ")
                .i(in.line)
                .t(": ")
                .t("If -N option is specified,")
                .t(" then GEOMAP cards will be ignored.")
                .str());
  }
}

// The differential card of a D kind: bounds, bins, SPC depth parameter r and variable. Returns
// false when the file ends.
bool read_differential_card(card_file& in, int32_t n, double& r) {
  auto& t = detector_tables;
  if (!in.next()) return false;
  double lo = 0.0, hi = 0.0;
  int32_t nbins = 0;
  char rfield[10], var[10];
  read_or_end(in, "(10X,2D10.3,I10,A10,A10)", lo, hi, nbins, rfield, var);
  t.det(det_slot::diff_low, n) = lo;
  t.det(det_slot::diff_high, n) = hi;
  t.idet(idet_slot::diff_bins, n) = nbins;
  if (lengthzero(rfield) > 0) read_or_end(in, "(40X,D10.3)", r);
  if (nbins < 0 && !(lo > 0.0))
    refuse(free_list()
               .t("For logarithmic binning,")
               .t(" lower bound must be larger than zero.")
               .t(" In ")
               .t(in.where())
               .str());
  std::array<char, 10> v{};
  std::copy_n(var, 10, v.begin());
  remleadspace(v);
  const std::string_view vname = field_text(v);
  int32_t code = -1;
  for (int i = 0; i < 3; ++i)
    if (vname == diff_names[i]) code = i + 1;
  if (code < 0)
    refuse(free_list()
               .t("Unknown differential scoring type ")
               .t(std::string_view(var, 10))
               .t(" in detector no:")
               .i(n)
               .t(" in ")
               .t(in.where())
               .str());
  t.idet(idet_slot::diff_variable, n) = code;
  if (!(lo < hi))
    refuse(free_list()
               .t("Upper differential bin must be")
               .t(" larger than lower differential bin")
               .t(" at detector number ")
               .i(n)
               .t(field_text(t.geotyp(n)))
               .t(" in ")
               .t(in.where())
               .str());
  return true;
}

// One integer field of the selection card, or the end of the run naming the card.
template <class... Args>
void read_selection(const card_file& in, const std::string& line, const char* fmt, Args&&... vars) {
  const io_status st = recio::read_format(line, fmt, vars...);
  if (!st.ok())
    kv_error(ex::dataerr, "%s: %s '%s' in the selection card '%s'\n", in.where().c_str(),
             st.message.c_str(), st.value.c_str(), line.c_str());
}

// The selection card of a heavy-ion or LETFLU detector: Z and A, or the medium of the LET.
// Returns false when the file ends.
bool read_selection_card(card_file& in, int32_t n, int32_t type) {
  auto& t = detector_tables;
  std::string line;
  do {
    if (!recio::read_line(unit_detect, line).ok()) return false;
    ++in.line;
  } while (!line.empty() && line[0] == '*');
  if (t.idet(idet_slot::particle, n) == kind_heavy_ion) {
    int32_t z = 0, a = 0;
    read_selection(in, line, "(10X,2I10)", z, a);
    t.idet(idet_slot::z, n) = z;
    t.idet(idet_slot::a, n) = a;
  }
  if (type == score_type::letflu) {
    int32_t medium = 0;
    read_selection(in, line, "(30X,I10)", medium);
    t.idet(idet_slot::letflu_medium, n) = medium > 0 ? medium : -1;
    if (medium <= 0) {
      kv_log("");
      kv_log(free_list().t("  In detector:").t(field_text(t.detfile(n))).str());
      kv_log(free_list()
                 .t("  Unknown medium for LET weighted fluence, ")
                 .t("using the medium of the geometry instead.")
                 .str());
    }
  }
  return true;
}

// The auxiliary detector of a ratio type (a copy of n with the denominator's type), then the
// placeholders of the detector or its SPC group; n ends at the last slot used.
void add_placeholders(int32_t& n, int32_t type, double r, const std::string& where) {
  auto& t = detector_tables;
  const int32_t aux = auxiliary_type(type);
  if (aux >= 0) {
    const long m = n + 1;
    for (long s = 1; s <= idet_slots; ++s) t.idet(s, m) = t.idet(s, n);
    for (long s = 1; s <= det_slots; ++s) t.det(s, m) = t.det(s, n);
    t.geotyp(m) = t.geotyp(n);
    t.detfile(m) = t.detfile(n);
    t.idet(idet_slot::type, m) = aux;
    idetmem(idet_column(n), t.nplace);
    n = static_cast<int32_t>(m);
  }
  if (type == score_type::spc) {
    setupspc(n, r, where);
  } else if (type != score_type::none && !geotyp_is(n, "GEOMAP")) {
    idetmem(idet_column(n), t.nplace);
  } else if (type == score_type::none) {
    t.idet(idet_slot::placeholders, n) = 0;
    t.idet(idet_slot::spatial_bins, n) = 0;
  }
}

// Everything of one detector after its kind's cards: file name, type, map, differential and
// selection cards, auxiliary detectors and placeholders. Returns false when the file ends.
bool finish_detector(card_file& in, int32_t& n, kind k, const char (&name_raw)[10]) {
  auto& t = detector_tables;
  std::array<char, 10> name_field{};
  std::copy_n(name_raw, 10, name_field.begin());
  remleadspace(name_field);
  const std::string name(field_text(name_field));
  const int32_t type = read_type(in, n, name, name_raw);
  if (k == kind::geomap) write_map(in, n, name_field);
  double r = -1.0;  // SPC depth parameter, cm
  if (t.geotyp(n)[0] == 'D') {
    if (!read_differential_card(in, n, r)) return false;
  } else {
    t.idet(idet_slot::diff_bins, n) = 1;
  }
  if (t.idet(idet_slot::particle, n) == kind_heavy_ion || type == score_type::letflu)
    if (!read_selection_card(in, n, type)) return false;
  check_detector_scoring(n, in.where());
  add_placeholders(n, type, r, in.where());
  return true;
}

// The fields the kind cards of one detector fill: the kind keyword, the output file, the name
// of the scoring type and the six bounds.
struct kind_fields {
  char geo[10];
  char file[detfile_length];
  double v[6] = {};
};

// The bin counts of the three axes of detector n.
void set_bins(int32_t n, const int32_t (&b)[3]) {
  for (long a = 0; a < 3; ++a) detector_tables.idet(idet_slot::bins_1 + a, n) = b[a];
}

void read_geomap_cards(card_file& in, int32_t n, kind_fields& f, char (&name)[10]) {
  auto& t = detector_tables;
  read_or_refuse(in, "Parsing GEODAT card in detect.dat", "(A10,6D10.3)", f.geo, f.v);
  set_det(n, f.v);
  in.next();
  int32_t b[3] = {0, 0, 0};
  read_or_refuse(in, "Parsing GEODAT card in detect.dat", "(10X,3I10,10X,A10,A4096)", b, name,
                 f.file);
  set_bins(n, b);
  t.idet(idet_slot::particle, n) = any_particle;
  if (b[0] < 1 || b[1] < 1 || b[2] < 1)
    refuse(free_list()
               .t("In detect.dat, detector ")
               .i(n)
               .t(" Bin size must be larger than zero.")
               .t(" In ")
               .t(in.where())
               .str());
}

void read_zone_card(const card_file& in, int32_t n, kind_fields& f, char (&name)[10]) {
  auto& t = detector_tables;
  int32_t first = 0, last = 0, particle = 0;
  read_or_refuse(in, "parsing ZONE card in detect.dat", "(A10,2I10,10X,I10,A10,A4096)", f.geo,
                 first, last, particle, name, f.file);
  t.idet(idet_slot::first_zone, n) = first;
  t.idet(idet_slot::bins_1, n) = last < first ? 1 : last - first + 1;
  t.idet(idet_slot::bins_2, n) = 1;
  t.idet(idet_slot::bins_3, n) = 1;
  t.idet(idet_slot::particle, n) = particle;
}

void read_trace_card(const card_file& in, int32_t n, kind_fields& f, char (&name)[10]) {
  auto& t = detector_tables;
  int32_t first = 0, last = 0;
  char file10[10];
  read_or_refuse(in, "parsing TRACE card in detect.dat:", "(A10,I10,I10,30X,A10)", f.geo, first,
                 last, file10);
  if (first < 1) first = 0;
  if (last < 1) last = 100;
  if (first > last)
    refuse(free_list()
               .t("parsing TRACE card in detect.dat")
               .t(" in line ")
               .i(in.line)
               .t(":")
               .t(" stop particle smaller than start particle.")
               .t(" Start,stop:")
               .i(first)
               .i(last)
               .t(in.trimmed())
               .str());
  t.idet(idet_slot::bins_1, n) = first;
  t.idet(idet_slot::bins_2, n) = last;
  t.idet(idet_slot::bins_3, n) = 0;
  t.idet(idet_slot::particle, n) = any_particle;
  copy_field(name, "NONE");
  std::fill(f.file, f.file + detfile_length, ' ');
  std::copy_n(file10, 10, f.file);
}

bool read_plane_cards(card_file& in, int32_t n, kind_fields& f, char (&name)[10]) {
  auto& t = detector_tables;
  // The short form gives only the point; it is told apart by its empty normal columns.
  const std::string_view c = in.text();
  const bool short_card = c.substr(40, 30).find_first_not_of(' ') == std::string_view::npos;
  double p[3] = {};
  io_status st;
  if (!short_card) st = recio::read_format(c, "(A10,6D10.3)", f.geo, f.v);
  if (short_card || !st.ok()) {
    read_or_end(in, "(A10,3D10.3)", f.geo, p);
    // The normal is the source direction (polar angle and azimuth in single precision).
    const float theta = beam_source.srcvals(10), phi = beam_source.srcvals(11);
    const double ct = std::cos(theta), sf = std::sin(phi), cf = std::cos(phi);
    std::copy_n(p, 3, f.v);
    vectfly(ct, sf, cf, f.v[3], f.v[4], f.v[5]);
  }
  set_det(n, f.v);
  set_bins(n, {1, 1, 1});
  if (!in.next()) return false;
  int32_t particle = 0;
  read_or_end(in, "(40X,1I10,A10,A4096)", particle, name, f.file);
  t.idet(idet_slot::particle, n) = particle;
  return true;
}

void read_voxscore_card(const card_file& in, int32_t n, kind_fields& f, char (&name)[10]) {
  auto& t = detector_tables;
  if (ct_header.ctloaded == 0) refuse("VOXSCORE activated, but no CT was loaded.");
  t.idet(idet_slot::bins_1, n) = ct_header.ctdimx;
  t.idet(idet_slot::bins_2, n) = ct_header.ctdimy;
  t.idet(idet_slot::bins_3, n) = ct_header.ctdimz;
  // The CT grid from the origin, its voxel sizes in mm.
  t.det(det_slot::low_1, n) = t.det(det_slot::low_2, n) = t.det(det_slot::low_3, n) = 0.0;
  t.det(det_slot::high_1, n) = ct_header.ctdimx * ct_header.ctpxsize / mm_per_cm;
  t.det(det_slot::high_2, n) = ct_header.ctdimy * ct_header.ctpxsize / mm_per_cm;
  t.det(det_slot::high_3, n) = ct_header.ctdimz * ct_header.ctsldist / mm_per_cm;
  t.det(det_slot::inverse_volume, n) =
      1.0 /
      ((t.det(det_slot::high_3, n) - t.det(det_slot::low_3, n)) / t.idet(idet_slot::bins_3, n) *
       ((t.det(det_slot::high_2, n) - t.det(det_slot::low_2, n)) / t.idet(idet_slot::bins_2, n)) *
       ((t.det(det_slot::high_1, n) - t.det(det_slot::low_1, n)) / t.idet(idet_slot::bins_1, n)));
  int32_t particle = 0;
  read_or_end(in, "(A10,30X,1I10,A10,A4096)", f.geo, particle, name, f.file);
  t.idet(idet_slot::particle, n) = particle;
}

bool read_mesh_cards(card_file& in, int32_t n, kind_fields& f, char (&name)[10]) {
  auto& t = detector_tables;
  read_or_end(in, "(A10,6D10.3)", f.geo, f.v);
  set_det(n, f.v);
  if (!in.next()) return false;
  int32_t b[3] = {0, 0, 0}, particle = 0;
  read_or_end(in, "(10X,4I10,A10,A4096)", b, particle, name, f.file);
  set_bins(n, b);
  t.idet(idet_slot::particle, n) = particle;
  if (b[0] < 1 || b[1] < 1 || b[2] < 1) {
    kv_console_err("*** Error: In detect.dat, detector %d\n", n);
    kv_console_err("Bin size must be larger than zero. In %s\n", in.where().c_str());
    kv_exit_f(ex::config);
  }
  return true;
}

// Reads the cards of the kind of the first card; false when the file ends within them.
bool read_kind_cards(card_file& in, int32_t n, kind k, char (&name)[10]) {
  auto& t = detector_tables;
  kind_fields f;
  switch (k) {
    case kind::geomap:
      read_geomap_cards(in, n, f, name);
      break;
    case kind::zone:
      read_zone_card(in, n, f, name);
      break;
    case kind::trace:
      read_trace_card(in, n, f, name);
      break;
    case kind::plane:
      if (!read_plane_cards(in, n, f, name)) return false;
      break;
    case kind::voxscore:
      read_voxscore_card(in, n, f, name);
      break;
    case kind::mesh:
      if (!read_mesh_cards(in, n, f, name)) return false;
      break;
  }
  std::copy_n(f.geo, geotyp_length, t.geotyp(n).begin());
  std::copy_n(f.file, detfile_length, t.detfile(n).begin());
  return true;
}

void allocate_bins() {
  auto& b = detector_bins;
  const auto count = static_cast<std::size_t>(detector_tables.nplace);
  try {
    b.bin.assign(count, 0.0);
    b.bin2.assign(count, 0.0);
  } catch (const std::bad_alloc&) {
    kv_error_malloc("initdet() bin and bin2");
  }
}

}  // namespace

void vectfly(const double& ct, const double& sf, const double& cf, double& u, double& v,
             double& w) {
  const double st = std::sqrt(1.0 - ct * ct);
  w = ct;
  u = cf * st;
  v = sf * st;
}

void initdet() {
  auto& t = detector_tables;
  kv_info("");
  kv_info("Initializing detectors from detect.dat...");
  card_file in;
  in.path = std::string(input_file_paths.fname_det,
                        static_cast<std::size_t>(lengthzero(input_file_paths.fname_det)));
  open_unit_or_end(unit_detect, in.path);
  t.nplace = 0;
  int32_t n = 1;
  while (n <= max_detectors) {
    if (!in.next()) break;
    kind k{};
    if (!kind_of(in.card, k)) {
      // A file whose first card is no detector kind holds neither form of the detectors file.
      const std::string unknown = "In " + in.where() + ": unknown detector kind >" +
                                  std::string(in.card.data(), geotyp_length) + "<";
      refuse(n == 1 ? "Unknown format of detect.dat: " + unknown : unknown);
    }
    clear_column(n);
    char name[10];
    std::fill_n(name, 10, ' ');
    if (!read_kind_cards(in, n, k, name)) break;
    if (!finish_detector(in, n, k, name)) break;
    ++n;
  }
  // The table ends at max_detectors; cards after it are not read, which the log must say.
  if (n > max_detectors && in.next())
    kv_warn("In " + in.where() + ": the detector table is full (" + std::to_string(max_detectors) +
            " detectors); this card and those after it are not read.");
  t.ndet = n - 1;
  kv_info(free_list()
              .t("  Number of detectors initialized   :          ")
              .i(t.ndet)
              .t(" (including internal auxilliary detectors)")
              .str());
  kv_info(free_list().t("  Placeholders needed               : ").i8(t.nplace).str());
  kv_info(
      free_list().t("  Memory to be allocated for scoring: ").i8(16 * t.nplace).t(" bytes").str());
  // bin and bin2 in memory; one 8-byte value per bin in the detector files.
  report_scoring_size(16.0 * static_cast<double>(t.nplace), 8.0 * static_cast<double>(t.nplace));
  allocate_bins();
  kv_info("  initialization successfully completed.");
  kv_info("");
  recio::close_unit(unit_detect);
}

}  // namespace kv
