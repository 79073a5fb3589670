/*
 * Answers three questions about a ray and one body: whether its start lies inside (gtbodn), how
 * far it is to the exit (gtbody) and how far to the entry (gtoutb). Each call takes the position
 * and direction from gdatap into the body's frame through frame_setup, then walks the surfaces of
 * the record one after another. Answers go to body_ray_cache: jflsuf(1, b) is 1 for yes and -1 for
 * no, jflsuf(3, b) names the surface, negative for an exit and positive for an entry, and
 * btrzlt(b) holds the distance. The shared flag pinsfl turns negative once a body has claimed a
 * ray running within a surface.
 */
#include "geometry/body_tracking.hpp"

#include <cmath>

#include "geometry/bodies.hpp"
#include "geometry/ct_tracking.hpp"
#include "geometry/free_list.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/neighbour_blocks.hpp"
#include "geometry/score_records.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// These types carry 12 placement words before their surfaces; the list must agree with the record
// writers, or the surfaces would be read from the wrong word.
bool is_placed(int type) {
  return type == body::vox || type == body::rcc || type == body::rec || type == body::trc ||
         type == body::ell || type == body::end;
}

// Takes x and cx into the frame of body b; returns the word of its first surface.
int32_t frame_setup(int32_t b, int& type) {
  const auto& db = geometry_bodies_zones.bodydb;
  auto& g = gdatap;
  const int32_t w = geometry_bodies_zones.bodyda(b);
  type = static_cast<int>(db(w));
  if (!is_placed(type)) {
    for (int i = 1; i <= 3; ++i) {
      g.xn(i) = g.x(i);
      g.cxn(i) = g.cx(i);
    }
    return w + 1;
  }
  // Each row is a unit axis and an offset. The direction takes no offset, and because the axes are
  // unit vectors, distances in the frame equal those outside it.
  for (int i = 1; i <= 3; ++i) {
    const int32_t r = w + 1 + 4 * (i - 1);
    g.xn(i) = db(r) * g.x(1) + db(r + 1) * g.x(2) + db(r + 2) * g.x(3) - db(r + 3);
    g.cxn(i) = db(r) * g.cx(1) + db(r + 1) * g.cx(2) + db(r + 2) * g.cx(3);
  }
  return w + 13;
}

int surface_count(int type) { return type >= 1 && type <= 11 ? nbsurf[type - 1] : 0; }

// Words taken by a surface of this kind: kind word, coefficients, orientation word.
int32_t surface_words(int kind) { return 2 + (kind >= 1 && kind <= 9 ? nspar[kind - 1] : 1); }

// Takes its arguments by value, since gssign wants modifiable references and could not accept
// expressions such as k + 1.
double signed_value(int32_t kind, int32_t k, double x, double y, double z) {
  return gssign(kind, k, x, y, z);
}

// Coefficients a, b, c of the quadric in t (halved linear term) for p + t u on a surface of
// kind 5, 6, 7, 8 or 9.
void quadric_terms(int kind, int32_t k, const double (&p)[3], const double (&u)[3], double& a,
                   double& b, double& c) {
  const auto& d = geometry_bodies_zones.bodydb;
  switch (kind) {
    case 5: {
      const double q[3] = {p[0] - d(k), p[1] - d(k + 1), p[2] - d(k + 2)};
      // The quadratic term is 1 only for a direction of unit length.
      a = 1.0;
      b = u[0] * q[0] + u[1] * q[1] + u[2] * q[2];
      c = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - d(k + 3);
      return;
    }
    case 6:
      a = u[0] * u[0] + u[1] * u[1];
      b = u[0] * p[0] + u[1] * p[1];
      c = p[0] * p[0] + p[1] * p[1] - d(k);
      return;
    case 7:
      a = u[0] * u[0] / d(k) + u[1] * u[1] / d(k + 1);
      b = u[0] * p[0] / d(k) + u[1] * p[1] / d(k + 1);
      c = p[0] * p[0] / d(k) + p[1] * p[1] / d(k + 1) - 1.0;
      return;
    case 8: {
      const double z0 = d(k), e = d(k + 1), dz = p[2] - z0;
      a = u[0] * u[0] + u[1] * u[1] - u[2] * u[2] / e;
      b = u[0] * p[0] + u[1] * p[1] - u[2] * dz / e;
      c = p[0] * p[0] + p[1] * p[1] - dz * dz / e;
      return;
    }
    default:
      a = u[0] * u[0] / d(k) + u[1] * u[1] / d(k + 1) + u[2] * u[2] / d(k + 2);
      b = u[0] * p[0] / d(k) + u[1] * p[1] / d(k + 1) + u[2] * p[2] / d(k + 2);
      c = p[0] * p[0] / d(k) + p[1] * p[1] / d(k + 1) + p[2] * p[2] / d(k + 2) - 1.0;
      return;
  }
}

[[noreturn]] void no_such_surface(int32_t kind) {
  kv_err((message_line() << "GTSURF: no such surface=" << kind).str(), ex::physics);
}

// Distance from p along u to surface (kind, k); out = 1 crossing, -1 none.
void distance_from(int kind, int32_t k, const double (&p)[3], const double (&u)[3], int32_t& out,
                   double& dist) {
  const auto& d = geometry_bodies_zones.bodydb;
  if (kind == 10) no_such_surface(kind);
  if (kind == 4) {
    const double den = d(k) * u[0] + d(k + 1) * u[1] + d(k + 2) * u[2];
    // A ray parallel to the plane still ends with out = 1; the distance no_crossing tells that it
    // is never met.
    dist = den == 0.0 ? no_crossing
                      : (d(k + 3) - (d(k) * p[0] + d(k + 1) * p[1] + d(k + 2) * p[2])) / den;
  } else if (kind >= 5 && kind <= 9) {
    double a, b, c, t = no_crossing;
    int32_t n = 0;
    quadric_terms(kind, k, p, u, a, b, c);
    gsqrts(a, b, c, n, t);
    // A tangent ray only touches a sphere or cylinder and does not pass through, so two roots are
    // needed there. A cone also accepts a single one.
    if (kind == 8 ? n == 0 : n < 2) {
      out = -1;
      dist = no_crossing;
      return;
    }
    dist = t;
  } else {
    // Kinds 2 and 3 are planes across y and z; the rest that get here are taken as planes across
    // x.
    const int axis = (kind == 2 || kind == 3) ? kind - 1 : 0;
    dist = u[axis] == 0.0 ? no_crossing : (d(k) - p[axis]) / u[axis];
  }
  out = 1;
}

void current_frame(double (&p)[3], double (&u)[3]) {
  for (int i = 0; i < 3; ++i) {
    p[i] = gdatap.xn(i + 1);
    u[i] = gdatap.cxn(i + 1);
  }
}

// True when every surface of the body at q is at least -nudge (the entry candidate lies on it).
bool on_body(int32_t first, int nsurf, const double (&q)[3]) {
  const auto& db = geometry_bodies_zones.bodydb;
  int32_t k = first;
  for (int s = 0; s < nsurf; ++s) {
    const int kind = static_cast<int>(db(k));
    if (signed_value(kind, k + 1, q[0], q[1], q[2]) < -nudge) return false;
    k += surface_words(kind);
  }
  return true;
}

}  // namespace

void gsqrts(double& a, double& b, double& c, int32_t& n, double& t) {
  // With a positive, (-b - s) / a is the smaller root. The caller's a, b and c change sign with
  // it, which leaves the roots as they are.
  if (a < 0.0) {
    a = -a;
    b = -b;
    c = -c;
  }
  // A ray along the axis of a cylinder gets here: it counts as n = 2 but never meets the wall.
  if (a == 0.0) {
    n = 2;
    t = no_crossing;
    return;
  }
  const double disc = b * b - a * c;
  if (disc < -surface_tol) {
    n = 0;
  } else if (disc > surface_tol) {
    n = 2;
    const double s = std::sqrt(disc);
    // The nearest root ahead is wanted. For a sphere of radius 2 and a ray starting 5 before its
    // centre, b = -5 and c = 21, so the roots are 3 and 7 and t is 3. From the centre they are -2
    // and 2, and t is 2. With both behind, t stays negative and callers pass over it.
    t = (-b - s) / a;
    if (t < 0.0) t = (s - b) / a;
  } else {
    n = 1;
    t = -b / a;
  }
}

void gsurfn(int32_t& kind, int32_t& k, int32_t& out, int32_t& body, int32_t& surface) {
  auto& g = gdatap;
  const double v = gssign(kind, k, g.xn(1), g.xn(2), g.xn(3));
  if (v < -surface_tol) {
    out = -1;
    return;
  }
  if (v > surface_tol) {
    out = 1;
    return;
  }
  // A point on the surface has no side of its own, so a small step along the direction decides:
  // heading inwards counts as inside, heading outwards as outside.
  double q[3];
  for (int i = 0; i < 3; ++i) q[i] = g.xn(i + 1) + nudge * g.cxn(i + 1);
  const double w = gssign(kind, k, q[0], q[1], q[2]);
  if (w < -surface_tol) {
    out = -1;
  } else if (w > surface_tol) {
    out = 1;
    // Remembers the surface through which the particle is just entering.
    body_ray_cache.jflsuf(2, body) = surface;
  } else {
    // The ray runs within the surface. The first body to claim it gets 0, and with pinsfl negative
    // later ones are refused, so two bodies sharing a face do not both hold the particle.
    out = g.pinsfl < 0 ? -1 : 0;
  }
}

void gtbodn(int32_t& b) {
  int type = 0;
  int32_t k = frame_setup(b, type);
  auto& jf = body_ray_cache.jflsuf;
  const int nsurf = surface_count(type);
  bool on_surface = false;
  for (int32_t s = 1; s <= nsurf; ++s) {
    int32_t kind = static_cast<int32_t>(geometry_bodies_zones.bodydb(k));
    int32_t coef = k + 1;
    int32_t out = 0;
    gsurfn(kind, coef, out, b, s);
    if (out == -1) {
      jf(1, b) = -1;
      return;
    }
    if (out == 0) on_surface = true;
    k += surface_words(kind);
  }
  jf(1, b) = 1;
  // Set only after the loop: a ray along an edge lies in two surfaces of the same body, and an
  // earlier change would make the second refuse it.
  if (on_surface) gdatap.pinsfl = -10;
}

void gtsurf(int32_t& kind, int32_t& k, int32_t& mode, int32_t& out, double& dist) {
  double p[3], u[3];
  current_frame(p, u);
  bool nudged = false;
  // A negative mode skips the side test and measures straight from the current point.
  if (mode >= 0) {
    const double v = gssign(kind, k, p[0], p[1], p[2]);
    if (v < -surface_tol) {
      out = -1;
      return;
    }
    if (v <= surface_tol) {
      if (gdatap.pinsfl < 0) {
        out = -1;
        return;
      }
      for (int i = 0; i < 3; ++i) p[i] += nudge * u[i];
      const double w = gssign(kind, k, p[0], p[1], p[2]);
      if (w < -surface_tol) {
        out = -1;
        return;
      }
      if (w <= surface_tol) {
        out = 0;
        dist = no_crossing;
        return;
      }
      nudged = true;
    }
  }
  distance_from(kind, k, p, u, out, dist);
  // A root behind the nudged point is the surface the particle has just passed (a steep ray
  // entering a cone away from its apex has both roots behind): it stays behind, so that it is
  // not taken as an exit at distance 0.
  if (out == 1 && nudged && dist >= 0.0) {
    // The distance was measured from the nudged point, so the nudge is added back. A plane just
    // crossed cannot be met again on a straight line, so there a distance ahead is only rounding.
    dist += nudge;
    if (kind <= 4) dist = no_crossing;
  }
}

void gtbody(int32_t& b) {
  int type = 0;
  int32_t k = frame_setup(b, type);
  auto& jf = body_ray_cache.jflsuf;
  auto& g = gdatap;
  // The volume is traced through its voxels instead of its six faces. Both tracers deliver a
  // distance and a hit flag, but swap which is returned and which is passed back; the exit surface
  // is always noted as -1.
  if (type == body::vox) {
    double dist = 0.0;
    int32_t hit = 0;
    if (geo_links::legacy_detectors() || voxel_record == nullptr) {
      dist = siddongmc(g.xn(1), g.xn(2), g.xn(3), g.cxn(1), g.cxn(2), g.cxn(3), hit);
    } else {
      hit = kv_voxel_trace(g.xn(1), g.xn(2), g.xn(3), g.cxn(1), g.cxn(2), g.cxn(3), dist);
    }
    if (hit != 0) {
      jf(1, b) = 1;
      jf(3, b) = -1;
      body_ray_cache.btrzlt(b) = dist;
    } else {
      jf(1, b) = -1;
    }
    return;
  }
  double best = no_crossing;
  int32_t hit = 0;
  // Works on a copy, so the surfaces of this body still see the flag as it was on entry.
  int32_t pinsfl = g.pinsfl;
  int32_t mode = 10;
  const int nsurf = surface_count(type);
  for (int32_t s = 1; s <= nsurf; ++s) {
    int32_t kind = static_cast<int32_t>(geometry_bodies_zones.bodydb(k));
    int32_t coef = k + 1;
    int32_t out = 0;
    double dist = no_crossing;
    gtsurf(kind, coef, mode, out, dist);
    if (out == -1) {
      jf(1, b) = -1;
      return;
    }
    if (out == 0) pinsfl = -1;
    // From inside, the first surface met ahead is the exit; on a tie the lower surface number
    // stays.
    if (dist >= 0.0 && dist < best) {
      best = dist;
      hit = s;
    }
    k += surface_words(kind);
  }
  g.pinsfl = pinsfl;
  jf(1, b) = 1;
  // Without a hit the surface is also -1, and the distance no_crossing tells the difference.
  jf(3, b) = hit > 0 ? -hit : -1;
  body_ray_cache.btrzlt(b) = best;
}

void gtoutb(int32_t& b) {
  int type = 0;
  const int32_t first = frame_setup(b, type);
  auto& jf = body_ray_cache.jflsuf;
  const int nsurf = surface_count(type);
  double p[3], u[3];
  current_frame(p, u);
  double best = no_crossing;
  int32_t hit = -1;
  int32_t k = first;
  for (int32_t s = 1; s <= nsurf; ++s) {
    const int kind = static_cast<int>(geometry_bodies_zones.bodydb(k));
    // A quadric offers both of its roots: the nearer one may lie on a part of the surface
    // outside the body (the other sheet of a cone) while the farther one is the entry.
    double cand[2] = {no_crossing, no_crossing};
    int ncand = 1;
    if (kind >= 5 && kind <= 9) {
      double a, bb, c, t = no_crossing;
      int32_t n = 0;
      quadric_terms(kind, k + 1, p, u, a, bb, c);
      gsqrts(a, bb, c, n, t);
      // gsqrts also reports n = 2 for a = 0, where the division would fail.
      if (n == 2 && a != 0.0) {
        const double root = std::sqrt(bb * bb - a * c);
        cand[0] = (-bb - root) / a;
        cand[1] = (root - bb) / a;
        ncand = 2;
      } else if (n == 1 && kind == 8) {
        cand[0] = t;
      }
    } else {
      int32_t out = 0;
      distance_from(kind, k + 1, p, u, out, cand[0]);
    }
    for (int i = 0; i < ncand; ++i) {
      double d = cand[i];
      // A shorter step ahead is raised to stepmin before the point is tested, so the test applies
      // to the place the particle will really reach.
      if (d >= 0.0 && d < body_ray_cache.stepmin) d = body_ray_cache.stepmin;
      if (d > surface_tol && d < no_crossing && d < best) {
        const double q[3] = {p[0] + d * u[0], p[1] + d * u[1], p[2] + d * u[2]};
        // A crossing counts only where the other surfaces hold as well. For a box from x = 2 to 5
        // and a ray along x from 0, both 2 and 5 pass and the nearer wins; a ray beside the box
        // fails on its side faces.
        if (on_body(first, nsurf, q)) {
          best = d;
          hit = s;
        }
      }
    }
    k += surface_words(kind);
  }
  if (best < no_crossing) {
    jf(1, b) = 1;
    jf(3, b) = hit;
    body_ray_cache.btrzlt(b) = best;
  } else {
    // The distance and surface of an earlier call remain in the cache, so they are valid only when
    // jflsuf(1, b) is 1.
    jf(1, b) = -1;
  }
}

}  // namespace kv
