// The hadron identity table and its lookups.
#include "reaction/hadron_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kv {

namespace {

constexpr hadron_name name_of(const char* s) {
  hadron_name n{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (int k = 0; k < 8 && s[k] != '\0'; ++k) n[k] = s[k];
  return n;
}

// How panun reaches a row from the quantum numbers of a cascade particle.
enum class reached { by_numbers, never, by_code, neutral_meson };

struct hadron_row {
  const char* name;
  int32_t code;
  int8_t q, s, b;  // charge, strangeness, baryon number
  bool res;        // a resonance (non-zero decay-time code)
  reached how;
};

constexpr auto N = reached::by_numbers;
constexpr hadron_row rows[hadron_kinds] = {
    {"PI+", 120, 1, 0, 0, false, N},
    {"PI-", -120, -1, 0, 0, false, N},
    {"K+", 130, 1, 1, 0, false, N},
    {"K-", -130, -1, -1, 0, false, N},
    {"K0", 230, 0, 1, 0, false, N},
    {"AK0", -230, 0, -1, 0, false, N},
    {"PI0", 110, 0, 0, 0, false, reached::neutral_meson},
    {"ETA", 220, 0, 0, 0, true, reached::neutral_meson},
    {"ETAP", 330, 0, 0, 0, true, reached::neutral_meson},
    {"RHO+", 121, 1, 0, 0, true, N},
    {"RHO-", -121, -1, 0, 0, true, N},
    {"K*+", 131, 1, 1, 0, true, N},
    {"K*-", -131, -1, -1, 0, true, N},
    {"K*0", 231, 0, 1, 0, true, N},
    {"AK*0", -231, 0, -1, 0, true, N},
    {"RHO0", 111, 0, 0, 0, true, reached::neutral_meson},
    {"OMEG", 221, 0, 0, 0, true, reached::neutral_meson},
    {"PHI", 331, 0, 0, 0, true, reached::neutral_meson},
    {"AP", -1120, -1, 0, -1, false, N},
    {"AN", -1220, 0, 0, -1, false, N},
    {"AS+", -1130, -1, 1, -1, false, N},
    {"AS-", -2230, 1, 1, -1, false, N},
    {"AS0", -1230, 0, 1, -1, false, reached::never},
    {"AXI-", -2330, 1, 2, -1, false, N},
    {"AXI0", -1330, 0, 2, -1, false, N},
    {"AL", -2130, 0, 1, -1, false, N},
    {"ADL++", -1111, -2, 0, -1, true, N},
    {"ADL+", -1121, -1, 0, -1, true, N},
    {"ADL-", -2221, 1, 0, -1, true, N},
    {"ADL0", -1221, 0, 0, -1, true, N},
    {"AS*+", -1131, -1, 1, -1, true, N},
    {"AS*-", -2231, 1, 1, -1, true, N},
    {"AS*0", -1231, 0, 1, -1, true, N},
    {"AXI*-", -2331, 1, 2, -1, true, N},
    {"AXI*0", -1331, 0, 2, -1, true, N},
    {"AOM-", -3331, 1, 3, -1, false, N},
    {"P", 1120, 1, 0, 1, false, N},
    {"N", 1220, 0, 0, 1, false, N},
    {"S+", 1130, 1, -1, 1, false, N},
    {"S-", 2230, -1, -1, 1, false, N},
    {"S0", 1230, 0, -1, 1, false, reached::never},
    {"XI-", 2330, -1, -2, 1, false, N},
    {"XI0", 1330, 0, -2, 1, false, N},
    {"L", 2130, 0, -1, 1, false, N},
    {"DL++", 1111, 2, 0, 1, true, N},
    {"DL+", 1121, 1, 0, 1, true, N},
    {"DL-", 2221, -1, 0, 1, true, N},
    {"DL0", 1221, 0, 0, 1, true, N},
    {"S*+", 1131, 1, -1, 1, true, N},
    {"S*-", 2231, -1, -1, 1, true, N},
    {"S*0", 1231, 0, -1, 1, true, N},
    {"XI*-", 2331, -1, -2, 1, true, N},
    {"XI*0", 1331, 0, -2, 1, true, N},
    {"OM-", 3331, -1, -3, 1, false, N},
    {"KS", 20, 0, 0, 0, false, reached::by_code},
    {"KL", -20, 0, 0, 0, false, reached::by_code},
    {"GM", 10, 0, 0, 0, false, reached::by_code},
    {"E-", 12, 0, 0, 0, false, reached::by_code},
    {"E+", -12, 0, 0, 0, false, reached::by_code},
    {"MU+", -14, 0, 0, 0, false, reached::by_code},
    {"MU-", 14, 0, 0, 0, false, reached::by_code},
    {"NUE", 11, 0, 0, 0, false, reached::by_code},
    {"NUM", 13, 0, 0, 0, false, reached::by_code},
    {"ANUE", -11, 0, 0, 0, false, reached::by_code},
    {"ANUM", -13, 0, 0, 0, false, reached::by_code},
};

template <class T, class F>
constexpr std::array<T, hadron_kinds> column(F f) {
  std::array<T, hadron_kinds> out{};
  for (int k = 0; k < hadron_kinds; ++k) out[k] = f(rows[k]);
  return out;
}

// Mass windows of the neutral non-strange meson resonances, GeV: single-precision constants
// compared in double precision.
constexpr double eta_mass = static_cast<double>(0.549f);
constexpr double etap_mass = static_cast<double>(0.958f);
constexpr double omega_mass = static_cast<double>(0.783f);
constexpr double phi_mass = static_cast<double>(1.02f);
constexpr double mass_window = static_cast<double>(0.01f);

constexpr hadron_name blank_name = name_of("");

}  // namespace

const std::array<hadron_name, hadron_kinds> namep =
    column<hadron_name>([](const hadron_row& r) { return name_of(r.name); });
const std::array<int32_t, hadron_kinds> identp =
    column<int32_t>([](const hadron_row& r) { return r.code; });

void panuid_by_code(const int32_t& code, int32_t& index, hadron_name& name) {
  // The codes in ascending order, each with the last row that holds it (the row a search of the
  // whole table ends on): the cascade asks for every product of every collision.
  struct coded_row {
    int32_t code, row;
  };
  static const std::array<coded_row, hadron_kinds> by_code = [] {
    std::array<coded_row, hadron_kinds> rows{};
    for (int32_t i = 1; i <= hadron_kinds; ++i) rows[i - 1] = {identp[i - 1], i};
    std::stable_sort(rows.begin(), rows.end(),
                     [](const coded_row& a, const coded_row& b) { return a.code < b.code; });
    return rows;
  }();
  const auto after = std::upper_bound(by_code.begin(), by_code.end(), code,
                                      [](int32_t c, const coded_row& r) { return c < r.code; });
  index = 0;
  if (after == by_code.begin() || (after - 1)->code != code) return;
  index = (after - 1)->row;
  name = namep[index - 1];
}

void panuid_by_name(int32_t& code, int32_t& index, const hadron_name& name) {
  index = 0;
  for (int32_t i = 1; i <= hadron_kinds; ++i) {
    if (namep[i - 1] == name) {
      index = i;
      code = identp[i - 1];
    }
  }
}

void panuid_by_index(int32_t& code, const int32_t& index, hadron_name& name) {
  // panun gives 0 for a particle that matches no row; the callers take the code 0 as "no such
  // hadron" instead of reading outside the table.
  if (index < 1 || index > hadron_kinds) {
    code = 0;
    name = blank_name;
    return;
  }
  code = identp[index - 1];
  name = namep[index - 1];
}

void panun(const double* pme_entry, const int32_t* ime_entry, int32_t& index) {
  index = 0;
  const int32_t lepton_code = ime_entry[1];
  if (lepton_code != 0) {
    hadron_name unused = blank_name;
    panuid_by_code(lepton_code, index, unused);
    return;
  }
  const int32_t q = ime_entry[0], s = ime_entry[2], b = ime_entry[3];
  const bool res = ime_entry[4] != 0;
  if (q == 0 && s == 0 && b == 0) {
    if (!res) {
      index = 7;
      return;
    }
    const double m = pme_entry[8];
    if (std::fabs(m - eta_mass) < mass_window)
      index = 8;
    else if (std::fabs(m - etap_mass) < mass_window)
      index = 9;
    else if (std::fabs(m - omega_mass) < mass_window)
      index = 17;
    else if (std::fabs(m - phi_mass) < mass_window)
      index = 18;
    else
      index = 16;
    return;
  }
  // The first row reached by its numbers for each charge, strangeness, baryon number and
  // resonance flag within these bounds (0 for none): the cascade asks for every particle it
  // moves into its memory. Numbers beyond them are looked for row by row.
  constexpr int32_t span = 4;  // |q|, |s|, |b| of the table
  constexpr int32_t side = 2 * span + 1;
  const auto within = [](int32_t x) { return x >= -span && x <= span; };
  const auto key = [](int32_t qq, int32_t ss, int32_t bb, bool rr) {
    return (((qq + span) * side + ss + span) * side + bb + span) * 2 + (rr ? 1 : 0);
  };
  static const std::array<int8_t, side* side* side* 2> first_row = [&] {
    std::array<int8_t, side * side * side * 2> t{};
    for (int32_t i = hadron_kinds; i >= 1; --i) {
      const hadron_row& r = rows[i - 1];
      if (r.how == reached::by_numbers && within(r.q) && within(r.s) && within(r.b))
        t[key(r.q, r.s, r.b, r.res)] = static_cast<int8_t>(i);
    }
    return t;
  }();
  if (within(q) && within(s) && within(b)) {
    index = first_row[key(q, s, b, res)];
    return;
  }
  for (int32_t i = 1; i <= hadron_kinds; ++i) {
    const hadron_row& r = rows[i - 1];
    if (r.how == reached::by_numbers && r.q == q && r.s == s && r.b == b && r.res == res) {
      index = i;
      return;
    }
  }
}

}  // namespace kv
