/*
 * Writes geometry data in two ways: zone cards and medium lists go to a numbered unit in fixed
 * columns, while the track state goes to the console in free list form. The unit writers build an
 * item list and pass it to one function that ends the run on a failed write. The console dump only
 * reads the shared geometry blocks, and finishes by calling the user hook.
 */
#include "geometry/diagnostics.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "geometry/free_list.hpp"
#include "geometry/geometry_blocks.hpp"
#include "recio/units.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

using recio::fitem;

void write_items(int32_t unit, std::string_view format, const recio::item_list& items) {
  const recio::io_status st = recio::write_unit_items(unit, format, items);
  if (!st.ok())
    kv_error(ex::ioerr, "gzwrt: cannot write unit %d (%s): %s\n", unit,
             recio::unit_path(unit).c_str(), st.message.c_str());
}

// Writes 14 values a line to match the format: 30 zones give lines of 14, 14 and 2, and no zones
// give no line. list[0] belongs to zone 1.
void medium_list(int32_t unit, const int32_t* list) {
  const int32_t zones = geometry_bodies_zones.numzon;
  for (int32_t first = 0; first < zones; first += 14) {
    recio::item_list items;
    for (int32_t z = first; z < zones && z < first + 14; ++z)
      items.push_back(fitem::integer(list[z]));
    write_items(unit, "(14I5)", items);
  }
}

void print(const message_line& line) { kv_console("%s\n", line.str().c_str()); }

void print_vector(const char* label, const farray<double, 3>& v) {
  print(message_line() << label << v(1) << v(2) << v(3));
}

}  // namespace

void gzwrt(int32_t& unit, int32_t& mode, const char (&name)[3], int32_t& count,
           const char (&ops)[9][8], const int32_t (&bodies)[9], const int32_t* med1,
           const int32_t* med2) {
  if (mode != 1) {
    medium_list(unit, med1);
    medium_list(unit, med2);
    return;
  }
  // name has no terminating null, so its length is given explicitly.
  const std::string_view zone_name(name, 3);
  const bool starts_zone = zone_name != "   ";
  recio::item_list items;
  items.push_back(fitem::text(zone_name));
  if (starts_zone) items.push_back(fitem::integer(count));
  // Only the first two characters of each 8-character operator word are written, to fit A2.
  for (int k = 0; k < 9 && bodies[k] != 0; ++k) {
    items.push_back(fitem::text(std::string_view(ops[k], 2)));
    items.push_back(fitem::integer(bodies[k]));
  }
  // On a continuation card 5X takes the place of the count, which was not added to the items, so
  // the pairs start in column 11 on both kinds of card.
  write_items(unit, starts_zone ? "(2X,A3,I5,9(A2,I5))" : "(2X,A3,5X,9(A2,I5))", items);
}

// The table has one row per body, so its length grows with numbod. Cached values are printed as
// they stand, without a new geometry query.
void gclcer() {
  const auto& g = geometry_bodies_zones;
  const auto& t = gdatap;
  const auto& c = body_ray_cache;
  print(message_line() << "Call GCLCER:");
  kv_console("\n");
  print(message_line() << "NUMBOD,NUMZON=" << g.numbod << g.numzon);
  kv_console("\n");
  print_vector("xyz=", t.x);
  print_vector("cos=", t.cx);
  print_vector("xyzN=", t.xn);
  print_vector("cosN=", t.cxn);
  kv_console("\n");
  print(message_line() << " I   JFLSUF(1,I) JFLSUF(2,I) JFLSUF(3,I) BTRZLT(I)");
  for (int32_t b = 1; b <= g.numbod; ++b)
    print(message_line() << b << c.jflsuf(1, b) << c.jflsuf(2, b) << c.jflsuf(3, b) << c.btrzlt(b));
  kv_console("\n");
  print(message_line() << "nzono,nbpo,nso      =" << t.nzono << t.nbpo << t.nso);
  print(message_line() << "nzonc,nbpc,nsci,nsco=" << t.nzonc << t.nbpc << t.nsci << t.nsco);
  print(message_line() << "pinsfl=" << t.pinsfl);
  guseri();
}

void guseri() {
  kv_console("%s\n", " Call GUSERI:");
  kv_console("%s\n", " Write your SUBROUTINE GUSERI if needed.");
}

}  // namespace kv
