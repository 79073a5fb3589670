// Reader of the media file mat.dat into the media tables, with the CT tissue media on request.
#include "media/media_reader.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "media/element_data.hpp"
#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "media/molecule_analysis.hpp"
#include "recio/list_directed.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/card_reader.hpp"
#include "run/file_units.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

constexpr int keyword_width = 128;  // keyword and value are read from these columns
constexpr int32_t icru_last_id = 278;

// What the reader carries from one card to the next.
struct reader_state {
  int32_t k = 0;           // elements of the current medium
  float rho = 0.0f;        // RHO value, 0 until given
  int32_t icru = 0;        // ICRU id of the current medium, 0 when none
  float icru_rho = 0.0f;   // density of that ICRU material
  bool in_medium = false;  // a MEDIUM has been opened and not yet ended
  long line = 0;           // physical line of the card being read
  std::string keyword;
  std::string path;
};

reader_state rs;

[[noreturn]] void fail_here(const std::string& what, int status = ex::config) {
  char buf[message_buffer_size];
  std::snprintf(buf, sizeof buf, " Error in mat.dat (%s), line %ld, keyword %s: %s",
                rs.path.c_str(), rs.line, rs.keyword.c_str(), what.c_str());
  kv_err(buf, status);
}

// The reader's own error texts, placed at the card being read.
[[noreturn]] void fail(std::string_view text) {
  const std::size_t a = text.find_first_not_of(' ');
  fail_here(std::string(a == std::string_view::npos ? text : text.substr(a)));
}

// A card's value holds exactly n blank-separated numbers: list-directed reading would take
// "1,5" as 1 (a comma separates values) and drop any words after the numbers.
void only_numbers(std::string_view text, std::size_t n) {
  std::size_t words = 0;
  for (std::size_t p = text.find_first_not_of(" \t"); p != std::string_view::npos;
       p = text.find_first_not_of(" \t", p)) {
    const std::size_t end = std::min(text.find_first_of(" \t", p), text.size());
    const std::string_view w = text.substr(p, end - p);
    if (++words > n || w.find_first_of(",/*'\"") != std::string_view::npos)
      fail_here("not a number followed by blanks: '" + std::string(w.substr(0, 40)) + "'",
                ex::dataerr);
    p = end;
  }
}

// Reads the card's values; a value that is missing or of the wrong type is an error.
template <class... Args>
void read_values(std::string_view text, Args&... vars) {
  recio::io_status st = recio::read_list(text, vars...);
  if (!st.ok()) {
    std::string what = st.eof() ? "value missing" : "value cannot be read";
    if (!st.value.empty()) what += ": '" + st.value + "'";
    fail_here(what);
  }
  if constexpr ((std::is_arithmetic_v<Args> && ...)) {
    only_numbers(text, sizeof...(Args));
    auto finite = [](auto x) { return std::isfinite(static_cast<double>(x)); };
    if (!(finite(vars) && ...)) fail_here("value is not a finite number");
  }
}

// Keywords that change the element list need an open medium; the others need a medium only.
void need_medium() {
  if (medium_tables.nummed == 0 || !rs.in_medium) fail_here("no MEDIUM opened before it");
}

void need_any_medium() {
  if (medium_tables.nummed == 0) fail_here("no MEDIUM before it");
}

void need_element() {
  need_medium();
  if (rs.k <= 0) fail_here("no NUCLID or ICRU before it in this medium");
}

void set_title(int32_t m, std::string_view text) {
  medium_title_text& t = medium_titles.title(m);
  t.fill(' ');
  std::memcpy(t.data(), text.data(), std::min<std::size_t>(text.size(), t.size()));
}

// I-value of element z in a medium of the given state.
float state_ivalue(int32_t state, int32_t z) {
  if (state == 1) return elivc(z, 1);
  if (state == 2) return elivc(z, 2);
  return element_table.elival(z);
}

// The reader's warnings, placed at the card being read.
void warn_here(const std::string& what) {
  kv_warn(" Warning in mat.dat (" + rs.path + "), line " + std::to_string(rs.line) + ": " + what);
}

void key_medium(std::string_view value) {
  auto& mt = medium_tables;
  if (mt.medium_scratch == 1)
    fail_here("VOXMED must stand in the last medium of the file, followed only by END");
  if (rs.in_medium) fail_here("the previous medium has no END");
  mt.nummed += 1;
  if (mt.nummed > max_media)
    fail(recio::free_list().t(" *** Error: No more than ").i(max_media).t(" media supported."));
  const int32_t m = mt.nummed;
  rs.rho = 0.0f;
  rs.k = 0;
  rs.icru = 0;
  rs.icru_rho = 0.0f;
  rs.in_medium = true;
  istate(m) = -1;
  set_title(m, "(no title given)");
  // Media are numbered by their order in the file; a different number after MEDIUM is not used,
  // which a reader of the file may not expect.
  const std::size_t a = value.find_first_not_of(" \t");
  if (a == std::string_view::npos) return;
  const std::string word(value.substr(a, value.find_first_of(" \t", a) - a));
  char* end = nullptr;
  const long given = std::strtol(word.c_str(), &end, 10);
  if (*end != '\0' || given != m)
    warn_here("MEDIUM " + word.substr(0, 40) + " is medium " + std::to_string(m) +
              " by its place in the file; the number after MEDIUM is not used.");
}

void key_state(std::string_view v) {
  need_any_medium();
  int32_t s = 0;
  read_values(v, s);
  istate(medium_tables.nummed) = s;
  if (s < 0 || s > 2) fail(" Invalid STATE.");
}

void key_rho(std::string_view v) {
  need_any_medium();
  float r = 0;
  read_values(v, r);
  // RHO 0 means "no density given": an ICRU medium then takes its ICRU density, and a NUCLID
  // that follows is refused. Negative and non-finite densities are refused here.
  if (!(r >= 0.0f) || !std::isfinite(r))
    fail(recio::free_list()
             .t("Invalid RHO specified:")
             .r(r)
             .t(" in medium")
             .i(medium_tables.nummed));
  // Radiation lengths and ranges divide by the density, stopping powers multiply by it: outside
  // these bounds (far beyond any matter) the tables would overflow single precision.
  if (r != 0.0f && (r < 1e-20f || r > 1e20f))
    fail_here("density " + std::to_string(r) + " g/cm3 is outside 1e-20 to 1e20");
  rs.rho = r;
  if (r > 1e9f) {
    kv_info(recio::free_list()
                .t(" *** Wow, what a large RHO:")
                .r(r)
                .t("Are you simulating stellar objects?"));
  }
}

void key_nuclid(std::string_view v) {
  need_medium();
  auto& mt = medium_tables;
  const int32_t m = mt.nummed;
  int32_t id = 0;
  double num = 0;
  read_values(v, id, num);
  // Ids 108 to 110 are placeholders without cross sections: refused here, not mid-run.
  if (id <= 0 || id > 107) fail(recio::free_list().t("Invalid NUCLID specified:").i(id));
  if (num <= 0.0) fail(" In MEDIUM Fraction must be larger than 0.0");
  // As for RHO: beyond this bound the products and sums of the element tables overflow single
  // precision and fill the tables with NaN.
  if (num > 1e20) {
    char text[64];
    std::snprintf(text, sizeof text, "NUCLID count %g is beyond 1e20", num);
    fail_here(text);
  }
  if (rs.icru != 0)
    fail_here(
        "NUCLID cannot be mixed with ICRU in one medium (the density would be counted twice)");
  rs.k += 1;
  if (rs.k > max_medium_elements) fail(" Too many elements specified");
  if (istate(m) == -1) fail(" Specify STATE before first NUCLID");
  if (rs.rho <= 0.0f) fail(" Specify RHO before first NUCLID");
  mt.rhomed(m) = rs.rho;
  const int32_t k = rs.k;
  mt.elmix(1, k, m) = static_cast<float>(id);
  mt.elmix(2, k, m) = static_cast<float>(num);
  mt.elmix(3, k, m) = 0.0f;
  mt.elmix(4, k, m) = element_table.znuc(id);
  mt.elmix(5, k, m) = element_table.atwei(id);
  mt.elmix(6, k, m) = element_table.elrho(id);
  mt.elmix(7, k, m) = istate(m) == 0   ? element_table.elival(id)
                      : istate(m) == 1 ? elivc(id, 1)
                                       : elivc(id, 2);
  mt.elmix(8, k, m) = elradl(id);
  media_reader.nuclid_num(k, m) = num;
}

void key_amass(std::string_view v) {
  need_element();
  float a = 0;
  read_values(v, a);
  if (!(a >= 1.0f && a <= 300.0f)) fail(" AMASS out of bounds.");
  medium_tables.elmix(5, rs.k, medium_tables.nummed) = a;
}

void key_ivalue(std::string_view v) {
  need_element();
  float iv = 0;
  read_values(v, iv);
  // An I-value of 0 would give log(0) in the mean excitation energy: refused.
  if (!(iv > 0.0f && iv <= 1000.0f))
    fail(recio::free_list()
             .t("IVALUE out of bounds.")
             .r(iv)
             .t(" in medium")
             .i(medium_tables.nummed));
  if (rs.icru != 0) fail(" IVALUE not allowed for ICRU medium.");
  medium_tables.elmix(7, rs.k, medium_tables.nummed) = iv;
}

void key_icru(std::string_view v) {
  need_medium();
  auto& mt = medium_tables;
  const int32_t m = mt.nummed;
  int32_t id = 0;
  read_values(v, id);
  if (id <= 0 || (id > icru_last_id && id != icru_graphite_id)) fail(" Invalid ICRU_ID.");
  if (rs.k > 0 && rs.icru == 0)
    fail_here(
        "ICRU cannot be mixed with NUCLID in one medium (the density would be counted twice)");
  rs.icru = id;
  media_reader.icru_id(m) = id;
  const int32_t n = icru_nelem(id);
  rs.icru_rho = icru_rho(id);
  if (istate(m) == -1) istate(m) = icru_state(id);
  mt.rhomed(m) = rs.icru_rho;
  for (int32_t j = 1; j <= n; ++j) {
    const int32_t z = icru_elz(j, id);
    mt.elmix(1, j, m) = static_cast<float>(z);
    mt.elmix(2, j, m) = 0.0f;
    mt.elmix(3, j, m) = -icru_elfrac(j, id);
    mt.elmix(4, j, m) = static_cast<float>(z);
    mt.elmix(5, j, m) = element_table.atwei(z);
    mt.elmix(6, j, m) = n == 1 ? rs.icru_rho : element_table.elrho(z);
    mt.elmix(7, j, m) = state_ivalue(istate(m), z);
    mt.elmix(8, j, m) = elradl(z);
    media_reader.nuclid_num(j, m) = 0.0;
  }
  rs.k = n;
}

void key_loaddedx(std::string_view v) {
  need_any_medium();
  const int32_t m = medium_tables.nummed;
  int32_t id = icru_dedx(m);
  recio::io_status st = recio::read_list(v, id);
  if (!st.ok() && !st.eof()) fail_here("value cannot be read: '" + st.value + "'");
  only_numbers(v, 1);
  icru_dedx(m) = id;
  if (rs.icru != 0) {
    icru_dedx(m) = rs.icru;
    return;
  }
  if (id <= 0) fail(" Invalid ICRU_DEDX in LOADDEDX.");
  if (id > icru_last_id && id != icru_graphite_id) fail(" Invalid ICRU_DEDX. in LOADDEDX");
}

void key_title(std::string_view v) {
  need_any_medium();
  char text[medium_title_length];
  std::memset(text, ' ', sizeof text);
  read_values(v, text);
  set_title(medium_tables.nummed, std::string_view(text, sizeof text));
}

void key_voxmed() {
  auto& mt = medium_tables;
  if (!rs.in_medium) fail_here("VOXMED must stand inside the last MEDIUM of the file");
  if (mt.nummed + num_ct_classes - 1 > max_media)
    fail_here("the CT tissue media would take the number of media past " +
              std::to_string(max_media));
  mt.medium_scratch = 1;
  rs.k = 1;
}

// Concentrations and partial densities from the numbers of atoms or the weight fractions.
void finish_concentrations(int32_t m, int32_t n, float rho) {
  auto& e = medium_tables.elmix;
  float s = 0.0f;
  for (int32_t k = 1; k <= n; ++k) s += e(2, k, m) * e(5, k, m);
  for (int32_t k = 1; k <= n; ++k) {
    if (e(3, k, m) < 0.0f) {
      const float w = -e(3, k, m);
      e(3, k, m) = w * rho;
      e(2, k, m) = e(3, k, m) / e(5, k, m) * avogadro_e27;
    } else {
      const float nu = e(2, k, m);
      e(2, k, m) = rho * nu * avogadro_e27 / s;
      e(3, k, m) = rho * nu * e(5, k, m) / s;
    }
  }
}

void key_end() {
  need_medium();
  auto& mt = medium_tables;
  const int32_t m = mt.nummed;
  if (rs.k <= 0) fail(" No elements specified.");
  mt.nelemd(1, m) = 0;
  mt.nelemd(2, m) = rs.k;
  rs.in_medium = false;
  if (mt.medium_scratch == 1) return;
  auto& e = mt.elmix;
  if (rs.k == 1) {
    float rho = e(6, 1, m);
    if (rs.rho > 0.0f) {
      rho = rs.rho;
      e(6, 1, m) = rho;
    }
    mt.rhomed(m) = rho;
    e(2, 1, m) = rho / e(5, 1, m) * avogadro_e27;
    e(3, 1, m) = rho;
  } else {
    const float rho = rs.rho > 0.0f ? rs.rho : rs.icru_rho;
    mt.rhomed(m) = rho;
    finish_concentrations(m, rs.k, rho);
  }
  rs.icru = 0;
  rs.rho = 0.0f;
  rs.icru_rho = 0.0f;
}

void reset_tables() {
  medium_tables = {};
  for (long m = 1; m <= max_media; ++m) {
    istate(m) = -1;
    icru_dedx(m) = 0;
    set_title(static_cast<int32_t>(m), "(no title given)");
  }
  medium_summary.fill(0.0f);
  media_reader = {};
  molecule_tables = {};
  rs = reader_state{};
}

}  // namespace

void inmacr2() {
  reset_tables();
  rs.path = recio::unit_path(unit_mat);
  kv_info("Parsing mat.dat...");
  std::array<char, card_field_width> card;
  for (;;) {
    int count = 0;
    skipcommlc(unit_mat, card, count);
    rs.line += count;
    const std::string_view c(card.data(), card.size());
    if (c.find_first_not_of(' ') == std::string_view::npos) break;
    char word[keyword_width];
    std::memset(word, ' ', sizeof word);
    if (!recio::read_list(c, word).ok()) {
      warn_here(
          "the card does not start with a keyword (a quote or another character that "
          "cannot begin one), the card is ignored.");
      continue;
    }
    int len = keyword_width;
    while (len > 0 && word[len - 1] == ' ') --len;
    if (len >= keyword_width - 1) {
      warn_here("the keyword has " + std::to_string(keyword_width - 1) +
                " characters or more, the card is ignored.");
      continue;
    }
    rs.keyword.assign(word, len);
    const std::string_view value = c.substr(len, keyword_width - len);
    const std::string& w = rs.keyword;
    if (w == "MEDIUM")
      key_medium(value);
    else if (w == "STATE")
      key_state(value);
    else if (w == "RHO")
      key_rho(value);
    else if (w == "NUCLID")
      key_nuclid(value);
    else if (w == "AMASS")
      key_amass(value);
    else if (w == "IVALUE")
      key_ivalue(value);
    else if (w == "ICRU")
      key_icru(value);
    else if (w == "LOADDEDX")
      key_loaddedx(value);
    else if (w == "TITLE")
      key_title(value);
    else if (w == "VOXMED")
      key_voxmed();
    else if (w == "END")
      key_end();
    else
      warn_here("unknown keyword " + w + ", the card is ignored.");
  }
  // A medium left without END would keep its raw numbers of atoms as concentrations.
  if (rs.in_medium && medium_tables.medium_scratch == 0) {
    rs.keyword = "END";
    fail_here("the last medium has no END");
  }
  recio::close_unit(unit_mat);
  kv_info("  parsing completed.");
  kv_info("");
  if (medium_tables.medium_scratch == 1) readvoxmed();
  for (int32_t m = 1; m <= medium_tables.nummed; ++m) {
    medium_summary_of(m);
    if (beam_parameters.apcorr == 1) molecule_analysis(m);
  }
  media_report();
}

void readvoxmed() {
  auto& mt = medium_tables;
  const int32_t last = mt.nummed;
  mt.nvoxoff = last - 1;
  for (int32_t t = 1; t <= num_ct_classes; ++t) {
    const int32_t m = last + t - 1;
    set_title(m, "VOX");
    const float rho = ct_sch01r(t);
    mt.rhomed(m) = rho;
    istate(m) = rho < 0.5f ? 1 : 2;
    icru_dedx(m) = 0;
    media_reader.icru_id(m) = 0;
    // The percentages are mass fractions; normalised so that the partial densities add up to
    // the class density although the printed percentages are rounded.
    float total = 0.0f;
    for (int32_t j = 1; j <= num_ct_elements; ++j) total += ct_sch01.classes(j + 2, t);
    int32_t k = 0;
    for (int32_t j = 1; j <= num_ct_elements; ++j) {
      const float p = ct_sch01.classes(j + 2, t);
      if (p <= 0.0f) continue;
      const int32_t z = ct_sch01.elements(j);
      ++k;
      mt.elmix(1, k, m) = static_cast<float>(z);
      mt.elmix(2, k, m) = 0.0f;
      mt.elmix(3, k, m) = -p / total;
      mt.elmix(4, k, m) = static_cast<float>(z);
      mt.elmix(5, k, m) = element_table.atwei(z);
      mt.elmix(6, k, m) = element_table.elrho(z);
      mt.elmix(7, k, m) = elivc(z, istate(m));
      mt.elmix(8, k, m) = elradl(z);
      media_reader.nuclid_num(k, m) = 0.0;
    }
    mt.nelemd(1, m) = 0;
    mt.nelemd(2, m) = k;
    finish_concentrations(m, k, rho);
  }
  mt.nummed = last + num_ct_classes - 1;
}

}  // namespace kv

namespace kv {

void medium_summary_of(const int32_t& m) {
  const auto& e = medium_tables.elmix;
  const int32_t n = medium_tables.nelemd(2, m);
  float s2 = 0.0f, s3 = 0.0f;
  for (int32_t k = 1; k <= n; ++k) {
    s2 += e(2, k, m);
    s3 += e(3, k, m);
  }
  float zsum = 0.0f, asum = 0.0f;
  for (int32_t k = 1; k <= n; ++k) {
    const float x = e(2, k, m) / s2;
    zsum += x * e(4, k, m);
    asum += x * e(5, k, m);
  }
  medium_summary(1, m) = zsum;
  medium_summary(2, m) = asum;
  float lni = 0.0f, radl = 0.0f;
  for (int32_t k = 1; k <= n; ++k) {
    const float w = e(3, k, m) / s3;
    lni += w * (e(4, k, m) / e(5, k, m)) * std::log(e(7, k, m));
    radl += w / e(8, k, m);
  }
  medium_summary(3, m) = std::exp(lni / (zsum / asum));
  medium_summary(4, m) = 1.0f / radl / medium_tables.rhomed(m);
}

void media_report() {
  const auto& mt = medium_tables;
  auto line = [](const std::string& s) { kv_log(s); };
  line("--- MEDIA COMPOSITION ---");
  line(recio::format("('Total number of media found          :',I12)", mt.nummed));
  for (int32_t m = 1; m <= mt.nummed; ++m) {
    const auto& t = medium_titles.title(m);
    line(recio::format("(4X,'Medium number ',I2, ': ',A76)", m,
                       std::string_view(t.data(), t.size())));
    line(recio::format("(6X,'Medium state                   :',I12)", istate(m)));
    line(recio::format("(6X,'ICRU ID (0 = none specified)   :',I12)", media_reader.icru_id(m)));
    line(recio::format("(6X,'Number of elements in medium   :',I12)", mt.nelemd(2, m)));
    const float rho = mt.rhomed(m);
    if (rho >= 0.1f && rho <= 100.0f)
      line(recio::format("(6X,'Density                        :',F12.5,' g/cm**3')", rho));
    else
      line(recio::format("(6X,'Density                        :',E12.5,' g/cm**3')", rho));
    line(recio::format("(6X,'Average <Z/A>                  :',F12.6)",
                       medium_summary(1, m) / medium_summary(2, m)));
    line(
        recio::format("(6X,'Mean excitation potential I    :',F12.3,' eV')", medium_summary(3, m)));
    line(
        recio::format("(6X,'Radiation length               :',F12.3,' cm')", medium_summary(4, m)));
    line(recio::format("(6X,'Elemental composition:')"));
    line(recio::format(
        "(6X,'   NCL  Z',9X,'A      Rho      I   Concentration','   Partial density')"));
    line(recio::format("(27X,'g/cm**3',5X,'eV',5X,'10**27/cm**3',10X,'g/cm**3')"));
    const auto& e = mt.elmix;
    for (int32_t k = 1; k <= mt.nelemd(2, m); ++k)
      line(recio::format("(5X,I7,F4.0,F9.4,F9.4,F7.1,4X,E12.5,6X,E12.5)",
                         static_cast<int32_t>(e(1, k, m)), e(4, k, m), e(5, k, m), e(6, k, m),
                         e(7, k, m), e(2, k, m), e(3, k, m)));
    line("");
  }
}

}  // namespace kv
