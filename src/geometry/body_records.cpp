/*
 * Turns the values of body and zone cards into the packed records that tracking reads, and stops
 * with a message naming the card when the values fail a check. For a body, next_body checks the
 * room, the writer of its type adds placement rows and surfaces behind the type word, and the
 * record is registered last. Surfaces are oriented so that their signed value is positive inside
 * the body. Zones need a fixed order of calls: begin_zone, add_zone_entry for its entries, then
 * end_zones, and entries can name only bodies already stored. The cursors into both word arrays
 * live here and restart in clear_geometry.
 */
#include "geometry/body_records.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/bodies.hpp"
#include "geometry/free_list.hpp"
#include "geometry/geometry_blocks.hpp"
#include "run/directions.hpp"
#include "run/messages.hpp"
#include "run/text_utils.hpp"

namespace kv {

namespace {

using vec = double[3];

// Record lengths per type code 1 to 10.
constexpr int32_t record_words[10] = {7, 31, 37, 37, 31, 19, 22, 23, 23, 18};
// Both tables are indexed by type code minus 1 and must keep the same order. A length counts the
// type word, the placement rows and the surfaces: WED is 1 + 5 planes of 6 words = 31, RCC is 1 +
// 12 + 2 * 3 + 3 = 22. A change to a record writer has to change its length too, since next_body
// checks the room with it.
constexpr const char* type_names[10] = {"SPH", "WED", "ARB", "BOX", "VOX",
                                        "RPP", "RCC", "REC", "TRC", "ELL"};

// Word positions count from 1. This one moves only when a record is complete.
int32_t next_word = 1;       // next free word of bodydb
int32_t next_zone_word = 1;  // next free word of zonedb
// 0 means that no zone is open, which works because the first record starts at word 1.
int32_t zone_start = 0;      // first word of the current zone record
// Indexed by body number, so element 0 belongs to no body.
std::vector<bool> used(max_bodies + 1, false);

// Appends words from its own cursor w and checks no limit; next_body must have confirmed the room
// before one is created.
struct writer {
  int32_t w;
  void put(double v) { geometry_bodies_zones.bodydb(w++) = v; }
  void put3(const vec& v) {
    for (double c : v) put(c);
  }
};

// Card values count from 1, so a caller passes &card.u[4] to get u[4], u[5] and u[6].
void copy3(const double* src, vec& v) {
  for (int i = 0; i < 3; ++i) v[i] = src[i];
}
double dot(const vec& a, const vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const vec& a) { return std::sqrt(dot(a, a)); }

[[noreturn]] void fail(const message_line& text, int status) { kv_err(text.str(), status); }

// The place of a card in messages: " (file line N)".
std::string at(const std::string& where) { return where.empty() ? "" : " (" + where + ")"; }

// Plane through p with normal n, oriented by the interior point c. False when the plane is
// undefined or passes through c (a flat body): its signed value would be 0 or NaN everywhere.
bool oriented_plane(writer& out, const vec& p, const vec& n, const vec& c) {
  double a, b, cc, d;
  geqpln(p, n, a, b, cc, d);
  // The kind word goes to out.w, so the coefficients start one word later; this must be taken
  // before the first put moves the cursor.
  const int32_t k = out.w + 1;
  out.put(4);
  out.put(a);
  out.put(b);
  out.put(cc);
  out.put(d);
  // A provisional orientation of 1 makes gssign return the bare plane value at c, which then
  // replaces it. The stored word is that value and not just its sign: for the plane 10 z = 0 and c
  // at z = 5 it is 50, so a point at z = 1 later evaluates to 10 * 50 = 500. At c itself the
  // result is a square, hence positive.
  out.put(1.0);
  int32_t kind = 4, kk = k;
  double x = c[0], y = c[1], z = c[2];
  const double s = gssign(kind, kk, x, y, z);
  geometry_bodies_zones.bodydb(k + 4) = s;
  return std::isfinite(s) && s != 0.0;
}

[[noreturn]] void flat_body(int type, int32_t n, const std::string& where) {
  fail(message_line() << "GEOINI: " << type_names[type - 1] << " body number " << n
                      << "has a face through its centre: the body is degenerate" << at(where),
       ex::config);
}

// Writes the unit axis e and e . p, so that tracking gets the coordinate along e, measured from p,
// as e . x - e . p.
void placement_row(writer& out, const vec& e, const vec& p) {
  out.put3(e);
  out.put(dot(e, p));
}

// v must have a length; the callers reject zero vectors first.
void unit(const vec& v, vec& e) {
  const double l = norm(v);
  for (int i = 0; i < 3; ++i) e[i] = v[i] / l;
}

// Compares the bare dot product with the tolerance, so long vectors are held to a smaller angle
// than short ones. A zero vector passes, which is why the writers test lengths separately.
void check_orthogonal(const vec& a, const vec& b, const message_line& text) {
  if (std::fabs(dot(a, b)) > wall_tol) fail(text, ex::config);
}

[[noreturn]] void degenerate(int type, int32_t n, const char* what, const std::string& where) {
  fail(message_line() << "GEOINI: " << type_names[type - 1] << " body number " << n << what
                      << " is zero: the body is degenerate" << at(where),
       ex::config);
}

void store_arb(writer& out, const body_card& card, int32_t n, const std::string& where) {
  vec p[9];
  vec c = {0, 0, 0};
  for (int v = 1; v <= 8; ++v) {
    // Vertex v takes u[3v - 2] to u[3v], so vertex 8 is u[22] to u[24]. The mean c counts all
    // eight vertices, also one that no face names, and serves as the interior point for every
    // face.
    copy3(&card.u[3 * v - 2], p[v]);
    for (int i = 0; i < 3; ++i) c[i] += p[v][i] / 8.0;
  }
  for (int f = 1; f <= 6; ++f) {
    const int32_t code = card.face[f];
    // Code 1234 splits into the vertices 1, 2, 3 and 4. All six codes must be given, because a
    // code of 0 fails on its digits. A triangular face can repeat a vertex at the end, as in 1233.
    int digit[4] = {code / 1000, code / 100 % 10, code / 10 % 10, code % 10};
    for (int d : digit)
      if (code < 0 || code > 9999 || d < 1 || d > 8)
        fail(message_line() << "GEOINI: ARB body number " << n << "Plane: " << code
                            << " names a vertex outside 1 to 8" << at(where),
             ex::config);
    const vec& pa = p[digit[0]];
    vec ab, ac, normal;
    for (int i = 0; i < 3; ++i) {
      ab[i] = pa[i] - p[digit[1]][i];
      ac[i] = pa[i] - p[digit[2]][i];
    }
    // Mode 1 keeps ac as given. The sign of the normal does not matter, since oriented_plane
    // settles the side from c.
    int32_t mode = 1;
    gvec90(mode, ab, ac, normal);
    const int32_t k = out.w + 1;
    if (!oriented_plane(out, pa, normal, c)) flat_body(body::arb, n, where);
    // The first three vertices define the plane, so only the fourth can miss it. Its value
    // includes the orientation word, so the tolerance is not a plain distance.
    int32_t kind = 4, kk = k;
    double x = p[digit[3]][0], y = p[digit[3]][1], z = p[digit[3]][2];
    if (std::fabs(gssign(kind, kk, x, y, z)) > surface_tol) {
      message_line t;
      t << "GEOINI: ARB body number " << n << "Plane: " << code;
      t.newline() << "Check point coordinates. "
                  << "The last point does not lie in the plane "
                  << "that has been spanned by the three previous points." << at(where);
      fail(t, ex::physics);
    }
  }
}

// The record writers of the body types: each checks the card values of body n and writes the
// surfaces that follow the type word.

// The vertex V, the axis H and the edges R1, R2 of a WED or REC card; H must be orthogonal
// to both edges (the two types word the complaint differently).
void read_v_h_r1_r2(const body_card& card, int32_t n, const char* type, const char* tail,
                    const std::string& where, vec& v, vec& h, vec& r1, vec& r2) {
  copy3(&card.u[1], v);
  copy3(&card.u[4], h);
  copy3(&card.u[7], r1);
  copy3(&card.u[10], r2);
  check_orthogonal(h, r1,
                   message_line() << "GEOINI: " << type << " body number " << n
                                  << " i=" << int32_t{1} << " vector H not orthogonal Ri" << tail
                                  << at(where));
  check_orthogonal(h, r2,
                   message_line() << "GEOINI: " << type << " body number " << n
                                  << " i=" << int32_t{2} << " vector H not orthogonal Ri" << tail
                                  << at(where));
}

void store_sph(writer& out, const body_card& card, int32_t n, const std::string& where) {
  const double* u = card.u;
  vec v;
  copy3(&u[1], v);
  // Only the square of the radius is stored, which would hide a negative sign from then on.
  if (u[4] < 0.0)
    fail(message_line() << "GEOINI: body number " << n << " negative radius" << at(where), 78);
  // A sphere of radius 0 is accepted: it holds no point off its centre, and a ray through the
  // centre meets it as a tangent, so it takes nothing from any zone.
  out.put(5);
  // A radius of 2 is stored as 4, and the orientation -1 makes the value positive within the
  // sphere.
  out.put3(v);
  out.put(u[4] * u[4]);
  out.put(-1.0);
}

void store_wed(writer& out, const body_card& card, int32_t n, const std::string& where) {
  vec v, h, r1, r2;
  read_v_h_r1_r2(card, n, "WED", ".", where, v, h, r1, r2);
  if (norm(h) == 0.0) degenerate(body::wed, n, " height vector H", where);
  if (norm(r1) == 0.0) degenerate(body::wed, n, " edge vector R1", where);
  if (norm(r2) == 0.0) degenerate(body::wed, n, " edge vector R2", where);
  vec c, vh, vr1, n1, n2, n3, d21;
  for (int i = 0; i < 3; ++i) {
    // A quarter of each edge lands inside the triangular section: its shares of R1 and R2 add up
    // to 1/2, below the limit of 1 at the slanted face.
    c[i] = v[i] + (h[i] + r1[i] + r2[i]) / 4.0;
    vh[i] = v[i] + h[i];
    vr1[i] = v[i] + r1[i];
    d21[i] = r2[i] - r1[i];
  }
  // n1 and n2 are the normals of the side faces that hold H with R1 and with R2, and n3 that of
  // the slanted face joining their ends. If R1 and R2 are parallel, c falls into the side planes
  // and the body is reported as flat.
  int32_t mode = 1;
  gvec90(mode, h, r1, n1);
  gvec90(mode, h, r2, n2);
  gvec90(mode, h, d21, n3);
  // The planes are written in this order: the two ends, the two sides, the slanted face. Tracking
  // reports surfaces by their place in the record, so the order decides their numbers.
  const bool ok = oriented_plane(out, v, h, c) && oriented_plane(out, vh, h, c) &&
                  oriented_plane(out, v, n1, c) && oriented_plane(out, v, n2, c) &&
                  oriented_plane(out, vr1, n3, c);
  if (!ok) flat_body(body::wed, n, where);
}

void store_box(writer& out, const body_card& card, int32_t n, const std::string& where) {
  vec v, h, r1, r2;
  copy3(&card.u[1], v);
  copy3(&card.u[4], h);
  copy3(&card.u[7], r1);
  copy3(&card.u[10], r2);
  check_orthogonal(h, r1,
                   message_line() << "GEOINI: BOX body number " << n << "        i=" << int32_t{2}
                                  << " vector Vec_1 not orthogonal Vec_i" << at(where));
  check_orthogonal(h, r2,
                   message_line() << "GEOINI: BOX body number " << n << "        i=" << int32_t{3}
                                  << " vector Vec_1 not orthogonal Vec_i" << at(where));
  check_orthogonal(r1, r2,
                   message_line() << "GEOINI: BOX body number " << n
                                  << " vector Vec_2 not orthogonal Vec_3" << at(where));
  // Each edge doubles as the normal of the two faces it joins, which holds only because the three
  // edges were checked to be orthogonal.
  const vec* edges[3] = {&h, &r1, &r2};
  const char* edge_names[3] = {" edge H1", " edge H2", " edge H3"};
  for (int a = 0; a < 3; ++a)
    if (norm(*edges[a]) == 0.0) degenerate(body::box, n, edge_names[a], where);
  vec c, far;
  for (int i = 0; i < 3; ++i) c[i] = v[i] + (h[i] + r1[i] + r2[i]) / 2.0;
  for (const vec* e : edges) {
    for (int i = 0; i < 3; ++i) far[i] = v[i] + (*e)[i];
    if (!oriented_plane(out, v, *e, c) || !oriented_plane(out, far, *e, c))
      flat_body(body::box, n, where);
  }
}

void store_rpp(writer& out, const body_card& card, int32_t n, const std::string& where) {
  const double* u = card.u;
  const char* what[3] = {" X1 must be less than X2", " Y1 must be less than Y2",
                         " Z1 must be less than Z2 !"};
  // Equal limits are refused too, since such a box would have no thickness.
  for (int a = 0; a < 3; ++a)
    if (u[2 * a + 1] >= u[2 * a + 2])
      fail(message_line() << "GEOINI: RPP body number " << n << what[a] << at(where), ex::config);
  // The kind word of an axis plane is the axis number itself. The lower face gets orientation 1
  // and the upper one -1, so both are positive between them.
  for (int a = 0; a < 3; ++a) {
    out.put(a + 1);
    out.put(u[2 * a + 1]);
    out.put(1.0);
    out.put(a + 1);
    out.put(u[2 * a + 2]);
    out.put(-1.0);
  }
}

// RCC (a cylinder) and TRC (a truncated cone) share the placement and the two end planes.
void store_rcc_trc(int type, writer& out, const body_card& card, int32_t n,
                   const std::string& where) {
  const double* u = card.u;
  vec v, h;
  copy3(&u[1], v);
  copy3(&u[4], h);
  const double hl = norm(h);
  if (type == body::rcc && u[7] < 0.0)
    fail(message_line() << "GEOINI: RCC body number " << n << " has negative radius" << at(where),
         78);
  if (type == body::trc && u[7] <= u[8])
    fail(message_line() << "GEOINI: TRC body number " << n
                        << "Check vector H. R2 must be less than R1." << at(where),
         ex::config);
  // These tests must come before unit divides by the length of H and before the cone terms divide
  // by R1.
  if (hl == 0.0) degenerate(type, n, " axis H", where);
  if (type == body::trc && u[7] == 0.0) degenerate(type, n, " base radius R1", where);
  vec b, nn, e1, e2, e3;
  // Mode 2 lets gvec90 choose b orthogonal to H. The direction of b around the axis is free
  // because the body is round; with nn it completes a frame whose origin is V and whose third axis
  // runs along H.
  int32_t mode = 2;
  gvec90(mode, h, b, nn);
  unit(b, e1);
  unit(nn, e2);
  unit(h, e3);
  placement_row(out, e1, v);
  placement_row(out, e2, v);
  placement_row(out, e3, v);
  // In that frame the ends are simply z = 0, facing up, and z = hl, facing down.
  for (double s : {1.0, -1.0}) {
    out.put(3);
    out.put(s > 0 ? 0.0 : hl);
    out.put(s);
  }
  if (type == body::rcc) {
    out.put(6);
    out.put(u[7] * u[7]);
  } else {
    // z0 is the height of the apex, and R2 below R1 keeps the divisor above zero. With R1 = 2, R2
    // = 1 and a height of 3, z0 = 3 / 0.5 = 6 and the last coefficient is 36 / 4 = 9. The squared
    // radius is then 36 / 9 = 4 at the base and 9 / 9 = 1 at the top.
    const double z0 = hl / (1.0 - u[8] / u[7]);
    out.put(8);
    out.put(z0);
    out.put(z0 * z0 / (u[7] * u[7]));
  }
  out.put(-1.0);
}

void store_rec(writer& out, const body_card& card, int32_t n, const std::string& where) {
  vec v, h, r1, r2;
  read_v_h_r1_r2(card, n, "REC", " !", where, v, h, r1, r2);
  check_orthogonal(
      r1, r2,
      message_line() << "REC: body number " << n << " vector R1 not orthogonal R2 !" << at(where));
  if (norm(h) == 0.0) degenerate(body::rec, n, " axis H", where);
  if (norm(r1) == 0.0) degenerate(body::rec, n, " semi-axis R1", where);
  if (norm(r2) == 0.0) degenerate(body::rec, n, " semi-axis R2", where);
  // The ellipse equation has no mixed term, so the frame must follow R1 and R2 themselves; gvec90
  // cannot choose it here as it does for a round cylinder.
  vec e1, e2, e3;
  unit(r1, e1);
  unit(r2, e2);
  unit(h, e3);
  placement_row(out, e1, v);
  placement_row(out, e2, v);
  placement_row(out, e3, v);
  out.put(3);
  out.put(0.0);
  out.put(1.0);
  out.put(3);
  out.put(norm(h));
  out.put(-1.0);
  out.put(7);
  // The dot products are the squared semi-axes that the surface function divides by, so a zero
  // length must not get this far.
  out.put(dot(r1, r1));
  out.put(dot(r2, r2));
  out.put(-1.0);
}

void store_ell(writer& out, const body_card& card, int32_t n, const std::string& where) {
  vec v, r1, r2, r3;
  copy3(&card.u[1], v);
  copy3(&card.u[4], r1);
  copy3(&card.u[7], r2);
  copy3(&card.u[10], r3);
  // The messages are built up front, and the order of the checks below decides which one a card
  // with several faults reports.
  const message_line t12 = message_line()
                           << "GEOINI: ELL body number " << n << "        i=" << int32_t{1}
                           << " vector Vec_1 not orthogonal Vec_i" << at(where);
  const message_line t13 = message_line()
                           << "GEOINI: ELL body number " << n << "        i=" << int32_t{2}
                           << " vector Vec_1 not orthogonal Vec_i" << at(where);
  const message_line t23 = message_line() << "GEOINI: ELL body number " << n
                                          << " vector Vec_2 not orthogonal Vec_3" << at(where);
  check_orthogonal(r1, r2, t12);
  check_orthogonal(r2, r3, t23);
  check_orthogonal(r1, r3, t13);
  const vec* axes[3] = {&r1, &r2, &r3};
  const char* names[3] = {" semi-axis A1", " semi-axis A2", " semi-axis A3"};
  for (int a = 0; a < 3; ++a)
    if (norm(*axes[a]) == 0.0) degenerate(body::ell, n, names[a], where);
  // The centre V becomes the origin of the frame and the three axes its directions, leaving only
  // the squared lengths for the surface.
  for (const vec* a : axes) {
    vec e;
    unit(*a, e);
    placement_row(out, e, v);
  }
  out.put(9);
  for (const vec* a : axes) out.put(dot(*a, *a));
  out.put(-1.0);
}

// The number of the next body, when the body and word limits leave room for its record.
int32_t next_body(int type, const std::string& where) {
  // Changes nothing, so the count and the cursor still describe the last complete body if a check
  // stops here. type must be 1 to 10, because it indexes the length table.
  const auto& g = geometry_bodies_zones;
  if (g.numbod >= max_bodies) {
    message_line t;
    t << "Body number limit is exceeded.";
    t.newline() << "Current body number limit is " << static_cast<int32_t>(max_bodies) << at(where);
    fail(t, ex::config);
  }
  const int32_t n = g.numbod + 1;
  // The last word is the start plus the length minus 1: an RCC record starting at word 1 ends at
  // word 22.
  if (next_word + record_words[type - 1] - 1 > max_body_words)
    fail(message_line() << "GEOINI: body number " << n << " exceeds the " << int32_t{max_body_words}
                        << "words of body records" << at(where),
         ex::config);
  return n;
}

}  // namespace

void clear_geometry() {
  std::memset(static_cast<void*>(&geometry_bodies_zones), 0, sizeof geometry_bodies_zones);
  std::memset(static_cast<void*>(&geo_ct_placement), 0, sizeof geo_ct_placement);
  // The cursors lie outside the two blocks, so they have to be reset together with them; otherwise
  // new records would follow words that no longer exist. The CT placement is emptied too and must
  // be filled in after this call, before store_vox_body.
  next_word = 1;
  next_zone_word = 1;
  zone_start = 0;
  used.assign(max_bodies + 1, false);
}

int32_t store_body(int type, const body_card& card, const std::string& where) {
  auto& g = geometry_bodies_zones;
  const int32_t n = next_body(type, where);
  // The writer advances a copy of the cursor; next_word itself follows only once the whole record
  // stands.
  writer out{next_word};
  out.put(type);
  switch (type) {
    case body::sph:
      store_sph(out, card, n, where);
      break;
    case body::wed:
      store_wed(out, card, n, where);
      break;
    case body::arb:
      store_arb(out, card, n, where);
      break;
    case body::box:
      store_box(out, card, n, where);
      break;
    case body::rpp:
      store_rpp(out, card, n, where);
      break;
    case body::rcc:
    case body::trc:
      store_rcc_trc(type, out, card, n, where);
      break;
    case body::rec:
      store_rec(out, card, n, where);
      break;
    case body::ell:
      store_ell(out, card, n, where);
      break;
    default:
      // The CT volume also ends here, because its record comes from store_vox_body and not from a
      // card.
      fail(message_line() << "GEOINI: body number " << n << " has no record of type " << type, 70);
  }
  // The body becomes visible to zones and tracking only now, with its surfaces complete.
  g.numbod = n;
  g.bodyda(n) = next_word;
  next_word = out.w;
  return n;
}

int32_t store_vox_body(const std::string& where) {
  auto& g = geometry_bodies_zones;
  const auto& p = geo_ct_placement;
  const int32_t n = next_body(body::vox, where);
  writer out{next_word};
  out.put(body::vox);
  double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // A placement offset is subtracted in tracking, so the minus sign adds icntx, icnty and icntz:
  // the world origin gets exactly these as its coordinates in the volume.
  const double offset[3] = {-p.icntx, -p.icnty, -p.icntz};
  for (int a = 0; a < 3; ++a) {
    // Couch rotation about y, then gantry rotation about z.
    roty(p.cang, axes[a][0], axes[a][1], axes[a][2]);
    // The two rotations do not commute, so swapping them would turn the volume differently
    // whenever both angles are non-zero.
    rotz(p.gang, axes[a][0], axes[a][1], axes[a][2]);
    for (double c : axes[a]) out.put(c);
    out.put(offset[a]);
  }
  const double len[3] = {p.ctlenx, p.ctleny, p.ctlenz};
  // In its own frame the volume runs from 0 to its length along each axis, with the same pairs of
  // faces as an RPP.
  for (int a = 0; a < 3; ++a) {
    out.put(a + 1);
    out.put(0.0);
    out.put(1.0);
    out.put(a + 1);
    out.put(len[a]);
    out.put(-1.0);
  }
  g.numbod = n;
  g.bodyda(n) = next_word;
  next_word = out.w;
  return n;
}

void begin_zone(const std::string& where) {
  auto& g = geometry_bodies_zones;
  if (g.numzon >= max_zones) {
    message_line t;
    t << "zone number limit is exceeded!";
    t.newline() << "Current zone number limit is " << static_cast<int32_t>(max_zones) << at(where);
    fail(t, ex::config);
  }
  // The zone header takes three words, so its last one is next_zone_word + 2.
  if (next_zone_word + 2 > max_zone_words)
    fail(message_line() << "GEOINI: zone " << g.numzon + 1 << " exceeds the "
                        << int32_t{max_zone_words} << "words of zone records" << at(where),
         ex::config);
  g.numzon += 1;
  g.zoneda(g.numzon) = next_zone_word;
  zone_start = next_zone_word;
  // The header holds the number of entry words, a 0 and a flag. The flag is 1 while the entries
  // are all positive, becomes -1 with a negative entry, and 0 for good with an OR.
  g.zonedb(zone_start) = 0;
  g.zonedb(zone_start + 1) = 0;
  g.zonedb(zone_start + 2) = 1;
  next_zone_word += 3;
}

void add_zone_entry(bool or_op, int32_t b, const std::string& where) {
  auto& g = geometry_bodies_zones;
  if (zone_start == 0)
    fail(message_line() << "GEOINI: zone card continues no zone" << at(where), ex::config);
  const int32_t ab = b < 0 ? -b : b;
  if (ab > g.numbod) {
    message_line t;
    t << "GEOINI:";
    t.newline() << "Zone - " << g.numzon;
    t.newline() << "Body - " << b;
    t.newline() << "undefined body number" << at(where);
    fail(t, ex::config);
  }
  int32_t& count = g.zonedb(zone_start);
  int32_t& flag = g.zonedb(zone_start + 2);
  // Every OR writes its separator, also one before the zone's first entry: the zone's first
  // term is then empty and holds for every point.
  const bool separator = or_op;
  // An entry needs one word, or two with its separator; both must fit before either is written.
  if (next_zone_word + (separator ? 1 : 0) > max_zone_words)
    fail(message_line() << "GEOINI: zone " << g.numzon << " exceeds the " << int32_t{max_zone_words}
                        << "words of zone records" << at(where),
         ex::config);
  // The separator counts as an entry word: "3 OR 5" is stored as 3, 0, 0, 3, 0, 5, while the
  // entries 3 and -4 without an OR give 2, 0, -1, 3, -4.
  if (separator) {
    g.zonedb(next_zone_word++) = 0;
    count += 1;
    flag = 0;
  }
  g.zonedb(next_zone_word++) = b;
  count += 1;
  // Either sign marks the body as used.
  used[ab] = true;
  if (b < 0 && flag != 0) flag = -1;
}

// Closes the zone, so that a further entry without a new begin_zone is refused.
void end_zones() { zone_start = 0; }

// True when a zone entry has named body b; numbers outside the range give false instead of reading
// past the flags.
bool body_used(int32_t b) { return b >= 1 && b <= max_bodies && used[b]; }

}  // namespace kv
