// Reader of beam.dat: the keys, the finished default spot, the seeding and the export.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "recio/fortran.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/history_blocks.hpp"
#include "run/keyword_reader.hpp"
#include "run/messages.hpp"
#include "run/number_scan.hpp"
#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/paths.hpp"
#include "run/random.hpp"
#include "run/vector_math.hpp"
#include "run/workspace.hpp"
#include "transport/beam/beam_model.hpp"
#include "transport/beam/beam_setup.hpp"

namespace kv {
namespace {

// Heaviest beam ion: the element table holds the elements H to Fm by Z; its rows above 100 are
// special nuclides, and larger indices lie outside it.
constexpr int max_ion_z = 100;

// Smallest share of the energy distribution inside the TCUT0 bounds that the sampler is asked
// to meet: below it every primary would take a million or more draws, which is a hang rather
// than a cut.
constexpr double tcut_min_acceptance = 1e-6;

// Largest magnitude a beam.dat number may have (cm, MeV, MeV/c, mrad, deg): anything larger is a
// typing error, and squares of it would overflow single precision.
constexpr float max_beam_magnitude = 1e10f;

// The line being read and what the end of the file needs to know of earlier lines.
struct beam_reader {
  const char* fname = nullptr;
  int line = 0;
  const char* value = "";
  int jpart = 0;
  int hiproj_a = 0;
  int hiproj_z = 0;
  int jpart_line = 0;
  int hiproj_line = 0;
  int tcut_line = 0;  // 0 when no TCUT0 line was given
  int tmax_line = 0;  // 0 when no TMAX0 line was given
};

[[noreturn]] void parse_error(const beam_reader& r) {
  kv_error(ex::config, "in %s line %i: parse error '%s'", r.fname, r.line, r.value);
}

using scan::int32;
using scan::longs;

bool only_blanks(const char* s) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  return *s == '\0';
}

// Reads from min to max numbers of the value into v (the rest keep their values). Fewer numbers,
// anything else after them, a value that is not finite or one beyond max_beam_magnitude is the
// parse error. Returns the count read.
int read_floats(const beam_reader& r, float* v, int min, int max) {
  const char* end = nullptr;
  const int n = scan::numbers(r.value, v, max, &end);
  if (n < min || !only_blanks(end)) parse_error(r);
  for (int k = 0; k < n; ++k)
    if (!(std::fabs(v[k]) <= max_beam_magnitude)) parse_error(r);
  return n;
}

float exactly_one_float(const beam_reader& r) {
  float v = 0.0f;
  read_floats(r, &v, 1, 1);
  return v;
}

// One integer ("%i": the base from its prefix) and nothing after it.
bool scan_int(const char* s, int& out) {
  const char* end = nullptr;
  return int32(s, out, &end) && only_blanks(end);
}

int exactly_one_int(const beam_reader& r) {
  int v = 0;
  if (!scan_int(r.value, v)) parse_error(r);
  return v;
}

// A mode switch: an integer from 0 to max, with the messages of its key.
int8_t read_mode(const beam_reader& r, const char* key, int max, bool unknown_message) {
  int v = 0;
  if (!scan_int(r.value, v)) {
    if (unknown_message)
      kv_error(ex::config, "in %s line %i: unknown %s mode '%s'", r.fname, r.line, key, r.value);
    parse_error(r);
  }
  if (v < 0 || v > max)
    kv_error(ex::config, "in %s line %i: invalid %s mode '%i'", r.fname, r.line, key, v);
  return static_cast<int8_t>(v);
}

// The code of the value's first character; no character ends the run.
int8_t read_char(const beam_reader& r, const char* key) {
  if (r.value[0] == '\0')
    kv_error(ex::config, "in %s line %i: unknown %s mode '%s'", r.fname, r.line, key, r.value);
  return static_cast<int8_t>(r.value[0]);
}

// The first word of text (a side-file name); empty when there is none.
std::string first_word(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  const char* end = text;
  while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
  return std::string(text, static_cast<std::size_t>(end - text));
}

// Skips one number at the start of text.
const char* after_number(const char* text) {
  char* end = nullptr;
  std::strtod(text, &end);
  return end;
}

// A side file named in beam.dat: an absolute name as it stands, else under the working
// directory.
std::string side_file_path(const beam_workspace& wb, const beam_reader& r, const char* key,
                           const std::string& name) {
  if (name.empty())
    kv_error(ex::config, "in %s line %i: %s needs a file name '%s'", r.fname, r.line, key, r.value);
  kv_refuse_control_characters(name.c_str(), r.fname, r.line);
  if (name[0] == '/') return name;
  const std::size_t n = std::strlen(wb.wdir);
  if (n > 0 && wb.wdir[n - 1] == '/') return wb.wdir + name;  // no doubled slash
  std::string path;
  kv_relative_path_to_file(path, wb.wdir, name.c_str());
  return path;
}

void read_beamsigma(beam_spot& s, const float* v) {
  const double sx = v[0], sy = v[1];
  if (sx < 0 && sy < 0) {
    s.shape = shape_square;
    s.size[0] = std::fabs(sx);
    s.size[1] = std::fabs(sy);
  } else if (sx < 0) {
    s.shape = shape_pencil;
    s.size[0] = s.size[1] = 0.0;
  } else if (sy < 0) {
    s.shape = shape_circular;
    s.size[0] = std::fabs(sy);
    s.size[1] = 0.0;
  } else if (sy > 0 || sx > 0) {
    s.shape = shape_gaussian;
    s.size[0] = sx;
    s.size[1] = sy;
  } else {
    s.shape = shape_pencil;
    s.size[0] = s.size[1] = 0.0;
  }
}

void read_tmax0(beam_spot& s, const beam_reader& r) {
  float v[2] = {0.0f, 0.0f};
  read_floats(r, v, 1, 2);
  if (v[0] >= 0.0f) {
    if (v[0] < 0.1f)
      kv_error(ex::config, "in %s line %i: TMAX0 is below transport threshold '%s'", r.fname,
               r.line, r.value);
    s.t = v[0];
    s.t_is_momentum = 0;
  } else {
    s.p = std::fabs(v[0]);
    s.t_is_momentum = 1;
  }
  if (v[1] >= 0.0f) {
    s.dt = v[1];
    s.dt_is_momentum = 0;
  } else {
    s.dp = std::fabs(v[1]);
    s.dt_is_momentum = 1;
  }
}

void read_beamdir(beam_spot& s, const beam_reader& r) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  read_floats(r, v, 2, 2);
  if (v[0] < 0.0f || v[0] > 180.0f)
    kv_error(ex::config, "in %s line %i: theta must be within [0:180] deg", r.fname, r.line);
  if (v[1] < 0.0f || v[1] > 360.0f)
    kv_error(ex::config, "in %s line %i: phi must be within [0:360] deg", r.fname, r.line);
  s.theta = v[0] * deg_to_rad;
  s.phi = v[1] * deg_to_rad;
}

void read_beamdiv(beam_spot& s, const beam_reader& r) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  read_floats(r, v, 0, 3);
  s.divergence[0] = v[0] * 0.001;
  s.divergence[1] = v[1] * 0.001;
  s.focus = v[2];
  if (v[0] != 0.0f || v[1] != 0.0f) s.divergence_on = 1;
}

void read_beamsad(beam_spot& s, const beam_reader& r) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  const int n = read_floats(r, v, 1, 2);
  if (n == 1) v[1] = v[0];
  if (!(v[0] > 0.0f && v[1] > 0.0f))
    kv_error(ex::config, "In %s line %i: SAD must be > 0.0.", r.fname, r.line);
  s.sad[0] = v[0];
  s.sad[1] = v[1];
  s.sad_on = 1;
}

void read_tcut0(beam_spot& s, beam_reader& r) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  read_floats(r, v, 2, 2);
  // The sampler compares with the absolute values, so the check does too.
  const double lo = std::fabs(v[0]), hi = std::fabs(v[1]);
  if (lo > hi)
    kv_error(ex::config, "in %s line %i: TCUT0 upper bound must be larger than lower bound.",
             r.fname, r.line);
  s.tcut[0] = lo;
  s.tcut[1] = hi;
  r.tcut_line = r.line;
}

void read_deltae(beam_workspace& wb, const beam_reader& r) {
  wb.deltae = exactly_one_float(r);
  // 0 makes steps without energy loss, 1 or more divides by zero in the step control.
  if (!(wb.deltae > 0.0f && wb.deltae < 1.0f))
    kv_error(ex::config, "in %s line %i: DELTAE must be above 0 and below 1 '%s'", r.fname, r.line,
             r.value);
}

void read_demin(beam_workspace& wb, const beam_reader& r) {
  wb.demin = exactly_one_float(r);
  if (wb.demin < 0.0f)
    kv_error(ex::config, "in %s line %i: DEMIN must not be negative '%s'", r.fname, r.line,
             r.value);
}

void read_hiproj(beam_reader& r) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  // Truncation to a 32-bit integer has no value beyond its range.
  const char* end = nullptr;
  if (scan::numbers(r.value, v, 2, &end) != 2 || !only_blanks(end)) parse_error(r);
  if (!(std::fabs(v[0]) < 2147483648.0f && std::fabs(v[1]) < 2147483648.0f))
    kv_error(ex::config, "in %s line %i: HIPROJ value out of range '%s'", r.fname, r.line, r.value);
  r.hiproj_a = fort::int_(v[0]);
  r.hiproj_z = fort::int_(v[1]);
  r.hiproj_line = r.line;
}

void read_jpart0(beam_reader& r) {
  const int j = exactly_one_int(r);
  if (j < kind_neutron || j > max_jpart)
    kv_error(ex::config, "in %s line %i: invalid JPART0 number '%i'", r.fname, r.line, j);
  r.jpart = j;
  r.jpart_line = r.line;
}

void read_nstat(beam_workspace& wb, const beam_reader& r) {
  long n[2] = {0, 0};
  const char* end = nullptr;
  const int found = longs(r.value, n, 2, &end);
  // "1e6" or "1.5e5" would read as 1 history: refuse a count that is not a whole number.
  if (found == 0 || !only_blanks(end))
    kv_error(ex::config, "in %s line %i: NSTAT value is not an integer '%s'", r.fname, r.line,
             r.value);
  // The history loop counts in 32 bits: a larger count would silently run another number.
  for (long x : n)
    if (x < INT32_MIN || x > INT32_MAX)
      kv_error(ex::config, "in %s line %i: NSTAT value out of range '%s'", r.fname, r.line,
               r.value);
  wb.nstat = n[0];
  wb.nsave = n[1];
}

void read_usebmod(beam_workspace& wb, const beam_reader& r) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (scan::numbers(r.value, v, 1) != 1) parse_error(r);
  // Zones are numbered from 1; a value beyond the 32-bit range has no integer to truncate to.
  // The upper end, the number of zones, is checked once the geometry is read.
  if (!(v[0] >= 1.0f && v[0] < 2147483648.0f))
    kv_error(ex::config, "in %s line %i: USEBMOD zone '%s' is not a zone number (1 or more).",
             r.fname, r.line, first_word(r.value).c_str());
  const std::string path = side_file_path(wb, r, "USEBMOD", first_word(after_number(r.value)));
  kv_beam_rifi_load(path.c_str(), fort::int_(v[0]), *wb.modulator);
  wb.modulator->line = r.line;
}

void read_usecbeam(beam_workspace& wb, const beam_reader& r) {
  const std::string path = side_file_path(wb, r, "USECBEAM", first_word(r.value));
  std::free(wb.sobp_fname);
  wb.sobp_fname = strdup(path.c_str());
  if (!wb.sobp_fname) kv_error_malloc("kv_beam_setup() wb->sobp_fname");
  wb.beam_mode = beam_sobp;
}

void read_key(beam_workspace& wb, beam_reader& r, const char* key) {
  beam_spot& s = *wb.beam_spot0;
  auto is = [key](const char* name) { return strcasecmp(key, name) == 0; };
  float v[3] = {0.0f, 0.0f, 0.0f};

  if (is("APCORR")) {
    wb.apcorr = 1;  // the key alone switches it on, whatever its value
  } else if (is("BEAMDIR")) {
    read_beamdir(s, r);
  } else if (is("BEAMDIV")) {
    read_beamdiv(s, r);
  } else if (is("BEAMPOS")) {
    read_floats(r, v, 3, 3);
    for (int k = 0; k < 3; ++k) s.position[k] = v[k];
  } else if (is("BEAMSIGMA")) {
    read_floats(r, v, 0, 2);
    read_beamsigma(s, v);
  } else if (is("BMODMC")) {
    wb.modulator->mc = read_char(r, "BMODMC");
  } else if (is("BMODTRANS")) {
    wb.modulator->trans = read_char(r, "BMODTRANS");
    kv_warning(
        "in %s line %i: BMODTRANS is deprecated; it only changes the wording of the "
        "beam modulator printout.\n",
        r.fname, r.line);
  } else if (is("DELTAE")) {
    read_deltae(wb, r);
  } else if (is("DEMIN")) {
    read_demin(wb, r);
  } else if (is("EMTRANS")) {
    wb.emtrans = read_char(r, "EMTRANS");
  } else if (is("EXTSPEC")) {
    kv_error(ex::config, "in %s line %i: EXTSPEC not implemented", r.fname, r.line);
  } else if (is("HIPROJ")) {
    read_hiproj(r);
  } else if (is("JPART0")) {
    read_jpart0(r);
  } else if (is("MAKELN")) {
    wb.makeln = read_mode(r, "MAKELN", 1, true);
  } else if (is("MSCAT")) {
    wb.mscat = read_mode(r, "MSCAT", 2, true);
  } else if (is("NEUTRFAST")) {
    wb.neutrfast = read_mode(r, "NEUTRFAST", 1, true);
  } else if (is("NEUTRLCUT")) {
    wb.neutrlcut = exactly_one_float(r);
  } else if (is("NSTAT")) {
    read_nstat(wb, r);
  } else if (is("NUCRE")) {
    wb.nucre = read_mode(r, "NUCRE", 1, false);
  } else if (is("RNDSEED")) {
    wb.rndseed = exactly_one_int(r);
  } else if (is("STRAGG")) {
    wb.stragg = read_mode(r, "STRAGG", 2, false);
  } else if (is("BEAMSAD")) {
    read_beamsad(s, r);
  } else if (is("TCUT0")) {
    read_tcut0(s, r);
  } else if (is("TMAX0")) {
    read_tmax0(s, r);
    r.tmax_line = r.line;
  } else if (is("USEBMOD")) {
    read_usebmod(wb, r);
  } else if (is("USECBEAM")) {
    read_usecbeam(wb, r);
  } else if (is("USEPARLEV")) {
    const std::string path = side_file_path(wb, r, "USEPARLEV", first_word(r.value));
    kv_beam_parlev_load(path.c_str(), *wb.overrides);
  } else {
    kv_error(ex::unavailable, "in %s line %i: unknown key '%s'", r.fname, r.line, key);
  }
}

// Share of a Gaussian (mean, sigma in single precision, as the sampler draws it) inside
// [lo, hi].
double gaussian_share(double mean, double sigma, double lo, double hi) {
  const double m = static_cast<float>(mean);
  const double sg = static_cast<float>(sigma);
  if (sg == 0.0) return (m >= lo && m <= hi) ? 1.0 : 0.0;
  const double k = 1.0 / (std::fabs(sg) * std::sqrt(2.0));
  return 0.5 * (std::erfc((lo - m) * k) - std::erfc((hi - m) * k));
}

// Refuses TCUT0 bounds that the energy (or momentum) distribution of some spot cannot meet.
void check_tcut(const beam_workspace& wb, const beam_reader& r) {
  if (r.tcut_line == 0) return;
  const beam_spot& s = *wb.beam_spot0;
  auto check = [&](double mean, double sigma) {
    if (gaussian_share(mean, sigma, s.tcut[0], s.tcut[1]) >= tcut_min_acceptance) return;
    kv_error(ex::config,
             "in %s line %i: TCUT0 bounds %g and %g cannot be met by the energy distribution "
             "(mean %g, sigma %g)",
             r.fname, r.tcut_line, s.tcut[0], s.tcut[1], mean, sigma);
  };
  if (s.dt_is_momentum) {
    check(s.p, s.dp);
  } else if (wb.beam_mode == beam_sobp) {
    for (int64_t j = 0; j < wb.spots->n; ++j) check(wb.spots->spots[j]->e, wb.spots->spots[j]->de);
  } else {
    check(s.t, s.dt);
  }
}

void _beam_finalize_spot(beam_workspace& wb, const beam_reader& r) {
  beam_spot& s = *wb.beam_spot0;
  // Without them the run would start particle 0 at 0 MeV; a spot list brings its own energies.
  if (r.jpart_line == 0) kv_error(ex::config, "in %s: the key JPART0 is missing", r.fname);
  if (r.tmax_line == 0 && wb.beam_mode != beam_sobp)
    kv_error(ex::config, "in %s: the key TMAX0 is missing", r.fname);
  // A heavy ion without its nucleon number and charge would have no mass and no charge.
  if (r.jpart == kind_heavy_ion && (r.hiproj_a < 1 || r.hiproj_z < 1))
    kv_error(ex::config, "in %s line %i: JPART0 25 needs HIPROJ with A and Z of at least 1",
             r.fname, r.jpart_line);
  // A charge beyond the element table would index outside the media tables; more protons than
  // nucleons is no nucleus.
  if (r.jpart == kind_heavy_ion && (r.hiproj_z > max_ion_z || r.hiproj_z > r.hiproj_a))
    kv_error(ex::config,
             "in %s line %i: HIPROJ A %i and Z %i are not a beam nucleus (Z from 1 to %i, A not "
             "below Z)",
             r.fname, r.hiproj_line, r.hiproj_a, r.hiproj_z, max_ion_z);
  particle_record& part = *s.particle;
  if (r.jpart == kind_heavy_ion)
    kv_particle_init(r.jpart, r.hiproj_z, r.hiproj_a, part);
  else
    kv_particle_init(r.jpart, 0, 0, part);

  if (s.t_is_momentum) {
    s.t = kv_kinetic_from_momentum(part, s.p);
  } else {
    s.t = kv_energy_total(part, s.t);
    s.p = kv_momentum_from_kinetic(part, s.t);
  }
  // TCUT0 stays as given: it bounds the sampled total kinetic energy of the particle (MeV, not
  // per nucleon), or its momentum (MeV/c) with a momentum spread.
  if (!s.dt_is_momentum) s.dt = kv_energy_total(part, s.dt);

  if (wb.beam_mode == beam_sobp) {
    s.shape = shape_gaussian;
    kv_beam_sobp_load(wb.sobp_fname, s, *wb.spots);
  }
  if (s.divergence[0] > twopi) s.shape = shape_isotropic;

  double dir[3] = {0.0, 0.0, 1.0};
  if (s.theta != 0.0) {
    const double angles[3] = {std::cos(s.theta), std::sin(s.phi), std::cos(s.phi)};
    _angles_to_dir(angles, dir);
  }
  const double origin[3] = {0.0, 0.0, 0.0};
  kv_mat4_from_pos_dir(origin, dir, s.transform);
}

void _beam_export_common(const beam_workspace& wb) {
  const beam_spot& s = *wb.beam_spot0;
  // Truncated in range: a weight sum beyond 64 bits has no integer value.
  beam_parameters.dose_particles =
      wb.spots->total < 9.2e18 ? static_cast<int64_t>(wb.spots->total) : INT64_MAX;
  beam_parameters.neutrlcut = wb.neutrlcut;
  beam_parameters.deltae = wb.deltae;
  beam_parameters.demin = wb.demin;
  beam_parameters.target_dose = -1.0f;
  beam_parameters.stragg = wb.stragg;
  beam_parameters.mscat = wb.mscat;
  beam_parameters.nucre = wb.nucre;
  beam_parameters.emtrans = wb.emtrans;
  beam_parameters.beam_word11 = 0;
  beam_parameters.neutrfast = wb.neutrfast;
  beam_parameters.beam_word13 = 1;
  beam_parameters.apcorr = wb.apcorr;
  beam_parameters.ioffset = wb.seed_offset;
  beam_parameters.bmodmc = wb.modulator->mc;
  beam_parameters.bmodtrans = wb.modulator->trans;
  beam_parameters.bmod_zone = wb.modulator->zone;
  beam_parameters.makeln = wb.makeln;

  const bool ion = s.particle->jpart == kind_heavy_ion;
  projectile_az.aproj = ion ? static_cast<float>(s.particle->a) : 0.0f;
  projectile_az.zproj = ion ? static_cast<float>(s.particle->z) : 0.0f;

  primary_counts.nstat = static_cast<int32_t>(wb.nstat);
  primary_counts.nsave = static_cast<int32_t>(wb.nsave);
  primary_counts.iprim = 0;
}

}  // namespace

int kv_beam_workspace_init(kv_workspace& ws) {
  beam_workspace* wb = new (std::nothrow) beam_workspace{};
  if (!wb) kv_error_malloc("beam_workspace");
  wb->beam_spot0 = new (std::nothrow) beam_spot{};
  if (!wb->beam_spot0) kv_error_malloc("beam_workspace beam_spot0");
  wb->beam_spot0->particle = new (std::nothrow) particle_record{};
  if (!wb->beam_spot0->particle) kv_error_malloc("beam_workspace beam_spot0 -> particle");
  kv_beam_sobp_init(wb->spots);
  kv_beam_parlev_init(wb->overrides);
  kv_beam_rifi_init(wb->modulator);
  ws.beam = wb;
  return 1;
}

void kv_beam_set_seed_offset(beam_workspace& wb, int seed_offset) { wb.seed_offset = seed_offset; }

int kv_beam_setup(const char* beam_file, const char* wdir, beam_workspace& wb) {
  std::free(wb.wdir);
  wb.wdir = strdup(wdir);
  if (!wb.wdir) kv_error_malloc("kv_beam_setup() wb->wdir");
  // The reader is kept in a static record: a refusal ends the run from inside the set-up, and
  // the open file and its line map stay reachable until the process ends.
  static input_file beam_input;
  beam_input = input_file{};
  input_file* sf = &beam_input;
  kv_debug("open file %s\n", beam_file);
  kv_fopen(*sf, beam_file);

  beam_reader r;
  r.fname = sf->filename;
  char* line = nullptr;
  char* key = nullptr;
  char* value = nullptr;
  int lineno = 0;
  while (kv_readline_key(*sf, line, key, value, lineno) >= 0) {
    r.line = static_cast<int>(kv_line_of(*sf, lineno));
    r.value = value ? value : "";
    read_key(wb, r, key);
    std::free(line);
  }

  _beam_finalize_spot(wb, r);
  check_tcut(wb, r);
  if (wb.beam_spot0->sad_on && wb.beam_mode != beam_sobp) {
    kv_warning("SAD needs external USECBEAM file. SAD card will be disabled.\n");
    wb.beam_spot0->sad_on = 0;
  }
  _print_beam_config(wb);

  // The sum is formed in 64 bits and wrapped to the generator's 32-bit seed, as two's
  // complement addition would, instead of overflowing.
  const int seed = wb.seed_offset >= 0 ? static_cast<int32_t>(static_cast<uint32_t>(wb.rndseed) +
                                                              static_cast<uint32_t>(wb.seed_offset))
                                       : wb.rndseed;
  init_ran(seed);

  kv_fclose(sf);
  _beam_export_common(wb);
  _beam_apply_parlev(wb);
  return 1;
}

void kv_beam_workspace_free(beam_workspace* wb) {
  if (!wb) return;
  // Everything the workspace owns goes with it, so that the end of a run leaves no block behind.
  kv_beam_rifi_free(wb->modulator);
  kv_beam_sobp_free(wb->spots);
  kv_beam_parlev_free(wb->overrides);
  std::free(wb->sobp_fname);
  std::free(wb->wdir);
  if (wb->beam_spot0) delete wb->beam_spot0->particle;
  delete wb->beam_spot0;
  delete wb;
}

}  // namespace kv
