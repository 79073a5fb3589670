#include "geometry/geometry_input.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/body_records.hpp"
#include "geometry/ct_tracking.hpp"
#include "geometry/ct_volume.hpp"
#include "geometry/free_list.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/geometry_setup.hpp"
#include "geometry/neighbour_blocks.hpp"
#include "recio/units.hpp"
#include "run/file_units.hpp"
#include "run/messages.hpp"
#include "run/paths.hpp"
#include "run/text_utils.hpp"

namespace kv {

namespace {

using namespace kv::recio;

constexpr int continuation_cards[10] = {0, 1, 4, 1, 0, 0, 1, 1, 1, 1};  // ARB: 3 + faces

// The cards of geo.dat (unit 16), each with its line number for the error messages. Blank
// lines and lines starting with "*" or "<" are skipped as skipcomm skips them, with two
// differences that suit the fixed columns of geo.dat: tabs become blanks before the test (so a
// line of tabs counts as blank, and no tab reaches a fixed-column field), and a line is kept
// whole instead of being cut to a 4096-character field.
struct geo_card_lines {
  std::string file;
  long line = 0;
  bool at_end = false;
  int blanks_skipped = 0;  // blank lines that the last next() passed over

  std::string next() {
    std::string card = read();
    blanks_skipped = 0;
    while (!at_end && card.find_first_not_of(' ') == std::string::npos) {
      card = read();
      ++blanks_skipped;
    }
    while (!at_end && !card.empty() && (card[0] == '*' || card[0] == '<')) card = read();
    return card;
  }
  std::string where() const { return file + " line " + std::to_string(line); }

 private:
  std::string read() {
    std::string text;
    const io_status st = read_line(unit_geo, text);
    if (!st.ok()) {
      if (!st.eof())
        kv_error(ex::dataerr, "%s line %ld: %s\n", file.c_str(), line + 1, st.message.c_str());
      at_end = true;
      return std::string();
    }
    ++line;
    for (char& c : text)
      if (c == '\t') c = ' ';
    return text;
  }
};

[[noreturn]] void bad_card(const geo_card_lines& in, const std::string& card, const io_status& st) {
  kv_error(ex::dataerr, "%s: %s in the card '%s'\n", in.where().c_str(), st.message.c_str(),
           card.c_str());
}

template <class... Args>
void read_card(const geo_card_lines& in, const std::string& card, const char* fmt, Args&... v) {
  const io_status st = read_format(card, fmt, v...);
  if (!st.ok()) bad_card(in, card, st);
}

template <class... Args>
void echo(const char* fmt, const Args&... v) {
  const io_status st = write_unit(unit_geo_echo, fmt, v...);
  if (!st.ok())
    kv_error(ex::ioerr, "Could not write the geometry echo file: %s\n", st.message.c_str());
}

int type_code(const std::string& name) {
  for (int t = 0; t < 11; ++t)
    if (name == std::string(ssymb + 3 * t, 3)) return t + 1;
  return 0;
}

// Writes the body's card group to the echo file, in the layout the MOV card reads back.
void echo_body(int type, int32_t number, const body_card& c) {
  echo("(2X,A3,1X,I4,6F10.3)", std::string(ssymb + 3 * (type - 1), 3), number, c.u[1], c.u[2],
       c.u[3], c.u[4], c.u[5], c.u[6]);
  if (type == body::arb) {
    for (int k = 0; k < 3; ++k)
      echo("(10X,6F10.3)", c.u[7 + 6 * k], c.u[8 + 6 * k], c.u[9 + 6 * k], c.u[10 + 6 * k],
           c.u[11 + 6 * k], c.u[12 + 6 * k]);
    echo("(10X,6(I9,1X))", c.face[1], c.face[2], c.face[3], c.face[4], c.face[5], c.face[6]);
  } else if (continuation_cards[type - 1] == 1) {
    echo("(10X,6F10.3)", c.u[7], c.u[8], c.u[9], c.u[10], c.u[11], c.u[12]);
  }
}

void read_continuations(geo_card_lines& in, int type, body_card& c) {
  const int n = type == body::arb ? 3 : continuation_cards[type - 1];
  for (int k = 0; k < n; ++k) {
    const std::string card = in.next();
    double* u = &c.u[7 + 6 * k];
    // The radius cards of RCC and TRC hold one and two values; the rest of the card is free.
    if (type == body::rcc)
      read_card(in, card, "(10X,D10.3)", u[0]);
    else if (type == body::trc)
      read_card(in, card, "(10X,2D10.3)", u[0], u[1]);
    else
      read_card(in, card, "(10X,6D10.3)", u[0], u[1], u[2], u[3], u[4], u[5]);
  }
  if (type == body::arb) {
    const std::string card = in.next();
    int32_t* f = &c.face[1];
    read_card(in, card, "(10X,6(I9,1X))", f[0], f[1], f[2], f[3], f[4], f[5]);
  }
}

void unknown_type(const std::string& stype, int32_t numbod, const std::string& where) {
  std::string names;
  for (int t = 0; t < 11; ++t) names += std::string(ssymb + 3 * t, 3) + "  ";
  kv_info(
      (message_line() << " STYPE=" << stype << "  Does not equal any of the following: " << names)
          .str());
  kv_info((message_line() << "GEOINI: body number " << numbod + 1).str());
  if (stype == "   ")
    kv_info((message_line() << "      body type - check body " << numbod
                            << " on exceeding of description lines number.")
                .str());
  kv_err((message_line() << "GEOINI : invalid body type, in body" << numbod << " (" << where << ")")
             .str(),
         ex::config);
}

void read_vox(geo_card_lines& in, const body_card& c, int& vox_count) {
  auto& p = geo_ct_placement;
  const long vox_line = in.line;
  std::string name = in.next();
  // A blank name card would hand the next card (END, or a body) to the CT reader as the name.
  if (in.at_end || (in.blanks_skipped > 0 && name.size() >= 5 &&
                    (type_code(name.substr(2, 3)) != 0 || name.substr(2, 3) == "MOV")))
    kv_error(ex::dataerr, "%s line %ld: the CT name card after the VOX card is blank.\n",
             in.file.c_str(), vox_line + 1);
  if (name.size() > ct_name_length) name.resize(ct_name_length);
  std::memset(p.scrname, ' ', ct_name_length);
  std::memcpy(p.scrname, name.data(), name.size());
  remleadspace(p.scrname);
  if (++vox_count > 1)
    kv_err(" only one VOX card is allowed in geo.dat (" + in.where() + ")", ex::config);
  std::string scr(p.scrname, ct_name_length);
  scr = scr.substr(0, scr.find_last_not_of(' ') + 1);
  kv_refuse_control_characters(scr.c_str(), in.file.c_str(), in.line);
  // A name given by an absolute path is opened there; others are taken in the working directory.
  std::string path = scr;
  const char* wdir = geo_links::working_directory();
  if (!scr.empty() && scr[0] != '/' && wdir[0] != '\0' && wdir[0] != ' ') path = wdir + scr;
  int32_t len = static_cast<int32_t>(path.size());
  ctread(path.c_str(), len);
  const auto& h = ct_header;
  p.cang = rad(c.u[4]);
  p.gang = rad(c.u[5]);
  p.icntx = c.u[1];
  p.icnty = c.u[2];
  p.icntz = c.u[3];
  const float dose = static_cast<float>(c.u[6]);
  geo_links::set_target_dose(dose);
  p.ctlenx = h.ctdimx * h.ctpxsize / 10.0;
  p.ctleny = h.ctdimy * h.ctpxsize / 10.0;
  p.ctlenz = h.ctdimz * h.ctsldist / 10.0;
  message_line t;
  t << "  Isocenter                 :";
  t.newline() << c.u[1] << c.u[2] << c.u[3] << "cm";
  t.newline() << "   Couch angle               :" << c.u[4] << " deg";
  t.newline() << "   Gantry angle              :" << c.u[5] << " deg";
  t.newline() << "   Target dose               :" << static_cast<double>(dose) << " Gy";
  t.newline() << "   Target dose delivered by  :" << geo_links::dose_particles() << "particles";
  t.newline() << "   CT dimensions             :" << h.ctdimx << h.ctdimy << h.ctdimz << "voxels";
  t.newline() << "   Voxel dimensions          :" << h.ctpxsize / 10.0 << h.ctpxsize / 10.0
              << h.ctsldist / 10.0 << " cm";
  kv_info(t.str());
}

// The card values of a body copied by MOV, moved by (dx, dy, dz).
body_card moved_body(int type, const body_card& src, double dx, double dy, double dz) {
  body_card c = src;
  const double d[3] = {dx, dy, dz};
  if (type == body::rpp) {
    for (int a = 0; a < 3; ++a) {
      c.u[2 * a + 1] += d[a];
      c.u[2 * a + 2] += d[a];
    }
  } else if (type == body::arb) {
    for (int v = 0; v < 8; ++v)
      for (int a = 0; a < 3; ++a) c.u[3 * v + 1 + a] += d[a];
  } else {
    for (int a = 0; a < 3; ++a) c.u[1 + a] += d[a];
  }
  return c;
}

void read_medium_list(geo_card_lines& in, std::vector<int32_t>& list, int32_t zones) {
  list.assign(zones, 0);
  const int cards = (zones + 13) / 14;
  for (int k = 0; k < cards; ++k) {
    const std::string card = in.next();
    int32_t v[14] = {};
    read_card(in, card, "(14I5)", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
              v[11], v[12], v[13]);
    for (int i = 0; i < 14 && 14 * k + i < zones; ++i) list[14 * k + i] = v[i];
  }
}

}  // namespace

void gbrot() { kv_err(" GBROT: ROT card is not ready.", ex::unavailable); }

namespace {

// The main transport routine connects the units; a caller that has not done so gets them
// connected here to the files named in input_file_paths.
void open_geometry_units() {
  if (!unit_is_open(unit_geo)) {
    const char* name = geo_links::geometry_file();
    open_unit_or_end(unit_geo, name);
  }
  if (!unit_is_open(unit_geo_echo)) {
    const char* name = geo_links::echo_file();
    open_unit_or_end(unit_geo_echo, name, file_status::replace);
  }
}

// The title card: whether to delete the echo file, the exponent of the smallest step, the title.
int32_t read_title_card(geo_card_lines& in) {
  std::string card = in.next();
  if (in.at_end)
    kv_error(ex::dataerr, "%s is empty: it holds no cards, only blank or comment lines.\n",
             in.file.c_str());
  int32_t delete_echo = 0, step_exp = 0;
  char title[61] = {};
  read_card(in, card, "(2I5,10X,A60)", delete_echo, step_exp, title);
  if (step_exp != 0) body_ray_cache.stepmin = std::pow(10.0, -std::abs(step_exp));
  echo("(2I5,10X,A60)", int32_t{0}, int32_t{0}, std::string(title, 60));
  return delete_echo;
}

// A MOV card: the card values of the earlier body it names, shifted by (dx, dy, dz) from c;
// type becomes that body's type.
body_card read_mov(const geo_card_lines& in, const body_card& c,
                   const std::vector<body_card>& cards, const std::vector<int>& types, int& type) {
  const int32_t numbod = geometry_bodies_zones.numbod;
  const double dx = c.u[2], dy = c.u[3], dz = c.u[4];
  // The body number is a real field; one beyond the earlier bodies (or the int range) is
  // refused before it is truncated.
  const double named = c.u[1];
  const bool earlier = named >= 1.0 && named < numbod + 1.0;
  const int32_t src = earlier ? static_cast<int32_t>(named) : 0;
  if (!earlier || types[src] == body::vox) {
    message_line t;
    t << "GBMOV: Body number =" << numbod + 1 << " MOV names body";
    if (named == std::trunc(named) && std::fabs(named) < 2147483648.0)
      t << static_cast<int32_t>(named);
    else
      t << named;
    t << ", which is not an earlier body other than VOX (" << in.where() << ")";
    kv_err(t.str(), ex::config);
  }
  if (dx == 0.0 && dy == 0.0 && dz == 0.0) {
    message_line t;
    t << "GBMOV: Body number =" << numbod + 1;
    t.newline() << "MOV on (0.0 , 0.0 , 0.0), cannot move! (" << in.where() << ")";
    kv_err(t.str(), ex::config);
  }
  type = types[src];
  return moved_body(type, cards[src], dx, dy, dz);
}

// The body cards up to END, each stored and echoed.
void read_bodies(geo_card_lines& in) {
  std::vector<body_card> cards(1);  // card values of every body, for MOV copies
  std::vector<int> types(1);
  int vox_count = 0;
  for (;;) {
    const std::string card = in.next();
    if (in.at_end) kv_error(ex::dataerr, "%s ends before the END body card\n", in.file.c_str());
    std::string stype;
    int32_t unused = 0;
    body_card c;
    read_card(in, card, "(2X,A3,1X,I4,6D10.3)", stype, unused, c.u[1], c.u[2], c.u[3], c.u[4],
              c.u[5], c.u[6]);
    stype.resize(3, ' ');
    int type = type_code(stype);
    const int32_t numbod = geometry_bodies_zones.numbod;
    if (type == 0 && stype == "MOV") {
      c = read_mov(in, c, cards, types, type);
    } else if (type == 0 && stype == "ROT") {
      gbrot();
    } else if (type == 0) {
      unknown_type(stype, numbod, in.where());
    } else if (type == body::end) {
      echo("(2X,A3,70X)", std::string("END"));
      break;
    } else if (type == body::vox) {
      read_vox(in, c, vox_count);
    } else {
      read_continuations(in, type, c);
    }
    const int32_t n =
        type == body::vox ? store_vox_body(in.where()) : store_body(type, c, in.where());
    cards.push_back(c);
    types.push_back(type);
    echo_body(type, n, c);
  }
}

// The zone cards up to END.
void read_zones(geo_card_lines& in) {
  for (;;) {
    const std::string card = in.next();
    if (in.at_end) kv_error(ex::dataerr, "%s ends before the END zone card\n", in.file.c_str());
    std::string name;
    int32_t unused = 0;
    std::string op[9];
    int32_t b[9] = {};
    read_card(in, card, "(2X,A3,I5,9(A2,I5))", name, unused, op[0], b[0], op[1], b[1], op[2], b[2],
              op[3], b[3], op[4], b[4], op[5], b[5], op[6], b[6], op[7], b[7], op[8], b[8]);
    name.resize(3, ' ');
    if (name == "END") break;
    if (name != "   ") begin_zone(in.where());
    for (int k = 0; k < 9 && b[k] != 0; ++k) add_zone_entry(op[k] == "OR", b[k], in.where());
  }
  end_zones();
}

void warn_unused_bodies() {
  const auto& g = geometry_bodies_zones;
  for (int32_t b = 1; b <= g.numbod; ++b) {
    if (body_used(b)) continue;
    kv_console("%s\n", (message_line() << "Body - " << b).str().c_str());
    kv_console(" WARNING - body is not used in zone description\n");
  }
}

// The two medium lists: the first must give every zone one, the second is the medium number
// stored; the zone holding the CT body is noted.
void assign_media(geo_card_lines& in) {
  const auto& g = geometry_bodies_zones;
  std::vector<int32_t> first, second;
  read_medium_list(in, first, g.numzon);
  read_medium_list(in, second, g.numzon);
  for (int32_t z = 1; z <= g.numzon; ++z) {
    int32_t zone = z;
    if (indvoxinzone(zone) != -1) {
      geo_ct_placement.voxzone = z;
      geo_ct_placement.voxzoneda = g.zoneda(z);
    }
    if (first[z - 1] == 0) {
      message_line t;
      t << "GEOINI: To one zone no media was assigned.";
      t.newline() << "Total number of zones=" << g.numzon;
      t.newline() << "Number of zones with media definition=" << z - 1 << " (" << in.file << ")";
      kv_err(t.str(), ex::config);
    }
    if (second[z - 1] <= 0)
      kv_err((message_line() << "GEOINI: zone" << z << " has the medium number" << second[z - 1]
                             << ", which names no medium (" << in.file << ")")
                 .str(),
             ex::config);
    geometry_bodies_zones.zonedb(g.zoneda(z) + 1) = second[z - 1];
  }
}

}  // namespace

void geoini() {
  open_geometry_units();
  geo_card_lines in{unit_path(unit_geo)};
  clear_geometry();
  body_ray_cache.stepmin = default_min_step;
  const int32_t delete_echo = read_title_card(in);
  read_bodies(in);
  read_zones(in);
  warn_unused_bodies();
  assign_media(in);
  const io_status c16 = close_unit(unit_geo);
  const io_status c17 =
      close_unit(unit_geo_echo, delete_echo != 0 ? close_mode::remove : close_mode::keep);
  if (!c16.ok() || !c17.ok()) kv_err(" GEOINI: Problem with files closing.", ex::ioerr);
  kv_info("  initialization has completed successfully.");
  kv_info("");
}

}  // namespace kv
