// Filter and Settings sections: reading, the filter test and the merge of a page's settings.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/media_tables.hpp"
#include "run/messages.hpp"
#include "run/number_scan.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "scoring/keyword/section_reader.hpp"

namespace kv {
namespace {

// Pairs a word of the input with its code. The lookups below use 0 or -1 for "not found", so a
// table must not hold the value its lookup reserves.
struct named_code {
  const char* name;
  int32_t code;
};

// A code of 0 here would make its key look unknown, since rule_code returns 0 for that.
constexpr named_code rule_keys[] = {
    {"id", rule::id},   {"z", rule::z},        {"a", rule::a},       {"amass", rule::amass},
    {"amu", rule::amu}, {"e", rule::e},        {"enuc", rule::enuc}, {"eamu", rule::eamu},
    {"gen", rule::gen}, {"nprim", rule::nprim}};

// Matched as whole texts, so "<=" is not mistaken for "<" and the order does not matter. "=" and
// "==" give the same code.
constexpr named_code operator_texts[] = {{"<", rule_op::less},      {"<=", rule_op::less_equal},
                                         {">", rule_op::greater},   {">=", rule_op::greater_equal},
                                         {"==", rule_op::equal},    {"=", rule_op::equal},
                                         {"!=", rule_op::not_equal}};

// Codes must not be negative: the parser takes a negative code for an unknown name, and
// _setup_settings takes it for a medium that was not given.
constexpr named_code nkmedium_names[] = {{"a150", nkerma_medium::a150},
                                         {"air", nkerma_medium::air},
                                         {"bone", nkerma_medium::bone},
                                         {"muscle", nkerma_medium::muscle},
                                         {"te_methane", nkerma_medium::te_methane},
                                         {"te_propane", nkerma_medium::te_propane},
                                         {"water", nkerma_medium::water}};

int32_t rule_code(const char* key) {
  for (const named_code& r : rule_keys)
    if (key_is(key, r.name)) return r.code;
  return 0;
}

// "!" counts so that "!=" is collected whole; "!" alone is also collected, but it matches no
// operator text and is refused later.
bool is_operator_char(char c) { return c == '<' || c == '=' || c == '>' || c == '!'; }

// Splits a rule value into its operator text (up to three characters) and its number
// (-9999.9999 when none follows the operator); returns whether a number was read, and sets rest
// after it.
bool split_op_arg(const char* text, char (&op)[4], double& value, const char*& rest) {
  // Text before the first operator character is skipped. Without an operator p runs to the end, op
  // stays empty and the caller refuses the rule.
  const char* p = text;
  while (*p && !is_operator_char(*p)) ++p;
  int n = 0;
  while (is_operator_char(*p)) {
    // op has room for three characters and the terminator, so a fourth operator character stops
    // here before it is stored.
    if (n == 3) kv_error(ex::dataerr, "in kv_filter split_op_arg() parse error.\n");
    op[n++] = *p++;
  }
  op[n] = '\0';
  char* end = nullptr;
  // strtod skips leading blanks, so ">= 10" gives op ">=", value 10 and rest at the end of the
  // text. It also accepts "inf" and "nan", which parse_filter_rule has to refuse itself.
  value = std::strtod(p, &end);
  rest = end;
  if (end == p) value = -9999.9999;
  return end != p;
}

// The value text of a rule line read again from the file, with "!" kept where it starts the
// operator "!=" (the line reader takes every "!" for the start of a comment).
void rule_value_text(input_file& kvf, int lineno, char (&buf)[kv_line_buffer_size]) {
  // Emptied first, so that an early return below leaves an empty text and not leftovers from the
  // stack.
  buf[0] = '\0';
  int64_t start = 0;
  if (lineno >= 2 && lineno - 2 < kvf.nl)
    start = kvf.map[lineno - 2];
  else if (lineno == -1 && kvf.nl > 0)
    start = kvf.map[kvf.nl - 1];  // last line, without a newline
  // The section reader is still working through the same file, so its position is saved here and
  // put back after the line has been read again.
  const int64_t here = ftello(kvf.fp);
  char raw[kv_line_buffer_size];
  const bool ok = here >= 0 && fseeko(kvf.fp, start, SEEK_SET) == 0 &&
                  std::fgets(raw, sizeof raw, kvf.fp) != nullptr;
  // The position is restored even when the read failed. If that is not possible the run ends,
  // since the reader would go on from the wrong place.
  if (here < 0 || fseeko(kvf.fp, here, SEEK_SET) != 0)
    kv_error(ex::software, "kv_score_filter_parse(): Failed to get file position.\n");
  if (!ok) return;
  const char* p = raw;
  while (*p == ' ' || *p == '\t') ++p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;  // the key
  while (*p == ' ' || *p == '\t') ++p;
  const char* end = p;
  // Stops at the newline, at "#" or "*", or at a "!" without "=" after it. From "Z != 1 ! note"
  // the text "!= 1" remains once trailing blanks are cut.
  while (*end && *end != '\n' && *end != '#' && *end != '*' && !(*end == '!' && end[1] != '='))
    ++end;
  while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
  // The text is part of raw, which has the size of buf, so it fits together with its terminator.
  std::memcpy(buf, p, static_cast<size_t>(end - p));
  buf[end - p] = '\0';
}

// A rule without one of the operators, or without a finite number after it, would let every
// particle pass (or none): it is refused with the file, the line and the rule text.
void parse_filter_rule(const input_file& kvf, int lineno, score_filter& fil, int32_t code,
                       const char* text) {
  char op_text[4];
  double value;
  const char* rest = nullptr;
  const bool has_number = split_op_arg(text, op_text, value, rest);
  // -1 stands for "no match", so operator codes must not be negative.
  int32_t op = -1;
  for (const named_code& o : operator_texts)
    if (std::strcmp(op_text, o.name) == 0) op = o.code;
  // lineno can be -1 for a last line without a newline, so messages take their number from
  // kv_line_of.
  const long line = kv_line_of(kvf, lineno);
  if (op < 0)
    kv_error(ex::config,
             "in %s line %li: unknown filter operator '%s' in '%s' (use <, <=, >, >=, ==, = or "
             "!=).\n",
             kvf.filename, line, op_text, text);
  if (!has_number)
    kv_error(ex::config, "in %s line %li: filter rule '%s' has no number after its operator.\n",
             kvf.filename, line, text);
  if (!std::isfinite(value))
    kv_error(ex::config, "in %s line %li: a number is not finite: '%s'\n", kvf.filename, line,
             text);
  // "== 1,5" or "> 3OO" would otherwise compare with 1 or 3 without a word.
  if (!only_blanks(rest))
    kv_error(ex::config, "in %s line %li: text follows the number of the filter rule '%s'\n",
             kvf.filename, line, text);
  // Reached only after the operator, the number, its finiteness and the rest of the text have
  // passed, so stored rules have a known operator and a finite value.
  fil.rules.push_back({code, op, value});
  kv_debug("Added filter rule number %li: (%i %i %f)\n", static_cast<long>(fil.rules.size()), code,
           op, value);
}

// The rule value v arrives truncated toward zero but kept in double precision, so that a value
// beyond the integer range still compares as the number it is (every int32 is exact there).
bool compare_int(int64_t x, int32_t op, double v) {
  const double xd = static_cast<double>(x);
  switch (op) {
    case rule_op::less:
      return xd < v;
    case rule_op::less_equal:
      return xd <= v;
    case rule_op::greater:
      return xd > v;
    case rule_op::greater_equal:
      return xd >= v;
    case rule_op::equal:
      return xd == v;
    case rule_op::not_equal:
      return xd != v;
    default:
      // An unknown operator lets the particle pass, whereas an unknown rule type in
      // kv_score_filter_check rejects it.
      kv_warning("_filter_int: Unknown operator %i\n", op);
      return true;
  }
}

bool compare_double(double x, int32_t op, double v) {
  switch (op) {
    case rule_op::less:
      return x < v;
    case rule_op::less_equal:
      return x <= v;
    case rule_op::greater:
      return x > v;
    case rule_op::greater_equal:
      return x >= v;
    case rule_op::equal:
      // Equality has an absolute tolerance, so 0.1 + 0.2 matches 0.3 in spite of rounding. It does
      // not grow with the size of the values. The not_equal case uses the same limit, so for
      // finite values exactly one of the two holds.
      return std::fabs(x - v) < 1e-10;
    case rule_op::not_equal:
      return std::fabs(x - v) >= 1e-10;
    default:
      kv_warning("_filter_double: Unknown operator %i\n", op);
      return true;
  }
}

// A real of a Settings key: text that is no number is the parse error of the line, a number
// that is not finite is refused with the file and the line.
double read_real(const input_file& kvf, const key_line& l) {
  double v = 0.0;
  read_finite(kvf, l, 1, &v);
  return v;
}

// Reads one integer. The position where the scan stopped goes to refuse_trailing_text, so that
// text after the number is not silently dropped.
long read_int(const input_file& kvf, const key_line& l) {
  long v = 0;
  const char* end = nullptr;
  if (!scan::decimal(need_value(l), v, &end)) _parse_error(l.lineno);
  refuse_trailing_text(kvf, l, end);
  return v;
}

}  // namespace

// The nothrow form of new returns null on failure, which leads to kv_error_malloc instead of an
// exception. The filter is to be released with kv_score_filter_free.
int kv_score_filter_init(score_filter*& fil) {
  fil = new (std::nothrow) score_filter{};
  if (!fil) kv_error_malloc("kv_score_filter_init()");
  return 1;
}

// Fills fil from the lines that read_section passes to the callback, and stores index as its
// count. Rules add up in the order of the lines, while a repeated name replaces the earlier one.
int kv_score_filter_parse(input_file& kvf, score_filter& fil, int32_t index) {
  fil.count = index;
  read_section(kvf, "kv_score_filter_parse", [&](const key_line& l) {
    if (key_is(l.key, "name")) {
      // Frees the name of an earlier line; on the first one the pointer is null if the filter
      // comes fresh from its init, and free accepts that.
      std::free(fil.name);
      fil.name = copy_text(need_value(l), "kv_score_filter_parse() (*fil)->name");
      kv_debug("%i: FIL PARSED NAME: '%s'\n", l.lineno, fil.name);
    } else if (const int32_t code = rule_code(l.key); code != 0) {
      char text[kv_line_buffer_size];
      rule_value_text(kvf, l.lineno, text);
      // Both sources must be empty for an error. The line reader cuts "Z != 2" at the "!" and
      // finds no value, but the text read again is "!= 2" and the rule is kept.
      if (!l.value && text[0] == '\0') _parse_error(l.lineno);
      parse_filter_rule(kvf, l.lineno, fil, code, text);
    } else {
      // An unknown key only gives a warning here; in a Settings section it goes to kv_error.
      warn_unknown_key(kvf, l, "filter");
    }
  });
  return 0;
}

// Returns 1 only if the particle passes the rules of all filters: the rules are joined by "and",
// and the first one that fails decides. No filters, or filters without rules, let the particle
// through. energy is the total that the per-nucleon rules divide.
int kv_score_filter_check(score_filter* const* fils, uint64_t nfil, double energy,
                          const particle_record& particle) {
  for (uint64_t f = 0; f < nfil; ++f) {
    const score_filter& fil = *fils[f];
    for (const filter_rule& r : fil.rules) {
      const int32_t op = r.op;
      const double v = r.value;
      // Integer quantities are compared with the truncated value: "z > 1.9" becomes z > 1, so z =
      // 2 passes. The real quantities below use v as it was given.
      const double iv = std::trunc(v);
      bool pass;
      switch (r.type) {
        case rule::id:
          pass = compare_int(particle.id, op, iv);
          break;
        case rule::z:
          pass = compare_int(particle.z, op, iv);
          break;
        case rule::a:
          pass = compare_int(particle.a, op, iv);
          break;
        case rule::gen:
          pass = compare_int(particle.generation, op, iv);
          break;
        case rule::nprim:
          pass = compare_int(particle.nprim, op, iv);
          break;
        case rule::amass:
          pass = compare_double(particle.amass, op, v);
          break;
        case rule::amu:
          pass = compare_double(particle.amu, op, v);
          break;
        case rule::e:
          pass = compare_double(energy, op, v);
          break;
        case rule::enuc:
          // With a = 4 an energy of 400 is compared as 100. A particle without nucleons has a = 0
          // and is compared by its whole energy, which avoids a division by zero.
          pass = compare_double(particle.a != 0 ? energy / particle.a : energy, op, v);
          break;
        case rule::eamu:
          pass = compare_double(particle.amass > 1e-10 ? energy / particle.amu : energy, op, v);
          break;
        // A rule without a type rejects the particle, without the warning of the default case.
        case rule::none:
          return 0;
        default:
          kv_warning("Filter not implemented, type: %i - rejecting this filter.\n", r.type);
          return 0;
      }
      if (!pass) return 0;
    }
  }
  return 1;
}

// Makes an independent copy: either filter can be changed or freed without touching the other.
int kv_score_filter_cp(const score_filter& src, score_filter*& dst) {
  dst = new (std::nothrow) score_filter(src);
  if (!dst) kv_error_malloc("kv_score_filter_cp() tfil");
  // The copy constructor has copied only the pointer. Without a text of its own, freeing both
  // filters would free the same name twice.
  dst->name = src.name ? copy_text(src.name, "kv_score_filter_cp() tfil") : nullptr;
  return 1;
}

// Accepts null. The name is released with free and the filter with delete, matching how copy_text
// results are handled elsewhere here and how the init and cp functions allocate the filter.
void kv_score_filter_free(score_filter* fil) {
  if (!fil) return;
  std::free(fil->name);
  delete fil;
}

void kv_score_filter_print(const score_filter& fil) {
  kv_message("Filter name    : '%s'\n", fil.name ? fil.name : "");
  kv_message("Filter count   : %u\n", static_cast<unsigned>(fil.count));
  kv_message("Filter active  : %i\n", fil.active);
  kv_message("Filter _emin   : %e\n", fil._emin);
  kv_message("Filter _emax   : %e\n", fil._emax);
  kv_message("Filter number of rules : %i\n", static_cast<int>(fil.rules.size()));
  kv_message("Rules are \n");
  for (size_t r = 0; r < fil.rules.size(); ++r)
    kv_message("       nr: %i   type:  %u   op: %u   val: %f\n", static_cast<int>(r),
               static_cast<unsigned>(fil.rules[r].type), static_cast<unsigned>(fil.rules[r].op),
               fil.rules[r].value);
  kv_message("\n");
}

// Counterpart of kv_score_filter_init; the result is to be released with kv_score_settings_free.
int kv_score_settings_init(score_settings*& set) {
  set = new (std::nothrow) score_settings{};
  if (!set) kv_error_malloc("kv_score_settings_init()");
  return 1;
}

// Reads one section into set. Optional quantities get an active flag beside the value, so that a
// given 0 differs from a key that was left out; _setup_settings relies on these flags. Unlike the
// filter parser, the result depends on how read_section ended: 0 when it returned true, 1 when it
// returned false.
int kv_score_settings_parse(input_file& kvf, score_settings& set, int32_t index) {
  set.count = index;
  const bool next_section = read_section(kvf, "kv_score_settings_parse", [&](const key_line& l) {
    const char* k = l.key;
    if (key_is(k, "name")) {
      // As for filters, a second name replaces the first, whose text must be freed here.
      std::free(set.name);
      set.name = copy_text(need_value(l), "kv_score_settings_parse() (*fil)->name");
      kv_debug("%i: SET PARSED NAME: '%s'\n", l.lineno, set.name);
    } else if (key_is(k, "offset")) {
      set.offset = read_real(kvf, l);
      // Without the flag, "offset 0" could not override an offset from an earlier settings section
      // of the same page.
      set.active_offset = 1;
      kv_debug("%i: SET PARSED OFFSET: %e\n", l.lineno, set.offset);
    } else if (key_is(k, "rescale")) {
      set.rescale = read_real(kvf, l);
      // Zero is accepted and makes the factor 0; only values below it are refused.
      if (set.rescale < 0.0) refuse_value(kvf, l, "a Rescale must not be negative:");
      set.active_rescale = 1;
      kv_debug("%i: SET PARSED RESCALE: %e\n", l.lineno, set.rescale);
    } else if (key_is(k, "medium")) {
      const long m = read_int(kvf, l);
      // A number outside the media is refused here, where its line is known; whether mat.dat
      // defines the medium is checked when the detectors are finished.
      if (m < 1 || m > max_media)
        kv_error(ex::config, "in %s line %li: _setup_settings: unknown medium %li\n", kvf.filename,
                 kv_line_of(kvf, l.lineno), m);
      // The narrowing cast is harmless because the range check above has limited m to 1 ..
      // max_media.
      set.medium = static_cast<int32_t>(m);
      // The line is kept because _setup_settings may still refuse the medium and by then has only
      // the file name.
      set.medium_line = static_cast<int32_t>(kv_line_of(kvf, l.lineno));
      kv_debug("%i: SET PARSED MEDIUM: %i\n", l.lineno, set.medium);
    } else if (key_is(k, "nkmedium")) {
      const char* v = need_value(l);
      // Stays negative if no name matches, and the field is set only after that test, so an
      // unknown name never reaches set.nkmedium.
      int32_t code = -1;
      for (const named_code& m : nkmedium_names)
        if (key_is(v, m.name)) code = m.code;
      if (code < 0)
        kv_error(ex::config, "in %s line %li: Unknown medium specified for NKERMA detector. '%s'\n",
                 kvf.filename, kv_line_of(kvf, l.lineno), v);
      set.nkmedium = code;
      kv_debug("%i: SET PARSED NKMEDIUM: %i\n", l.lineno, set.nkmedium);
    } else if (key_is(k, "sitediameter")) {
      set.site_diameter = read_real(kvf, l);
      set.active_site_diameter = 1;
      kv_debug("%i: SET PARSED SITEDIAMETER: %e\n", l.lineno, set.site_diameter);
    } else if (key_is(k, "density") || key_is(k, "rho")) {
      // "density" and "rho" set the same field, so the later of the two lines counts. Zero is
      // accepted.
      set.density = read_real(kvf, l);
      if (set.density < 0.0) refuse_value(kvf, l, "a Density must not be negative:");
      set.active_density = 1;
      kv_debug("%i: SET PARSED DENSITY: %e\n", l.lineno, set.density);
    } else if (key_is(k, "maxcount")) {
      set.maxcount = read_int(kvf, l);
      // The count sizes a particle list: a negative one has no meaning.
      if (set.maxcount < 0)
        kv_error(ex::config, "in %s line %i: MaxCount %s must not be negative.\n", kvf.filename,
                 l.lineno, l.value);
      set.active_maxcount = 1;
      kv_debug("%i: SET PARSED MAXCOUNT: %li\n", l.lineno, static_cast<long>(set.maxcount));
    } else {
      kv_error(ex::config, "Unknown key '%s' in line %li", k, static_cast<long>(l.lineno));
    }
  });
  return next_section ? 0 : 1;
}

// Merges the settings attached to a page into its own_settings, which must exist already. Only
// given values are copied, and later settings win: if the first has rescale 2 and offset 1 and the
// second rescale 3, the page gets rescale 3 and offset 1. With no settings attached, own_settings
// stays as it was.
int _setup_settings(score_page& page, const char* fname) {
  score_settings& p = *page.own_settings;
  for (uint64_t i = 0; i < page.nsettings; ++i) {
    const score_settings& g = *page.settings[i];
    // A negative medium means that the key was not given, so the medium of an earlier settings
    // section stays.
    if (g.medium >= 0) {
      // The parser has checked the range but not whether the medium is defined; a negative
      // f_rhomed value is taken to mean that it is not. The range is tested first, so f_rhomed is
      // called only with a number from 1 to max_media.
      if (g.medium < 1 || g.medium > max_media || f_rhomed(g.medium) < 0.0)
        kv_error(ex::config, "in %s line %i: _setup_settings: unknown medium %i\n", fname,
                 g.medium_line, g.medium);
      p.medium = g.medium;
      // The density of the medium is stored along with its number, apart from a density given by
      // the user, so neither overwrites the other.
      p.medium_density = f_rhomed(g.medium);
    }
    if (g.nkmedium >= 0) p.nkmedium = g.nkmedium;
    if (g.active_density) {
      p.density = g.density;
      p.active_density = 1;
    }
    if (g.active_offset) {
      p.offset = g.offset;
      p.active_offset = 1;
    }
    if (g.active_rescale) {
      p.rescale = g.rescale;
      p.active_rescale = 1;
    }
    if (g.active_site_diameter) {
      p.site_diameter = g.site_diameter;
      p.active_site_diameter = 1;
    }
    if (g.active_maxcount) {
      p.maxcount = g.maxcount;
      p.active_maxcount = 1;
    }
    p.density_source = static_cast<int8_t>((g.active_density ? density_from::given_density : 0) +
                                           (g.medium >= 0 ? density_from::medium : 0));
  }
  return 1;
}

// Accepts null, and frees the name before the settings that hold its pointer.
void kv_score_settings_free(score_settings* set) {
  if (!set) return;
  std::free(set->name);
  delete set;
}

// Prints the values without their active flags, so a quantity that was not given shows whatever
// its field holds.
void kv_score_settings_print(const score_settings& s) {
  kv_message("Settings name                 : '%s'\n", s.name ? s.name : "");
  kv_message("Settings count           : %i\n", s.count);
  kv_message("Settings attached        : %i\n", s.attached);
  kv_message("Settings rescale         : %e\n", s.rescale);
  kv_message("Settings offset          : %e\n", s.offset);
  kv_message("Settings medium          : %i\n", s.medium);
  kv_message("Settings nkmedium        : %i\n", s.nkmedium);
  kv_message("Settings density         : %e\n", s.density);
  kv_message("Settings maxcount        : %li\n", static_cast<long>(s.maxcount));
  kv_message("Settings site diameter   : %e\n", s.site_diameter);
}

}  // namespace kv
