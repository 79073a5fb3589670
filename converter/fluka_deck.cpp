#include "fluka_deck.hpp"

#include <algorithm>
#include <string>

#include "line_input.hpp"

namespace kv {

namespace {

constexpr const char* ruler =
    "*---+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8\n";
constexpr const char* region_comment =
    "*-reg-----or-----or-----or-----or-----or-----or-----or-----or-----or-----\n";
constexpr const char* defaults_card =
    "DEFAULTS                                                              HADROTHE  \n";
constexpr const char* beam_card =
    "BEAM           -0.15       0.0       0.0       4.0       4.0       1.0PROTON    \n";
constexpr const char* beampos_card =
    "BEAMPOS          0.0       0.0      -1.0       0.0       0.0          POSITIVE  \n";
constexpr const char* geobegin_card =
    "GEOBEGIN                                                              COMBINAT  \n";

// The main program holds at most 5000 zones, so a valid file has at most 10000 numbers after the
// zone cards.
constexpr int max_zones = 5000;
constexpr std::size_t max_zone_numbers = 2 * max_zones;

// Medium 1000 is the vacuum outside the geometry: FLUKA's black hole, material 1. The other media
// follow FLUKA's two predefined materials.
constexpr int outside_medium = 1000;
constexpr long long black_hole = 1;

// Writes the line with a plain newline: the carriage return of a CRLF line end is dropped, as
// the deck's own lines end in "\n" alone.
void write_line(std::FILE* out, const card_line& line) {
  std::string text = line.head + line.tail;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), out);
}

int fail_long_line(const char* name, const card_reader& reader) {
  std::fprintf(stderr, "ERROR: %s line %d: the line is longer than %zu characters\n", name,
               reader.line_number(), max_line_length);
  return exit_bad_input;
}

int fail_early_end(std::FILE* in, const char* name, const card_reader& reader, const char* what) {
  if (std::ferror(in)) {
    std::fprintf(stderr, "ERROR: could not read file %s\n", name);
    return exit_io_error;
  }
  if (reader.line_too_long()) return fail_long_line(name, reader);
  std::fprintf(stderr, "ERROR: %s ends after line %d, before %s\n", name, reader.line_number(),
               what);
  return exit_bad_input;
}

// Copies the cards up to and including the first one whose first word is END. In the zone
// section a card that starts a zone (name in columns 3-5) gets the digit 5 in column 9; comment
// lines and cards too short to have a column 9 are copied unchanged.
bool copy_section(card_reader& reader, std::FILE* out, bool zones) {
  card_line line;
  for (;;) {
    if (!reader.next(line)) return false;
    if (zones && !line.is_comment() && line.card_length() >= 9 &&
        line.head.find_first_not_of(' ', 2) < 5)
      line.head[8] = '5';
    write_line(out, line);
    if (line.first_word() == "END") return true;
  }
}

}  // namespace

int write_fluka_deck(std::FILE* in, const char* name, std::FILE* out) {
  std::fputs("TITLE\n", out);
  std::fprintf(out, "VARNOK2FLUKA ver.%s generated .inp file.\n", converter_version);
  std::fputs(ruler, out);
  std::fputs(defaults_card, out);
  std::fputs(ruler, out);
  std::fputs(beam_card, out);
  std::fputs(beampos_card, out);
  std::fputs(ruler, out);
  std::fputs(geobegin_card, out);

  card_reader reader(in);
  card_line title;
  if (!reader.next_significant(title)) return fail_early_end(in, name, reader, "the title card");
  // The numeric fields in columns 1-20 are blanked; a shorter title keeps its own length.
  std::size_t blanked = std::min<std::size_t>(20, title.card_length());
  title.head.replace(0, blanked, blanked, ' ');
  write_line(out, title);

  if (!copy_section(reader, out, false))
    return fail_early_end(in, name, reader, "the END card of the bodies");
  std::fputs(region_comment, out);
  if (!copy_section(reader, out, true))
    return fail_early_end(in, name, reader, "the END card of the zones");
  std::fputs(region_comment, out);
  std::fputs("GEOEND\n", out);

  card_reader::integer_list list = reader.read_integers(max_zone_numbers);
  if (std::ferror(in)) {
    std::fprintf(stderr, "ERROR: could not read file %s\n", name);
    return exit_io_error;
  }
  if (reader.line_too_long()) return fail_long_line(name, reader);
  if (list.overflow) {
    std::fprintf(stderr,
                 "ERROR: %s line %d: zone or medium number \"%s\" is one more than the %zu "
                 "numbers of %d zones\n",
                 name, list.stop_line, list.stop_item.c_str(), max_zone_numbers, max_zones);
    return exit_bad_input;
  }
  // A list cut short by a word ("inf", "1.5") would pair zones with the wrong media.
  if (list.stop_line > 0) {
    std::fprintf(stderr,
                 "ERROR: %s line %d: \"%s\" is not a decimal integer; the zone and medium "
                 "numbers must be integers up to the end of the file\n",
                 name, list.stop_line, list.stop_item.c_str());
    return exit_bad_input;
  }

  const int n = static_cast<int>(list.values.size());
  const int h = n / 2;
  // Halving an odd count would pair every zone with the medium of its neighbour.
  if (n % 2 != 0) {
    std::fprintf(stderr,
                 "ERROR: %s line %d: the %d numbers after the zone cards cannot be as many zone "
                 "numbers as medium numbers\n",
                 name, list.lines.back(), n);
    return exit_bad_input;
  }
  for (int k = 0; k < h; ++k) {
    const int medium = list.values[k + h];
    if (medium < 1 || medium > outside_medium) {
      std::fprintf(stderr, "ERROR: %s line %d: medium number %d of zone %d is not within 1 to %d\n",
                   name, list.lines[k + h], medium, list.values[k], outside_medium);
      return exit_bad_input;
    }
  }
  std::printf("got %i zones  - %i\n", n, h);

  std::fputs(ruler, out);
  for (int k = 0; k < h; ++k) {
    const int medium = list.values[k + h];
    const long long material = medium == outside_medium ? black_hole : medium + 2LL;
    std::fprintf(out, "ASSIGNMAT    %5lld.0   %5d.0\n", material, list.values[k]);
  }
  std::fputs(ruler, out);
  std::fputs("RANDOMIZE        1.0\n", out);
  std::fputs(ruler, out);
  std::fputs("START         20000.\n", out);
  std::fputs("STOP\n", out);
  return 0;
}

}  // namespace kv
