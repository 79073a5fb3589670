// Side files of beam.dat: generator parameter overrides, the beam modulator and the spot list.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "run/constants.hpp"
#include "run/keyword_reader.hpp"
#include "run/messages.hpp"
#include "run/number_scan.hpp"
#include "run/particles.hpp"
#include "run/random.hpp"
#include "run/vector_math.hpp"
#include "transport/beam/beam_model.hpp"
#include "transport/generator_parameters.hpp"

namespace kv {
namespace {

constexpr const char* dash_line = "-----------------------------------------------------";
constexpr double fwhm_to_sigma = 0.42466090014400953;  // 1 / (2 sqrt(2 ln 2))

template <typename T>
T* alloc_zeroed(std::size_t n, const char* what) {
  T* p = static_cast<T*>(std::calloc(n > 0 ? n : 1, sizeof(T)));
  if (!p) kv_error_malloc(what);
  return p;
}

template <typename T>
T* new_record(const char* what) {
  T* p = new (std::nothrow) T{};
  if (!p) kv_error_malloc(what);
  return p;
}

// Counts grid positions along one axis: a larger value than the one before steps to the next
// index, a smaller one starts again at 0, an equal one stays. The first value is index 0.
struct grid_axis {
  double prev = 0.0;
  long index = -1;
  long max_index = -1;
  // false when the value falls, that is when the index starts again
  bool next(double v) {
    bool rose = true;
    if (index < 0) {
      index = 0;
    } else if (v > prev) {
      ++index;
    } else if (v < prev) {
      index = 0;
      rose = false;
    }
    prev = v;
    if (index > max_index) max_index = index;
    return rose;
  }
};

void _rifi_print(const rifi& r);
void _sobp_print(const sobp& s);

}  // namespace

// ---- generator parameter overrides ----

void kv_beam_parlev_init(parlev_overrides*& par) {
  par = new (std::nothrow) parlev_overrides{};
  if (!par) kv_error_malloc("kv_beam_parlev_init()\n");
  par->file = new (std::nothrow) input_file{};
  if (!par->file) kv_error_malloc("kv_beam_parlev_init() par->file\n");
}

void kv_beam_parlev_load(const char* path, parlev_overrides& par) {
  input_file& f = *par.file;
  kv_fopen(f, path);
  char* line = nullptr;
  int lineno = 0;
  int n = 0;
  while (kv_readline(f, line, lineno) > 0) {
    const long ln = kv_line_of(f, lineno);
    int index = 0;
    float value = 0.0f;
    const char* rest = nullptr;
    if (!scan::int32(line, index, &rest) || scan::numbers(rest, &value, 1) != 1)
      kv_error(ex::config, "%s line %li: invalid format.\n", f.filename, ln);
    // The table has 40 words; a number outside them would write elsewhere.
    if (index < 1 || index > num_level_parameters)
      kv_error(ex::config, "%s line %li: parameter number %i is not within 1 to 40.\n", f.filename,
               ln, index);
    // Some parameters are counts and switches that the generator truncates to an integer: a
    // value beyond the 32-bit range has no integer.
    if (!(std::fabs(value) < 2147483648.0f))
      kv_error(ex::config, "%s line %li: parameter %i value %g is beyond the 32-bit range.\n",
               f.filename, ln, index, static_cast<double>(value));
    ++n;
  }

  std::rewind(f.fp);
  std::free(par.index);
  std::free(par.value);
  par.index = alloc_zeroed<int32_t>(static_cast<std::size_t>(n), "kv_beam_parlev_init()\n");
  par.value = alloc_zeroed<float>(static_cast<std::size_t>(n), "kv_beam_parlev_init()\n");
  par.n = 0;
  while (par.n < n && kv_readline(f, line, lineno) > 0) {
    const char* rest = nullptr;
    scan::int32(line, par.index[par.n], &rest);
    scan::numbers(rest, &par.value[par.n], 1);
    ++par.n;
  }
  std::free(line);
  kv_fclose(&f);

  kv_message("\n\n");
  kv_message("Externally overridden PARLEV parameters:\n");
  kv_message("%s\n", dash_line);
  for (int i = 0; i < par.n; ++i)
    kv_message(" PARLEV(%i) : %f\n", par.index[i], static_cast<double>(par.value[i]));
}

void kv_beam_parlev_free(parlev_overrides* par) {
  if (!par) return;
  std::free(par->index);
  std::free(par->value);
  delete par->file;
  delete par;
}

void _beam_apply_parlev(beam_workspace& wb) {
  inlevr();
  const parlev_overrides& par = *wb.overrides;
  for (int i = 0; i < par.n; ++i) level_parameters.parlev(par.index[i]) = par.value[i];
}

// ---- beam modulator ----

void kv_beam_rifi_init(rifi*& r) {
  r = new (std::nothrow) rifi{};
  if (!r) kv_error_malloc("kv_beam_rifi_init()\n");
  r->file = new (std::nothrow) input_file{};
  if (!r->file) kv_error_malloc("kv_beam_rifi_init()\n");
}

namespace {

// Origin line: the number count is the dimension (0 when the line holds no number).
void read_rifi_origin(rifi& r, const char* line) {
  double o[2] = {0.0, 0.0};
  r.dim = static_cast<int8_t>(scan::numbers(line, o, 2));
  r.x0 = o[0];
  r.y0 = r.dim == 2 ? o[1] : o[0];
}

// One grid line: position x (0 for a one-dimensional file), y and the thickness; false when the
// number count does not fit the dimension.
bool read_rifi_point(const rifi& r, const char* line, double& x, double& y, double& t, int& count) {
  double g[3] = {0.0, 0.0, 0.0};
  count = scan::numbers(line, g, 3);
  // An origin line without a number leaves no dimension, and no grid line fits it.
  if (r.dim == 0 || count != r.dim + 1) return false;
  x = r.dim == 2 ? g[0] : 0.0;
  y = r.dim == 2 ? g[1] : g[0];
  t = r.dim == 2 ? g[2] : g[1];
  return true;
}

// The blank-separated word number `index` (from 0) of line, at most 40 characters, so that a
// message shows the field at fault and never a whole line of whatever file was named.
std::string field_of(const char* line, int index) {
  const char* p = line;
  for (int k = 0;; ++k) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
    if (k == index || *p == '\0')
      return std::string(p, std::min<std::size_t>(static_cast<std::size_t>(end - p), 40));
    p = end;
  }
}

// Steps both axes; a position that falls where the grid must rise (y within a block of equal
// x, x anywhere) would write over earlier grid points and is refused.
void step_grid(const rifi& r, grid_axis& ax, grid_axis& ay, double x, double y, long ln) {
  const double x_before = ax.prev;
  const bool first = ax.index < 0;
  bool ok = true;
  if (r.dim == 2) ok = ax.next(x);
  const bool new_block = r.dim == 2 && !first && x > x_before;
  if (!ay.next(y) && !new_block) ok = false;
  if (!ok)
    kv_error(ex::config, "%s line %li: invalid file format, grid positions must rise.\n",
             r.file->filename, ln);
}

}  // namespace

void kv_beam_rifi_load(const char* path, int32_t zone, rifi& r) {
  r.zone = zone;
  input_file& f = *r.file;
  kv_fopen(f, path);
  char* line = nullptr;
  int lineno = 0;
  if (kv_readline(f, line, lineno) <= 0)
    kv_error(ex::config, "%s line %li: invalid file format.\n", f.filename, kv_line_of(f, lineno));
  read_rifi_origin(r, line);

  grid_axis ax, ay;
  double x = 0.0, y = 0.0, t = 0.0;
  int count = 0;
  while (kv_readline(f, line, lineno) > 0) {
    const long ln = kv_line_of(f, lineno);
    if (!read_rifi_point(r, line, x, y, t, count)) {
      // The first field past those that fit: the one that is no number, or one too many.
      const int bad = count < r.dim + 1 ? count : r.dim + 1;
      kv_message("%s line %li: field %i '%s'\n", f.filename, ln, bad + 1,
                 field_of(line, bad).c_str());
      kv_error(ex::config, "%s line %li: invalid file format, wrong column count.\n", f.filename,
               ln);
    }
    step_grid(r, ax, ay, x, y, ln);
  }
  // A file of the origin alone has no thickness to give.
  if (ay.max_index < 0)
    kv_error(ex::config, "%s line %li: invalid file format.\n", f.filename, kv_line_of(f, lineno));
  // Sizes from the largest indices, so that every grid point has its place.
  r.nx = r.dim == 2 ? ax.max_index + 1 : 1;
  r.ny = ay.max_index + 1;

  std::free(r.xa);
  std::free(r.ya);
  std::free(r.dza);
  r.xa = alloc_zeroed<double>(static_cast<std::size_t>(r.nx), "kv_beam_rifi_load() rifi->xa\n");
  r.ya = alloc_zeroed<double>(static_cast<std::size_t>(r.ny), "kv_beam_rifi_load() rifi->ya\n");
  r.dza = alloc_zeroed<double>(static_cast<std::size_t>(r.nx * r.ny),
                               "kv_beam_rifi_load() rifi->dza\n");

  std::rewind(f.fp);
  kv_readline(f, line, lineno);
  read_rifi_origin(r, line);
  ax = grid_axis{};
  ay = grid_axis{};
  bool first = true;
  while (kv_readline(f, line, lineno) > 0) {
    const long ln = kv_line_of(f, lineno);
    if (!read_rifi_point(r, line, x, y, t, count))
      kv_error(ex::config, "%s line %li: invalid format.\n", f.filename, ln);
    step_grid(r, ax, ay, x, y, ln);
    const long ix = r.dim == 2 ? ax.index : 0;
    r.dza[ix * r.ny + ay.index] = t;
    r.xa[ix] = x;
    r.ya[ay.index] = y;
    if (first || t < r.min) r.min = t;
    if (first || t > r.max) r.max = t;
    first = false;
  }
  std::free(line);
  r.px = r.xa[r.nx - 1];
  r.py = r.ya[r.ny - 1];
  kv_fclose(&f);
  _rifi_print(r);
}

namespace {
void _rifi_print(const rifi& r) {
  if (r.dim == 2) {
    kv_message("Found a 2-D beam modulator data set:\n");
    kv_message("%s\n", dash_line);
    kv_message("Size of periodic structure: %.5f x %.5f cm^2\n", r.px, r.py);
    kv_message("in %li x %li steps.\n", static_cast<long>(r.nx), static_cast<long>(r.ny));
  } else {
    kv_message("Found a 1-D beam modulator data set:\n");
    kv_message("%s\n", dash_line);
    kv_message("Size of periodic structure: %.5f cm\n", r.py);
    kv_message("in %li steps.\n", static_cast<long>(r.ny));
  }
  if (r.trans) {
    kv_message("Minimum transmission: %.5f cm\n", r.min);
    kv_message("Maximum transmission: %.5f cm\n", r.max);
  } else {
    kv_message("Minimum thickness: %.5f cm\n", r.min);
    kv_message("Maximum thickness: %.5f cm\n", r.max);
  }
  if (r.mc)
    kv_message("Beam modulator is in MONTE CARLO mode.\n");
  else
    kv_message("Beam modulator is in NORMAL mode.\n");
  kv_message("Beam modulator is attached to zone number: %i\n", r.zone);
  kv_message("You should also check if beam modulator is applied when struck\n");
  kv_message("by the first primary particle.\n");
}

// The position folded into the period that starts at the origin; a profile without extent
// (period 0) is not folded.
double fold(double v, double origin, double period) {
  if (period == 0.0) return v;
  return v - period * std::round((v - origin) / period - 0.5);
}

bool rifi_announced = false;

}  // namespace

double _rifi_thickness(const rifi& r, double x, double y) {
  if (!rifi_announced) {
    kv_message("Beam modulator applied at zone no. %li.\n", static_cast<long>(r.zone));
    rifi_announced = true;
  }
  double xs = 0.0, ys = 0.0;
  if (r.mc) {
    ys = static_cast<double>(grn()) * r.py + r.y0;
    if (r.dim == 2) xs = static_cast<double>(grn()) * r.px + r.x0;
  } else {
    ys = fold(y, r.y0, r.py);
    if (r.dim == 2) xs = fold(x, r.x0, r.px);
  }
  const long iy = kv_bsearch_lower(r.ya, static_cast<int>(r.ny), ys);
  const long ix = r.dim == 2 ? kv_bsearch_lower(r.xa, static_cast<int>(r.nx), xs) : 0;
  return r.dza[ix * r.ny + iy];
}

void kv_beam_rifi_free(rifi* r) {
  if (!r) return;
  delete r->file;
  std::free(r->dza);
  std::free(r->xa);
  std::free(r->ya);
  delete r;
}

// ---- spot list of a scanned beam ----

void kv_beam_sobp_init(sobp*& s) {
  s = new (std::nothrow) sobp{};
  if (!s) kv_error_malloc("kv_beam_sobp_init()\n");
  s->file = new (std::nothrow) input_file{};
  if (!s->file) kv_error_malloc("kv_beam_sobp_init() sobp->file\n");
}

void kv_beam_sobp_load(const char* path, const beam_spot& spot0, sobp& s) {
  input_file& f = *s.file;
  kv_fopen(f, path);
  kv_message("\n\n");
  kv_message("Loading %s ...\n", f.filename);
  s.total = 0.0;
  s.layers = 0;
  s.n = 0;

  char* line = nullptr;
  int lineno = 0;
  float v[7];
  int64_t n = 0;
  while (kv_readline(f, line, lineno) > 0) {
    const long ln = kv_line_of(f, lineno);
    const int count = scan::numbers(line, v, 7);
    if (count < 5) kv_error(ex::config, "%s line %li: invalid format.\n", f.filename, ln);
    // A negative weight breaks the rising cumulative weights by which spots are chosen.
    if (v[count - 1] < 0.0f)
      kv_error(ex::config, "%s line %li: spot weight must not be negative.\n", f.filename, ln);
    ++n;
  }
  if (n == 0) kv_error(ex::config, "%s : no spots found in file.\n", f.filename);

  s.spots =
      alloc_zeroed<sobp_spot*>(static_cast<std::size_t>(n), "kv_beam_sobp_load() sobp->spots\n");
  for (int64_t j = 0; j < n; ++j)
    s.spots[j] = new_record<sobp_spot>("kv_beam_sobp_load() sobp->spots[ii]\n");
  s.weights =
      alloc_zeroed<double>(static_cast<std::size_t>(n), "kv_beam_sobp_load() sobp->weights\n");
  std::rewind(f.fp);

  // The spread of the spots that give none is the beam's spread per nucleon; the loader scales
  // every spot to the particle's total energy once below.
  const particle_record& part = *spot0.particle;
  const float spread =
      static_cast<float>(spot0.dt_is_momentum ? spot0.dt : kv_energy_per_nucleon(part, spot0.dt));
  while (s.n < n && kv_readline(f, line, lineno) > 0) {
    const int count = scan::numbers(line, v, 7);
    sobp_spot& sp = *s.spots[s.n];
    sp.e = mev_per_gev_single * v[0];
    if (count == 7) {
      sp.de = mev_per_gev_single * v[1];
      sp.x = v[2], sp.y = v[3], sp.fwhmx = v[4], sp.fwhmy = v[5], sp.w = v[6];
    } else if (count == 6) {
      sp.de = spread;
      sp.x = v[1], sp.y = v[2], sp.fwhmx = v[3], sp.fwhmy = v[4], sp.w = v[5];
    } else {
      sp.de = spread;
      sp.x = v[1], sp.y = v[2], sp.fwhmx = sp.fwhmy = v[3], sp.w = v[4];
    }
    ++s.n;
  }
  std::free(line);
  kv_fclose(&f);

  const sobp_spot& first = *s.spots[0];
  s.tmin = s.tmax = first.e;
  s.xmin = s.xmax = first.x;
  s.ymin = s.ymax = first.y;
  s.layers = 1;
  for (int64_t j = 0; j < s.n; ++j) {
    sobp_spot& sp = *s.spots[j];
    if (sp.e < s.tmin) {
      ++s.layers;
      s.tmin = sp.e;
    }
    if (sp.e > s.tmax) {
      ++s.layers;
      s.tmax = sp.e;
    }
    if (sp.x < s.xmin) s.xmin = sp.x;
    if (sp.x > s.xmax) s.xmax = sp.x;
    if (sp.y < s.ymin) s.ymin = sp.y;
    if (sp.y > s.ymax) s.ymax = sp.y;
    s.weights[j] = s.total + sp.w;
    s.total += sp.w;
    sp.e = static_cast<float>(kv_energy_total(part, sp.e));
    sp.de = static_cast<float>(kv_energy_total(part, sp.de));
  }
  if (!(s.total > 0.0)) kv_error(ex::config, "%s : total spot weight is 0.\n", f.filename);
  _sobp_print(s);
}

namespace {
void _sobp_print(const sobp& s) {
  kv_message("\n\n");
  kv_message("SOBP data:\n");
  kv_message("%s\n", dash_line);
  kv_message("Number of spots    : %li\n", static_cast<long>(s.n));
  kv_message("Numper of layers   : %li\n", static_cast<long>(s.layers));
  kv_message("T_min              : %.5f MeV or MeV/n\n", s.tmin);
  kv_message("T_max              : %.5f MeV or MeV/n\n", s.tmax);
  kv_message("X_min              : %.5f [cm]\n", s.xmin);
  kv_message("X_max              : %.5f [cm]\n", s.xmax);
  kv_message("Y_min              : %.5f [cm]\n", s.ymin);
  kv_message("Y_max              : %.5f [cm]\n", s.ymax);
  kv_message("Cummulative weight : %f\n", s.total);
}

// Index of the spot for the uniform number u (first cumulative weight not below u * total), or
// -1 for an empty list.
int64_t _sobp_spot_at(const sobp& s, double u) {
  if (s.n <= 0 || !s.spots) return -1;
  return kv_bsearch_lower(s.weights, static_cast<int>(s.n), u * s.total);
}
}  // namespace

void kv_beam_get_sobp_spot(const beam_workspace& wb, beam_spot& result, double u) {
  const int64_t j = _sobp_spot_at(*wb.spots, u);
  if (j < 0) kv_error(ex::software, "kv_beam_get_sobp_spot() no valide spot found\n");
  const sobp_spot& sp = *wb.spots->spots[j];
  result = *wb.beam_spot0;
  result.position[0] = sp.x;
  result.position[1] = sp.y;
  result.size[0] = sp.fwhmx * fwhm_to_sigma;
  result.size[1] = sp.fwhmy * fwhm_to_sigma;
  result.t = sp.e;
  result.dt = sp.de;
  result.weight = sp.w;
}

void kv_beam_sobp_free(sobp* s) {
  if (!s) return;
  for (int64_t j = 0; s->spots && j < s->n; ++j) delete s->spots[j];
  std::free(s->spots);
  std::free(s->weights);
  delete s->file;
  delete s;
}

}  // namespace kv
