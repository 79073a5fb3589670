/*
 * Measures and edits blank-padded character fields in place, then supplies small numeric helpers.
 * The editors rest on the scanners: padnumber appends at the end found by length, while the case
 * changes and fixsuffix work from lengthzero, so trailing NULs count as padding there. dirfilename
 * strips leading blanks with remleadspace before it looks at the name, and both it and padnumber
 * write their result back through store. No state is kept between calls; a path or number that is
 * too long ends the run.
 */
#include "run/text_utils.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "recio/units.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

constexpr int path_field_size = 4096;  // the file-name slots of input_file_paths

// 1-based position of the first NUL, 0 when there is none.
int nul_position(std::span<const char> text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\0') return static_cast<int>(i) + 1;
  return 0;
}

// Copies src into the field, cut to its length, and pads the rest with blanks.
void store(std::span<char> field, const std::string& src) {
  for (std::size_t i = 0; i < field.size(); ++i) field[i] = i < src.size() ? src[i] : ' ';
}

// An integer right-aligned in w columns, or w asterisks when it does not fit.
std::string int_field(long value, int w) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// A unit word after a blank, left-aligned in w columns.
std::string word_field(const char* word, int w) {
  // resize pads or cuts, so the word always fills its column: "hour" in 7 columns becomes " hour
  // ".
  std::string s = std::string(" ") + word;
  s.resize(static_cast<std::size_t>(w), ' ');
  return s;
}

// Truncation toward zero; a value beyond the 32-bit range or not a number gives the
// hardware's -2147483648.
int trunc_int(double x) {
  // Written as a negated range test because every comparison with a NaN is false, which sends it
  // to INT32_MIN too. The bounds are exclusive, so -2147483648.5 still passes and truncates to a
  // representable value.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<int>(x);
}

}  // namespace

int length(std::span<const char> text) {
  for (std::size_t i = text.size(); i > 0; --i)
    if (text[i - 1] != ' ') return static_cast<int>(i);
  return 0;
}

int lengthzero(std::span<const char> text) {
  for (std::size_t i = text.size(); i > 0; --i)
    if (text[i - 1] != ' ' && text[i - 1] != '\0') return static_cast<int>(i);
  return 0;
}

int lenspace(std::span<const char> text) {
  int last = 0;
  char previous = '\0';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\0') {
      if (previous == '\\') continue;  // escaped: skipped, not counted
      break;
    }
    last = static_cast<int>(i) + 1;
    previous = c;
  }
  return last;
}

void toupper(std::span<char> text) {
  const int n = lengthzero(text);
  for (int i = 0; i < n; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

void tolower(std::span<char> text) {
  const int n = lengthzero(text);
  for (int i = 0; i < n; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

void remleadspace(std::span<char> text) {
  std::size_t lead = 0;
  while (lead < text.size() && (text[lead] == ' ' || text[lead] == '\t')) ++lead;
  if (lead == 0 || lead == text.size()) return;
  // Source and destination overlap, hence memmove. With "  ab", lead is 2: the move gives "abab"
  // and the fill below turns it into "ab  ".
  std::memmove(text.data(), text.data() + lead, text.size() - lead);
  std::memset(text.data() + text.size() - lead, ' ', lead);
}

void nulltrmstr(std::span<char> text) {
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == ' '; --i) text[i - 1] = '\0';
}

void padnumber(std::span<char> name, const int& number) {
  if (number < 0) return;
  // This limit keeps the number within four columns; a wider one would come back from int_field as
  // asterisks.
  if (number > 9999) kv_err("Ioffset too long", ex::software);
  std::string digits = int_field(number, 4);
  for (char& c : digits)
    if (c == ' ') c = '0';
  const int n = length(name);
  // The name is copied into a temporary string first, because store overwrites the same field it
  // was read from.
  store(name, std::string(name.data(), static_cast<std::size_t>(n)) + digits);
}

void dirfilename(std::span<const char> directory, std::span<char> name) {
  remleadspace(name);
  const int dir_nul = nul_position(directory);
  const int name_nul = nul_position(name);
  // A directory NUL at position 1 means empty text and 0 means no NUL, so both fail the > 1 test.
  // No separator is inserted on joining, so the directory must bring its own final "/".
  const bool join = !(!name.empty() && name[0] == '/') && dir_nul > 1;
  // A joined path must also fit the name field (a name without a NUL measured by its blanks),
  // so that a path is never cut silently.
  const int joined = dir_nul - 1 + (name_nul > 0 ? name_nul : length(name));
  if (dir_nul + name_nul > path_field_size || (join && joined > static_cast<int>(name.size()))) {
    const std::string_view dir_text(directory.data(),
                                    dir_nul > 0 ? dir_nul - 1 : length(directory));
    const std::string_view name_text(name.data(), name_nul > 0 ? name_nul - 1 : length(name));
    recio::write_unit_list(0, "*** ERROR: File paths are too long.");
    recio::write_unit_list(0, "DIRECTORY:", dir_text);
    recio::write_unit_list(0, "FILENAME:", name_text);
    kv_exit_f(ex::ioerr);
  }
  if (!join) return;
  // The whole name field is appended, padding included. The check above ensures that store can cut
  // only trailing blanks or characters behind the name's NUL.
  store(name, std::string(directory.data(), static_cast<std::size_t>(dir_nul) - 1) +
                  std::string(name.data(), name.size()));
}

void fixsuffix(std::span<char> name, std::span<const char> suffix) {
  char lower[4], upper[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = i < suffix.size() ? suffix[i] : ' ';
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const int n = lengthzero(name);
  // A name consisting of the suffix alone is not taken as already complete: ".dat" becomes
  // ".dat.dat". Mixed case does not match either, so "run.Dat" gets a second suffix.
  if (n > 4) {
    const char* tail = name.data() + n - 4;
    if (std::memcmp(tail, lower, 4) == 0 || std::memcmp(tail, upper, 4) == 0) return;
  }
  for (int i = 0; i < 4 && static_cast<std::size_t>(n + i) < name.size(); ++i)
    name[n + i] = lower[i];
}

void sectime(const int& seconds, std::span<char> text) {
  const int hours = seconds / 3600;
  // 7325 s gives 2 hours, 122 - 120 = 2 minutes and 5 seconds. Above 9999 hours the first column
  // shows asterisks.
  const int minutes = seconds / 60 - 60 * hours;
  const int secs = seconds % 60;
  std::string s = int_field(hours, 4) + word_field(hours == 1 ? "hour" : "hours", 7) +
                  int_field(minutes, 2) + word_field(minutes == 1 ? "minute" : "minutes", 8) +
                  int_field(secs, 3) + word_field(secs == 1 ? "second" : "seconds", 8);
  store(text, s);
}

float cspline(const float& x, const float& x0, const float& x1, const float& x2, const float& x3,
              const float& y0, const float& y1, const float& y2, const float& y3) {
  // Half the slope of the middle interval, shared by both tangents, each of which averages two
  // neighbouring slopes. Neighbouring x values must differ, since every spacing is a divisor.
  const float s = (y2 - y1) / (2.0f * (x2 - x1));
  const float t = (x - x1) / (x2 - x1);
  const float m1 = (y1 - y0) / (2.0f * (x1 - x0)) + s;
  const float m2 = (y3 - y2) / (2.0f * (x3 - x2)) + s;
  const float t2 = t * t;
  const float t3 = t2 * t;
  return (2.0f * t3 - 3.0f * t2 + 1.0f) * y1 + (t3 - 2.0f * t2 + t) * m1 +
         (3.0f * t2 - 2.0f * t3) * y2 + (t3 - t2) * m2;
}

double deg(const double& radians) { return 180.0 * radians / pi; }
double rad(const double& degrees) { return degrees * pi / 180.0; }

float fatan2(const float& s, const float& c) {
  // poly(u * u) * u approximates the arcsine of u. The branches below feed it the smaller of sine
  // and cosine, keeping the argument under about 0.71. Nothing is normalised, so s and c must
  // already satisfy s * s + c * c = 1.
  auto poly = [](float u) {
    return ((((0.09569832682609558f * u - 0.02307642623782158f) * u + 0.060171183198690414f) * u +
             0.07312290370464325f) *
                u +
            0.16673891246318817f) *
               u +
           1.0f;
  };
  const float s2 = s * s;
  if (s2 < 0.5f) {
    const float d = poly(s2) * s;
    if (c > 0.0f) return d;
    return s >= 0.0f ? pi_single - d : -pi_single - d;
  }
  const float e = poly(c * c) * c;
  return s > 0.0f ? half_pi_single - e : e - half_pi_single;
}

int log2bin(const double& x, const double& xmin, const double& xmax, const int& n) {
  // With xmin 1, xmax 1000 and n 3, x = 50 gives 1.699 and so bin 1. The result is not clamped: x
  // above xmax gives n or more, while x slightly below xmin still truncates to bin 0.
  return trunc_int(n * std::log(x / xmin) / std::log(xmax / xmin));
}

double bin2log(const int& i, const double& xmin, const double& xmax, const int& n) {
  // The cast avoids integer division. On the grid from 1 to 1000 with 3 bins, i = 1 gives 10, and
  // i = n gives xmax.
  return xmin * std::pow(xmax / xmin, static_cast<double>(i) / n);
}

void byteswapi2(std::int16_t& value) {
  // Going through the unsigned type keeps the sign bit from being smeared by the right shift: -2
  // is 0xFFFE and becomes 0xFEFF, which is -257.
  const auto u = static_cast<std::uint16_t>(value);
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
}

}  // namespace kv
