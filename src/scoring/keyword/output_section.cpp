// Output sections: estimators, their Quantity pages, the quantity keywords and file names.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "run/messages.hpp"
#include "run/options.hpp"
#include "run/paths.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/score_quantities.hpp"
#include "scoring/keyword/section_reader.hpp"

namespace kv {
namespace {

// Turns an output section of the detectors file into an estimator with its pages.
// kv_score_estimator_parse handles the lines one by one: a Quantity line adds a page through
// add_page, axis, type and variance keys act on the page added last, and the file name, format,
// geometry and primaries keys act on the estimator. Geometries, filters and settings are looked up
// by name in arrays passed in, so those sections must be parsed first. When the section ends,
// check_diff_types tests each page as a whole. The free functions release the pages and what they
// own, but leave the looked-up sections alone.
struct quantity_word {
  const char* word;
  int32_t id;
};

// Several words can share one id, such as e and ekin or let and dedx. A word added here is known
// on Quantity lines and as a Diff1type or Diff2type value, where check_diff_types then narrows the
// choice to quantities an axis can bin.
constexpr quantity_word quantity_words[] = {{"energy", qty::energy},
                                            {"fluence", qty::fluence},
                                            {"crossflu", qty::crossflu},
                                            {"letflu", qty::letflu},
                                            {"dose", qty::dose},
                                            {"dlet", qty::dlet},
                                            {"tlet", qty::tlet},
                                            {"avgenergy", qty::avg_energy},
                                            {"avgbeta", qty::avg_beta},
                                            {"spc", qty::spc},
                                            {"material", qty::material},
                                            {"ddd", qty::ddd},
                                            {"alanine", qty::alanine},
                                            {"normcount", qty::normcount},
                                            {"petcount", qty::petcount},
                                            {"dletg", qty::dletg},
                                            {"tletg", qty::tletg},
                                            {"nzone", qty::zone},
                                            {"zone", qty::zone},
                                            {"nmedium", qty::nmedium},
                                            {"rho", qty::rho},
                                            {"1mevneq", qty::mevneq},
                                            {"angle", qty::angle},
                                            {"trace", qty::trace},
                                            {"e", qty::ekin},
                                            {"ekin", qty::ekin},
                                            {"enuc", qty::enuc},
                                            {"eamu", qty::eamu},
                                            {"a", qty::nucleons},
                                            {"amass", qty::amass},
                                            {"gen", qty::generation},
                                            {"id", qty::id},
                                            {"let", qty::let},
                                            {"dedx", qty::let},
                                            {"mdedx", qty::mdedx},
                                            {"nkerma", qty::nkerma},
                                            {"dosegy", qty::dosegy},
                                            {"doseeqv", qty::doseeqv},
                                            {"eqvdose", qty::eqvdose},
                                            {"user", qty::user1},
                                            {"user1", qty::user1},
                                            {"user2", qty::user2},
                                            {"neqvdose", qty::neqvdose},
                                            {"z2beta2", qty::dz2beta2},
                                            {"dz2beta2", qty::dz2beta2},
                                            {"tz2beta2", qty::tz2beta2},
                                            {"q", qty::dq},
                                            {"dq", qty::dq},
                                            {"tq", qty::tq},
                                            {"zeff2beta2", qty::dzeff2beta2},
                                            {"dzeff2beta2", qty::dzeff2beta2},
                                            {"tzeff2beta2", qty::tzeff2beta2},
                                            {"count", qty::count},
                                            {"normcountpoint", qty::normcountpoint},
                                            {"countpoint", qty::countpoint},
                                            {"moca_yf", qty::moca_yf},
                                            {"moca_yd", qty::moca_yd},
                                            {"qeff", qty::dqeff},
                                            {"dqeff", qty::dqeff},
                                            {"tqeff", qty::tqeff},
                                            {"mcpl", qty::mcpl}};

// True when the relative path climbs above its starting directory with "..".
bool leaves_directory(const char* name) {
  // An absolute path has no starting directory to climb out of, so the depth count does not apply
  // to it.
  if (name[0] == '/') return false;
  // depth counts the directories entered below the start. In "a/../../b" it goes 1, 0, -1 and the
  // name is refused at the second "..", while "a/../b" goes 1, 0, 1 and passes. The test must run
  // at each step, because "../b" would end at depth 0 although it left the directory on the way.
  int depth = 0;
  const char* p = name;
  while (*p) {
    const char* end = std::strchr(p, '/');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') {
      if (--depth < 0) return true;
    } else if (n > 0 && !(n == 1 && p[0] == '.')) {
      // Empty parts, as in "a//b", and "." parts do not move, so they leave depth alone; counting
      // them would let "./../x" pass.
      ++depth;
    }
    p += n;
    if (*p == '/') ++p;
  }
  return false;
}

void _kv_set_filename(score_estimator& est, const char* value, const options& o,
                      const input_file& kvf, int lineno) {
  kv_refuse_control_characters(value, kvf.filename, lineno);
  if (leaves_directory(value))
    kv_error(ex::config, "in %s line %i: file name '%s' leaves the working directory.\n",
             kvf.filename, lineno, value);
  std::string name = value;
  // Only -p makes the name a time-stamp pattern; without it a '%' is part of the name.
  est.time_stamped = o.progress > 0 ? 1 : 0;
  // The order of the two insertions fixes the order in the name: both go before the suffix, so the
  // coffset text lands after the time pattern. "out.bdo" with a coffset of "_7" becomes
  // "out%Y%m%d_%H%M%S_7.bdo".
  if (o.progress > 0) kv_path_insert_before_suffix(name, "%Y%m%d_%H%M%S");
  if (est.coffset) kv_path_insert_before_suffix(name, est.coffset);
  std::free(est.name);
  est.name = copy_text(name.c_str(), "_kv_set_filename() est->name");
}

// Derives format and zipped from the last dot onwards, ignoring case. Both are first set to an
// unzipped token file, which is what a suffix not listed here keeps. A Filename line therefore
// overrides an earlier Format line.
void _kv_discover_filetype(score_estimator& est) {
  const char* dot = std::strrchr(est.name, '.');
  if (!dot) kv_error(ex::dataerr, "_kv_discover_filetype: no suffix found in filename.\n");
  est.zipped = 0;
  est.format = est_format::token;
  if (strcasecmp(dot, ".bdz") == 0)
    est.zipped = 1;
  else if (strcasecmp(dot, ".csv") == 0)
    est.format = est_format::csv;
  else if (strcasecmp(dot, ".txt") == 0 || strcasecmp(dot, ".dat") == 0)
    est.format = est_format::text;
}

void set_fileformat(score_estimator& est, const input_file& kvf, const key_line& l) {
  const char* v = need_value(l);
  // The words of a group are equivalent. The text and csv groups also clear zipped, so "Format
  // csv" after a file name ending in ".bdz" gives a plain csv file.
  if (key_is(v, "text") || key_is(v, "txt") || key_is(v, "ascii") || key_is(v, "dat")) {
    est.format = est_format::text;
    est.zipped = 0;
  } else if (key_is(v, "csv")) {
    est.format = est_format::csv;
    est.zipped = 0;
  } else if (key_is(v, "bdo") || key_is(v, "bdz")) {
    est.format = est_format::token;
    if (key_is(v, "bdz")) est.zipped = 1;
  } else {
    // A mistyped format would silently write a token file the user did not ask for.
    refuse_value(kvf, l, "unknown Format (text, txt, ascii, dat, csv, bdo or bdz):");
  }
}

// Reads "min max bins [log]" of a differential axis.
void read_axis(const input_file& kvf, const key_line& l, double& min, double& max, uint64_t& bins,
               int8_t& log) {
  const char* v = need_value(l);
  double x[3];
  const char* rest = nullptr;
  if (!read_numbers(v, 3, x, &rest)) _parse_error(l.lineno);
  for (double d : x)
    if (!std::isfinite(d)) refuse_value(kvf, l, "a number is not finite:");
  // The optional word is a word of its own ("log"); "50x" or "1,5" is a mistyped count, and
  // nothing may follow the word.
  const char* w = rest;
  while (std::isspace(static_cast<unsigned char>(*w))) ++w;
  const char* w_end = w;
  while (*w_end != '\0' && !std::isspace(static_cast<unsigned char>(*w_end))) ++w_end;
  // In "0 100 50x" the numbers end at the x, so w equals rest and the line is refused for lack of
  // a blank. "0 100 50 7" is refused because the word does not start with a letter, and "0 100 50
  // log 3" because of the trailing 3.
  if ((*w != '\0' && (w == rest || !std::isalpha(static_cast<unsigned char>(*w)))) ||
      !only_blanks(w_end))
    refuse_value(kvf, l, "text follows the numbers:");
  // Exactly these three letters, in either case, select a logarithmic axis. Another single word
  // starting with a letter, such as "lin", passes the check above and leaves the axis linear.
  const bool is_log = w_end - w == 3 && strncasecmp(w, "log", 3) == 0;
  // A count below one or an empty range gives no usable bins; a count beyond 64 bits has no
  // integer value.
  if (!(x[2] >= 1.0) || !(x[2] < 18446744073709551616.0) || !(x[1] > x[0])) _parse_error(l.lineno);
  // A count such as 12.5 would be cut to 12 by the cast below. Values from 2^64 up are already
  // excluded, since converting them to uint64_t is undefined.
  if (x[2] != std::trunc(x[2])) refuse_value(kvf, l, "the bin count is not a whole number:");
  // The outputs are written after the last check, so a rejected line leaves the axis of the page
  // as it was.
  min = x[0];
  max = x[1];
  bins = static_cast<uint64_t>(x[2]);
  log = is_log ? 1 : 0;
}

// Stores a borrowed pointer: the filter must outlive the page, and one filter may sit on several
// pages. The array grows by one slot per call, and realloc acts as malloc while page.filters is
// still null.
void _attach_filter(score_page& page, score_filter* fil) {
  auto* a = static_cast<score_filter**>(
      std::realloc(page.filters, (page.nfilters + 1) * sizeof(score_filter*)));
  if (!a) kv_error_malloc("_attach_filter() realloc");
  // realloc may have moved the array, so the new address is stored before the slot is used. The
  // counter goes up last because the slot index and the message below need its old value.
  page.filters = a;
  a[page.nfilters] = fil;
  fil->active = 1;
  kv_debug("Attaching filter '%s' to page[%li] in filter slot [%li].\n", fil->name,
           static_cast<long>(page.page_index), static_cast<long>(page.nfilters));
  ++page.nfilters;
}

// Works like _attach_filter. These are shared sections named in the file, unlike
// page.own_settings, which the page allocates and frees itself and which _score_point_quantity
// reads.
void _attach_settings(score_page& page, score_settings* set) {
  auto* a = static_cast<score_settings**>(
      std::realloc(page.settings, (page.nsettings + 1) * sizeof(score_settings*)));
  if (!a) kv_error_malloc("_attach_settings() pag->settings");
  page.settings = a;
  a[page.nsettings] = set;
  set->attached = 1;
  kv_debug("Attaching settings '%s' to page[%li] in settings slot [%li].\n", set->name,
           static_cast<long>(page.page_index), static_cast<long>(page.nsettings));
  ++page.nsettings;
}

// A page whose differential axes have no quantity to bin would never score.
void check_diff_types(const score_page& page, const char* fname, int lineno) {
  // Three cases fail: an axis without Diff1type, a Diff2type without Diff1type, and a second axis
  // without Diff2type. A page with neither axes nor types passes.
  const bool missing = (page.diff_axes >= 1 && page.diff1_type == qty::none) ||
                       (page.diff2_type != qty::none && page.diff1_type == qty::none) ||
                       (page.diff_axes == 2 && page.diff2_type == qty::none);
  if (missing)
    kv_error(ex::config,
             "in %s line %i: differential axis of the page has no Diff1type or Diff2type.\n", fname,
             lineno);
  // diff_axes comes from the last axis line read, so Diff2 followed by Diff1 ends at 1. If the
  // page also has a Diff2type, that order is refused here.
  if (page.diff2_type != qty::none && page.diff_axes < 2)
    kv_error(ex::config,
             "in %s line %i: Diff2type is given without a Diff2 axis (a Diff2 line after Diff1).\n",
             fname, lineno);
  // Only these quantities have a value per step that an axis can bin.
  auto is_axis = [](int32_t t) {
    // none is allowed because an unused axis keeps it; the cases where a type is required were
    // dealt with above.
    return t == qty::none || t == qty::angle || t == qty::ekin || t == qty::enuc ||
           t == qty::eamu || t == qty::let || t == qty::mdedx;
  };
  for (int32_t t : {page.diff1_type, page.diff2_type})
    if (!is_axis(t))
      kv_error(ex::config,
               "in %s line %i: quantity id %i cannot serve as a differential axis (use angle, e, "
               "enuc, eamu, let or mdedx).\n",
               fname, lineno, t);
  // Quantities that nothing accumulates would leave a page of zeros.
  for (const char* word : {"crossflu", "letflu", "spc", "petcount"})
    if (page.quantity == _lookup_quantity(word))
      kv_error(ex::config, "in %s line %i: quantity '%s' is not scored by keyword detectors.\n",
               fname, lineno, word);
}

}  // namespace

// Returns the id of the first table word that key_is accepts, or 0 when there is none.
// kv_score_page_init treats 0 as an unknown quantity, so no table entry may carry that id.
int32_t _lookup_quantity(const char* word) {
  for (const quantity_word& q : quantity_words)
    if (key_is(word, q.word)) return q.id;
  return 0;
}

// The nothrow form yields null instead of an exception, so a failure takes the same
// kv_error_malloc path as the realloc calls. Release the record with kv_score_estimator_free,
// which uses the matching delete.
int kv_score_estimator_init(score_estimator*& est) {
  est = new (std::nothrow) score_estimator{};
  if (!est) kv_error_malloc("kv_score_estimator_init()");
  return 1;
}

// Allocates the page with its own settings record, then looks up the word. A result of 0 means the
// word is unknown, yet page still points to an allocated record that the caller has to deal with.
int kv_score_page_init(score_page*& page, const char* word) {
  page = new (std::nothrow) score_page{};
  if (!page) kv_error_malloc("kv_score_page_init() ->pag");
  kv_score_settings_init(page->own_settings);
  page->quantity = _lookup_quantity(word);
  return page->quantity != 0 ? 1 : 0;
}

namespace {
// Names are compared exactly, case included. A section without a name is passed over, as strcmp
// must not be given null.
int _has_filter(const char* name, score_filter** fils, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    if (fils[i]->name && std::strcmp(fils[i]->name, name) == 0) return 1;
  return 0;
}

int _has_settings(const char* name, score_settings** sets, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    if (sets[i]->name && std::strcmp(sets[i]->name, name) == 0) return 1;
  return 0;
}

// Writes slot for the first match and leaves it untouched otherwise, so add_page sets it to null
// and asks _has_filter first. Of two filters with one name, the earlier is used.
void _find_filter(const char* name, score_filter** fils, uint64_t count, score_filter*& slot) {
  for (uint64_t i = 0; i < count; ++i)
    if (fils[i]->name && std::strcmp(fils[i]->name, name) == 0) {
      slot = fils[i];
      return;
    }
}

void _find_settings(const char* name, score_settings** sets, uint64_t count,
                    score_settings*& slot) {
  for (uint64_t i = 0; i < count; ++i)
    if (sets[i]->name && std::strcmp(sets[i]->name, name) == 0) {
      slot = sets[i];
      return;
    }
}

// A Quantity line: a new page of the estimator, with the Filter and Settings sections it names
// attached.
score_page* add_page(const input_file& kvf, const key_line& l, score_estimator& est,
                     std::vector<int>& page_lines, score_filter** fils, uint64_t nfil,
                     score_settings** sets, uint64_t nset) {
  // n is both the number of pages so far and the index of the new one: the third Quantity line
  // gets index 2, and npages then becomes 3.
  const long n = est.npages;
  kv_debug("line %i: Found new detector/page #%li\n", l.lineno, n + 1);
  // strtok_r writes terminators into the text it splits, so it works on a copy and the value of
  // the line stays whole.
  std::string args = need_value(l);
  kv_debug("ARGS : >%s<\n", args.c_str());
  auto* a = static_cast<score_page**>(std::realloc(est.pages, (n + 1) * sizeof(score_page*)));
  if (!a) kv_error_malloc("kv_score_estimator_parse() - realloc est->page");
  // Only the array of pointers can move here; the page records stay in place, so pointers to
  // earlier pages remain valid.
  est.pages = a;
  char* save = nullptr;
  char* word = strtok_r(args.data(), " \t", &save);
  if (!word) _parse_error(l.lineno);
  if (kv_score_page_init(est.pages[n], word) == 0)
    kv_error(ex::config, "In '%s' line #%li: Unknown detector '%s'", kvf.filename,
             static_cast<long>(l.lineno), word);
  score_page* page = est.pages[n];
  page->page_index = static_cast<uint64_t>(n);
  // Raised only after the slot is filled, because kv_score_estimator_free walks npages entries and
  // must not meet an unset pointer.
  est.npages = static_cast<int32_t>(n + 1);
  page_lines.push_back(l.lineno);
  kv_debug("        DETECTOR/PAGE PARSE: >%s<  -type#: %i    - page number %i\n", word,
           page->quantity, static_cast<int>(n));
  while ((word = strtok_r(nullptr, " \t", &save)) != nullptr) {
    // Filters and settings share one set of names on this line, so both lists are searched for
    // each word. A word found in both is refused as a collision, and a word found in neither as
    // undefined.
    const bool is_fil = _has_filter(word, fils, nfil) != 0;
    const bool is_set = _has_settings(word, sets, nset) != 0;
    if (is_fil) {
      score_filter* f = nullptr;
      _find_filter(word, fils, nfil, f);
      _attach_filter(*page, f);
    }
    if (is_set) {
      score_settings* s = nullptr;
      _find_settings(word, sets, nset, s);
      _attach_settings(*page, s);
    }
    if (is_fil && is_set)
      kv_error(ex::config, "Filter name '%s' collides with similar setting name.", word);
    if (!is_fil && !is_set)
      kv_error(ex::config, "Filter or setting named '%s' was not defined.", word);
  }
  kv_debug("NFILTERS: %lu\n\n", static_cast<unsigned long>(page->nfilters));
  kv_debug("NSETTINGS: %lu\n\n", static_cast<unsigned long>(page->nsettings));
  return page;
}
}  // namespace

int kv_score_estimator_parse(input_file& kvf, const options& o, score_estimator& est, int32_t index,
                             score_geometry** geos, uint64_t ngeo, score_filter** fils,
                             uint64_t nfil, score_settings** sets, uint64_t nset) {
  est.index = index;
  const char* fname = kvf.filename;
  // Entry i belongs to est.pages[i]. The list starts empty, so est must come in without pages or
  // the indices would not match.
  std::vector<int> page_lines;  // line of each page's Quantity, for messages
  score_page* page = nullptr;   // page of the most recent Quantity line

  read_section(
      kvf, "kv_score_estimator_parse",
      [&](const key_line& l) {
        auto need_page = [&]() -> score_page& {
          // A page key before the first Quantity line has no page to act on.
          if (!page)
            kv_error(ex::config, "in %s line %i: '%s' stands before the first Quantity line.\n",
                     fname, l.lineno, l.key);
          return *page;
        };
        const char* k = l.key;
        if (key_is(k, "quantity")) {
          page = add_page(kvf, l, est, page_lines, fils, nfil, sets, nset);
        } else if (key_is(k, "filename")) {
          _kv_set_filename(est, need_value(l), o, kvf, l.lineno);
          _kv_discover_filetype(est);
          kv_debug("line %i: EST PARSED FILENAME: '%s'\n", l.lineno, est.name);
        } else if (key_is(k, "fileformat") || key_is(k, "format")) {
          set_fileformat(est, kvf, l);
          kv_debug("line %i: EST PARSED FILEFORMAT: '%s' -> id:%i\n", l.lineno, l.value,
                   est.format);
        } else if (key_is(k, "geo")) {
          const char* v = need_value(l);
          if (_find_geometry(v, geos, ngeo, est) == 0)
            kv_error(ex::dataerr, "in %s line %i: Geometry \"%s\" is not defined.\n", fname,
                     l.lineno, v);
          // map_geo_point passes over geometries without this mark, so a geometry that no
          // estimator names costs no bin search.
          est.geometry->used = 1;
          kv_debug("line %i: EST PARSED ESTGEO: '%s'\n", l.lineno, v);
        } else if (key_is(k, "diff1")) {
          score_page& p = need_page();
          read_axis(kvf, l, p.diff1_min, p.diff1_max, p.diff1_bins, p.diff1_log);
          // This is an assignment, not a count, so Diff1 has to come before Diff2: read second, it
          // would take the page back to one axis.
          p.diff_axes = 1;
          // A logarithmic axis needs a lower bound above zero: "0 100 50 log" is refused and "0.01
          // 100 50 log" passes. Negative bounds fail too, and since read_axis requires max above
          // min, the upper bound is then positive as well.
          if (p.diff1_log && p.diff1_min < 1e-14)
            kv_error(ex::config, "in line %i in detect.dat: log bounds cannot be zero.\n",
                     l.lineno);
          kv_debug("line %i: EST PARSED DIFF1: %f %f %li - log:'%i'\n", l.lineno, p.diff1_min,
                   p.diff1_max, static_cast<long>(p.diff1_bins), p.diff1_log);
        } else if (key_is(k, "diff2")) {
          score_page& p = need_page();
          read_axis(kvf, l, p.diff2_min, p.diff2_max, p.diff2_bins, p.diff2_log);
          p.diff_axes = 2;
          if (p.diff2_log && p.diff2_min < 1e-14) {
            // Unlike Diff1, this text carries no error prefix.
            kv_console_err("ERROR line %i in detect.dat: log bounds cannot be zero.\n", l.lineno);
            kv_log_only("ERROR line %i in detect.dat: log bounds cannot be zero.\n", l.lineno);
            kv_exit_f(ex::config);
          }
          kv_debug("line %i: EST PARSED DIFF2: %f %f %li - log:'%i'\n", l.lineno, p.diff2_min,
                   p.diff2_max, static_cast<long>(p.diff2_bins), p.diff2_log);
        } else if (key_is(k, "diff1type")) {
          score_page& p = need_page();
          p.diff1_type = _lookup_quantity(need_value(l));
          kv_debug("line %i: EST PARSED DIFF1TYPE: '%i'\n", l.lineno, p.diff1_type);
        } else if (key_is(k, "diff2type")) {
          score_page& p = need_page();
          p.diff2_type = _lookup_quantity(need_value(l));
          kv_debug("line %i: EST PARSED DIFF2TYPE: '%i'\n", l.lineno, p.diff2_type);
        } else if (key_is(k, "variance")) {
          // need_page runs first, so page is known to be set when the debug line reads it.
          need_page().variance = 1;
          kv_debug("line %i: EST PARSED VARIANCE: '%i'\n", l.lineno, page->variance);
        } else if (key_is(k, "primaries")) {
          const char* v = need_value(l);
          char* end = nullptr;
          est.primaries = std::strtod(v, &end);
          // The count divides every result: it must be a positive number.
          if (end == v || !(est.primaries > 0.0)) _parse_error(l.lineno);
          // Infinity passes the test for a positive number and needs its own check. NaN has
          // already failed that test, because comparisons with it are false.
          if (!std::isfinite(est.primaries)) refuse_value(kvf, l, "a number is not finite:");
          refuse_trailing_text(kvf, l, end);
          kv_debug("line %i: EST PARSED PRIMARIES: '%.3e'\n", l.lineno, est.primaries);
        } else {
          warn_unknown_key(kvf, l, "output");
        }
      },
      "quantity");
  // This waits for the end of the section because Diff1type may stand before or after Diff1, so a
  // page cannot be judged while keys may still follow.
  for (int32_t i = 0; i < est.npages; ++i) check_diff_types(*est.pages[i], fname, page_lines[i]);
  return 0;
}

// Accepts null. The arrays are freed and the record deleted, matching how they were allocated. The
// filters and settings arrays hold borrowed pointers, so only the arrays go, while own_settings
// belongs to the page and is released whole.
void kv_score_page_free(score_page* page) {
  if (!page) return;
  std::free(page->data);
  std::free(page->data_variance);
  std::free(page->data2);
  std::free(page->data2_variance);
  std::free(page->filters);
  std::free(page->settings);
  kv_score_settings_free(page->own_settings);
  delete page;
}

void kv_score_estimator_free(score_estimator* est) {
  if (!est) return;
  // The pages go before the array that holds their addresses. est->geometry is left alone, since
  // other estimators may refer to the same section.
  for (int32_t i = 0; i < est->npages; ++i) kv_score_page_free(est->pages[i]);
  std::free(est->pages);
  std::free(est->name);
  if (est->trace_file) std::fclose(est->trace_file);
  delete est;
}

}  // namespace kv
