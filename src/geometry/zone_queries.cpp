/*
 * Finds the zone that holds a point, the medium and density there, and the distance to the next
 * boundary of the current zone. The queries share the particle state in gdatap and the per-body
 * flags and distances in body_ray_cache. A zone lookup by gzone or gnextz records in nterm which
 * alternative of the zone's description matched, and gcurzl relies on it to trace only that
 * alternative. Where a zone contains a voxel body, the medium and density come from the CT voxel
 * at the point, with the zone's own values as fallback.
 */
#include "geometry/zone_queries.hpp"

#include "geometry/body_tracking.hpp"
#include "geometry/ct_tracking.hpp"
#include "geometry/ct_volume.hpp"
#include "geometry/free_list.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/neighbour_blocks.hpp"
#include "media/media_tables.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

void trace_line(const char* label, const farray<double, 3>& v) {
  kv_console("%s\n", (message_line() << label << v(1) << v(2) << v(3)).str().c_str());
}

// Refreshes the flags of all bodies at the position in gdatap, so that position must be set first.
void inside_flags() {
  gdatap.pinsfl = 10;
  for (int32_t b = 1; b <= geometry_bodies_zones.numbod; ++b) gtbodn(b);
}

// The sign of an entry asks for inside (positive) or outside (negative). Entry -3 holds with flag
// -1, since the product is 3, and fails with flag 1; a flag of 0 satisfies either sign.
bool entry_holds(int32_t e) {
  const int32_t b = e < 0 ? -e : e;
  return e * body_ray_cache.jflsuf(1, b) >= 0;
}

// First zone whose description holds at the inside flags just computed; sets nterm.
int32_t zone_test() {
  // Zones are tried in number order, so where descriptions overlap the lowest number wins. On a
  // result of 0, nterm keeps its old value.
  const auto& g = geometry_bodies_zones;
  for (int32_t z = 1; z <= g.numzon; ++z) {
    // A zone record holds the entry count at w, the medium at w + 1, a form flag at w + 2 and the
    // signed body entries from w + 3. A flag other than 0 means one term whose entries must all
    // hold.
    const int32_t w = g.zoneda(z);
    const int32_t n = g.zonedb(w);
    if (g.zonedb(w + 2) != 0) {
      bool ok = true;
      for (int32_t i = 1; i <= n && ok; ++i) ok = entry_holds(g.zonedb(w + 2 + i));
      if (ok) {
        gdatap.nterm = 1;
        return z;
      }
      continue;
    }
    // With flag 0, entries of 0 separate alternative terms. For 1, -2, 0, 3 the point must be in
    // body 1 and outside body 2, or else in body 3, which sets nterm to 2.
    int32_t term = 1;
    bool ok = true;
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t e = g.zonedb(w + 2 + i);
      if (e == 0) {
        if (ok) {
          gdatap.nterm = term;
          return z;
        }
        ++term;
        ok = true;
      } else if (ok && !entry_holds(e)) {
        ok = false;
      }
    }
    // The last term has no separator after it, so it is judged here.
    if (ok) {
      gdatap.nterm = term;
      return z;
    }
  }
  return 0;
}

// Voxel numbers start at 1. Up to a cthu of 9999 the stored index counts from the CT medium
// offset; above that it is already a medium number.
int32_t ct_medium(int64_t voxel) {
  const int32_t idx = ct_arrays.ctidx[voxel - 1];
  return ct_arrays.cthu[voxel - 1] <= 9999 ? idx + geo_links::ct_medium_offset() : idx;
}

kv_vect3 current_position() { return {gdatap.x(1), gdatap.x(2), gdatap.x(3)}; }

}  // namespace

// Leaves the current zone and medium in gdatap alone; only position, direction and, when a zone is
// found, nterm change.
void gzone(double& x, double& y, double& z, double& u, double& v, double& w, int32_t& zone) {
  auto& g = gdatap;
  g.x(1) = x;
  g.x(2) = y;
  g.x(3) = z;
  g.cx(1) = u;
  g.cx(2) = v;
  g.cx(3) = w;
  if (geo_links::idebug() != 0) {
    kv_console("\n");
    trace_line("GZONE X :", g.x);
    trace_line("GZONE CX:", g.cx);
  }
  inside_flags();
  zone = zone_test();
}

void gnextz(int32_t& zone) {
  auto& g = gdatap;
  const bool debug = geo_links::idebug() != 0;
  if (debug) {
    kv_console("\n");
    trace_line("GNEXTZ X :", g.x);
    trace_line("GNEXTZ CX:", g.cx);
    trace_line("GNEXTZ XN :", g.xn);
    trace_line("GNEXTZ CXN:", g.cxn);
  }
  inside_flags();
  const int32_t z = zone_test();
  // The old zone and medium must be saved before either branch below overwrites them.
  g.nzono = g.nzonc;
  g.nmed_prev = g.nmed;
  if (z == 0) {
    g.nzonc = 0;
    g.nmed = 0;
    zone = 0;
    if (debug)
      kv_console("%s\n", (message_line() << "GNEXTZ: particle leaves configuration").str().c_str());
    return;
  }
  // Keeps the body and surface that gcurzl stored for the crossing before its next call replaces
  // them.
  g.nbpo = g.nbpc;
  g.nso = g.nsco;
  g.nzonc = z;
  zone = z;
  const auto& gb = geometry_bodies_zones;
  const int32_t w = gb.zoneda(z);
  const int32_t n = gb.zonedb(w);
  g.nmed = gb.zonedb(w + 1);
  // Only a single-term zone whose last entry is a positive voxel body takes its medium from the
  // CT; a point without a voxel keeps the zone's medium.
  if (gb.zonedb(w + 2) != 0 && n > 0) {
    const int32_t last = gb.zonedb(w + 2 + n);
    if (last > 0 && static_cast<int>(gb.bodydb(gb.bodyda(last))) == body::vox) {
      kv_vect3 p = current_position();
      const int64_t voxel = ct_voxel_number(last, p);
      if (voxel > 0) {
        g.nmed = ct_medium(voxel);
        if (debug) {
          int32_t i, j, k;
          gvoxindex(p.x, p.y, p.z, i, j, k);
          kv_console("%s\n",
                     (message_line() << "GNEXTZ: INDEXCTijk " << i << j << k).str().c_str());
          kv_console("%s\n", (message_line() << "GNEXTZ: voxIDX"
                                             << static_cast<int32_t>(ct_arrays.ctidx[voxel - 1]))
                                 .str()
                                 .c_str());
        }
      }
    }
  }
}

// Traces the bodies of the zone along the current ray and returns the nearest crossing. For a zone
// with alternatives, nterm must still belong to the current point. An invalid zone gives distance
// 0 and medium 0.
void gcurzl(int32_t& zone, double& dist) {
  auto& g = gdatap;
  const auto& gb = geometry_bodies_zones;
  auto& jf = body_ray_cache.jflsuf;
  g.pinsfl = 10;
  g.nzonc = zone;
  dist = 0.0;
  if (zone < 1 || zone > gb.numzon) {
    g.nmed = 0;
    return;
  }
  g.nmed = gzmed(zone);
  const int32_t w = gb.zoneda(zone);
  const int32_t n = gb.zonedb(w);
  const int32_t flag = gb.zonedb(w + 2);
  // With flag 1 the entries are used directly as body numbers, so they must be positive.
  if (flag == 1) {
    for (int32_t i = 1; i <= n; ++i) {
      int32_t b = gb.zonedb(w + 2 + i);
      gtbody(b);
    }
  } else {
    // Bodies of the other terms are excluded first, so that a body traced in the term of the
    // point keeps its trace even when it also stands in another term.
    if (flag == 0) {
      int32_t term = 1;
      for (int32_t i = 1; i <= n; ++i) {
        const int32_t e = gb.zonedb(w + 2 + i);
        if (e == 0)
          ++term;
        else if (term != g.nterm)
          jf(1, e < 0 ? -e : e) = -1;
      }
    }
    int32_t term = 1;
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t e = gb.zonedb(w + 2 + i);
      if (e == 0) {
        ++term;
        continue;
      }
      if (flag == 0 && term != g.nterm) continue;
      int32_t b = e < 0 ? -e : e;
      if (e > 0)
        gtbody(b);
      else
        gtoutb(b);
    }
  }
  // Bodies with a negative flag, such as those excluded above, are passed over. On equal distances
  // the first entry wins.
  double best = no_crossing;
  int32_t chosen = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t e = gb.zonedb(w + 2 + i);
    if (e == 0) continue;
    const int32_t b = e < 0 ? -e : e;
    if (jf(1, b) >= 0 && body_ray_cache.btrzlt(b) < best) {
      best = body_ray_cache.btrzlt(b);
      chosen = b;
    }
  }
  if (chosen != 0) {
    g.nbpc = chosen;
    g.nsci = jf(2, chosen);
    g.nsco = jf(3, chosen);
  }
  // Without a crossing dist stays 0, and the stored body and surfaces keep their earlier values.
  if (best >= no_crossing) return;
  // Shorter steps are raised to stepmin.
  dist = best < body_ray_cache.stepmin ? body_ray_cache.stepmin : best;
}

namespace {

// Outside every zone (zone 0, as gzone reports it) there is no medium: 0, as gnextz gives.
bool no_zone(int32_t zone) { return zone < 1 || zone > geometry_bodies_zones.numzon; }

}  // namespace

int32_t gzmed(int32_t& zone) {
  if (no_zone(zone)) return 0;
  // A negative index means the zone has no voxel body, so the position does not matter.
  if (indvoxinzone(zone) < 0)
    return geometry_bodies_zones.zonedb(geometry_bodies_zones.zoneda(zone) + 1);
  return gzmedxyz(gdatap.x(1), gdatap.x(2), gdatap.x(3), zone);
}

int32_t gzmedxyz(double& x, double& y, double& z, int32_t& zone) {
  if (no_zone(zone)) return 0;
  const int32_t m = geometry_bodies_zones.zonedb(geometry_bodies_zones.zoneda(zone) + 1);
  const int32_t pos = indvoxinzone(zone);
  if (pos < 0) return m;
  const kv_vect3 p = {x, y, z};
  const int64_t voxel = ct_voxel_number(zone_entry_body(zone, pos), p);
  return voxel > 0 ? ct_medium(voxel) : m;
}

int32_t gzmedcurpos(int32_t& zone) { return gzmedxyz(gdatap.x(1), gdatap.x(2), gdatap.x(3), zone); }

float gzrhoxyz(double& x, double& y, double& z, int32_t& zone) {
  if (no_zone(zone)) return 0.0f;
  const int32_t m = geometry_bodies_zones.zonedb(geometry_bodies_zones.zoneda(zone) + 1);
  // Tested before the CT lookup, so a zone whose own medium is vacuum has density 0 even if it
  // contains a voxel body.
  if (m == vacuum_medium || m < 1) return 0.0f;
  const int32_t pos = indvoxinzone(zone);
  if (pos >= 0) {
    const kv_vect3 p = {x, y, z};
    const int64_t voxel = ct_voxel_number(zone_entry_body(zone, pos), p);
    if (voxel > 0) return hu2rho(ct_arrays.cthu[voxel - 1]);
  }
  return geo_links::medium_density(m);
}

// Uses the zone that gnextz or gcurzl stored; gzone alone does not update it.
float gzrhocurpos() { return gzrhoxyz(gdatap.x(1), gdatap.x(2), gdatap.x(3), gdatap.nzonc); }

}  // namespace kv
