/*
 * Formats numbers, logicals and text into fixed-width fields in the manner of Fortran edit
 * descriptors, appending to the caller's string. The real formats let snprintf do the decimal
 * rounding, then rearrange the digit string around the point. exponent_part adds the exponent
 * where there is one, finish adds the sign and an optional leading zero, and justify pads on the
 * left or fills the field with asterisks. The G and list forms choose between put_f and put_e by
 * the size of the rounded value. No state is kept between calls.
 */
#include "recio/edit_output.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv::recio {

namespace {

constexpr int max_precision = 120;  // decimals beyond this are not meaningful for a double

// A field without a positive width still gets one asterisk, so an error stays visible.
void stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// Appends `body` right-justified in w columns, or asterisks when it does not fit.
void justify(std::string& out, const char* body, std::size_t len, int w) {
  // Width 0 means the minimal width: the body goes in as it is and cannot overflow.
  if (w == 0) {
    out.append(body, len);
  } else if (len > static_cast<std::size_t>(w)) {
    stars(out, w);
  } else {
    out.append(static_cast<std::size_t>(w) - len, ' ');
    out.append(body, len);
  }
}

const char* sign_text(bool neg, bool plus) { return neg ? "-" : plus ? "+" : ""; }

// Infinity and NaN in a numeric field.
void put_special(std::string& out, double x, int w, bool plus) {
  std::string body;
  if (std::isnan(x)) {
    body = "NaN";
  } else {
    const char* sg = sign_text(std::signbit(x), plus);
    std::size_t sl = std::strlen(sg);
    body = sg;
    // The long word needs 8 columns plus the sign: in 8 columns plus infinity gives Infinity, but
    // minus infinity gives -Inf.
    body += (w == 0 || w >= static_cast<int>(8 + sl)) ? "Infinity" : "Inf";
  }
  justify(out, body.data(), body.size(), w);
}

// nsig significant digits of ax > 0 (or of 0) into digits; ax = 0.d1d2... * 10**(x10 + 1).
void significant(double ax, int nsig, std::string& digits, int& x10) {
  // With ax = 1234 and nsig = 3 the buffer holds 1.23e+03, giving digits 123 and x10 = 3. ax must
  // be finite, since the scan looks for the exponent letter.
  char buf[160];
  if (nsig < 1) nsig = 1;
  if (nsig > max_precision) nsig = max_precision;
  std::snprintf(buf, sizeof buf, "%.*e", nsig - 1, ax);
  digits.clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  x10 = *p == 'e' ? std::atoi(p + 1) : 0;
  // Zero gets x10 = -1, so that x10 + 1 is 0; callers that print an exponent set it to 0
  // themselves.
  if (ax == 0.0) x10 = -1;
}

// A negative e means no exponent width was given: two digits follow the letter, and a three-digit
// exponent drops the letter, as in +100. Otherwise exactly e digits are written. On overflow s is
// left alone and the flag is only ever raised, so the caller must start it at false.
void exponent_part(std::string& s, int expo, int e, char letter, bool& overflow) {
  int a = std::abs(expo);
  char sg = expo < 0 ? '-' : '+';
  char buf[16];
  if (e < 0) {
    if (a <= 99) {
      std::snprintf(buf, sizeof buf, "%c%c%02d", letter, sg, a);
    } else if (a <= 999) {
      std::snprintf(buf, sizeof buf, "%c%03d", sg, a);
    } else {
      overflow = true;
      return;
    }
  } else {
    int nd = a >= 1000 ? 4 : a >= 100 ? 3 : a >= 10 ? 2 : 1;
    if (nd > e || e > 9) {
      overflow = true;
      return;
    }
    std::snprintf(buf, sizeof buf, "%c%c%0*d", letter, sg, e, a);
  }
  s += buf;
}

// Lays out sign, optional leading zero and the rest into w columns.
void finish(std::string& out, bool neg, bool plus, bool optional_zero, const std::string& rest,
            int w) {
  std::string body = sign_text(neg, plus);
  std::size_t need = body.size() + rest.size();
  // The zero before the point is written only if a column is left: .50 becomes 0.50 in width 4 but
  // stays .50 in width 3. Width -1 always takes it, width 0 never.
  if (optional_zero && (w == -1 || (w > 0 && need + 1 <= static_cast<std::size_t>(w))))
    body.push_back('0');
  body += rest;
  justify(out, body.data(), body.size(), w < 0 ? 0 : w);
}

}  // namespace

void put_int(std::string& out, int64_t v, int w, int m, bool plus) {
  char buf[32];
  // Negating in unsigned arithmetic also handles the most negative int64_t, whose magnitude has no
  // signed form.
  unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v;
  int n = std::snprintf(buf, sizeof buf, "%llu", a);
  std::string body = sign_text(v < 0, plus);
  // A zero with a minimum of 0 digits prints no digits. Otherwise m pads with zeros after the
  // sign: -5 with m = 3 gives -005.
  if (m == 0 && v == 0) n = 0;
  for (int k = n; k < m; ++k) body.push_back('0');
  body.append(buf, static_cast<std::size_t>(n));
  justify(out, body.data(), body.size(), w);
}

void put_f(std::string& out, double x, int w, int d, int scale, bool plus) {
  if (!std::isfinite(x)) return put_special(out, x, w, plus);
  bool neg = std::signbit(x);
  double ax = std::fabs(x);
  if (d < 0) d = 0;
  // The printed value is x times 10**scale. Rounding x itself to d + scale decimals and then
  // moving the point avoids the error of a multiplication: 1.25 with d = 1 and scale = 1 gives
  // digits 125 and point 2, so 12.5.
  int p = d + scale;
  // The limit also keeps the text inside buf: a double has at most 309 integer digits, plus the
  // point and 120 decimals.
  if (p > max_precision || d > max_precision) return stars(out, w);
  std::string dig;
  int point;  // digits before the decimal point in dig
  if (p >= 0) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", p, ax);
    const char* dot = std::strchr(buf, '.');
    int il = dot ? static_cast<int>(dot - buf) : static_cast<int>(std::strlen(buf));
    dig.assign(buf, static_cast<std::size_t>(il));
    if (dot) dig += dot + 1;
    point = il + scale;
  } else {
    char buf[512];
    // A negative number of decimals cannot be asked of snprintf, so here the value really is
    // scaled.
    std::snprintf(buf, sizeof buf, "%.*f", d, ax * std::pow(10.0, scale));
    const char* dot = std::strchr(buf, '.');
    int il = dot ? static_cast<int>(dot - buf) : static_cast<int>(std::strlen(buf));
    dig.assign(buf, static_cast<std::size_t>(il));
    if (dot) dig += dot + 1;
    point = il;
  }
  // A negative scale can move the point left of all digits: 5.25 with d = 4 and scale = -2 gives
  // 525 and point -1, padded to 0525 and printed as .0525.
  if (point < 0) {
    dig.insert(0, static_cast<std::size_t>(-point), '0');
    point = 0;
  }
  std::size_t lead = 0;
  while (lead < static_cast<std::size_t>(point) && dig[lead] == '0') ++lead;
  std::string rest = dig.substr(lead, static_cast<std::size_t>(point) - lead);
  bool no_int = rest.empty();
  rest.push_back('.');
  rest.append(dig, static_cast<std::size_t>(point), static_cast<std::size_t>(d));
  // With no decimals either, the zero is compulsory, or the field would be a bare point.
  if (no_int && d == 0) rest.insert(0, "0");
  finish(out, neg, plus, no_int && d > 0, rest, w == 0 ? 0 : w);
}

void put_e(std::string& out, double x, int w, int d, int e, char letter, int scale, bool plus) {
  if (!std::isfinite(x)) return put_special(out, x, w, plus);
  if (d < 0) d = 0;
  // Outside this range no significant digit would be left, or more digits would stand before the
  // point than are produced.
  if (scale <= -d || scale >= d + 2) return stars(out, w);
  bool neg = std::signbit(x);
  double ax = std::fabs(x);
  int nsig = scale <= 0 ? d + scale : d + 1;
  std::string dig;
  int x10;
  significant(ax, nsig, dig, x10);
  // The exponent makes up for the moved point. For 1234 with d = 4, scale 0 gives 0.1234E+04 and
  // scale 1 gives 1.2340E+03.
  int expo = ax == 0.0 ? 0 : x10 + 1 - scale;
  std::string rest;
  if (scale <= 0) {
    rest = ".";
    rest.append(static_cast<std::size_t>(-scale), '0');
    rest += dig;
  } else {
    rest.assign(dig, 0, static_cast<std::size_t>(scale));
    rest.push_back('.');
    rest.append(dig, static_cast<std::size_t>(scale), std::string::npos);
  }
  bool overflow = false;
  exponent_part(rest, expo, e, letter, overflow);
  if (overflow) return stars(out, w);
  finish(out, neg, plus, scale <= 0, rest, w);
}

void put_es(std::string& out, double x, int w, int d, int e, bool plus) {
  if (!std::isfinite(x)) return put_special(out, x, w, plus);
  if (d < 0) d = 0;
  bool neg = std::signbit(x);
  std::string dig;
  int x10;
  significant(std::fabs(x), d + 1, dig, x10);
  int expo = x == 0.0 ? 0 : x10;
  std::string rest(dig, 0, 1);
  rest.push_back('.');
  rest.append(dig, 1, std::string::npos);
  bool overflow = false;
  exponent_part(rest, expo, e, 'E', overflow);
  if (overflow) return stars(out, w);
  finish(out, neg, plus, false, rest, w);
}

// The exponent is a multiple of three, with one to three digits before the point: 12345 with d = 1
// gives 12.3E+03.
void put_en(std::string& out, double x, int w, int d, int e, bool plus) {
  if (!std::isfinite(x)) return put_special(out, x, w, plus);
  if (d < 0) d = 0;
  bool neg = std::signbit(x);
  double ax = std::fabs(x);
  std::string dig;
  int x10 = 0;
  int shift = 0;
  if (ax == 0.0) {
    significant(ax, d + 1, dig, x10);
    x10 = 0;
  } else {
    // The digit count depends on the decimal exponent, so 17 digits are taken first just to find
    // it.
    significant(ax, 17, dig, x10);
    // Adding 3 keeps the remainder in 0..2 for negative exponents: x10 = -1 gives shift 2 and
    // exponent -3.
    shift = ((x10 % 3) + 3) % 3;
    int before = x10;
    significant(ax, d + 1 + shift, dig, x10);
    // 999.96 with d = 1 rounds to 1000, so x10 goes from 2 to 3, shift falls to 0 and the result
    // is 1.0E+03.
    if (x10 != before) {
      // Rounding carried into the next power of ten: the value is now exactly 10**x10.
      shift = ((x10 % 3) + 3) % 3;
      dig.assign(static_cast<std::size_t>(d + 1 + shift), '0');
      dig[0] = '1';
    }
  }
  std::string rest(dig, 0, static_cast<std::size_t>(shift + 1));
  rest.push_back('.');
  rest.append(dig, static_cast<std::size_t>(shift + 1), static_cast<std::size_t>(d));
  bool overflow = false;
  exponent_part(rest, x10 - shift, e, 'E', overflow);
  if (overflow) return stars(out, w);
  finish(out, neg, plus, false, rest, w);
}

namespace {

// The decimals of the F form that G editing with d significant digits gives the finite x, or
// false when x takes the E form (d = 0, or its decimal exponent outside 0..d).
bool g_decimals(double x, int d, int& decimals) {
  if (d == 0) return false;
  if (x == 0.0) {
    decimals = d - 1;
    return true;
  }
  std::string dig;
  int x10;
  significant(std::fabs(x), d, dig, x10);
  // The test uses the rounded value: 9999.7 with d = 4 rounds to 10000, so s = 5 and the E form is
  // taken, while 12.3 gives s = 2 and two decimals.
  const int s = x10 + 1;
  if (s < 0 || s > d) return false;
  decimals = d - s;
  return true;
}

}  // namespace

void put_g_real(std::string& out, double x, int w, int d, int e, int scale, bool plus) {
  // n is the room an exponent would take. The F form leaves it blank, so that both forms line up;
  // the scale applies to the E form only.
  int n = e < 0 ? 4 : e + 2;
  if (!std::isfinite(x)) return put_special(out, x, w, plus);
  int decimals;
  if (!g_decimals(x, d, decimals)) return put_e(out, x, w, d, e, 'E', scale, plus);
  if (w > 0 && w - n < 1) return stars(out, w);
  std::size_t at = out.size();
  put_f(out, x, w == 0 ? 0 : w - n, decimals, 0, plus);
  // put_f fills only w - n columns with asterisks, so they are removed and the whole field is
  // filled.
  if (w > 0 && out[at] == '*') {
    out.resize(at);
    return stars(out, w);
  }
  out.append(static_cast<std::size_t>(n), ' ');
}

void put_logical(std::string& out, bool v, int w) {
  if (w > 1) out.append(static_cast<std::size_t>(w - 1), ' ');
  out.push_back(v ? 'T' : 'F');
}

void put_text(std::string& out, std::string_view s, int w) {
  // Text that is too long keeps its leftmost w characters; a negative width takes the full text.
  if (w < 0 || s.size() == static_cast<std::size_t>(w)) {
    out.append(s);
  } else if (s.size() > static_cast<std::size_t>(w)) {
    out.append(s.substr(0, static_cast<std::size_t>(w)));
  } else {
    out.append(static_cast<std::size_t>(w) - s.size(), ' ');
    out.append(s);
  }
}

void put_list_real(std::string& out, double x, bool single) {
  // 9 and 17 significant digits are enough to read a float or a double back unchanged. The longest
  // F form, with sign and leading zero, just fills its 12 or 20 columns.
  const int d = single ? 9 : 17;
  const int w = single ? 16 : 25;
  const int e = single ? 2 : 3;
  if (!std::isfinite(x)) return put_special(out, x, w, false);
  int decimals;
  if (!g_decimals(x, d, decimals)) return put_e(out, x, w, d - 1, e, 'E', 1, false);
  put_f(out, x, w - e - 2, decimals, 0, false);
  out.append(static_cast<std::size_t>(e + 2), ' ');
}

}  // namespace kv::recio
